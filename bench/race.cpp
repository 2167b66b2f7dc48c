// The race session on the sample installation, started as the game starts (in-process, headless,
// one core): load_level of england, and race_frame of a running race on it with its tanks.
#include "game/race.h"

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "core/clock.h"
#include "core/cmdline.h"
#include "core/shell/app.h"
#include "frontend/fe_pending.h"
#include "game/level.h"
#include "game/mainloop.h"
#include "game/options.h"
#include "game/startup.h"
#include "platform/plat_audio.h"
#include "platform/plat_time.h"

namespace {

uint32_t fake_now = 100000;
uint32_t fake_tick() { return fake_now; }
void fake_sleep(uint32_t ms) { fake_now += ms ? ms : 1; }

// Starts the game once on a copy of the sample installation; false when that is impossible.
bool game_ready() {
  static int state = 0;
  if (state) return state == 1;
  state = 2;
  setenv("SDL_VIDEODRIVER", "dummy", 0);
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  namespace fs = std::filesystem;
  std::error_code ec;
  const fs::path dir = fs::temp_directory_path() / ("kv_bench_race_" + std::to_string(getpid()));
  fs::remove_all(dir, ec);
  fs::copy(KV_SAMPLE_DIR, dir, fs::copy_options::recursive, ec);
  if (ec || chdir(dir.c_str()) != 0) return false;
  std::atexit([] {
    std::error_code e;
    std::filesystem::remove_all(
        std::filesystem::temp_directory_path() / ("kv_bench_race_" + std::to_string(getpid())), e);
  });
  plat_set_tick_source(fake_tick, fake_sleep);
  plat_audio_set_offline(1);
  fe_pending_autostart = 0;
  cmdline_word_hook = level_name_option;
  cmdline_option_hook = game_option;
  app_read_res_dat();
  app_startup();
  load_all(0);
  seed_random_fixed(1);
  state = 1;
  return true;
}

void start_england() {
  game_mode = GAME_MODE_SINGLE_RACE;
  vehicle_class = 0;
  tank_number_p1 = 1;
  std::snprintf(tank_file_p1, sizeof tank_file_p1, "tank1.dat");
  load_level("england");
}

void BM_LoadLevelEngland(benchmark::State &state) {
  if (!game_ready()) return state.SkipWithError("the game did not start");
  for (auto _ : state) start_england();
  leave_race();
}
BENCHMARK(BM_LoadLevelEngland)->Unit(benchmark::kMillisecond);

void BM_RaceFrame(benchmark::State &state) {
  if (!game_ready()) return state.SkipWithError("the game did not start");
  start_england();
  for (auto _ : state) {
    if (!level_loaded || !race_running) {
      state.PauseTiming();
      start_england();
      state.ResumeTiming();
    }
    fake_now += 20;
    clock_tick();
    game_frame_ms = 20;
    race_frame();
  }
  leave_race();
}
BENCHMARK(BM_RaceFrame)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
