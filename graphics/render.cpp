// Frame rendering and the draw lists: the order of one 3-D frame and of a custom frame.
#include "graphics/render.h"

#include <algorithm>

#include "core/base/fatal.h"
#include "core/base/ff.h"
#include "core/objects.h"
#include "core/shell/app.h"
#include "core/world.h"
#include "game/classes.h"
#include "game/mainloop.h"
#include "graphics/gfx.h"
#include "graphics/mesh.h"
#include "graphics/particle.h"
#include "graphics/shape.h"
#include "graphics/sky.h"
#include "graphics/sprite.h"
#include "graphics/texture.h"

// ---- draw lists and frame state ---------------------------------------------------------------
sList *special_draw_list;                      // created by reset_draw_lists
sList *standard_draw_list;                     // created by reset_draw_lists
sShapeMesh *scenery_shape_list;                // set by course loading
int split_screen;                              // never set in this program
int (*render_kept_records_hook)(uint32_t id);  // set by the game: the tanks

// The far clip distance the renderer starts with: 200 units.
static constexpr int32_t RENDER_FAR_DISTANCE = 204800;

void reset_draw_lists() {
  split_screen = 0;
  if (special_draw_list) list_destroy(special_draw_list);
  if (standard_draw_list) list_destroy(standard_draw_list);
  special_draw_list = list_new();
  standard_draw_list = list_new();
  gfx_set_far(RENDER_FAR_DISTANCE);
  if (!common_root) common_root = ff_open_root("common", ff_cwd_dir);
  if (!ingame_root) ingame_root = ff_open_root("ingame", ff_cwd_dir);
  render_custom_hook = nullptr;
  clear_particles();
}

// A full-screen display that is not active, or lost surfaces that cannot be restored, skip the
// frame: nothing is drawn and the scene stays 2-D.
static bool frame_skipped() {
  if ((gfx_screen_flags & GFX_CFG_FULLSCREEN) && !app_active) return true;
  return drv_restore_surfaces() == 0;
}

// The records an object's drawing can take when its shapes are kept (at most a whole buffer), or
// -1 when they may be left out. Without the game's hook every shape is kept and nothing is held.
static int kept_records_of(uint32_t id) {
  const int records = render_kept_records_hook ? render_kept_records_hook(id) : 0;
  return records < 0 ? -1 : std::min(records, POLYGON_BUFFER_SIZE);
}

static int kept_records_in(const sList *list) {
  int records = 0;
  if (list)
    for (const sListNode *n = list->next; n != list; n = n->next)
      records += std::max(kept_records_of(static_cast<uint32_t>(n->data)), 0);
  return records;
}

// Before an object draws: whether its shapes are kept. After: a kept object's room is no longer
// held for it.
static int before_object(uint32_t id) {
  const int kept = kept_records_of(id);
  mesh_keep_shapes(kept >= 0);
  return kept;
}
static void after_object(int kept, int &kept_to_come) {
  if (kept > 0) mesh_hold_records(kept_to_come -= kept);
}

static void draw_special_list(int &kept_to_come) {
  if (!special_draw_list) return;
  // The next node is taken before the message, so an object may leave the list while drawing.
  for (sListNode *n = special_draw_list->next, *next; n != special_draw_list; n = next) {
    next = n->next;
    const auto id = static_cast<uint32_t>(n->data);
    if (!object_data(id)) fatal_error("NULL pointer in special_draw_list");
    const int kept = before_object(id);
    msg_send(id, MSG_DRAW);
    after_object(kept, kept_to_come);
  }
}

static void draw_standard_list(int &kept_to_come) {
  if (!standard_draw_list) return;
  for (sListNode *n = standard_draw_list->next; n != standard_draw_list; n = n->next) {
    sWorldData *wd = world_data(static_cast<uint32_t>(n->data));
    if (!wd || !wd->mesh) fatal_error("NULL pointer in standard_draw_list");
    // Objects sharing a mesh each get their own distance: it is copied in before every draw.
    wd->mesh->far_distance = static_cast<uint16_t>(wd->draw_distance);
    mesh_depth_bias = wd->sort_pos;
    const int kept = before_object(static_cast<uint32_t>(n->data));
    const sVector position = {wd->base.x, wd->base.y, wd->base.z};
    draw_mesh(wd->mesh, &position, wd->matrix_ptr);
    after_object(kept, kept_to_come);
  }
}

void render_frame() {
  if (frame_skipped()) return;
  gfx_set_scene(SCENE_3D);
  const sColour black = {0, 0, 0, 255};
  drv_clear(&black);
  reset_depth_buckets();
  // The frame's triangle budget is on in every 3-D frame: the shapes that may be left out wait
  // until the objects have drawn, and the farthest of them go when the records run short. Until
  // then, what is drawn at once and may be left out (sprites, particles) leaves free the records
  // that the kept objects still to draw can take. The course is not held for: before it only the
  // particles draw, which their fixed slots bound.
  mesh_start_waiting();
  int kept_to_come = kept_records_in(special_draw_list) + kept_records_in(standard_draw_list);
  mesh_hold_records(kept_to_come);
  draw_sky();
  draw_weather_and_particles();
  mesh_keep_shapes(1);
  draw_scenery_shapes(scenery_shape_list);
  draw_special_list(kept_to_come);
  draw_standard_list(kept_to_come);
  mesh_shapes_draw_waiting();
  mesh_keep_shapes(1);
  flush_depth_buckets();
  if (render_overlay_hook) render_overlay_hook();
  const sScreenTint &tint = screen_tint[0];
  if (tint.on) draw_screen_tint(tint.alpha, tint.red, tint.green, tint.blue, tint.blend);
  drv_select_texture(nullptr, 0);
  gfx_set_scene(SCENE_2D);
}

void render_custom_frame() {
  if (frame_skipped()) return;
  gfx_set_scene(SCENE_3D);
  reset_depth_buckets();
  if (render_custom_hook) render_custom_hook();
  if (render_overlay_hook) render_overlay_hook();
  flush_depth_buckets();
  drv_select_texture(nullptr, 0);
  gfx_set_scene(SCENE_2D);
}
