// The 3-D device's rasteriser. Triangles are scan-converted row by row from vertices snapped to
// 1/16 pixel: each edge's crossing of a row's centre line is found with exact integer arithmetic,
// a pixel is inside when its centre is (left and top edges inclusive, right and bottom exclusive),
// so triangles sharing an edge never draw a pixel twice nor leave one out. Attributes (depth,
// 1/w, u/w, v/w, colour, specular, fog) are planes over the triangle evaluated at pixel centres;
// textures are read perspective-correct from u/w and v/w divided by 1/w. Colour arithmetic is
// integer with exact rounding; float-to-integer conversions go through the helpers below.
#include "platform/plat_raster.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// ---- rounding helpers -----------------------------------------------------------------------
// Values are clamped before conversion so that no float ever converts out of range.
constexpr float COORD_LIMIT = 16777216.0f;  // 2^24: every integer below is exact in a float

inline float clampf(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }
// Largest integer not above v, for |v| <= 2^24.
inline int32_t floor_int(float v) {
  v = clampf(v, -COORD_LIMIT, COORD_LIMIT);
  auto i = static_cast<int32_t>(v);
  return (static_cast<float>(i) > v) ? i - 1 : i;
}
// Nearest integer, halves up, for |v| <= 2^30 in a double.
inline int64_t round_int(double v) { return static_cast<int64_t>(std::floor(v + 0.5)); }
// 0..255 from a float channel value, halves up.
inline int32_t channel(float v) { return static_cast<int32_t>(clampf(v, 0.0f, 255.0f) + 0.5f); }
// x / 255 rounded to nearest (exact: 255 is odd, so there are no ties), for x >= 0.
inline int32_t div255(int32_t x) { return (x + 127) / 255; }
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
  uint32_t raw = t.raw[static_cast<size_t>(y) * static_cast<size_t>(t.raw_pitch) + x];
  return raw >= t.key_low && raw <= t.key_high;
}

// Samples the texture at (u, v) in texture units (1.0 = the whole texture); false when the texel
// is colour-keyed out.
inline bool sample(const sRasterState &s, bool linear, float u, float v, Pix *out) {
  const sRasterTexture &t = *s.texture;
  float fu = clampf(u * static_cast<float>(t.width), -COORD_LIMIT, COORD_LIMIT);
  float fv = clampf(v * static_cast<float>(t.height), -COORD_LIMIT, COORD_LIMIT);
  uint32_t nx = address(floor_int(fu), t.width, s.address_u);
  uint32_t ny = address(floor_int(fv), t.height, s.address_v);
  bool key = s.colour_key && t.has_key;
  if (key && keyed(t, nx, ny)) return false;
  if (!linear) {
    *out = unpack_argb(t.argb[ny * static_cast<uint32_t>(t.width) + nx]);
    return true;
  }
  // Bilinear between the four texels around the sample point, with 8-bit weights.
  float gu = fu - 0.5f, gv = fv - 0.5f;
  int32_t iu = floor_int(gu), iv = floor_int(gv);
  auto wu = static_cast<int32_t>((gu - static_cast<float>(iu)) * 256.0f + 0.5f);
  auto wv = static_cast<int32_t>((gv - static_cast<float>(iv)) * 256.0f + 0.5f);
  uint32_t x0 = address(iu, t.width, s.address_u), x1 = address(iu + 1, t.width, s.address_u);
  uint32_t y0 = address(iv, t.height, s.address_v), y1 = address(iv + 1, t.height, s.address_v);
  uint32_t w = static_cast<uint32_t>(t.width);
  uint32_t c[4] = {t.argb[y0 * w + x0], t.argb[y0 * w + x1], t.argb[y1 * w + x0], t.argb[y1 * w + x1]};
  if (key) {
    // Keyed neighbours take the colour of the texel the sample lies in, so no key colour bleeds.
    uint32_t near = t.argb[ny * w + nx];
    if (keyed(t, x0, y0)) c[0] = near;
    if (keyed(t, x1, y0)) c[1] = near;
    if (keyed(t, x0, y1)) c[2] = near;
    if (keyed(t, x1, y1)) c[3] = near;
  }
  int32_t res[4];
  for (int ch = 0; ch < 4; ++ch) {
    int sh = ch * 8;
    int32_t c00 = (c[0] >> sh) & 0xFF, c10 = (c[1] >> sh) & 0xFF, c01 = (c[2] >> sh) & 0xFF,
            c11 = (c[3] >> sh) & 0xFF;
    int32_t top = c00 * (256 - wu) + c10 * wu, bottom = c01 * (256 - wu) + c11 * wu;
    res[ch] = (top * (256 - wv) + bottom * wv + (1 << 15)) >> 16;
  }
  *out = {res[2], res[1], res[0], res[3]};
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
  int32_t v = div255(src * factor(sf, src, a, dst) + dst * factor(df, src, a, dst));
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

struct Edge {
  int64_t xt, yt, xb, yb;  // top and bottom ends, 1/16 pixel
  int32_t left;            // 1 a left edge, 0 a right edge
};

// The first pixel whose centre lies at or right of the edge on the row whose centre is ys.
inline int64_t edge_x(const Edge &e, int64_t ys) {
  int64_t dy = e.yb - e.yt;
  return ceil_div((e.xt - 8) * dy + (ys - e.yt) * (e.xb - e.xt), 16 * dy);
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

  // Attribute planes over the snapped positions.
  double x0 = static_cast<double>(X[0]) / 16.0, y0 = static_cast<double>(Y[0]) / 16.0;
  double x1 = static_cast<double>(X[1]) / 16.0 - x0, y1 = static_cast<double>(Y[1]) / 16.0 - y0;
  double x2 = static_cast<double>(X[2]) / 16.0 - x0, y2 = static_cast<double>(Y[2]) / 16.0 - y0;
  double area = x1 * y2 - x2 * y1;
  double ddx[A_COUNT], ddy[A_COUNT];
  float dx[A_COUNT];
  for (int i = 0; i < A_COUNT; ++i) {
    double d1 = static_cast<double>(b.a[i]) - a.a[i], d2 = static_cast<double>(c.a[i]) - a.a[i];
    ddx[i] = (d1 * y2 - d2 * y1) / area;
    ddy[i] = (d2 * x1 - d1 * x2) / area;
    dx[i] = static_cast<float>(ddx[i]);
  }

  // Magnification or minification: texels per pixel over the whole triangle.
  bool linear = false;
  if (s.texture) {
    double tw = s.texture->width, th = s.texture->height;
    double tex_area = 0;
    if (s.perspective) {
      double u[3], w[3];
      for (int i = 0; i < 3; ++i) {
        double r = v[i]->a[A_RHW];
        u[i] = v[i]->a[A_U] / r * tw;
        w[i] = v[i]->a[A_V] / r * th;
      }
      tex_area = (u[1] - u[0]) * (w[2] - w[0]) - (u[2] - u[0]) * (w[1] - w[0]);
    } else {
      tex_area = ((b.a[A_U] - a.a[A_U]) * tw) * ((c.a[A_V] - a.a[A_V]) * th) -
                 ((c.a[A_U] - a.a[A_U]) * tw) * ((b.a[A_V] - a.a[A_V]) * th);
    }
    uint32_t filter = std::fabs(tex_area) > std::fabs(area) ? s.min_filter : s.mag_filter;
    linear = filter == PLAT_FILTER_LINEAR || filter == PLAT_FILTER_MIP_LINEAR ||
             filter == PLAT_FILTER_LINEAR_MIP_NEAREST || filter == PLAT_FILTER_LINEAR_MIP_LINEAR;
  }

  for (int64_t py = row0; py < row1; ++py) {
    int64_t ys = py * 16 + 8;
    int64_t xl = INT64_MIN, xr = INT64_MAX;
    for (int i = 0; i < ne; ++i) {
      const Edge &e = edges[i];
      if (ys < e.yt || ys >= e.yb) continue;
      int64_t x = edge_x(e, ys);
      if (e.left)
        xl = std::max(xl, x);
      else
        xr = std::min(xr, x);
    }
    if (xl == INT64_MIN || xr == INT64_MAX) continue;
    int64_t px0 = std::max<int64_t>(xl, t.clip_left), px1 = std::min<int64_t>(xr, t.clip_right);
    if (px0 >= px1) continue;
    double cx = static_cast<double>(px0) + 0.5 - x0, cy = static_cast<double>(py) + 0.5 - y0;
    float at[A_COUNT];
    for (int i = 0; i < A_COUNT; ++i) at[i] = static_cast<float>(a.a[i] + ddx[i] * cx + ddy[i] * cy);
    for (int64_t px = px0; px < px1; ++px) {
      pixel(t, s, linear, static_cast<int32_t>(px), static_cast<int32_t>(py), frag_of(at));
      for (int i = 0; i < A_COUNT; ++i) at[i] += dx[i];
    }
  }
}

}  // namespace

// ---- entry points ---------------------------------------------------------------------------
void raster_triangle(const sRasterTarget &t, const sRasterState &s, const sPlatTLVertex &a,
                     const sPlatTLVertex &b, const sPlatTLVertex &c) {
  if (!finite_vertex(a) || !finite_vertex(b) || !finite_vertex(c)) return;
  RV poly[16] = {to_rv(a, s), to_rv(b, s), to_rv(c, s)};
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
