// Probe (temporary): prints the tanks of a demo race.
#include <gtest/gtest.h>

#include <cstdio>

#include "core/clock.h"
#include "game/level.h"
#include "game/options.h"
#include "game/race.h"
#include "tanks/tank.h"
#include "tests/support/race_harness.h"

// Prints one line of race state and then one line per tank every 50 frames, for 40 samples: 2000
// frames in all.
TEST(TankProbe, DemoRace) {
  harness_start();
  demo_mode = 1;
  harness_start_race("england", GAME_MODE_SINGLE_RACE, 0, 1);
  for (int s = 0; s < 40; s++) {
    harness_run_frames(50);
    std::printf("t=%d race_running=%d\n", s + 1, race_running);
    for (int slot = 0; slot < RACE_TANK_SLOTS; slot++) {
      uint32_t id = race_tanks[slot];
      // In demo mode slot 0 reports the demo tank in place of race_tanks[0].
      if (slot == 0 && demo_mode) id = demo_tank;
      sTank *t = id ? tank_data(id) : nullptr;
      // Empty slots and ids that tank_data does not resolve are skipped.
      if (!t) continue;
      std::printf(" %d: pos %7d %6d %7d v %7d %6d %7d lz %7d ts %7d thr %6d br %6d st %7d ph %d air %d lap %d prog %d wp %u gp %d c0 %d/%d c2 %d/%d\n", slot,
                  t->phys_pos.x, t->phys_pos.y, t->phys_pos.z, t->kv.velocity.x, t->kv.velocity.y, t->kv.velocity.z,
                  t->local_velocity.z, t->track_speed, t->throttle, t->brake, t->steer, t->physics_on,
                  t->airborne_corners, t->laps_done, t->progress, t->current_waypoint, t->ground_pressure,
                  t->corners[0].state, t->corners[0].gap, t->corners[2].state, t->corners[2].gap);
    }
  }
}
