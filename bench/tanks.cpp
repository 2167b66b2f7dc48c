// One race frame of a demo race on the sample course with eight tanks: physics, AI, collisions
// and effects, without drawing the scene.
#include <benchmark/benchmark.h>

#include "game/level.h"
#include "game/mainloop.h"
#include "game/options.h"
#include "game/race.h"
#include "graphics/render.h"
#include "tanks/tank.h"
#include "tests/support/race_harness.h"

static void BM_RaceFrameEightTanks(benchmark::State &state) {
  static bool started = false;
  if (!started) {
    sHarnessConfig config;
    config.draw = false;
    harness_start(config);
    demo_mode = 1;
    harness_start_race("england", GAME_MODE_SINGLE_RACE, 0, 1);
    // No scene and no HUD: the frame's cost is the game's own work, not the renderer's.
    render_custom_hook = [] {};
    render_overlay_hook = nullptr;
    harness_run_frames(600);  // the start is over and the field spread
    started = true;
  }
  int64_t frames = 0;
  for (auto _ : state) {
    harness_run_frames(1);
    frames++;
    // A finished demo race starts the next course: keep the same one running.
    const sTank *d = demo_tank ? tank_data(demo_tank) : nullptr;
    if (d && d->laps_done >= 3) state.SkipWithError("the demo race ended");
  }
  state.SetItemsProcessed(frames);
  state.counters["running"] = race_running;
  state.counters["demo_laps"] = demo_tank && tank_data(demo_tank) ? tank_data(demo_tank)->laps_done : -1;
  state.counters["loaded"] = level_loaded;
}
BENCHMARK(BM_RaceFrameEightTanks)->Unit(benchmark::kMicrosecond)->Iterations(2000);

BENCHMARK_MAIN();
