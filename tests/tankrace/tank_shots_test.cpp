// Pictures for a person: with KV_TANK_SHOTS naming a folder, england is raced through the device
// (headless, or under xvfb-run with SDL_VIDEODRIVER=x11 to watch) and the window is written there
// (PPM): the field on the grid ahead of the player (each team in its paint), the player's tank
// from its chase camera with one and with four hits on the hull's and the turret's rear, and the
// player's tank driven into the lake.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/controls.h"
#include "core/world.h"
#include "game/classes.h"
#include "game/level.h"
#include "game/session.h"
#include "tanks/tank.h"
#include "tests/support/race_harness.h"
#include "tests/support/screen_read.h"
#include "tools/sample/sample.h"

namespace {

void write_window(const std::string &path) {
  constexpr int WIDTH = 640, HEIGHT = 480;
  const std::vector<uint8_t> rgb = screen_read_rgb(WIDTH, HEIGHT);
  if (FILE *f = std::fopen(path.c_str(), "wb")) {
    std::fprintf(f, "P6\n%d %d\n255\n", WIDTH, HEIGHT);
    std::fwrite(rgb.data(), 1, rgb.size(), f);
    std::fclose(f);
  }
}

void set_rear_hits(sTank *t, uint8_t hits) {
  t->parts[TANK_PART_BODY].hits[5] = hits;
  t->parts[TANK_PART_TURRET].hits[5] = hits;
}

TEST(TankShots, TeamsDamageAndTheLake) {
  const char *out = std::getenv("KV_TANK_SHOTS");
  if (!out) GTEST_SKIP() << "pictures for a person: KV_TANK_SHOTS names their folder";
  const std::string dir = out;
  sHarnessConfig config;
  config.seed = 7;
  harness_start(config);
  harness_start_race("england", GAME_MODE_SINGLE_RACE, 0, 1);
  ASSERT_EQ(level_loaded, 1);
  harness_run_frames(160);
  write_window(dir + "/grid.ppm");

  // Racing behind the field: the chase camera looks at the hull's rear.
  harness_autopilot(true);
  harness_run_frames(300);
  sTank *t = tank_data(player_tanks[0]);
  ASSERT_NE(t, nullptr);
  set_rear_hits(t, 0);
  harness_run_frames(1);
  write_window(dir + "/hits0.ppm");
  set_rear_hits(t, 1);
  harness_run_frames(1);
  write_window(dir + "/hits1.ppm");
  set_rear_hits(t, 4);
  harness_run_frames(1);
  write_window(dir + "/hits4.ppm");
  set_rear_hits(t, 0);
  harness_autopilot(false);

  // Into the lake from its west shore, heading east.
  const int32_t shore = static_cast<int32_t>(sample_plan(36) * 1024), z = 200 * 1024;
  const sAngles a{0, 0xC000, 0};
  fix_mat_from_angles(&t->parts[TANK_PART_BODY].matrix, &a);
  t->phys_pos = {shore - 40 * 1024, 20000, z};
  t->kv.velocity = {0, 0, 0};
  t->track_speed = t->yaw_speed = t->pitch_speed = t->roll_speed = 0;
  msg_send(player_tanks[0], MSG_PLACE_TANK);
  const int accelerate = controls_keys[5];
  harness_key(accelerate, true);
  harness_run_until([&] { return t->phys_pos.x > shore + 12 * 1024; }, 1500);
  write_window(dir + "/lake.ppm");
  harness_run_frames(150);
  write_window(dir + "/lake2.ppm");
  harness_key(accelerate, false);
}

}  // namespace
