#include "core/clock.h"

#include <cstdlib>

#include "core/base/wrap.h"
#include "platform/plat_script.h"
#include "platform/plat_time.h"

// ---- clock state ------------------------------------------------------------------------------
int32_t clock_frame_ms = 10;
int32_t clock_frame_cs = 1;
int32_t clock_fps = 100;
int32_t clock_total_ms = 10;
int32_t clock_total_cs = 1;
int32_t clock_frame_count;
int32_t clock_frame_mod4;
int32_t clock_frame_mod16;
int32_t clock_pause_count;
uint32_t clock_last_tick;
uint32_t clock_pause_start;
uint32_t game_random_seed;

// A test script's seed starts every generator from the same place, once per run: the game's
// random numbers and the C library's (weather drops), besides the race's own.
static void seed_from_script() {
  static bool seeded = false;
  uint32_t seed = 0;
  if (seeded || !plat_script_seed(&seed)) return;
  seeded = true;
  game_random_seed = seed;
  std::srand(seed);
}

int clock_init() {
  seed_from_script();
  clock_frame_ms = CLOCK_MIN_FRAME_MS;
  clock_frame_cs = 1;
  clock_fps = 100;
  clock_total_ms = CLOCK_MIN_FRAME_MS;
  clock_total_cs = 1;
  clock_frame_count = 0;
  clock_frame_mod4 = 0;
  clock_frame_mod16 = 0;
  clock_pause_count = 0;
  clock_last_tick = 0;
  return 1;
}

void clock_tick() {
  if (clock_pause_count > 0) return;
  uint32_t now, elapsed;
  for (;;) {
    now = plat_tick_ms();
    if (clock_last_tick == 0) clock_last_tick = now - CLOCK_MIN_FRAME_MS;
    elapsed = now - clock_last_tick;
    if (elapsed >= CLOCK_MIN_FRAME_MS) break;
    // Sleep until about a millisecond before the deadline, then spin on the tick; the spin
    // yields, so that it does not hold a whole core.
    uint32_t left = CLOCK_MIN_FRAME_MS - elapsed;
    plat_sleep_ms(left > 1 ? left - 1 : 0);
  }
  if (elapsed > CLOCK_MAX_FRAME_MS) elapsed = CLOCK_MAX_FRAME_MS;
  auto ms = static_cast<int32_t>(elapsed);
  clock_frame_ms = ms;
  clock_frame_count = wrap::add(clock_frame_count, 1);
  clock_frame_mod4 = (clock_frame_mod4 + 1) & 3;
  clock_frame_mod16 = (clock_frame_mod16 + 1) & 15;
  clock_last_tick = now;
  clock_frame_cs = ms * 100 / 1000;
  clock_total_ms = wrap::add(clock_total_ms, ms);
  clock_total_cs = wrap::add(clock_total_cs, clock_frame_cs);
  clock_fps = 1000 / ms;
}

uint32_t clock_pause(int pause) {
  uint32_t now = plat_tick_ms();
  if (pause) {
    if (clock_pause_count++ > 0) return static_cast<uint32_t>(clock_pause_count);
    clock_pause_start = now;
    return now;
  }
  if (clock_pause_count == 0) return 0;
  if (--clock_pause_count > 0) return static_cast<uint32_t>(clock_pause_count);
  uint32_t paused = now - clock_pause_start;
  // A clock that has not ticked yet has nothing to shift: its first tick measures the minimum.
  if (clock_last_tick != 0) clock_last_tick += paused;
  return paused;
}

uint32_t game_random() {
  game_random_seed = game_random_seed * 1664525u + 1013904223u;
  return game_random_seed;
}

void perf_counter_diff(uint64_t *a, uint64_t b) { *a = b - *a; }
