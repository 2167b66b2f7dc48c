// A main-menu frame: fe_render's whole frame (paper, colour wash, the main menu's items and
// captions, the top bar, the flush) through the Direct3D driver and the stand-in device at
// 640 x 480, presented, headless; then the same through the null driver, which measures the
// front end's own work. Reports frames per second.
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
#include "frontend/fe_game.h"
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
  fix_set_viewport(0, 639, 0, 479);
  enter_front_end();
  game_frame_ms = 16;
}

// The Direct3D driver on the stand-in device at 640 x 480, once.
bool device_ready() {
  static int display = 0;  // 0 not tried, 1 ready, 2 failed
  if (!files_ready()) return false;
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
        enter_menus();
        display = 1;
      }
    }
  }
  return display == 1;
}

void BM_MainMenuFrameDevice(benchmark::State &state) {
  if (!device_ready()) {
    state.SkipWithError("the sample installation or the display could not be set up");
    return;
  }
  for (auto _ : state) {
    render_custom_frame();
    gfx_end_frame();
  }
  state.counters["quads"] = double(fe_quad_count);
  state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_MainMenuFrameDevice)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same frame with the driver's operations replaced by the null driver's: the menus' sprites
// stay loaded on the device, so the frame queues and flushes what it would draw.
void BM_MainMenuFrameNullDriver(benchmark::State &state) {
  if (!device_ready()) {
    state.SkipWithError("the sample installation or the display could not be set up");
    return;
  }
  null_install();
  for (auto _ : state) fe_render();
  state.counters["quads"] = double(fe_quad_count);
  state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_MainMenuFrameNullDriver)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
