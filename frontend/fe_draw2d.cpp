// The menus' 2-D layer: quads built in quarter pixels, clipped to the viewport, queued into
// eight layers from a fixed pool and flushed to the driver once per frame.
#include <algorithm>
#include <cstring>

#include "core/base/wrap.h"
#include "core/view.h"
#include "frontend/fe_draw.h"
#include "frontend/fe_gui.h"
#include "frontend/fe_local.h"
#include "graphics/gfx.h"
#include "graphics/texture.h"

// ---- the quad queue ----------------------------------------------------------------------------
sFeQuad fe_quad_pool[FE_QUAD_POOL];
int fe_quad_count;
sFeQuad *fe_layer_lists[FE_LAYERS];
int fe_layer = 3;
sTexture *fe_sprite;
int fe_blend;

void fe_set_sprite(sTexture *sprite) { fe_sprite = sprite; }
void fe_reset_blend() { fe_blend = 0; }

void fe_reset_quads() {
  for (auto &l : fe_layer_lists) l = nullptr;
  fe_quad_count = 0;
}

// The texture-coordinate shift of a sprite of that width.
static int uv_shift(int width) {
  switch (width) {
    case 32: return 11;
    case 64: return 10;
    case 128: return 9;
    default: return 8;
  }
}

static uint8_t sprite_channel(int v) { return uint8_t(v < 0 ? 0 : v > 127 ? 255 : 2 * v); }

static uint8_t blend_alpha(int blend) {
  switch (blend) {
    case 1: return 128;
    case 4: return 64;
    default: return 255;
  }
}

static void set_vertex(sVertex &v, int32_t x, int32_t y, int32_t u, int32_t tv, sColour c, uint32_t mode) {
  v.x = x;
  v.y = y;
  v.z = 1024;
  v.u = u;
  v.v = tv;
  v.colour = c;
  memcpy(&v.specular, &gfx_black, sizeof v.specular);
  v.mode = mode;
}

// A new quad at the head of the current layer; null when the pool is used up (later quads of
// the frame are dropped).
static sFeQuad *queue_quad() {
  if (fe_quad_count >= FE_QUAD_POOL) return nullptr;
  const int layer = fe_layer >= 0 && fe_layer < FE_LAYERS ? fe_layer : 3;
  sFeQuad *q = &fe_quad_pool[fe_quad_count++];
  q->next = fe_layer_lists[layer];
  fe_layer_lists[layer] = q;
  return q;
}

// A menu file's pixel coordinates and sizes may lie anywhere in the int range: the edges in quarter
// pixels and the texture coordinates are worked out in 64 bits, and only what the viewport keeps
// goes into the vertices.
static int64_t quarter_pixels(int v) { return int64_t{v} * 4; }
static int64_t quarter_pixels(int v, int size) { return (int64_t{v} + size) * 4; }
// A texel position scaled by the sprite's shift, plus the offset into the texel.
static int64_t texel(int t, int shift, int offset) { return int64_t{t} * (int64_t{1} << shift) + offset; }

// Clips one axis of a textured quad: the low edge a with coordinate ta, the high edge b with tb.
// The product of the clipped share and the coordinate span may pass 64 bits.
static void clip_axis(int64_t &a, int64_t &b, int64_t &ta, int64_t &tb, int32_t lo, int32_t hi) {
  if (a < lo) {
    ta = ta + int64_t(static_cast<__int128>(lo - a) * (tb - ta) / (b - a));
    a = lo;
  }
  if (b > hi) {
    tb = ta + int64_t(static_cast<__int128>(hi - a) * (tb - ta) / (b - a));
    b = hi;
  }
}

static void sprite_quad(int x, int y, int w, int h, int64_t uL, int64_t vT, int64_t uR, int64_t vB, int r,
                        int g, int b) {
  int64_t L = quarter_pixels(x), R = quarter_pixels(x, w), T = quarter_pixels(y), B = quarter_pixels(y, h);
  const sViewport &vp = view_viewport;
  if (R < vp.left || B < vp.top || L > vp.right || T > vp.bottom) return;
  clip_axis(L, R, uL, uR, vp.left, vp.right);
  clip_axis(T, B, vT, vB, vp.top, vp.bottom);
  sFeQuad *q = queue_quad();
  if (!q) return;
  const sColour c{sprite_channel(b), sprite_channel(g), sprite_channel(r), blend_alpha(fe_blend)};
  const uint32_t mode = fe_blend ? 19 : 18;
  q->surface = fe_sprite->surface;
  q->blend = uint16_t(fe_blend);
  // The clipped edges lie inside the viewport; texture coordinates keep their low 32 bits.
  const auto x0 = int32_t(L), x1 = int32_t(R), y0 = int32_t(T), y1 = int32_t(B);
  const auto u0 = int32_t(uL), u1 = int32_t(uR), v0 = int32_t(vT), v1 = int32_t(vB);
  set_vertex(q->vertices[0], x0, y0, u0, v0, c, mode);
  set_vertex(q->vertices[1], x1, y0, u1, v0, c, mode);
  set_vertex(q->vertices[2], x1, y1, u1, v1, c, mode);
  set_vertex(q->vertices[3], x0, y1, u0, v1, c, mode);
}

static int sprite_width() { return fe_sprite && fe_sprite->surface ? fe_sprite->surface->width : 0; }

void fe_draw_sprite_quad(int x, int y, int w, int h, int u, int v, int r, int g, int b) {
  if (!fe_sprite || !fe_sprite->surface) return;
  const int s = uv_shift(sprite_width());
  sprite_quad(x, y, w, h, texel(u, s, 32), texel(v, s, 32), texel(u, s, 32) + texel(w, s, 0),
              texel(v, s, 32) + texel(h, s, 0), r, g, b);
}

void fe_draw_sprite_stretch(int x, int y, int w, int h, int ua, int va, int ub, int vb, int r, int g, int b) {
  if (!fe_sprite || !fe_sprite->surface) return;
  const int s = uv_shift(sprite_width());
  const int half = 1 << (s - 1);
  sprite_quad(x, y, w, h, texel(ua, s, half), texel(va, s, half), texel(ub, s, half), texel(vb, s, half), r,
              g, b);
}

// The clamped corners of a flat quad; false when it lies wholly outside the viewport.
static bool flat_corners(int x, int y, int w, int h, int32_t &L, int32_t &T, int32_t &R, int32_t &B) {
  const int64_t l = quarter_pixels(x), r = quarter_pixels(x, w), t = quarter_pixels(y),
                b = quarter_pixels(y, h);
  const sViewport &vp = view_viewport;
  if (r < vp.left || b < vp.top || l > vp.right || t > vp.bottom) return false;
  L = int32_t(std::max<int64_t>(l, vp.left)), R = int32_t(std::min<int64_t>(r, vp.right));
  T = int32_t(std::max<int64_t>(t, vp.top)), B = int32_t(std::min<int64_t>(b, vp.bottom));
  return true;
}

static sColour flat_colour(int r, int g, int b) { return sColour{uint8_t(b), uint8_t(g), uint8_t(r), 255}; }

void fe_draw_flat_quad(int x, int y, int w, int h, int r, int g, int b) {
  int32_t L, T, R, B;
  if (!flat_corners(x, y, w, h, L, T, R, B)) return;
  sFeQuad *q = queue_quad();
  if (!q) return;
  const sColour c = flat_colour(r, g, b);
  q->surface = nullptr;
  q->blend = 0;
  set_vertex(q->vertices[0], L, T, 0, 0, c, 18);
  set_vertex(q->vertices[1], R, T, 0, 0, c, 18);
  set_vertex(q->vertices[2], R, B, 0, 0, c, 18);
  set_vertex(q->vertices[3], L, B, 0, 0, c, 18);
}

void fe_draw_flat_quad_now(int x, int y, int w, int h, int r, int g, int b) {
  int32_t L, T, R, B;
  if (!flat_corners(x, y, w, h, L, T, R, B)) return;
  const sColour c = flat_colour(r, g, b);
  sVertex v[4];
  set_vertex(v[0], L, T, 0, 0, c, 19);
  set_vertex(v[1], R, T, 0, 0, c, 19);
  set_vertex(v[2], R, B, 0, 0, c, 19);
  set_vertex(v[3], L, B, 0, 0, c, 19);
  drv_draw_polygon(4, v);
}

// ---- text --------------------------------------------------------------------------------------
void (*fe_text_hook)(const char *text, int x, int y, int width);

void fe_draw_text(const char *text, int x, int y, int r, int g, int b) {
  if (fe_text_hook) fe_text_hook(text, x, y, fe_text_width(text));
  for (const uint8_t *p = reinterpret_cast<const uint8_t *>(text); *p; p++) {
    const sCmapEntry &e = fe_cmap[*p];
    if (e.present) {
      fe_set_sprite(fe_font(e.font));
      fe_draw_sprite_quad(x, y, 16, 16, int(e.u), int(e.v), r, g, b);
      x = wrap::add(x, int(e.advance));
    } else {
      x = wrap::add(x, 11);
    }
  }
  fe_blend = 0;
}

int fe_text_width(const char *text) {
  int w = 0;
  for (const uint8_t *p = reinterpret_cast<const uint8_t *>(text); *p; p++) {
    const sCmapEntry &e = fe_cmap[*p];
    w += e.present ? int(e.advance) : 11;
  }
  return w;
}

void fe_draw_text_centred(const char *text, int cx, int y, int r, int g, int b) {
  fe_draw_text(text, wrap::sub(cx, fe_text_width(text) >> 1), y, r, g, b);
}

// ---- flush -------------------------------------------------------------------------------------
static int32_t flush_poly_mode(int blend) {
  switch (blend) {
    case 1: return 1;
    case 2: return 3;
    case 3: return 2;
    case 4: return 3;
    default: return 1;
  }
}

void fe_flush_quads() {
  drv_select_texture(nullptr, 0);
  gfx_poly_mode = 0;
  drv_apply_poly_mode();
  sSurface *last = nullptr;
  for (int layer = FE_LAYERS - 1; layer >= 0; layer--) {
    for (sFeQuad *q = fe_layer_lists[layer]; q; q = q->next) {
      if (q->surface != last) {
        drv_select_texture(q->surface, 0);
        last = q->surface;
      }
      if (q->blend) {
        gfx_poly_mode = flush_poly_mode(q->blend);
        drv_apply_poly_mode();
      }
      drv_draw_polygon(4, q->vertices);
      if (q->blend) {
        gfx_poly_mode = 0;
        drv_apply_poly_mode();
      }
    }
  }
}

void fe_clear_screen() { drv_clear(&gfx_black); }
