// The race session on the sample installation, started as the game starts (in-process, headless,
// one core). BM_LoadLevelEngland: load_level of england. BM_RaceFrame: race_frame alone (the game's
// work, nothing drawn) of a running race. BM_WholeRaceFrame: a whole pass of the main loop (race
// logic, the scene with its eight tanks and their weapons, sky, HUD, drawn through the 3-D device
// and presented) over one fixed stretch of the race, the player's tank on the game's autopilot;
// its label ("pixels" and a hash) sums up every frame of the stretch, so two builds that report
// the same hash drew the same pictures. No course is loaded inside the timed loop.
// BM_WholeRaceFrameGeneralPath: the same with the rasteriser's shortcuts off (run both with
// --benchmark_enable_random_interleaving to compare them under the same machine load).
#include "game/race.h"

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "bench/bench_game.h"
#include "core/clock.h"
#include "core/cmdline.h"
#include "core/controls.h"
#include "core/shell/app.h"
#include "game/level.h"
#include "game/mainloop.h"
#include "game/options.h"
#include "game/session.h"
#include "game/startup.h"
#include "graphics/drv.h"
#include "graphics/gfx.h"
#include "graphics/surface.h"
#include "platform/plat_audio.h"
#include "platform/plat_raster.h"
#include "platform/plat_script.h"
#include "platform/plat_time.h"
#include "script/script_hooks.h"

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
    fake_clock_now += 20;
    clock_tick();
    game_frame_ms = 20;
    // An idle player would hand the race to the demonstration, which loads another course.
    idle_time = 0;
    race_frame();
  }
  leave_race();
}
BENCHMARK(BM_RaceFrame)->Unit(benchmark::kMicrosecond);

// The stretch of BM_WholeRaceFrame: frames skipped after the start (the field spread out), then
// frames timed.
constexpr int WHOLE_WARMUP = 400, WHOLE_FRAMES = 500;

// Player 1's throttle and steering keys as the game's autopilot wants them (the keys held are
// kept in held).
void autopilot_step(uint8_t *held) {
  const uint8_t want = script_autopilot_keys();
  const struct {
    uint8_t bit;
    int slot;
  } keys[] = {{1, 1}, {2, 2}, {4, 5}};  // left, right, throttle
  for (const auto &k : keys)
    if ((want ^ *held) & k.bit) plat_push_vk(controls_keys[k.slot], (want & k.bit) ? 1 : 0);
  *held = want;
}

// Player 1's keys up.
void autopilot_release(uint8_t *held) {
  const int slots[] = {1, 2, 5};
  for (int k = 0; k < 3; k++)
    if (*held & (1 << k)) plat_push_vk(controls_keys[slots[k]], 0);
  *held = 0;
}

// One pass of the main loop with player 1 on the autopilot.
void whole_pass(uint8_t *held) {
  autopilot_step(held);
  bench_game::pass();
}

// FNV-1a over the rows of the display's back page.
uint32_t page_hash(uint32_t h) {
  sLockDesc d{};
  d.flags = LOCK_READ_ONLY | LOCK_WHOLE_LEVEL;
  if (!gfx_screen_surface || !drv_lock(gfx_screen_surface, &d)) return h;
  for (int32_t y = 0; y < d.height; y++) {
    const uint8_t *row = d.pixels + static_cast<ptrdiff_t>(y) * d.pitch;
    for (int32_t x = 0; x < d.width * 2; x++) h = (h ^ row[x]) * 16777619u;
  }
  drv_unlock(&d);
  return h;
}

// The race started afresh, its seeds fixed, and run to the stretch.
void start_stretch(uint8_t *held) {
  autopilot_release(held);
  bench_game::start_race("england", GAME_MODE_SINGLE_RACE);
  for (int i = 0; i < WHOLE_WARMUP; i++) whole_pass(held);
}

void BM_WholeRaceFrame(benchmark::State &state) {
  if (!ready()) return state.SkipWithError("the game did not start");
  uint8_t held = 0;
  // Once untimed, each frame's picture summed up; then the race started again and the stretch timed.
  start_stretch(&held);
  uint32_t hash = 2166136261u;
  for (int i = 0; i < WHOLE_FRAMES; i++) {
    whole_pass(&held);
    hash = page_hash(hash);
  }
  start_stretch(&held);
  for (auto _ : state) {
    if (!level_loaded || !race_running || demo_mode) return state.SkipWithError("the race did not go on");
    whole_pass(&held);
  }
  int tanks = player_tanks[0] != 0;
  for (uint32_t id : ai_tanks) tanks += id != 0;
  char label[32];
  std::snprintf(label, sizeof label, "pixels %08x", hash);
  state.SetLabel(label);
  state.counters["tanks"] = tanks;
  state.counters["width"] = gfx_screen_width;
  state.counters["height"] = gfx_screen_height;
  state.counters["frames/s"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  leave_race();
}
BENCHMARK(BM_WholeRaceFrame)->Unit(benchmark::kMillisecond)->Iterations(WHOLE_FRAMES);

// The same with the rasteriser's shortcuts off: what they save (the pixels are the same).
void BM_WholeRaceFrameGeneralPath(benchmark::State &state) {
  raster_fast_paths = 0;
  BM_WholeRaceFrame(state);
  raster_fast_paths = 1;
}
BENCHMARK(BM_WholeRaceFrameGeneralPath)->Unit(benchmark::kMillisecond)->Iterations(WHOLE_FRAMES);

}  // namespace

BENCHMARK_MAIN();
