// Tanks on the sample course, through the race harness (the scene is not drawn): a demo race
// against the tuning targets, repeatability, other frame times, the takeover at the finish, and
// the slope and ground-edge cases.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/clock.h"
#include "core/controls.h"
#include "core/param.h"
#include "core/world.h"
#include "game/classes.h"
#include "game/level.h"
#include "game/mainloop.h"
#include "game/options.h"
#include "game/race.h"
#include "game/session.h"
#include "game/waypoint.h"
#include "graphics/render.h"
#include "graphics/shape.h"
#include "tanks/aiprofile.h"
#include "tanks/tank.h"
#include "tests/support/fatal_trap.h"
#include "tests/support/race_harness.h"
#include "tests/support/tank_stats.h"
#include "tools/sample/sample.h"

namespace {

constexpr int64_t DEMO_RACE_MAX_FRAMES = 30000;

// Starts a race the way the menus do, seeded the same each time, through the null driver (no
// test here looks at a picture).
void start_race(bool demo, int frame_ms = 20) {
  sHarnessConfig config;
  config.frame_ms = frame_ms;
  config.seed = 7;
  config.draw = false;
  harness_start(config);  // a later start in the same process goes back to the menus
  demo_mode = demo ? 1 : 0;
  harness_start_race("england", GAME_MODE_SINGLE_RACE, 0, 1);
  // Not even the null driver's scene: the race's frames cost only the game's own work.
  render_custom_hook = [] {};
  render_overlay_hook = nullptr;
}

sTank *demo() { return demo_tank ? tank_data(demo_tank) : nullptr; }

// The state of every race tank folded into one number.
uint64_t race_hash() {
  uint64_t h = 1469598103934665603ull;
  auto mix = [&h](int32_t v) {
    h ^= static_cast<uint32_t>(v);
    h *= 1099511628211ull;
  };
  for (uint32_t id : race_tanks) {
    const sTank *t = id ? tank_data(id) : nullptr;
    if (!t) continue;
    for (int32_t v : {t->phys_pos.x, t->phys_pos.y, t->phys_pos.z, t->kv.velocity.x, t->kv.velocity.y,
                      t->kv.velocity.z, t->track_speed, t->yaw_speed, t->pitch_speed, t->roll_speed,
                      t->progress, static_cast<int32_t>(t->laps_done)})
      mix(v);
    for (int32_t v : t->kv.world.matrix.m) mix(v);
  }
  return h;
}

TEST(TankRace, DemoRaceMeetsTheTuningTargets) {
  start_race(true, 25);
  ASSERT_NE(demo(), nullptr);
  sTankStatsRun run;
  run.frame_ms = 25;
  harness_run_until(
      [&] {
        run.sample();
        return demo() && demo()->laps_done >= 3;
      },
      DEMO_RACE_MAX_FRAMES);
  SCOPED_TRACE(run.report());
  ASSERT_GE(demo()->laps_done, 3);
  int tanks = 0;
  for (int slot = 0; slot < TANK_STATS_SLOTS; slot++) {
    const sTankStats &s = run.tanks[slot];
    if (!s.id) continue;
    tanks++;
    EXPECT_GE(s.laps, 2) << "slot " << slot;
    const double speed = run.lap_speed(slot);
    EXPECT_GE(speed, 11.0) << "slot " << slot;
    EXPECT_LE(speed, 20.0) << "slot " << slot;
    if (s.frames_racing > 0) {
      EXPECT_LT(double(s.frames_off_road) / double(s.frames_racing), 0.05) << "slot " << slot;
    }
    EXPECT_EQ(s.stuck_on_clean_lap, 0) << "slot " << slot;
  }
  EXPECT_EQ(tanks, 8);
}

TEST(TankRace, TwoRunsGiveBitIdenticalStates) {
  start_race(true);
  harness_run_frames(1500);
  const uint64_t first = race_hash();
  start_race(true);
  harness_run_frames(1500);
  EXPECT_EQ(race_hash(), first);
}

// A race starts in its own weather whatever the last one ended in: the player's tank and the
// demo tank (which drives view 0's weather) set it in their first step.
TEST(TankRace, FirstStepSetsTheWeatherWhateverTheLastRaceLeft) {
  for (const bool demo : {false, true}) {
    SCOPED_TRACE(demo ? "demo tank" : "player's tank");
    sHarnessConfig config;
    config.seed = 7;
    config.draw = false;
    harness_start(config);
    demo_mode = demo ? 1 : 0;
    harness_start_race("england", GAME_MODE_SINGLE_RACE, 0, 1);
    const int32_t w = waypoint_weather_at(0);
    ASSERT_NE(w, -1);
    const int expected = (w & 1) ? 1 : (w & 2) ? 2 : 0;
    // The last race's weather, other than this one's start.
    set_weather(0, expected == 1 ? 2 : 1, 300, 0);
    render_custom_hook = [] {};
    harness_run_frames(3);
    EXPECT_EQ(weather_kind, expected);
  }
}

// How far off square the race tanks' body axes are: the largest dot product of two of a tank's
// axes, over 4096 x 4096.
double worst_skew() {
  double worst = 0;
  for (uint32_t id : race_tanks) {
    const sTank *t = id ? tank_data(id) : nullptr;
    if (!t) continue;
    const int32_t *m = t->parts[TANK_PART_BODY].matrix.m;
    for (int i = 0; i < 3; i++)
      for (int j = i + 1; j < 3; j++) {
        const double d = double(m[3 * i]) * m[3 * j] + double(m[3 * i + 1]) * m[3 * j + 1] +
                         double(m[3 * i + 2]) * m[3 * j + 2];
        worst = std::max(worst, std::fabs(d) / 4096 / 4096);
      }
  }
  return worst;
}

// Frames until every AI tank has a lap (0 when one has none by max); *skew gets the worst
// worst_skew of those frames.
int frames_until_ai_lap(int max, double *skew) {
  *skew = 0;
  return harness_run_until(
      [skew] {
        *skew = std::max(*skew, worst_skew());
        for (uint32_t id : ai_tanks) {
          const sTank *t = id ? tank_data(id) : nullptr;
          if (t && t->laps_done < 2) return false;
        }
        return true;
      },
      max);
}

// Every computer tank laps at short and long frames, and no tank's axes drift off square on the
// way (axes a few per cent off square stretched a tank's velocity every tick: at 10 ms frames
// tanks ran away in the air past their gates).
TEST(TankRace, AiTanksLapAtShortAndLongFrames) {
  for (int ms : {10, 100}) {
    start_race(true, ms);
    // Two crossings of the lap gate: the start and one whole lap.
    const int max = 400000 / ms;
    double skew = 0;
    EXPECT_LT(frames_until_ai_lap(max, &skew), max) << ms << " ms";
    EXPECT_LT(skew, 0.005) << ms << " ms";
  }
}

TEST(TankRace, PlayerFinishingHandsOverToTheTakeoverTank) {
  start_race(false);
  harness_run_frames(200);  // the countdown is over
  const uint32_t p1 = player_tanks[0];
  ASSERT_NE(p1, 0u);
  ASSERT_NE(shadow_ai_tank, 0u);
  sTank *t = tank_data(p1);
  ASSERT_NE(t, nullptr);
  ASSERT_EQ(t->racing, 1);
  t->laps_done = 3;
  harness_run_frames(1);
  EXPECT_EQ(player_tanks[0], shadow_ai_tank);
  EXPECT_EQ(race_tanks[0], shadow_ai_tank);
  EXPECT_EQ(t->racing, 0);
  sTank *k = tank_data(shadow_ai_tank);
  ASSERT_NE(k, nullptr);
  EXPECT_EQ(k->takeover, 1);
  EXPECT_EQ(k->is_player, 1);
  EXPECT_EQ(race_running, 0);
  // The takeover tank drives on.
  const sVector p = k->phys_pos;
  harness_run_frames(100);
  const sVector d{k->phys_pos.x - p.x, 0, k->phys_pos.z - p.z};
  EXPECT_GT(std::abs(d.x) + std::abs(d.z), 10 * 1024);
}

// ---- slopes and edges ----------------------------------------------------------------------------
// The player's tank alone on the course, put at a point facing a heading, racing, no input.
sTank *place_alone(int32_t x, int32_t z, int32_t heading) {
  for (uint32_t id : ai_tanks)
    if (id) world_schedule_deactivate(id);
  harness_run_frames(200);
  sTank *t = tank_data(player_tanks[0]);
  const sAngles a{0, heading, 0};
  fix_mat_from_angles(&t->parts[TANK_PART_BODY].matrix, &a);
  t->phys_pos = {x, 20000, z};
  t->kv.velocity = {0, 0, 0};
  t->track_speed = t->yaw_speed = t->pitch_speed = t->roll_speed = 0;
  msg_send(player_tanks[0], MSG_PLACE_TANK);
  harness_run_frames(100);  // settles on the ground
  return t;
}

// Ground distance moved in 10 s with the given key held (0 none).
double moved_in_ten_seconds(sTank *t, int vk) {
  const sVector p = t->phys_pos;
  if (vk) harness_key(vk, true);
  harness_run_frames(500);
  if (vk) harness_key(vk, false);
  const double dx = t->phys_pos.x - p.x, dz = t->phys_pos.z - p.z;
  return std::sqrt(dx * dx + dz * dz) / 1024.0;
}

// The forward distance moved in 10 s (negative: backwards).
double forward_in_ten_seconds(sTank *t) {
  const sVector p = t->phys_pos;
  harness_run_frames(500);
  sVector d{t->phys_pos.x - p.x, 0, t->phys_pos.z - p.z};
  const int32_t *m = t->kv.world.matrix.m;
  return (double(d.x) * m[6] + double(d.z) * m[8]) / 4096.0 / 1024.0;
}

constexpr int32_t SLOPE_X = 520 * 1024, SLOPE_Z = 200 * 1024;  // on the 1-in-4 grass beyond 448

TEST(TankSlope, FacingUpRollsBackFacingDownRollsOn) {
  start_race(false);
  // Heading 0xC000 faces +x, up the slope; 0x4000 faces down it.
  sTank *t = place_alone(SLOPE_X, SLOPE_Z, 0xC000);
  EXPECT_LT(forward_in_ten_seconds(t), -1.0);
  t = place_alone(SLOPE_X, SLOPE_Z, 0x4000);
  EXPECT_GT(forward_in_ten_seconds(t), 1.0);
}

TEST(TankSlope, AcrossOrBrakingItStays) {
  start_race(false);
  sTank *t = place_alone(SLOPE_X, SLOPE_Z, 0);  // facing +z, across the slope
  EXPECT_LT(moved_in_ten_seconds(t, 0), 1.0);
  // Braking from standstill: the handbrake is held from before the tank is put down.
  const int handbrake = controls_keys[15];
  ASSERT_NE(handbrake, 0);
  harness_key(handbrake, true);
  t = place_alone(SLOPE_X, SLOPE_Z, 0xC000);
  EXPECT_LT(moved_in_ten_seconds(t, 0), 1.0);
  harness_key(handbrake, false);
}

TEST(TankSlope, ATankAtTheGroundsEdgeIsTurnedBack) {
  start_race(false);
  // Near the west edge of the ground (-32 units), driving out of it.
  sTank *t = place_alone(-20 * 1024, SLOPE_Z, 0x4000);
  const int accelerate = controls_keys[5];
  ASSERT_NE(accelerate, 0);
  harness_key(accelerate, true);
  harness_run_frames(300);
  harness_key(accelerate, false);
  EXPECT_GT(t->phys_pos.x, -32 * 1024);
}

// Beside each wall of the course's ground the player's tank stands at an angle to the wall, its
// nose turned away from it and a rear corner over the ground's edge, as a tank pushed against the
// wall is; at full throttle it drives off. (Two walls that a tank on the course's ground did not
// meet as walls once held it there: a corner over the edge with no wall near had its velocity
// turned back each frame, and the tank stayed where it was for good.)
TEST(TankSlope, ATankAtAnAngleToAWallDrivesOff) {
  constexpr int32_t LO = -32 * 1024, HI = 608 * 1024, NEAR = 2600, MID = 200 * 1024;
  const struct {
    const char *wall;
    int32_t x, z, heading;  // half way between along the wall and away from it
  } cases[] = {{"south", MID, LO + NEAR, 0xE000},
               {"north", MID, HI - NEAR, 0x6000},
               {"west", LO + NEAR, MID, 0xA000},
               {"east", HI - NEAR, MID, 0x2000}};
  start_race(false);
  const int accelerate = controls_keys[5];
  ASSERT_NE(accelerate, 0);
  for (const auto &c : cases) {
    sTank *t = place_alone(c.x, c.z, c.heading);
    EXPECT_GT(moved_in_ten_seconds(t, accelerate), 40.0) << "the " << c.wall << " wall";
  }
}

// Driven from the infield grass into the sample course's pond, the player's tank splashes once as
// it reaches the water: drops rise from the water's surface, and while it stays on the level
// water it does not splash again.
TEST(TankSplash, DrivenIntoThePondItSplashesOnce) {
  start_race(false);
  const int32_t pond_x = static_cast<int32_t>(sample_plan(36) * 1024), z = 200 * 1024;
  sTank *t = place_alone(pond_x - 60 * 1024, z, 0xC000);  // facing +x, toward the pond
  ASSERT_EQ(t->ground_extra_valid, 0);
  ASSERT_EQ(t->splash_active, 0);
  const int accelerate = controls_keys[5];
  ASSERT_NE(accelerate, 0);
  harness_key(accelerate, true);
  int starts = 0, frames_on_water = 0;
  int32_t entry_x = 0;
  for (int i = 0; i < 600 && t->phys_pos.x < pond_x + 60 * 1024; i++) {
    const int32_t timer = t->splash_timer;
    harness_run_frames(1);
    if (t->ground_extra_valid) frames_on_water++;
    if (t->splash_timer == 500 && timer != 500) {
      starts++;
      if (!entry_x) entry_x = t->phys_pos.x;
      EXPECT_EQ(t->splash_active, 1);
    }
  }
  harness_key(accelerate, false);
  EXPECT_GT(frames_on_water, 10);
  EXPECT_EQ(starts, 1);
  // The splash starts as the front corners reach the pond's edge, the body still short of it.
  EXPECT_GE(entry_x, pond_x - 8 * 1024);
  EXPECT_LT(entry_x, pond_x);
}

// The lake holds a tank back. Driven in flat out, the player's tank sinks to its hull and loses
// speed; standing in it, a tank gets under way at a fraction of its pace on land; and it always
// wades out (the water's drag stays below the weakest tracks' grip there, so no tank is trapped).
TEST(TankWater, DrivenIntoTheLakeATankSinksAndSlows) {
  start_race(false);
  const int32_t pond_x = static_cast<int32_t>(sample_plan(36) * 1024), z = 200 * 1024;
  sTank *t = place_alone(pond_x - 80 * 1024, z, 0xC000);  // facing +x, toward the pond
  const int32_t land_y = t->phys_pos.y;
  const int accelerate = controls_keys[5];
  harness_key(accelerate, true);
  harness_run_until([t] { return t->ground_extra_valid != 0; }, 1000);
  ASSERT_NE(t->ground_extra_valid, 0);
  const int32_t entry_speed = t->kv.velocity.x;
  EXPECT_GT(entry_speed, 250000);
  harness_run_frames(250);  // 5 s in the water
  harness_key(accelerate, false);
  ASSERT_NE(t->ground_extra_valid, 0);
  EXPECT_LT(t->kv.velocity.x, entry_speed * 17 / 20);
  EXPECT_LT(t->phys_pos.y, land_y - 768);  // sunk to its hull
}

TEST(TankWater, StandingInTheLakeATankGetsUnderWaySlowlyAndWadesOut) {
  start_race(false);
  const int32_t west = static_cast<int32_t>(sample_plan(36) * 1024);
  const int32_t east = static_cast<int32_t>(sample_plan(64) * 1024), z = 200 * 1024;
  const int accelerate = controls_keys[5];
  // 5 s from standing, on the grass west of the lake, then in the lake's middle.
  sTank *t = place_alone(west - 60 * 1024, z, 0xC000);
  harness_key(accelerate, true);
  harness_run_frames(250);
  harness_key(accelerate, false);
  const int32_t on_land = t->kv.velocity.x;
  t = place_alone((west + east) / 2, z, 0xC000);
  ASSERT_NE(t->ground_extra_valid, 0);
  harness_key(accelerate, true);
  harness_run_frames(250);
  const int32_t in_water = t->kv.velocity.x;
  EXPECT_GT(in_water, 0);
  EXPECT_LT(in_water, on_land / 3);
  const int frames = harness_run_until([&] { return t->phys_pos.x > east + 12 * 1024; }, 3000);
  harness_key(accelerate, false);
  EXPECT_LT(frames, 3000);
  EXPECT_EQ(t->ground_extra_valid, 0);
}

}  // namespace

namespace {

// ---- the Tank's reactions ------------------------------------------------------------------------
sShellHit side_hit(const sTank *t, int32_t nx, int32_t lever_y) {
  sShellHit h{};
  h.velocity = {50000, 0, 0};
  h.normal = {nx, 0, 0};
  h.lever = {0, lever_y, 500};
  h.point_world = {t->parts[TANK_PART_BODY].position.x - 1000, t->parts[TANK_PART_BODY].position.y,
                   t->parts[TANK_PART_BODY].position.z + 1000};
  h.spin = h.yaw = h.push = h.slow = {1, 0};
  h.kind = SHELL_NORMAL;
  return h;
}

TEST(TankHandlers, ShellHitsCountToTenAndDentOncePerQuadrant) {
  start_race(false);
  harness_run_frames(200);
  const uint32_t id = player_tanks[0];
  sTank *t = tank_data(id);
  ASSERT_NE(t, nullptr);
  ASSERT_NE(t->parts[TANK_PART_BODY].copy_handle, 0u);  // a local player's body is its own copy
  sShellHit h = side_hit(t, -4096, 0);                  // the left face, low: the body
  const sMeshVertex *v = shape_vertices(t->parts[TANK_PART_BODY].shape);
  for (int i = 0; i < 12; i++) msg_send1(id, MSG_SHELL_HIT, msg_arg(&h));
  EXPECT_EQ(t->parts[TANK_PART_BODY].hits[1], 10);
  EXPECT_EQ(t->body_hits_max, 10);
  EXPECT_EQ(t->body_hit_face, 1);
  int dented = 0;
  for (uint8_t q : t->body_dented) dented += q;
  EXPECT_EQ(dented, 1);
  const sMeshVertex after = v[t->body_dent_vertex[0]];
  msg_send1(id, MSG_SHELL_HIT, msg_arg(&h));
  EXPECT_EQ(v[t->body_dent_vertex[0]].x, after.x);
  // A high hit counts on the turret.
  h = side_hit(t, 4096, 2000);
  msg_send1(id, MSG_SHELL_HIT, msg_arg(&h));
  EXPECT_EQ(t->parts[TANK_PART_TURRET].hits[0], 1);
  EXPECT_EQ(t->shake, 128);
}

// A tank set up again copies its own parts from the shared originals, never from its dented
// copies, which are no loaded shapes ("Trying to copy a copy"): the originals stay loaded and
// undented, the new copies are whole again, and after the takeover the next course loads.
TEST(TankHandlers, ATankSetUpAgainCopiesItsPartsFromTheSharedOriginals) {
  start_race(false);
  harness_run_frames(200);
  const uint32_t id = player_tanks[0];
  sTank *t = tank_data(id);
  ASSERT_NE(t, nullptr);
  const sShapeMesh *original = load_shape_mesh(t->parts[TANK_PART_BODY].name, tank_root);
  ASSERT_NE(original, nullptr);
  const std::vector<sMeshVertex> whole(shape_vertices(original),
                                       shape_vertices(original) + original->vertex_count);
  const sShellHit h = side_hit(t, -4096, 0);
  for (int i = 0; i < 3; i++) msg_send1(id, MSG_SHELL_HIT, msg_arg(&h));
  const sShapeMesh *dented = t->parts[TANK_PART_BODY].shape;
  ASSERT_NE(dented, original);
  ASSERT_NE(std::memcmp(shape_vertices(dented), whole.data(), whole.size() * sizeof(sMeshVertex)), 0);

  fatal_trap_install();
  EXPECT_EQ(fatal_text_of([&] { msg_send1(id, MSG_LOAD_TANK, msg_arg(tank_file_p1)); }), "");
  for (int part : {TANK_PART_BODY, TANK_PART_TURRET, TANK_PART_GUN}) {
    SCOPED_TRACE(part);
    EXPECT_NE(t->parts[part].copy_handle, 0u);
    EXPECT_NE(t->parts[part].shape, load_shape_mesh(t->parts[part].name, tank_root));
  }
  EXPECT_EQ(load_shape_mesh(t->parts[TANK_PART_BODY].name, tank_root), original);
  EXPECT_EQ(std::memcmp(shape_vertices(original), whole.data(), whole.size() * sizeof(sMeshVertex)), 0);
  EXPECT_EQ(std::memcmp(shape_vertices(t->parts[TANK_PART_BODY].shape), whole.data(),
                        whole.size() * sizeof(sMeshVertex)),
            0);

  // The takeover tank shares the player's copies; the next course frees and copies afresh.
  t->laps_done = 3;
  harness_run_frames(1);
  ASSERT_EQ(player_tanks[0], shadow_ai_tank);
  EXPECT_EQ(fatal_text_of([] {
              start_race(false);
              harness_run_frames(2);
            }),
            "");
  fatal_trap_remove();
  ASSERT_NE(player_tanks[0], 0u);
  EXPECT_NE(tank_data(player_tanks[0])->parts[TANK_PART_BODY].copy_handle, 0u);
}

TEST(TankHandlers, BlastsByKindAndDistance) {
  start_race(false);
  harness_run_frames(200);
  sTank *t = tank_data(ai_tanks[0]);
  ASSERT_NE(t, nullptr);
  struct {
    int kind;
    int32_t distance;
    bool kicks;
  } cases[] = {{0, 7168, false}, {0, 7167 - 512, true}, {1, 20480, false}, {1, 5000, true}};
  for (auto &c : cases) {
    t->kv.velocity = {0, 0, 0};
    const sVector p{t->phys_pos.x + c.distance, t->phys_pos.y, t->phys_pos.z};
    msg_send2(ai_tanks[0], MSG_BLAST, msg_arg(&p), c.kind);
    const bool moved = t->kv.velocity.x != 0 || t->kv.velocity.z != 0;
    EXPECT_EQ(moved, c.kicks) << c.kind << " at " << c.distance;
  }
}

TEST(TankHandlers, MineBlastRollStaysWithinItsBounds) {
  start_race(false);
  harness_run_frames(200);
  sTank *t = tank_data(ai_tanks[0]);
  ASSERT_NE(t, nullptr);
  for (int32_t dx : {-3000, -10, 0, 10, 3000, 200000}) {
    t->roll_speed = 0;
    const sVector m{t->kv.world.base.x + dx, t->kv.world.base.y, t->kv.world.base.z + 500};
    msg_send1(ai_tanks[0], MSG_MINE_BLAST, msg_arg(&m));
    EXPECT_GE(std::abs(t->roll_speed), 800000) << dx;
    EXPECT_LE(std::abs(t->roll_speed), 1200000) << dx;
  }
}

TEST(TankHandlers, FiringDuringTheCooldownDoesNothingAndAmmoStopsAtZero) {
  start_race(false);
  harness_run_frames(200);
  const uint32_t id = player_tanks[0];
  sTank *t = tank_data(id);
  ASSERT_NE(t, nullptr);
  t->fire_cooldown = 500;
  msg_send(id, MSG_FIRE);
  EXPECT_EQ(t->fire_cooldown, 500);
  t->fire_cooldown = 0;
  t->weapon = POWERUP_MINE;
  t->ammo = 0;  // the pick-up default: nothing to spend
  msg_send(id, MSG_FIRE);
  EXPECT_EQ(t->ammo, 0);
  EXPECT_EQ(t->weapon, POWERUP_NONE);
  EXPECT_EQ(t->fire_cooldown, 300);
  t->fire_cooldown = 0;
  t->weapon = POWERUP_QMARK;
  t->ammo = 2;
  msg_send(id, MSG_FIRE);
  EXPECT_EQ(t->weapon, POWERUP_QMARK);  // the question mark stays held
  EXPECT_EQ(t->ammo, 2);
}

TEST(TankPlayer, DrivingTheWrongWayWarns) {
  start_race(false);
  harness_run_frames(200);
  for (uint32_t id : ai_tanks)
    if (id) world_schedule_deactivate(id);
  const uint32_t id = player_tanks[0];
  auto *p = static_cast<sPlyrTankData *>(object_data(id));
  sTank *t = &p->tank;
  // Turn the tank round on the start straight and drive.
  fix_mat_rotate_y(&t->parts[TANK_PART_BODY].matrix, 0x8000);
  msg_send(id, MSG_PLACE_TANK);
  const int accelerate = controls_keys[5];
  harness_key(accelerate, true);
  const int frames = harness_run_until([p] { return p->wrong_way_state == 2; }, 1000);
  harness_key(accelerate, false);
  EXPECT_LT(frames, 1000);
  EXPECT_EQ(p->wrong_way_state, 2);
}

}  // namespace

namespace {

TEST(TankAi, AnEighthAiTankIsFatal) {
  start_race(false);
  ASSERT_EQ(ai_tank_count, 7);
  const uint32_t id = new_object(aitank_class);
  ASSERT_NE(id, 0u);
  sParamBlock block;
  param_clear(&block);
  fatal_trap_install();
  const std::string text = fatal_text_of([&] { msg_send1(id, MSG_PARAMS, msg_arg(&block)); });
  fatal_trap_remove();
  EXPECT_EQ(text, "Too many AI tanks");
  EXPECT_EQ(ai_tank_count, 7);
}

TEST(TankAi, ExplosionsWithoutARangeAreNotNoticed) {
  start_race(false);
  harness_run_frames(50);
  auto *a = static_cast<sAITankData *>(object_data(ai_tanks[0]));
  ASSERT_NE(a, nullptr);
  static sAIProfile zero_range;
  zero_range = *a->profile;
  zero_range.awareness_expl_maxdist = 0;
  sAIProfile *const saved = a->profile;
  a->profile = &zero_range;
  a->flags &= ~AITANK_ON_RAILS;
  a->awareness = 0;
  aitank_notice_explosion(&a->tank.phys_pos, 0);
  EXPECT_EQ(a->awareness, 0);
  a->profile = saved;
  aitank_notice_explosion(&a->tank.phys_pos, 0);
  EXPECT_GT(a->awareness, 0);
}

TEST(TankAi, ModelsTakeEachCopyOnceThenAnyFree) {
  start_race(false);
  // The seven AI tanks and player 1 use eight copies of the four models: every slot is taken.
  int used = 0;
  for (auto &m : ai_model_slots)
    for (int c : m) used += c;
  EXPECT_EQ(used, 8);
  EXPECT_EQ(ai_models_created, 7);
  for (uint32_t id : ai_tanks) {
    const sTank *t = tank_data(id);
    ASSERT_NE(t, nullptr);
    EXPECT_GE(t->tank_number, 1);
    EXPECT_LE(t->tank_number, 4);  // bronze models 0..3
  }
}

// The model choice by its table: a draw 0..99 takes the first model whose threshold (for the
// class and the number of AI tanks made so far) is above it, and that model's first free copy; a
// model with both copies taken means another draw; after 100 draws the first free copy in model
// order. The draws come from race_random, seeded per case so that the first draws are known.
TEST(TankAi, ModelChoiceFollowsTheThresholdTableAndFallsBackAfterAHundredDraws) {
  struct Case {
    int vclass, created;
    std::vector<std::pair<int, int>> taken;  // (model, copy) already used
    std::vector<int> lead;                   // the wanted first draws; empty: see avoid
    std::vector<int> avoid;                  // draws that all of the first 100 must miss
    int model, copy, draws;                  // expected choice and draws used
  };
  const Case cases[] = {
      // Bronze, first AI tank: thresholds 85 90 95 100.
      {0, 0, {}, {84}, {}, 0, 0, 1},
      {0, 0, {}, {85}, {}, 1, 0, 1},
      {0, 0, {}, {94}, {}, 2, 0, 1},
      {0, 0, {}, {95}, {}, 3, 0, 1},
      {0, 0, {{0, 0}}, {10}, {}, 0, 1, 1},              // copy 0 taken: copy 1
      {0, 0, {{0, 0}, {0, 1}}, {10, 87}, {}, 1, 0, 2},  // both taken: a second draw
      // Bronze, seventh AI tank: 20 60 80 100.
      {0, 6, {}, {59}, {}, 1, 0, 1},
      {0, 6, {}, {60}, {}, 2, 0, 1},
      // Silver, first: 1 2 5 100; third: 10 20 30 100.
      {1, 0, {}, {0}, {}, 0, 0, 1},
      {1, 0, {}, {1}, {}, 1, 0, 1},
      {1, 0, {}, {4}, {}, 2, 0, 1},
      {1, 2, {}, {29}, {}, 2, 0, 1},
      {1, 2, {}, {30}, {}, 3, 0, 1},
      // Gold, first: 1 96 98 100; last row: 30 50 90 100.
      {2, 0, {}, {95}, {}, 1, 0, 1},
      {2, 0, {}, {97}, {}, 2, 0, 1},
      {2, 6, {}, {89}, {}, 2, 0, 1},
      {2, 6, {}, {90}, {}, 3, 0, 1},
      // Gold, first: only model 0 copy 1 and model 3 copy 0 free, and no draw of 0, 98 or 99
      // among the 100: the first free copy in model order.
      {2, 0, {{0, 0}, {1, 0}, {1, 1}, {2, 0}, {2, 1}, {3, 1}}, {}, {0, 98, 99}, 0, 1, 100},
  };
  const int class_was = vehicle_class;
  for (const Case &c : cases) {
    // A seed whose draws are as the case wants.
    uint32_t seed = 1;
    for (;; seed++) {
      seed_random_fixed(seed);
      bool fits = true;
      for (int want : c.lead) fits = fits && race_random() % 100 == want;
      for (int i = 0; i < 100 && fits && !c.avoid.empty(); i++) {
        const int r = race_random() % 100;
        for (int v : c.avoid) fits = fits && r != v;
      }
      if (fits) break;
      ASSERT_LT(seed, 1000000u);
    }
    // The value that follows the case's draws.
    seed_random_fixed(seed);
    for (int i = 0; i < c.draws; i++) race_random();
    const int after = race_random();

    vehicle_class = c.vclass;
    std::memset(ai_model_slots, 0, sizeof ai_model_slots);
    for (auto [m, k] : c.taken) ai_model_slots[m][k] = 1;
    ai_models_created = c.created;
    seed_random_fixed(seed);
    int number = 0, copy = -1;
    aitank_pick_model(&number, &copy);
    const std::string what = "class " + std::to_string(c.vclass) + " row " + std::to_string(c.created) +
                             " draw " + std::to_string(c.lead.empty() ? -1 : c.lead[0]);
    EXPECT_EQ(number, 5 * c.vclass + c.model + 1) << what;
    EXPECT_EQ(copy, c.copy) << what;
    EXPECT_EQ(ai_model_slots[c.model][c.copy], 1) << what;
    EXPECT_EQ(ai_models_created, c.created + 1) << what;
    EXPECT_EQ(race_random(), after) << what << ": draws used";
  }
  vehicle_class = class_was;
  std::memset(ai_model_slots, 0, sizeof ai_model_slots);
  ai_models_created = 0;
}

}  // namespace

namespace {

TEST(TankLoad, TheSampleTankTakesItsShapesCornersAndBoxes) {
  start_race(false);
  const sTank *t = tank_data(player_tanks[0]);
  ASSERT_NE(t, nullptr);
  for (int i : {TANK_PART_BODY, TANK_PART_TURRET, TANK_PART_GUN, TANK_PART_LTRACK, TANK_PART_RTRACK,
                TANK_PART_AERIAL, TANK_PART_FBOTTOM})
    EXPECT_NE(t->parts[i].shape, nullptr) << i;
  EXPECT_EQ(t->parts[TANK_PART_UNDER].shape, nullptr);  // "NULL"
  EXPECT_NE(t->distance_node.shape, nullptr);
  // The track boxes: 48 x 56 x 320 half extents (x 8), bottom at the track's node.
  EXPECT_EQ(t->corners[0].local.x, -384);
  EXPECT_EQ(t->corners[0].local.y, 0);
  EXPECT_EQ(t->corners[0].local.z, 2560);
  EXPECT_EQ(t->corners[1].local.z, -2560);
  EXPECT_EQ(t->corners[2].local.x, 384);
  EXPECT_EQ(t->corners[3].local.z, -2560);
  EXPECT_EQ(t->track_probes[0].local.z, -2560 + 2560);  // the rear plus cog_offset
  EXPECT_EQ(t->track_extent.z, 5120);
  // Nodes relative to the body's; the gun's to the turret's.
  EXPECT_EQ(t->parts[TANK_PART_LTRACK].node.y, -900);
  EXPECT_EQ(t->parts[TANK_PART_GUN].node.y, 1500 - 1280);
  // Boxes: the collision box 1536 round the bounds, near and far wider still.
  EXPECT_EQ(t->bounds_min.x, -1500 - 384);
  EXPECT_EQ(t->kv.box_min.x, t->bounds_min.x - 1536);
  EXPECT_EQ(t->kv.box_max.y, t->bounds_max.y + 1536);
  EXPECT_EQ(t->near_box[0].x, t->bounds_min.x - 600);
  EXPECT_EQ(t->far_box[1].y, t->bounds_max.y + 3036);
  EXPECT_GT(t->gun_tip_count, 0);
  ASSERT_NE(t->shadow.mesh, nullptr);
  EXPECT_EQ(shape_vertices(t->shadow.mesh)[0].x, t->bounds_min.x / 8);
  EXPECT_EQ(t->susp_max, 400 << 6);
  EXPECT_EQ(t->kv.world.mesh, t->parts[TANK_PART_BODY].shape);
}

}  // namespace
