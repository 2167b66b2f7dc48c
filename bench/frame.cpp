// A whole frame of the sample course through the Direct3D driver and the stand-in device: the
// scene renderer's frame (sky, scenery, the sorted flush) drawn into the back page and presented,
// on one core, headless. Reports frames per second.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "core/base/fatal.h"
#include "core/base/ff.h"
#include "core/base/pool.h"
#include "core/fix.h"
#include "core/objects.h"
#include "core/shell/app.h"
#include "core/sym.h"
#include "core/view.h"
#include "core/world.h"
#include "graphics/bsm.h"
#include "graphics/gfx.h"
#include "graphics/render.h"
#include "graphics/shape.h"
#include "graphics/sky.h"
#include "graphics/texture.h"
#include "platform/plat_window.h"

namespace {

// Sets the game's screen and the sample course up once; false when something is missing.
bool course_ready() {
  static int state = 0;  // 0 not tried, 1 ready, 2 failed
  if (state) return state == 1;
  state = 2;
  setenv("SDL_VIDEODRIVER", "dummy", 0);
  pool_init();
  if (!plat_video_init()) return false;
  ff_init();
  sym_init();
  objects_init();
  objects_init_world();
  app_screen_config = {GFX_SCREEN_D3D, 640, 480, 16, GFX_CFG_HARDWARE, 0, 0, 0, {}};
  app_create_window();
  app_active = 1;
  sScreenConfig config = app_screen_config;
  if (!gfx_setup(&config)) return false;
  app_display_options();
  view_fov_factor = app_fov_factor(gfx_screen_width, gfx_screen_height);
  fix_set_view_centre(gfx_screen_width / 2, gfx_screen_height / 2);
  fix_set_view_scale(view_fov_factor);
  reset_draw_lists();
  sFFBaseDir *base = ff_add_base_dir(KV_SAMPLE_DIR, nullptr);
  if (!base) return false;
  ff_cwd_dir = base;
  if (!set_level_root("levels\\england")) return false;
  uint32_t size = 0;
  scenery_shape_list = load_bsm("england.BSM", &size);
  if (!scenery_shape_list) return false;
  load_background("england.BGN");
  load_shape_set("england.SS", level_root);
  const sAngles angles = {0x300, 0xC000, 0};
  sMatrix m;
  fix_mat_from_angles(&m, &angles);
  const sVector camera = {-4096, 2048, 0};
  set_view_camera(0, &camera, &m);
  state = 1;
  return true;
}

void BM_CourseFrame(benchmark::State &state) {
  if (!course_ready()) {
    state.SkipWithError("the sample course or the display could not be set up (build the sample first)");
    return;
  }
  for (auto _ : state) {
    render_frame();
    gfx_end_frame();
  }
  state.counters["fps"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_CourseFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
