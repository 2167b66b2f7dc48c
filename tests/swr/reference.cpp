// The plain reference rasteriser: one routine per step, state read at every pixel, no specialised
// loops and no work arrays of fixed size. The optimised rasteriser must write the same pixels.
#include <cfenv>
#include <cmath>
#include <cstring>
#include <vector>

#include "graphics/gfx.h"
#include "tests/swr/raster_fixture.h"

namespace {

// A vertex in screen pixels with texture coordinates; q stays 0 unless perspective is on, and then
// u and v hold their texel values already multiplied by q.
struct V {
  float x, y, q, u, v;
};
// An edge ordered from its upper to its lower vertex, with the change of x, u, v and q per row of
// y. All four stay 0 for a horizontal edge.
struct E {
  const V *top, *bottom;
  float dx, du, dv, dq;
};

// The masks used by tint, put and the blends, plus the bit positions of the red and green five-bit
// fields. Blue is always taken as the low five bits.
struct Fmt {
  uint32_t red, green, opaque, average, half, colour;
  int rs, gs;
};
const Fmt F555 = {0x7C00, 0x3E0, 0x8000, 0x7BDF, 0x3DEF, 0x7FFF, 10, 5};
const Fmt F565 = {0xF800, 0x7C0, 0x20, 0xF79F, 0x7BCF, 0xFFDF, 11, 6};

// Draw-wide state that swr_reference_draw sets before any edge is walked and that span and put
// read at every pixel.
const Fmt *fmt;
bool persp;
int kind;  // 0 plain, 1 keyed, 2 magnified, 3 average, 4 add
bool tinted;
// Indexed by channel (0 red, 1 green, 2 blue): the tint level rounded down to a multiple of 32,
// whether scale adds a second shifted term, and the single shift it uses otherwise.
uint32_t level[3], second[3], shift1[3];

// This is a floor, not truncation: -0.5 gives -1 where a cast would give 0.
int32_t fl(float f) { return static_cast<int32_t>(std::floor(f)); }

// Returns null outside the locked surface, so callers skip off-screen pixels instead of clipping.
// Rows are pitch bytes apart, so the byte offset is formed before the cast to 16-bit pixels.
uint16_t *pixel(int32_t x, int32_t y) {
  if (x < 0 || y < 0 || x >= swr_draw_lock.width || y >= swr_draw_lock.height) return nullptr;
  return reinterpret_cast<uint16_t *>(swr_draw_lock.pixels + static_cast<intptr_t>(y) * swr_draw_lock.pitch) +
         x;
}
// The index counts 16-bit texels from the start of the locked texture; callers keep it inside by
// masking.
uint32_t texel_at(uint32_t index) {
  return reinterpret_cast<const uint16_t *>(swr_texture_lock.pixels)[index];
}

// With a second term this is x*3/4 (level 192), x*5/8 (160) or x*3/8 (96). For example x=16 at
// level 192 gives 8+4=12.
uint32_t scale(int ch, uint32_t x) {
  if (!second[ch]) return x >> shift1[ch];
  if (level[ch] > 160) return (x >> 1) + (x >> 2);
  if (level[ch] == 160) return (x >> 1) + (x >> 3);
  return (x >> 2) + (x >> 3);
}
// Each channel is scaled in place and then masked, which drops bits shifted down out of a higher
// field. Green is isolated before scaling so that red's bits cannot fall into it, and blue, taken
// alone at bit 0, needs no mask afterwards.
uint32_t tint(uint32_t w) {
  uint32_t r = scale(0, w) & fmt->red;
  uint32_t g = scale(1, w & fmt->green) & fmt->green;
  uint32_t b = scale(2, w & 0x1F);
  return r | g | b;
}
uint32_t field(uint32_t w, int s) { return (w >> s) & 31; }

// s is the pixel's value read before the span was written. iu and iv are the floored coordinates,
// while u and v are the exact ones, which only the magnified kind uses.
void put(uint16_t *d, uint32_t s, int32_t iu, int32_t iv, float u, float v) {
  if (kind == 2) {
    // Quarters from the mantissa of u + 2^21 where it holds them; the wrapped arithmetic else.
    auto split = [](float f, int32_t *whole, int32_t *quarter) {
      // In [2^21, 2^22) a float's step is 0.25, so the low two mantissa bits give the quarter and
      // the next eight give the whole part mod 256. Rounding is downward here. For example u=5.8
      // gives the sum 2097157.75, whose low mantissa bits hold 23: quarter 3, whole 5.
      float sum = f + 2097152.0f;
      if (sum >= 2097152.0f && sum < 4194304.0f) {
        uint32_t bits;
        std::memcpy(&bits, &sum, 4);
        *quarter = static_cast<int32_t>(bits & 3);
        *whole = static_cast<int32_t>((bits >> 2) & 0xFF);
      } else {
        // For example u=-0.3: the sum rounds down to 2097151.625, so (sum-2^21)*4 is -1.5, which
        // floors to -2. That gives quarter 2 and, by the arithmetic shift, whole 0xFF.
        int32_t f4 = fl((sum - 2097152.0f) * 4.0f);
        *quarter = f4 & 3;
        *whole = (f4 >> 2) & 0xFF;
      }
    };
    int32_t cu, qu, cv, qv;
    split(u, &cu, &qu);
    split(v, &cv, &qv);
    uint32_t c = static_cast<uint32_t>(cu) & swr_tex_u_mask, r = static_cast<uint32_t>(cv) & swr_tex_v_mask;
    int32_t index = static_cast<int32_t>((r << swr_tex_v_shift) + c);
    uint32_t t = texel_at(static_cast<uint32_t>(index)) & fmt->average;
    // Quarter 0 leans toward the previous texel, quarter 3 toward the next, and quarters 1 and 2
    // keep the texel alone.
    int du = qu == 0 ? -1 : qu == 3 ? 1 : 0, dv = qv == 0 ? -1 : qv == 3 ? 1 : 0;
    // One row's step in the index is taken as swr_tex_width.
    int32_t L = static_cast<int32_t>(swr_tex_width);
    // The neighbour is used only when it stays in the same row (c is not at 0 or at the u mask)
    // and inside the texture. Both values are masked before the add, so the sum halves field by
    // field without a carry crossing into the next field.
    if (du != 0 || dv != 0) {
      bool ok = true;
      if (du == -1 && c == 0) ok = false;
      if (du == 1 && c == swr_tex_u_mask) ok = false;
      if (dv == -1 && index - L < 0) ok = false;
      if (dv == 1 && ((index + L) & static_cast<int32_t>(swr_tex_outside_mask))) ok = false;
      if (ok) t = (t + (texel_at(static_cast<uint32_t>(index + du + dv * L)) & fmt->average)) >> 1;
    }
    *d = static_cast<uint16_t>(tinted ? tint(t) : t);
    return;
  }
  // The other kinds read the texel at the floored coordinates, wrapped by the masks.
  uint32_t index = ((static_cast<uint32_t>(iv) & swr_tex_v_mask) << swr_tex_v_shift) +
                   (static_cast<uint32_t>(iu) & swr_tex_u_mask);
  uint32_t t = texel_at(index);
  // Kinds 1, 3 and 4 leave the pixel untouched when this flag is clear, while kind 0 writes every
  // texel.
  bool opaque = (t & fmt->opaque) != 0;
  switch (kind) {
    case 0: *d = static_cast<uint16_t>(tinted ? tint(t & fmt->colour) : t); break;
    case 1:
      if (opaque) *d = static_cast<uint16_t>(tinted ? tint(t & fmt->colour) : t);
      break;
    case 3:
      if (opaque) {
        // A 50% blend with the pixel behind: masking first lets each field halve after the add
        // without spilling into its neighbour.
        uint32_t m = ((t & fmt->average) + (s & fmt->average)) >> 1;
        *d = static_cast<uint16_t>(tinted ? tint(m) : m);
      }
      break;
    // Additive kind: the texel is halved and added to the pixel behind, field by field, saturating
    // at 31. For example 20 halves to 10, plus 25 makes 35, which saturates to 31.
    default:
      if (!opaque) break;
      if (!tinted) {
        uint32_t h = (t >> 1) & fmt->half, sc = s & fmt->colour;
        uint32_t r = std::min(31u, field(h, fmt->rs) + field(sc, fmt->rs));
        uint32_t g = std::min(31u, field(h, fmt->gs) + field(sc, fmt->gs));
        uint32_t b = std::min(31u, field(h, 0) + field(sc, 0));
        *d = static_cast<uint16_t>(r << fmt->rs | g << fmt->gs | b);
      } else {
        // When tinted, the full texel plus the pixel behind is scaled before the clamp. For
        // example 20+25=45 at level 192 gives 22+11=33, which clamps to 31.
        uint32_t r = std::min(31u, scale(0, field(t, fmt->rs) + field(s, fmt->rs)));
        uint32_t g = std::min(31u, scale(1, field(t, fmt->gs) + field(s, fmt->gs)));
        uint32_t b = std::min(31u, scale(2, field(t, 0) + field(s, 0)));
        *d = static_cast<uint16_t>(r << fmt->rs | g << fmt->gs | b);
      }
  }
}

struct End {
  float x, u, v, q;
};

// Columns run from floor(l.x) to floor(r.x), inclusive for opaque kinds but excluding the right
// end for translucent ones, with at least one pixel. For example l.x=10.2 and r.x=14.9 give 5
// opaque pixels or 4 translucent ones.
void span(int32_t y, End l, End r) {
  bool translucent = kind >= 3;
  int32_t x0 = fl(l.x), x1 = fl(r.x);
  int32_t n = translucent ? std::max(1, x1 - x0) : x1 - x0 + 1;
  float du = 0, dv = 0, dq = 0;
  // The increments divide by the pixel count, not the x distance, and stay 0 for a single pixel.
  if (n > 1) {
    float inv = 1.0f / static_cast<float>(n);
    du = (r.u - l.u) * inv;
    dv = (r.v - l.v) * inv;
    dq = (r.q - l.q) * inv;
  }
  // Every pixel behind is read before any is written, so the blends see the original row.
  // Off-screen entries get 0 but are never used.
  std::vector<uint16_t> behind(static_cast<size_t>(std::max(n, 0)));
  for (int32_t i = 0; i < n; i++) {
    uint16_t *p = pixel(x0 + i, y);
    behind[static_cast<size_t>(i)] = p ? *p : 0;
  }
  if (!persp) {
    float u = l.u, v = l.v;
    for (int32_t i = 0; i < n; i++) {
      uint16_t *p = pixel(x0 + i, y);
      if (p) put(p, behind[static_cast<size_t>(i)], fl(u), fl(v), u, v);
      u += du, v += dv;
    }
    return;
  }
  // Perspective: U, V, Q stepped per pixel; the reciprocal of Q taken per pixel (magnified) or
  // at pixel 0 and then at the odd pixels, serving the pair after.
  std::vector<float> U(static_cast<size_t>(n) + 1), Vv(static_cast<size_t>(n) + 1),
      Q(static_cast<size_t>(n) + 1);
  // Entry i holds the value after i steps, accumulated one step at a time rather than computed as
  // start plus i times the increment.
  U[0] = l.u, Vv[0] = l.v, Q[0] = l.q;
  for (int32_t i = 1; i <= n; i++) {
    U[static_cast<size_t>(i)] = U[static_cast<size_t>(i - 1)] + du;
    Vv[static_cast<size_t>(i)] = Vv[static_cast<size_t>(i - 1)] + dv;
    Q[static_cast<size_t>(i)] = Q[static_cast<size_t>(i - 1)] + dq;
  }
  for (int32_t i = 0; i < n; i++) {
    size_t k = static_cast<size_t>(i);
    float w;
    // For non-magnified kinds, pixels 0 and 1 use Q[0], pixels 2 and 3 use Q[1], pixels 4 and 5
    // use Q[3], and so on.
    if (kind == 2)
      w = 1.0f / Q[k];
    else
      w = i < 2 ? 1.0f / Q[0] : 1.0f / Q[static_cast<size_t>((i & ~1) - 1)];
    float u = U[k] * w, v = Vv[k] * w;
    uint16_t *p = pixel(x0 + i, y);
    if (p) put(p, behind[k], fl(u), fl(v), u, v);
  }
}

struct Side {
  End e;
  void start(const V *p) { e = {p->x, p->u, p->v, p->q}; }
  void step(const E *s) { e.x += s->dx, e.u += s->du, e.v += s->dv, e.q += s->dq; }
};

// Orders the sides by x so that span always gets the left end first; when x is equal, b is taken
// as the left.
void row(int32_t y, const Side &a, const Side &b) {
  if (a.e.x < b.e.x)
    span(y, a.e, b.e);
  else
    span(y, b.e, a.e);
}

bool flat(const E *e) { return e->top->y == e->bottom->y; }

// U is the edge with the uppermost bottom, L the edge sharing U's top vertex, and D the remaining
// lower edge. Three equal bottoms only happen with a flat bottom edge, which then becomes D. L is
// stepped across both halves.
void triangle(const E *a, const E *b, const E *c) {
  const E *U, *L, *D;
  float ba = a->bottom->y, bb = b->bottom->y, bc = c->bottom->y;
  if (ba < bb && ba < bc) {
    U = a, L = b->top == a->top ? b : c, D = L == b ? c : b;
  } else if (bb < ba && bb < bc) {
    U = b, L = a->top == b->top ? a : c, D = L == a ? c : a;
  } else if (bc < ba && bc < bb) {
    U = c, L = a->top == c->top ? a : b, D = L == a ? b : a;
  } else if (flat(a)) {
    D = a, U = b, L = c;
  } else if (flat(b)) {
    D = b, U = a, L = c;
  } else {
    D = c, U = a, L = b;
  }
  int32_t y = fl(U->top->y);
  Side s, l;
  l.start(L->top);
  // A flat U means a flat top, so only the lower half is walked, with y starting at U's top row.
  if (!flat(U)) {
    s.start(U->top);
    // Covers rows r with floor(top) <= r < floor(D's top). The s and l sides start at the top
    // vertex, which U and L share.
    for (int32_t r = fl(U->top->y); r < fl(D->top->y); r++, y++) {
      row(y, s, l);
      s.step(U);
      l.step(L);
    }
  }
  // With a flat D there is nothing below the first half.
  if (flat(D)) return;
  s.start(D->top);
  for (int32_t r = fl(D->top->y); r < fl(D->bottom->y); r++, y++) {
    row(y, s, l);
    s.step(D);
    l.step(L);
  }
}

// The slopes are computed before the ends are swapped; since every difference is taken b minus a,
// they already hold per unit of increasing y.
E edge(const V *a, const V *b) {
  E e{};
  float dy = b->y - a->y;
  if (dy != 0) {
    float r = 1.0f / dy;
    e.dx = (b->x - a->x) * r, e.du = (b->u - a->u) * r, e.dv = (b->v - a->v) * r, e.dq = (b->q - a->q) * r;
  }
  e.top = a, e.bottom = b;
  if (a->y > b->y) e.top = b, e.bottom = a;
  return e;
}

// Joins the two ends of consecutive edges a and b other than their shared vertex, closing the
// triangle they form. Each branch handles one way the shared vertex can sit in the two edges.
E diagonal(const E *a, const E *b) {
  const V *p, *q;
  if (b->top == a->top)
    p = a->bottom, q = b->bottom;
  else if (b->bottom == a->top)
    p = a->bottom, q = b->top;
  else if (a->bottom == b->top)
    p = a->top, q = b->bottom;
  else
    p = a->top, q = b->top;
  return edge(p, q);
}

}  // namespace

// Fewer than 3 vertices, an unlocked screen or no texture draws nothing.
void swr_reference_draw(bool fmt565, int32_t count, const sVertex *v) {
  if (count < 3 || !swr_screen_locked || !swr_texture) return;
  const int saved = std::fegetround();
  // Downward rounding governs every float step of the draw, including the mantissa trick in put,
  // until the mode is restored at the end.
  std::fesetround(FE_DOWNWARD);
  fmt = fmt565 ? &F565 : &F555;
  // The 16.16 fixed-point u and v are scaled to texels.
  auto U = [](const sVertex &a) { return static_cast<float>(a.u) * (1.0f / 65536) * swr_tex_u_scale; };
  auto Vf = [](const sVertex &a) { return static_cast<float>(a.v) * (1.0f / 65536) * swr_tex_v_scale; };

  bool magnified = false;
  // Compares the polygon's doubled signed area on screen (coordinates divided by 4) with its area
  // in texels, where each term is floored. The polygon counts as magnified when the texel area is
  // smaller.
  if (swr_mag_filter_enabled == 1) {
    int64_t S = 0, T = 0;
    for (int32_t i = 0; i < count; i++) {
      const sVertex &a = v[i], &b = v[(i + 1) % count];
      S += int64_t{a.y >> 2} * (b.x >> 2) - int64_t{a.x >> 2} * (b.y >> 2);
      T += fl(Vf(a) * U(b) - U(a) * Vf(b));
    }
    magnified = std::llabs(T) < std::llabs(S);
  }
  int32_t minx = v[0].x, maxx = minx, miny = v[0].y, maxy = miny, minz = v[0].z, maxz = minz;
  uint32_t sum[3] = {0, 0, 0};
  for (int32_t i = 0; i < count; i++) {
    minx = std::min(minx, v[i].x), maxx = std::max(maxx, v[i].x);
    miny = std::min(miny, v[i].y), maxy = std::max(maxy, v[i].y);
    minz = std::min(minz, v[i].z), maxz = std::max(maxz, v[i].z);
    // Each channel is summed with one added per vertex. For example three reds of 127 sum to 384,
    // averaging 128, which stays 128 after the mask.
    sum[0] += v[i].colour.red + 1u, sum[1] += v[i].colour.green + 1u, sum[2] += v[i].colour.blue + 1u;
  }
  tinted = false;
  if (swr_tint_enabled == 1) {
    for (int ch = 0; ch < 3; ch++) level[ch] = (sum[ch] / static_cast<uint32_t>(count)) & ~31u;
    // A total of 768, as with each level at 256, leaves the texture untinted.
    if (level[0] + level[1] + level[2] != 768) {
      tinted = true;
      for (int ch = 0; ch < 3; ch++) {
        // Level 224 is treated as 192, so levels with a second term are 96, 160 and 192.
        if (level[ch] == 224) level[ch] = 192;
        static const uint32_t first[9] = {5, 3, 2, 2, 1, 1, 1, 1, 0};
        shift1[ch] = first[level[ch] / 32];
        second[ch] = level[ch] == 96 || level[ch] == 160 || level[ch] == 192;
      }
    }
  }
  // Perspective needs bit 0x10 of the render mask, a bounding box of at least 1024 square units
  // after dividing by 4 (such as 32 by 32), a depth spread of 8 or more, and every z positive.
  persp = (gfx_render_mask & 0x10) && int64_t{(maxx - minx) >> 2} * ((maxy - miny) >> 2) >= 1024 &&
          maxz - minz >= 8 && minz > 0;
  // Translucency takes precedence over the colour key, and the colour key over magnification.
  if (swr_translucent == 1)
    kind = swr_blend_additive == 1 ? 4 : 3;
  else if (swr_colour_key == 1)
    kind = 1;
  else if (magnified)
    kind = 2;
  else
    kind = 0;

  std::vector<V> vs(static_cast<size_t>(count));
  for (int32_t i = 0; i < count; i++) {
    V &o = vs[static_cast<size_t>(i)];
    o.x = static_cast<float>((v[i].x & 0xFFFF) >> 2);
    o.y = static_cast<float>((v[i].y & 0xFFFF) >> 2);
    o.u = U(v[i]);
    o.v = Vf(v[i]);
    o.q = 0;
    if (persp) {
      // Multiplying u and v by q=1/(256z) lets them step linearly across the screen; span divides
      // by the stepped q to recover texels.
      o.q = 1.0f / static_cast<float>(int64_t{v[i].z} * 256);
      o.u = o.u * o.q;
      o.v = o.v * o.q;
    }
  }
  std::vector<E> es(static_cast<size_t>(count));
  for (int32_t i = 0; i < count; i++)
    es[static_cast<size_t>(i)] = edge(&vs[static_cast<size_t>(i)], &vs[static_cast<size_t>((i + 1) % count)]);

  if (count == 3) {
    triangle(&es[0], &es[1], &es[2]);
  } else if (count == 4 && !persp && flat(&es[0]) + flat(&es[1]) + flat(&es[2]) + flat(&es[3]) == 2) {
    const E *A = nullptr, *B = nullptr;
    for (int i = 0; i < 4; i++) {
      if (flat(&es[static_cast<size_t>(i)])) continue;
      // Edge 1, when sloped, is always B, and otherwise the first sloped edge becomes A. Both
      // sloped edges span the same rows, so the walk counts rows from A alone.
      if (i == 1)
        B = &es[1];
      else if (!A)
        A = &es[static_cast<size_t>(i)];
      else
        B = &es[static_cast<size_t>(i)];
    }
    Side a, b;
    a.start(A->top);
    b.start(B->top);
    for (int32_t y = fl(A->top->y); y < fl(A->bottom->y); y++) {
      row(y, a, b);
      a.step(A);
      b.step(B);
    }
  } else if (count == 4) {
    // Any other quad is split into two triangles along the diagonal closing edges 0 and 1.
    E d = diagonal(&es[0], &es[1]);
    triangle(&es[0], &es[1], &d);
    triangle(&es[2], &es[3], &d);
  } else {
    // Each step cuts off the triangle of edges k and k+1, then puts the diagonal in slot k+1 for
    // the next step. For example with count 5, k runs over 0 and 1, and the last triangle uses
    // slots 2, 3 and 4.
    for (int32_t k = 0; k < count - 3; k++) {
      E d = diagonal(&es[static_cast<size_t>(k)], &es[static_cast<size_t>(k + 1)]);
      triangle(&es[static_cast<size_t>(k)], &es[static_cast<size_t>(k + 1)], &d);
      es[static_cast<size_t>(k + 1)] = d;
    }
    triangle(&es[static_cast<size_t>(count - 3)], &es[static_cast<size_t>(count - 2)],
             &es[static_cast<size_t>(count - 1)]);
  }
  // Restores the caller's rounding mode.
  std::fesetround(saved);
}
