// Tank effects and the turbo sequence, case by case on the sample race's tanks (null driver):
// the smoke thresholds and damage smoke, skid marks and their ring of 68, splashes and their
// repeat, the four warp slots, the electric-arc sets, and the turbo's chase-camera sweep.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "core/clock.h"
#include "core/fix.h"
#include "core/view.h"
#include "frontend/net/net.h"
#include "game/camera.h"
#include "game/level.h"
#include "game/mainloop.h"
#include "game/options.h"
#include "game/session.h"
#include "game/settings.h"
#include "graphics/particle.h"
#include "graphics/render.h"
#include "graphics/shape.h"
#include "graphics/texture.h"
#include "tanks/ground_surface.h"
#include "tanks/tank.h"
#include "tanks/tank_internal.h"
#include "tests/support/race_harness.h"
#include "tests/tanks/tank_race.h"

namespace {

// ---- smoke --------------------------------------------------------------------------------------
struct SmokeCase {
  const char *what;
  int32_t slide_rate, wheelspin, ground_force;
  int32_t left, right;  // surfaces
  int32_t timer;        // general emitter timer before the tick
  uint8_t turret_max;
  int32_t turret_timer;
  uint8_t body_max;
  int32_t body_timer;
  bool boost;
  int want_corner;  // corner of the new growing puff, -1 none
  int32_t want_size;
  int want_damage;  // new damage puffs (size 5600, not growing)
};

constexpr int32_t T = SURFACE_TRACK, G = SURFACE_GRASS;
const SmokeCase smoke_cases[] = {
    {"sliding left at -35000: no smoke", -35000, 0, 0, T, T, 100, 0, 0, 0, 0, false, -1, 0, 0},
    {"one unit more: a puff of size 0 at the left front", -35001, 0, 0, T, T, 100, 0, 0, 0, 0, false, 0, 0,
     0},
    {"sliding right at 35000: no smoke", 35000, 0, 0, T, T, 100, 0, 0, 0, 0, false, -1, 0, 0},
    {"one unit more: at the right front", 35001, 0, 0, T, T, 100, 0, 0, 0, 0, false, 2, 0, 0},
    {"harder: size grows by a 32nd", -67000, 0, 0, T, T, 100, 0, 0, 0, 0, false, 0, 1000, 0},
    {"sliding on grass: no smoke", -67000, 0, 0, G, T, 100, 0, 0, 0, 0, false, -1, 0, 0},
    {"wheelspin: the toggled side, a 16th", 0, 3200, 0, T, T, 100, 0, 0, 0, 0, false, 2, 200, 0},
    {"wheelspin, that side on grass: no smoke", 0, 3200, 0, T, G, 100, 0, 0, 0, 0, false, -1, 0, 0},
    // 6000000 damped in a 20 ms frame: less 800 x 20, less its 20/1024: 5867125; beyond 4000000, /2048.
    {"a hard landing: the force beyond 4000000", 0, 0, 6000000, T, T, 100, 0, 0, 0, 0, false, 2, 911, 0},
    {"emitter timer short of 70 ms", -67000, 0, 0, T, T, 49, 0, 0, 0, 0, false, -1, 0, 0},
    {"emitter timer reaching 70 ms", -67000, 0, 0, T, T, 50, 0, 0, 0, 0, false, 0, 1000, 0},
    {"the player's boosted tank: no tyre smoke", -67000, 0, 0, T, T, 100, 0, 0, 0, 0, true, -1, 0, 0},
    {"no hit counts: no damage smoke", 0, 0, 0, T, T, 100, 0, 5000, 0, 5000, false, -1, 0, 0},
    {"turret hit 8 times: at 300 ms", 0, 0, 0, T, T, 100, 8, 280, 0, 0, false, -1, 0, 1},
    {"turret hit 8 times: not at 299 ms", 0, 0, 0, T, T, 100, 8, 279, 0, 0, false, -1, 0, 0},
    {"turret hit 9 times: at 150 ms", 0, 0, 0, T, T, 100, 9, 130, 0, 0, false, -1, 0, 1},
    {"turret hit 9 times: not at 149 ms", 0, 0, 0, T, T, 100, 9, 129, 0, 0, false, -1, 0, 0},
    {"hull hit 9 times: at 150 ms", 0, 0, 0, T, T, 100, 0, 0, 9, 130, false, -1, 0, 1},
    {"turret and hull both due", 0, 0, 0, T, T, 100, 9, 130, 8, 280, false, -1, 0, 2},
    {"damage smoke and tyre smoke together", -67000, 0, 0, T, T, 100, 8, 280, 0, 0, false, 0, 1000, 1},
};

TEST(TankSmoke, ThresholdsAndDamageSmokeByTheTable) {
  tank_race_start();
  const uint32_t id = player_tanks[0];
  sTank *t = tank_data(id);
  ASSERT_NE(t, nullptr);
  const int32_t boost_was = option_words[4];
  for (const SmokeCase &c : smoke_cases) {
    for (sSmokePuff &p : t->smoke) p.life = 0;
    t->kv.velocity = {0, 0, 0};
    t->local_velocity = {0, 0, 0};
    t->slide_rate = c.slide_rate;
    t->wheelspin = c.wheelspin;
    t->ground_force = c.ground_force;
    t->smoke_force_max = 0;
    t->smoke_side = 0;
    t->surface_left = c.left;
    t->surface_right = c.right;
    t->smoke_timer = c.timer;
    t->turret_hits_max = c.turret_max;
    t->smoke_turret_timer = c.turret_timer;
    t->body_hits_max = c.body_max;
    t->smoke_hull_timer = c.body_timer;
    option_words[4] = c.boost ? 1 : 0;
    tank_effects_tick(t, id);
    option_words[4] = boost_was;
    int growing = 0, damage = 0;
    const sSmokePuff *puff = nullptr;
    for (const sSmokePuff &p : t->smoke) {
      if (p.life <= 0) continue;
      if (p.growing)
        growing++, puff = &p;
      else if (p.size == 5600)
        damage++;
    }
    EXPECT_EQ(damage, c.want_damage) << c.what;
    if (c.want_corner < 0) {
      EXPECT_EQ(growing, 0) << c.what;
      continue;
    }
    ASSERT_EQ(growing, 1) << c.what;
    EXPECT_EQ(puff->life, 2048) << c.what;
    const sVector &at = t->corners[c.want_corner].world;
    EXPECT_EQ(puff->position.x, at.x) << c.what;
    EXPECT_EQ(puff->position.z, at.z) << c.what;
    EXPECT_EQ(puff->size, c.want_size) << c.what;
  }
}

// ---- spray --------------------------------------------------------------------------------------
// Each surface's spray kind, thrown from the front corner of the side the toggle picks (the
// right one first), once the 40 ms timer has run, above a track speed of 50000 and with a corner
// of that side on the ground; wet track only while it rains.
TEST(TankSpray, KindsAndThresholdsByTheTable) {
  tank_race_start();
  const uint32_t id = player_tanks[0];
  sTank *t = tank_data(id);
  ASSERT_NE(t, nullptr);
  struct Case {
    const char *what;
    int32_t surface, track_speed, timer;
    int weather;
    int16_t state;  // of the right corners
    int want_kind;  // -1 none
  };
  const Case cases[] = {
      {"grass", SURFACE_GRASS, 50001, 40, 0, CORNER_TOUCHING, 0},
      {"grass at 50000", SURFACE_GRASS, 50000, 40, 0, CORNER_TOUCHING, -1},
      {"grass, reversing", SURFACE_GRASS, -50001, 40, 0, CORNER_PRESSED, 0},
      {"gravel", SURFACE_GRAVEL, 90000, 40, 0, CORNER_TOUCHING, 1},
      {"ice", SURFACE_ICE, 90000, 40, 0, CORNER_TOUCHING, 2},
      {"water", SURFACE_WATER, 90000, 40, 0, CORNER_TOUCHING, 3},
      {"cattle grid", SURFACE_CATTLE_GRID, 90000, 40, 0, CORNER_TOUCHING, 4},
      {"surface 9", 9, 90000, 40, 0, CORNER_TOUCHING, 4},
      {"sand", SURFACE_SAND, 90000, 40, 0, CORNER_TOUCHING, -1},
      {"snow", SURFACE_SNOW, 90000, 40, 0, CORNER_TOUCHING, -1},
      {"no surface", SURFACE_NONE, 90000, 40, 0, CORNER_TOUCHING, -1},
      {"dry track", SURFACE_TRACK, 90000, 40, 0, CORNER_TOUCHING, -1},
      {"track in the rain", SURFACE_TRACK, 90000, 40, 1, CORNER_TOUCHING, 5},
      {"track in the snow", SURFACE_TRACK, 90000, 40, 2, CORNER_TOUCHING, -1},
      {"grass, that side in the air", SURFACE_GRASS, 90000, 40, 0, CORNER_AIRBORNE, -1},
      {"grass, timer at 39 ms", SURFACE_GRASS, 90000, 19, 0, CORNER_TOUCHING, -1},
  };
  const int weather_was = weather_kind;
  for (const Case &c : cases) {
    for (sSprayParticle &p : t->spray) p.life = 0;
    t->surface_left = t->surface_right = c.surface;
    t->track_speed = c.track_speed;
    t->spray_timer = c.timer - DT;
    t->spray_side = 0;
    for (int k = 0; k < 4; k++) t->corners[k].state = k >= 2 ? c.state : CORNER_TOUCHING;
    weather_kind = c.weather;
    tank_effects_tick(t, id);
    const sSprayParticle *thrown = nullptr;
    int live = 0;
    for (const sSprayParticle &p : t->spray)
      if (p.life > 0) live++, thrown = &p;
    if (c.want_kind < 0) {
      EXPECT_EQ(live, 0) << c.what;
      continue;
    }
    ASSERT_EQ(live, 1) << c.what;
    EXPECT_EQ(thrown->kind, c.want_kind) << c.what;
    EXPECT_EQ(thrown->side, 1) << c.what;
    EXPECT_EQ(thrown->position.x, t->corners[2].world.x) << c.what;
    EXPECT_EQ(thrown->life, 2048) << c.what;
    EXPECT_EQ(t->spray_timer, 0) << c.what;
  }
  weather_kind = weather_was;
  for (sSprayParticle &p : t->spray) p.life = 0;
}

// ---- skid marks -----------------------------------------------------------------------------------
// Frees the tank's marks and empties its ring.
void clear_marks(sTank *t) {
  for (int i = 0; i < t->skid_live; i++)
    free_particle(t->skid_handles[(t->skid_oldest + i) % TANK_SKID_MARKS]);
  t->skid_live = 0;
  t->mark_active[0] = t->mark_active[1] = 0;
}

// Pressed on the ground, sliding; velocity for the displacement.
void skid_pose(sTank *t, int32_t slide, int32_t wheelspin, int16_t state, int32_t compression) {
  t->slide_rate = slide;
  t->wheelspin = wheelspin;
  for (sTrackCorner &c : t->corners) c.state = state, c.compression = compression;
  t->kv.velocity = {160000, 0, 0};
}

struct SkidCase {
  const char *what;
  bool ai;  // a computer's tank instead of the player's
  int32_t left, right, slide, wheelspin;
  int16_t state;
  int32_t compression;
  uint32_t crush_under;
  int mode;
  int want_quads;  // after two ticks (the first only starts the marks)
};

const SkidCase skid_cases[] = {
    {"sliding at 80000 on track: a quad a track", false, T, T, 80000, 0, CORNER_TOUCHING, 50000, 0,
     GAME_MODE_SINGLE_RACE, 2},
    {"sliding backwards at -80000", false, T, T, -80000, 0, CORNER_PRESSED, 50000, 0, GAME_MODE_SINGLE_RACE,
     2},
    {"below both limits: none", false, T, T, 79999, 24999, CORNER_TOUCHING, 50000, 0, GAME_MODE_SINGLE_RACE,
     0},
    {"wheelspin of 25000", false, T, T, 0, 25000, CORNER_TOUCHING, 50000, 0, GAME_MODE_SINGLE_RACE, 2},
    {"wheelspin of -25000", false, T, T, 0, -25000, CORNER_TOUCHING, 50000, 0, GAME_MODE_SINGLE_RACE, 2},
    {"left track on grass: the right one only", false, G, T, 90000, 0, CORNER_TOUCHING, 50000, 0,
     GAME_MODE_SINGLE_RACE, 1},
    {"compressed 40000 only: not in contact", false, T, T, 90000, 0, CORNER_TOUCHING, 40000, 0,
     GAME_MODE_SINGLE_RACE, 0},
    {"in the air: not in contact", false, T, T, 90000, 0, CORNER_AIRBORNE, 50000, 0, GAME_MODE_SINGLE_RACE,
     0},
    {"a computer's tank lays none", true, T, T, 90000, 0, CORNER_TOUCHING, 50000, 0, GAME_MODE_SINGLE_RACE,
     0},
    {"on a Crush object: none", false, T, T, 90000, 0, CORNER_TOUCHING, 50000, 1, GAME_MODE_SINGLE_RACE, 0},
    {"split-screen race: none", false, T, T, 90000, 0, CORNER_TOUCHING, 50000, 0, GAME_MODE_SPLIT_RACE, 0},
    {"split-screen battle: none", false, T, T, 90000, 0, CORNER_TOUCHING, 50000, 0, GAME_MODE_SPLIT_BATTLE,
     0},
};

TEST(TankSkidMarks, WhoLaysThemWhereByTheTable) {
  tank_race_start();
  const int mode_was = game_mode;
  for (const SkidCase &c : skid_cases) {
    const uint32_t id = c.ai ? tank_race_ai_tank() : player_tanks[0];
    sTank *t = tank_data(id);
    ASSERT_NE(t, nullptr);
    clear_marks(t);
    t->surface_left = c.left;
    t->surface_right = c.right;
    t->crush_under = c.crush_under;
    game_mode = c.mode;
    int quads = 0;
    for (int tick = 0; tick < 2; tick++) {
      skid_pose(t, c.slide, c.wheelspin, c.state, c.compression);
      const int before = t->skid_live;
      tank_effects_tick(t, id);
      if (tick == 1) quads = t->skid_live - before;
    }
    game_mode = mode_was;
    t->crush_under = 0;
    EXPECT_EQ(quads, c.want_quads) << c.what;
    clear_marks(t);
  }
}

// The ring holds 68 marks: the 69th frees the oldest. A track leaving the ground lays one last
// quad, stretched by this tick's displacement.
TEST(TankSkidMarks, TheSixtyNinthFreesTheOldestAndTheLastOneStretches) {
  tank_race_start();
  const uint32_t id = player_tanks[0];
  sTank *t = tank_data(id);
  ASSERT_NE(t, nullptr);
  clear_marks(t);
  t->surface_left = SURFACE_TRACK;
  t->surface_right = SURFACE_GRASS;  // one quad a tick
  const int oldest = t->skid_oldest;
  for (int tick = 0; tick <= 68; tick++) {
    skid_pose(t, 90000, 0, CORNER_TOUCHING, 50000);
    tank_effects_tick(t, id);
  }
  ASSERT_EQ(t->skid_live, 68);
  const int32_t first = t->skid_handles[oldest];
  EXPECT_NE(particle_table[first].corners[0].y, PARTICLE_FREE);
  skid_pose(t, 90000, 0, CORNER_TOUCHING, 50000);
  tank_effects_tick(t, id);  // the 69th
  EXPECT_EQ(t->skid_live, 68);
  EXPECT_EQ(t->skid_oldest, (oldest + 1) % TANK_SKID_MARKS);
  const int32_t newest = t->skid_handles[(t->skid_next + TANK_SKID_MARKS - 1) % TANK_SKID_MARKS];
  EXPECT_NE(particle_table[newest].corners[0].y, PARTICLE_FREE);
  if (newest != first) {
    EXPECT_EQ(particle_table[first].corners[0].y, PARTICLE_FREE);
  }

  // Off the ground: one more quad (A, S, S + d, A + d) and the mark ends.
  skid_pose(t, 90000, 0, CORNER_AIRBORNE, 50000);
  const int next = t->skid_next;
  tank_effects_tick(t, id);
  EXPECT_EQ(t->mark_active[0], 0);
  const sParticle &q = particle_table[t->skid_handles[next]];
  const int32_t d8 = t->skid_displacement.x / 8;  // stored in renderer units
  EXPECT_GT(d8, 10);
  EXPECT_NEAR(q.corners[2].x - q.corners[1].x, d8, 1);
  EXPECT_NEAR(q.corners[3].x - q.corners[0].x, d8, 1);
  EXPECT_EQ(q.corners[2].z - q.corners[1].z, 0);
  const int live = t->skid_live;
  skid_pose(t, 90000, 0, CORNER_AIRBORNE, 50000);
  tank_effects_tick(t, id);
  EXPECT_EQ(t->skid_live, live);  // nothing more while in the air
  clear_marks(t);
}

// ---- splashes ---------------------------------------------------------------------------------------
struct SplashCase {
  const char *what;
  bool ai;
  int camera_dz;      // AI tank: camera this far behind the tank along z (negative: in front of it)
  bool prior_splash;  // a splash started on the tick before (its drops still flying)
  uint8_t over_water, was_over_water;
  int32_t timer;
  sVector velocity;
  bool want;
};

const SplashCase splash_cases[] = {
    {"onto water faster than 102400", false, 0, false, 1, 0, 0, {102401, 0, 0}, true},
    {"onto water at 102400", false, 0, false, 1, 0, 0, {102400, 0, 0}, false},
    {"onto water, the speed measured by the octagon", false, 0, false, 1, 0, 0, {100000, 0, 10000}, true},
    {"not over water", false, 0, false, 0, 0, 0, {200000, 0, 0}, false},
    {"repeat timer running out this tick", false, 0, false, 1, 0, DT, {200000, 0, 0}, true},
    {"repeat timer 1 ms short", false, 0, false, 1, 0, DT + 1, {200000, 0, 0}, false},
    {"staying on water, level", false, 0, false, 1, 1, 0, {200000, 0, 0}, false},
    {"staying on water, falling fast", false, 0, false, 1, 1, 0, {200000, -102401, 0}, true},
    {"staying on water, vertical 102400", false, 0, false, 1, 1, 0, {200000, -102400, 0}, false},
    {"staying on water, own splash still flying", false, 0, true, 1, 1, 0, {200000, -150000, 0}, false},
    {"onto water again, own splash still flying", false, 0, true, 1, 0, 0, {200000, 0, 0}, true},
    {"a computer's tank in front of the camera", true, 1000, false, 1, 0, 0, {200000, 0, 0}, true},
    {"a computer's tank behind the camera", true, -1000, false, 1, 0, 0, {200000, 0, 0}, false},
};

TEST(TankSplash, StartsAndRepeatsByTheTable) {
  tank_race_start();
  for (const SplashCase &c : splash_cases) {
    const uint32_t id = c.ai ? tank_race_ai_tank() : player_tanks[0];
    sTank *t = tank_data(id);
    ASSERT_NE(t, nullptr);
    const sVector cam_was = view_camera_pos[0];
    const sMatrix m_was = view_camera_matrix[0];
    view_camera_pos[0] = {t->kv.world.base.x >> 3, t->kv.world.base.y >> 3,
                          (t->kv.world.base.z >> 3) - c.camera_dz};
    view_camera_matrix[0] = fix_identity;
    t->ground_extra[3] = -(t->kv.world.base.y >> 3) + 50;  // the water a little below the tank
    tank_simple_effects(t);                                // no splash of its own
    if (c.prior_splash) {
      t->ground_extra_valid = 1, t->was_over_water = 0, t->splash_timer = 0;
      t->kv.velocity = {300000, 0, 0};
      tank_effects_tick(t, id);
      ASSERT_EQ(t->splash_active, 1) << c.what;
    }
    t->ground_extra_valid = c.over_water;
    t->was_over_water = c.was_over_water;
    t->splash_timer = c.timer;
    t->kv.velocity = c.velocity;
    const int32_t rumble = t->rumble_ms;
    tank_effects_tick(t, id);
    view_camera_pos[0] = cam_was;
    view_camera_matrix[0] = m_was;
    const bool started = t->splash_timer == 500;
    EXPECT_EQ(started, c.want) << c.what;
    if (c.want) {
      EXPECT_EQ(t->splash_active, 1) << c.what;
      EXPECT_EQ(t->rumble_ms - rumble, 100) << c.what;
    }
    EXPECT_EQ(t->was_over_water, c.over_water) << c.what;
    t->ground_extra_valid = 0;
    tank_simple_effects(t);
  }
}

// ---- warp slots -------------------------------------------------------------------------------------
// Four slots for every tank under a warp hit: a fifth hit takes the slot with the oldest start,
// a hit on a tank under warp only renews its start, an ended effect frees its slot for the next.
TEST(TankWarp, FourSlotsTheFifthTakesTheOldest) {
  tank_race_start();
  // Six of the race's tanks; their warps run out through their own physics step.
  uint32_t ids[6] = {player_tanks[0]};
  for (int i = 0; i < 5; i++) ids[i + 1] = ai_tanks[i];
  sTank *tanks[6];
  for (int i = 0; i < 6; i++) {
    tanks[i] = tank_data(ids[i]);
    ASSERT_NE(tanks[i], nullptr);
    tanks[i]->warp_slot = -1;
    tanks[i]->warp_ms = 0;
  }
  struct Step {
    int32_t clock;
    int tank;       // hit (-1: the effect of `ends` runs out)
    int ends;       // tank whose effect ends
    int want_slot;  // the hit tank's slot
    int loser;      // tank left without a slot, -1 none
  };
  const Step steps[] = {
      {1000, 0, -1, 0, -1},  {1100, 1, -1, 1, -1}, {1200, 2, -1, 2, -1},
      {1300, 3, -1, 3, -1},  {1400, 0, -1, 0, -1},  // tank 0 again: its slot's start renewed
      {1500, 4, -1, 1, 1},                          // the fifth: tank 1's slot is now the oldest
      {1600, -1, 3, -1, -1},                        // tank 3's effect ends: its slot is free
      {1650, -1, 1, -1, -1},                        // tank 1's warp runs out: it has no slot left to stop
      {1700, 5, -1, 3, -1},                         // and goes to the next hit, though slot 2 is older
  };
  const int streaks = streak_count;
  for (const Step &s : steps) {
    clock_total_ms = s.clock;
    if (s.tank < 0) {
      // The last frame of the warp: the tank's own step ends it.
      sTank &e = *tanks[s.ends];
      e.warp_ms = DT;
      tank_tick(ids[s.ends], 0, 0);
      EXPECT_EQ(e.warp_ms, 0) << "at " << s.clock;
      EXPECT_EQ(e.warp_slot, -1) << "at " << s.clock;
      continue;
    }
    sTank &t = *tanks[s.tank];
    start_warp_effect(&t);
    t.saved_sidegrip = t.sidegrip_fraction;
    t.warp_ms = 6000;
    EXPECT_EQ(t.warp_slot, s.want_slot) << "at " << s.clock;
    if (s.loser >= 0) {
      EXPECT_EQ(tanks[s.loser]->warp_slot, -1) << "at " << s.clock;
    }
  }
  // Tank 1's warp ending did not touch the slot tank 4 took from it.
  EXPECT_EQ(tanks[4]->warp_slot, 1);
  // Four slots of three arcs of three streaks: a taken slot freed its streaks first.
  EXPECT_EQ(streak_count - streaks, 4 * 9);
  for (int slot = 0; slot < 4; slot++) stop_warp_effect(slot);
  EXPECT_EQ(streak_count, streaks);
}

// ---- electric arcs ----------------------------------------------------------------------------------
// Set k is seeded at 200 + 100 k, shrinking: sets above 500 first shrink to 200, then grow to
// 500 and shrink back. A computer's tank shows set 0, a player's set 1, a network tank its slot
// (none above 8).
TEST(TankArcs, SeededSetsShrinkToTwoHundredFirst) {
  tank_race_start();
  sTank *ai = tank_data(tank_race_ai_tank());
  sTank *player = tank_data(player_tanks[0]);
  ASSERT_TRUE(ai && player);
  struct Case {
    const char *what;
    sTank *tank;
    int session;
    uint8_t slot;
    int32_t seeded;  // -1: no set
  };
  const Case cases[] = {
      {"computer's tank: set 0", ai, 0, 0, 200},
      {"player's tank: set 1", player, 0, 0, 300},
      {"network tank in slot 5", ai, 1, 5, 700},
      {"network tank in slot 8", ai, 1, 8, 1000},
      {"network slot 9: no arcs", ai, 1, 9, -1},
      {"the local player in a session keeps set 1", player, 1, 7, 300},
  };
  const int session_was = net_in_session;
  for (const Case &c : cases) {
    net_in_session = c.session;
    c.tank->net_slot = c.slot;
    EXPECT_EQ(electric_arc_size(c.tank, 0), c.seeded) << c.what;
  }
  // Slot 8 (1000) under an electro-mine hit, 20 ms a tick: 2 x 20 less a tick down to 200,
  // then up to 500 and down again; never outside 200..500 once it has shrunk.
  net_in_session = 1;
  ai->net_slot = 8;
  ai->electrified = 1;
  ai->electrified_ms = 6000;
  std::vector<int32_t> sizes;
  for (int tick = 0; tick < 40; tick++) {
    tank_effects_tick(ai, tank_race_ai_tank());
    sizes.push_back(electric_arc_size(ai, 0));
  }
  ai->electrified = 0;
  ai->electrified_ms = 0;
  net_in_session = session_was;
  ai->net_slot = 0;
  EXPECT_EQ(sizes[0], 960);
  EXPECT_EQ(sizes[18], 240);
  EXPECT_EQ(sizes[19], 200);  // 200 reached: grows from now on
  EXPECT_EQ(sizes[20], 240);
  EXPECT_EQ(sizes[26], 480);
  EXPECT_EQ(sizes[27], 500);  // the top: shrinks again
  EXPECT_EQ(sizes[28], 460);
  for (size_t i = 19; i < sizes.size(); i++) {
    EXPECT_GE(sizes[i], 200) << i;
    EXPECT_LE(sizes[i], 500) << i;
  }
}

// ---- turbo ------------------------------------------------------------------------------------------
// One tick of the player's chase-camera sweep from a given state: camera distance D, height H
// and tilt T, the tank's sweep speed s, sequence timer t and stage.
struct SweepCase {
  const char *what;
  bool alt;       // the other sequence (turbo_flame_variant)
  bool overhead;  // option_words[2]: a plain countdown, the camera left alone
  uint8_t laps;   // laps done
  uint8_t stage;
  int32_t d, h, tilt, s, timer;
  // after the tick
  uint8_t want_stage;
  int32_t want_d, want_h, want_tilt, want_s, want_timer;
  bool want_boost;  // MSG_TURBO sent by now
};

const SweepCase sweep_cases[] = {
    // Stage 1 near: the camera swings out, the timer runs; the boost at 200 ms, stage 2 at 350.
    {"stage 1: swinging out", false, false, 0, 1, -7000, 2200, -2000, 0, 0, 1, -7013, 2200, -2000, -160, 20,
     false},
    {"stage 1: the boost at 200 ms", false, false, 0, 1, -7000, 2200, -2000, 0, 180, 1, -7013, 2200, -2000,
     -160, 200, true},
    {"stage 1: stage 2 at 350 ms", false, false, 0, 1, -7000, 2200, -2000, 0, 340, 2, -7013, 2200, -2000,
     -160, 0, true},
    // Stage 1 beyond -7199: tilt and height settle, the speed eases to 100 ...
    {"stage 1 out: easing", false, false, 0, 1, -7500, 2100, -10, 300, 5, 1, -7493, 2080, 10, 100, 5, false},
    {"stage 1 out: tilt above 0 and height at 2000 stay", false, false, 0, 1, -7500, 2000, 5, 2000, 5, 1,
     -7394, 2000, 5, 1360, 5, false},
    // ... or beyond -7799 it gathers up to 5000 (back towards the tank).
    {"stage 1 far out: gathering", false, false, 0, 1, -7900, 2000, 5, 4990, 5, 1, -7510, 2000, 5, 5000, 5,
     false},
    {"stage 2: diving in, tilt and speed at their floors", false, false, 0, 2, -8000, 6000, -1630, -14000, 0,
     4, -9172, 5500, -1638, -15000, 0, false},
    {"stage 2: not yet past -8199", false, false, 0, 2, -7000, 3000, 0, 0, 0, 2, -7200, 3000, -20, -2560, 0,
     false},
    {"stage 2: past -8199", false, false, 0, 2, -7100, 3000, 0, -15000, 0, 4, -8272, 3000, -20, -15000, 0,
     false},
    {"stage 4: slowing to 0", false, false, 0, 4, -9000, 3000, 0, -1000, 0, 4, -9000, 3000, 0, 0, 0, false},
    {"stage 4: still at 0 ends it", false, false, 0, 4, -9000, 3000, 0, 0, 0, 8, -9000, 3000, 0, 0, 0, false},
    {"stage 4: slowing", false, false, 0, 4, -9000, 3000, 0, -5000, 0, 4, -9191, 3000, 0, -2440, 0, false},
    // The other sequence: eight times the tilt and height rates, height down to 450; stage 2
    // raises the height to 3000 and dives past -8999.
    {"other: stage 1 out", true, false, 0, 1, -7500, 460, -100, 300, 5, 1, -7493, 300, 60, 100, 5, false},
    {"other: stage 2", true, false, 0, 2, -7000, 2900, -1630, -14000, 0, 2, -8172, 3000, -1638, -15000, 0,
     false},
    {"other: stage 2, -8272 is not past -8999", true, false, 0, 2, -7100, 3000, 0, -15000, 0, 2, -8272, 3000,
     -20, -15000, 0, false},
    {"other: stage 2 past -8999", true, false, 0, 2, -8900, 1000, 0, -15000, 0, 4, -10072, 1200, -20, -15000,
     0, false},
    // The overhead camera: a countdown from 1000 ms, the boost and the end at 0.
    {"overhead: counting down", false, true, 0, 1, -7000, 2200, 0, 0, 30, 1, -7000, 2200, 0, 0, 10, false},
    {"overhead: the boost at 0", false, true, 0, 1, -7000, 2200, 0, 0, 20, 8, -7000, 2200, 0, 0, 0, true},
    // Finished: the sweep stops where it is.
    {"three laps done: the camera stays", false, false, 3, 2, -8000, 3000, 0, -5000, 0, 2, -8000, 3000, 0,
     -5000, 0, false},
};

TEST(TankTurbo, TheCameraSweepStepByStep) {
  tank_race_start();
  const uint32_t id = player_tanks[0];
  sTank *t = tank_data(id);
  ASSERT_NE(t, nullptr);
  ASSERT_NE(viewport_cameras[0], 0u);
  auto *cam = static_cast<sChasecamData *>(object_data(viewport_cameras[0]));
  ASSERT_NE(cam, nullptr);
  const int32_t overhead_was = option_words[2];
  const int variant_was = turbo_flame_variant;
  const uint8_t laps_was = t->laps_done;
  for (const SweepCase &c : sweep_cases) {
    option_words[2] = c.overhead ? 1 : 0;
    turbo_flame_variant = c.alt ? 1 : 0;
    start_turbo(id);
    t->laps_done = c.laps;
    t->turbo_stage = c.stage;
    t->turbo_sweep_speed = c.s;
    t->turbo_seq_ms = c.timer;
    t->turbo_ms = 0;
    cam->offset.z = c.d, cam->offset.y = c.h, cam->view_angle = c.tilt;
    update_turbo_flame(t);
    EXPECT_EQ(t->turbo_stage, c.want_stage) << c.what;
    EXPECT_EQ(cam->offset.z, c.want_d) << c.what;
    EXPECT_EQ(cam->offset.y, c.want_h) << c.what;
    EXPECT_EQ(cam->view_angle, c.want_tilt) << c.what;
    EXPECT_EQ(t->turbo_sweep_speed, c.want_s) << c.what;
    EXPECT_EQ(t->turbo_seq_ms, c.want_timer) << c.what;
    EXPECT_EQ(t->turbo_sent != 0, c.want_boost) << c.what;
    EXPECT_EQ(t->turbo_ms, c.want_boost ? 5000 : 0) << c.what;  // MSG_TURBO's own work
  }
  option_words[2] = overhead_was;
  turbo_flame_variant = variant_was;
  t->laps_done = laps_was;
  t->turbo_on = 0;
}

// Another tank's turbo boosts on the first tick after it starts; the player's only partway into
// the sweep.
TEST(TankTurbo, AComputersTankBoostsAtOnce) {
  tank_race_start();
  const uint32_t id = tank_race_ai_tank();
  sTank *t = tank_data(id);
  ASSERT_NE(t, nullptr);
  start_turbo(id);
  t->turbo_ms = 0;
  EXPECT_EQ(t->turbo_on, 1);
  EXPECT_EQ(t->turbo_sent, 0);
  update_turbo_flame(t);
  EXPECT_EQ(t->turbo_sent, 1);
  EXPECT_EQ(t->turbo_ms, 5000);
  t->turbo_ms = 0;
  update_turbo_flame(t);
  EXPECT_EQ(t->turbo_ms, 0);  // once only
  t->turbo_on = 0;
}

// While the race is paused the flame keeps its colour bits at 8 (it neither spins nor flickers
// in colour); running, the fifth colour field moves within 8..11.
TEST(TankTurbo, APausedFlameKeepsItsColourBitsAtEight) {
  tank_race_start();
  const uint32_t id = tank_race_ai_tank();
  sTank *t = tank_data(id);
  ASSERT_NE(t, nullptr);
  sShapeMesh *flame = load_shape_mesh("flame4.sm", ingame_root);
  ASSERT_NE(flame, nullptr);
  start_turbo(id);
  update_turbo_flame(t);  // boosted: the flame is lit
  auto colour_fields = [&](int *blue) {
    const uint16_t c = shape_faces(flame)[0].colour;
    EXPECT_EQ(c & 1, 1);
    EXPECT_EQ((c >> 1) & 31, (c >> 6) & 31);  // red and green alike, from the flicker
    EXPECT_GE((c >> 1) & 31, 8);
    EXPECT_LE((c >> 1) & 31, 11);
    *blue = c >> 11;
  };
  const int paused_was = race_paused;
  race_paused = 1;
  for (int i = 0; i < 8; i++) {
    draw_turbo_flame(t);
    int blue = 0;
    colour_fields(&blue);
    EXPECT_EQ(blue, 8);
  }
  race_paused = 0;
  bool moved = false;
  for (int i = 0; i < 32; i++) {
    draw_turbo_flame(t);
    int blue = 0;
    colour_fields(&blue);
    EXPECT_GE(blue, 8);
    EXPECT_LE(blue, 11);
    moved |= blue != 8;
  }
  EXPECT_TRUE(moved);
  race_paused = paused_was;
  t->turbo_on = 0;
}

// When the turbo time runs out, a player's turbo whose camera sweep has not ended stays lit, and
// later ticks do not test it again; a finished sweep or another tank's turbo goes out.
TEST(TankTurbo, APlayersTurboStaysLitUntilItsSweepEnds) {
  tank_race_start();
  struct Case {
    const char *what;
    bool player;
    uint8_t stage;
    bool want_on;
  };
  const Case cases[] = {
      {"the player's, sweep in stage 2", true, 2, true},
      {"the player's, sweep ended", true, 8, false},
      {"a computer's", false, 2, false},
  };
  for (const Case &c : cases) {
    const uint32_t id = c.player ? player_tanks[0] : tank_race_ai_tank();
    sTank *t = tank_data(id);
    ASSERT_NE(t, nullptr);
    start_turbo(id);
    t->turbo_sent = 1;
    t->turbo_stage = c.stage;
    t->turbo_ms = 10;
    t->turbo_power = 65000;
    t->turbo_loss = 0;
    harness_run_frames(1);
    EXPECT_EQ(t->turbo_on, c.want_on ? 1 : 0) << c.what;
    EXPECT_EQ(t->turbo_power, c.want_on ? 65000 : 0) << c.what;
    EXPECT_LE(t->turbo_ms, 0) << c.what;
    if (c.want_on) {
      t->turbo_stage = 8;  // the sweep ends later: nothing tests the time again
      harness_run_frames(1);
      EXPECT_EQ(t->turbo_on, 1) << c.what;
    }
    t->turbo_on = 0;
    t->turbo_ms = 0;
    t->turbo_power = t->turbo_boost = 0;
  }
}

}  // namespace
