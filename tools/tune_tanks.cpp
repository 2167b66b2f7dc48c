// Races the sample course in demo mode, headless, seeded, at a fixed frame time, and reports per
// tank the lap times and speeds, the share of ticks with a track off the road, tank and edge
// contacts, stuck recoveries and the top speed: the numbers the tank files and AI profiles are
// tuned by.
//   tune_tanks [class 0-2] [frame ms] [laps]
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "game/level.h"
#include "game/mainloop.h"
#include "game/options.h"
#include "tanks/tank.h"
#include "tests/support/race_harness.h"
#include "tests/support/tank_stats.h"

int main(int argc, char **argv) {
  const int cls = argc > 1 ? std::atoi(argv[1]) : 0;
  const int frame_ms = argc > 2 ? std::atoi(argv[2]) : 25;
  const int laps = argc > 3 ? std::atoi(argv[3]) : 3;
  if (cls < 0 || cls > 2 || frame_ms < 10 || frame_ms > 100 || laps < 1 || laps > 3) {
    std::fprintf(stderr, "usage: tune_tanks [class 0-2] [frame ms 10-100] [laps 1-3]\n");
    return 2;
  }
  sHarnessConfig config;
  config.frame_ms = frame_ms;
  config.seed = 7;
  config.draw = false;
  harness_start(config);
  demo_mode = 1;
  harness_start_race("england", GAME_MODE_SINGLE_RACE, cls, 5 * cls + 1);
  sTankStatsRun run;
  run.frame_ms = frame_ms;
  harness_run_until(
      [&] {
        run.sample();
        const sTank *d = demo_tank ? tank_data(demo_tank) : nullptr;
        return d && d->laps_done >= laps;
      },
      60 * 60 * 1000 / frame_ms);
  std::printf("england, class %d, %d ms frames, until the demo tank's lap %d\n%s", cls, frame_ms, laps,
              run.report().c_str());
  // Where each tank ended, to find one that fell behind.
  for (int slot = 0; slot < TANK_STATS_SLOTS; slot++) {
    const uint32_t id = slot == 0 && demo_tank ? demo_tank : race_tanks[slot];
    const sTank *t = id ? tank_data(id) : nullptr;
    if (!t) continue;
    const int32_t flags = slot >= 2 ? reinterpret_cast<const sAITankData *>(t)->flags : 0;
    std::printf("slot %d at (%d, %d) units, waypoint %u, progress %d, flags %x, physics %d\n", slot,
                t->phys_pos.x / 1024, t->phys_pos.z / 1024, t->current_waypoint, t->progress, flags,
                t->physics_on);
  }
  std::fflush(stdout);
  _exit(0);
}
