// Tank edge cases, one table per step on the sample race's tanks (null driver): the corner contact
// gaps, the tip-over guard, gravity in the air and on the moon, the AI's stuck measurement and
// recovery, its activity distances, putting a tank back on the route, and a warp effect handed
// over to the takeover tank.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "core/base/list.h"
#include "core/clock.h"
#include "core/fix.h"
#include "core/view.h"
#include "core/world.h"
#include "game/classes.h"
#include "game/mainloop.h"
#include "game/options.h"
#include "game/race.h"
#include "game/session.h"
#include "game/settings.h"
#include "game/waypoint.h"
#include "graphics/render.h"
#include "tanks/ground_surface.h"
#include "tanks/obparams.h"
#include "tanks/tank.h"
#include "tanks/tank_internal.h"
#include "tanks/weapons/ufo.h"
#include "tests/support/race_harness.h"
#include "tests/tanks/tank_race.h"

namespace {

sAITankData *ai(uint32_t id) { return static_cast<sAITankData *>(object_data(id)); }

// ---- corners ---------------------------------------------------------------------------------------
// A corner 75 or more above the ground is in the air; from -75 up to 74 it touches; below -75 it
// is pressed in. The tank is raised or lowered until corner 0 has the gap wanted.
TEST(TankCorners, ContactStateByTheGap) {
  tank_race_start();
  sTank *t = tank_data(player_tanks[0]);
  ASSERT_NE(t, nullptr);
  const struct {
    int32_t gap;
    int state;
  } cases[] = {{75, CORNER_AIRBORNE},  {74, CORNER_TOUCHING}, {0, CORNER_TOUCHING},
               {-75, CORNER_TOUCHING}, {-76, CORNER_PRESSED}, {5000, CORNER_AIRBORNE}};
  for (const auto &c : cases) {
    probe_ground(t);
    const int32_t delta = c.gap - t->corners[0].gap;
    t->parts[TANK_PART_LTRACK].position.y += delta;
    t->parts[TANK_PART_RTRACK].position.y += delta;
    probe_ground(t);
    ASSERT_EQ(t->corners[0].gap, c.gap);
    EXPECT_EQ(t->corners[0].state, c.state) << "gap " << c.gap;
  }
}

// ---- tip-over guard ---------------------------------------------------------------------------------
// Beyond 12740 (about 70 degrees) of roll or pitch, a rotation speed that tips the tank further is
// reversed and quartered, and 5000 more turns it back; below that nothing changes.
TEST(TankRotation, TheTipOverGuardTurnsBackBeyondSeventyDegrees) {
  tank_race_start();
  sTank *t = tank_data(player_tanks[0]);
  ASSERT_NE(t, nullptr);
  struct Case {
    bool pitch;     // the z axis tilted (else the x axis)
    int32_t angle;  // 65536 a turn
    int sign;       // the tilted axis' y: + or -
    int32_t speed, want;
  };
  const Case cases[] = {
      {false, 13500, +1, -8000, 2000 + 5000}, {false, 13500, +1, 8000, 13000},
      {false, 12000, +1, -8000, -8000},       {false, 13500, -1, 8000, -2000 - 5000},
      {false, 13500, -1, -8000, -13000},      {true, 13500, -1, -8000, 2000 + 5000},
      {true, 13500, +1, 8000, -2000 - 5000},  {true, 13500, +1, -8000, -13000},
      {true, 12000, +1, 8000, 8000},
  };
  for (const Case &c : cases) {
    const double r = c.angle * 2 * M_PI / 65536;
    const int32_t cs = static_cast<int32_t>(std::lround(4096 * std::cos(r)));
    const int32_t sn = c.sign * static_cast<int32_t>(std::lround(4096 * std::sin(r)));
    int32_t *m = t->kv.world.matrix.m;
    for (int i = 0; i < 9; i++) m[i] = 0;
    if (c.pitch) {
      m[0] = 4096, m[4] = cs, m[5] = -sn, m[7] = sn, m[8] = cs;  // z axis (0, sn, cs)
    } else {
      m[0] = cs, m[1] = sn, m[3] = -sn, m[4] = cs, m[8] = 4096;  // x axis (cs, sn, 0)
    }
    t->forward_accel = t->lateral_accel = 0;
    t->yaw_speed = 0;
    t->pitch_speed = c.pitch ? c.speed : 0;
    t->roll_speed = c.pitch ? 0 : c.speed;
    tank_update_rotation(t);
    const std::string what = std::string(c.pitch ? "pitch " : "roll ") + std::to_string(c.angle) + " y " +
                             std::to_string(c.sign) + " speed " + std::to_string(c.speed);
    EXPECT_EQ(c.pitch ? t->pitch_speed : t->roll_speed, c.want) << what;
    EXPECT_EQ(c.pitch ? t->roll_speed : t->pitch_speed, 0) << what;
  }
}

// ---- gravity in the air ------------------------------------------------------------------------------
// A tank with all four corners in the air: no ground pressure, and every corner's spring is
// driven by the gravity force alone, -75 x 65536 x dt (the spring's output is the force >> 14;
// the lift is twice the smaller of the paired sums). On low gravity the moon's pair applies,
// 1, 2 for a player and 1, 1 for the computer, halved again.
TEST(TankGravity, AllCornersInTheAirFallWithTheirGravity) {
  tank_race_start();
  const sMoonParams moon_was = moon_params;
  const int32_t low_was = low_gravity_option;
  moon_params.moongrav_mul = 1, moon_params.moongrav_shf = 2;
  moon_params.aimoongrav_mul = 1, moon_params.aimoongrav_shf = 1;
  const struct {
    bool player, low;
    int32_t lift;  // 4 x (force >> 14)
  } cases[] = {
      {true, false, -24000},  // -98304000 >> 14 = -6000 per corner
      {false, false, -24000},
      {true, true, -3000},   // a quarter, halved: -750 per corner
      {false, true, -6000},  // a half, halved: -1500
  };
  for (const auto &c : cases) {
    sTank *t = tank_data(c.player ? player_tanks[0] : tank_race_ai_tank());
    ASSERT_NE(t, nullptr);
    low_gravity_option = c.low ? 1 : 0;
    // High above the ground, level, the springs at rest.
    probe_ground(t);
    const int32_t delta = 200000 - t->corners[0].gap;
    t->parts[TANK_PART_LTRACK].position.y += delta;
    t->parts[TANK_PART_RTRACK].position.y += delta;
    for (sTrackCorner &k : t->corners) k.compression = k.compression_speed = 0;
    probe_ground(t);
    EXPECT_EQ(t->airborne_corners, 4);
    EXPECT_EQ(t->ground_pressure, 0);
    tank_suspension(t);
    EXPECT_EQ(t->support_lift, c.lift)
        << (c.player ? "player" : "computer") << (c.low ? ", low gravity" : "");
  }
  low_gravity_option = low_was;
  moon_params = moon_was;
}

// ---- the physics step --------------------------------------------------------------------------------
// The player's tank, heading along z, still turning nothing, with no forward drag and the
// throttle open (no hill roll), before the start; its ground speed along z is v.
void ready_to_step(sTank *t, int32_t v, int32_t raise) {
  t->parts[TANK_PART_BODY].matrix = fix_identity;
  t->phys_pos.y += raise;
  tank_place_parts(t);
  t->kv.velocity = {0, 0, v};
  t->yaw_speed = t->pitch_speed = t->roll_speed = 0;
  t->forward_drag = {0, 1, 30};
  t->throttle = 0x8000;
  t->brake = 0;
  t->racing = t->was_racing = 0;
  t->turbo_ms = t->turbo_power = 0;
  t->wheelspin = 0;
}

// A launch pushes the ground speed up by 512 a ms up to 315000, whatever the tracks do (here in
// the air, where they transfer nothing), and the launch speed decays by {75, 1, 12}: 315000 less
// 75 x 20, less (313500 x 20) >> 12.
TEST(TankPhysicsEdges, ALaunchAddsFiveHundredTwelveAMillisecondUpTo315000) {
  tank_race_start();
  const uint32_t id = player_tanks[0];
  sTank *t = tank_data(id);
  ASSERT_NE(t, nullptr);
  const struct {
    int32_t dt, launch, v, want_v, want_launch;
  } cases[] = {
      {20, 315000, 100000, 110240, 311970}, {10, 315000, 100000, 105120, -1},
      {20, 315000, 310000, 315000, 311970}, {20, 315000, 320000, 320000, 311970},
      {20, 0, 100000, 100000, 0},
  };
  for (const auto &c : cases) {
    game_frame_ms = c.dt;
    ready_to_step(t, c.v, 200000);
    t->launch_speed = c.launch;
    t->track_speed = c.launch;
    tank_tick(id, 0, 0);
    const std::string what = std::to_string(c.v) + " at " + std::to_string(c.dt) + " ms";
    EXPECT_EQ(t->airborne_corners, 4) << what;
    EXPECT_EQ(t->local_velocity.z, c.want_v) << what;
    if (c.want_launch >= 0) {
      EXPECT_EQ(t->launch_speed, c.want_launch) << what;
    }
    t->phys_pos.y -= 200000;
    t->launch_speed = 0;
  }
  game_frame_ms = DT;
}

// A local player's tank in a single race, below 300000 forward, not braking and without a
// launch, transfers up to twice the traction limit T (traction_limit x dt x the grip pair,
// averaged over the tracks); at 300000, braking or launching, T.
TEST(TankPhysicsEdges, TheTractionAssistStopsAt300000) {
  tank_race_start();
  const uint32_t id = player_tanks[0];
  sTank *t = tank_data(id);
  ASSERT_NE(t, nullptr);
  const int32_t traction_was = t->traction_limit;
  t->traction_limit = 40;
  const struct {
    int32_t v;
    bool brake;
    int32_t launch;
    int twice;  // 2: the assist, 1: plain
  } cases[] = {
      {299984, false, 0, 2}, {300000, false, 0, 1},      {100000, false, 0, 2},
      {100000, true, 0, 1},  {100000, false, 100000, 1},
  };
  for (const auto &c : cases) {
    ready_to_step(t, c.v, 0);
    t->brake = c.brake ? 0x100 : 0;
    t->launch_speed = c.launch;
    t->track_speed = c.v + 200000;  // well beyond any transfer
    tank_tick(id, 0, 0);
    ASSERT_EQ(t->airborne_corners, 0);
    auto grip = [](int32_t v, int32_t surface) {
      const sMulShf p = ground_surfaces[surface].grip;
      if (p.mul != 1) v *= p.mul;
      return v < 0 ? -(-v >> p.shf) : v >> p.shf;
    };
    const int32_t traction = (grip(40 * DT, t->surface_left) + grip(40 * DT, t->surface_right)) >> 1;
    ASSERT_GT(traction, 0);
    // With a launch the ground speed also gains 512 a ms.
    const int32_t launch_gain = c.launch ? 512 * DT : 0;
    EXPECT_EQ(t->local_velocity.z - c.v - launch_gain, c.twice * traction)
        << c.v << (c.brake ? " braking" : "") << (c.launch ? " launching" : "");
  }
  t->traction_limit = traction_was;
}

// A turbo's power pushes the ground speed by as much a second at every frame time: the push of
// one tick is the power times the frame time over 20 ms, like the ground drive it adds to (a
// push by tick made a turbo at 10 ms frames two and a half times as strong as at 25 ms ones).
TEST(TankPhysicsEdges, ATurboPushesAsMuchASecondAtEveryFrameTime) {
  tank_race_start();
  const uint32_t id = player_tanks[0];
  sTank *t = tank_data(id);
  ASSERT_NE(t, nullptr);
  // The forward speed after one tick at dt with the given turbo power, on the ground.
  auto after_tick = [&](int32_t dt, int32_t power) {
    game_frame_ms = dt;
    ready_to_step(t, 200000, 0);
    t->racing = t->was_racing = 1;
    t->throttle = 0;
    t->track_speed = 200000;
    t->turbo_ms = 4000;
    t->turbo_loss = 0;
    t->turbo_power = power;
    tank_tick(id, 0, 0);
    EXPECT_EQ(t->airborne_corners, 0) << dt;
    return t->local_velocity.z;
  };
  for (int32_t dt : {10, 20, 25, 50, 100}) {
    const int32_t plain = after_tick(dt, 0), pushed = after_tick(dt, 62000);
    EXPECT_EQ(pushed - plain, 62000 * dt / 20) << dt << " ms";
  }
  t->turbo_ms = t->turbo_power = 0;
  game_frame_ms = DT;
}

// A tank coasting through the air keeps its speed at every frame time, however far a long race
// has turned its axes off square (here 3.6%, as a race left a computer tank at 10 ms frames): its
// velocity is turned into the body's frame and back every tick, and axes off square stretch it a
// little each time, by tick, so that at 10 ms frames the speed ran away at 2% a tick (47 to 140
// units a second in 43 ticks). Two seconds held level in the air, the frame counter advancing
// as the main loop's does.
TEST(TankPhysicsEdges, ACoastingTankInTheAirKeepsItsSpeedAtEveryFrameTime) {
  tank_race_start();
  const uint32_t id = ai_tanks[0];
  sTank *t = tank_data(id);
  ASSERT_NE(t, nullptr);
  const sMatrix sheared{{4042, -402, 385, 455, 4045, -505, -484, 502, 4046}, {0, 0, 0}};
  const int32_t frame_was = clock_frame_count;
  const sVector start{-250475, 0, 546194};
  const double speed = std::hypot(start.x, start.z);
  for (int32_t dt : {10, 20, 25, 50, 100}) {
    game_frame_ms = dt;
    ready_to_step(t, 0, 200000);
    t->physics_on = 1;
    t->throttle = 0;
    t->parts[TANK_PART_BODY].matrix = sheared;
    tank_place_parts(t);
    t->kv.velocity = start;
    const int32_t height = t->phys_pos.y;
    clock_frame_count = 1000;
    double most = 0;
    for (int ms = 0; ms < 2000; ms += dt) {
      tank_tick(id, 0, 0);
      clock_frame_count++;
      ASSERT_EQ(t->airborne_corners, 4) << dt << " ms";
      most = std::max(most, std::hypot(t->kv.velocity.x, t->kv.velocity.z));
      t->kv.velocity.y = 0;
      t->phys_pos.y = height;
    }
    EXPECT_LT(most, speed * 1.04) << dt << " ms";
  }
  clock_frame_count = frame_was;
  t->parts[TANK_PART_BODY].matrix = fix_identity;
  tank_place_parts(t);
  t->kv.velocity = {0, 0, 0};
  game_frame_ms = DT;
}

// In the network modes a tank-to-tank collision changes both tanks' x and z velocities by only
// 624/1024 of what it does elsewhere (V2 + (v - V2) x 624 >> 10): the same collision is run in a
// single race and, from the same records, in a network race.
TEST(TankPhysicsEdges, NetworkModesKeep624Of1024OfATankToTankImpulse) {
  tank_race_start();
  const uint32_t ia = ai_tanks[0], ib = ai_tanks[1];
  ASSERT_TRUE(ia && ib);
  sTank *a = tank_data(ia), *b = tank_data(ib);
  const int mode_was = game_mode;
  const struct {
    int32_t dx, dz;  // where the other tank stands, from the moving one
  } cases[] = {{0, 2500}, {1500, 2000}, {-2000, 1000}};
  for (const auto &c : cases) {
    for (sTank *t : {a, b}) {
      t->parts[TANK_PART_BODY].matrix = fix_identity;
      t->kv.velocity = {0, 0, 0};
      t->yaw_speed = t->pitch_speed = t->roll_speed = 0;
      t->physics_on = 1;
      t->flags = 0;
    }
    b->phys_pos = {a->phys_pos.x + c.dx, a->phys_pos.y, a->phys_pos.z + c.dz};
    tank_place_parts(a);
    tank_place_parts(b);
    a->kv.velocity = {0, 0, 300000};
    static sAITankData saved_a, saved_b;
    std::memcpy(static_cast<void *>(&saved_a), object_data(ia), sizeof saved_a);
    std::memcpy(static_cast<void *>(&saved_b), object_data(ib), sizeof saved_b);
    const uint32_t seed = game_random_seed;
    sVector da[2], db[2];
    const int modes[2] = {GAME_MODE_SINGLE_RACE, GAME_MODE_NET_RACE};
    for (int m = 0; m < 2; m++) {
      std::memcpy(object_data(ia), static_cast<const void *>(&saved_a), sizeof saved_a);
      std::memcpy(object_data(ib), static_cast<const void *>(&saved_b), sizeof saved_b);
      game_random_seed = seed;
      game_mode = modes[m];
      tank_tick(ia, 0, 0);
      da[m] = a->tank_impulse;
      db[m] = b->kv.velocity;  // from standing
    }
    game_mode = mode_was;
    const std::string what = std::to_string(c.dx) + ", " + std::to_string(c.dz);
    ASSERT_NE(da[0].x | da[0].z, 0) << what << ": no collision";
    ASSERT_NE(db[0].x | db[0].z, 0) << what << ": no collision";
    EXPECT_EQ(da[1].x, (da[0].x * 624) >> 10) << what;
    EXPECT_EQ(da[1].z, (da[0].z * 624) >> 10) << what;
    EXPECT_EQ(db[1].x, (db[0].x * 624) >> 10) << what;
    EXPECT_EQ(db[1].z, (db[0].z * 624) >> 10) << what;
  }
}

// ---- the computer's tanks ----------------------------------------------------------------------------
// Stuck: the forward speed x frame time >> 14 is summed; once the measurement has run more than
// 1500 ms the tank is stuck when the sum is below 3072 either way, and both start again at 0. A
// recovery starts the measurement at -3500 (5000 ms to the next verdict), a blast at -3000.
TEST(TankAiEdges, TheStuckMeasurement) {
  tank_race_start();
  const uint32_t id = tank_race_ai_tank();
  sAITankData *a = ai(id);
  ASSERT_NE(a, nullptr);
  struct Case {
    int32_t start_ms, speed;
    int calls;
    bool stuck;
    int32_t ms, distance;  // after the calls
  };
  // 32768 x 20 >> 14 = 40 a frame: 3040 in 76 frames; 33600 gives 41 (3116), -33600 gives -42.
  const Case cases[] = {
      {0, 32768, 75, false, 1500, 3000}, {0, 32768, 76, true, 0, 0},      {0, 33600, 76, false, 0, 0},
      {0, -32768, 76, true, 0, 0},       {0, -33600, 76, false, 0, 0},    {-3500, 0, 250, false, 1500, 0},
      {-3500, 0, 251, true, 0, 0},       {-3000, 0, 225, false, 1500, 0}, {-3000, 0, 226, true, 0, 0},
  };
  for (const Case &c : cases) {
    a->flags &= ~AITANK_STUCK;
    a->stuck_ms = c.start_ms;
    a->stuck_distance = 0;
    for (int i = 0; i < c.calls; i++) {
      a->tank.local_velocity.z = c.speed;
      aitank_throttle(id);
    }
    const std::string what = std::to_string(c.speed) + " from " + std::to_string(c.start_ms) + " for " +
                             std::to_string(c.calls) + " frames";
    EXPECT_EQ((a->flags & AITANK_STUCK) != 0, c.stuck) << what;
    EXPECT_EQ(a->stuck_ms, c.ms) << what;
    EXPECT_EQ(a->stuck_distance, c.distance) << what;
  }
  a->flags &= ~AITANK_STUCK;
}

// Recovery with a reverse time T of 1600: full reverse below 5T/8 (1000 ms), still backwards
// below T, forwards from T; above 2T the tank is no longer stuck and measures again from -3500.
TEST(TankAiEdges, TheRecoveryTiming) {
  tank_race_start();
  const uint32_t id = tank_race_ai_tank();
  sAITankData *a = ai(id);
  ASSERT_NE(a, nullptr);
  const int32_t reverse_was = aitank_params.reverse_time;
  aitank_params.reverse_time = 1600;
  const struct {
    int calls;
    int32_t throttle;
    bool stuck;
    int32_t recovery_ms;
  } cases[] = {
      {1, -0xFFFF, true, 20},     {49, -0xFFFF, true, 980},  {50, -0x10000, true, 1000},
      {79, -0x10000, true, 1580}, {80, 0x10000, true, 1600}, {160, 0x10000, true, 3200},
      {161, 0x10000, false, 0},
  };
  for (const auto &c : cases) {
    a->flags |= AITANK_STUCK;
    a->recovery_ms = 0;
    a->stuck_ms = 700;
    a->stuck_distance = 900;
    for (int i = 0; i < c.calls; i++) aitank_unstick(id);
    const std::string what = std::to_string(c.calls) + " frames";
    EXPECT_EQ(a->tank.throttle, c.throttle) << what;
    EXPECT_EQ((a->flags & AITANK_STUCK) != 0, c.stuck) << what;
    EXPECT_EQ(a->recovery_ms, c.recovery_ms) << what;
    EXPECT_EQ(a->stuck_ms, c.stuck ? 700 : -3500) << what;
    EXPECT_EQ(a->stuck_distance, c.stuck ? 900 : 0) << what;
  }
  aitank_params.reverse_time = reverse_was;
  a->flags &= ~AITANK_STUCK;
}

// Activity by the distance from view 0's camera (world position / 8 against the camera, on x
// and z): below 8320 the full step; below 19200 the simplified step, off rails; from 19200 on
// rails and in rails mode.
TEST(TankAiEdges, ActivityDistances) {
  tank_race_start();
  const uint32_t id = tank_race_ai_tank();
  sAITankData *a = ai(id);
  ASSERT_NE(a, nullptr);
  struct Case {
    int32_t dx, dz;  // camera offset, renderer units
    bool physics_before;
    bool physics, rails, rails_mode, woke;
  };
  const Case cases[] = {
      {8319, 0, true, true, false, false, true},    {8320, 0, true, false, false, false, false},
      {0, -8320, true, false, false, false, false}, {10000, 0, true, false, false, false, false},
      {19199, 0, true, false, false, false, false}, {19200, 0, true, false, true, true, true},
      {0, 20000, true, false, true, true, true},    {8000, 8000, false, true, false, false, true},
  };
  const sVector cam_was = view_camera_pos[0];
  for (const Case &c : cases) {
    sTank *t = &a->tank;
    t->physics_on = c.physics_before ? 1 : 0;
    a->flags = AITANK_WOKE;
    const sVector p{t->kv.world.base.x, t->kv.world.base.y, t->kv.world.base.z};
    view_camera_pos[0] = {(p.x >> 3) - c.dx, p.y >> 3, (p.z >> 3) - c.dz};
    aitank_update_activity(id);
    const std::string what = std::to_string(c.dx) + ", " + std::to_string(c.dz);
    EXPECT_EQ(t->physics_on != 0, c.physics) << what;
    EXPECT_EQ((a->flags & AITANK_ON_RAILS) != 0, c.rails) << what;
    EXPECT_EQ((a->flags & AITANK_RAILS_MODE) != 0, c.rails_mode) << what;
    EXPECT_EQ((a->flags & AITANK_WOKE) != 0, c.woke) << what;
  }
  view_camera_pos[0] = cam_was;
}

// ---- back on the route ---------------------------------------------------------------------------------
// A relocated tank walks back along the waypoint list (the first wraps to the last), one waypoint
// passed less per step, past waypoints a Ufo holds; crossing back over the lap line loses a lap.
// When every waypoint is held it stays where it was, its count unchanged.
TEST(TankRelocate, WalksBackPastHeldWaypointsAndOverTheLapLine) {
  tank_race_start();
  ASSERT_NE(waypoint_list, nullptr);
  std::vector<uint32_t> wps;
  for (sListNode *n = waypoint_list->next; n != waypoint_list; n = n->next) {
    wps.push_back(static_cast<uint32_t>(n->data));
    ASSERT_NE(waypoint_data(wps.back()), nullptr);
    ASSERT_NE(waypoint_data(wps.back())->order, -1);  // every waypoint of the sample is on the route
  }
  const int n = static_cast<int>(wps.size());
  ASSERT_GE(n, 6);
  ASSERT_LT(waypoint_data(wps[0])->order, waypoint_data(wps[n - 1])->order);
  const bool own_list = !ufo_waypoints;
  if (own_list) ufo_waypoints = list_new();
  constexpr int ALL = -1;
  struct Case {
    int start;
    std::vector<int> held;  // ALL: every waypoint
    int want, passed, laps;
  };
  const Case cases[] = {
      {3, {}, 2, -1, 0},       {0, {}, n - 1, -1, -1},  // back over the lap line
      {3, {2}, 1, -2, 0},                               // past one a Ufo holds
      {1, {0}, n - 1, -2, -1},                          // past a held one and over the line
      {3, {ALL}, 3, 0, 0},                              // all held: stays put
  };
  const uint32_t id = tank_race_ai_tank();
  sTank *t = tank_data(id);
  ASSERT_NE(t, nullptr);
  for (const Case &c : cases) {
    list_clear(ufo_waypoints);
    for (int h : c.held) {
      if (h == ALL) {
        for (uint32_t w : wps) list_push_front(w, ufo_waypoints);
      } else {
        list_push_front(wps[h], ufo_waypoints);
      }
    }
    t->current_waypoint = wps[c.start];
    t->waypoints_passed = 40;
    t->laps_done = 2;
    const int32_t y = msg_send(id, MSG_RELOCATE);
    const std::string what = "from " + std::to_string(c.start);
    EXPECT_EQ(t->current_waypoint, wps[c.want]) << what;
    EXPECT_EQ(t->waypoints_passed, 40 + c.passed) << what;
    EXPECT_EQ(t->laps_done, 2 + c.laps) << what;
    const sBaseData &b = waypoint_data(wps[c.want])->kv.world.base;
    EXPECT_EQ(y, b.y) << what;
    EXPECT_EQ(t->phys_pos.x, b.x) << what;
    EXPECT_EQ(t->phys_pos.z, b.z) << what;
  }
  list_clear(ufo_waypoints);
  if (own_list) list_destroy(ufo_waypoints), ufo_waypoints = nullptr;
}

// ---- warp effect on take-over ---------------------------------------------------------------------------
// The player's tank under warp holds the newest of the four slots when the takeover tank drives
// on for it: the slot goes with it, and its warp running out frees that slot, not the oldest.
TEST(TankWarpTakeOver, TheTakeoverTankEndsThePlayersWarpSlot) {
  tank_race_start();
  harness_run_frames(200);  // the countdown is over
  ASSERT_NE(shadow_ai_tank, 0u);
  const uint32_t p1 = player_tanks[0];
  std::vector<uint32_t> others;
  for (uint32_t a : ai_tanks)
    if (a) others.push_back(a);
  ASSERT_GE(others.size(), 4u);
  for (int slot = 3; slot >= 0; slot--) stop_warp_effect(slot);  // all free, slot 0 next
  auto hit = [](uint32_t id, int32_t clock) {
    sTank *t = tank_data(id);
    t->warp_slot = -1;
    t->warp_ms = 0;
    clock_total_ms = clock;
    start_warp_effect(t);
    t->saved_sidegrip = t->sidegrip_fraction;
    t->warp_ms = 6000;
    return t->warp_slot;
  };
  EXPECT_EQ(hit(others[0], 1000), 0);
  EXPECT_EQ(hit(others[1], 1100), 1);
  EXPECT_EQ(hit(others[2], 1200), 2);
  EXPECT_EQ(hit(p1, 1300), 3);
  sTank *p = tank_data(p1);
  p->warp_ms = 6000;
  ai_take_over();
  ASSERT_EQ(player_tanks[0], shadow_ai_tank);
  sTank *k = tank_data(shadow_ai_tank);
  EXPECT_EQ(p->warp_slot, -1);
  EXPECT_EQ(k->warp_slot, 3);
  // Its last warp frame, through its own step.
  k->warp_ms = DT;
  tank_tick(shadow_ai_tank, 0, 0);
  EXPECT_EQ(k->warp_ms, 0);
  EXPECT_EQ(k->warp_slot, -1);
  // Slot 3 is free again: the next hit takes it and the oldest keeps its slot.
  EXPECT_EQ(hit(others[3], 1400), 3);
  EXPECT_EQ(tank_data(others[0])->warp_slot, 0);
  for (int slot = 0; slot < 4; slot++) stop_warp_effect(slot);
  for (uint32_t a : others) tank_data(a)->warp_slot = -1, tank_data(a)->warp_ms = 0;
}

// The slot handed over is the takeover tank's from then on: a fifth hit that takes it as the
// oldest leaves the takeover tank without one, and its warp running out stops nothing.
TEST(TankWarpTakeOver, ASlotTakenFromTheTakeoverTankIsNoLongerItsToStop) {
  tank_race_start();
  harness_run_frames(200);
  ASSERT_NE(shadow_ai_tank, 0u);
  const uint32_t p1 = player_tanks[0];
  std::vector<uint32_t> others;
  for (uint32_t a : ai_tanks)
    if (a) others.push_back(a);
  ASSERT_GE(others.size(), 5u);
  for (int slot = 3; slot >= 0; slot--) stop_warp_effect(slot);
  auto hit = [](uint32_t id, int32_t clock) {
    sTank *t = tank_data(id);
    t->warp_slot = -1;
    t->warp_ms = 0;
    clock_total_ms = clock;
    start_warp_effect(t);
    t->saved_sidegrip = t->sidegrip_fraction;
    t->warp_ms = 6000;
    return t->warp_slot;
  };
  EXPECT_EQ(hit(p1, 1000), 0);  // the oldest
  EXPECT_EQ(hit(others[0], 1100), 1);
  EXPECT_EQ(hit(others[1], 1200), 2);
  EXPECT_EQ(hit(others[2], 1300), 3);
  ai_take_over();
  ASSERT_EQ(player_tanks[0], shadow_ai_tank);
  sTank *k = tank_data(shadow_ai_tank);
  EXPECT_EQ(k->warp_slot, 0);
  EXPECT_EQ(hit(others[3], 1400), 0);  // taken from the takeover tank
  EXPECT_EQ(k->warp_slot, -1);
  k->warp_ms = DT;
  tank_tick(shadow_ai_tank, 0, 0);
  EXPECT_EQ(k->warp_ms, 0);
  // Slot 0 still runs for others[3]: the next hit takes the oldest, slot 1.
  EXPECT_EQ(hit(others[4], 1500), 1);
  EXPECT_EQ(tank_data(others[3])->warp_slot, 0);
  EXPECT_EQ(tank_data(others[0])->warp_slot, -1);
  for (int slot = 0; slot < 4; slot++) stop_warp_effect(slot);
  for (uint32_t a : others) tank_data(a)->warp_slot = -1, tank_data(a)->warp_ms = 0;
}

}  // namespace

namespace {

// ---- positions at the ends of the range -------------------------------------------------------------
// World positions wrap in 32 bits: a pair straddling the ends of the range is as near as anywhere
// else, so the point halfway between two positions lies between them, not across the world.
TEST(TankWrap, TheMidpointLiesBetweenThePointsTheShortWayRound) {
  constexpr int32_t MAX = INT32_MAX, MIN = INT32_MIN;
  const struct {
    int32_t a, b, mid;
  } cases[] = {{10, 20, 15},
               {20, 10, 15},
               {-7, 7, 0},
               {MAX - 100, MIN + 100, MAX},
               {MIN + 100, MAX - 100, MIN},
               {MAX, MAX - 2, MAX - 1},
               {MIN + 1, MAX - 1, MIN}};
  for (const auto &c : cases) EXPECT_EQ(midpoint(c.a, c.b), c.mid) << c.a << " " << c.b;
}

// Two tanks approach when the distance between them shrinks over one tick, measured the short
// way round: across the ends of the range as in the middle of it. Tank a moves at 100 a tick
// along one axis (velocity 81920 over 20 ms); b stands still.
TEST(TankWrap, TanksApproachAcrossTheEndsOfTheRange) {
  constexpr int32_t MAX = INT32_MAX, MIN = INT32_MIN, V = 81920;
  const struct {
    const char *what;
    int axis;  // 0 x, 2 z
    int32_t a, velocity, b;
    int approaching;
  } cases[] = {
      {"towards b over the end", 0, MAX - 1000, V, MIN + 1000, 1},
      {"away from b over the end", 0, MAX - 1000, -V, MIN + 1000, 0},
      {"crossing the end this tick", 0, MAX - 10, V, MIN + 1000, 1},
      {"z, towards b over the low end", 2, MIN + 500, -V, MAX - 500, 1},
      {"z, away from b over the low end", 2, MIN + 500, V, MAX - 500, 0},
      {"mid-range, towards", 0, 0, V, 5000, 1},
      {"mid-range, away", 0, 0, -V, 5000, 0},
  };
  const int32_t saved = game_frame_ms;
  game_frame_ms = DT;
  for (const auto &c : cases) {
    static sTank a, b;
    a = sTank{};
    b = sTank{};
    int32_t sVector::*axis = c.axis == 0 ? &sVector::x : &sVector::z;
    a.phys_pos.*axis = c.a;
    a.kv.velocity.*axis = c.velocity;
    b.phys_pos.*axis = c.b;
    EXPECT_EQ(tanks_approaching(&a, &b), c.approaching) << c.what;
    // The question is the same seen from the other tank.
    EXPECT_EQ(tanks_approaching(&b, &a), c.approaching) << c.what << " (from b)";
  }
  game_frame_ms = saved;
}

}  // namespace
