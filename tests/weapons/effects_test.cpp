// Explosions, spark bursts, the shield and the Ufo on the sample course.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "game/session.h"
#include "game/trackobj/bckgrdob.h"
#include "game/trackobj/obstacle.h"
#include "game/waypoint.h"
#include "graphics/particle.h"
#include "graphics/render.h"
#include "graphics/shape.h"
#include "tanks/tank_internal.h"
#include "tanks/weapons/explode.h"
#include "tanks/weapons/shield.h"
#include "tanks/weapons/sparks.h"
#include "tanks/weapons/ufo.h"
#include "tests/support/msg_log.h"
#include "tests/weapons/weapons_fixture.h"

namespace {

class Explosions : public Weapons {
 protected:
  void SetUp() override {
    Weapons::SetUp();
    // Earlier tests' explosions end first.
    for (int i = 0; i < 300 && explode_count > 0; i++)
      for (const auto &l : explode_live)
        if (l.id) update(l.id);
    ASSERT_EQ(explode_count, 0);
  }
  static uint32_t newest() {
    uint32_t id = 0;
    int32_t frame = -1;
    for (const auto &l : explode_live)
      if (l.id && l.frame >= frame) id = l.id, frame = l.frame;
    return id;
  }
  // Spawns in a frame of its own, a tick of the hundredths clock later.
  static uint32_t spawn(int kind, const sShellHit *hit = nullptr) {
    clock_frame_count++;
    clock_total_cs += 3;
    const sVector p = at(0, 2000, 30000);
    spawn_explosion(&p, hit, kind);
    return newest();
  }
  static bool particle_free(int i) { return i < 0 || particle_table[i].corners[0].y == PARTICLE_FREE; }
};

TEST_F(Explosions, TheSixteenthTakesOverTheOldestAndFreesItsRing) {
  const uint32_t first = spawn(1);  // with a ring
  const sExplodeData *e = explode_data(first);
  ASSERT_GE(e->ring, 0);
  const int ring = e->ring;
  const int particle = explode_rings[ring].particles[0];
  ASSERT_FALSE(particle_free(particle));
  std::vector<uint32_t> ids{first};
  for (int i = 1; i < EXPLODE_MAX_LIVE; i++) ids.push_back(spawn(0));
  EXPECT_EQ(explode_count, EXPLODE_MAX_LIVE);
  const uint32_t sixteenth = spawn(0);
  EXPECT_EQ(explode_count, EXPLODE_MAX_LIVE);
  bool first_live = false, new_live = false;
  for (const auto &l : explode_live) first_live |= l.id == first, new_live |= l.id == sixteenth;
  EXPECT_FALSE(first_live);
  EXPECT_TRUE(new_live);
  // The ring went with it: its slot is free and its particles are gone.
  EXPECT_EQ(explode_ring_pool.stamp[ring], 0);
  EXPECT_TRUE(particle_free(particle));
  EXPECT_EQ(explode_fx_in_use, 0);
}

TEST_F(Explosions, TheTakeOverEndsOnlyAnExplosionWhateverIdTheTableHeld) {
  // The oldest explosion goes behind the table's back (as a course's objects go when it is
  // left) and its id is handed to the next object made: the sixteenth must leave that one be.
  const uint32_t first = spawn(1);
  for (int i = 1; i < EXPLODE_MAX_LIVE; i++) spawn(0);
  ASSERT_EQ(explode_count, EXPLODE_MAX_LIVE);
  if (special_draw_list) list_remove(first, special_draw_list);
  delete_object(first);
  static sClass *holder_class = msg_log_class_create("StaleIdHolder", kvworld_class);
  const uint32_t holder = new_object(holder_class);
  ASSERT_EQ(holder, first) << "ids are handed out again last freed first";
  msg_log_clear();
  spawn(0);
  EXPECT_EQ(object_class(holder), holder_class);
  const auto got = msg_log_names(holder);
  EXPECT_EQ(std::count(got.begin(), got.end(), "MSG_KILL"), 0);
  for (const auto &l : explode_live) EXPECT_NE(l.id, holder);
  delete_object(holder);
}

TEST_F(Explosions, AThirdRingOrLightTakesTheOldestOfItsPoolOrOfAll) {
  const uint32_t a = spawn(1);  // ring
  const uint32_t b = spawn(2);  // ring
  EXPECT_EQ(explode_ring_pool.count, 2);
  const uint32_t c = spawn(3);  // light: its pool is empty, so the oldest of all (a's ring) goes
  EXPECT_EQ(explode_data(a)->ring, -1);
  EXPECT_GE(explode_data(b)->ring, 0);
  EXPECT_GE(explode_data(c)->light, 0);
  EXPECT_EQ(explode_fx_in_use, 2);
  const uint32_t d = spawn(5);  // light: its pool holds one of two, so again the oldest of all: b's ring
  EXPECT_EQ(explode_data(b)->ring, -1);
  EXPECT_GE(explode_data(c)->light, 0);
  EXPECT_GE(explode_data(d)->light, 0);
  const uint32_t f = spawn(4);  // light: its pool is full, so its oldest (c's) goes
  EXPECT_EQ(explode_data(c)->light, -1);
  EXPECT_GE(explode_data(d)->light, 0);
  EXPECT_GE(explode_data(f)->light, 0);
  EXPECT_EQ(explode_fx_in_use, 2);
}

TEST_F(Explosions, ALightOnlyExplosionEndsWhenItsSmokeHasFaded) {
  const uint32_t id = spawn(3);
  sExplodeData *e = explode_data(id);
  EXPECT_EQ(e->fireball_on, 0);
  ASSERT_GE(e->light, 0);
  int frames = 0;
  while (explode_data(id)->light >= 0 && frames < 100) update(id), frames++;
  EXPECT_EQ(frames * 20, 260);  // 250 ms of light, freed when a frame's time reaches what is left
  while (explode_count > 0 && frames < 1000) update(id), frames++;
  EXPECT_EQ(explode_count, 0);
  EXPECT_EQ(e->smoke_count, EXPLODE_SMOKE_PUFFS);
  for (const auto &p : e->smoke) EXPECT_EQ(p.live, 0);
}

TEST_F(Explosions, AShieldedTankThrowsNoDebris) {
  // The chips' first upward speeds are random: one sequence, whatever ran before in this process.
  game_random_seed = 12345;
  place(ai(0), at(0, 0, 30000), 0);
  sShellHit h{};
  h.tank = static_cast<int32_t>(ai(0));
  h.velocity = {0, 0, 3000};
  h.point_world = at(0, 500, 30000);
  tank_data(ai(0))->shield_strength = 900;
  EXPECT_EQ(explode_data(spawn(1, &h))->debris_count, 0);
  tank_data(ai(0))->shield_strength = 0;
  const uint32_t id = spawn(1, &h);
  sExplodeData *e = explode_data(id);
  ASSERT_EQ(e->debris_count, EXPLODE_DEBRIS_CHIPS);
  EXPECT_EQ(e->source, ai(0));
  // The chips fall and flutter through the ground.
  const int32_t y0 = e->debris[0].position.y;
  update(id, 80);
  ASSERT_EQ(explode_data(id), e);
  EXPECT_LT(e->debris[0].position.y, origin.y);
  EXPECT_LT(e->debris[0].position.y, y0);
  for (int i = 0; i < e->debris_count; i++) {
    EXPECT_GE(e->debris[i].width, 30);
    EXPECT_LE(e->debris[i].width, 350);
  }
}

TEST_F(Explosions, ASourceThatIsNoTankAnyMoreSmokesAsNoSource) {
  place(ai(0), at(0, 0, 30000), 0);
  struct Row {
    bool gone;
    bool rises;
    int first_puff_ms;
  } rows[] = {{false, false, 80}, {true, true, 100}};
  for (const Row &r : rows) {
    sShellHit h{};
    h.tank = static_cast<int32_t>(ai(0));
    h.point_world = at(0, 500, 30000);
    const uint32_t id = spawn(0, &h);
    sExplodeData *e = explode_data(id);
    ASSERT_EQ(e->source, ai(0));
    // The id now names something that is no tank.
    sObject *o = object_header(ai(0));
    sClass *was = o->cls;
    if (r.gone) o->cls = kvworld_class;
    int f = 0;
    while (e->smoke_count == 0 && f < 20) update(id), f++;
    o->cls = was;
    EXPECT_EQ(f * 20, r.first_puff_ms) << r.gone;
    EXPECT_EQ(e->source, r.gone ? 0u : ai(0));
    // Without a source a puff starts 1024 below the blast and rises faster (its extra rise
    // already slowing in the frame it came).
    EXPECT_EQ(e->smoke[0].rise > 0, r.rises) << r.gone;
    if (r.gone) {
      EXPECT_LT(e->smoke[0].sprite.y, e->kv.world.base.y - 512);
    }
  }
}

// ---- spark bursts --------------------------------------------------------------------------------

class Sparks : public Weapons {
 protected:
  void SetUp() override {
    Weapons::SetUp();
    clear_particles();
    reset_sparks();
  }
};

TEST_F(Sparks, ScrapingMakesABurstEveryHalfSecondButKindsThreeAndFourAlways) {
  sTank *t = tank_data(player_tanks[0]);
  place(player_tanks[0], at(0, 0, 0), 0);
  // A tank scraping for two seconds asks for a burst every 20 ms frame, each kind on its own:
  // kinds 0, 1, 2, 5 and 6 get one at the first frame and then one every 500 ms; kinds 3 and 4
  // one every frame. A kind-3 or 4 burst also restarts the wait of the others.
  struct Row {
    int kind;
    int bursts;
  } rows[] = {{0, 4}, {1, 4}, {2, 4}, {5, 4}, {6, 4}, {3, 100}, {4, 100}};
  game_frame_ms = 20;
  for (const Row &r : rows) {
    t->debris_ms = 500;
    int bursts = 0;
    for (int f = 0; f < 100; f++) {
      clock_frame_count++;
      if (f > 0) debris_bursts_step(t);
      const int next = debris_burst_next;
      emit_sparks(t, &t->corners[r.kind == 2 || r.kind == 4 || r.kind == 6 ? 2 : 0], r.kind);
      bursts += debris_burst_next != next;
    }
    EXPECT_EQ(bursts, r.bursts) << "kind " << r.kind;
  }
  // At the edge: 499 ms after a burst no other, at 500 ms the next; a kind-3 burst in between
  // starts the wait again.
  t->debris_ms = 499;
  int next = debris_burst_next;
  emit_sparks(t, &t->corners[0], 1);
  EXPECT_EQ(debris_burst_next, next);
  t->debris_ms = 500;
  emit_sparks(t, &t->corners[0], 1);
  EXPECT_NE(debris_burst_next, next);
  EXPECT_EQ(t->debris_ms, 0);
  t->debris_ms = 400;
  next = debris_burst_next;
  emit_sparks(t, &t->corners[0], 3);
  EXPECT_NE(debris_burst_next, next);
  EXPECT_EQ(t->debris_ms, 0);
  t->debris_ms = 499;
  next = debris_burst_next;
  emit_sparks(t, &t->corners[2], 6);
  EXPECT_EQ(debris_burst_next, next);
}

TEST_F(Sparks, AFifthBurstTakesTheOldestSlotAndItsStreaksGo) {
  sTank *t = tank_data(player_tanks[0]);
  place(player_tanks[0], at(0, 0, 0), 0);
  for (int i = 0; i < 4; i++) emit_sparks(t, &t->corners[i], 3);
  EXPECT_EQ(streak_count, 4 * BURST_SPARKS);
  const int32_t old_streak = debris_bursts[0].sparks[0].streak;
  clock_frame_count++;
  emit_sparks(t, &t->corners[1], 4);
  EXPECT_EQ(streak_count, 4 * BURST_SPARKS);
  EXPECT_EQ(debris_bursts[0].start_frame, clock_frame_count);
  EXPECT_EQ(debris_bursts[0].kind, 4);
  (void)old_streak;
  // Bursts live about 61 ms, then free their streaks; the one started this frame waits.
  game_frame_ms = 20;
  for (int f = 0; f < 4; f++) {
    clock_frame_count++;
    debris_bursts_step(t);
  }
  for (const auto &b : debris_bursts) EXPECT_EQ(b.active, 0);
  EXPECT_EQ(streak_count, 0);
}

TEST_F(Sparks, WithEveryStreakInUseASparkHasNone) {
  sStreak s{};
  s.blend = 1;
  while (add_streak(&s) >= 0) {
  }
  sTank *t = tank_data(player_tanks[0]);
  emit_sparks(t, &t->corners[0], 3);
  for (const auto &k : debris_bursts[0].sparks) EXPECT_EQ(k.streak, SPARK_NO_STREAK);
  game_frame_ms = 20;
  clock_frame_count++;
  debris_bursts_step(t);  // nothing to write, nothing to crash on
  clear_particles();
}

// ---- the shield --------------------------------------------------------------------------------

class Shield : public Weapons {};

int channel(int32_t c, int i) { return (c >> (1 + 5 * i)) & 31; }

TEST_F(Shield, APlayersShieldGrowsHoldsFourSecondsShrinksAndFadesToBlack) {
  const uint32_t p = player_tanks[0];
  sTank *t = tank_data(p);
  const int count0 = shield_count;
  raise_shield(p);
  EXPECT_EQ(shield_count, count0 + 1);
  EXPECT_EQ(t->shield_strength, 1);
  EXPECT_EQ(t->shield_hold_ms, SHIELD_HOLD_MS);
  int32_t peak = 0, held_frames = 0, frames = 0;
  bool reached_small = false;
  int32_t last_colour = t->shield_colour;
  while (t->shield_strength > 0 && frames < 5000) {
    update_shield(t);
    frames++;
    peak = std::max(peak, t->shield_strength);
    if (t->shield_strength == SHIELD_HOLD && t->shield_phase == SHIELD_HOLDING) held_frames++;
    if (t->shield_phase == SHIELD_SHRINKING && t->shield_strength <= SHIELD_SMALL) reached_small = true;
    for (int i = 0; i < 3; i++) {
      // A channel moves by at most 3 a step and only after more than 60 ms.
      EXPECT_LE(std::abs(channel(t->shield_colour, i) - channel(last_colour, i)), 3);
    }
    if (t->shield_strength == 0) {
      for (int i = 0; i < 3; i++) EXPECT_EQ(channel(last_colour, i) <= 3, true);
    }
    last_colour = t->shield_colour;
  }
  EXPECT_EQ(peak, SHIELD_FULL);
  EXPECT_NEAR(held_frames * 20, SHIELD_HOLD_MS, 40);
  EXPECT_TRUE(reached_small);
  EXPECT_EQ(t->shield_strength, 0);
  EXPECT_EQ(t->ufo_held, 0);
  EXPECT_EQ(shield_count, count0);
  for (int i = 0; i < 3; i++) EXPECT_EQ(channel(t->shield_colour, i), 0);
}

TEST_F(Shield, AnAITanksShieldDoesNotHoldAndARaiseWhileUpCountsOnce) {
  sTank *t = tank_data(ai(0));
  const int count0 = shield_count;
  raise_shield(ai(0));
  EXPECT_EQ(t->shield_hold_ms, 0);
  for (int i = 0; i < 200; i++) update_shield(t);
  EXPECT_GT(t->shield_strength, 1);
  raise_shield(ai(0));
  EXPECT_EQ(shield_count, count0 + 1);
  EXPECT_EQ(t->shield_strength, 1);
  int frames = 0, held = 0;
  while (t->shield_strength > 0 && frames < 5000) {
    update_shield(t);
    frames++;
    if (t->shield_strength == SHIELD_HOLD) held++;
  }
  EXPECT_LE(held, 2);
  EXPECT_EQ(shield_count, count0);
}

TEST_F(Shield, TheColourStepsOnlyAfterMoreThanSixtyMilliseconds) {
  sTank *t = tank_data(ai(1));
  raise_shield(ai(1));
  game_frame_ms = 30;
  update_shield(t);
  EXPECT_EQ(shield_colour_stepped, 0);
  update_shield(t);
  EXPECT_EQ(shield_colour_stepped, 0);  // 60 ms: not yet
  update_shield(t);
  EXPECT_EQ(shield_colour_stepped, 1);
  for (int i = 0; i < 3; i++)
    EXPECT_EQ(channel(t->shield_colour, i), std::min(3, channel(t->shield_target_colour, i)));
  t->shield_strength = 0;
  shield_count--;
}

TEST_F(Shield, APlayersShieldHoldsFourSecondsOnlyOutsideTheNetworkGames) {
  struct Row {
    int mode;
    int32_t hold_ms;
  } rows[] = {{GAME_MODE_NET_RACE, 0},
              {GAME_MODE_NET_BATTLE, 0},
              {GAME_MODE_SPLIT_RACE, SHIELD_HOLD_MS},
              {GAME_MODE_CHAMPIONSHIP, SHIELD_HOLD_MS}};
  sTank *t = tank_data(player_tanks[0]);
  for (const Row &r : rows) {
    game_mode = r.mode;
    t->shield_strength = 0;
    raise_shield(player_tanks[0]);
    EXPECT_EQ(t->shield_hold_ms, r.hold_ms) << r.mode;
    int frames = 0, held = 0;
    while (t->shield_strength > 0 && frames < 5000) {
      update_shield(t);
      frames++;
      held += t->shield_strength == SHIELD_HOLD && t->shield_phase == SHIELD_HOLDING;
    }
    EXPECT_EQ(t->shield_strength, 0) << r.mode;
    if (r.hold_ms) {
      EXPECT_NEAR(held * 20, r.hold_ms, 40) << r.mode;
    } else {
      EXPECT_LE(held, 1) << r.mode;
    }
  }
}

TEST_F(Shield, AColourChannelStepsByThreeWithoutPassingItsTargetOrZero) {
  sTank *t = tank_data(ai(2));
  const auto colour = [](int r, int g, int b) { return (r << 1) | (g << 6) | (b << 11); };
  struct Row {
    int from, target, to;
  } rows[] = {{0, 14, 3}, {13, 14, 14}, {14, 3, 11}, {4, 3, 3}, {5, 5, 5}};
  for (const Row &r : rows) {
    raise_shield(ai(2));
    t->shield_phase = SHIELD_GROWING;
    t->shield_colour = colour(r.from, r.from, r.from);
    t->shield_target_colour = colour(r.target, 31, 0);
    t->shield_colour_ms = 61;
    game_frame_ms = 0;
    update_shield(t);
    EXPECT_EQ(channel(t->shield_colour, 0), r.to) << r.from << " to " << r.target;
    EXPECT_EQ(channel(t->shield_colour, 1), std::min(31, r.from + 3)) << r.from;
    EXPECT_EQ(channel(t->shield_colour, 2), std::max(0, r.from - 3)) << r.from;
  }
  // Fading, the channels stop at 0, and the shield, however small, ends only once all three
  // are there.
  t->shield_phase = SHIELD_SHRINKING;
  t->shield_strength = 1;
  t->shield_colour = colour(2, 7, 0);
  game_frame_ms = 20;
  int steps = 0;
  while (t->shield_strength > 0 && steps < 1000) {
    t->shield_colour_ms = 61;
    update_shield(t);
    steps++;
    for (int i = 0; i < 3; i++) EXPECT_GE(channel(t->shield_colour, i), 0);
    if (t->shield_strength > 0) {
      EXPECT_NE(t->shield_colour & colour(31, 31, 31), 0) << steps;
    }
  }
  EXPECT_EQ(steps, 3);  // 7 -> 4 -> 1 -> 0
  EXPECT_EQ(t->shield_colour & colour(31, 31, 31), 0);
}

TEST_F(Shield, TwoShieldsShowTheirOwnColoursOnTheOneMesh) {
  ASSERT_NE(shield_mesh, nullptr);
  ASSERT_GT(shield_mesh->face_count, 0);
  sTank *a = tank_data(ai(0)), *b = tank_data(ai(1));
  place(ai(0), at(0, 0, 20000), 0);
  place(ai(1), at(5000, 0, 20000), 0);
  const uint8_t count0 = shield_count;
  a->shield_strength = b->shield_strength = 0;
  raise_shield(ai(0));
  a->shield_colour = 0x1234 & ~1;
  // Alone, the mesh takes the colour only in a frame the colour stepped.
  shape_faces(shield_mesh)[0].colour = 0x7FFE;
  shield_colour_stepped = 0;
  draw_shield(a);
  EXPECT_EQ(shape_faces(shield_mesh)[0].colour, 0x7FFE);
  shield_colour_stepped = 1;
  draw_shield(a);
  EXPECT_EQ(shape_faces(shield_mesh)[0].colour, static_cast<uint16_t>(a->shield_colour));
  raise_shield(ai(1));
  b->shield_colour = 0x0ABC & ~1;
  shield_colour_stepped = 0;
  ASSERT_EQ(shield_count, count0 + 2);
  for (sTank *t : {a, b, a}) {
    draw_shield(t);
    for (int i = 0; i < shield_mesh->face_count; i++)
      EXPECT_EQ(shape_faces(shield_mesh)[i].colour, static_cast<uint16_t>(t->shield_colour));
  }
  a->shield_strength = b->shield_strength = 0;
  shield_count = count0;
}

// ---- the Ufo ------------------------------------------------------------------------------------

class Ufo : public Weapons {
 protected:
  // A frame of the Ufo's update followed by the race frame's flush of deactivations and deletions.
  static void update_flushed(uint32_t ufo, int n = 1) {
    for (int i = 0; i < n; i++) {
      update(ufo);
      world_flush_pending();
    }
  }
  // Runs it until done() or n frames; the frames run.
  static int run_flushed(uint32_t ufo, int n, const std::function<bool()> &done) {
    int f = 0;
    while (f < n && !done()) update_flushed(ufo), f++;
    return f;
  }
  // Runs the Ufo until it is gone (at most n frames); its frames.
  static int run(uint32_t ufo, int n, const std::function<void(int)> &each = {}) {
    int f = 0;
    while (f < n && object_class(ufo) == ufo_class && !ufo_data(ufo)->gone) {
      update(ufo);
      if (each) each(f);
      f++;
    }
    return f;
  }
};

TEST_F(Ufo, ThePlayersTankIsLiftedOnlyOnceTheViewIsWhite) {
  const uint32_t p = player_tanks[0];
  place(p, at(0, 0, 0), 0);
  sTank *t = tank_data(p);
  const uint8_t racing = t->racing;
  const uint32_t u = spawn_ufo(p, nullptr);
  ASSERT_NE(u, 0u);
  EXPECT_TRUE(ufo_data(u)->flags & UFO_PLAYER_VICTIM);
  int lifted_at = -1, first_flash = -1, released_at = -1;
  int32_t flash_at_lift = -1;
  run(u, 2000, [&](int f) {
    const sUfoData *d = ufo_data(u);
    if (first_flash < 0 && d->flash > 0) first_flash = f;
    if (lifted_at < 0 && (d->flags & UFO_CARRY)) lifted_at = f, flash_at_lift = d->flash;
    if (released_at < 0 && lifted_at >= 0 && !(d->flags & UFO_CARRY)) released_at = f;
  });
  EXPECT_EQ((first_flash + 1) * 20, 1420);  // the white-out rises after 1400 ms
  ASSERT_GE(lifted_at, 0);
  EXPECT_EQ(flash_at_lift, 255);
  ASSERT_GT(released_at, lifted_at);
  EXPECT_EQ(t->racing, racing);
  EXPECT_EQ(t->flags & 1, 0);
  EXPECT_EQ(t->ufo_held, 0);
  EXPECT_EQ(screen_tint[0].on, 0);
}

TEST_F(Ufo, ARegrabWhileCarryingLeavesTheVictimRacingAndTheWaypointListClean) {
  const uint32_t a = ai(0);
  sTank *t = tank_data(a);
  const uint32_t wp = t->current_waypoint;
  ASSERT_NE(wp, 0u);
  place(a, at(0, 0, 0), 0);
  t->current_waypoint = wp;
  const uint8_t racing = t->racing;
  const uint32_t u = spawn_ufo(a, nullptr);
  ASSERT_NE(u, 0u);
  EXPECT_EQ(reinterpret_cast<sAITankData *>(t)->awareness, 0);
  // Lifted after 2500 ms, then grabbed again in mid-carry, then to the end.
  int f = run_flushed(u, 400, [&] { return (ufo_data(u)->flags & UFO_CARRY) != 0; });
  ASSERT_TRUE(ufo_data(u)->flags & UFO_CARRY) << f;
  EXPECT_EQ(f * 20, 2520);
  EXPECT_EQ(list_count(ufo_waypoints), 1);
  update_flushed(u, 3);
  ufo_regrab(u);
  EXPECT_EQ(ufo_data(u)->arrived, 0);
  EXPECT_FALSE(ufo_data(u)->flags & UFO_SET_DOWN);
  const auto gone = [&] { return object_class(u) != ufo_class || ufo_data(u)->gone; };
  run_flushed(u, 5000, gone);
  ASSERT_TRUE(gone());
  EXPECT_EQ(t->racing, racing);
  EXPECT_EQ(t->flags & 1, 0);
  EXPECT_EQ(t->ufo_held, 0);
  EXPECT_TRUE(t->kv.world.base.flags & OBJ_ACTIVE);
  EXPECT_EQ(list_count(ufo_waypoints), 0);
}

// A second UFO shell can summon a second Ufo while the first holds the tank: the tank is out
// of the race from the first lift to the last set-down, and races again after both.
TEST_F(Ufo, TwoUfosOnOneTankTakeItOutOfTheRaceOnce) {
  const uint32_t a = ai(0);
  sTank *t = tank_data(a);
  const uint32_t wp = t->current_waypoint;
  ASSERT_NE(wp, 0u);
  place(a, at(0, 0, 0), 0);
  t->current_waypoint = wp;
  const uint8_t racing = t->racing;
  const uint32_t u1 = spawn_ufo(a, nullptr);
  update_flushed(u1, 10);
  const uint32_t u2 = spawn_ufo(a, nullptr);
  ASSERT_TRUE(u1 && u2);
  const auto gone = [](uint32_t u) { return object_class(u) != ufo_class || ufo_data(u)->gone; };
  const auto lifted = [&](uint32_t u) { return !gone(u) && ufo_data(u)->lifted; };
  int frames_lifted = 0, wrong = 0;
  for (int f = 0; f < 5000 && !(gone(u1) && gone(u2)); f++) {
    if (!gone(u1)) update(u1);
    if (!gone(u2)) update(u2);
    world_flush_pending();
    const bool held = lifted(u1) || lifted(u2);
    frames_lifted += held;
    if (t->racing != (held ? 1 - racing : racing)) wrong++;
  }
  EXPECT_TRUE(gone(u1) && gone(u2));
  EXPECT_GT(frames_lifted, 0);
  EXPECT_EQ(wrong, 0) << "frames whose racing flag disagreed with the lift";
  EXPECT_EQ(t->racing, racing);
  EXPECT_EQ(t->ufo_lifted, 0);
  EXPECT_EQ(list_count(ufo_waypoints), 0);
}

// A regrab after the set-down, while the Ufo still rises away and the tank has driven on: the
// waypoint the Ufo held is free again for the new relocation, which takes it (the nearest
// behind the tank).
TEST_F(Ufo, ARegrabAfterTheSetDownMayTakeTheWaypointItHeld) {
  const uint32_t a = ai(0);
  sTank *t = tank_data(a);
  const uint32_t wp = t->current_waypoint;
  ASSERT_NE(wp, 0u);
  place(a, at(0, 0, 0), 0);
  t->current_waypoint = wp;
  const uint32_t u = spawn_ufo(a, nullptr);
  ASSERT_NE(u, 0u);
  const auto carrying = [&] { return (ufo_data(u)->flags & UFO_CARRY) != 0; };
  run_flushed(u, 400, carrying);
  ASSERT_TRUE(carrying());
  const uint32_t held = ufo_data(u)->held_waypoint;
  ASSERT_NE(held, 0u);
  run_flushed(u, 2000, [&] { return !carrying(); });
  ASSERT_FALSE(carrying());
  ASSERT_FALSE(ufo_data(u)->gone);
  ASSERT_EQ(ufo_data(u)->held_waypoint, held);
  // The tank drives on to the waypoint after the one it was set down at.
  sListNode *n = waypoint_list->next;
  while (n != waypoint_list && static_cast<uint32_t>(n->data) != held) n = n->next;
  ASSERT_NE(n, waypoint_list);
  n = n->next == waypoint_list ? waypoint_list->next : n->next;
  t->current_waypoint = static_cast<uint32_t>(n->data);
  ufo_regrab(u);
  run_flushed(u, 400, carrying);
  ASSERT_TRUE(carrying());
  EXPECT_EQ(ufo_data(u)->held_waypoint, held);
  EXPECT_EQ(t->current_waypoint, held);
  EXPECT_EQ(list_count(ufo_waypoints), 1);
  run_flushed(u, 5000, [&] { return object_class(u) != ufo_class || ufo_data(u)->gone; });
  EXPECT_EQ(list_count(ufo_waypoints), 0);
}

TEST_F(Ufo, AVictimDeletedInFlightSendsTheUfoAway) {
  const uint32_t v = new_object(kvworld_class);
  ASSERT_NE(v, 0u);
  sKvWorldData *d = kvworld_data(v);
  d->world.base.x = origin.x, d->world.base.y = origin.y, d->world.base.z = origin.z;
  const uint32_t u = spawn_ufo(v, nullptr);
  run_flushed(u, 45, [] { return false; });
  EXPECT_TRUE(ufo_data(u)->flags & UFO_HOLDING);
  delete_object(v);
  // The id may be taken at once by something else: the Ufo no longer follows it.
  const uint32_t other = new_object(kvworld_class);
  update_flushed(u);
  EXPECT_FALSE(ufo_data(u)->flags & (UFO_GRAB | UFO_CARRY));
  const auto gone = [&] { return object_class(u) != ufo_class || ufo_data(u)->gone; };
  run_flushed(u, 2000, gone);
  EXPECT_TRUE(gone());
  if (other) delete_object(other);
}

// ---- the network battle's Ufo and the requests of a remote tank's owner ---------------------------------

class BattleUfo : public Ufo {
 protected:
  void SetUp() override {
    Ufo::SetUp();
    game_mode = GAME_MODE_NET_BATTLE;
  }
  // The frame (ms from the summons) in which the Ufo lets go; -1 none within n frames.
  static int let_go_ms(uint32_t u, int n, int request_ms) {
    for (int f = 0; f < n; f++) {
      if (f * 20 == request_ms) release_ufo_victim(u);
      update_flushed(u);
      if (ufo_data(u)->flags & UFO_CARRY) return (f + 1) * 20;
    }
    return -1;
  }
  static void run_out(uint32_t u) {
    run_flushed(u, 2000, [&] { return object_class(u) != ufo_class || ufo_data(u)->gone; });
  }
};

TEST_F(BattleUfo, AnOwnersRequestStartsTheHoldOfItsUfoAgain) {
  // The hold ends 2300 ms after the summons, or 2300 ms after the owner's last request.
  struct Row {
    int request_ms;  // -1 none
    int let_go_ms;
  } rows[] = {{-1, 2320}, {1000, 3320}, {2000, 4320}, {400, 2720}};
  for (const Row &r : rows) {
    place(ai(0), at(0, 0, 0), 0);
    sTank *t = tank_data(ai(0));
    const uint32_t u = spawn_ufo(ai(0), nullptr);
    ASSERT_NE(u, 0u);
    ASSERT_EQ(ufo_data(u)->tick, ufo_battle_tick);
    EXPECT_EQ(let_go_ms(u, 400, r.request_ms), r.let_go_ms) << r.request_ms;
    EXPECT_EQ(t->ufo_held, 0) << r.request_ms;
    run_out(u);
    EXPECT_EQ(t->flags & 1, 0);
    EXPECT_TRUE(t->kv.world.base.flags & OBJ_ACTIVE);
  }
}

TEST_F(BattleUfo, ARequestForSomethingThatIsNoUfoChangesNothing) {
  place(ai(0), at(0, 0, 0), 0);
  const uint32_t u = spawn_ufo(ai(0), nullptr);
  update_flushed(u, 60);
  const sUfoData before = *ufo_data(u);
  ASSERT_TRUE(before.flags & UFO_HOLDING);
  const sTank tank_before = *tank_data(ai(0));
  const uint32_t gone = spawn_ufo(ai(1), nullptr);
  run_out(gone);
  world_flush_pending();
  for (uint32_t id : {0u, ai(0), player_tanks[0], gone, 0xFFFFFFu}) {
    if (id == gone && object_class(gone) == ufo_class) continue;  // the id went to a new Ufo
    release_ufo_victim(id);
    EXPECT_EQ(std::memcmp(ufo_data(u), &before, sizeof before), 0) << id;
    EXPECT_EQ(std::memcmp(tank_data(ai(0)), &tank_before, sizeof tank_before), 0) << id;
  }
  run_out(u);
}

TEST_F(BattleUfo, AHeldPlayerLosesFourEnergyAMillisecondFrom800To2300) {
  const uint32_t p = player_tanks[0];
  place(p, at(0, 0, 0), 0);
  sTank *t = tank_data(p);
  const int32_t keep = t->battle_energy;
  const uint8_t running = race_running;
  race_running = 1;
  t->battle_energy = 100000;
  const uint32_t u = spawn_ufo(p, nullptr);
  update_flushed(u, 40);
  EXPECT_EQ(t->battle_energy, 100000);  // 800 ms: not yet
  update_flushed(u);
  EXPECT_EQ(t->battle_energy, 100000 - 4 * 20);
  run_flushed(u, 400, [&] { return (ufo_data(u)->flags & UFO_CARRY) != 0; });
  // Every frame from 820 ms to 2320 ms, the one that lets go included.
  EXPECT_EQ(t->battle_energy, 100000 - 4 * 20 * ((2320 - 820) / 20 + 1));
  update_flushed(u, 5);
  EXPECT_EQ(t->battle_energy, 100000 - 4 * 20 * ((2320 - 820) / 20 + 1));
  run_out(u);
  t->battle_energy = keep;
  race_running = running;
}

// In the demo (and after a take-over) an AI tank drives in player 1's place with is_player set;
// the Ufo's energy drain updates an energy bar only a player's tank has: the AI tank's own
// record stays as it was.
TEST_F(BattleUfo, AHeldAITankInThePlayersPlaceKeepsItsOwnRecord) {
  const uint32_t p = player_tanks[0], a = ai(0);
  place(a, at(0, 0, 0), 0);
  sTank *t = tank_data(a);
  const uint8_t running = race_running, was_player = t->is_player;
  race_running = 1;
  player_tanks[0] = a;
  t->is_player = 1;
  t->battle_energy = 1000;  // below half: the bar would be redrawn
  auto *rec = reinterpret_cast<uint8_t *>(tank_data(a)) + sizeof(sTank);
  const std::vector<uint8_t> before(rec, rec + (sizeof(sAITankData) - sizeof(sTank)));
  const uint32_t u = spawn_ufo(a, nullptr);
  run_flushed(u, 400, [&] { return (ufo_data(u)->flags & UFO_CARRY) != 0; });
  EXPECT_EQ(t->battle_energy, 0);
  plyrtank_energy_hit(t);
  EXPECT_TRUE(std::equal(before.begin(), before.end(), rec)) << "the AI tank's own fields were written";
  run_out(u);
  player_tanks[0] = p;
  t->is_player = was_player;
  race_running = running;
  // A player's tank still gets its flash and bar.
  sTank *pt = tank_data(p);
  auto *pd = reinterpret_cast<sPlyrTankData *>(pt);
  pd->energy_flash = 0;
  pd->energy_bar = 175;
  pt->battle_energy = PLYRTANK_FULL_ENERGY / 4;
  plyrtank_energy_hit(pt);
  EXPECT_EQ(pd->energy_flash, 220);
  EXPECT_EQ(pd->energy_bar, 87);
}

TEST_F(BattleUfo, ASecondUfoHitOnAHeldPlayerRestartsItsUfo) {
  const uint32_t p = player_tanks[0];
  place(p, at(0, 0, 0), 0);
  sTank *t = tank_data(p);
  t->holding_ufo = 0;
  msg_send(p, MSG_UFO_HIT);
  const uint32_t u = t->holding_ufo;
  ASSERT_NE(u, 0u);
  ASSERT_EQ(object_class(u), ufo_class);
  update_flushed(u, 60);
  const auto ufos = [] {
    int n = 0;
    for (sListNode *x = special_draw_list->next; x != special_draw_list; x = x->next)
      n += object_class(static_cast<uint32_t>(x->data)) == ufo_class;
    return n;
  };
  const int before = ufos();
  msg_send(p, MSG_UFO_HIT);
  EXPECT_EQ(t->holding_ufo, u);
  EXPECT_EQ(ufos(), before);
  EXPECT_EQ(t->ufo_release_sent, 1u);
  EXPECT_EQ(ufo_data(u)->timer, 0);
  EXPECT_EQ(ufo_data(u)->flags & (UFO_GRAB | UFO_HOLDING), UFO_GRAB);
  run_out(u);
  t->holding_ufo = 0;
  t->ufo_release_sent = 0;
}

// ---- the race's Ufo carrying AI tanks and track objects ---------------------------------------------

TEST_F(Ufo, TwoAITanksTakenTogetherAreSetDownAtDifferentWaypointsBehind) {
  const uint32_t a = ai(0), b = ai(1);
  const uint32_t wp = tank_data(a)->current_waypoint;
  ASSERT_NE(wp, 0u);
  place(a, at(0, 0, 0), 0);
  place(b, at(40000, 0, 0), 0);
  tank_data(a)->current_waypoint = tank_data(b)->current_waypoint = wp;
  const uint32_t ua = spawn_ufo(a, nullptr);
  update_flushed(ua, 5);
  const uint32_t ub = spawn_ufo(b, nullptr);
  const auto carrying = [](uint32_t u) { return (ufo_data(u)->flags & UFO_CARRY) != 0; };
  // The saucer over a flies visibly to a's new place: it closes in every frame.
  int32_t last = -1;
  bool closed_in = true;
  for (int f = 0; f < 400 && !(carrying(ub) && ufo_data(ua)->arrived); f++) {
    update(ua);
    update(ub);
    world_flush_pending();
    if (carrying(ua) && !ufo_data(ua)->arrived) {
      const sTank *t = tank_data(a);
      const int32_t d = fix_dist_2d(ufo_data(ua)->saucer.x - t->kv.world.base.x,
                                    ufo_data(ua)->saucer.z - t->kv.world.base.z);
      if (last >= 0 && d > last) closed_in = false;
      last = d;
    }
  }
  ASSERT_TRUE(carrying(ua) && carrying(ub));
  EXPECT_TRUE(closed_in);
  EXPECT_GT(last, -1) << "the saucer carried a for some frames";
  const uint32_t wa = ufo_data(ua)->held_waypoint, wb = ufo_data(ub)->held_waypoint;
  EXPECT_NE(wa, 0u);
  EXPECT_NE(wb, 0u);
  EXPECT_NE(wa, wb);
  EXPECT_NE(wa, wp);
  EXPECT_NE(wb, wp);
  EXPECT_EQ(list_count(ufo_waypoints), 2);
  EXPECT_EQ(reinterpret_cast<sAITankData *>(tank_data(b))->awareness, 0);
  // Each stands at its own waypoint, above it.
  for (const auto &[t, w] : {std::pair{a, wa}, std::pair{b, wb}}) {
    const sWayPoint *wd = waypoint_data(w);
    ASSERT_NE(wd, nullptr);
    EXPECT_EQ(tank_data(t)->phys_pos.x, wd->kv.world.base.x);
    EXPECT_EQ(tank_data(t)->phys_pos.z, wd->kv.world.base.z);
  }
  const auto gone = [](uint32_t u) { return object_class(u) != ufo_class || ufo_data(u)->gone; };
  for (int f = 0; f < 5000 && !(gone(ua) && gone(ub)); f++) {
    if (!gone(ua)) update(ua);
    if (!gone(ub)) update(ub);
    world_flush_pending();
  }
  EXPECT_EQ(list_count(ufo_waypoints), 0);
  for (uint32_t t : {a, b}) {
    EXPECT_EQ(tank_data(t)->ufo_held, 0);
    EXPECT_EQ(tank_data(t)->flags & 1, 0);
  }
}

TEST_F(Ufo, ABckgrdObsTargetIsCarriedToItsPoint) {
  ASSERT_EQ(list_count(bckgrdob_ufo_list), 1);
  const auto *event =
      static_cast<sBckgrdObData *>(object_data(static_cast<uint32_t>(bckgrdob_ufo_list->next->data)));
  const uint32_t crate = static_cast<uint32_t>(event->target);
  ASSERT_NE(crate, 0u);
  sWorldData *w = world_data(crate);
  const sVector from{w->base.x, w->base.y, w->base.z};
  sVector point = event->new_pos;
  ASSERT_GT(fix_dist_2d(point.x - from.x, point.z - from.z), 20000);
  ASSERT_NE(obstacle_data(crate)->grid_cell, -1);
  const uint32_t u = spawn_ufo(crate, &point);
  ASSERT_NE(u, 0u);
  int f = run_flushed(u, 1000, [&] { return (ufo_data(u)->flags & UFO_CARRY) != 0; });
  EXPECT_EQ(f * 20, 2520);
  EXPECT_EQ(obstacle_data(crate)->grid_cell, -1) << "nothing collides with it while it is carried";
  EXPECT_EQ(w->base.x, point.x);
  EXPECT_EQ(w->base.z, point.z);
  // The saucer is still over the old place and flies to the new one.
  EXPECT_GT(fix_dist_2d(ufo_data(u)->saucer.x - point.x, ufo_data(u)->saucer.z - point.z), 10000);
  run_flushed(u, 1000, [&] { return ufo_data(u)->arrived != 0; });
  EXPECT_EQ(ufo_data(u)->saucer.x, point.x);
  EXPECT_EQ(ufo_data(u)->saucer.z, point.z);
  const auto gone = [&] { return object_class(u) != ufo_class || ufo_data(u)->gone; };
  run_flushed(u, 2000, gone);
  EXPECT_TRUE(gone());
  // Set down collidable again, in the obstacle grid at its new place.
  EXPECT_NE(obstacle_data(crate)->grid_cell, -1);
  EXPECT_EQ(w->base.x, point.x);
  // Back where the course has it.
  sVector back = from;
  msg_send1(crate, MSG_RELOCATE, msg_arg(&back));
}

}  // namespace
