// The race session on the sample installation, started as the game starts (in-process, headless,
// one core): load_level of england, and race_frame of a running race on it with its tanks.
#include "game/race.h"

#include <benchmark/benchmark.h>

#include "bench/bench_game.h"
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "core/clock.h"
#include "core/cmdline.h"
#include "core/shell/app.h"
#include "game/level.h"
#include "game/mainloop.h"
#include "game/options.h"
#include "game/startup.h"
#include "platform/plat_audio.h"
#include "platform/plat_time.h"

namespace {

using bench_game::ready;
using bench_game::start_england;

void BM_LoadLevelEngland(benchmark::State &state) {
  if (!ready()) return state.SkipWithError("the game did not start");
  for (auto _ : state) start_england();
  leave_race();
}
BENCHMARK(BM_LoadLevelEngland)->Unit(benchmark::kMillisecond);

void BM_RaceFrame(benchmark::State &state) {
  if (!ready()) return state.SkipWithError("the game did not start");
  start_england();
  for (auto _ : state) {
    if (!level_loaded || !race_running) {
      state.PauseTiming();
      start_england();
      state.ResumeTiming();
    }
    bench_game::fake_now += 20;
    clock_tick();
    game_frame_ms = 20;
    race_frame();
  }
  leave_race();
}
BENCHMARK(BM_RaceFrame)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
