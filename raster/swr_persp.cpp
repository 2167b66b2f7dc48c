// Perspective-correct scan conversion: the triangle walk of the affine converter carrying q (the
// reciprocal depth) and u·q, v·q, with texel positions recovered by one reciprocal per pixel pair
// (the reciprocal of the pair before lags one pixel behind), or one per pixel in the magnified
// kinds. Specialised per pixel format, tint group and blend kind.
#include <cstring>

#include "raster/swr_local.h"

namespace {

struct End {
  float x, u, v, q;
};

template <class F, int T, int B>
inline void span(const SwrCtx &c, int64_t y, const End &l, const End &r) {
  if (y < 0 || y >= c.height) return;
  SwrSpan s;
  if (!swr_span_extent<B>(c, l.x, r.x, &s)) return;
  float du = 0.0f, dv = 0.0f, dq = 0.0f;
  if (s.n > 1) {
    const float inv = 1.0f / static_cast<float>(s.n);
    du = (r.u - l.u) * inv;
    dv = (r.v - l.v) * inv;
    dq = (r.q - l.q) * inv;
  }
  float uq = l.u, vq = l.v, q = l.q;
  // Pixels left of the target are stepped through (not written), so those on it keep their values.
  const int64_t i0 = s.i0, i1 = s.i1;
  uint16_t *d = swr_row(c, y) + (s.x0 + i0);  // pixel i is d[i - i0]
  if constexpr (B == SWR_MAGNIFIED) {
    for (int64_t i = 0; i < i1; i++) {
      const float w = 1.0f / q;
      const float u = uq * w, v = vq * w;
      if (i >= i0) swr_put_magnified<F, T>(c, d + (i - i0), u, v);
      uq += du, vq += dv, q += dq;
    }
  } else {
    if constexpr (swr_translucent_kind(B))
      std::memcpy(swr_span_buffer, d, static_cast<size_t>(i1 - i0) * sizeof(uint16_t));
    float w = 1.0f / q;
    for (int64_t i = 0; i < i1; i += 2) {
      const int32_t u0 = swr_f2i(uq * w), v0 = swr_f2i(vq * w);
      uq += du, vq += dv, q += dq;
      const int32_t u1 = swr_f2i(uq * w), v1 = swr_f2i(vq * w);
      const float next = 1.0f / q;
      if (i >= i0)
        swr_put<F, T, B>(c, d + (i - i0), u0, v0, swr_translucent_kind(B) ? swr_span_buffer[i - i0] : 0);
      if (i + 1 >= i1) break;
      if (i + 1 >= i0)
        swr_put<F, T, B>(c, d + (i + 1 - i0), u1, v1,
                         swr_translucent_kind(B) ? swr_span_buffer[i + 1 - i0] : 0);
      w = next;
      uq += du, vq += dv, q += dq;
    }
  }
}

struct Side {
  End e;
  void start(const sSwrVertex *p) { e = {p->x, p->u, p->v, p->q}; }
  void step(const sSwrEdge *s) { e.x += s->dx, e.u += s->du, e.v += s->dv, e.q += s->dq; }
};

template <class F, int T, int B>
inline void row(const SwrCtx &c, int64_t y, const Side &shrt, const Side &lng) {
  if (shrt.e.x < lng.e.x)
    span<F, T, B>(c, y, shrt.e, lng.e);
  else
    span<F, T, B>(c, y, lng.e, shrt.e);
}

template <class F, int T, int B>
void triangle(const SwrCtx &c, const sSwrEdge *U, const sSwrEdge *L, const sSwrEdge *D) {
  swr_triangle_rows<Side>(c, U, L, D,
                          [&c](int64_t y, const Side &s, const Side &l) { row<F, T, B>(c, y, s, l); });
}

template <class F>
struct Kinds {
  template <int G, int B>
  struct Tri {
    static constexpr swr_tri_fn fn = triangle<F, G, B>;
  };
};

}  // namespace

const SwrTriTable swr_tri_persp_555 = swr_make_table<Kinds<SwrFmt555>::Tri, SwrTriTable>();
const SwrTriTable swr_tri_persp_565 = swr_make_table<Kinds<SwrFmt565>::Tri, SwrTriTable>();
