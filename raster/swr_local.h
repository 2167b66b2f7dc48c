// Private to the rasteriser's files: the pixel-format traits, the per-primitive context that the
// entry resolves from the global state, the pixel operations of the span kinds, and the table of
// specialised scan converters (format x tint group x blend kind).
#pragma once
#include <cstdint>

#include "raster/swr_raster.h"

#if defined(__SSE__) || defined(__x86_64__)
#include <xmmintrin.h>
#endif

// ---- float to integer -------------------------------------------------------------------------
// Follows the rounding mode in force (a floor while a polygon is drawn). NaN and out-of-range
// values give INT32_MIN, which every caller masks or clamps.
inline int32_t swr_f2i(float f) {
#if defined(__SSE__) || defined(__x86_64__)
  return _mm_cvtss_si32(_mm_set_ss(f));
#else
  if (!(f >= -2147483648.0f && f < 2147483648.0f)) return INT32_MIN;
  return static_cast<int32_t>(__builtin_lrintf(f));
#endif
}

// ---- pixel formats ----------------------------------------------------------------------------
// 5-5-5: red 10-14, green 5-9, blue 0-4, opacity bit 15.
struct SwrFmt555 {
  static constexpr uint32_t RED = 0x7C00, GREEN = 0x3E0, BLUE = 0x1F, OPAQUE = 0x8000;
  static constexpr uint32_t AVERAGE = 0x7BDF;  // clears the lowest red and green bits and opacity
  static constexpr uint32_t HALF = 0x3DEF;     // each field of a word shifted right by one
  static constexpr uint32_t COLOUR = 0x7FFF;   // the word without opacity
  static constexpr int RED_SHIFT = 10, GREEN_SHIFT = 5;
};
// 5-6-5 with green as five bits: red 11-15, green 6-10, opacity bit 5, blue 0-4.
struct SwrFmt565 {
  static constexpr uint32_t RED = 0xF800, GREEN = 0x7C0, BLUE = 0x1F, OPAQUE = 0x20;
  static constexpr uint32_t AVERAGE = 0xF79F;
  static constexpr uint32_t HALF = 0x7BCF;
  static constexpr uint32_t COLOUR = 0xFFDF;
  static constexpr int RED_SHIFT = 11, GREEN_SHIFT = 6;
};

// ---- span kinds and tint groups ---------------------------------------------------------------
enum SwrBlend : int { SWR_PLAIN, SWR_KEYED, SWR_MAGNIFIED, SWR_AVERAGE, SWR_ADD, SWR_BLENDS };
constexpr bool swr_translucent_kind(int b) { return b == SWR_AVERAGE || b == SWR_ADD; }
// Group 0 is untinted; group g in 1..8 has the two-term flags of red, green and blue in the bits
// 2, 1 and 0 of g - 1.
constexpr int SWR_TINT_GROUPS = 9;

// What one primitive needs, resolved once from the global state.
struct SwrCtx {
  uint8_t *screen;        // row 0, column 0 of the target
  intptr_t pitch;         // bytes per row, lowest bit cleared
  int32_t width, height;  // pixels written are clipped to these
  const uint16_t *tex;    // texel 0 of the level
  uint32_t umask, vmask, vshift, texw, outside;
  uint32_t shift[3];             // red, green, blue: the shift of a one-term channel
  uint32_t first[3], second[3];  // the two shifts of a two-term channel
};

template <int T, int I>
constexpr bool swr_two_term() {
  return T > 0 && (((T - 1) >> (2 - I)) & 1);
}
// One channel value scaled by its tint.
template <int T, int I>
inline uint32_t swr_scale(const SwrCtx &c, uint32_t x) {
  if constexpr (swr_two_term<T, I>())
    return (x >> c.first[I]) + (x >> c.second[I]);
  else
    return x >> c.shift[I];
}
// The tint of a word whose opacity bit is clear: red scales the whole word (the lower fields carry
// into it), green its field in place, blue its field.
template <class F, int T>
inline uint32_t swr_tint(const SwrCtx &c, uint32_t w) {
  return (swr_scale<T, 0>(c, w) & F::RED) | (swr_scale<T, 1>(c, w & F::GREEN) & F::GREEN) |
         swr_scale<T, 2>(c, w & F::BLUE);
}
inline uint32_t swr_sat(uint32_t x) { return x > 31 ? 31 : x; }
// Additive blend: untinted, the screen plus half the texel; tinted, the scaled sum of both.
template <class F, int T>
inline uint32_t swr_add(const SwrCtx &c, uint32_t t, uint32_t s) {
  if constexpr (T == 0) {
    const uint32_t h = (t >> 1) & F::HALF, d = s & F::COLOUR;
    const uint32_t r = swr_sat(((h >> F::RED_SHIFT) & 31) + ((d >> F::RED_SHIFT) & 31));
    const uint32_t g = swr_sat(((h >> F::GREEN_SHIFT) & 31) + ((d >> F::GREEN_SHIFT) & 31));
    const uint32_t b = swr_sat((h & 31) + (d & 31));
    return r << F::RED_SHIFT | g << F::GREEN_SHIFT | b;
  } else {
    const uint32_t r = swr_sat(swr_scale<T, 0>(c, ((t >> F::RED_SHIFT) & 31) + ((s >> F::RED_SHIFT) & 31)));
    const uint32_t g =
        swr_sat(swr_scale<T, 1>(c, ((t >> F::GREEN_SHIFT) & 31) + ((s >> F::GREEN_SHIFT) & 31)));
    const uint32_t b = swr_sat(swr_scale<T, 2>(c, (t & 31) + (s & 31)));
    return r << F::RED_SHIFT | g << F::GREEN_SHIFT | b;
  }
}

inline uint32_t swr_texel(const SwrCtx &c, int32_t iu, int32_t iv) {
  return c.tex[((static_cast<uint32_t>(iv) & c.vmask) << c.vshift) + (static_cast<uint32_t>(iu) & c.umask)];
}

// One pixel of every kind but the magnified one, from the texel at (iu, iv); s is the screen value
// behind a translucent span.
template <class F, int T, int B>
inline void swr_put(const SwrCtx &c, uint16_t *d, int32_t iu, int32_t iv, uint32_t s) {
  const uint32_t t = swr_texel(c, iu, iv);
  if constexpr (B == SWR_PLAIN) {
    *d = static_cast<uint16_t>(T ? swr_tint<F, T>(c, t & F::COLOUR) : t);
  } else if constexpr (B == SWR_KEYED) {
    if (t & F::OPAQUE) *d = static_cast<uint16_t>(T ? swr_tint<F, T>(c, t & F::COLOUR) : t);
  } else if constexpr (B == SWR_AVERAGE) {
    if (t & F::OPAQUE) {
      const uint32_t m = ((t & F::AVERAGE) + (s & F::AVERAGE)) >> 1;
      *d = static_cast<uint16_t>(T ? swr_tint<F, T>(c, m) : m);
    }
  } else {
    static_assert(B == SWR_ADD);
    if (t & F::OPAQUE) *d = static_cast<uint16_t>(swr_add<F, T>(c, t, s));
  }
}

// One magnified pixel: the texel, or its half-and-half blend with the neighbour towards the
// nearer border when the sample lies in the outer quarter of the texel. Quarters come from the
// single-precision sum u + 2^21, whose last bit is worth a quarter for 0 <= u < 2^21; below 0 the
// same arithmetic gives the quarters of the wrapped position.
template <class F, int T>
inline void swr_put_magnified(const SwrCtx &c, uint16_t *d, float u, float v) {
  constexpr float SPLIT = 2097152.0f;
  const float su = u + SPLIT, sv = v + SPLIT;
  const int32_t fu = swr_f2i((su - SPLIT) * 4.0f), fv = swr_f2i((sv - SPLIT) * 4.0f);
  const uint32_t col = static_cast<uint32_t>(fu >> 2) & 0xFF & c.umask;
  const uint32_t row = static_cast<uint32_t>(fv >> 2) & 0xFF & c.vmask;
  const int32_t qu = fu & 3, qv = fv & 3;
  const int32_t index = static_cast<int32_t>((row << c.vshift) + col);
  uint32_t t = c.tex[index] & F::AVERAGE;
  const int32_t du = qu == 0 ? -1 : qu == 3 ? 1 : 0, dv = qv == 0 ? -1 : qv == 3 ? 1 : 0;
  if (du | dv) {
    const int32_t L = static_cast<int32_t>(c.texw);
    // The column test uses the masked column, so every repetition of the texture keeps its
    // neighbours inside the level.
    bool none = (du < 0 && col == 0) || (du > 0 && col == c.umask);
    none = none || (dv < 0 && index - L < 0) || (dv > 0 && (static_cast<uint32_t>(index + L) & c.outside));
    if (!none) t = (t + (c.tex[index + du + dv * L] & F::AVERAGE)) >> 1;
  }
  *d = static_cast<uint16_t>(T ? swr_tint<F, T>(c, t) : t);
}

// ---- scan converters --------------------------------------------------------------------------
// A triangle with its edges in their roles (upper, long, lower), a trapezoid between two sloped
// sides (slot A gives the rows), each drawn with one specialised kind.
using swr_tri_fn = void (*)(const SwrCtx &c, const sSwrEdge *upper, const sSwrEdge *lon,
                            const sSwrEdge *lower);
using swr_trap_fn = void (*)(const SwrCtx &c, const sSwrEdge *a, const sSwrEdge *b);

// The rows y, y + 1, ... (rows of them) between sides a and b, each side stepped along its edge
// after a row; false once a row lies below the target (rows only go down: the rest does too).
// A side has start(vertex) and step(edge); row(y, a, b) draws one row.
template <class Side, class Row>
inline bool swr_rows(const SwrCtx &c, int64_t &y, int64_t rows, Side &a, const sSwrEdge *ea, Side &b,
                     const sSwrEdge *eb, Row row) {
  for (; rows > 0; rows--, y++) {
    if (y >= c.height) return false;
    row(y, a, b);
    a.step(ea);
    b.step(eb);
  }
  return true;
}
// A triangle's rows: the upper half between the upper edge and the long edge, then the lower half
// between the lower edge and the long edge; row(y, short side, long side) draws one row.
template <class Side, class Row>
inline void swr_triangle_rows(const SwrCtx &c, const sSwrEdge *U, const sSwrEdge *L, const sSwrEdge *D,
                              Row row) {
  int64_t y = swr_f2i(U->top->y);
  Side s, l;
  l.start(L->top);
  if (U->top->y != U->bottom->y) {
    s.start(U->top);
    if (!swr_rows(c, y, int64_t{swr_f2i(D->top->y)} - y, s, U, l, L, row)) return;
  }
  if (D->top->y == D->bottom->y) return;
  s.start(D->top);
  swr_rows(c, y, int64_t{swr_f2i(D->bottom->y)} - swr_f2i(D->top->y), s, D, l, L, row);
}

// Tables [tint group][blend kind].
struct SwrTriTable {
  swr_tri_fn fn[SWR_TINT_GROUPS][SWR_BLENDS];
};
struct SwrTrapTable {
  swr_trap_fn fn[SWR_TINT_GROUPS][SWR_BLENDS];
};
extern const SwrTriTable swr_tri_affine_555, swr_tri_affine_565;
extern const SwrTrapTable swr_trap_affine_555, swr_trap_affine_565;
extern const SwrTriTable swr_tri_persp_555, swr_tri_persp_565;

// Table builder: entry [g][b] is K<g, b>::fn.
template <template <int, int> class K, class Table, int G = 0, int B = 0>
constexpr void swr_fill_table(Table &t) {
  t.fn[G][B] = K<G, B>::fn;
  if constexpr (B + 1 < SWR_BLENDS)
    swr_fill_table<K, Table, G, B + 1>(t);
  else if constexpr (G + 1 < SWR_TINT_GROUPS)
    swr_fill_table<K, Table, G + 1, 0>(t);
}
template <template <int, int> class K, class Table>
constexpr Table swr_make_table() {
  Table t{};
  swr_fill_table<K, Table>(t);
  return t;
}

// ---- spans ------------------------------------------------------------------------------------
// The pixels of one span: count n from column x0 by the kind's length rule, and the part [i0, i1)
// of them that lies on the target. A span of garbage (NaN ends, a start far left of the target)
// has nothing to draw.
struct SwrSpan {
  int32_t x0;
  int64_t n, i0, i1;
};
template <int B>
inline bool swr_span_extent(const SwrCtx &c, float xl, float xr, SwrSpan *s) {
  constexpr int64_t MAX_SKIP = 65536;
  const int32_t x0 = swr_f2i(xl), x1 = swr_f2i(xr);
  int64_t n = int64_t{x1} - x0;
  if constexpr (swr_translucent_kind(B)) {
    if (n < 1) n = 1;
  } else {
    n += 1;
  }
  s->x0 = x0;
  s->n = n;
  s->i0 = x0 < 0 ? -int64_t{x0} : 0;
  s->i1 = n < int64_t{c.width} - x0 ? n : int64_t{c.width} - x0;
  return s->i0 < s->i1 && s->i0 <= MAX_SKIP;
}
inline uint16_t *swr_row(const SwrCtx &c, int64_t y) {
  return reinterpret_cast<uint16_t *>(c.screen + static_cast<intptr_t>(y) * c.pitch);
}
