// Frame rendering, the draw lists and the render settings: a whole 3-D frame drawn from the draw
// lists with view 0's camera (clear, sky, weather and particles, scenery, objects, the sorted
// flush, the overlay, the tint), or a custom frame drawn by render_custom_hook; both end with
// render_overlay_hook. The settings steer it: cameras, tints, fog, weather, full-screen pictures.
#pragma once
#include <cstdint>

#include "core/base/list.h"
#include "core/fix.h"
#include "core/view.h"

struct sShapeMesh;

// ---- draw lists and frame state ---------------------------------------------------------------
extern sList *special_draw_list;        // object ids that get MSG_DRAW once per 3-D frame
extern sList *standard_draw_list;       // object ids (sWorldData) drawn by their shape mesh
extern sShapeMesh *scenery_shape_list;  // first scenery node of the level; null: no course
extern int split_screen;                // the two-view flag; cleared at start-up, never set
// For an object whose shapes must be drawn in every frame, the triangle records its drawing can
// take (held for it until it has drawn, mesh.h); -1 when its shapes may be left out, the farthest
// first, when the frame's records run short. The course is always drawn. Null (the game sets it):
// every shape is kept and nothing is held for it, and a face without a record is lost.
extern int (*render_kept_records_hook)(uint32_t id);

// ---- render settings -------------------------------------------------------------------------
// A view's full-screen tint.
struct sScreenTint {
  int32_t on;
  int32_t blend;  // blend kind handed to draw_screen_tint
  int32_t alpha, red, green, blue;
};
constexpr int WEATHER_MAX_DROPS = 300;

// RENDER_VIEWS and view_camera_pos (the cameras' positions) are declared in core/view.h.
// Per view: the camera's orientation (axis rows in 4.12); the renderer draws view 0.
extern sMatrix view_camera_matrix[RENDER_VIEWS];
extern sScreenTint screen_tint[RENDER_VIEWS];
extern int fog_on;                                // set by set_fog, cleared by clear_fog
extern int weather_kind;                          // 0 none, 1 rain, 2 snow
extern int32_t weather_drop_count[RENDER_VIEWS];  // drops drawn per view, at most 300
extern int screen_pos_x, screen_pos_y;            // 0..64, kept for the front end

// ---- frames ----------------------------------------------------------------------------------
// Renders the 3-D scene of the current state, then the overlay and view 0's tint. Skipped when
// full-screen and inactive, or when the display surfaces cannot be restored.
void render_frame();
// Renders through render_custom_hook (nothing is cleared for it), then the overlay.
void render_custom_frame();
// Start-up of the scene renderer: empty draw lists, far distance, texture roots, no custom
// hook, no particles.
void reset_draw_lists();

// ---- settings --------------------------------------------------------------------------------
// Stores position >> 3 (position in world units) and a copy of the matrix for the view.
void set_view_camera(int view, const sVector *position, const sMatrix *matrix);
// on != 0: stores the values and switches the view's tint on; on == 0: switches it off only.
void set_screen_tint(int on, int view, int blend, int alpha, int red, int green, int blue);
// Shows the picture name + ".SUR" stretched over the whole screen on both pages; both pages
// black when it is missing.
void show_picture(const char *name);
// Vertex fog of that colour (start, end in world units, density 0..255 at and beyond the end).
void set_fog(int red, int green, int blue, int32_t start, int32_t end, int32_t density);
void clear_fog();
// screen_pos_y - 1 / + 1 and screen_pos_x - 1 / + 1, kept within 0..64.
void screen_pos_up();
void screen_pos_down();
void screen_pos_left();
void screen_pos_right();
// Weather kind and view 0's drop count (300 for any count of 300 or more, unsigned); reset
// moves every drop out of range so that it respawns. The view argument is not used.
void set_weather(int view, int kind, uint32_t count, int reset);
