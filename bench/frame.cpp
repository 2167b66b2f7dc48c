// A whole frame of the sample course through the Direct3D driver and the stand-in device: the
// scene renderer's frame (sky, scenery, the sorted flush) drawn into the back page and presented,
// on one core, headless. Reports frames per second.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "core/shell/app.h"
#include "graphics/gfx.h"
#include "graphics/render.h"
#include "tools/course_view.h"

namespace {

// Sets the game's screen and the sample course up once; false when something is missing.
bool course_ready() {
  static int state = 0;  // 0 not tried, 1 ready, 2 failed
  if (state) return state == 1;
  state = 2;
  setenv("SDL_VIDEODRIVER", "dummy", 0);
  if (!course_view_open_window({GFX_SCREEN_D3D, 640, 480, 16, GFX_CFG_HARDWARE, 0, 0, 0, {}})) return false;
  sScreenConfig config = app_screen_config;
  if (!gfx_setup(&config)) return false;
  course_view_projection();
  if (!course_view_load(KV_SAMPLE_DIR, "england", COURSE_VIEW_CAMERA, COURSE_VIEW_ANGLES).empty())
    return false;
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
