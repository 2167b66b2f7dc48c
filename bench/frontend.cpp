// A main-menu frame: fe_render's whole frame (paper, colour wash, the main menu's items and
// captions, the top bar, the flush) through the null driver, which measures the front end's own
// work, and through the Direct3D driver and the stand-in device at 640 x 480, presented,
// headless. Reports frames per second.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "core/base/ff.h"
#include "core/base/pool.h"
#include "core/controls.h"
#include "core/fix.h"
#include "core/input.h"
#include "core/shell/app.h"
#include "core/view.h"
#include "frontend/fe.h"
#include "frontend/fe_draw.h"
#include "game/frontend_needs.h"
#include "game/mainloop.h"
#include "game/startup.h"
#include "graphics/gfx.h"
#include "graphics/null_driver.h"
#include "graphics/render.h"
#include "graphics/texture.h"
#include "platform/plat_window.h"

namespace {

// The packed-file layer on the sample installation and the input tables, once.
bool files_ready() {
  static int state = 0;
  if (state) return state == 1;
  state = 2;
  setenv("SDL_VIDEODRIVER", "dummy", 0);
  pool_init();
  ff_init();
  sFFBaseDir *base = ff_add_base_dir(KV_SAMPLE_DIR, nullptr);
  if (!base) return false;
  ff_cwd_dir = base;
  ff_data_root = ff_open_root("data", base);
  input_init();
  controls_init();
  language = 1;
  app_frontend_mode = 1;
  state = 1;
  return true;
}

void enter_menus() {
  free_textures(TEX_LEVEL);
  fix_set_viewport(0, 639, 0, 479);
  enter_front_end();
  game_frame_ms = 16;
}

void BM_MainMenuFrameNullDriver(benchmark::State &state) {
  if (!files_ready()) {
    state.SkipWithError("the sample installation is missing (build the sample first)");
    return;
  }
  null_install();
  enter_menus();
  for (auto _ : state) fe_render();
  state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_MainMenuFrameNullDriver)->Unit(benchmark::kMicrosecond);

void BM_MainMenuFrameDevice(benchmark::State &state) {
  static int display = 0;  // 0 not tried, 1 ready, 2 failed
  if (!files_ready()) {
    state.SkipWithError("the sample installation is missing (build the sample first)");
    return;
  }
  if (!display) {
    display = 2;
    if (plat_video_init()) {
      app_screen_config = {GFX_SCREEN_D3D, 640, 480, 16, GFX_CFG_HARDWARE, 0, 0, 0, {}};
      app_create_window();
      app_active = 1;
      sScreenConfig config = app_screen_config;
      if (gfx_setup(&config)) {
        app_display_options();
        reset_draw_lists();
        display = 1;
      }
    }
  }
  if (display != 1) {
    state.SkipWithError("the display could not be set up");
    return;
  }
  enter_menus();
  for (auto _ : state) {
    render_custom_frame();
    gfx_end_frame();
  }
  state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_MainMenuFrameDevice)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
