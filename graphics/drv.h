// The graphics driver interface: 44 operations in global function pointers, filled by one driver
// at a time (Direct3D, software, or null_install's harmless stubs, which stand in before set-up,
// during screen changes and after shut-down). Every graphics component calls the display only
// through these pointers; a driver assigns them all in its one install function.
#pragma once
#include <cstdint>

#include "graphics/surface.h"

// A projected vertex (32 bytes): screen position in quarter pixels, depth (larger is farther),
// texture coordinates in 16.16 (65536 = the whole texture), colour, specular word (fog factor in
// its alpha byte), vertex mode.
struct sVertex {
  int32_t x, y, z;
  int32_t u, v;
  sColour colour;
  uint32_t specular;
  uint32_t mode;
};
static_assert(sizeof(sVertex) == 32, "sVertex is 32 bytes");

// A pixel position of the 2-D operations.
struct sPoint {
  int32_t x, y;
};

// Ids of drv_set_state.
constexpr int32_t DRV_STATE_SCENE = 1;       // scene state 1 2-D, 2 3-D scene open, 3 closed
constexpr int32_t DRV_STATE_FOG_COLOUR = 3;  // the sColour as one word
constexpr int32_t DRV_STATE_FOG_START = 4;
constexpr int32_t DRV_STATE_FOG_END = 5;
constexpr int32_t DRV_STATE_FOG_DENSITY = 6;  // 0..255
constexpr int32_t DRV_STATE_FOG_MODE = 7;     // 1 vertex, 2 table
constexpr int32_t DRV_STATE_FILL_MODE = 8;

// ---- state and presentation ------------------------------------------------------------------
// 1: sets a state (see DRV_STATE_*) and returns its previous value; unknown ids give -1.
extern int32_t (*drv_set_state)(int32_t id, int32_t value);
// 2: waits for the start of the vertical blank; the device's result.
extern int32_t (*drv_wait_vblank)();
// 3: shows the finished back page; the index (0/1) of the page now shown.
extern int32_t (*drv_present)();
// 4: the 2-D clip rectangle changed (inclusive bounds).
extern void (*drv_clip_changed)(int32_t x0, int32_t x1, int32_t y0, int32_t y1);
// 5: restores lost display surfaces and textures; 1 usable, 0 skip this frame.
extern int32_t (*drv_restore_surfaces)();
// 6: gives the display to the desktop while inactive (1) or takes it back (0).
extern void (*drv_activate)(int32_t suspending);
// 7: makes the front page (1) or the back page (0) the draw target; 1.
extern int32_t (*drv_draw_to_front)(int32_t front);

// ---- surfaces, blits and locks ---------------------------------------------------------------
// 8: creates the surface's driver part (format via gfx_match_pixel_format); 1 / 0.
extern int32_t (*drv_surface_create)(sSurface *surface);
// 9: frees the surface's driver part.
extern void (*drv_surface_destroy)(sSurface *surface);
// 10: fills whole rows first..last of a level.
extern void (*drv_fill_rows)(sSurface *surface, int32_t level, int32_t first, int32_t last,
                             const sColour *colour);
// 11: fills a rectangle of a level.
extern void (*drv_fill_rect)(sSurface *surface, int32_t level, const sRect *rect, const sColour *colour);
// 12: copies a rectangle to (x, y); keyed skips source pixels of the colour key.
extern void (*drv_blit)(sSurface *src, int32_t src_level, const sRect *src_rect, sSurface *dst,
                        int32_t dst_level, int32_t x, int32_t y, int32_t keyed);
// 13: mixes a rectangle into the destination with a constant opacity 0..255.
extern void (*drv_blit_alpha)(sSurface *src, int32_t src_level, const sRect *src_rect, sSurface *dst,
                              int32_t dst_level, int32_t x, int32_t y, int32_t alpha);
// 14: scaled copy of one rectangle onto another.
extern void (*drv_blit_stretch)(sSurface *src, int32_t src_level, const sRect *src_rect, sSurface *dst,
                                int32_t dst_level, const sRect *dst_rect);
// 15: copy with effects (arguments as drv_blit).
extern void (*drv_blit_fx)(sSurface *src, int32_t src_level, const sRect *src_rect, sSurface *dst,
                           int32_t dst_level, int32_t x, int32_t y, int32_t keyed);
// 16: locks a level or rectangle, filling the caller's descriptor; 1 / 0 (descriptor marked failed).
extern int32_t (*drv_lock)(sSurface *surface, sLockDesc *desc);
// 17: unlocks a descriptor; 1 / 0.
extern int32_t (*drv_unlock)(sLockDesc *desc);

// ---- palettes and textures -------------------------------------------------------------------
// 18: creates a palette's driver part; 1 / 0.
extern int32_t (*drv_palette_create)(sPalette *palette);
// 19: frees it.
extern void (*drv_palette_destroy)(sPalette *palette);
// 20: count entries from first changed.
extern void (*drv_palette_changed)(sPalette *palette, int32_t first, int32_t count);
// 21: makes the surface usable as a texture; 1 / 0.
extern int32_t (*drv_texture_create)(sSurface *surface);
// 22: releases its device texture.
extern void (*drv_texture_release)(sSurface *surface);
// 23: texture of the following polygons (null: none); 1 / 0.
extern int32_t (*drv_select_texture)(sSurface *surface, int32_t level);
// 24: the palette of a texture changed.
extern void (*drv_texture_palette_changed)(sSurface *surface, int32_t first, int32_t count);
// 25: bytes of free texture memory; 0 when unknown.
extern uint32_t (*drv_texture_memory)();

// ---- 2-D drawing on the draw target (gfx_screen_surface) -------------------------------------
// 26: makes the surface the target of slots 27 to 34; the previous target.
extern sSurface *(*drv_set_draw_target)(sSurface *surface);
// 27: fills rows first..last of the target.
extern void (*drv_fill_target_rows)(int32_t first, int32_t last, const sColour *colour);
// 28: one pixel.
extern void (*drv_plot)(int32_t x, int32_t y, const sColour *colour);
// 29: count pixels, point i in colour i.
extern void (*drv_plot_list)(int32_t count, const sPoint *points, const sColour *colours);
// 30: pixels x0..x1 of row y; nothing when x1 < x0.
extern void (*drv_hspan)(int32_t x0, int32_t x1, int32_t y, const sColour *colour);
// 31: length pixels from x where the 16-bit pattern's bits are set, most significant first.
extern void (*drv_hspan_pattern)(int32_t x, int32_t y, int32_t length, uint32_t pattern,
                                 const sColour *colour);
// 32: a line including both ends.
extern void (*drv_line)(int32_t x0, int32_t y0, int32_t x1, int32_t y1, const sColour *colour);
// 33: a filled box with inclusive corners.
extern void (*drv_fill_box)(int32_t x0, int32_t y0, int32_t x1, int32_t y1, const sColour *colour);
// 34: a filled polygon.
extern void (*drv_fill_polygon)(int32_t count, const sPoint *points, const sColour *colour);

// ---- render state ----------------------------------------------------------------------------
// 35: sets or clears one render flag in the driver; the bit's previous state (0/1).
extern int32_t (*drv_set_render_flag)(uint32_t bit, int32_t on);
// 36: makes the driver's render flags equal flags; the previous flags.
extern uint32_t (*drv_set_render_flags)(uint32_t flags);
// 37: texture magnification and minification filters.
extern void (*drv_set_shading)(int32_t mag, int32_t min);
// 38: viewport (quarter pixels; right and bottom + 3) and depth range changed.
extern void (*drv_projection_changed)(int32_t left, int32_t top, int32_t right, int32_t bottom,
                                      int32_t near_dist, int32_t far_dist);

// ---- 3-D drawing -----------------------------------------------------------------------------
// 39: clears the back page's viewport (and the z-buffer) to the colour.
extern void (*drv_clear)(const sColour *colour);
// 40: count points.
extern void (*drv_draw_points)(int32_t count, const sVertex *vertices);
// 41: a 3-D line between two vertices.
extern void (*drv_draw_line3d)(const sVertex *a, const sVertex *b);
// 42: lines from an array of vertex pairs.
extern void (*drv_draw_lines)(int32_t count, const sVertex *pairs);
// 43: a convex polygon in fan order with the selected texture and polygon mode.
extern void (*drv_draw_polygon)(int32_t count, const sVertex *vertices);
// 44: applies gfx_poly_mode to the following polygons.
extern void (*drv_apply_poly_mode)();
