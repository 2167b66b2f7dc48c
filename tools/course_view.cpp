// A course in view: the window, the screen's projection and one course loaded.
#include "tools/course_view.h"

#include "core/base/ff.h"
#include "core/base/pool.h"
#include "core/objects.h"
#include "core/shell/app.h"
#include "core/sym.h"
#include "core/view.h"
#include "core/world.h"
#include "graphics/bsm.h"
#include "graphics/render.h"
#include "graphics/shape.h"
#include "graphics/sky.h"
#include "graphics/texture.h"
#include "platform/plat_window.h"

// Starts the memory pool and the video driver, then the file layer, symbols and objects, then the
// window. A video driver that does not start returns false before any later step runs. app_active
// is set only once the window exists.
bool course_view_open_window(const sScreenConfig &screen) {
  pool_init();
  if (!plat_video_init()) return false;
  ff_init();
  sym_init();
  objects_init();
  objects_init_world();
  app_screen_config = screen;
  app_create_window();
  app_active = 1;
  return true;
}

void course_view_projection() {
  app_display_options();
  // The field of view is worked out from the current screen size, so this must run after
  // gfx_setup. At 640 x 480 the view centre is (320, 240).
  view_fov_factor = app_fov_factor(gfx_screen_width, gfx_screen_height);
  fix_set_view_centre(gfx_screen_width / 2, gfx_screen_height / 2);
  fix_set_view_scale(view_fov_factor);
  reset_draw_lists();
}

std::string course_view_load(const char *install, const std::string &course, const sVector &camera,
                             const sAngles &angles) {
  sFFBaseDir *base = ff_add_base_dir(install, nullptr);
  if (!base) return std::string("No install folder ") + install;
  // Makes the installation the current folder so that the course folder and file names below
  // resolve inside it.
  ff_cwd_dir = base;
  if (!set_level_root(("levels\\" + course).c_str())) return "No course folder";
  uint32_t size = 0;
  scenery_shape_list = load_bsm((course + ".BSM").c_str(), &size);
  // Only a failed geometry load stops loading the course here.
  if (!scenery_shape_list) return "The course geometry did not load";
  load_background((course + ".BGN").c_str());
  load_shape_set((course + ".SS").c_str(), level_root);
  sMatrix m;
  // The angles become an orientation matrix, which is set with the camera position for view 0.
  fix_mat_from_angles(&m, &angles);
  set_view_camera(0, &camera, &m);
  return "";
}
