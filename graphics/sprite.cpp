// 2-D primitives, 3-D sprites, the screen-space edge clippers and the cloud-shadow projection.
#include "graphics/sprite.h"

#include <cstdint>

#include "core/fix_local.h"
#include "core/view.h"
#include "graphics/gfx.h"
#include "graphics/mesh.h"
#include "graphics/render.h"
#include "graphics/texture.h"

// ---- sprite state ------------------------------------------------------------------------------
int sprite_translucent;   // explosions set it around their sprites
// draw_sprite3d's colour rules compare a kind-1 sprite's texture with this pointer to pick the
// smoke colouring; while it is null, no sprite matches it.
sTexture *smoke_texture;  // set by course loading

namespace {

constexpr uint32_t SPECULAR_BLACK = 0xFF000000u;  // gfx_black as a specular word: no fog
constexpr int32_t FLAT_DEPTH = 1024;              // depth of every 2-D primitive's vertex

// Keeps only the low 8 bits, so out-of-range values wrap instead of clamping: 256 becomes 0 and
// 300 becomes 44.
uint8_t byte_of(int value) { return static_cast<uint8_t>(value); }

// The braces follow sColour's member order, blue first, so callers pass red, green, blue and this
// reorders them.
sColour rgba(int red, int green, int blue, int alpha) {
  return {byte_of(blue), byte_of(green), byte_of(red), byte_of(alpha)};
}

// A 2-D vertex at a quarter-pixel position.
sVertex flat_vertex(int32_t x4, int32_t y4, int32_t u, int32_t v, sColour colour, uint32_t mode) {
  // Every 2-D vertex gets the same depth and a black specular, so no fog term reaches flat
  // primitives.
  return {x4, y4, FLAT_DEPTH, u, v, colour, SPECULAR_BLACK, mode};
}

// Writes the global and then has the driver apply it; callers that change the mode for one draw
// call this again afterwards to restore a fixed mode.
void apply_poly_mode(int32_t mode) {
  gfx_poly_mode = mode;
  drv_apply_poly_mode();
}

// The quad of a 2-D rectangle in whole pixels, corners top-left, top-right, bottom-right,
// bottom-left, with the texel rectangle shifted into the vertex range.
void rect_quad(sVertex quad[4], int32_t x, int32_t y, int32_t width, int32_t height, int32_t u0, int32_t v0,
               int32_t u1, int32_t v1, sColour colour, uint32_t mode) {
  // Shifting by 2 turns whole pixels into quarter pixels: x = 10 gives 40.
  const int32_t x0 = fixw::shl(x, 2), y0 = fixw::shl(y, 2);
  // The far edges are x + width and y + height, so x = 10 with width 20 gives x1 = 120, which is
  // pixel 30.
  const int32_t x1 = fixw::shl(fixw::add(x, width), 2), y1 = fixw::shl(fixw::add(y, height), 2);
  // The texel corners follow the screen corners: u0 and v0 go to the top-left corner, u1 and v1 to
  // the bottom-right corner.
  quad[0] = flat_vertex(x0, y0, u0, v0, colour, mode);
  quad[1] = flat_vertex(x1, y0, u1, v0, colour, mode);
  quad[2] = flat_vertex(x1, y1, u1, v1, colour, mode);
  quad[3] = flat_vertex(x0, y1, u0, v1, colour, mode);
}

// Texel coordinates (bytes as the callers pass them) shifted into the vertex range.
int32_t texel(int value, int shift) { return fixw::shl(value, shift); }

// value0 + (value1 - value0) · num / den, in 64 bits and kept to 32 (den is never 0 here).
int32_t lerp(int32_t value0, int32_t value1, int64_t num, int64_t den) {
  // The product is taken in 64 bits so it cannot overflow for 32-bit inputs, and the division
  // truncates toward zero; lerp(0, 100, 1, 4) gives 25.
  return static_cast<int32_t>(value0 + (static_cast<int64_t>(value1) - value0) * num / den);
}

// The vertex at coordinate `at` on the edge a -> b along x (axis 0) or y (axis 1); the other
// coordinate, u, v and the three colour bytes follow linearly; the rest is copied from a.
sVertex cut_2d(const sVertex &a, const sVertex &b, int axis, int32_t at) {
  const int32_t pa = axis == 0 ? a.x : a.y, pb = axis == 0 ? b.x : b.y;
  // num / den is how far `at` lies from a toward b. With a.x 0, b.x 40 and at 10 the fraction is
  // 1/4, so u running from 0 to 400 becomes 100.
  const int64_t num = static_cast<int64_t>(at) - pa, den = static_cast<int64_t>(pb) - pa;
  // Copying a carries z, specular, mode and alpha over unchanged; only the fields set below are
  // interpolated.
  sVertex r = a;
  if (axis == 0) {
    r.x = at;
    r.y = lerp(a.y, b.y, num, den);
  } else {
    r.y = at;
    r.x = lerp(a.x, b.x, num, den);
  }
  r.u = lerp(a.u, b.u, num, den);
  r.v = lerp(a.v, b.v, num, den);
  r.colour.red = static_cast<uint8_t>(lerp(a.colour.red, b.colour.red, num, den));
  r.colour.green = static_cast<uint8_t>(lerp(a.colour.green, b.colour.green, num, den));
  r.colour.blue = static_cast<uint8_t>(lerp(a.colour.blue, b.colour.blue, num, den));
  return r;
}

// The scheme of the camera-space side clipper, in screen space on one axis between lo and hi.
int clip_edge_2d(sVertex *s, sVertex *e, int axis, int32_t lo, int32_t hi) {
  // The originals are kept so that when both ends are cut, the second cut still interpolates along
  // the untouched edge, not from an already moved start.
  const sVertex s0 = *s, e0 = *e;
  const int32_t a = axis == 0 ? s0.x : s0.y, b = axis == 0 ? e0.x : e0.y;
  // If the edge runs toward smaller coordinates, only its start can lie past hi and only its end
  // can lie below lo.
  if (b < a) {
    if (a > hi) {
      if (b > hi) return 0;
      *s = cut_2d(s0, e0, axis, hi);
    }
    if (b < lo) {
      // If both ends lie below lo, nothing is left. The same holds above hi two lines earlier.
      if (a < lo) return 0;
      // If the start sits exactly on lo, the end is not cut; 1 is returned with the end left as it
      // was, and the stage uses only the start.
      if (a != lo) {
        *e = cut_2d(e0, s0, axis, lo);
        return 2;
      }
    }
    // 1 tells the stage to emit only the start; the end comes back as the next edge's start.
    return 1;
  }
  // Mirror case for an increasing edge with lo 0 and hi 100: start -20, end 60 moves the start to
  // 0 and returns 1; start 50, end 140 moves the end to 100 and returns 2.
  if (a < lo) {
    if (b < lo) return 0;
    *s = cut_2d(s0, e0, axis, lo);
  }
  if (b > hi) {
    if (a > hi) return 0;
    if (a != hi) {
      *e = cut_2d(e0, s0, axis, hi);
      return 2;
    }
  }
  return 1;
}

bool outside_2d(const sVertex &v, int axis) {
  // The comparisons are strict, so a vertex exactly on a viewport edge counts as inside.
  if (axis == 0) return v.x < view_viewport.left || v.x > view_viewport.right;
  return v.y < view_viewport.top || v.y > view_viewport.bottom;
}

// One Sutherland-Hodgman stage over the closed polygon; out has room for 2 x count vertices.
int clip_stage_2d(const sVertex *in, int count, sVertex *out, int axis) {
  int n = 0;
  for (int i = 0; i < count; i++) {
    sVertex s = in[i], e = in[(i + 1) % count];
    // If both ends are inside, only the start is emitted, since the end is emitted as the next
    // edge's start. Each vertex is therefore written once.
    if (!outside_2d(s, axis) && !outside_2d(e, axis)) {
      out[n++] = s;
      continue;
    }
    // Goes through the public wrappers, which bind the viewport bounds for the axis.
    const int r = axis == 0 ? clip_edge_2d_x(&s, &e) : clip_edge_2d_y(&s, &e);
    if (r == 0) continue;
    out[n++] = s;
    // When the end was moved, the exit point on the boundary must be emitted here, because the
    // next edge starts from the original outside vertex. Cutting one corner off a square this way
    // yields five vertices.
    if (r == 2) out[n++] = e;
  }
  return n;
}

// Blend kind of a sprite's record.
uint16_t sprite_blend(int32_t kind) {
  // Kind 0 maps to 1 and kind 2 to 3. Kinds 1 and 3 map to 2 only while RF_ADDITIVE is set,
  // otherwise to 1. Kind -1 and unknown kinds map to 0.
  switch (kind) {
    case 0: return 1;
    case 1:
    case 3: return (gfx_render_flags & RF_ADDITIVE) ? 2 : 1;
    case 2: return 3;
    default: return 0;
  }
}

// The sprite's vertex colour (steps 4 and 5 of the sprite's colour rules).
sColour sprite_colour(const sSprite *sp) {
  // Doubles a channel and saturates: 100 becomes 200, and 128 or more becomes 255.
  auto twice = [](uint8_t c) { return c >= 128 ? 255 : c * 2; };
  const int r = twice(sp->red), g = twice(sp->green), b = twice(sp->blue);
  // Kind 0 gets alpha 128 and every other kind 255; this is the result for kinds -1, 0, 2 and
  // unknown kinds, and for all kinds under RF_ADDITIVE.
  sColour c = rgba(r, g, b, sp->kind == 0 ? 128 : 255);
  if (gfx_render_flags & RF_ADDITIVE) return c;
  if (sp->kind == 1) {
    // The smoke texture draws white, with alpha equal to the undoubled average: red 90, green 120,
    // blue 150 give alpha 120.
    if (smoke_texture && sp->texture == smoke_texture)
      return rgba(255, 255, 255, (sp->red + sp->green + sp->blue) / 3);
    // Other kind-1 sprites keep the doubled colour, at alpha 128 while sprite_translucent is
    // non-zero.
    return rgba(r, g, b, sprite_translucent ? 128 : 255);
  }
  // A glow draws white, with alpha a quarter of the doubled average: r = g = b = 200 give 600 / 12
  // = 50.
  if (sp->kind == 3) return rgba(255, 255, 255, (r + g + b) / 12);
  return c;
}

void emit_sprite_quad(const sVertex quad[4], sSurface *surface, uint16_t blend, int bucket) {
  sPolyQuad *rec = poly_take_quad();
  // A null record drops the quad here without telling the caller.
  if (!rec) return;
  rec->head.type = POLY_QUAD;
  for (int i = 0; i < 4; i++) rec->vertices[i] = quad[i];
  rec->texture = surface;
  rec->blend = blend;
  poly_link(&rec->head, bucket);
}

}  // namespace

// ---- 2-D primitives ------------------------------------------------------------------------------

void draw_rect(int32_t x, int32_t y, int32_t width, int32_t height, int red, int green, int blue, int kind) {
  // Polygon mode per kind; kind 0 (and anything unknown) draws in the mode in force.
  static constexpr int32_t modes[5] = {-1, 1, 3, 2, 3};
  // The table maps kinds 1..4 to polygon modes 1, 3, 2, 3. The value -1 means leave the current
  // mode in force.
  const int32_t mode = kind >= 1 && kind <= 4 ? modes[kind] : -1;
  const int alpha = kind == 1 || kind == 4 ? 128 : 255;
  sVertex quad[4];
  // The texel rectangle is all zero because no texture is selected. Vertex mode is 19 for any
  // non-zero kind and 18 for kind 0.
  rect_quad(quad, x, y, width, height, 0, 0, 0, 0, rgba(red, green, blue, alpha), kind != 0 ? 19 : 18);
  drv_select_texture(nullptr, 0);
  if (mode >= 0) apply_poly_mode(mode);
  drv_draw_polygon(4, quad);
  // The mode is reset to 0 only if it was changed above.
  if (mode >= 0) apply_poly_mode(0);
}

void draw_textured_rect(sTexture *texture, int32_t x, int32_t y, int32_t width, int32_t height, int u_left,
                        int v_top, int u_right, int v_bottom, int red, int green, int blue) {
  // A null texture, or one without a surface, draws nothing.
  if (!texture || !texture->surface) return;
  // The shift from texture_size_shift scales the byte texel coordinates into the vertex u, v range
  // for this texture.
  const int shift = texture_size_shift(texture);
  sVertex quad[4];
  rect_quad(quad, x, y, width, height, texel(u_left, shift), texel(v_top, shift), texel(u_right, shift),
            texel(v_bottom, shift), rgba(red, green, blue, 255), 18);
  drv_select_texture(texture->surface, 0);
  drv_draw_polygon(4, quad);
}

void draw_textured_rect_alpha(sTexture *texture, int32_t x, int32_t y, int32_t width, int32_t height,
                              int u_left, int v_top, int u_right, int v_bottom, int red, int green,
                              int blue) {
  if (!texture || !texture->surface) return;
  const int shift = texture_size_shift(texture);
  // Small glyphs start one texel lower so that the row above never bleeds in.
  const int top = height <= 16 ? v_top + 1 : v_top;
  sVertex quad[4];
  rect_quad(quad, x, y, width, height, texel(u_left, shift), texel(top, shift), texel(u_right, shift),
            texel(v_bottom, shift), rgba(red, green, blue, 128), 19);
  drv_select_texture(texture->surface, 0);
  // Translucent mode 1 is set and left in force after the draw.
  apply_poly_mode(1);
  drv_draw_polygon(4, quad);
}

void draw_rotated_rect(sTexture *texture, int32_t centre_x, int32_t centre_y, int32_t x0, int32_t y0,
                       int32_t x1, int32_t y1, int u_left, int v_top, int u_right, int v_bottom, int red,
                       int green, int blue, int32_t angle) {
  if (!texture || !texture->surface) return;
  const int shift = texture_size_shift(texture);
  const int32_t c = fix_cos(angle), s = fix_sin(angle);
  const int32_t cx = fixw::shl(centre_x, 2), cy = fixw::shl(centre_y, 2);
  // The small-glyph rule uses the rectangle's height, the absolute value of y0 - y1, with the same
  // 16 limit as draw_textured_rect_alpha.
  const int top = fixw::abs(fixw::sub(y0, y1)) <= 16 ? v_top + 1 : v_top;
  // The offsets from the centre run top-left, top-right, bottom-right, bottom-left, and may be
  // negative.
  const int32_t dx[4] = {x0, x1, x1, x0}, dy[4] = {y0, y0, y1, y1};
  const int32_t us[4] = {u_left, u_right, u_right, u_left}, vs[4] = {top, top, v_bottom, v_bottom};
  const sColour colour = rgba(red, green, blue, 255);
  sVertex quad[4];
  for (int i = 0; i < 4; i++) {
    // The shift is 10 instead of the 12 used for sprites, so it also multiplies by four and turns
    // pixel offsets into quarter pixels to match cx and cy.
    const int32_t rx = fixw::sub(fixw::mul(c, dx[i]), fixw::mul(s, dy[i])) >> 10;
    const int32_t ry = fixw::add(fixw::mul(s, dx[i]), fixw::mul(c, dy[i])) >> 10;
    quad[i] = flat_vertex(fixw::add(cx, rx), fixw::add(cy, ry), texel(us[i], shift), texel(vs[i], shift),
                          colour, 18);
  }
  drv_select_texture(texture->surface, 0);
  drv_draw_polygon(4, quad);
}

void draw_whole_texture(sSurface *surface, int32_t x, int32_t y, int32_t width, int32_t height,
                        int32_t first_row) {
  if (!surface) return;
  // The shift makes the full texture height span 65536: 64 << 10, 128 << 9 and 256 << 8 all give
  // 65536. For a 64-row surface, first_row 32 maps to v 32768.
  const int shift = surface->height == 64 ? 10 : surface->height == 128 ? 9 : 8;
  sVertex quad[4];
  rect_quad(quad, x, y, width, height, 0, fixw::shl(first_row, shift), 65535,
            fixw::shl(fixw::add(first_row, height), shift), gfx_white, 16);
  drv_select_texture(surface, 0);
  drv_draw_polygon(4, quad);
}

void draw_screen_tint(int alpha, int red, int green, int blue, int kind) {
  // The viewport bounds are used unshifted, because they are already in the quarter-pixel units
  // that outside_2d compares vertices against.
  const sViewport &vp = view_viewport;
  const sColour colour = rgba(red, green, blue, alpha);
  const sVertex quad[4] = {
      flat_vertex(vp.left, vp.top, 0, 0, colour, 17), flat_vertex(vp.right, vp.top, 0, 0, colour, 17),
      flat_vertex(vp.right, vp.bottom, 0, 0, colour, 17), flat_vertex(vp.left, vp.bottom, 0, 0, colour, 17)};
  drv_select_texture(nullptr, 0);
  // Kind 1 uses mode 3, kind 2 uses mode 2, and anything else uses mode 1. Mode 1 is restored
  // afterwards whichever was used.
  apply_poly_mode(kind == 1 ? 3 : kind == 2 ? 2 : 1);
  drv_draw_polygon(4, quad);
  apply_poly_mode(1);
}

// ---- screen-space clippers -----------------------------------------------------------------------

int clip_edge_2d_x(sVertex *start, sVertex *end) {
  // The wrappers fix the axis and the viewport bounds; clip_stage_2d calls them for edges that
  // leave the viewport.
  return clip_edge_2d(start, end, 0, view_viewport.left, view_viewport.right);
}

int clip_edge_2d_y(sVertex *start, sVertex *end) {
  return clip_edge_2d(start, end, 1, view_viewport.top, view_viewport.bottom);
}

int clip_polygon_2d(const sVertex *in, int count, sVertex *out) {
  // Counts outside 1..CLIP2D_MAX_INPUT return 0 without writing out.
  if (count < 1 || count > CLIP2D_MAX_INPUT) return 0;
  // A stage emits at most two vertices per edge, so the x stage needs room for twice the input
  // count.
  sVertex mid[2 * CLIP2D_MAX_INPUT];
  const int n = clip_stage_2d(in, count, mid, 0);
  // If nothing survives the x stage, the y stage is skipped.
  if (n == 0) return 0;
  return clip_stage_2d(mid, n, out, 1);
}

// ---- 3-D sprites ---------------------------------------------------------------------------------

int draw_sprite3d(const sSprite *sp) {
  if (!sp) return 0;
  const sVector &cam = view_camera_pos[0];
  // World coordinates are shifted down by 3 to the camera's scale before the camera position is
  // subtracted.
  sVector p = {fixw::sub(sp->x >> 3, cam.x), fixw::sub(sp->y >> 3, cam.y), fixw::sub(sp->z >> 3, cam.z)};
  fix_mat_tmul_vec(&p, &p, &view_camera_matrix[0]);
  const int32_t z = p.z;
  // The sprite must lie strictly between the near and far distances, which are scaled down the
  // same way.
  if (!(z > (view_near_dist >> 3) && z < (view_far_dist >> 3))) return 0;
  // The depth is the bias plus z / 32, raised to at least 1. For example, z = 3200 with bias 0
  // gives depth 100 and bucket 899, so nearer sprites land in higher buckets.
  int32_t depth = fixw::add(sp->depth_bias, z >> 5);
  if (depth < 1) depth = 1;
  if (depth > DEPTH_BUCKET_NEAR) return 0;
  const int bucket = 999 - depth;

  // The divisor of this depth; z is positive here, a projection scale of 0 must not divide by 0.
  int64_t d = view_depth_scale > 0 ? (static_cast<int64_t>(z) << 12) / view_depth_scale : 0;
  // The floor of 1 covers a zero projection scale and very small z, so the divisions below never
  // divide by zero.
  if (d < 1) d = 1;
  // The half size shrinks with distance: width 2048 at d = 1024 gives a half width of 1024.
  const auto half_w =
      static_cast<int32_t>(static_cast<uint32_t>(sp->width) * 512u / static_cast<uint64_t>(d));
  const auto half_h =
      static_cast<int32_t>(static_cast<uint32_t>(sp->height) * 512u / static_cast<uint64_t>(d));
  // Projects around the screen centre with a factor of 4096 / d. y is subtracted, so a positive
  // camera y moves the sprite up the screen.
  const auto f = static_cast<int32_t>(view_centre.x4 + (static_cast<int64_t>(p.x) << 12) / d);
  const auto g = static_cast<int32_t>(view_centre.y4 - (static_cast<int64_t>(p.y) << 12) / d);

  sVertex base = {};
  // Multiplying by 8 undoes the earlier shift by 3 for the vertex depth.
  base.z = fixw::mul(z, 8);
  base.colour = sprite_colour(sp);
  base.specular = SPECULAR_BLACK;
  base.mode = sp->kind == -1 ? 2 : 3;
  // Fog is computed once on the base vertex and copied to every corner.
  vertex_fog(&base);
  const uint16_t blend = sprite_blend(sp->kind);
  const int shift = texture_size_shift(sp->texture);
  // A sprite without a texture is stored with a null surface.
  sSurface *surface = sp->texture ? sp->texture->surface : nullptr;
  int32_t u0 = texel(sp->u_left, shift), v0 = texel(sp->v_top, shift);
  int32_t u1 = texel(sp->u_right, shift), v1 = texel(sp->v_bottom, shift);
  const sViewport &vp = view_viewport;

  // An unrotated sprite stays an axis-aligned rectangle, so its sides are moved directly and the
  // polygon clipper is not needed.
  if (sp->angle == 0) {
    int32_t left = fixw::sub(f, half_w), right = fixw::add(f, half_w);
    int32_t top = fixw::sub(g, half_h), bottom = fixw::add(g, half_h);
    // A sprite that is entirely outside, or only touches an edge, is dropped.
    if (right <= vp.left || left >= vp.right || bottom <= vp.top || top >= vp.bottom) return 0;
    // Each side that sticks out moves to the viewport edge, its texture coordinate in proportion.
    if (left < vp.left) {
      // With left -40, right 60 and vp.left 0, u0 = 0 and u1 = 1000 give u0 = 400.
      u0 = lerp(u0, u1, static_cast<int64_t>(vp.left) - left, static_cast<int64_t>(right) - left);
      left = vp.left;
    }
    if (right > vp.right) {
      // Interpolates back from u1 toward u0 over the part that sticks out past the right edge.
      u1 = lerp(u1, u0, static_cast<int64_t>(right) - vp.right, static_cast<int64_t>(right) - left);
      right = vp.right;
    }
    if (top < vp.top) {
      v0 = lerp(v0, v1, static_cast<int64_t>(vp.top) - top, static_cast<int64_t>(bottom) - top);
      top = vp.top;
    }
    if (bottom > vp.bottom) {
      v1 = lerp(v1, v0, static_cast<int64_t>(bottom) - vp.bottom, static_cast<int64_t>(bottom) - top);
      bottom = vp.bottom;
    }
    sVertex quad[4] = {base, base, base, base};
    const int32_t xs[4] = {left, right, right, left}, ys[4] = {top, top, bottom, bottom};
    const int32_t us[4] = {u0, u1, u1, u0}, vs[4] = {v0, v0, v1, v1};
    for (int i = 0; i < 4; i++) quad[i].x = xs[i], quad[i].y = ys[i], quad[i].u = us[i], quad[i].v = vs[i];
    emit_sprite_quad(quad, surface, blend, bucket);
    return 1;
  }

  const int32_t c = fix_cos(sp->angle), s = fix_sin(sp->angle);
  const int32_t dx[4] = {fixw::neg(half_w), half_w, half_w, fixw::neg(half_w)};
  const int32_t dy[4] = {fixw::neg(half_h), fixw::neg(half_h), half_h, half_h};
  const int32_t us[4] = {u0, u1, u1, u0}, vs[4] = {v0, v0, v1, v1};
  sVertex quad[4];
  bool outside = false;
  for (int i = 0; i < 4; i++) {
    quad[i] = base;
    // Rotates the corner offsets around the projected centre (f, g); the shift by 12 scales the
    // cosine and sine products back down.
    quad[i].x = fixw::add(f, fixw::sub(fixw::mul(c, dx[i]), fixw::mul(s, dy[i])) >> 12);
    quad[i].y = fixw::add(g, fixw::add(fixw::mul(s, dx[i]), fixw::mul(c, dy[i])) >> 12);
    quad[i].u = us[i];
    quad[i].v = vs[i];
    // Any corner outside on either axis sends the whole quad through the polygon clipper.
    outside = outside || outside_2d(quad[i], 0) || outside_2d(quad[i], 1);
  }
  if (!outside) {
    emit_sprite_quad(quad, surface, blend, bucket);
    return 1;
  }
  sVertex clipped[CLIP2D_MAX_VERTICES];
  const int n = clip_polygon_2d(quad, 4, clipped);
  // If fewer than 3 vertices survive, no area is left to draw.
  if (n < 3) return 0;
  // A fan from clipped[0] turns n vertices into n - 2 triangles; 6 vertices give 4 triangles.
  for (int i = 1; i + 1 < n; i++) {
    sPolyTriangle *tri = poly_take_spare_triangles(1);
    // A null triangle stops the fan and returns 0; triangles already linked stay in their bucket.
    if (!tri) return 0;
    tri->head.type = POLY_TRIANGLE;
    tri->vertices[0] = clipped[0];
    tri->vertices[1] = clipped[i];
    tri->vertices[2] = clipped[i + 1];
    tri->texture = surface;
    tri->blend = blend;
    poly_link(&tri->head, bucket);
  }
  return 1;
}

// ---- cloud-shadow projection ---------------------------------------------------------------------

void project_texture_uv(int32_t *u, int32_t *v, const sVector *point) {
  // The point is scaled down by 4096 and multiplied by camera matrix 0; d is its normalised
  // direction.
  sVector w = {point->x >> 12, point->y >> 12, point->z >> 12};
  fix_mat_mul_vec(&w, &w, &view_camera_matrix[0]);
  sVector d = w;
  fix_normalise(&d);
  int32_t ru = 0, rv = 0;
  // When d.y is 0 the ray never meets the plane. Both coordinates then stay 0, and finish turns
  // them into 32768.
  if (d.y != 0) {
    const sVector &o = mesh_cloud_offset;
    // The point's view ray continued to the cloud plane.
    const int32_t rise = fixw::sub(o.y, w.y);
    ru = fixw::sub(fixw::add(fixw::div(fixw::mul(d.x, rise), fixw::neg(d.y)), w.x), o.x);
    rv = fixw::sub(fixw::add(fixw::div(fixw::mul(d.z, rise), fixw::neg(d.y)), w.z), o.z);
  }
  // Divides by 4, clamps to -32768..32768 and offsets by 32768, so 0..65536 results. For example,
  // 40000 becomes 10000 and then 42768.
  auto finish = [](int32_t value) {
    value >>= 2;
    if (value < -32768) value = -32768;
    if (value > 32768) value = 32768;
    return value + 32768;
  };
  *u = finish(ru);
  *v = finish(rv);
}
