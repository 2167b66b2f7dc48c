// Pictures for a person: with KV_TANK_SHOTS naming a folder, england is raced through the device
// (headless, or under xvfb-run with SDL_VIDEODRIVER=x11 to watch) and the window is written there
// (PPM): the field on the grid ahead of the player (each team in its paint), the player's tank
// from its chase camera with one and with four hits on the hull's and the turret's rear, and the
// player's tank driven into the lake; then the hull's shine from above, the chicken flock, mines on
// the road ahead and cloud shadows on the ground, each from a camera placed for the picture.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/controls.h"
#include "core/world.h"
#include "game/classes.h"
#include "game/level.h"
#include "game/session.h"
#include "graphics/ground.h"
#include "graphics/render.h"
#include "tanks/tank.h"
#include "tanks/weapons/mine.h"
#include "tests/support/race_harness.h"
#include "tests/support/screen_read.h"
#include "tests/support/view_camera.h"
#include "tools/sample/sample.h"

namespace {

// A point ahead of, beside and above a tank, in units of its own frame.
sVector tank_point(const sTank *t, double right, double up, double ahead) {
  const int32_t *m = t->kv.world.matrix.m;
  sVector p;
  int32_t *c = &p.x;
  const int32_t base[3] = {t->phys_pos.x, t->phys_pos.y, t->phys_pos.z};
  for (int k = 0; k < 3; k++)
    c[k] = base[k] + static_cast<int32_t>(std::lround((right * m[k] + up * m[3 + k] + ahead * m[6 + k]) / 4));
  return p;
}

void set_rear_hits(sTank *t, uint8_t hits) {
  t->parts[TANK_PART_BODY].hits[5] = hits;
  t->parts[TANK_PART_TURRET].hits[5] = hits;
}

// Skipped unless KV_TANK_SHOTS names the pictures' folder (dir); else a single race on england,
// seeded, with the player's tank on the grid.
class TankShots : public testing::Test {
 protected:
  void SetUp() override {
    const char *out = std::getenv("KV_TANK_SHOTS");
    if (!out) GTEST_SKIP() << "pictures for a person: KV_TANK_SHOTS names their folder";
    dir = out;
    sHarnessConfig config;
    config.seed = 7;
    harness_start(config);
    harness_start_race("england", GAME_MODE_SINGLE_RACE, 0, 1);
    ASSERT_EQ(level_loaded, 1);
  }
  std::string dir;
};

TEST_F(TankShots, TeamsDamageAndTheLake) {
  harness_run_frames(160);
  screen_write_ppm(dir + "/grid.ppm");

  // Racing behind the field: the chase camera looks at the hull's rear.
  harness_autopilot(true);
  harness_run_frames(300);
  sTank *t = tank_data(player_tanks[0]);
  ASSERT_NE(t, nullptr);
  set_rear_hits(t, 0);
  harness_run_frames(1);
  screen_write_ppm(dir + "/hits0.ppm");
  set_rear_hits(t, 1);
  harness_run_frames(1);
  screen_write_ppm(dir + "/hits1.ppm");
  set_rear_hits(t, 4);
  harness_run_frames(1);
  screen_write_ppm(dir + "/hits4.ppm");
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
  screen_write_ppm(dir + "/lake.ppm");
  harness_run_frames(150);
  screen_write_ppm(dir + "/lake2.ppm");
  harness_key(accelerate, false);
}

// The own hull's top and its shine from above, cloud shadows on the ground, mines laid on the road
// ahead and the chicken flock beside it.
TEST_F(TankShots, ShineCloudsMinesAndChickens) {
  harness_run_frames(100);
  sTank *t = tank_data(player_tanks[0]);
  ASSERT_NE(t, nullptr);
  // The chickens while no tank is near: the camera a few units from the flock.
  const int32_t fx = static_cast<int32_t>(sample_plan(80) * 1024),
                fz = static_cast<int32_t>(sample_plan(40) * 1024);
  const int32_t fy = ground_height(fx, fz);
  view_look_at({fx - 8 * 1024, fy + 3 * 1024, fz - 8 * 1024}, {fx, fy, fz});
  harness_run_frames(1);
  screen_write_ppm(dir + "/chickens.ppm");
  view_look_at({fx - 5 * 1024, fy + 1024, fz}, {fx, fy + 512, fz});
  harness_run_frames(1);
  screen_write_ppm(dir + "/chickens_near.ppm");
  // The hull's top from above and behind, and from the chase camera.
  view_look_at(tank_point(t, 2, 5, -6), tank_point(t, 0, 0, 0));
  harness_run_frames(1);
  screen_write_ppm(dir + "/shine.ppm");
  view_look_at(tank_point(t, -1.5, 3, 4), tank_point(t, 0, 0, -0.5));
  harness_run_frames(1);
  screen_write_ppm(dir + "/shine_front.ppm");
  harness_run_frames(1);
  screen_write_ppm(dir + "/chase.ppm");

  // Mines ahead on the road: plain and electro in turn.
  const sVector at = t->phys_pos;
  for (int i = 0; i < 4; i++) {
    const sVector p = tank_point(t, i % 2 ? 1.5 : -1.5, 0, 8 + 4 * i);
    t->phys_pos = p;
    drop_mine(player_tanks[0], 0, i % 2);
    t->phys_pos = at;
  }
  harness_run_frames(2);
  screen_write_ppm(dir + "/mines.ppm");
  view_look_at(tank_point(t, 2, 1.5, 4), tank_point(t, -1, 0, 10));
  harness_run_frames(1);
  screen_write_ppm(dir + "/mines_near.ppm");

  // Cloud shadows: the ground seen from a high camera and from a low one.
  view_look_at(tank_point(t, 0, 25, -12), tank_point(t, 0, 0, 10));
  harness_run_frames(1);
  screen_write_ppm(dir + "/clouds_high.ppm");
  view_look_at(tank_point(t, 0, 6, -8), tank_point(t, 0, 0, 10));
  harness_run_frames(1);
  screen_write_ppm(dir + "/clouds_low.ppm");

  // The chickens running from the tank: it stands west of the flock.
  t->phys_pos = {fx - 20 * 1024, fy + 2048, fz};
  t->kv.velocity = {0, 0, 0};
  msg_send(player_tanks[0], MSG_PLACE_TANK);
  harness_run_frames(20);
  view_look_at({fx + 2 * 1024, fy + 4 * 1024, fz - 9 * 1024}, {fx + 2 * 1024, fy, fz});
  harness_run_frames(1);
  screen_write_ppm(dir + "/chickens_run.ppm");
}

}  // namespace
