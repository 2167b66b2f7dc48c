// Cameras: the shake envelope, the chase camera's keys, lags and look-back, the Startcam's
// hand-over, fin_cam's drift, the Trackcam keys and behaviours and the television choice.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <set>

#include "camera_fixture.h"
#include "core/base/wrap.h"
#include "core/param.h"
#include "frontend/net/net.h"
#include "frontend/net/net_game.h"
#include "game/camera_local.h"
#include "game/race.h"
#include "game/session.h"
#include "game/trackobj/storm.h"
#include "graphics/particle.h"

namespace {

// ---- shake ----------------------------------------------------------------------------------

TEST_F(CameraTest, ShakeEnvelopeStartsFallingAfterTheFirstSecondAndEndsOnAZeroCrossing) {
  // An amount below the swing of 20 ms frames, so the envelope shows as the clamp.
  uint32_t tank = make_tank(0, 0, 0);
  uint32_t cam = create_chase_camera(tank, 0, 0);
  camera_start_shake(cam, 3000, 100);
  sCameraData *c = camera_data(cam);
  EXPECT_EQ(c->shake_total, 2000);
  int peak_first_second = 0, peak_after = 0, over_limit = 0;
  int ended_at = -1;
  for (int elapsed = 0; elapsed < 5000; elapsed += 20) {
    int32_t left = c->shake_time;
    int32_t env = left * 1024 / 2000;
    if (env > 1024) env = 1024;
    int32_t limit = env * 100 >> 10;
    camera_update_shake(cam);
    int32_t a = std::abs(c->shake_offset);
    if (a > limit) over_limit++;
    if (elapsed < 1000 && a > peak_first_second) peak_first_second = a;
    if (elapsed >= 1100 && a > peak_after) peak_after = a;
    if (c->shake_time == 0) {
      ended_at = elapsed;
      break;
    }
  }
  EXPECT_EQ(peak_first_second, 100);  // full envelope for the first second
  EXPECT_LT(peak_after, 100);         // then it falls
  EXPECT_EQ(over_limit, 0);
  // The time runs out at 3000 ms; the shake then stops on the next zero crossing.
  EXPECT_GE(ended_at, 2980);
  EXPECT_LT(ended_at, 3400);
  EXPECT_EQ(c->shake_offset, 0);
  EXPECT_EQ(c->shake_speed, 0);
}

TEST_F(CameraTest, ShakeMovesTheChaseView) {
  uint32_t tank = make_tank(0, 0, 0);
  uint32_t cam = create_chase_camera(tank, 0, 0);
  view(cam, tank);
  sVector still = view_camera_pos[0];
  camera_start_shake(cam, 1000, 2000);
  view(cam, tank);
  view(cam, tank);
  EXPECT_NE(view_camera_pos[0].y, still.y);
}

// ---- chase camera ---------------------------------------------------------------------------

TEST_F(CameraTest, ViewKeyStepsNearFarFirstPersonAndBack) {
  uint32_t tank = make_tank(0, 0, 0);
  uint32_t cam = create_chase_camera(tank, 0, 0);
  sChasecamData *c = chasecam_data(cam);
  const int expected[] = {CHASE_FAR, CHASE_FIRST_PERSON, CHASE_NEAR};
  for (int mode : expected) {
    press(KEY_VIEW, true);
    view(cam, tank);
    view(cam, tank);  // held: one step per press
    EXPECT_EQ(c->view_mode, mode);
    press(KEY_VIEW, false);
    view(cam, tank);
  }
  // Not in the television mode, and not for viewport 1.
  tv_camera_mode = 1;
  press(KEY_VIEW, true);
  view(cam, tank);
  EXPECT_EQ(c->view_mode, CHASE_NEAR);
}

TEST_F(CameraTest, LookBackTurnsTheViewHalfATurn) {
  camera_params.std_view_ang = 0;
  uint32_t tank = make_tank(0, 0, 0);
  uint32_t cam = create_chase_camera(tank, 0, 0);
  chasecam_data(cam)->view_angle = 0;
  view(cam, tank);
  sMatrix ahead = view_camera_matrix[0];
  press(KEY_LOOK_BACK, true);
  view(cam, tank);
  sMatrix back = view_camera_matrix[0];
  // The forward axis turns round (32760 is a hair short of half a turn).
  EXPECT_GT(ahead.m[8], 4000);
  EXPECT_LT(back.m[8], -4000);
  EXPECT_NEAR(back.m[6], -ahead.m[6], 20);
  EXPECT_EQ(chasecam_data(cam)->look_back_latch, 1);
  press(KEY_LOOK_BACK, false);
  view(cam, tank);
  EXPECT_EQ(chasecam_data(cam)->look_back_latch, 0);  // the frame after: listener left alone once
  EXPECT_GT(view_camera_matrix[0].m[8], 4000);
}

TEST_F(CameraTest, YawLagFollowsTheShortWay) {
  // The tank's yaw as the camera reads it: first with no lag at all.
  uint32_t tank = make_tank(0, 0, 0, 33520);
  uint32_t cam = create_chase_camera(tank, 0, 0);
  sChasecamData *c = chasecam_data(cam);
  camera_params.scale_yrotspd = 0;  // a zero scale means no lag
  view(cam, tank);
  int32_t target = c->angles.y;
  EXPECT_NEAR(camera_wrap_angle(target - 33520), 0, 200);
  camera_params.scale_yrotspd = 1820;
  const struct {
    int32_t start;
  } cases[] = {{0}, {target + 20000}, {target - 20000}, {target + 32000}, {target - 32000}};
  for (const auto &k : cases) {
    c->angles.y = k.start;
    view(cam, tank);
    int32_t d0 = camera_wrap_angle(k.start - target);
    int32_t d1 = camera_wrap_angle(c->angles.y - target);
    // Closer, from the same side, by d x 20 x 21 / 1820.
    EXPECT_LT(std::abs(d1), std::abs(d0)) << k.start;
    EXPECT_EQ(d1 < 0, d0 < 0) << k.start;
    EXPECT_EQ(k.start - c->angles.y, static_cast<int32_t>(int64_t(d0) * 20 * 21 / 1820)) << k.start;
  }
}

TEST_F(CameraTest, FirstPersonEyeSitsOnThePhysicsPosition) {
  uint32_t tank = make_tank(10000, 0, 20000);
  tank_data(tank)->phys_pos = {10000, 500, 20000};
  uint32_t cam = create_chase_camera(tank, 0, 0);
  chasecam_data(cam)->view_mode = CHASE_FIRST_PERSON;
  view(cam, tank);
  // (0, 1500, 1000) from the physics position, in renderer units.
  EXPECT_EQ(view_camera_pos[0].x, 10000 >> 3);
  EXPECT_EQ(view_camera_pos[0].y, 2000 >> 3);
  EXPECT_EQ(view_camera_pos[0].z, 21000 >> 3);
}

TEST_F(CameraTest, ChaseDistanceHoldsWhileTheTurboBurns) {
  uint32_t tank = make_tank(0, 0, 0);
  uint32_t cam = create_chase_camera(tank, 0, 0);
  sChasecamData *c = chasecam_data(cam);
  c->offset.z = -20000;
  tank_data(tank)->turbo_on = 1;
  view(cam, tank);
  EXPECT_EQ(c->offset.z, -20000);
  demo_mode = 1;  // the demo always settles
  view(cam, tank);
  EXPECT_GT(c->offset.z, -20000);
  demo_mode = 0;
  tank_data(tank)->turbo_on = 0;
  for (int i = 0; i < 2000; i++) view(cam, tank);
  EXPECT_EQ(c->offset.z, camera_params.std_disp.z);
}

// ---- Startcam -------------------------------------------------------------------------------

TEST_F(CameraTest, StartcamSwoopsThenHandsOverToTheChasecam) {
  for (int run = 0; run < 6; run++) {
    uint32_t tank = make_tank(0, 0, 0, 5000);
    uint32_t start = startcam_create(tank, 0);
    ASSERT_EQ(viewport_cameras[0], start);
    ASSERT_EQ(object_class(start), startcam_class);
    int frames = 0;
    while (object_class(viewport_cameras[0]) == startcam_class && frames < 5000) {
      view(viewport_cameras[0], tank);
      frames++;
    }
    EXPECT_GT(frames, 1) << run;
    EXPECT_LT(frames, 5000) << run;
    uint32_t chase = viewport_cameras[0];
    EXPECT_EQ(object_class(chase), chasecam_class);
    EXPECT_EQ(chasecam_data(chase)->offset.z, camera_params.std_disp.z);
    EXPECT_EQ(chasecam_data(chase)->view_angle, camera_params.std_view_ang);
    world_flush_pending();  // the Startcam, killed at the hand-over, goes
    EXPECT_EQ(object_class(start), nullptr);
  }
}

TEST_F(CameraTest, StartcamWithItsTargetsMetHandsOverAtOnce) {
  uint32_t tank = make_tank(0, 0, 0);
  uint32_t start = startcam_create(tank, 0);
  sStartcamData *s = startcam_data(start);
  s->chase.offset = camera_params.std_disp;
  s->chase.view_angle = camera_params.std_view_ang;
  s->swing_yaw = s->chase.angles.y;
  s->dist_damp = s->swing_damp = {1, 1, 10};
  view(start, tank);
  EXPECT_EQ(object_class(viewport_cameras[0]), chasecam_class);
}

TEST_F(CameraTest, ReplacingAViewportCameraKillsTheOldOne) {
  uint32_t tank = make_tank(0, 0, 0);
  uint32_t a = create_chase_camera(tank, 1, 0);
  uint32_t b = create_chase_camera(tank, 1, a);
  EXPECT_EQ(viewport_cameras[1], b);
  EXPECT_EQ(viewport_cameras[0], 0u);
  EXPECT_TRUE(list_contains(a, world_delete_list));
  EXPECT_EQ(camera_data(b)->viewport, 1);
}

// ---- fin_cam --------------------------------------------------------------------------------

TEST_F(CameraTest, FincamDriftsRisesAndThenFollowsFromTheFront) {
  uint32_t tank = make_tank(0, 0, 0);
  kvworld_data(tank)->velocity = {64000, 0, 0};
  create_chase_camera(tank, 0, 0);
  view(viewport_cameras[0], tank);
  uint32_t fin = fincam_start(tank, 0);
  ASSERT_EQ(viewport_cameras[0], fin);
  EXPECT_EQ(fincam_data(fin)->cam.kv.velocity.x, 1000);
  int32_t x0 = fincam_data(fin)->cam.kv.world.base.x;
  int frames = 0;
  while (viewport_cameras[0] == fin && frames < 200) {
    view(fin, tank);
    frames++;
  }
  EXPECT_EQ(frames, 75);  // 1500 ms of 20 ms frames, then the hand-over
  EXPECT_GT(fincam_data(fin)->cam.kv.world.base.x, x0);
  EXPECT_EQ(fincam_data(fin)->cam.kv.velocity.y, 262);
  uint32_t follow = viewport_cameras[0];
  ASSERT_EQ(object_class(follow), trackcam_class);
  EXPECT_EQ(trackcam_data(follow)->behaviour, TRACKCAM_FOLLOW);
  // In front of the tank (heading 0 faces +z), at the chase height, looking back at it.
  EXPECT_EQ(trackcam_data(follow)->chase.offset.z, 9000);
  EXPECT_EQ(trackcam_data(follow)->chase.offset.y, 2200);
  EXPECT_FALSE(list_contains(follow, trackcam_list));
  view(follow, tank);
  EXPECT_LT(view_camera_matrix[0].m[8], -3900);
}

// The finish view starts where the player was looking from, but never inside the hull: from the
// first-person eye it starts at the near chase view behind the tank (the tank that drives on
// after the line is drawn).
TEST_F(CameraTest, FincamStartsOutsideTheTankFromEveryChaseView) {
  const struct {
    int32_t mode;
    int64_t nearest;  // world units from the tank's position
  } cases[] = {{CHASE_NEAR, 8000}, {CHASE_FAR, 13000}, {CHASE_FIRST_PERSON, 8000}};
  for (const auto &c : cases) {
    uint32_t tank = make_tank(0, 0, 0);
    create_chase_camera(tank, 0, 0);
    chasecam_data(viewport_cameras[0])->view_mode = c.mode;
    for (int i = 0; i < 100; i++) view(viewport_cameras[0], tank);
    const uint32_t fin = fincam_start(tank, 0);
    ASSERT_NE(fin, 0u);
    const sBaseData &b = fincam_data(fin)->cam.kv.world.base;
    const double dx = b.x, dy = b.y, dz = b.z;
    EXPECT_GT(std::sqrt(dx * dx + dy * dy + dz * dz), static_cast<double>(c.nearest)) << "view " << c.mode;
    EXPECT_LT(b.z, 0) << "behind the tank (heading 0 faces +z), view " << c.mode;
  }
}

// A network race keeps the finish view until its results phase begins; a network battle's host
// keeps it while its battle is over; everything else hands over after 1500 ms.
TEST_F(CameraTest, FincamHoldsInNetworkGamesUntilTheirResults) {
  const struct {
    int mode, results_phase, host, battle_state;
    bool held;
  } cases[] = {
      {GAME_MODE_SINGLE_RACE, 0, 0, 0, false},
      {GAME_MODE_CHAMPIONSHIP, 0, 1, 2, false},
      {GAME_MODE_NET_RACE, 0, 0, 0, true},
      {GAME_MODE_NET_RACE, 0, 1, 0, true},
      {GAME_MODE_NET_RACE, 1, 0, 0, false},
      {GAME_MODE_NET_RACE, 1, 1, 2, false},
      {GAME_MODE_NET_BATTLE, 0, 1, NET_BATTLE_OVER, true},
      {GAME_MODE_NET_BATTLE, 0, 1, 3, true},
      {GAME_MODE_NET_BATTLE, 0, 1, NET_BATTLE_OUT, false},
      {GAME_MODE_NET_BATTLE, 0, 1, NET_BATTLE_PLAYING, false},
      {GAME_MODE_NET_BATTLE, 0, 0, NET_BATTLE_OVER, false},
      {GAME_MODE_SPLIT_RACE, 0, 1, NET_BATTLE_OVER, false},
  };
  for (const auto &c : cases) {
    game_mode = c.mode;
    net_results_phase = c.results_phase;
    net_is_host = c.host;
    net_battle_state = c.battle_state;
    uint32_t tank = make_tank(0, 0, 0);
    create_chase_camera(tank, 0, 0);
    uint32_t fin = fincam_start(tank, 0);
    for (int f = 0; f < 100 && viewport_cameras[0] == fin; f++) view(fin, tank);
    EXPECT_EQ(viewport_cameras[0] == fin, c.held)
        << c.mode << " " << c.results_phase << " " << c.host << " " << c.battle_state;
    if (c.held) {
      // The drift has ended: the view stays where it stopped.
      const int32_t y = fincam_data(fin)->cam.kv.world.base.y;
      view(fin, tank);
      EXPECT_EQ(fincam_data(fin)->cam.kv.world.base.y, y);
    }
  }
  net_results_phase = net_is_host = net_battle_state = 0;
}

// ---- Trackcam -------------------------------------------------------------------------------

TEST_F(CameraTest, TrackcamKeys) {
  uint32_t t = make_trackcam(1024, 2048, 3072,
                             ":Range 62 :Pan_cam :z_move_speed 10 :max_move_dist 5.5 :move_slow_mul 3 "
                             ":move_slow_shf 2 :zoom_speed 2 :disp 1 2 -3 :y_rotspeed 90 :Z_resize_speed 4 "
                             ":z_resize_range 6 :z_decel_mul 7 :z_decel_shf 1");
  const sTrackcamData *d = trackcam_data(t);
  EXPECT_EQ(d->range, 62 * 1024);
  EXPECT_EQ(d->behaviour, TRACKCAM_PAN);
  EXPECT_EQ(d->move_speed.z, 2621);
  EXPECT_EQ(d->max_move_dist, 5 * 1024);
  EXPECT_EQ(d->move_slow_mul, 3);
  EXPECT_EQ(d->move_slow_shf, 2);
  EXPECT_EQ(d->zoom_speed, 524);
  EXPECT_EQ(d->chase.offset.x, 1024);
  EXPECT_EQ(d->chase.offset.z, -3072);
  EXPECT_EQ(d->yaw_speed, 90 * 182 * 256 / 1000);
  EXPECT_EQ(d->resize_z.loaded, 1048);
  EXPECT_EQ(d->resize_z.range, 6 * 1024);
  EXPECT_EQ(d->resize_z.decel_mul, 7);
  EXPECT_EQ(d->home.y, 2048);
  EXPECT_TRUE(list_contains(t, trackcam_list));
  EXPECT_TRUE(list_contains(t, world_deactivate_list));  // cameras get no updates

  game_mode = GAME_MODE_NET_BATTLE;
  uint32_t n = make_trackcam(0, 0, 0, ":fixed_cam");
  EXPECT_EQ(trackcam_data(n)->behaviour, TRACKCAM_PAN);
  EXPECT_EQ(trackcam_data(n)->range, 51200);
}

TEST_F(CameraTest, TrackcamKeysOutOfRangeAreHeld) {
  uint32_t t =
      make_trackcam(0, 0, 0,
                    ":pan_cam :range 99999999 :z_move_speed 1e30 :x_move_speed -1e30 :max_move_dist -1e30 "
                    ":zoom_speed nan :y_rotspeed 2000000000 :disp nan 1e40 -1e40 :z_resize_range 1e39");
  const sTrackcamData *d = trackcam_data(t);
  EXPECT_EQ(d->range, INT32_MAX);
  EXPECT_EQ(d->move_speed.z, INT32_MAX);
  EXPECT_EQ(d->move_speed.x, INT32_MIN);
  EXPECT_EQ(d->max_move_dist, INT32_MIN);
  EXPECT_EQ(d->zoom_speed, 0);
  EXPECT_EQ(d->yaw_speed, INT32_MAX);
  EXPECT_EQ(d->chase.offset.x, 0);
  EXPECT_EQ(d->chase.offset.y, INT32_MAX);
  EXPECT_EQ(d->chase.offset.z, INT32_MIN);
  // Views with those values run without overflow (the sanitizers watch).
  uint32_t tank = make_tank(INT32_MAX, 0, INT32_MIN);
  for (int i = 0; i < 50; i++) view(t, tank);
  trackcam_data(t)->behaviour = TRACKCAM_FOLLOW;
  for (int i = 0; i < 50; i++) view(t, tank);
}

TEST_F(CameraTest, FixedTrackcamMovesThenSlowsToAStopAndResets) {
  uint32_t t = make_trackcam(
      0, 0, 0, ":fixed_cam :z_move_speed 10 :max_move_dist 2 :move_slow_mul 100 :move_slow_shf 4");
  uint32_t tank = make_tank(0, 0, 50000);
  for (int i = 0; i < 200; i++) view(t, tank);
  const sTrackcamData *d = trackcam_data(t);
  EXPECT_EQ(d->move_speed.z, 0);
  EXPECT_GT(d->moving.z, 2 * 1024);
  EXPECT_LT(d->moving.z, 5 * 1024);
  EXPECT_EQ(view_camera_pos[0].z, d->moving.z >> 3);
  EXPECT_EQ(d->chase.cam.kv.world.base.z, 0);  // the home stays
  trackcam_reset(t);
  EXPECT_EQ(d->moving.z, 0);
  EXPECT_EQ(d->move_speed.z, 2621);
}

TEST_F(CameraTest, FollowTrackcamOffsetSwingsInAndOut) {
  uint32_t t = make_trackcam(0, 0, 0,
                             ":follow_cam :disp 0 2 -10 :z_resize_speed 5 :z_resize_range 4 :z_decel_mul 40 "
                             ":z_decel_shf 4");
  uint32_t tank = make_tank(0, 0, 0);
  int32_t lo = 1 << 30, hi = -(1 << 30);
  for (int i = 0; i < 1500; i++) {
    view(t, tank);
    int32_t z = trackcam_data(t)->chase.offset.z;
    if (z < lo) lo = z;
    if (z > hi) hi = z;
  }
  // It swings both ways round its loaded length and stays bounded.
  EXPECT_LT(lo, -10 * 1024 - 4 * 1024);
  EXPECT_GT(hi, -10 * 1024);
  EXPECT_GT(lo, -10 * 1024 - 12 * 1024);
  EXPECT_LT(hi, -10 * 1024 + 12 * 1024);
}

TEST_F(CameraTest, CoveringPointTakesTheNearest) {
  uint32_t a = make_trackcam(0, 0, 0, ":range 50");
  uint32_t b = make_trackcam(40 * 1024, 0, 0, ":range 50");
  sVector p = {30 * 1024, 0, 0}, q = {10 * 1024, 0, 0}, far = {200 * 1024, 0, 0}, high = {0, 60 * 1024, 0};
  EXPECT_EQ(camera_covering_point(&p), b);
  EXPECT_EQ(camera_covering_point(&q), a);
  EXPECT_EQ(camera_covering_point(&far), 0u);
  EXPECT_EQ(camera_covering_point(&high), 0u);
}

// ---- television choice ----------------------------------------------------------------------

TEST_F(CameraTest, TvChoiceTakesTheCameraWithTheMostTanks) {
  uint32_t a = make_trackcam(0, 0, 0, ":range 10");
  uint32_t b = make_trackcam(100 * 1024, 0, 0, ":range 10");
  race_tanks[0] = make_tank(0, 0, 0);
  race_tanks[2] = make_tank(101 * 1024, 0, 0);
  race_tanks[3] = make_tank(99 * 1024, 0, 0);
  EXPECT_EQ(select_tv_camera(a), b);
  EXPECT_EQ(tv_candidate_tank, race_tanks[3]);
  race_tanks[2] = race_tanks[3] = 0;
  race_tanks[0] = make_tank(500 * 1024, 0, 0);
  EXPECT_EQ(select_tv_camera(a), 0u);
}

TEST_F(CameraTest, TvChoiceKeepsASingleTankCameraForTenSeconds) {
  uint32_t cams[3];
  for (int i = 0; i < 3; i++) {
    cams[i] = make_trackcam(i * 100 * 1024, 0, 0, ":range 10");
    race_tanks[i + 2] = make_tank(i * 100 * 1024, 0, 0);
  }
  tv_view_switch_time = 0;
  clock_total_ms = 9990;
  EXPECT_EQ(select_tv_camera(cams[1]), cams[1]);
  EXPECT_EQ(tv_candidate_tank, race_tanks[3]);
  clock_total_ms = 10000;
  std::set<uint32_t> seen;
  for (int i = 0; i < 60; i++) {
    uint32_t c = select_tv_camera(cams[1]);
    int k = c == cams[0] ? 0 : c == cams[1] ? 1 : c == cams[2] ? 2 : -1;
    ASSERT_GE(k, 0);
    EXPECT_EQ(tv_candidate_tank, race_tanks[k + 2]);
    seen.insert(c);
  }
  EXPECT_EQ(seen.size(), 3u);  // a random pick among the three
}

TEST_F(CameraTest, TvChoiceCountsNineCandidatesAtMost) {
  // Twelve cameras that all cover the one tank: the random pick stays among the first nine.
  uint32_t cams[12];
  for (uint32_t &c : cams) c = make_trackcam(0, 0, 0, ":range 10");
  race_tanks[0] = make_tank(0, 0, 0);
  clock_total_ms = 20000;
  std::set<uint32_t> first_nine, picked;
  for (sListNode *n = trackcam_list->next; n != trackcam_list && first_nine.size() < 9; n = n->next)
    first_nine.insert(static_cast<uint32_t>(n->data));
  for (int i = 0; i < 200; i++) picked.insert(select_tv_camera(0));
  EXPECT_EQ(picked, first_nine);
}

TEST_F(CameraTest, AfterDeathViewSwitchesAtMostEveryThreeSeconds) {
  uint32_t a = make_trackcam(0, 0, 0, ":range 10");
  uint32_t b = make_trackcam(100 * 1024, 0, 0, ":range 10");
  race_tanks[2] = make_tank(0, 0, 0);
  clock_total_ms = 3001;
  update_tv_view();
  EXPECT_EQ(tv_view_camera, a);
  EXPECT_EQ(tv_view_tank, race_tanks[2]);
  tank_data(race_tanks[2])->kv.world.base.x = 100 * 1024;
  clock_total_ms = 6000;
  update_tv_view();
  EXPECT_EQ(tv_view_camera, a);
  clock_total_ms = 6002;
  update_tv_view();
  EXPECT_EQ(tv_view_camera, b);
}

// A television cut, whichever mode makes it, moves the weather drops by the whole jump of the
// view's camera (world units), not by the renderer's eighth of it.
TEST_F(CameraTest, ATelevisionCutMovesTheDropsByTheWholeJump) {
  make_trackcam(0, 0, 0, ":fixed_cam :range 10");
  make_trackcam(100 * 1024, 0, 40 * 1024, ":fixed_cam :range 10");
  const uint32_t tank = make_tank(0, 0, 0);
  player_tanks[0] = race_tanks[0] = tank;
  struct Mode {
    const char *what;
    void (*step)();
  };
  const Mode modes[] = {{"television mode", [] { tv_camera_update(); }},
                        {"view after death", [] { update_tv_view(); }}};
  weather_kind = 1;
  weather_drop_count[0] = 1;
  for (const Mode &m : modes) {
    SCOPED_TRACE(m.what);
    camera_tv_reset();
    sTank *t = tank_data(tank);
    t->kv.world.base.x = t->kv.world.base.z = 0;
    clock_total_ms = 3001;
    m.step();  // on the first camera
    weather_drops[0][0] = {5, 6, 7};
    t->kv.world.base.x = 100 * 1024;
    t->kv.world.base.z = 40 * 1024;
    clock_total_ms = 6002;
    m.step();  // the cut to the second
    EXPECT_EQ(weather_drops[0][0].x, 5 + 100 * 1024);
    EXPECT_EQ(weather_drops[0][0].y, 6);
    EXPECT_EQ(weather_drops[0][0].z, 7 + 40 * 1024);
  }
  weather_kind = 0;
  weather_drop_count[0] = 0;
}

// World positions wrap in 32 bits: a tank at the ends of the range is followed exactly as one
// near the origin, shifted by the same amount, and no sum or difference overflows.
TEST_F(CameraTest, CamerasFollowATankAcrossTheEndsOfTheRange) {
  struct Kind {
    const char *what;
    void (*start)(uint32_t tank);
    int frames;
  };
  const Kind kinds[] = {
      {"Startcam", [](uint32_t tank) { startcam_create(tank, 0); }, 1},
      {"Chasecam", [](uint32_t tank) { create_chase_camera(tank, 0, 0); }, 3},
      {"first person",
       [](uint32_t tank) {
         create_chase_camera(tank, 0, 0);
         chasecam_data(viewport_cameras[0])->view_mode = CHASE_FIRST_PERSON;
       },
       3},
      {"fin_cam",
       [](uint32_t tank) {
         create_chase_camera(tank, 0, 0);
         fincam_start(tank, 0);
       },
       3},
      {"follow Trackcam", [](uint32_t tank) { trackcam_for_fincam(tank, 0); }, 3},
  };
  const sVector origin = {1000 * 1024, 500 * 1024, -2000 * 1024};
  // Moves the tank to a unit inside the bottom of x and z and the top of y: every eye, above or
  // behind the tank, lies across one of the ends.
  const sVector far = {INT32_MIN + 1024, INT32_MAX - 1023, INT32_MIN + 1024};
  const sVector shift = {wrap::sub(far.x, origin.x), wrap::sub(far.y, origin.y), wrap::sub(far.z, origin.z)};
  ASSERT_EQ(shift.x % 8, 0);
  ASSERT_EQ(shift.y % 8, 0);
  ASSERT_EQ(shift.z % 8, 0);
  for (const Kind &k : kinds) {
    SCOPED_TRACE(k.what);
    sVector eye[2];
    for (int run = 0; run < 2; run++) {
      game_random_seed = 7;
      const sVector p = run == 0 ? origin : far;
      const uint32_t tank = make_tank(p.x, p.y, p.z);
      player_tanks[0] = tank;
      k.start(tank);
      for (int f = 0; f < k.frames; f++) view(viewport_cameras[0], tank);
      eye[run] = view_camera_pos[0];
    }
    // The renderer keeps eighths: compare the eyes with their low three bits dropped.
    EXPECT_EQ(wrap::shl(eye[1].x, 3), wrap::add(wrap::shl(eye[0].x, 3), shift.x));
    EXPECT_EQ(wrap::shl(eye[1].y, 3), wrap::add(wrap::shl(eye[0].y, 3), shift.y));
    EXPECT_EQ(wrap::shl(eye[1].z, 3), wrap::add(wrap::shl(eye[0].z, 3), shift.z));
  }
  // A trackside camera just below the top of x covers a point just above the bottom.
  const uint32_t cam = make_trackcam(INT32_MAX - 5 * 1024, 0, 0, ":range 20");
  const sVector across = {INT32_MIN + 5 * 1024, 0, 0};
  EXPECT_EQ(camera_covering_point(&across), cam);
}

// The lightning starts above and ahead of view 0's camera: beside the top of the range, its
// start wraps as the positions do.
TEST_F(CameraTest, TheLightningStartsAcrossTheTopOfTheRange) {
  const sVector cam{INT32_MAX - 1023, INT32_MAX - 1023, INT32_MAX - 1023};
  set_view_camera(0, &cam, &fix_identity);
  storm_reset();
  storm_on = 1;
  storm_next_ms = 1;
  storm_update();
  EXPECT_EQ(bolt_start.y, wrap::add(cam.y, 102400));
  EXPECT_TRUE(bolt_start.x == wrap::add(cam.x, 204800) || bolt_start.z == wrap::add(cam.z, 204800));
  storm_update();
  storm_reset();
  storm_on = 0;
}

}  // namespace
