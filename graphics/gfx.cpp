// The screen API: set-up, reconfiguration and tidy-up dispatched by screen type, the end of a
// frame, the clip rectangle, the far distance, the scene state, render flags and filters.
#include "graphics/gfx.h"

#include <cstring>

#include "core/base/fatal.h"
#include "core/fix.h"
#include "core/view.h"
#include "graphics/draw2d.h"
#include "graphics/drv.h"
#include "graphics/dxvid/dxvid.h"
#include "graphics/lighting.h"
#include "graphics/null_driver.h"
#include "graphics/swr/swr_driver.h"

// ---- screen state (see gfx.h) ----------------------------------------------------------------
int32_t gfx_screen_type = GFX_SCREEN_D3D;
int32_t gfx_screen_width = 640, gfx_screen_height = 480;
int32_t gfx_screen_bpp = 16;
uint32_t gfx_screen_flags = GFX_CFG_FULLSCREEN;
sSurface *gfx_screen_surface = &gfx_screen_record;  // a 0 x 0 record until a driver resets it
sDriverDesc *gfx_current_driver;
uint32_t gfx_driver_caps;
uint32_t gfx_render_mask;
uint32_t gfx_filter_mask;
uint32_t gfx_render_flags;
uint32_t gfx_render_enable;
uint32_t gfx_render_effective;
uint32_t gfx_driver_render_flags;
int32_t gfx_mag_filter = FILTER_NEAREST, gfx_min_filter = FILTER_NEAREST;
int32_t gfx_driver_mag_filter, gfx_driver_min_filter;
int32_t gfx_scene_state = SCENE_CLOSED;
int32_t gfx_fill_mode;
sClipRect gfx_clip = {0, 0, 639, 479};
int gfx_ready;
uint32_t gfx_frame_count;
int32_t gfx_min_texture_size = 1;
int gfx_page_flipping;
int gfx_config_changed;
sList *gfx_driver_list;
int32_t gfx_poly_mode;
const sColour gfx_black = {0, 0, 0, 255};
const sColour gfx_white = {255, 255, 255, 255};

namespace {

constexpr uint32_t RENDER_ENABLE_AT_SETUP = 0xCCFF;
constexpr int32_t FILL_SOLID = 3;

// Screen types 1 to 4 are known and refused; anything but those, 5 and 11 is fatal.
bool known_type(int32_t type) { return (type >= 1 && type <= 5) || type == GFX_SCREEN_SOFTWARE; }

int setup_driver(sScreenConfig *config) {
  switch (config->type) {
    case GFX_SCREEN_D3D: return dxvid_setup(config);
    case GFX_SCREEN_SOFTWARE: return swr_setup(config);
    default: return 0;
  }
}

void tidy_driver(int32_t type) {
  if (!known_type(type)) fatal_error("Unknown graphics screen type for tidyup");
  if (type == 1 || type == GFX_SCREEN_SOFTWARE) swr_tidyup();
  if (type == GFX_SCREEN_D3D) dxvid_tidyup();
}

int32_t clamp_to(int32_t v, int32_t size) {
  if (v < 0) return 0;
  if (v >= size) return size > 0 ? size - 1 : 0;
  return v;
}

// The scene leaves whatever state it is in for 2-D drawing (closing a 3-D scene first).
void enter_2d() {
  if (gfx_scene_state != SCENE_2D && gfx_scene_state != SCENE_CLOSED)
    drv_set_state(DRV_STATE_SCENE, SCENE_CLOSED);
  drv_set_state(DRV_STATE_SCENE, SCENE_2D);
  gfx_scene_state = SCENE_2D;
}

void close_scene() {
  if (gfx_scene_state != SCENE_CLOSED) {
    drv_set_state(DRV_STATE_SCENE, SCENE_CLOSED);
    gfx_scene_state = SCENE_CLOSED;
  }
}

// Clip, viewport, centre and scale for the screen in force.
void whole_screen_view() {
  gfx_set_clip(0, gfx_screen_width - 1, 0, gfx_screen_height - 1);
  fix_set_viewport(gfx_clip.x0, gfx_clip.x1, gfx_clip.y0, gfx_clip.y1);
  fix_set_view_centre(gfx_screen_width / 2, gfx_screen_height / 2);
  fix_set_view_scale(gfx_screen_width >= 400 ? 2.0f : 1.0f);
}

}  // namespace

int gfx_setup(sScreenConfig *config) {
  gfx_render_effective = gfx_render_flags;
  gfx_fill_mode = FILL_SOLID;
  gfx_scene_state = SCENE_CLOSED;
  gfx_render_enable = RENDER_ENABLE_AT_SETUP;

  fix_trig_init();
  gfx_default_palette();
  gfx_surface_list_init();

  null_install();
  gfx_min_texture_size = 1;
  gfx_build_driver_list();

  if (!known_type(config->type)) fatal_error("Unknown graphics screen type for setup");
  gfx_screen_type = config->type;
  if (!setup_driver(config)) return 0;

  gfx_render_effective = gfx_render_flags & gfx_render_mask;
  whole_screen_view();
  draw2d_select_digits();
  fix_mat_reset();

  draw2d_set_segment_size(5, 7, 2);
  lighting_reset();
  lighting_init();

  enter_2d();
  gfx_ready = 1;
  return 1;
}

int gfx_config(sScreenConfig *config) {
  gfx_ready = 0;
  close_scene();
  if (!known_type(config->type)) fatal_error("Unknown graphics screen type for config");

  int result;
  if (config->type == gfx_screen_type) {
    switch (config->type) {
      case GFX_SCREEN_D3D: result = dxvid_config(config); break;
      case GFX_SCREEN_SOFTWARE: result = swr_config(config); break;
      default: result = 0; break;
    }
    if (!result) return 0;
  } else {
    sScreenConfig saved;
    gfx_get_config(&saved);
    tidy_driver(gfx_screen_type);
    gfx_min_texture_size = 1;
    null_install();
    gfx_screen_type = config->type;
    result = setup_driver(config);
    if (!result) {
      // Back to the screen in force before; a failure of that too leaves the null driver.
      gfx_min_texture_size = 1;
      null_install();
      gfx_screen_type = saved.type;
      result = setup_driver(&saved);
      gfx_config_changed = 0;
      if (!result) return 0;
    }
  }
  if (gfx_config_changed) {
    whole_screen_view();
    draw2d_select_digits();
  }
  gfx_ready = result;
  return result;
}

void gfx_tidyup() {
  gfx_ready = 0;
  gfx_surface_destroy_all();
  tidy_driver(gfx_screen_type);
  swr_unregister();
  dxvid_free_descriptors();
  null_install();
  if (gfx_driver_list) list_destroy(gfx_driver_list);
  gfx_driver_list = nullptr;
  gfx_free_inverse_table();
}

void gfx_get_config(sScreenConfig *config) {
  config->type = gfx_screen_type;
  config->width = gfx_screen_width;
  config->height = gfx_screen_height;
  config->bpp = gfx_screen_bpp;
  config->flags = gfx_screen_flags | GFX_CFG_IDENTITY;
  config->render_flags = gfx_render_flags;
  config->mag_filter = gfx_mag_filter;
  config->min_filter = gfx_min_filter;
  if (gfx_current_driver)
    std::memcpy(config->identity, gfx_current_driver->identity, sizeof config->identity);
  else
    std::memset(config->identity, 0, sizeof config->identity);
}

void gfx_build_driver_list() {
  if (gfx_driver_list) return;
  gfx_driver_list = list_new();
  if (!gfx_driver_list) return;
  dxvid_list_devices();
  swr_register();
}

void gfx_end_frame() {
  close_scene();
  drv_present();
  gfx_frame_count++;
  enter_2d();
}

void gfx_set_clip(int32_t x0, int32_t x1, int32_t y0, int32_t y1) {
  x0 = clamp_to(x0, gfx_screen_width);
  x1 = clamp_to(x1, gfx_screen_width);
  y0 = clamp_to(y0, gfx_screen_height);
  y1 = clamp_to(y1, gfx_screen_height);
  gfx_clip = {x0, y0, x1, y1};
  drv_clip_changed(x0, x1, y0, y1);
}

// A far distance that is not beyond the near distance would make an empty depth range: such a
// request is refused, and any other change is passed on.
void gfx_set_far(int32_t far_dist) {
  if (far_dist == view_far_dist || far_dist <= view_near_dist) return;
  view_far_dist = far_dist;
  drv_projection_changed(view_viewport.left, view_viewport.top, view_viewport.right, view_viewport.bottom,
                         view_near_dist, view_far_dist);
}

int32_t gfx_set_scene(int32_t state) {
  int32_t previous = gfx_scene_state;
  if (state == previous) return previous;
  // A state outside 1..3 reaches the driver, whose scene state refuses it (the Direct3D driver
  // ends the program: "Illegal scene type requested").
  if (previous != SCENE_CLOSED) drv_set_state(DRV_STATE_SCENE, SCENE_CLOSED);
  if (state != SCENE_CLOSED) {
    drv_set_state(DRV_STATE_SCENE, state);
    if (state == SCENE_3D) {
      uint32_t wanted = gfx_render_effective & gfx_render_enable;
      if (wanted != gfx_driver_render_flags) drv_set_render_flags(wanted);
      if (gfx_mag_filter != gfx_driver_mag_filter || gfx_min_filter != gfx_driver_min_filter)
        drv_set_shading(gfx_mag_filter, gfx_min_filter);
    }
  }
  gfx_scene_state = state;
  return previous;
}

uint32_t gfx_set_render_flags(uint32_t flags) {
  uint32_t previous = gfx_render_flags;
  gfx_render_flags = flags;
  gfx_render_effective = flags & gfx_render_mask;
  if (gfx_scene_state == SCENE_3D) {
    uint32_t wanted = gfx_render_effective & gfx_render_enable;
    if (wanted != gfx_driver_render_flags) drv_set_render_flags(wanted);
  }
  return previous;
}

int gfx_set_shading(int32_t mag, int32_t min) {
  // Magnification has no mip levels: the mip forms fall back to their plain filter.
  if (mag == FILTER_MIP_LINEAR || mag == FILTER_LINEAR_MIP_LINEAR) mag = FILTER_LINEAR;
  if (mag == FILTER_MIP_NEAREST || mag == FILTER_LINEAR_MIP_NEAREST) mag = FILTER_NEAREST;
  if (!(static_cast<uint32_t>(mag) & gfx_filter_mask))
    mag = mag == FILTER_LINEAR ? FILTER_NEAREST : FILTER_LINEAR;
  if (!(static_cast<uint32_t>(min) & gfx_filter_mask)) min = gfx_driver_min_filter;
  gfx_mag_filter = mag;
  gfx_min_filter = min;
  if (gfx_scene_state == SCENE_3D && (mag != gfx_driver_mag_filter || min != gfx_driver_min_filter))
    drv_set_shading(mag, min);
  return 1;
}

int gfx_not_palettised() { return (gfx_screen_flags & GFX_CFG_PALETTISED) ? 0 : 1; }

int gfx_texture_class() {
  if (gfx_driver_caps & 0x80) return 0;
  if (gfx_driver_caps & 0x10000) return 1;
  return 2 + ((gfx_driver_caps & 0x8000) ? 1 : 0);
}
