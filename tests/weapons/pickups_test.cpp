// Mines and power-up crates on the sample course.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <set>

#include "core/param.h"
#include "core/world.h"
#include "frontend/net/net.h"
#include "game/level.h"
#include "game/session.h"
#include "game/trackobj/obstacle.h"
#include "graphics/particle.h"
#include "graphics/render.h"
#include "graphics/shape.h"
#include "graphics/texture.h"
#include "tanks/tank_internal.h"
#include "tanks/weapons/explode.h"
#include "tanks/weapons/mine.h"
#include "tanks/weapons/powerup.h"
#include "tests/weapons/weapons_fixture.h"

namespace {

class Mines : public Weapons {
 protected:
  void SetUp() override {
    Weapons::SetUp();
    // Mines of earlier tests go; the table starts empty.
    while (live_mines && live_mines->next != live_mines)
      msg_send(static_cast<uint32_t>(live_mines->next->data), MSG_KILL);
    world_flush_pending();
    ASSERT_EQ(live_mine_count, 0);
    place(ai(0), at(0, 0, 0), 0);
  }
  static uint32_t newest_mine() { return static_cast<uint32_t>(live_mines->prev->data); }
  static bool killed(uint32_t id) {
    return object_class(id) != mine_class || list_contains(id, world_delete_list);
  }
  static void hit(uint32_t mine, uint32_t tank) { msg_send1(mine, MSG_HIT, static_cast<intptr_t>(tank)); }
};

TEST_F(Mines, TheLayersContinuingContactNeverSetsItOffThenAGapArmsIt) {
  drop_mine(ai(0), 0, 0);
  const uint32_t m = newest_mine();
  log_tank(ai(0));
  const int explosions = explode_count;
  // Touching in the frame it was laid and in every frame after: the layer's own contact.
  for (int f = 0; f < 5; f++) {
    hit(m, ai(0));
    clock_frame_count++;
  }
  EXPECT_EQ(mine_data(m)->armed, 0);
  clock_frame_count++;  // a frame without contact
  hit(m, ai(0));        // arms it, nothing more
  EXPECT_EQ(mine_data(m)->armed, 1);
  EXPECT_EQ(explode_count, explosions);
  EXPECT_FALSE(killed(m));
  clock_frame_count++;
  hit(m, ai(0));  // sets it off
  EXPECT_EQ(count(ai(0), "MSG_MINE_BLAST"), 1);
  EXPECT_TRUE(killed(m));
  EXPECT_EQ(live_mine_count, 0);
}

TEST_F(Mines, AContactInTheFrameOfLayingCountsAsTheLayers) {
  drop_mine(ai(0), 0, 0);
  const uint32_t m = newest_mine();
  clock_frame_count += 5;
  mine_data(m)->created_frame = clock_frame_count;
  hit(m, ai(1));
  EXPECT_EQ(mine_data(m)->armed, 0);
}

TEST_F(Mines, APlayersMineDropLaysThreeMines250MsApart) {
  const uint32_t p = player_tanks[0];
  place(p, at(0, 0, 0), 0);
  drop_mine(p, 1, 0);
  const uint32_t first = newest_mine();
  std::vector<int> laid_at;
  for (int f = 1; f <= 40; f++) {
    place(p, at(0, 0, f * 300), 0);  // the tank drives on
    const int before = live_mine_count;
    update(first);
    if (live_mine_count > before) laid_at.push_back(f * 20);
  }
  ASSERT_EQ(laid_at.size(), 2u);
  EXPECT_EQ(laid_at[0], 260);
  EXPECT_EQ(laid_at[1], 520);
  EXPECT_EQ(live_mine_count, 3);
  // Each lies where the tank was when it was laid.
  EXPECT_EQ(mine_data(newest_mine())->obstacle.gen.kv.world.base.z, origin.z + 26 * 300);
  // The first mine's age counts from the third.
  EXPECT_EQ(mine_data(first)->timer_ms, (40 - 26) * 20);
}

TEST_F(Mines, AThirtyFirstOwnMineRemovesTheOldestQuietly) {
  drop_mine(ai(0), 0, 0);
  const uint32_t oldest = newest_mine();
  for (int i = 1; i < MINE_LIVE_MAX; i++) drop_mine(ai(0), 0, i & 1);
  EXPECT_EQ(live_mine_count, MINE_LIVE_MAX);
  const int explosions = explode_count;
  drop_mine(ai(0), 0, 0);
  EXPECT_EQ(live_mine_count, MINE_LIVE_MAX);
  EXPECT_EQ(list_count(live_mines), MINE_LIVE_MAX);
  EXPECT_TRUE(killed(oldest));
  EXPECT_FALSE(list_contains(oldest, live_mines));
  EXPECT_EQ(explode_count, explosions);
}

TEST_F(Mines, AShieldedTankSetsAnArmedMineOffUnharmed) {
  drop_mine(ai(0), 0, 1);
  const uint32_t m = newest_mine();
  mine_data(m)->armed = 1;
  place(ai(1), at(0, 0, 0), 0);
  tank_data(ai(1))->shield_strength = 500;
  tank_data(ai(1))->electrified = 0;
  log_tank(ai(1));
  const int32_t frame = clock_frame_count++;
  hit(m, ai(1));
  EXPECT_EQ(explosions_since(frame), 1);
  EXPECT_TRUE(killed(m));
  EXPECT_EQ(count(ai(1), "MSG_MINE_BLAST"), 0);
  EXPECT_EQ(tank_data(ai(1))->electrified, 0);
}

TEST_F(Mines, ElectroMinesShockOneAITankAtATimeAndThePlayerApart) {
  const uint32_t p = player_tanks[0];
  for (uint32_t t : {ai(0), ai(1), p}) tank_data(t)->electrified = 0;
  auto shock = [&](uint32_t t) {
    place(t, at(0, 0, 0), 0);
    drop_mine(t, 0, 1);
    const uint32_t m = newest_mine();
    mine_data(m)->armed = 1;
    hit(m, t);
    EXPECT_EQ(tank_data(t)->electrified, 1);
    EXPECT_EQ(tank_data(t)->electrified_ms, 6000);
  };
  shock(ai(0));
  shock(p);
  shock(ai(1));
  EXPECT_EQ(tank_data(ai(0))->electrified, 0);
  EXPECT_EQ(tank_data(ai(1))->electrified, 1);
  EXPECT_EQ(tank_data(p)->electrified, 1);
  // The same AI tank shocked again keeps its arcs.
  shock(ai(1));
  EXPECT_EQ(tank_data(ai(1))->electrified, 1);
  ASSERT_EQ(mine_arc_tanks[0], ai(1));
  ASSERT_EQ(mine_arc_tanks[1], p);
  // When the shock runs out the arc slot is free again, but only the holder frees it: the AI
  // tank that lost its arcs runs out first and leaves the slot to the other.
  game_frame_ms = 20;
  for (uint32_t t : {ai(0), ai(1), p}) {
    tank_data(t)->electrified_ms = 10;
    probe_ground(tank_data(t));
    EXPECT_EQ(tank_data(t)->electrified, 0);
    EXPECT_EQ(mine_arc_tanks[0], t == ai(0) ? ai(1) : 0u) << "after tank " << t;
  }
  EXPECT_EQ(mine_arc_tanks[1], 0u);
}

TEST_F(Mines, AnUntouchedMineGoesQuietlyAfterTwentySeconds) {
  drop_mine(ai(0), 0, 0);
  const uint32_t m = newest_mine();
  const int explosions = explode_count;
  update(m, MINE_AGE_MS / 20);
  EXPECT_FALSE(killed(m));
  update(m);
  EXPECT_TRUE(killed(m));
  EXPECT_EQ(explode_count, explosions);
}

// In a network game the own mines carry network ids; a mine that goes is first reported
// destroyed (hidden, out of the own list) and only later deleted.
class NetMines : public Mines {
 protected:
  void SetUp() override {
    Mines::SetUp();
    reset_netobj_ids();
    net_in_session = 1;
  }
  void TearDown() override {
    net_in_session = 0;
    for (uint32_t id : made)
      if (object_class(id) == mine_class) msg_send(id, MSG_KILL);
    world_flush_pending();
    reset_netobj_ids();
    Mines::TearDown();
  }
  uint32_t drop(int electro) {
    drop_mine(ai(0), 0, electro);
    made.push_back(newest_mine());
    return made.back();
  }
  std::vector<uint32_t> made;
};

TEST_F(NetMines, AThirtyFirstOwnMineReportsTheOldestDestroyed) {
  const uint32_t oldest = drop(0);
  for (int i = 1; i < MINE_LIVE_MAX; i++) drop(i & 1);
  const int32_t frame = clock_frame_count++;
  drop(0);
  EXPECT_EQ(live_mine_count, MINE_LIVE_MAX);
  EXPECT_FALSE(list_contains(oldest, live_mines));
  EXPECT_EQ(mine_data(oldest)->net_state, MINE_NET_DESTROYED);
  EXPECT_FALSE(killed(oldest)) << "it waits for the host";
  EXPECT_FALSE(list_contains(oldest, standard_draw_list));
  EXPECT_EQ(explosions_since(frame), 0);
}

TEST_F(NetMines, AnUntouchedMineGoesOffAfterSixtySeconds) {
  const uint32_t m = drop(1);
  const int32_t frame = clock_frame_count;
  update(m, MINE_AGE_MS / 20 + 1);
  EXPECT_NE(mine_data(m)->net_state, MINE_NET_DESTROYED) << "twenty seconds mean nothing here";
  update(m, (MINE_NET_AGE_MS - MINE_AGE_MS) / 20 - 1);
  EXPECT_NE(mine_data(m)->net_state, MINE_NET_DESTROYED);
  EXPECT_EQ(explosions_since(frame), 0);
  update(m);
  EXPECT_EQ(mine_data(m)->net_state, MINE_NET_DESTROYED);
  EXPECT_EQ(explosions_since(frame), 1);
  EXPECT_FALSE(list_contains(m, live_mines));
  EXPECT_FALSE(killed(m));
}

// ---- crates ----------------------------------------------------------------------------------------

class Crates : public Weapons {
 protected:
  // A crate of the kind at the offset, set up as a world-file crate of lap group 1.
  static uint32_t crate(int kind, sVector offset) {
    const uint32_t id = new_object(powerup_class);
    sPowerupData *d = powerup_data(id);
    d->obstacle.gen.kv.world.base.x = origin.x + offset.x;
    d->obstacle.gen.kv.world.base.y = origin.y + offset.y;
    d->obstacle.gen.kv.world.base.z = origin.z + offset.z;
    powerup_lap_group = 1;
    EXPECT_EQ(powerup_set_kind_shape(id, kind), 1) << kind;
    return id;
  }
};

TEST_F(Crates, TheShapesOfTheSampleAreLoaded) {
  for (int k : {POWERUP_MINE, POWERUP_HOMER, POWERUP_UFO, POWERUP_CONC, POWERUP_TURBO, POWERUP_SHIELD})
    EXPECT_NE(powerup_kinds[k].mesh, nullptr) << k;
  // Bronze has no electro mines or warp shells; a single race no shells crates; none has kind 6.
  for (int k : {POWERUP_EMINE, POWERUP_QMARK, POWERUP_SHELL, POWERUP_WARP})
    EXPECT_EQ(powerup_kinds[k].mesh, nullptr);
}

TEST_F(Crates, EnglandHasCratesForEachLapAndOnlyOfItsClass) {
  int per_lap[3] = {0, 0, 0};
  for (uint32_t id : course_crates) {
    const sPowerupData *d = powerup_data(id);
    ASSERT_NE(d, nullptr);
    EXPECT_NE(d->kind, POWERUP_EMINE);  // bronze
    EXPECT_NE(d->kind, POWERUP_WARP);
    EXPECT_NE(d->kind, POWERUP_SHELL);
    const int lap = d->obstacle.gen.lap_to_add;
    ASSERT_GE(lap, 0);
    ASSERT_LT(lap, 3);
    per_lap[lap]++;
    EXPECT_EQ(d->obstacle.gen.lap_to_remove, lap + 1);
  }
  EXPECT_EQ(per_lap[0], 7);
  EXPECT_EQ(per_lap[1], 2);
  EXPECT_EQ(per_lap[2], 2);
}

TEST_F(Crates, ACrateDropsWhenItsTankComesNearLandsAndSettles) {
  const uint32_t p = player_tanks[0];
  place(p, at(0, 0, -400000), 0);
  const uint32_t id = crate(POWERUP_HOMER, {0, 0, 0});
  sPowerupData *d = powerup_data(id);
  EXPECT_EQ(d->obstacle.gen.kv.world.base.y, origin.y + 20480);
  update(id, 5);
  EXPECT_FALSE(d->flags & POWERUP_FALLING);
  place(p, at(0, 0, -(d->fall_range - 1000)), 0);
  update(id);
  EXPECT_TRUE(d->flags & POWERUP_FALLING);
  EXPECT_TRUE(list_contains(id, special_draw_list));
  EXPECT_NE(d->obstacle.grid_cell, -1);
  int f = 0;
  while (!(d->flags & POWERUP_LANDED) && f < 1000) update(id), f++;
  EXPECT_TRUE(d->flags & POWERUP_LANDED);
  // 20 units at 1310 x 20 >> 8 a frame, to rest on the ground.
  EXPECT_NEAR(f, 20480 / ((1310 * 20) >> 8), 12);
  EXPECT_GE(d->obstacle.gen.kv.world.base.y, origin.y);
  EXPECT_LT(d->obstacle.gen.kv.world.base.y, origin.y + 2048);
  f = 0;
  while (!(d->flags & POWERUP_SETTLED) && f < 1000) update(id), f++;
  EXPECT_EQ(f, 11 * 2);  // eleven blinks of 30 ms at 20 ms a frame
  msg_send(id, MSG_KILL);
}

TEST_F(Crates, PickUpsAddUpToThreeAndShellsStartAgain) {
  const uint32_t p = player_tanks[0];
  place(p, at(0, 0, 0), 0);
  const auto pick = [&](int kind, int amount, int weapon, int ammo) {
    const uint32_t id = crate(POWERUP_MINE, {0, 0, 0});
    sPowerupData *d = powerup_data(id);
    d->kind = kind;
    d->flags |= POWERUP_FALLING;
    powerup_params.amounts[kind] = static_cast<int8_t>(amount);
    sTank *t = tank_data(p);
    t->weapon = weapon;
    t->ammo = static_cast<uint8_t>(ammo);
    msg_send1(id, MSG_HIT, static_cast<intptr_t>(p));
    EXPECT_FALSE(d->flags & POWERUP_FALLING);
    EXPECT_EQ(d->obstacle.grid_cell, -1);
    return std::make_pair(t->weapon, static_cast<int>(t->ammo));
  };
  const sPowerupParams saved = powerup_params;
  EXPECT_EQ(pick(POWERUP_MINE, 2, POWERUP_MINE, 2), std::make_pair(POWERUP_MINE, 3));
  EXPECT_EQ(pick(POWERUP_MINE, 1, POWERUP_MINE, 1), std::make_pair(POWERUP_MINE, 2));
  EXPECT_EQ(pick(POWERUP_SHELL, 3, POWERUP_SHELL, 1), std::make_pair(POWERUP_SHELL, 3));
  EXPECT_EQ(pick(POWERUP_HOMER, 2, POWERUP_MINE, 3), std::make_pair(POWERUP_HOMER, 2));
  // A crate that is not falling is not there to take.
  const uint32_t id = crate(POWERUP_CONC, {0, 0, 0});
  tank_data(p)->weapon = POWERUP_MINE;
  msg_send1(id, MSG_HIT, static_cast<intptr_t>(p));
  EXPECT_EQ(tank_data(p)->weapon, POWERUP_MINE);
  powerup_params = saved;
}

TEST_F(Crates, ThePickUpSparkleFliesToThePlayerAndFadesOutInTwoSlots) {
  const uint32_t p = player_tanks[0];
  sTank *t = tank_data(p);
  place(p, at(0, 0, 0), 0);
  t->kv.velocity = {0, 0, 64000};  // a speed of 1000 a ms toward the tank
  init_pickup_fx();
  const auto is_free = [](int i) { return i < 0 || particle_table[i].corners[0].y == PARTICLE_FREE; };
  const auto distance = [t](const sVector &v) {
    return std::hypot(static_cast<double>(t->kv.world.base.x - v.x),
                      static_cast<double>(t->kv.world.base.y - v.y),
                      static_cast<double>(t->kv.world.base.z - v.z));
  };
  const uint32_t a = crate(POWERUP_HOMER, {0, 0, 90000});
  clock_frame_count++;
  pickup_fx_start(a, t);
  sPickupFx &s = pickup_fx[0];
  ASSERT_EQ(s.active, 1);
  EXPECT_EQ(s.viewport[0], 1);
  EXPECT_EQ(s.intensity, 0x10000);
  EXPECT_EQ(s.speed, 1000);
  pickup_fx_create(t);  // in its start frame: the sparkles and glows are made
  for (int i = 0; i < PICKUP_SPARKLES; i++) {
    EXPECT_FALSE(is_free(s.sparkles[i])) << i;
    EXPECT_FALSE(is_free(s.glows[i])) << i;
  }
  // An AI tank's sparkle takes the other slot and stays where the crate was.
  sTank *other = tank_data(ai(0));
  place(ai(0), at(30000, 0, 0), 0);
  const uint32_t b = crate(POWERUP_MINE, {30000, 0, 60000});
  clock_frame_count++;
  pickup_fx_start(b, other);
  pickup_fx_create(other);
  EXPECT_EQ(pickup_fx[1].tank, other);
  EXPECT_EQ(pickup_fx[1].viewport[0] + pickup_fx[1].viewport[1], 0);
  const sVector still = pickup_fx[1].position;
  // Each tick: toward the tank at the falling speed, 192 a ms dimmer, gone at 0.
  int ticks = 0;
  while (s.active && ticks < 100) {
    clock_frame_count++;
    const double before = distance(s.position);
    const int32_t speed = s.speed;
    pickup_fx_tick(t);
    if (ticks < 3) pickup_fx_tick(other);
    ticks++;
    if (s.active) {
      EXPECT_NEAR(before - distance(s.position), std::min(before, speed * 20.0), speed * 20.0 * 0.1 + 2)
          << ticks;
      EXPECT_EQ(s.speed, std::max(0, speed - 128 * 20)) << ticks;
    }
  }
  EXPECT_EQ(ticks, (0x10000 + 192 * 20 - 1) / (192 * 20));
  for (int i = 0; i < PICKUP_SPARKLES; i++) EXPECT_EQ(s.sparkles[i], -1);
  EXPECT_EQ(pickup_fx[1].position.x, still.x);
  EXPECT_EQ(pickup_fx[1].position.z, still.z);
  // A third sparkle takes the slot started first: the AI tank's, whose particles go at once.
  const int keep = pickup_fx[1].sparkles[0];
  ASSERT_EQ(pickup_fx[1].active, 1);
  ASSERT_FALSE(is_free(keep));
  s.start_frame = clock_frame_count;  // the player's slot (ended) as if newer
  clock_frame_count++;
  pickup_fx_start(a, t);
  EXPECT_EQ(pickup_fx[1].tank, t);
  EXPECT_TRUE(is_free(keep));
  stop_pickup_fx(t);
  EXPECT_EQ(pickup_fx[1].active, 0);
  t->kv.velocity = {0, 0, 0};
  for (uint32_t id : {a, b}) msg_send(id, MSG_KILL);
}

// Each sparkle walks ten palette steps over the effect's life, white-hot to a red ember, each a
// step ahead of the one before, at half the palette's colour at full intensity and dimmer as it
// fades; the glows, drawn at half the sparkle's colour, go once both sizes pass 25600, before the
// sparkles end.
TEST_F(Crates, TheSparklesWalkTheirPaletteAndTheGlowsGoFirst) {
  const uint32_t p = player_tanks[0];
  sTank *t = tank_data(p);
  place(p, at(0, 0, 0), 0);
  init_pickup_fx();
  const uint32_t a = crate(POWERUP_HOMER, {0, 0, 90000});
  clock_frame_count++;
  pickup_fx_start(a, t);
  pickup_fx_create(t);
  sPickupFx &s = pickup_fx[0];
  const auto rgb = [](int i) {
    const sParticle &q = particle_table[i];
    return std::array<int, 3>{q.red, q.green, q.blue};
  };
  EXPECT_EQ(rgb(s.sparkles[0]), (std::array<int, 3>{127, 127, 127}));  // white, halved
  EXPECT_EQ(rgb(s.sparkles[9]), (std::array<int, 3>{90, 20, 5}));      // the ember, halved
  EXPECT_EQ(rgb(s.glows[0]), (std::array<int, 3>{63, 63, 63}));
  std::set<std::array<int, 3>> hues;  // sparkle 0's colours, brightness taken out
  int glows_gone_at = -1, ticks = 0;
  while (s.active && ticks < 100) {
    clock_frame_count++;
    pickup_fx_tick(t);
    ticks++;
    if (!s.active) break;
    const std::array<int, 3> c = rgb(s.sparkles[0]);
    if (c[0] > 0) hues.insert({c[0] * 255 / c[0], c[1] * 255 / c[0], c[2] * 255 / c[0]});
    if (glows_gone_at < 0 && s.glows[0] < 0) glows_gone_at = ticks;
  }
  EXPECT_EQ(ticks, 18);  // 0x10000 at 192 a ms in 20 ms frames
  // Sparkle 80 and glow 96 a ms from 100: both past 25600 in the 16th frame.
  EXPECT_EQ(glows_gone_at, 16);
  EXPECT_GE(hues.size(), 8u);
  msg_send(a, MSG_KILL);
}

TEST_F(Crates, ACrateReadWithAShapeOfNoCrateIsRemoved) {
  struct Row {
    const char *what;
    sShapeMesh *mesh;
    bool kept;
  } rows[] = {{"a homing missile crate", powerup_kinds[POWERUP_HOMER].mesh, true},
              {"a course shape", load_shape_mesh("crate.sm", level_root), false},
              {"the parachute", ingame_meshes[0], false},
              {"no shape", nullptr, false}};
  powerup_lap_group = 1;
  for (const Row &r : rows) {
    ASSERT_TRUE(r.mesh || !r.kept);
    const uint32_t id = new_object(powerup_class);
    sWorldData *w = world_data(id);
    w->base.x = origin.x, w->base.y = origin.y, w->base.z = origin.z + 50000;
    w->mesh = r.mesh;
    sParamBlock b{};
    param_clear(&b);
    std::snprintf(b.text, sizeof b.text, "%s", " )");
    b.size = static_cast<int32_t>(std::strlen(b.text));
    msg_send1(id, MSG_PARAMS, msg_arg(&b));
    EXPECT_EQ(list_contains(id, world_delete_list) != 0, !r.kept) << r.what;
    EXPECT_EQ(list_contains(id, lap_list) != 0, r.kept) << r.what;
    if (r.kept) {
      EXPECT_EQ(powerup_data(id)->kind, POWERUP_HOMER);
      msg_send(id, MSG_KILL);
      list_remove(id, lap_list);
    }
    world_flush_pending();
    EXPECT_NE(object_class(id), powerup_class) << r.what;
  }
}

// World-file values beyond what 32 bits hold: the fall range is kept to the largest that fits
// once shifted up, and an aspect angle keeps its place on the 16-bit circle (one that is no
// finite number gives 0).
TEST_F(Crates, OutsizedFallRangesAndAspectsAreKeptInRange) {
  const int32_t xtra_was = powerup_params.fall_range_xtra[0];
  powerup_params.fall_range_xtra[0] = 5;
  struct Row {
    const char *keys;
    int32_t fall_range;
    int32_t angle_x;  // the 16-bit angle the matrix is built from
  } rows[] = {
      {":fall_range 20 :aspect 90 0 0", 25 << 10, 90 * 182},
      {":fall_range 2147483647", (INT32_MAX >> 10) << 10, -1},
      {":fall_range -2147483648", -((INT32_MAX >> 10) << 10), -1},
      {":aspect 20000000 0 0", -1, 65024},  // 3640000000 modulo 65536
      {":aspect 1e38 0 0", -1, 0},
  };
  powerup_lap_group = 1;
  for (const Row &r : rows) {
    const uint32_t id = new_object(powerup_class);
    sWorldData *w = world_data(id);
    w->base.x = origin.x, w->base.y = origin.y, w->base.z = origin.z + 50000;
    w->mesh = powerup_kinds[POWERUP_HOMER].mesh;
    sParamBlock b{};
    param_clear(&b);
    std::snprintf(b.text, sizeof b.text, " %s )", r.keys);
    b.size = static_cast<int32_t>(std::strlen(b.text));
    msg_send1(id, MSG_PARAMS, msg_arg(&b));
    const sPowerupData *d = powerup_data(id);
    if (r.fall_range != -1) {
      EXPECT_EQ(d->fall_range, r.fall_range) << r.keys;
    }
    if (r.angle_x != -1) {
      sMatrix want;
      const sAngles a{r.angle_x, 0, 0};
      fix_mat_from_angles(&want, &a);
      for (int k = 0; k < 9; k++)
        EXPECT_EQ(d->obstacle.gen.kv.world.matrix.m[k], want.m[k]) << r.keys << " " << k;
    }
    msg_send(id, MSG_KILL);
    list_remove(id, lap_list);
    world_flush_pending();
  }
  powerup_params.fall_range_xtra[0] = xtra_was;
}

TEST_F(Crates, BadKindsMakeNoCrate) {
  for (int kind : {0, POWERUP_QMARK, 11, -3, POWERUP_WARP}) {
    const uint32_t id = new_object(powerup_class);
    EXPECT_EQ(powerup_set_kind_shape(id, kind), 0) << kind;
    EXPECT_TRUE(list_contains(id, world_delete_list)) << kind;
  }
}

TEST(CrateTargetPlace, PlacesByThresholds) {
  struct Row {
    int r, remote, place;
  } rows[] = {{10, 3, 3}, {2, 3, 1}, {3, 3, 2}, {31, 0, 1}, {21, 4, 5}, {22, 5, 6}, {22, 9, 6}, {5, 9, 3}};
  for (const Row &row : rows)
    EXPECT_EQ(powerup_target_place(row.r, row.remote), row.place) << row.r << " " << row.remote;
}

TEST_F(Crates, ANetworkBattleCrateRespawnsSoonerWithMorePlayers) {
  const int players = net_start_player_count;
  const uint32_t id = crate(POWERUP_SHIELD, {0, 0, 0});
  sPowerupData *d = powerup_data(id);
  game_mode = GAME_MODE_NET_BATTLE;
  net_start_player_count = 6;
  for (auto [delay, want] : {std::pair{20000, 5000}, std::pair{10000, 3000}}) {
    d->regen_ms = delay;
    d->flags |= POWERUP_LANDED;
    msg_send(id, MSG_SHATTER_END);
    EXPECT_EQ(d->respawn_ms, want);
    EXPECT_EQ(d->obstacle.gen.kv.world.base.y, d->start_pos.y);
    EXPECT_FALSE(d->flags & POWERUP_LANDED);
  }
  net_start_player_count = players;
  game_mode = GAME_MODE_SINGLE_RACE;
  msg_send(id, MSG_KILL);
}

}  // namespace
