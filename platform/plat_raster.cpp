// The 3-D device's rasteriser. Triangles are scan-converted row by row from vertices snapped to
// 1/16 pixel: each edge's crossing of a row's centre line is found with exact integer arithmetic,
// a pixel is inside when its centre is (left and top edges inclusive, right and bottom exclusive),
// so triangles sharing an edge never draw a pixel twice nor leave one out. Attributes (depth,
// 1/w, u/w, v/w, colour, specular, fog) are planes over the triangle evaluated at pixel centres;
// textures are read perspective-correct from u/w and v/w divided by 1/w. Colour arithmetic is
// integer with exact rounding; float-to-integer conversions go through the helpers below.
#include "platform/plat_raster.h"

// Float comparisons here never trap, so the compiler may turn them into vector selects. This
// changes no result (no fast-math: nothing is reassociated or contracted).
#if defined(__clang__)
#pragma clang fp exceptions(ignore)
#elif defined(__GNUC__)
#pragma GCC optimize("no-trapping-math")
#endif

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#if defined(__SSE2__)
#include <immintrin.h>
#endif

int raster_span_path = RASTER_SPANS_BEST;
int raster_fast_paths = 1;

namespace {

// ---- rounding helpers -----------------------------------------------------------------------
// Values are clamped before conversion so that no float ever converts out of range.
constexpr float COORD_LIMIT = 16777216.0f;  // 2^24: every integer below is exact in a float

// Larger and smaller of two floats as the SSE instructions define them (the second operand when
// either is NaN), so scalar and vector code agree; clampf turns NaN into lo.
inline float maxf(float a, float b) { return a > b ? a : b; }
inline float minf(float a, float b) { return a < b ? a : b; }
inline float clampf(float v, float lo, float hi) { return minf(maxf(v, lo), hi); }
// Largest integer not above v (clamped to +-2^24 first), without branches.
inline int32_t floor_int(float v) {
  v = clampf(v, -COORD_LIMIT, COORD_LIMIT);
  auto i = static_cast<int32_t>(v);
  return i - static_cast<int32_t>(static_cast<float>(i) > v);
}
// Nearest integer, halves up, for |v| <= 2^52 in a double.
inline int64_t round_int(double v) {
  v += 0.5;
  auto i = static_cast<int64_t>(v);
  return i - static_cast<int64_t>(static_cast<double>(i) > v);
}
// 0..255 from a float channel value, halves up.
inline int32_t channel(float v) { return static_cast<int32_t>(clampf(v, 0.0f, 255.0f) + 0.5f); }
// x / 255 rounded to nearest (255 is odd, so there are no ties): div255 for 0 <= x <= 255 * 255
// (products of two channels, and mixes of two products whose factors add up to 255), div255_wide
// for any x >= 0. Both give the same value where both apply.
inline int32_t div255(int32_t x) { return (x + 128 + ((x + 128) >> 8)) >> 8; }
inline int32_t div255_wide(int32_t x) { return (x + 127) / 255; }
// Integer division rounding toward minus infinity / plus infinity (d > 0).
inline int64_t floor_div(int64_t n, int64_t d) { return n >= 0 ? n / d : -((-n + d - 1) / d); }
inline int64_t ceil_div(int64_t n, int64_t d) { return -floor_div(-n, d); }

// ---- vertices -------------------------------------------------------------------------------
// Attributes interpolated across a primitive; every one is linear in screen space.
enum { A_Z, A_RHW, A_U, A_V, A_R, A_G, A_B, A_A, A_SR, A_SG, A_SB, A_FOG, A_COUNT };

struct RV {
  float x, y;
  float a[A_COUNT];
};

bool finite_vertex(const sPlatTLVertex &v) {
  return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z) && std::isfinite(v.rhw) &&
         v.rhw > 0.0f;
}

// Texture coordinates of any size are kept where float arithmetic on them stays finite; the
// addressing mode does the rest.
float tex_coord(float t) { return std::isfinite(t) ? clampf(t, -COORD_LIMIT, COORD_LIMIT) : 0.0f; }

void set_colours(RV &r, const sPlatTLVertex &c) {
  r.a[A_R] = static_cast<float>((c.colour >> 16) & 0xFF);
  r.a[A_G] = static_cast<float>((c.colour >> 8) & 0xFF);
  r.a[A_B] = static_cast<float>(c.colour & 0xFF);
  r.a[A_A] = static_cast<float>(c.colour >> 24);
  r.a[A_SR] = static_cast<float>((c.specular >> 16) & 0xFF);
  r.a[A_SG] = static_cast<float>((c.specular >> 8) & 0xFF);
  r.a[A_SB] = static_cast<float>(c.specular & 0xFF);
  r.a[A_FOG] = static_cast<float>(c.specular >> 24);
}

RV to_rv(const sPlatTLVertex &v, const sRasterState &s) {
  RV r;
  r.x = v.x;
  r.y = v.y;
  r.a[A_Z] = v.z;
  r.a[A_RHW] = v.rhw;
  float u = tex_coord(v.u), t = tex_coord(v.v);
  r.a[A_U] = s.perspective ? u * v.rhw : u;
  r.a[A_V] = s.perspective ? t * v.rhw : t;
  set_colours(r, v);
  return r;
}

// ---- pixel pipeline -------------------------------------------------------------------------
struct Pix {
  int32_t r, g, b, a;
};

inline uint32_t address(int32_t i, int32_t n, uint32_t mode) {
  if (mode == PLAT_ADDRESS_CLAMP) return static_cast<uint32_t>(i < 0 ? 0 : (i >= n ? n - 1 : i));
  int32_t m = i % n;
  return static_cast<uint32_t>(m < 0 ? m + n : m);
}

inline Pix unpack_argb(uint32_t c) {
  return {static_cast<int32_t>((c >> 16) & 0xFF), static_cast<int32_t>((c >> 8) & 0xFF),
          static_cast<int32_t>(c & 0xFF), static_cast<int32_t>(c >> 24)};
}

inline bool keyed(const sRasterTexture &t, uint32_t x, uint32_t y) {
  return t.keyed[static_cast<size_t>(y) * static_cast<size_t>(t.width) + x] != 0;
}

// Bilinear filtering at (fu, fv) in texels between the four texels around it, with weights of
// 0..256; (nx, ny) is the texel the point lies in, whose colour stands in for keyed neighbours
// so that no key colour bleeds in.
inline uint32_t bilinear(const sRasterState &s, float fu, float fv, uint32_t nx, uint32_t ny) {
  const sRasterTexture &t = *s.texture;
  float gu = fu - 0.5f, gv = fv - 0.5f;
  int32_t iu = floor_int(gu), iv = floor_int(gv);
  auto wu = static_cast<int32_t>((gu - static_cast<float>(iu)) * 256.0f + 0.5f);
  auto wv = static_cast<int32_t>((gv - static_cast<float>(iv)) * 256.0f + 0.5f);
  uint32_t x0 = address(iu, t.width, s.address_u), x1 = address(iu + 1, t.width, s.address_u);
  uint32_t y0 = address(iv, t.height, s.address_v), y1 = address(iv + 1, t.height, s.address_v);
  uint32_t w = static_cast<uint32_t>(t.width);
  uint32_t c[4] = {t.argb[y0 * w + x0], t.argb[y0 * w + x1], t.argb[y1 * w + x0], t.argb[y1 * w + x1]};
  if (s.colour_key && t.keyed) {
    uint32_t near = t.argb[ny * w + nx];
    if (keyed(t, x0, y0)) c[0] = near;
    if (keyed(t, x1, y0)) c[1] = near;
    if (keyed(t, x0, y1)) c[2] = near;
    if (keyed(t, x1, y1)) c[3] = near;
  }
  // Across, then down, each step rounded to a byte: every sum stays within 16 bits.
  uint32_t out = 0;
  for (int sh = 0; sh < 32; sh += 8) {
    int32_t c00 = (c[0] >> sh) & 0xFF, c10 = (c[1] >> sh) & 0xFF, c01 = (c[2] >> sh) & 0xFF,
            c11 = (c[3] >> sh) & 0xFF;
    int32_t top = (c00 * (256 - wu) + c10 * wu + 128) >> 8, bottom = (c01 * (256 - wu) + c11 * wu + 128) >> 8;
    out |= static_cast<uint32_t>((top * (256 - wv) + bottom * wv + 128) >> 8) << sh;
  }
  return out;
}

// Samples the texture at (u, v) in texture units (1.0 = the whole texture); false when the texel
// is colour-keyed out.
inline bool sample(const sRasterState &s, bool linear, float u, float v, Pix *out) {
  const sRasterTexture &t = *s.texture;
  float fu = clampf(u * static_cast<float>(t.width), -COORD_LIMIT, COORD_LIMIT);
  float fv = clampf(v * static_cast<float>(t.height), -COORD_LIMIT, COORD_LIMIT);
  uint32_t nx = address(floor_int(fu), t.width, s.address_u);
  uint32_t ny = address(floor_int(fv), t.height, s.address_v);
  if (s.colour_key && t.keyed && keyed(t, nx, ny)) return false;
  *out = unpack_argb(linear ? bilinear(s, fu, fv, nx, ny) : t.argb[ny * static_cast<uint32_t>(t.width) + nx]);
  return true;
}

// Per-pixel inputs after interpolation.
struct Frag {
  float z, rhw, u, v;
  float r, g, b, a, sr, sg, sb, fog;
};

inline bool z_pass(uint32_t func, uint32_t z, uint32_t old) {
  switch (func) {
    case PLAT_CMP_NEVER: return false;
    case PLAT_CMP_LESS: return z < old;
    case PLAT_CMP_EQUAL: return z == old;
    case PLAT_CMP_LESS_EQUAL: return z <= old;
    case PLAT_CMP_GREATER: return z > old;
    case PLAT_CMP_NOT_EQUAL: return z != old;
    case PLAT_CMP_GREATER_EQUAL: return z >= old;
    default: return true;
  }
}

inline uint16_t depth16(float z) { return static_cast<uint16_t>(clampf(z, 0.0f, 1.0f) * 65535.0f + 0.5f); }

inline Pix unpack565(uint16_t v) {
  int32_t r = (v >> 11) & 0x1F, g = (v >> 5) & 0x3F, b = v & 0x1F;
  return {(r << 3) | (r >> 2), (g << 2) | (g >> 4), (b << 3) | (b >> 2), 255};
}
inline uint16_t pack565(int32_t r, int32_t g, int32_t b) {
  return static_cast<uint16_t>(((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3));
}

inline int32_t factor(uint32_t f, int32_t src, int32_t src_a, int32_t dst) {
  switch (f) {
    case PLAT_BLEND_ZERO: return 0;
    case PLAT_BLEND_ONE: return 255;
    case PLAT_BLEND_SRC_COLOUR: return src;
    case PLAT_BLEND_INV_SRC_COLOUR: return 255 - src;
    case PLAT_BLEND_SRC_ALPHA: return src_a;
    case PLAT_BLEND_INV_SRC_ALPHA: return 255 - src_a;
    case PLAT_BLEND_DEST_ALPHA: return 255;  // pages have no alpha: it reads as opaque
    case PLAT_BLEND_INV_DEST_ALPHA: return 0;
    case PLAT_BLEND_DEST_COLOUR: return dst;
    case PLAT_BLEND_INV_DEST_COLOUR: return 255 - dst;
    case PLAT_BLEND_SRC_ALPHA_SAT: return 0;
    default: return 255;
  }
}

inline int32_t blend_channel(const sRasterState &s, int32_t src, int32_t a, int32_t dst) {
  uint32_t sf = s.src_blend, df = s.dst_blend;
  if (sf == PLAT_BLEND_BOTH_SRC_ALPHA) sf = PLAT_BLEND_SRC_ALPHA, df = PLAT_BLEND_INV_SRC_ALPHA;
  if (sf == PLAT_BLEND_BOTH_INV_SRC_ALPHA) sf = PLAT_BLEND_INV_SRC_ALPHA, df = PLAT_BLEND_SRC_ALPHA;
  int32_t v = div255_wide(src * factor(sf, src, a, dst) + dst * factor(df, src, a, dst));
  return v > 255 ? 255 : v;
}

// Shades one pixel and writes it; false (nothing written) when its texel is keyed out.
inline bool shade(const sRasterState &s, bool linear, const Frag &f, uint16_t *dst) {
  Pix c = {channel(f.r), channel(f.g), channel(f.b), channel(f.a)};
  if (s.texture) {
    float u = f.u, v = f.v;
    if (s.perspective) {
      float w = 1.0f / std::max(f.rhw, 1e-30f);
      u *= w;
      v *= w;
    }
    Pix t;
    if (!sample(s, linear, u, v, &t)) return false;
    switch (s.texture_blend) {
      case PLAT_TBLEND_DECAL:
      case PLAT_TBLEND_COPY: c = t; break;
      case PLAT_TBLEND_MODULATE_ALPHA:
        c = {div255(t.r * c.r), div255(t.g * c.g), div255(t.b * c.b), div255(t.a * c.a)};
        break;
      default:  // modulate
        c = {div255(t.r * c.r), div255(t.g * c.g), div255(t.b * c.b), s.texture->has_alpha ? t.a : c.a};
        break;
    }
  }
  if (s.specular) {
    c.r = std::min(255, c.r + channel(f.sr));
    c.g = std::min(255, c.g + channel(f.sg));
    c.b = std::min(255, c.b + channel(f.sb));
  }
  if (s.fog) {
    int32_t k = channel(f.fog), j = 255 - k;
    c.r = div255(c.r * k + static_cast<int32_t>((s.fog_colour >> 16) & 0xFF) * j);
    c.g = div255(c.g * k + static_cast<int32_t>((s.fog_colour >> 8) & 0xFF) * j);
    c.b = div255(c.b * k + static_cast<int32_t>(s.fog_colour & 0xFF) * j);
  }
  if (s.alpha_blend) {
    Pix d = unpack565(*dst);
    c.r = blend_channel(s, c.r, c.a, d.r);
    c.g = blend_channel(s, c.g, c.a, d.g);
    c.b = blend_channel(s, c.b, c.a, d.b);
  }
  *dst = pack565(c.r, c.g, c.b);
  return true;
}

// Runs the z test, shading and writes for one pixel at (x, y) of the target.
inline void pixel(const sRasterTarget &t, const sRasterState &s, bool linear, int32_t x, int32_t y,
                  const Frag &f) {
  auto *dst =
      reinterpret_cast<uint16_t *>(t.pixels + static_cast<size_t>(y) * static_cast<size_t>(t.pitch)) + x;
  uint16_t *zp = nullptr;
  uint16_t z = 0;
  if (s.z_enable && t.z) {
    zp = reinterpret_cast<uint16_t *>(t.z + static_cast<size_t>(y) * static_cast<size_t>(t.z_pitch)) + x;
    z = depth16(f.z);
    if (!z_pass(s.z_func, z, *zp)) return;
  }
  bool drawn = shade(s, linear, f, dst);
  if (drawn && zp && s.z_write) *zp = z;
}

Frag frag_of(const float *a) {
  return {a[A_Z], a[A_RHW], a[A_U],  a[A_V],  a[A_R],  a[A_G],
          a[A_B], a[A_A],   a[A_SR], a[A_SG], a[A_SB], a[A_FOG]};
}

// ---- spans ----------------------------------------------------------------------------------
// The rows of triangles go through spans compiled for their texturing, perspective, filter and
// blend, with the rarer features tested per span. Each computes exactly what pixel() computes
// (the same float steps and integer rounding), only without re-deciding per pixel.
enum { BLEND_NONE, BLEND_TRANSLUCENT, BLEND_ADDITIVE, BLEND_OTHER };

int blend_kind(const sRasterState &s) {
  if (!s.alpha_blend) return BLEND_NONE;
  uint32_t sf = s.src_blend, df = s.dst_blend;
  if (sf == PLAT_BLEND_BOTH_SRC_ALPHA || (sf == PLAT_BLEND_SRC_ALPHA && df == PLAT_BLEND_INV_SRC_ALPHA))
    return BLEND_TRANSLUCENT;
  if (sf == PLAT_BLEND_SRC_ALPHA && df == PLAT_BLEND_ONE) return BLEND_ADDITIVE;
  if (sf == PLAT_BLEND_ONE && df == PLAT_BLEND_ZERO) return BLEND_NONE;
  return BLEND_OTHER;
}

// A texel coordinate folded into 0..n-1: clamp, a mask for wrapping powers of two, else modulo.
inline uint32_t fold(int32_t i, int32_t n, bool clamp, bool pow2) {
  if (clamp) return static_cast<uint32_t>(std::clamp(i, 0, n - 1));
  if (pow2) return static_cast<uint32_t>(i) & static_cast<uint32_t>(n - 1);
  int32_t m = i % n;
  return static_cast<uint32_t>(m < 0 ? m + n : m);
}

// Colours, specular and fog step through a span in 16.16 fixed point; pixel k of a span takes
// start + k * step of every attribute (floats too, computed from k, not summed), so the pixels do
// not depend on how a span is cut into blocks. The blocks are small arrays the compiler turns
// into vector code.
// Values out of range (and NaN, from vertices whose u * rhw overflowed) are held to +-16384.
inline int32_t fixed16(double v) {
  v = v > -16384.0 ? v : -16384.0;
  v = v < 16384.0 ? v : 16384.0;
  return static_cast<int32_t>(round_int(v * 65536.0));
}
inline int32_t fixed_channel(int32_t f) { return std::clamp((f + 0x8000) >> 16, 0, 255); }

// What the spans of one triangle share: the render states and the per-pixel steps of every
// attribute (colours as 16.16 fixed point, texture coordinates in texels).
struct SpanTri {
  const sRasterState *s;
  int32_t step[A_COUNT];  // fixed-point steps of A_R .. A_FOG
  float dz, dtu, dtv, drhw;
  // drhw is zero (1/w the same along every row: the divide by it is the same for every pixel
  // of a span, so a span does it once).
  bool flat_rhw;
  bool corners;       // filtering may read a lone corner where all weights fall on texel centres
  bool quads;         // filtering may read the texture's 2 x 2 blocks where it has them
  bool still_colour;  // a colour the same along a span may be taken once (and white not applied)
#if defined(__SSE2__)
  __m128i lanes[A_COUNT][2];  // per fixed-point step: {0, 1, 2, 3} * step and 4 * step
#endif
};

// A span of n pixels from dst (room pixels of the row's memory from dst on, room >= n), its
// depths from zp (null without a z test), attributes at its first pixel centre.
using span_fn = void (*)(const SpanTri &tri, uint16_t *dst, uint16_t *zp, int32_t n, int32_t room,
                         const double *at);

// A fixed-point attribute over a span of n pixels; a span whose values would leave +-2^30 (only
// slivers with absurd gradients) holds its start value instead, so no sum overflows.
struct Ramp {
  int32_t start = 0, step = 0;
  Ramp() = default;
  // The value at pixel k. Pixels of the span are exact; the spare lanes of a block past its end
  // wrap harmlessly (their results are never written).
  int32_t at(int32_t k) const {
    return static_cast<int32_t>(static_cast<uint32_t>(start) +
                                static_cast<uint32_t>(k) * static_cast<uint32_t>(step));
  }
  Ramp(double at, int32_t dx, int32_t n) : start(fixed16(at)), step(dx) {
    int64_t end = static_cast<int64_t>(start) + static_cast<int64_t>(step) * (n - 1);
    if (end > (1 << 30) || end < -(1 << 30)) step = 0;
  }
};

constexpr int BLOCK = 8;

template <bool TEX, bool PERSP, bool LINEAR, int BLEND>
void span(const SpanTri &tri, uint16_t *dst, uint16_t *zp, int32_t n, int32_t, const double *at) {
  const sRasterState &s = *tri.s;
  const sRasterTexture *t = s.texture;
  const bool key = TEX && s.colour_key && t->keyed;
  const bool fog = s.fog, has_specular = s.specular;
  const bool ztest = zp != nullptr, zwrite = s.z_write != 0;
  const uint32_t zfunc = s.z_func, tblend = s.texture_blend;
  const int32_t fog_r = static_cast<int32_t>((s.fog_colour >> 16) & 0xFF);
  const int32_t fog_g = static_cast<int32_t>((s.fog_colour >> 8) & 0xFF);
  const int32_t fog_b = static_cast<int32_t>(s.fog_colour & 0xFF);
  const int32_t *st = tri.step;
  const Ramp rr(at[A_R], st[A_R], n), rg(at[A_G], st[A_G], n), rb(at[A_B], st[A_B], n),
      ra(at[A_A], st[A_A], n);
  const Ramp rsr = has_specular ? Ramp(at[A_SR], st[A_SR], n) : Ramp(),
             rsg = has_specular ? Ramp(at[A_SG], st[A_SG], n) : Ramp();
  const Ramp rsb = has_specular ? Ramp(at[A_SB], st[A_SB], n) : Ramp(),
             rf = fog ? Ramp(at[A_FOG], st[A_FOG], n) : Ramp();
  const float z0 = static_cast<float>(at[A_Z]), dz = tri.dz;
  // Texture coordinates in texels (u/w and v/w scaled by the texture size), and 1/w.
  float tu0 = 0, tv0 = 0, dtu = tri.dtu, dtv = tri.dtv, rhw0 = 0, drhw = tri.drhw;
  int32_t iw = 1, ih = 1;
  bool clamp_u = false, clamp_v = false, pow2_u = false, pow2_v = false, tex_alpha = false;
  const uint32_t *argb = nullptr;
  if constexpr (TEX) {
    iw = t->width;
    ih = t->height;
    tu0 = static_cast<float>(at[A_U] * iw);
    tv0 = static_cast<float>(at[A_V] * ih);
    rhw0 = static_cast<float>(at[A_RHW]);
    clamp_u = s.address_u == PLAT_ADDRESS_CLAMP;
    clamp_v = s.address_v == PLAT_ADDRESS_CLAMP;
    pow2_u = (iw & (iw - 1)) == 0;
    pow2_v = (ih & (ih - 1)) == 0;
    tex_alpha = t->has_alpha != 0;
    argb = t->argb;
  }
  // With 1/w flat along the row, rhw0 + k * drhw is rhw0 for every k: one divide serves all.
  const float w0 = 1.0f / maxf(rhw0, 1e-30f);
  for (int32_t base = 0; base < n; base += BLOCK) {
    const int m = std::min(BLOCK, n - base);
    alignas(16) int32_t live[BLOCK], cr[BLOCK], cg[BLOCK], cb[BLOCK], ca[BLOCK];
    alignas(16) uint16_t zv[BLOCK], out[BLOCK];
    for (int j = 0; j < BLOCK; ++j) live[j] = 1;
    if (ztest) {
      for (int j = 0; j < m; ++j) {
        zv[j] = depth16(z0 + static_cast<float>(base + j) * dz);
        live[j] = z_pass(zfunc, zv[j], zp[base + j]);
      }
    }
    for (int j = 0; j < BLOCK; ++j) {
      int32_t k = base + j;
      cr[j] = fixed_channel(rr.at(k));
      cg[j] = fixed_channel(rg.at(k));
      cb[j] = fixed_channel(rb.at(k));
      ca[j] = fixed_channel(ra.at(k));
    }
    if constexpr (TEX) {
      alignas(16) float fu[BLOCK], fv[BLOCK];
      alignas(16) int32_t ix[BLOCK], iy[BLOCK];
      alignas(16) uint32_t c[BLOCK];
      for (int j = 0; j < BLOCK; ++j) {
        float k = static_cast<float>(base + j);
        float u = tu0 + k * dtu, v = tv0 + k * dtv;
        if constexpr (PERSP) {
          float w = tri.flat_rhw ? w0 : 1.0f / maxf(rhw0 + k * drhw, 1e-30f);
          u *= w;
          v *= w;
        }
        fu[j] = clampf(u, -COORD_LIMIT, COORD_LIMIT);
        fv[j] = clampf(v, -COORD_LIMIT, COORD_LIMIT);
        ix[j] = floor_int(fu[j]);
        iy[j] = floor_int(fv[j]);
      }
      if (clamp_u) {
        for (int j = 0; j < BLOCK; ++j) ix[j] = std::clamp(ix[j], 0, iw - 1);
      } else if (pow2_u) {
        for (int j = 0; j < BLOCK; ++j) ix[j] &= iw - 1;
      } else {
        for (int j = 0; j < m; ++j) ix[j] = static_cast<int32_t>(fold(ix[j], iw, false, false));
      }
      if (clamp_v) {
        for (int j = 0; j < BLOCK; ++j) iy[j] = std::clamp(iy[j], 0, ih - 1);
      } else if (pow2_v) {
        for (int j = 0; j < BLOCK; ++j) iy[j] &= ih - 1;
      } else {
        for (int j = 0; j < m; ++j) iy[j] = static_cast<int32_t>(fold(iy[j], ih, false, false));
      }
      for (int j = 0; j < m; ++j) {
        auto x = static_cast<uint32_t>(ix[j]), y = static_cast<uint32_t>(iy[j]);
        if constexpr (LINEAR) {
          c[j] = bilinear(s, fu[j], fv[j], x, y);
        } else {
          c[j] = argb[y * static_cast<uint32_t>(iw) + x];
        }
        if (key && keyed(*t, x, y)) live[j] = 0;
      }
      for (int j = m; j < BLOCK; ++j) c[j] = 0;
      if (tblend == PLAT_TBLEND_DECAL || tblend == PLAT_TBLEND_COPY) {
        for (int j = 0; j < BLOCK; ++j) {
          cr[j] = static_cast<int32_t>((c[j] >> 16) & 0xFF);
          cg[j] = static_cast<int32_t>((c[j] >> 8) & 0xFF);
          cb[j] = static_cast<int32_t>(c[j] & 0xFF);
          ca[j] = static_cast<int32_t>(c[j] >> 24);
        }
      } else {
        const bool alpha_mod = tblend == PLAT_TBLEND_MODULATE_ALPHA;
        for (int j = 0; j < BLOCK; ++j) {
          cr[j] = div255(static_cast<int32_t>((c[j] >> 16) & 0xFF) * cr[j]);
          cg[j] = div255(static_cast<int32_t>((c[j] >> 8) & 0xFF) * cg[j]);
          cb[j] = div255(static_cast<int32_t>(c[j] & 0xFF) * cb[j]);
          int32_t ta = static_cast<int32_t>(c[j] >> 24);
          ca[j] = alpha_mod ? div255(ta * ca[j]) : (tex_alpha ? ta : ca[j]);
        }
      }
    }
    if (has_specular) {
      for (int j = 0; j < BLOCK; ++j) {
        int32_t k = base + j;
        cr[j] = std::min(255, cr[j] + fixed_channel(rsr.at(k)));
        cg[j] = std::min(255, cg[j] + fixed_channel(rsg.at(k)));
        cb[j] = std::min(255, cb[j] + fixed_channel(rsb.at(k)));
      }
    }
    if (fog) {
      for (int j = 0; j < BLOCK; ++j) {
        int32_t f = fixed_channel(rf.at(base + j)), g = 255 - f;
        cr[j] = div255(cr[j] * f + fog_r * g);
        cg[j] = div255(cg[j] * f + fog_g * g);
        cb[j] = div255(cb[j] * f + fog_b * g);
      }
    }
    if constexpr (BLEND != BLEND_NONE) {
      for (int j = 0; j < m; ++j) {
        Pix d = unpack565(dst[base + j]);
        int32_t a = ca[j];
        if constexpr (BLEND == BLEND_TRANSLUCENT) {
          cr[j] = div255(cr[j] * a + d.r * (255 - a));
          cg[j] = div255(cg[j] * a + d.g * (255 - a));
          cb[j] = div255(cb[j] * a + d.b * (255 - a));
        } else if constexpr (BLEND == BLEND_ADDITIVE) {
          // (src * a + dst * 255) / 255, with the exact dst part taken out.
          cr[j] = std::min(255, d.r + div255(cr[j] * a));
          cg[j] = std::min(255, d.g + div255(cg[j] * a));
          cb[j] = std::min(255, d.b + div255(cb[j] * a));
        } else {
          cr[j] = blend_channel(s, cr[j], a, d.r);
          cg[j] = blend_channel(s, cg[j], a, d.g);
          cb[j] = blend_channel(s, cb[j], a, d.b);
        }
      }
    }
    for (int j = 0; j < BLOCK; ++j) out[j] = pack565(cr[j], cg[j], cb[j]);
    uint16_t *d = dst + base;
    for (int j = 0; j < m; ++j) d[j] = live[j] ? out[j] : d[j];
    if (ztest && zwrite) {
      for (int j = 0; j < m; ++j)
        if (live[j]) zp[base + j] = zv[j];
    }
  }
}

#if defined(__SSE2__)
// ---- vector spans -----------------------------------------------------------------------------
// The same arithmetic as span() above, eight pixels at a time: coordinates in two groups of four
// float lanes, channels in eight 16-bit lanes (every product and mix of two products of bytes fits
// 16 bits, so div255 works there unchanged). The AVX2 form is the same code compiled for AVX2,
// with bilinear filtering of its own.
namespace sse {
#define KV_RASTER_AVX2 0
#include "platform/plat_raster_vector.h"
#undef KV_RASTER_AVX2
}  // namespace sse

#if defined(__GNUC__) && defined(__x86_64__)
#define KV_RASTER_HAS_AVX2 1
#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2")
#endif
namespace avx2 {
#define KV_RASTER_AVX2 1
#include "platform/plat_raster_vector.h"
#undef KV_RASTER_AVX2
}  // namespace avx2
#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif
#endif
#endif

// Whether this processor runs the AVX2 spans (asked once).
bool avx2_usable() {
#if defined(KV_RASTER_HAS_AVX2)
  static const bool usable = __builtin_cpu_supports("avx2") != 0;
  return usable;
#else
  return false;
#endif
}

template <bool TEX, bool PERSP, bool LINEAR>
span_fn span_by_blend(int blend) {
#if defined(KV_RASTER_HAS_AVX2)
  if ((raster_span_path == RASTER_SPANS_BEST || raster_span_path == RASTER_SPANS_AVX2) && avx2_usable()) {
    switch (blend) {
      case BLEND_NONE: return avx2::span<TEX, PERSP, LINEAR, BLEND_NONE>;
      case BLEND_TRANSLUCENT: return avx2::span<TEX, PERSP, LINEAR, BLEND_TRANSLUCENT>;
      case BLEND_ADDITIVE: return avx2::span<TEX, PERSP, LINEAR, BLEND_ADDITIVE>;
      default: return avx2::span<TEX, PERSP, LINEAR, BLEND_OTHER>;
    }
  }
#endif
#if defined(__SSE2__)
  if (raster_span_path != RASTER_SPANS_PORTABLE) {
    switch (blend) {
      case BLEND_NONE: return sse::span<TEX, PERSP, LINEAR, BLEND_NONE>;
      case BLEND_TRANSLUCENT: return sse::span<TEX, PERSP, LINEAR, BLEND_TRANSLUCENT>;
      case BLEND_ADDITIVE: return sse::span<TEX, PERSP, LINEAR, BLEND_ADDITIVE>;
      default: return sse::span<TEX, PERSP, LINEAR, BLEND_OTHER>;
    }
  }
#endif
  switch (blend) {
    case BLEND_NONE: return span<TEX, PERSP, LINEAR, BLEND_NONE>;
    case BLEND_TRANSLUCENT: return span<TEX, PERSP, LINEAR, BLEND_TRANSLUCENT>;
    case BLEND_ADDITIVE: return span<TEX, PERSP, LINEAR, BLEND_ADDITIVE>;
    default: return span<TEX, PERSP, LINEAR, BLEND_OTHER>;
  }
}

span_fn choose_span(const sRasterState &s, bool linear) {
  int blend = blend_kind(s);
  if (!s.texture) return span_by_blend<false, false, false>(blend);
  if (s.perspective)
    return linear ? span_by_blend<true, true, true>(blend) : span_by_blend<true, true, false>(blend);
  return linear ? span_by_blend<true, false, true>(blend) : span_by_blend<true, false, false>(blend);
}

// ---- triangles ------------------------------------------------------------------------------
// Vertices beyond this many pixels from the origin are clipped away first, so that the integer
// edge arithmetic never overflows.
constexpr float GUARD = 16384.0f;

RV lerp_rv(const RV &p, const RV &q, float t) {
  RV r;
  r.x = p.x + (q.x - p.x) * t;
  r.y = p.y + (q.y - p.y) * t;
  for (int i = 0; i < A_COUNT; ++i) r.a[i] = p.a[i] + (q.a[i] - p.a[i]) * t;
  return r;
}

// Clips a polygon against one guard line: keeps points with sign * coordinate <= GUARD. New points
// are measured from the kept end, so a far-away end costs no precision, and land on the line.
int clip_poly(const RV *in, int n, RV *out, bool use_y, float sign) {
  int m = 0;
  for (int i = 0; i < n; ++i) {
    const RV &p = in[i], &q = in[(i + 1) % n];
    float dp = sign * (use_y ? p.y : p.x) - GUARD, dq = sign * (use_y ? q.y : q.x) - GUARD;
    if (dp <= 0) out[m++] = p;
    if ((dp <= 0) != (dq <= 0)) {
      RV r = dp <= 0 ? lerp_rv(p, q, dp / (dp - dq)) : lerp_rv(q, p, dq / (dq - dp));
      (use_y ? r.y : r.x) = sign * GUARD;
      out[m++] = r;
    }
  }
  return m;
}

// A non-horizontal edge, top to bottom, stepped row by row: on each row x is the first pixel whose
// centre lies at or right of the edge, ceil(num / den) kept as x and err = x * den - num, with
// 0 <= err < den, so stepping gives exactly what dividing would.
struct Edge {
  int64_t xt, yt, xb, yb;       // top and bottom ends, 1/16 pixel
  int32_t left;                 // 1 a left edge, 0 a right edge
  int64_t first = 0, last = 0;  // rows it covers: first .. last - 1
  int64_t x = 0, err = 0, den = 1, qstep = 0, rstep = 0;

  void start(int64_t row) {
    int64_t dy = yb - yt;
    den = 16 * dy;
    int64_t num = (xt - 8) * dy + (row * 16 + 8 - yt) * (xb - xt);
    x = ceil_div(num, den);
    err = x * den - num;
    int64_t inc = 16 * (xb - xt);  // num grows by this per row
    qstep = floor_div(inc, den);
    rstep = inc - qstep * den;
  }
  // Without a branch: which way it goes changes from row to row past prediction.
  void step() {
    x += qstep;
    err -= rstep;
    const int64_t borrow = err >> 63;  // -1 where err went below 0, else 0
    x -= borrow;
    err += den & borrow;
  }
};

// The mip level for a triangle whose pixels span sqrt(ratio) texels of level 0: the level whose
// texels come nearest to one per pixel (each level halves the texels along each axis).
const sRasterTexture *mip_level_of(const sRasterTexture &top, double ratio) {
  const sRasterTexture *t = &top;
  // Level k is right while ratio / 4^k lies below 2 (the geometric middle between k and k + 1).
  while (t->smaller && ratio >= 2.0) {
    ratio /= 4.0;
    t = t->smaller;
  }
  return t;
}

void fill_triangle(const sRasterTarget &t, const sRasterState &s, const RV &a, const RV &b, const RV &c) {
  const RV *v[3] = {&a, &b, &c};
  int64_t X[3], Y[3];
  for (int i = 0; i < 3; ++i) {
    X[i] = round_int(static_cast<double>(v[i]->x) * 16.0);
    Y[i] = round_int(static_cast<double>(v[i]->y) * 16.0);
  }
  int64_t area2 = (X[1] - X[0]) * (Y[2] - Y[0]) - (X[2] - X[0]) * (Y[1] - Y[0]);
  if (area2 == 0) return;
  // On screen (y down) a positive area runs clockwise.
  if (s.cull == PLAT_CULL_CW && area2 > 0) return;
  if (s.cull == PLAT_CULL_CCW && area2 < 0) return;

  Edge edges[3];
  int ne = 0;
  int64_t ymin = Y[0], ymax = Y[0];
  for (int i = 0; i < 3; ++i) {
    int j = (i + 1) % 3;
    ymin = std::min(ymin, Y[i]);
    ymax = std::max(ymax, Y[i]);
    if (Y[i] == Y[j]) continue;
    bool down = Y[j] > Y[i];
    Edge e;
    if (down)
      e = {X[i], Y[i], X[j], Y[j], 0};
    else
      e = {X[j], Y[j], X[i], Y[i], 0};
    // Clockwise triangles have their downward edges on the right.
    e.left = (area2 > 0) ? !down : down;
    edges[ne++] = e;
  }
  int64_t row0 = std::max<int64_t>(ceil_div(ymin - 8, 16), t.clip_top);
  int64_t row1 = std::min<int64_t>(ceil_div(ymax - 8, 16), t.clip_bottom);
  if (row0 >= row1) return;
  for (int i = 0; i < ne; ++i) {
    Edge &e = edges[i];
    e.first = std::max(ceil_div(e.yt - 8, 16), row0);
    e.last = std::min(ceil_div(e.yb - 8, 16), row1);
    if (e.first < e.last) e.start(e.first);
  }

  // Attribute planes over the snapped positions.
  double x0 = static_cast<double>(X[0]) / 16.0, y0 = static_cast<double>(Y[0]) / 16.0;
  double x1 = static_cast<double>(X[1]) / 16.0 - x0, y1 = static_cast<double>(Y[1]) / 16.0 - y0;
  double x2 = static_cast<double>(X[2]) / 16.0 - x0, y2 = static_cast<double>(Y[2]) / 16.0 - y0;
  double area = x1 * y2 - x2 * y1, inv_area = 1.0 / area;
  // The attributes the spans read; the planes of the others stay flat (never read).
  int used[A_COUNT], nused = 0;
  for (int i : {A_R, A_G, A_B, A_A}) used[nused++] = i;
  if (s.z_enable && t.z) used[nused++] = A_Z;
  if (s.texture)
    for (int i : {A_U, A_V, A_RHW}) used[nused++] = i;
  if (s.specular)
    for (int i : {A_SR, A_SG, A_SB}) used[nused++] = i;
  if (s.fog) used[nused++] = A_FOG;
  double ddx[A_COUNT] = {}, ddy[A_COUNT] = {};
  for (int k = 0; k < nused; ++k) {
    const int i = used[k];
    double d1 = static_cast<double>(b.a[i]) - a.a[i], d2 = static_cast<double>(c.a[i]) - a.a[i];
    ddx[i] = (d1 * y2 - d2 * y1) * inv_area;
    ddy[i] = (d2 * x1 - d1 * x2) * inv_area;
  }

  // Magnification or minification: texels per pixel over the whole triangle.
  bool linear = false;
  const sRasterTexture *s_level = s.texture;
  if (s.texture) {
    // Texel positions of the corners (projected back through 1/w when perspective-correct).
    double tw = s.texture->width, th = s.texture->height;
    double u[3], w[3];
    for (int i = 0; i < 3; ++i) {
      double r = s.perspective ? 1.0 / v[i]->a[A_RHW] : 1.0;
      u[i] = v[i]->a[A_U] * r * tw;
      w[i] = v[i]->a[A_V] * r * th;
    }
    const double du1 = u[1] - u[0], du2 = u[2] - u[0], dw1 = w[1] - w[0], dw2 = w[2] - w[0];
    const double tex_area = du1 * dw2 - du2 * dw1;
    const bool minified = std::fabs(tex_area) > std::fabs(area);
    uint32_t filter = minified ? s.min_filter : s.mag_filter;
    linear = filter == PLAT_FILTER_LINEAR || filter == PLAT_FILTER_MIP_LINEAR ||
             filter == PLAT_FILTER_LINEAR_MIP_NEAREST || filter == PLAT_FILTER_LINEAR_MIP_LINEAR;
    if (minified && filter >= PLAT_FILTER_MIP_NEAREST && filter <= PLAT_FILTER_LINEAR_MIP_LINEAR) {
      // Texels per pixel along the screen axis that crosses the most of them, as graphics cards
      // measure it: ground seen at a low angle takes the level its depth direction needs, so
      // that distant patterns average out instead of shimmering.
      const double dudx = (du1 * y2 - du2 * y1) * inv_area, dwdx = (dw1 * y2 - dw2 * y1) * inv_area;
      const double dudy = (du2 * x1 - du1 * x2) * inv_area, dwdy = (dw2 * x1 - dw1 * x2) * inv_area;
      s_level = mip_level_of(*s.texture, std::max(dudx * dudx + dwdx * dwdx, dudy * dudy + dwdy * dwdy));
    }
  }
  // A minified triangle under a mip filter reads the level nearest its texel-to-pixel size; the
  // texture coordinates are fractions of the texture, so they hold for every level.
  sRasterState ls = s;
  ls.texture = s_level;
  // Translucency whose source alpha is 255 at every pixel writes the source as it is
  // (div255(c * 255 + d * 0) is c): the opaque spans give those pixels without reading the page.
  // The keyed sky panels come this way.
  const uint32_t tb = ls.texture_blend;
  const bool alpha_of_vertices = !ls.texture || (tb != PLAT_TBLEND_DECAL && tb != PLAT_TBLEND_COPY &&
                                                 tb != PLAT_TBLEND_MODULATE_ALPHA && !ls.texture->has_alpha);
  if (raster_fast_paths && alpha_of_vertices && blend_kind(ls) == BLEND_TRANSLUCENT && a.a[A_A] == 255.0f &&
      b.a[A_A] == 255.0f && c.a[A_A] == 255.0f)
    ls.alpha_blend = 0;

  SpanTri tri{};
  tri.s = &ls;
  for (int k = 0; k < nused; ++k) {
    const int i = used[k];
    tri.step[i] = fixed16(ddx[i]);
#if defined(__SSE2__)
    Ramp r;
    r.step = tri.step[i];
    sse::Ramp8 r8(r);
    tri.lanes[i][0] = r8.lanes;
    tri.lanes[i][1] = r8.four;
#endif
  }
  tri.dz = static_cast<float>(ddx[A_Z]);
  tri.dtu = ls.texture ? static_cast<float>(ddx[A_U] * ls.texture->width) : 0.0f;
  tri.dtv = ls.texture ? static_cast<float>(ddx[A_V] * ls.texture->height) : 0.0f;
  tri.drhw = static_cast<float>(ddx[A_RHW]);
  tri.flat_rhw = raster_fast_paths && tri.drhw == 0.0f;
  tri.corners = raster_fast_paths != 0;
  tri.quads = raster_fast_paths != 0;
  tri.still_colour = raster_fast_paths != 0;
  span_fn fn = choose_span(ls, linear);
  // The planes of the attributes read, side by side for the rows.
  double start[A_COUNT], step_x[A_COUNT], step_y[A_COUNT];
  for (int k = 0; k < nused; ++k) {
    start[k] = a.a[used[k]];
    step_x[k] = ddx[used[k]];
    step_y[k] = ddy[used[k]];
  }
  for (int64_t py = row0; py < row1; ++py) {
    int64_t xl = INT64_MIN, xr = INT64_MAX;
    for (int i = 0; i < ne; ++i) {
      Edge &e = edges[i];
      if (py < e.first || py >= e.last) continue;
      if (e.left)
        xl = std::max(xl, e.x);
      else
        xr = std::min(xr, e.x);
      e.step();
    }
    if (xl == INT64_MIN || xr == INT64_MAX) continue;
    int64_t px0 = std::max<int64_t>(xl, t.clip_left), px1 = std::min<int64_t>(xr, t.clip_right);
    if (px0 >= px1) continue;
    double cx = static_cast<double>(px0) + 0.5 - x0, cy = static_cast<double>(py) + 0.5 - y0;
    double at[A_COUNT];
    for (int k = 0; k < nused; ++k) at[used[k]] = start[k] + step_x[k] * cx + step_y[k] * cy;
    auto *row =
        reinterpret_cast<uint16_t *>(t.pixels + static_cast<size_t>(py) * static_cast<size_t>(t.pitch));
    uint16_t *zrow = nullptr;
    if (s.z_enable && t.z)
      zrow =
          reinterpret_cast<uint16_t *>(t.z + static_cast<size_t>(py) * static_cast<size_t>(t.z_pitch)) + px0;
    fn(tri, row + px0, zrow, static_cast<int32_t>(px1 - px0), static_cast<int32_t>(t.pitch / 2 - px0), at);
  }
}

}  // namespace

// ---- entry points ---------------------------------------------------------------------------
int raster_has_avx2() { return avx2_usable() ? 1 : 0; }

void raster_triangle(const sRasterTarget &t, const sRasterState &s, const sPlatTLVertex &a,
                     const sPlatTLVertex &b, const sPlatTLVertex &c) {
  if (!finite_vertex(a) || !finite_vertex(b) || !finite_vertex(c)) return;
  // Only the corners are set: clipping writes every further vertex before it is read.
  RV poly[16];
  poly[0] = to_rv(a, s);
  poly[1] = to_rv(b, s);
  poly[2] = to_rv(c, s);
  if (!s.gouraud) {
    // Flat shading takes colour, specular and fog from the triangle's first vertex.
    set_colours(poly[1], a);
    set_colours(poly[2], a);
  }
  int n = 3;
  bool far = false;
  for (int i = 0; i < 3; ++i) far |= std::fabs(poly[i].x) > GUARD || std::fabs(poly[i].y) > GUARD;
  if (far) {
    RV tmp[16];
    n = clip_poly(poly, n, tmp, false, 1.0f);
    n = clip_poly(tmp, n, poly, false, -1.0f);
    n = clip_poly(poly, n, tmp, true, 1.0f);
    n = clip_poly(tmp, n, poly, true, -1.0f);
  }
  for (int i = 1; i + 1 < n; ++i) fill_triangle(t, s, poly[0], poly[i], poly[i + 1]);
}

void raster_point(const sRasterTarget &t, const sRasterState &s, const sPlatTLVertex &p) {
  if (!std::isfinite(p.x) || !std::isfinite(p.y)) return;
  if (p.x < static_cast<float>(t.clip_left) || p.y < static_cast<float>(t.clip_top) ||
      p.x >= static_cast<float>(t.clip_right) || p.y >= static_cast<float>(t.clip_bottom))
    return;
  RV r = to_rv(p, s);
  if (s.texture && s.perspective) {
    // A point has no neighbours to interpolate with: its own u and v are used.
    r.a[A_U] = tex_coord(p.u);
    r.a[A_V] = tex_coord(p.v);
    r.a[A_RHW] = 1.0f;
  }
  sRasterState ps = s;
  ps.perspective = 0;
  pixel(t, ps, ps.mag_filter == PLAT_FILTER_LINEAR, floor_int(p.x), floor_int(p.y), frag_of(r.a));
}

void raster_line(const sRasterTarget &t, const sRasterState &s, const sPlatTLVertex &a,
                 const sPlatTLVertex &b) {
  if (!std::isfinite(a.x) || !std::isfinite(a.y) || !std::isfinite(b.x) || !std::isfinite(b.y)) return;
  if (s.texture && s.perspective && (!finite_vertex(a) || !finite_vertex(b))) return;
  RV p = to_rv(a, s), q = to_rv(b, s);
  if (!s.gouraud) set_colours(q, a);
  // Keep only the part of the segment near the clip rectangle (parameter range t0..t1).
  float t0 = 0, t1 = 1;
  const float lo[2] = {static_cast<float>(t.clip_left) - 1, static_cast<float>(t.clip_top) - 1};
  const float hi[2] = {static_cast<float>(t.clip_right) + 1, static_cast<float>(t.clip_bottom) + 1};
  const float org[2] = {p.x, p.y}, dir[2] = {q.x - p.x, q.y - p.y};
  for (int k = 0; k < 2; ++k) {
    if (dir[k] == 0) {
      if (org[k] < lo[k] || org[k] > hi[k]) return;
      continue;
    }
    float ta = (lo[k] - org[k]) / dir[k], tb = (hi[k] - org[k]) / dir[k];
    if (ta > tb) std::swap(ta, tb);
    t0 = std::max(t0, ta);
    t1 = std::min(t1, tb);
  }
  if (t0 > t1) return;
  RV c0 = lerp_rv(p, q, t0), c1 = lerp_rv(p, q, t1);
  // Far ends lose precision in the interpolation: the clipped ends stay inside the margin.
  for (RV *e : {&c0, &c1}) {
    e->x = clampf(e->x, lo[0], hi[0]);
    e->y = clampf(e->y, lo[1], hi[1]);
  }
  int32_t ax = floor_int(c0.x), ay = floor_int(c0.y), bx = floor_int(c1.x), by = floor_int(c1.y);
  int32_t steps = std::max(std::abs(bx - ax), std::abs(by - ay));
  for (int32_t i = 0; i <= steps; ++i) {
    float f = steps ? static_cast<float>(i) / static_cast<float>(steps) : 0.0f;
    RV r = lerp_rv(c0, c1, f);
    int32_t x = floor_int(r.x), y = floor_int(r.y);
    if (steps) {
      // Pixels step along the major axis exactly; the minor axis follows the line.
      if (std::abs(bx - ax) >= std::abs(by - ay))
        x = ax + (bx > ax ? i : -i);
      else
        y = ay + (by > ay ? i : -i);
    }
    if (x < t.clip_left || y < t.clip_top || x >= t.clip_right || y >= t.clip_bottom) continue;
    pixel(t, s, s.mag_filter == PLAT_FILTER_LINEAR, x, y, frag_of(r.a));
  }
}

void raster_clear(const sRasterTarget &t, int32_t clear_colour, uint16_t colour, int32_t clear_z,
                  uint16_t z) {
  for (int32_t y = t.clip_top; y < t.clip_bottom; ++y) {
    if (clear_colour) {
      auto *row =
          reinterpret_cast<uint16_t *>(t.pixels + static_cast<size_t>(y) * static_cast<size_t>(t.pitch));
      std::fill(row + t.clip_left, row + t.clip_right, colour);
    }
    if (clear_z && t.z) {
      auto *row = reinterpret_cast<uint16_t *>(t.z + static_cast<size_t>(y) * static_cast<size_t>(t.z_pitch));
      std::fill(row + t.clip_left, row + t.clip_right, z);
    }
  }
}
