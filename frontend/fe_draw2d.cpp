// The menus' 2-D layer: quads built in quarter pixels, clipped to the viewport, queued into
// eight layers from a fixed pool and flushed to the driver once per frame.
#include <cstring>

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

static uint8_t sprite_channel(int v) {
  const int c = 2 * v;
  return uint8_t(c < 0 ? 0 : c > 255 ? 255 : c);
}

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

// Clips one axis of a textured quad: the low edge a with coordinate ta, the high edge b with tb.
static void clip_axis(int32_t &a, int32_t &b, int32_t &ta, int32_t &tb, int32_t lo, int32_t hi) {
  if (a < lo) {
    ta = ta + int32_t(int64_t(lo - a) * (tb - ta) / (b - a));
    a = lo;
  }
  if (b > hi) {
    tb = ta + int32_t(int64_t(hi - a) * (tb - ta) / (b - a));
    b = hi;
  }
}

static void sprite_quad(int x, int y, int w, int h, int32_t uL, int32_t vT, int32_t uR, int32_t vB, int r,
                        int g, int b) {
  int32_t L = 4 * x, R = 4 * (x + w), T = 4 * y, B = 4 * (y + h);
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
  set_vertex(q->vertices[0], L, T, uL, vT, c, mode);
  set_vertex(q->vertices[1], R, T, uR, vT, c, mode);
  set_vertex(q->vertices[2], R, B, uR, vB, c, mode);
  set_vertex(q->vertices[3], L, B, uL, vB, c, mode);
}

static int sprite_width() { return fe_sprite && fe_sprite->surface ? fe_sprite->surface->width : 0; }

void fe_draw_sprite_quad(int x, int y, int w, int h, int u, int v, int r, int g, int b) {
  if (!fe_sprite || !fe_sprite->surface) return;
  const int s = uv_shift(sprite_width());
  sprite_quad(x, y, w, h, (u << s) + 32, (v << s) + 32, ((u + w) << s) + 32, ((v + h) << s) + 32, r, g, b);
}

void fe_draw_sprite_stretch(int x, int y, int w, int h, int ua, int va, int ub, int vb, int r, int g, int b) {
  if (!fe_sprite || !fe_sprite->surface) return;
  const int s = uv_shift(sprite_width());
  const int half = 1 << (s - 1);
  sprite_quad(x, y, w, h, (ua << s) + half, (va << s) + half, (ub << s) + half, (vb << s) + half, r, g, b);
}

// The clamped corners of a flat quad; false when it lies wholly outside the viewport.
static bool flat_corners(int x, int y, int w, int h, int32_t &L, int32_t &T, int32_t &R, int32_t &B) {
  L = 4 * x, R = 4 * (x + w), T = 4 * y, B = 4 * (y + h);
  const sViewport &vp = view_viewport;
  if (R < vp.left || B < vp.top || L > vp.right || T > vp.bottom) return false;
  if (L < vp.left) L = vp.left;
  if (R > vp.right) R = vp.right;
  if (T < vp.top) T = vp.top;
  if (B > vp.bottom) B = vp.bottom;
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
      x += int(e.advance);
    } else {
      x += 11;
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
  fe_draw_text(text, cx - (fe_text_width(text) >> 1), y, r, g, b);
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
