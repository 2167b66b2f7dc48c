// Affine scan conversion: the triangle (upper and lower half between the long edge and the upper
// or lower edge) and the trapezoid pass of quads with two horizontal sides, each specialised per
// pixel format, tint group and blend kind. Texture coordinates step linearly along edges and spans.
#include <cstring>

#include "raster/swr_local.h"

namespace {

// One row: the span between two sides, each given by x, u, v; the left end is a unless b lies
// strictly left of it.
template <class F, int T, int B>
inline void span(const SwrCtx &c, int64_t y, float xa, float ua, float va, float xb, float ub, float vb) {
  if (y < 0 || y >= c.height) return;
  float xl = xa, ul = ua, vl = va, xr = xb, ur = ub, vr = vb;
  if (xb < xa) xl = xb, ul = ub, vl = vb, xr = xa, ur = ua, vr = va;
  SwrSpan s;
  if (!swr_span_extent<B>(c, xl, xr, &s)) return;
  float du = 0.0f, dv = 0.0f;
  if (s.n > 1) {
    const float r = 1.0f / static_cast<float>(s.n);
    du = (ur - ul) * r;
    dv = (vr - vl) * r;
  }
  float u = ul, v = vl;
  for (int64_t i = 0; i < s.i0; i++) u += du, v += dv;
  uint16_t *d = swr_row(c, y) + (s.x0 + s.i0);
  const int64_t count = s.i1 - s.i0;
  if constexpr (B == SWR_MAGNIFIED) {
    for (int64_t i = 0; i < count; i++, u += du, v += dv) swr_put_magnified<F, T>(c, d + i, u, v);
  } else {
    if constexpr (swr_translucent_kind(B))
      std::memcpy(swr_span_buffer, d, static_cast<size_t>(count) * sizeof(uint16_t));
    for (int64_t i = 0; i < count; i++, u += du, v += dv)
      swr_put<F, T, B>(c, d + i, swr_f2i(u), swr_f2i(v), swr_translucent_kind(B) ? swr_span_buffer[i] : 0);
  }
}

struct Side {
  float x, u, v;
  void start(const sSwrVertex *p) { x = p->x, u = p->u, v = p->v; }
  void step(const sSwrEdge *e) { x += e->dx, u += e->du, v += e->dv; }
};

// The short side is the left end unless the long side lies at or left of it.
template <class F, int T, int B>
inline void row(const SwrCtx &c, int64_t y, const Side &shrt, const Side &lng) {
  if (shrt.x < lng.x)
    span<F, T, B>(c, y, shrt.x, shrt.u, shrt.v, lng.x, lng.u, lng.v);
  else
    span<F, T, B>(c, y, lng.x, lng.u, lng.v, shrt.x, shrt.u, shrt.v);
}

template <class F, int T, int B>
void triangle(const SwrCtx &c, const sSwrEdge *U, const sSwrEdge *L, const sSwrEdge *D) {
  swr_triangle_rows<Side>(c, U, L, D,
                          [&c](int64_t y, const Side &s, const Side &l) { row<F, T, B>(c, y, s, l); });
}

// Slot A gives the rows; on each row B is the left end unless A lies strictly left of it, so a
// crossed quad fills both of its lobes.
template <class F, int T, int B>
void trapezoid(const SwrCtx &c, const sSwrEdge *A, const sSwrEdge *Bs) {
  int64_t y = swr_f2i(A->top->y);
  Side a, b;
  a.start(A->top);
  b.start(Bs->top);
  swr_rows(c, y, int64_t{swr_f2i(A->bottom->y)} - y, a, A, b, Bs,
           [&c](int64_t row_y, const Side &p, const Side &q) { row<F, T, B>(c, row_y, p, q); });
}

template <class F>
struct Kinds {
  template <int G, int B>
  struct Tri {
    static constexpr swr_tri_fn fn = triangle<F, G, B>;
  };
  template <int G, int B>
  struct Trap {
    static constexpr swr_trap_fn fn = trapezoid<F, G, B>;
  };
};

}  // namespace

const SwrTriTable swr_tri_affine_555 = swr_make_table<Kinds<SwrFmt555>::Tri, SwrTriTable>();
const SwrTriTable swr_tri_affine_565 = swr_make_table<Kinds<SwrFmt565>::Tri, SwrTriTable>();
const SwrTrapTable swr_trap_affine_555 = swr_make_table<Kinds<SwrFmt555>::Trap, SwrTrapTable>();
const SwrTrapTable swr_trap_affine_565 = swr_make_table<Kinds<SwrFmt565>::Trap, SwrTrapTable>();
