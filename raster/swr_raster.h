// The software rasteriser: the polygon operation of the software driver for 16-bit screens in the
// 5-5-5 and 5-6-5 layouts. The driver's texture selection, polygon mode and screen lock write the
// state below; swr_draw_polygon / swr_draw_polygon_565 scan-convert one textured polygon into the
// locked draw target with it, affine or perspective-correct, plain, keyed, magnified, averaged or
// added, tinted by the vertex colours.
#pragma once
#include <cstdint>

#include "graphics/drv.h"
#include "graphics/surface.h"

// ---- records ----------------------------------------------------------------------------------
// A vertex as the scan converters use it: whole-pixel x and y, the reciprocal depth q (perspective
// only), and texel coordinates u and v (times q on the perspective path).
struct sSwrVertex {
  float x, y, q, u, v;
};
// One polygon side or diagonal: the end with the smaller y (the first end on a tie), the other
// end, and the changes of x, u, v and q per row. Sides that meet share one vertex record.
struct sSwrEdge {
  sSwrVertex *top, *bottom;
  float dx, du, dv, dq;
};

constexpr int SWR_MAX_VERTICES = 8;  // the work arrays; longer polygons are drawn in fan pieces
constexpr int SWR_SPAN_MAX = 4096;   // widest target drawn into (wider targets are drawn clipped)

// ---- screen (one lock per frame) ----------------------------------------------------------------
extern sLockDesc swr_draw_lock;    // the draw target's lock, whole level 0, write-only
extern int32_t swr_screen_locked;  // 1 while swr_draw_lock holds a lock of gfx_screen_surface

// ---- texture (set by the driver's drv_select_texture) -------------------------------------------
extern sSurface *swr_texture;           // the selected texture; null: polygons are not drawn
extern sLockDesc swr_texture_lock;      // the selected level, locked whole
extern float swr_tex_u_scale;           // level width in texels
extern float swr_tex_v_scale;           // level height
extern uint32_t swr_tex_u_mask;         // columns addressed - 1 (a power of two - 1)
extern uint32_t swr_tex_v_mask;         // rows addressed - 1
extern uint32_t swr_tex_v_shift;        // log2 of the texels per addressed row
extern uint32_t swr_tex_width;          // texels per addressed row
extern uint32_t swr_tex_outside_mask;   // a texel index with one of these bits lies past the last row
extern int32_t swr_colour_key;          // texels without the opacity bit are skipped
extern int32_t swr_tint_enabled;        // vertex colours may tint the texture
extern int32_t swr_mag_filter_enabled;  // linear magnification asked for: run the magnification test

// ---- polygon mode (set by the driver's drv_apply_poly_mode) ------------------------------------
extern int32_t swr_translucent;     // spans blend with the screen
extern int32_t swr_blend_additive;  // with swr_translucent: 1 add, 0 average

// ---- per polygon (set by the entry) -------------------------------------------------------------
extern int32_t swr_magnified;  // the texture covers fewer texels than screen pixels
extern int32_t swr_tint_on;    // this polygon is tinted
extern uint32_t swr_tint_level_red, swr_tint_level_green, swr_tint_level_blue;     // 0, 32 .. 192, 256
extern uint32_t swr_tint_second_red, swr_tint_second_green, swr_tint_second_blue;  // two-term scale
extern uint32_t swr_tint_shift_red1, swr_tint_shift_green1, swr_tint_shift_blue1;  // one-term shift
extern sSwrVertex swr_vertices[SWR_MAX_VERTICES];
extern sSwrEdge swr_edges[SWR_MAX_VERTICES];
extern uint16_t swr_span_buffer[SWR_SPAN_MAX];  // the screen behind the current translucent span

// Area (square pixels) and depth range from which a polygon is drawn perspective-correct.
constexpr int32_t SWR_PERSP_MIN_AREA = 1024;
constexpr int32_t SWR_PERSP_MIN_DEPTH = 8;

// ---- operations ---------------------------------------------------------------------------------
// The polygon operation on a 5-5-5 screen (red 0x7C00, green 0x3E0, blue 0x1F, opacity 0x8000).
void swr_draw_polygon(int32_t count, const sVertex *vertices);
// The same on a 5-6-5 screen (red 0xF800, green 0x7C0, opacity 0x20, blue 0x1F); the result
// carries nothing (0 when nothing could be drawn).
int32_t swr_draw_polygon_565(int32_t count, const sVertex *vertices);
// Shifts of a tint level (a multiple of 32, 0..256): the first, second and third right shift
// (only as many as the level needs); returns the number of shifts beyond the first.
int32_t swr_tint_shifts(uint32_t level, uint32_t *first, uint32_t *second, uint32_t *third);
// The first shift of a tint level; returns 1 when the level adds a second shifted term.
uint32_t swr_tint_shifts_565(uint32_t level, uint32_t *shift);
// A float as an integer under the rounding mode in force (a floor while a polygon is drawn); NaN
// and values outside the 32-bit range give INT32_MIN.
int32_t swr_float_to_int(float f);
