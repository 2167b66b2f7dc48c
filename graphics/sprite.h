// 2-D primitives and 3-D sprites. The 2-D family draws one quadrilateral in screen pixels straight
// through the driver (HUD panels, glyphs, the loading bar, the screen tint); a 3-D sprite is a
// camera-facing textured rectangle at a world position, projected, sized by its depth, optionally
// rotated, clipped to the viewport and stored in the depth buckets. Also the screen-space edge
// clippers (sprites, sky) and the cloud-shadow texture projection.
#pragma once
#include <cstdint>

#include "core/fix.h"
#include "graphics/drv.h"

struct sTexture;

// What game code hands to draw_sprite3d.
struct sSprite {
  sTexture *texture;
  int32_t x, y, z;        // world units
  int32_t kind;           // -1 opaque, 0 translucent, 1 additive (smoke), 2 second translucent, 3 glow
  int32_t depth_bias;     // added to the depth value
  int32_t width, height;  // half sizes, renderer units
  uint8_t u_left, v_top, u_right, v_bottom;  // texels
  uint8_t red, green, blue;
  uint16_t angle;  // rotation in the screen plane; 0 none, 65536 to a turn
};

// ---- sprite state ------------------------------------------------------------------------------
extern int sprite_translucent;   // set by game code around some sprites (explosions)
extern sTexture *smoke_texture;  // "pcsmoke" or "smoke2", loaded by course loading; may be null

// ---- 2-D primitives (whole pixels; drawn at once) ------------------------------------------------
// An untextured rectangle; kind 0 opaque in the current polygon mode, 1 and 4 at alpha 128,
// 1..4 translucent/additive with the polygon mode reset to 0 afterwards.
void draw_rect(int32_t x, int32_t y, int32_t width, int32_t height, int red, int green, int blue, int kind);
// A textured rectangle over the texels (u_left, v_top)..(u_right, v_bottom); nothing for a null
// texture.
void draw_textured_rect(sTexture *texture, int32_t x, int32_t y, int32_t width, int32_t height, int u_left,
                        int v_top, int u_right, int v_bottom, int red, int green, int blue);
// The same at alpha 128, translucent; leaves the polygon mode at 1.
void draw_textured_rect_alpha(sTexture *texture, int32_t x, int32_t y, int32_t width, int32_t height,
                              int u_left, int v_top, int u_right, int v_bottom, int red, int green, int blue);
// The rectangle (x0, y0)..(x1, y1) around the centre, rotated by the angle.
void draw_rotated_rect(sTexture *texture, int32_t centre_x, int32_t centre_y, int32_t x0, int32_t y0,
                       int32_t x1, int32_t y1, int u_left, int v_top, int u_right, int v_bottom, int red,
                       int green, int blue, int32_t angle);
// A whole surface's width, rows first_row..first_row + height, in white.
void draw_whole_texture(sSurface *surface, int32_t x, int32_t y, int32_t width, int32_t height,
                        int32_t first_row);
// Covers the viewport in the colour with the blend kind (1 additive, 2 second translucent kind,
// other translucent); leaves the polygon mode at 1.
void draw_screen_tint(int alpha, int red, int green, int blue, int kind);

// ---- 3-D sprites --------------------------------------------------------------------------------
// Projects, sizes, clips and stores the sprite in its depth bucket; 1 when emitted, else 0.
int draw_sprite3d(const sSprite *sprite);
// The cloud-shadow texture coordinates (0..65536) of a camera-space point, from the offsets of
// the scenery node being drawn (mesh_cloud_offset).
void project_texture_uv(int32_t *u, int32_t *v, const sVector *point);

// ---- screen-space edge clippers -----------------------------------------------------------------
// Cut the edge start -> end at the viewport's left and right (x) or top and bottom (y) edges,
// interpolating the other coordinate, u, v and the three colour bytes linearly. 0 nothing left;
// 1 the start kept or moved; 2 the end moved (the start may have moved too).
int clip_edge_2d_x(sVertex *start, sVertex *end);
int clip_edge_2d_y(sVertex *start, sVertex *end);
// Clips a convex screen-space polygon of at most CLIP2D_MAX_INPUT vertices to the viewport with
// the two clippers above (x first, then y) into out (room for CLIP2D_MAX_VERTICES); the number of
// vertices left.
constexpr int CLIP2D_MAX_INPUT = 4;
constexpr int CLIP2D_MAX_VERTICES = 4 * CLIP2D_MAX_INPUT;  // each stage at most doubles the count
int clip_polygon_2d(const sVertex *in, int count, sVertex *out);
