// The race frame of the sample course with the weapons at their limits: 15 explosions, 30 mines,
// 16 shells trailing smoke and 4 spark bursts live (in-process, headless, one core); and what
// those weapons cost to draw into the depth buckets (projection and sorting, not rasterising).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "bench/bench_game.h"
#include "core/clock.h"
#include "core/cmdline.h"
#include "core/shell/app.h"
#include "game/classes.h"
#include "game/level.h"
#include "game/mainloop.h"
#include "game/options.h"
#include "game/race.h"
#include "game/session.h"
#include "game/startup.h"
#include "graphics/mesh.h"
#include "graphics/render.h"
#include "platform/plat_audio.h"
#include "platform/plat_time.h"
#include "tanks/tank.h"
#include "tanks/weapons/explode.h"
#include "tanks/weapons/mine.h"
#include "tanks/weapons/shell.h"
#include "tanks/weapons/sparks.h"
#include "tanks/weapons/ufo.h"

namespace {

using bench_game::ready;
using bench_game::start_england;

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
  if (!ready()) return state.SkipWithError("the game did not start");
  start_england();
  for (auto _ : state) {
    state.PauseTiming();
    if (!level_loaded || !race_running) start_england();
    fill_weapons();
    // An idle player would hand the race to the demonstration, which loads another course.
    idle_time = 0;
    state.ResumeTiming();
    fake_clock_now += 20;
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

// The weapons' own drawing: every shell, explosion and Ufo of the special draw list and every
// mine, as the renderer draws them, with the buckets emptied again each time.
void draw_weapons() {
  reset_depth_buckets();
  for (sListNode *n = special_draw_list->next; n != special_draw_list; n = n->next) {
    const auto id = static_cast<uint32_t>(n->data);
    const sClass *c = object_class(id);
    if (c == shell_class || c == explode_class || c == ufo_class) msg_send(id, MSG_DRAW);
  }
  for (sListNode *n = live_mines->next; n != live_mines; n = n->next) {
    sWorldData *w = world_data(static_cast<uint32_t>(n->data));
    if (!w || !w->mesh) continue;
    const sVector at{w->base.x, w->base.y, w->base.z};
    draw_mesh(w->mesh, &at, w->matrix_ptr ? w->matrix_ptr : &w->matrix);
  }
}

void BM_DrawWeapons(benchmark::State &state) {
  if (!ready()) return state.SkipWithError("the game did not start");
  start_england();
  for (auto _ : state) {
    state.PauseTiming();
    if (!level_loaded || !race_running) start_england();
    fill_weapons();
    idle_time = 0;
    fake_clock_now += 20;
    clock_tick();
    game_frame_ms = 20;
    race_frame();
    state.ResumeTiming();
    draw_weapons();
  }
  reset_depth_buckets();
  state.counters["shells"] = live_shells();
  leave_race();
}
BENCHMARK(BM_DrawWeapons)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
