// One presentation of the 640 x 480 game screen in a real window: the back page handed to the
// display and shown scaled in the window. Run it under a display (xvfb-run -a bench_present);
// without one it reports that it was skipped. Reports milliseconds and flips per second. The
// first flips, which create the window's renderer and texture, happen before timing starts.
#include <benchmark/benchmark.h>

#include "core/base/pool.h"
#include "core/shell/app.h"
#include "graphics/drv.h"
#include "graphics/gfx.h"
#include "platform/plat_window.h"

namespace {

bool screen_ready() {
  static int state = 0;  // 0 not tried, 1 ready, 2 failed
  if (state) return state == 1;
  state = 2;
  pool_init();
  if (!plat_video_init() || !plat_video_is_real()) return false;
  app_screen_config = {GFX_SCREEN_D3D, 640, 480, 16, GFX_CFG_HARDWARE, 0, 0, 0, {}};
  app_create_window();
  app_active = 1;
  sScreenConfig config = app_screen_config;
  if (!gfx_setup(&config)) return false;
  for (int i = 0; i < 3; i++) {
    drv_clear(&gfx_black);
    gfx_end_frame();
    app_pump_messages();
  }
  state = 1;
  return true;
}

// Every frame a different picture, as in play: the cost of one flip in the window.
void BM_PresentChanging(benchmark::State &state) {
  if (!screen_ready()) {
    state.SkipWithError("no real display (run under xvfb-run)");
    return;
  }
  uint8_t level = 0;
  for (auto _ : state) {
    const sColour grey = {level, level, level, 255};
    level = static_cast<uint8_t>(level + 8);
    drv_clear(&grey);
    gfx_end_frame();
    app_pump_messages();
  }
  state.counters["flips"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PresentChanging)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same picture again and again, as the 200 black frames of start-up.
void BM_PresentUnchanged(benchmark::State &state) {
  if (!screen_ready()) {
    state.SkipWithError("no real display (run under xvfb-run)");
    return;
  }
  for (auto _ : state) {
    drv_clear(&gfx_black);
    gfx_end_frame();
    app_pump_messages();
  }
  state.counters["flips"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PresentUnchanged)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
