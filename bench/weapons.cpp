// The race frame of the sample course with the weapons at their limits: 15 explosions, 30 mines,
// 16 shells trailing smoke and 4 spark bursts live (in-process, headless, one core).
#include <benchmark/benchmark.h>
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
#include "game/race.h"
#include "game/startup.h"
#include "graphics/render.h"
#include "platform/plat_audio.h"
#include "platform/plat_time.h"
#include "tanks/explode.h"
#include "tanks/mine.h"
#include "tanks/shell.h"
#include "tanks/sparks.h"
#include "tanks/tank.h"
#include "tanks/weapon.h"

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
  const fs::path dir = fs::temp_directory_path() / ("kv_bench_weapons_" + std::to_string(getpid()));
  fs::remove_all(dir, ec);
  fs::copy(KV_SAMPLE_DIR, dir, fs::copy_options::recursive, ec);
  if (ec || chdir(dir.c_str()) != 0) return false;
  std::atexit([] {
    std::error_code e;
    std::filesystem::remove_all(
        std::filesystem::temp_directory_path() / ("kv_bench_weapons_" + std::to_string(getpid())), e);
  });
  plat_set_tick_source(fake_tick, fake_sleep);
  plat_audio_set_offline(1);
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

int live_shells() {
  int n = 0;
  if (special_draw_list)
    for (sListNode *p = special_draw_list->next; p != special_draw_list; p = p->next)
      if (object_class(static_cast<uint32_t>(p->data)) == shell_class) n++;
  return n;
}

// Tops the weapons up to their limits (outside the timing).
void fill_weapons() {
  sTank *p = tank_data(player_tanks[0]);
  if (!p) return;
  for (int i = 0; explode_count < EXPLODE_MAX_LIVE && i < EXPLODE_MAX_LIVE; i++) {
    const sVector at{p->phys_pos.x + 4000 * i, p->phys_pos.y + 3000, p->phys_pos.z + 30000};
    spawn_explosion(&at, nullptr, i % 6);
  }
  while (live_mine_count < MINE_LIVE_MAX) {
    const sVector keep = p->phys_pos;
    p->phys_pos.x += 3000 * live_mine_count;
    p->phys_pos.z -= 60000;
    drop_mine(player_tanks[0], 0, live_mine_count & 1);
    p->phys_pos = keep;
  }
  for (int i = live_shells(); i < 16; i++)
    fire_shell(ai_tanks[i % 7] ? ai_tanks[i % 7] : player_tanks[0], i % 3 == 1 ? SHELL_HOMER : SHELL_NORMAL);
  for (int i = 0; i < DEBRIS_BURSTS; i++)
    if (!debris_bursts[i].active) emit_sparks(p, &p->corners[i], 3 + (i & 1));
}

void BM_RaceFrameWithWeapons(benchmark::State &state) {
  if (!game_ready()) return state.SkipWithError("the game did not start");
  start_england();
  for (auto _ : state) {
    state.PauseTiming();
    if (!level_loaded || !race_running) start_england();
    fill_weapons();
    state.ResumeTiming();
    fake_now += 20;
    clock_tick();
    game_frame_ms = 20;
    race_frame();
  }
  state.counters["explosions"] = explode_count;
  state.counters["mines"] = live_mine_count;
  state.counters["shells"] = live_shells();
  leave_race();
}
BENCHMARK(BM_RaceFrameWithWeapons)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
