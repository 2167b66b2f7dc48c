// One race frame of a demonstration race on england with eight tanks: physics, AI, collisions
// and effects, the scene not drawn (the null driver, no scene or HUD hooks). Every run starts
// the race afresh (the same clock and seeds) and times its frames 600 to 2599, not a later phase.
#include <benchmark/benchmark.h>

#include "bench/bench_game.h"
#include "game/level.h"
#include "game/mainloop.h"
#include "game/options.h"
#include "game/race.h"
#include "game/session.h"
#include "tanks/tank.h"

static void BM_RaceFrameEightTanks(benchmark::State &state) {
  if (!bench_game::ready(false)) return state.SkipWithError("the game did not start");
  demo_mode = 1;
  bench_game::start_race("england", GAME_MODE_SINGLE_RACE);
  // No scene and no HUD: the frame's cost is the game's own work, not the renderer's.
  render_custom_hook = [] {};
  render_overlay_hook = nullptr;
  for (int i = 0; i < 600; i++) bench_game::pass();  // the start is over and the field spread
  int64_t frames = 0;
  for (auto _ : state) {
    bench_game::pass();
    frames++;
    // A finished demo race starts the next course: the stretch must stay on this one.
    const sTank *d = demo_tank ? tank_data(demo_tank) : nullptr;
    if (d && d->laps_done >= 3) {
      state.SkipWithError("the demo race ended");
      break;
    }
  }
  state.SetItemsProcessed(frames);
  state.counters["running"] = race_running;
  state.counters["demo_laps"] = demo_tank && tank_data(demo_tank) ? tank_data(demo_tank)->laps_done : -1;
  state.counters["loaded"] = level_loaded;
}
BENCHMARK(BM_RaceFrameEightTanks)->Unit(benchmark::kMicrosecond)->Iterations(2000);

BENCHMARK_MAIN();
