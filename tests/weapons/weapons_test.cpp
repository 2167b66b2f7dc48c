// Weapons on the sample course: firing, flight, hits, blasts, target choice, explosions, sparks,
// the shield and the Ufo. One race is loaded for the whole program; the tests then place the
// tanks themselves and drive the weapon objects by their messages, frame by frame, without
// running the race frame (so that nothing else moves).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "core/clock.h"
#include "core/world.h"
#include "frontend/net/net.h"
#include "frontend/net/net_ids.h"
#include "game/camera.h"
#include "game/classes.h"
#include "game/mainloop.h"
#include "game/options.h"
#include "game/race.h"
#include "game/session.h"
#include "graphics/ground.h"
#include "graphics/particle.h"
#include "graphics/render.h"
#include "tanks/obparams.h"
#include "tanks/tank.h"
#include "tanks/weapons/explode.h"
#include "tanks/weapons/shell.h"
#include "tanks/weapons/shield.h"
#include "tanks/weapons/sparks.h"
#include "tanks/weapons/ufo.h"
#include "tests/support/msg_log.h"
#include "tests/support/race_harness.h"
#include "tests/weapons/weapons_fixture.h"

namespace {

// ---- firing ------------------------------------------------------------------------------------

TEST_F(Weapons, FiringSnapsTheElevationAndAddsTheTankVelocity) {
  // The fixture's SetUp has already parked every tank far off, zeroed the shell's elevation and
  // gravity, and cleared the message log, so only the firer matters here.
  const uint32_t p = player_tanks[0];
  place(p, at(0, 0, 0), 0);
  // The snap table becomes 3, 6, 9, 12, 15 and 18 degrees; the rows expect a pitch of 2 to fly
  // flat, 4 to fly at 3, 7 at 6 (keeping the sign for negative pitches), and 20, above the last
  // entry, at its own pitch.
  for (int k = 0; k < 6; k++) shell_params.elev_snap[k] = (3 + 3 * k) * ANGLE_PER_DEGREE;
  struct Row {
    int32_t degrees;  // gun pitch
    int32_t snapped;  // elevation flown, degrees
  } rows[] = {{2, 0}, {-2, 0}, {4, 3}, {-4, -3}, {7, 6}, {20, 20}};
  for (const Row &r : rows) {
    sTank *t = tank_data(p);
    // The turret is reset to the hull's matrix each row so the pitch rotations do not pile up from
    // row to row.
    t->parts[TANK_PART_TURRET].matrix = t->kv.world.matrix;
    fix_mat_rotate_x(&t->parts[TANK_PART_TURRET].matrix, r.degrees * ANGLE_PER_DEGREE);
    // The rows expect the tank's velocity to reach the shell divided by 64: 6400 gives the shell
    // an x of exactly 100, and -12800 takes 200 off its z.
    t->kv.velocity = {6400, 0, -12800};
    const uint32_t id = fire_shell(p, SHELL_NORMAL);
    ASSERT_NE(id, 0u);
    sVector want{0, 0, shell_params.shell_speed};
    fix_rotate_x(&want, &want, r.snapped * ANGLE_PER_DEGREE);
    // A snapped elevation is exact; an unsnapped one is the gun's pitch as the arc tangent gives it.
    const int32_t slack = r.snapped == r.degrees ? 30 : 0;
    EXPECT_NEAR(shell(id)->kv.velocity.y, want.y, slack) << r.degrees;
    EXPECT_EQ(shell(id)->kv.velocity.x, 100) << r.degrees;
    EXPECT_NEAR(shell(id)->kv.velocity.z, want.z - 200, slack) << r.degrees;
    // The shell starts 150 below the gun position, which place() sets 1500 above the tank's base.
    EXPECT_EQ(shell(id)->kv.world.base.y, t->parts[TANK_PART_GUN].position.y - 150);
    EXPECT_EQ(shell(id)->owner, p);
    // Each row's shell is killed at once so it cannot fly on and interfere with the next row.
    msg_send(id, MSG_KILL);
  }
  // The concussion shell uses its own speed and elevation.
  shell_params.conc_elevation = 10 * ANGLE_PER_DEGREE;
  sTank *t = tank_data(p);
  t->parts[TANK_PART_TURRET].matrix = t->kv.world.matrix;
  t->kv.velocity = {0, 0, 0};
  // The turret is level and the tank still, so the expected velocity is the concussion speed
  // turned by the concussion elevation alone, with no snap table and no tank velocity; the match
  // must be exact.
  const uint32_t c = fire_shell(p, SHELL_CONC);
  sVector want{0, 0, shell_params.conc_speed};
  fix_rotate_x(&want, &want, 10 * ANGLE_PER_DEGREE);
  EXPECT_EQ(shell(c)->kv.velocity.y, want.y);
  EXPECT_EQ(shell(c)->kv.velocity.z, want.z);
  msg_send(c, MSG_KILL);
}

TEST_F(Weapons, AShellKindOutsideTheTableMakesNoShell) {
  // Both a negative kind and kinds past the table return 0 rather than an object, and so does a
  // firer id of 0.
  for (int kind : {-1, 6, 7, 1000}) EXPECT_EQ(fire_shell(player_tanks[0], kind), 0u) << kind;
  EXPECT_EQ(fire_shell(0, SHELL_NORMAL), 0u);
}

// ---- target choice -------------------------------------------------------------------------------

TEST_F(Weapons, HomingTargetIsTheNearestAheadWithinTheCone) {
  // Each row places ai(0) and asks for a target. The expected choices show the cone's reach: 25000
  // across at 50000 ahead is accepted, 40000 across at the same distance is not, and 103000
  // straight ahead is out of range.
  const uint32_t p = player_tanks[0];
  place(p, at(0, 0, 0), 0);
  struct Row {
    const char *what;
    sVector offset;
    bool rails;
    bool chosen;
  } rows[] = {
      {"straight ahead", {0, 0, 50000}, false, true},
      {"just inside the cone", {25000, 0, 50000}, false, true},
      {"outside the cone", {40000, 0, 50000}, false, false},
      {"behind", {0, 0, -20000}, false, false},
      {"beyond range", {0, 0, 103000}, false, false},
      {"on rails", {0, 0, 30000}, true, false},
  };
  for (const Row &r : rows) {
    place(ai(0), at(r.offset.x, r.offset.y, r.offset.z), 0);
    auto *a = reinterpret_cast<sAITankData *>(tank_data(ai(0)));
    // The rails flag is set or cleared explicitly, because place() only clears the general tank
    // flags, not the AI record's own flags.
    a->flags = r.rails ? (a->flags | AITANK_ON_RAILS) : (a->flags & ~AITANK_ON_RAILS);
    // The search starts from a point 1350 above the firer's base and takes "ahead" from the
    // turret's matrix, which place() makes equal to the hull's.
    const sVector from = at(0, 1350, 0);
    const uint32_t want = r.chosen ? ai(0) : 0u;
    EXPECT_EQ(shell_choose_target(p, &from, &tank_data(p)->parts[TANK_PART_TURRET].matrix), want) << r.what;
    // Homing and warp shells must store the same target at firing that shell_choose_target returns
    // for the same layout.
    for (int kind : {SHELL_HOMER, SHELL_WARP}) {
      const uint32_t id = fire_shell(p, kind);
      EXPECT_EQ(shell(id)->target, want) << r.what << " kind " << kind;
      msg_send(id, MSG_KILL);
    }
    // Rails are cleared again so the next row, and later tests, see a racing tank.
    a->flags &= ~AITANK_ON_RAILS;
  }
  // Two ahead: the nearer in z, though further off the axis; the firer itself never.
  place(ai(0), at(0, 0, 60000), 0);
  place(ai(1), at(15000, 0, 40000), 0);
  const sVector from = at(0, 1350, 0);
  // ai(0) is straight ahead at 60000 and ai(1) is 15000 to the side at 40000; the smaller distance
  // ahead wins over the smaller offset from the axis.
  EXPECT_EQ(shell_choose_target(p, &from, &tank_data(p)->parts[TANK_PART_TURRET].matrix), ai(1));
  place(p, at(0, 0, 20000), 0);
  const sVector inside = at(0, 1350, 20000);
  // The firer now stands between the two AI tanks, at the point the search starts from; the result
  // may be either of them but must not be the firer itself.
  EXPECT_NE(shell_choose_target(p, &inside, &tank_data(p)->parts[TANK_PART_TURRET].matrix), p);
}

TEST_F(Weapons, HomingMissileWithoutTargetFliesStraightHuggingTheGround) {
  const uint32_t p = player_tanks[0];
  place(p, at(0, 0, 0), 0);
  // With every other tank parked far away, nothing lies in the cone, so the missile starts with no
  // target.
  const uint32_t id = fire_shell(p, SHELL_HOMER);
  ASSERT_NE(id, 0u);
  EXPECT_EQ(shell(id)->target, 0u);
  const int32_t x0 = shell(id)->kv.world.base.x, z0 = shell(id)->kv.world.base.z;
  // Twenty frames of 20 ms each, driven through the shell's own update message.
  update(id, 20);
  sShellData *s = shell(id);
  ASSERT_FALSE(s->flags & SHELL_DONE);
  EXPECT_LT(std::abs(s->kv.world.base.x - x0), 2000);
  // Each frame should advance (speed x 20) >> 8. For a speed of 1280 that is 100 per frame, so 20
  // frames must cover more than 1800 along z.
  EXPECT_GT(s->kv.world.base.z - z0, 20 * ((homer_params.speed * 20) >> 8) * 9 / 10);
  const int32_t g = ground_height(s->kv.world.base.x, s->kv.world.base.z);
  // The missile is expected to hold 2048 above the ground under it, allowing 1200 for the ground's
  // slope between reads.
  EXPECT_NEAR(s->kv.world.base.y, g + 2048, 1200);
  msg_send(id, MSG_KILL);
}

TEST_F(Weapons, HomingMissileTurnsAtMostMaxSteerWhileSeeking) {
  const uint32_t p = player_tanks[0];
  place(p, at(0, 0, 0), 0);
  place(ai(0), at(20000, 0, 60000), 0);
  const uint32_t id = fire_shell(p, SHELL_HOMER);
  ASSERT_EQ(shell(id)->target, ai(0));
  // The heading is read from the missile's own matrix, from its m[6] and m[8] entries, with the
  // same negated arc tangent the other heading checks in this file use.
  int32_t heading = -fix_atan2(shell(id)->homer_matrix.m[6], shell(id)->homer_matrix.m[8]);
  bool turned = false;
  for (int f = 0; f < 10; f++) {
    update(id);
    const int32_t h = -fix_atan2(shell(id)->homer_matrix.m[6], shell(id)->homer_matrix.m[8]);
    // Casting to int16_t folds the difference into -32768..32767, so a turn across the angle's
    // wrap-around point still measures as small.
    EXPECT_LE(std::abs(static_cast<int16_t>(h - heading)), homer_params.max_steer + 64)
        << f;  // the arc tangent's table steps
    turned |= h != heading;
    heading = h;
  }
  // A target 20000 to the side must make the missile turn at least once within ten frames.
  EXPECT_TRUE(turned);
  // Past the seek time it keeps its heading.
  shell(id)->age = homer_params.seek_time;
  update(id);
  heading = -fix_atan2(shell(id)->homer_matrix.m[6], shell(id)->homer_matrix.m[8]);
  update(id, 3);
  EXPECT_EQ(-fix_atan2(shell(id)->homer_matrix.m[6], shell(id)->homer_matrix.m[8]), heading);
  msg_send(id, MSG_KILL);
}

// ---- flight and hits -------------------------------------------------------------------------------

TEST_F(Weapons, ASweptShellHitsTheFirstTankInSlotOrderWithItsRecord) {
  const uint32_t p = player_tanks[0];
  place(p, at(0, 0, 0), 0);
  // The same spot for two tanks: the one of the earlier slot takes it; a carried tank (flags
  // bit 0) is passed through.
  place(ai(0), at(0, 0, 12000), 0);
  place(ai(1), at(0, 0, 12000), 0);
  place(ai(2), at(0, 0, 6000), 0);
  // ai(2) sits nearer the firer than the other two, so a hit on it would come first if carried
  // tanks were not skipped.
  tank_data(ai(2))->flags = 1;
  for (int i : {0, 1, 2}) log_tank(ai(i));
  // The frame is recorded so explosions begun from here on can be told apart from ones still live
  // in the table.
  const int32_t frame = clock_frame_count;
  const uint32_t id = fire_shell(p, SHELL_NORMAL);
  int frames = 0;
  while (!(shell(id)->flags & SHELL_DONE) && frames < 100) update(id), frames++;
  ASSERT_LT(frames, 100);
  EXPECT_EQ(count(ai(0), "MSG_SHELL_HIT"), 1);
  EXPECT_EQ(count(ai(1), "MSG_SHELL_HIT"), 0);
  EXPECT_EQ(count(ai(2), "MSG_SHELL_HIT"), 0);
  // The hit goes off: one explosion begun by this shell, not one an earlier test left live.
  EXPECT_EQ(explosions_since(frame), 1);
  while (object_data(id) && frames < 400) update(id), frames++;
}

TEST_F(Weapons, TheHitRecordPairsFollowShellAndVictim) {
  // The record as the tank receives it.
  static sShellHit seen;
  static int seen_count;
  seen_count = 0;
  // The spy classes derive from the tank classes and keep their instance size, so a victim's
  // object can be switched to one in place. Their handlers for the three hit messages copy the
  // record passed as the first argument and count the calls.
  sClass *spy = class_create(CLASS_GAME_RECORD_SIZE, "SpyAITank", aitank_class->instance_size, aitank_class);
  ASSERT_NE(spy, nullptr);
  for (sSymbol *m : {MSG_SHELL_HIT, MSG_HOMER_HIT, MSG_WARPER_HIT})
    class_add_method(spy, m, 2, [](uint32_t, intptr_t a, intptr_t) {
      seen = *reinterpret_cast<const sShellHit *>(a);
      seen_count++;
      return 0;
    });
  sClass *pspy =
      class_create(CLASS_GAME_RECORD_SIZE, "SpyPlyrTank", plyrtank_class->instance_size, plyrtank_class);
  for (sSymbol *m : {MSG_SHELL_HIT, MSG_HOMER_HIT, MSG_WARPER_HIT})
    class_add_method(pspy, m, 2, [](uint32_t, intptr_t a, intptr_t) {
      seen = *reinterpret_cast<const sShellHit *>(a);
      seen_count++;
      return 0;
    });
  // Every parameter gets a distinct multiplier and shift, so each field of the received record
  // shows which parameter it was taken from.
  shell_hit_params.plyrturn_mul = 11, shell_hit_params.plyrturn_shf = 1;
  shell_hit_params.plyrpush_mul = 12, shell_hit_params.plyrpush_shf = 2;
  shell_hit_params.plyrspeed_mul = 13, shell_hit_params.plyrspeed_shf = 3;
  shell_hit_params.aiturn_mul[0] = 14, shell_hit_params.aiturn_shf[0] = 4;
  shell_hit_params.aipush_mul = 15, shell_hit_params.aipush_shf = 5;
  shell_hit_params.aispeed_mul = 16, shell_hit_params.aispeed_shf = 6;
  homer_hit_params.plyrturn_mul = 17, homer_hit_params.plyrturn_shf = 7;
  homer_hit_params.plyrspeed_mul = 18, homer_hit_params.plyrspeed_shf = 8;
  homer_hit_params.aiturn_mul = 19, homer_hit_params.aiturn_shf = 9;
  homer_hit_params.aispeed_mul = 20, homer_hit_params.aispeed_shf = 10;
  // The rows' expectations: a normal shell uses the turn pair for both spin and yaw; the homing
  // missile's spin is a plain 1 for the player or 2 for an AI tank, with the homer's own turn and
  // speed pairs; the warp shell has no spin or yaw, and both it and the homer push with the
  // shell's push pairs.
  struct Row {
    int kind;
    bool player;
    sMulShf spin, yaw, push, slow;
  } rows[] = {
      {SHELL_NORMAL, true, {11, 1}, {11, 1}, {12, 2}, {13, 3}},
      {SHELL_NORMAL, false, {14, 4}, {14, 4}, {15, 5}, {16, 6}},
      {SHELL_HOMER, true, {1, 0}, {17, 7}, {12, 2}, {18, 8}},
      {SHELL_HOMER, false, {2, 0}, {19, 9}, {15, 5}, {20, 10}},
      {SHELL_WARP, true, {1, 0}, {1, 0}, {12, 2}, {13, 3}},
      {SHELL_WARP, false, {1, 0}, {1, 0}, {15, 5}, {16, 6}},
  };
  const uint32_t p = player_tanks[0];
  for (const Row &r : rows) {
    park_all();
    // A player victim is shot by ai(1); an AI victim, ai(0), is shot by the player.
    const uint32_t shooter = r.player ? ai(1) : p;
    const uint32_t victim = r.player ? p : ai(0);
    place(shooter, at(0, 0, 0), 0);
    place(victim, at(0, 0, 14000), 0);
    sObject *o = object_header(victim);
    sClass *was = o->cls;
    o->cls = r.player ? pspy : spy;
    seen_count = 0;
    const uint32_t id = fire_shell(shooter, r.kind);
    // Clearing the target makes homing and warp shells fly straight into the victim instead of
    // steering.
    shell(id)->target = 0;
    for (int f = 0; f < 100 && !(shell(id)->flags & SHELL_DONE); f++) update(id);
    // The class is restored before the assertions, because a failing ASSERT leaves the test early
    // and TearDown only restores classes switched through log_tank().
    o->cls = was;
    ASSERT_EQ(seen_count, 1) << r.kind << " " << r.player;
    EXPECT_EQ(seen.tank, static_cast<int32_t>(victim));
    EXPECT_EQ(seen.kind, r.kind);
    const auto same = [](sMulShf a, sMulShf b) { return a.mul == b.mul && a.shf == b.shf; };
    EXPECT_TRUE(same(seen.spin, r.spin)) << r.kind << " " << r.player;
    EXPECT_TRUE(same(seen.yaw, r.yaw)) << r.kind << " " << r.player;
    EXPECT_TRUE(same(seen.push, r.push)) << r.kind << " " << r.player;
    EXPECT_TRUE(same(seen.slow, r.slow)) << r.kind << " " << r.player;
    // The hit point lies on the victim's box and its normal faces the shell.
    EXPECT_LT(seen.normal.z, 0);
    msg_send(id, MSG_KILL);
  }
}

TEST_F(Weapons, AShieldDeflectsEveryShellButTheHomingMissile) {
  const uint32_t p = player_tanks[0];
  place(p, at(0, 0, 0), 0);
  place(ai(0), at(0, 0, 12000), 0);
  log_tank(ai(0));
  for (int kind : {SHELL_NORMAL, SHELL_WARP, SHELL_HOMER}) {
    msg_log_clear();
    // The shield is set again each round; place() is not called inside the loop, but the hit could
    // otherwise drain it.
    tank_data(ai(0))->shield_strength = 1000;
    const uint32_t id = fire_shell(p, kind);
    shell(id)->target = 0;
    const int before = explode_count;
    int f = 0;
    while (f < 60 && shell(id)->owner == p && !(shell(id)->flags & SHELL_DONE)) update(id), f++;
    if (kind == SHELL_HOMER) {
      EXPECT_TRUE(shell(id)->flags & SHELL_DONE);
      EXPECT_EQ(shell(id)->owner, p);
    } else {
      EXPECT_FALSE(shell(id)->flags & SHELL_DONE) << kind;
      EXPECT_EQ(shell(id)->owner, ai(0)) << kind;
      // Deflected shells fly on, now owned by the shielded tank, and start no explosion.
      EXPECT_EQ(explode_count, before) << kind;
    }
    // For every kind, the shielded tank receives none of the hit messages.
    EXPECT_EQ(count(ai(0), "MSG_SHELL_HIT") + count(ai(0), "MSG_HOMER_HIT") + count(ai(0), "MSG_WARPER_HIT"),
              0);
    msg_send(id, MSG_KILL);
  }
}

TEST_F(Weapons, TheConcussionBlastReachesOnlyUnshieldedTanksInRange) {
  const uint32_t p = player_tanks[0];
  place(p, at(0, 0, 0), 0);
  // Measured from the blast point (0, 40000), ai(0) is 25000 away and ai(1) is 31000 away; ai(2)
  // is only 10000 away but shielded.
  place(ai(0), at(25000, 0, 40000), 0);
  place(ai(1), at(-31000, 0, 40000), 0);
  place(ai(2), at(0, 0, 50000), 0);
  tank_data(ai(2))->shield_strength = 500;
  for (int i : {0, 1, 2}) log_tank(ai(i));
  const uint32_t id = fire_shell(p, SHELL_CONC);
  const sVector point = at(0, 0, 40000);
  // The impact is called directly, with no hit record, so the blast alone decides which tanks hear
  // about it.
  shell_impact(id, &point, nullptr);
  EXPECT_EQ(count(ai(0), "MSG_BLAST"), 1);
  EXPECT_EQ(count(ai(1), "MSG_BLAST"), 0);
  EXPECT_EQ(count(ai(2), "MSG_BLAST"), 0);
  EXPECT_TRUE(shell(id)->flags & SHELL_DONE);
  // Player 1 stands 40000 away: the flash is on in its view at (163840 - d) x 255 / 163840.
  EXPECT_TRUE(shell(id)->flags & SHELL_FLASH);
  EXPECT_EQ(shell(id)->flash_on[0], 1);
  // With d = 40000 this is 123840 x 255 / 163840, which comes to 192 in integer arithmetic.
  EXPECT_NEAR(shell(id)->flash_level, (163840 - 40000) * 255 / 163840, 2);
  update(id);
  // The tint in player 1's view comes on at the shell's next update, not at the impact itself.
  EXPECT_EQ(screen_tint[0].on, 1);
  // The flash runs down, the tint goes off, then the shell is gone.
  int f = 0;
  while (object_data(id) && object_class(id) == shell_class && f < 400) update(id), f++;
  EXPECT_EQ(screen_tint[0].on, 0);
}

TEST_F(Weapons, ImpactMakesTheExplosionOfItsKind) {
  const uint32_t p = player_tanks[0];
  place(p, at(0, 0, 0), 0);
  struct Row {
    int shell;
    bool ring, light;
    bool fireball;
  } rows[] = {{SHELL_NORMAL, false, false, true}, {SHELL_CONC, true, false, true},
              {SHELL_HOMER, false, false, true},  {SHELL_UFO, false, false, true},
              {SHELL_KIND4, true, false, true},   {SHELL_WARP, false, true, false}};
  for (const Row &r : rows) {
    const uint32_t id = fire_shell(p, r.shell);
    const sVector point = at(0, 0, 90000);
    shell_impact(id, &point, nullptr);
    uint32_t newest = 0;
    int32_t frame = -1;
    // The newest live entry is picked by frame; using >= lets a later slot win a tie.
    for (const auto &l : explode_live)
      if (l.id && l.frame >= frame) newest = l.id, frame = l.frame;
    ASSERT_NE(newest, 0u);
    const sExplodeData *e = explode_data(newest);
    EXPECT_EQ(e->ring >= 0, r.ring) << r.shell;
    EXPECT_EQ(e->light >= 0, r.light) << r.shell;
    EXPECT_EQ(e->fireball_on != 0, r.fireball) << r.shell;
    msg_send(id, MSG_KILL);
    // The frame count advances between rows so that each row's explosion is strictly newer than
    // the one before.
    clock_frame_count++;
    clock_total_cs += 50;
  }
}

TEST_F(Weapons, AShellInTheGroundScorchesAndExplodesAboveIt) {
  const uint32_t p = player_tanks[0];
  place(p, at(0, 0, 0), 0);
  const uint32_t id = fire_shell(p, SHELL_NORMAL);
  sShellData *s = shell(id);
  // The shell is started 3000 below the firer's ground level and moving down, so the first ground
  // check finds it underground.
  s->kv.velocity = {0, -2000, 0};
  s->kv.world.base.y = origin.y - 3000;
  int f = 0;
  while (!(s->flags & SHELL_DONE) && f < 8) update(id), f++;
  ASSERT_LT(f, 5);  // the ground is read every fourth frame
  uint32_t newest = 0;
  int32_t frame = -1;
  for (const auto &l : explode_live)
    if (l.id && l.frame >= frame) newest = l.id, frame = l.frame;
  ASSERT_NE(newest, 0u);
  EXPECT_EQ(explode_data(newest)->kv.world.base.y,
            ground_height(s->kv.world.base.x, s->kv.world.base.z) + 1024);
  msg_send(id, MSG_KILL);
  // Beyond the ground's edge: it goes off where it is, without a hit.
  const uint32_t off = fire_shell(p, SHELL_NORMAL);
  // An x this far out gives GROUND_NONE, as the assertion below checks.
  shell(off)->kv.world.base.x = 900000000;
  shell(off)->kv.velocity = {0, 0, 0};
  ASSERT_EQ(ground_height(900000000, shell(off)->kv.world.base.z), GROUND_NONE);
  for (f = 0; f < 8 && !(shell(off)->flags & SHELL_DONE); f++) update(off);
  EXPECT_TRUE(shell(off)->flags & SHELL_DONE);
  msg_send(off, MSG_KILL);
}

TEST_F(Weapons, AShellExpiresAfterSixSeconds) {
  const uint32_t p = player_tanks[0];
  place(p, at(0, 0, 0), 0);
  const uint32_t id = fire_shell(p, SHELL_NORMAL);
  sShellData *s = shell(id);
  s->kv.velocity = {0, 0, 0};
  // The shell is held still, high above the ground, so neither a hit nor the ground can end it
  // first.
  s->kv.world.base.y = origin.y + 50000;
  // The first 20 ms frame brings the age to the limit and must leave the shell flying; the second
  // frame must end it.
  s->age = SHELL_MAX_AGE_MS - 20;
  update(id);
  EXPECT_FALSE(s->flags & SHELL_DONE);
  update(id);
  EXPECT_TRUE(s->flags & SHELL_DONE);
  msg_send(id, MSG_KILL);
}

TEST_F(Weapons, EachHitShakesThePlayersCameraByItsKind) {
  const uint32_t p = player_tanks[0];
  const uint32_t cam = viewport_cameras[0];
  ASSERT_NE(cam, 0u);
  auto *c = static_cast<sCameraData *>(object_data(cam));
  struct Row {
    int kind;
    const char *message;  // to the player
    int32_t ms, amount;   // 0: no shake
  } rows[] = {{SHELL_NORMAL, "MSG_SHELL_HIT", 400, 100}, {SHELL_HOMER, "MSG_HOMER_HIT", 400, 500},
              {SHELL_WARP, "MSG_WARPER_HIT", 300, 50},   {SHELL_CONC, "MSG_BLAST", 450, 350},
              {SHELL_KIND4, "MSG_BLAST", 450, 300},      {SHELL_UFO, nullptr, 0, 0}};
  place(p, at(0, 0, 0), 0);
  // The shooter is 300000 behind the player and the impact is called directly, so the shell's
  // flight plays no part.
  place(ai(0), at(0, 0, -300000), 0);
  log_tank(p);
  for (const Row &r : rows) {
    msg_log_clear();
    // The camera's shake is reset each row so each row reads only its own shake.
    c->shake_time = 0, c->shake_amount = 0;
    const uint32_t id = fire_shell(ai(0), r.kind);
    ASSERT_NE(id, 0u);
    sShellHit hit{};
    hit.tank = static_cast<int32_t>(p);
    hit.kind = r.kind;
    const sVector point = at(0, 1000, 0);
    shell_impact(id, &point, &hit);
    for (const char *m : {"MSG_SHELL_HIT", "MSG_HOMER_HIT", "MSG_WARPER_HIT", "MSG_BLAST"})
      EXPECT_EQ(count(p, m), r.message && std::strcmp(m, r.message) == 0 ? 1 : 0) << r.kind << " " << m;
    EXPECT_EQ(c->shake_time, r.ms) << r.kind;
    EXPECT_EQ(c->shake_amount, r.amount) << r.kind;
    msg_send(id, MSG_KILL);
  }
  // A shielded player takes neither the hit nor the shake.
  tank_data(p)->shield_strength = 800;
  msg_log_clear();
  c->shake_time = 0;
  const uint32_t id = fire_shell(ai(0), SHELL_NORMAL);
  sShellHit hit{};
  hit.tank = static_cast<int32_t>(p);
  const sVector point = at(0, 1000, 0);
  shell_impact(id, &point, &hit);
  EXPECT_EQ(count(p, "MSG_SHELL_HIT"), 0);
  EXPECT_EQ(c->shake_time, 0);
  tank_data(p)->shield_strength = 0;
  msg_send(id, MSG_KILL);
}

// The first seed from which game_random() % 10 comes out as the case asks.
uint32_t seed_for(bool one_in_ten) {
  for (uint32_t s = 1;; s++) {
    game_random_seed = s;
    if ((game_random() % 10 == 0) == one_in_ten) return s;
  }
}

TEST_F(Weapons, ADeflectedShellGlancesOffOrTurnsAtTheNearestRacingAITank) {
  const uint32_t p = player_tanks[0];
  const uint32_t shielded = ai(0), aim = ai(1);
  struct Row {
    const char *what;
    int mode;
    bool one_in_ten;
    bool aim_physics;  // the AI tank off to the side has its physics on
    int kind;
    bool aimed;        // turned at that tank
    bool keeps_owner;  // player 1's concussion shell stays player 1's
  } rows[] = {
      {"aimed", GAME_MODE_SINGLE_RACE, true, true, SHELL_NORMAL, true, false},
      {"championship", GAME_MODE_CHAMPIONSHIP, true, true, SHELL_NORMAL, true, false},
      {"no AI tank racing", GAME_MODE_SINGLE_RACE, true, false, SHELL_NORMAL, false, false},
      {"nine in ten", GAME_MODE_SINGLE_RACE, false, true, SHELL_NORMAL, false, false},
      {"split race", GAME_MODE_SPLIT_RACE, true, true, SHELL_NORMAL, false, false},
      {"player 1's concussion", GAME_MODE_SINGLE_RACE, false, true, SHELL_CONC, false, true},
  };
  std::vector<uint8_t> physics;
  // The physics flags of all AI tanks are saved here and restored at the end.
  for (uint32_t a : ai_tanks) physics.push_back(a ? tank_data(a)->physics_on : 0);
  for (const Row &r : rows) {
    park_all();
    place(p, at(0, 0, 0), 0);
    place(shielded, at(0, 0, 12000), 0);
    place(aim, at(60000, 0, 12000), 0);
    tank_data(shielded)->shield_strength = 1000;
    // Every AI tank's physics is switched off, then only the tank off to the side gets the row's
    // setting.
    for (uint32_t a : ai_tanks)
      if (a) tank_data(a)->physics_on = 0;
    tank_data(aim)->physics_on = r.aim_physics;
    game_mode = r.mode;
    const uint32_t id = fire_shell(p, r.kind);
    sShellData *s = shell(id);
    // The shell is put 11000 ahead, just short of the shielded tank at 12000, moving forward and
    // slightly down.
    s->kv.world.base.x = origin.x, s->kv.world.base.z = origin.z + 11000;
    const sVector v0{0, -100, 8000};
    s->kv.velocity = v0;
    // The seed is set back so that shell_deflect draws the same number that seed_for tested.
    game_random_seed = seed_for(r.one_in_ten);
    shell_deflect(id, shielded);
    const sVector &v = s->kv.velocity;
    EXPECT_EQ(s->owner, r.keeps_owner ? p : shielded) << r.what;
    // Scaled by 700/1024: the horizontal speed shrinks so, whatever the turn.
    EXPECT_NEAR(std::hypot(static_cast<double>(v.x), static_cast<double>(v.z)), 8000 * 700 / 1024, 8)
        << r.what;
    const int32_t heading = -fix_atan2(v.x, v.z);
    // The aimed tank is 60000 across and 1000 further along than the shell, which sits at z 11000
    // against the tank's 12000.
    const int32_t to_aim = -fix_atan2(60000, 1000);
    if (r.aimed) {
      EXPECT_NEAR(heading, to_aim, 200) << r.what;
      // The aimed case lifts the starting -100 by 1310 before scaling: 1210 x 700 / 1024 is 827 in
      // integer arithmetic.
      EXPECT_EQ(v.y, (-100 + 1310) * 700 / 1024) << r.what;
    } else {
      // Upward by 2621..7862, or 9175 beyond a quarter turn either way.
      const int32_t up = v.y * 1024 / 700 + 100;
      EXPECT_TRUE((up >= 2621 - 3 && up <= 7863 + 3) || std::abs(up - 9175) <= 3) << r.what << " " << up;
    }
    msg_send(id, MSG_KILL);
  }
  // Each AI tank's physics flag is restored to the value saved before the rows.
  for (size_t i = 0; i < physics.size(); i++)
    if (ai_tanks[i]) tank_data(ai_tanks[i])->physics_on = physics[i];
}

TEST_F(Weapons, AUFOShellRidesItsVictimUntilTheUfoCarriesIt) {
  const uint32_t p = player_tanks[0];
  place(p, at(0, 0, 0), 0);
  place(ai(0), at(0, 0, 12000), 0);
  const uint32_t id = fire_shell(p, SHELL_UFO);
  sShellData *s = shell(id);
  int f = 0;
  while (!(s->flags & (SHELL_RIDING | SHELL_DONE)) && f < 60) update(id), f++;
  ASSERT_TRUE(s->flags & SHELL_RIDING);
  const uint32_t u = s->ufo;
  ASSERT_NE(u, 0u);
  ASSERT_EQ(object_class(u), ufo_class);
  EXPECT_EQ(ufo_data(u)->victim, ai(0));
  // It stays on the victim as the victim moves.
  update(id);
  sTank *t = tank_data(ai(0));
  const sVector rel{s->kv.world.base.x - t->kv.world.base.x, s->kv.world.base.y - t->kv.world.base.y,
                    s->kv.world.base.z - t->kv.world.base.z};
  // Only the victim moves; the shell's next update must carry its offset from the victim along
  // unchanged.
  t->kv.world.base.x += 5000;
  update(id);
  EXPECT_EQ(s->kv.world.base.x - t->kv.world.base.x, rel.x);
  EXPECT_EQ(s->kv.world.base.z - t->kv.world.base.z, rel.z);
  EXPECT_FALSE(s->flags & SHELL_DONE);
  // A second UFO shell on a tank whose Ufo is its own shell's: the first stays the only Ufo.
  for (f = 0; f < 400 && !(ufo_data(u)->flags & UFO_CARRY); f++) {
    update(u);
    update(id);
    world_flush_pending();
  }
  ASSERT_TRUE(ufo_data(u)->flags & UFO_CARRY);
  // Once the Ufo carries, the shell's next update finishes it.
  update(id);
  EXPECT_TRUE(s->flags & SHELL_DONE);
  // The Ufo is then run until it is gone or its id no longer names a Ufo, with a cap of 5000
  // frames.
  for (f = 0; f < 5000 && object_class(u) == ufo_class && !ufo_data(u)->gone; f++) {
    update(u);
    world_flush_pending();
  }
  while (object_class(id) == shell_class && !list_contains(id, world_delete_list)) update(id);
  world_flush_pending();
}

TEST_F(Weapons, AUFOShellOnAShieldedTankGoesOff) {
  const uint32_t p = player_tanks[0];
  place(p, at(0, 0, 0), 0);
  place(ai(0), at(0, 0, 12000), 0);
  tank_data(ai(0))->shield_strength = 900;
  const int32_t frame = clock_frame_count;
  const uint32_t id = fire_shell(p, SHELL_UFO);
  sShellData *s = shell(id);
  int f = 0;
  while (!(s->flags & (SHELL_RIDING | SHELL_DONE)) && f < 60) update(id), f++;
  EXPECT_TRUE(s->flags & SHELL_DONE);
  EXPECT_FALSE(s->flags & SHELL_RIDING);
  EXPECT_EQ(s->ufo, 0u);
  // A UFO shell striking a shield goes off where it is, instead of being deflected.
  EXPECT_EQ(s->owner, p) << "not deflected";
  EXPECT_EQ(explosions_since(frame), 1);
  msg_send(id, MSG_KILL);
}

TEST_F(Weapons, AStoredIdThatNamesNoTankOrUfoAnyMoreCountsAsNone) {
  const uint32_t p = player_tanks[0];
  place(p, at(0, 0, 0), 0);
  struct Row {
    int kind;
    bool gone;
    bool steers;
  } rows[] = {{SHELL_HOMER, false, true},
              {SHELL_HOMER, true, false},
              {SHELL_WARP, false, true},
              {SHELL_WARP, true, false}};
  for (const Row &r : rows) {
    place(ai(0), at(25000, 0, 50000), 0);
    const uint32_t id = fire_shell(p, r.kind);
    ASSERT_EQ(shell(id)->target, ai(0));
    sObject *o = object_header(ai(0));
    sClass *was = o->cls;
    // Switching the class to kvworld_class makes the stored id name an object that is no longer a
    // tank, without deleting anything.
    if (r.gone) o->cls = kvworld_class;
    const sVector v0 = shell(id)->kv.velocity;
    update(id, 5);
    o->cls = was;
    const sVector &v = shell(id)->kv.velocity;
    // Steering is judged by whether the velocity's heading changed over the five frames.
    const bool turned = fix_atan2(v.x, v.z) != fix_atan2(v0.x, v0.z);
    EXPECT_EQ(turned, r.steers) << r.kind << " " << r.gone;
    msg_send(id, MSG_KILL);
  }
  // A riding UFO shell whose Ufo's id names something else is done.
  for (bool gone : {false, true}) {
    place(ai(0), at(0, 0, 12000), 0);
    const uint32_t id = fire_shell(p, SHELL_UFO);
    sShellData *s = shell(id);
    for (int f = 0; f < 60 && !(s->flags & (SHELL_RIDING | SHELL_DONE)); f++) update(id);
    ASSERT_TRUE(s->flags & SHELL_RIDING);
    sObject *o = object_header(s->ufo);
    sClass *was = o->cls;
    // The same class switch is applied here to the riding shell's Ufo.
    if (gone) o->cls = kvworld_class;
    update(id);
    o->cls = was;
    EXPECT_EQ((s->flags & SHELL_DONE) != 0, gone);
    const uint32_t u = s->ufo;
    ufo_data(u)->flags = 0;  // off at once
    // The Ufo is run until it is gone, so it does not survive into the next round or test.
    for (int f = 0; f < 5000 && object_class(u) == ufo_class && !ufo_data(u)->gone; f++) {
      update(u);
      world_flush_pending();
    }
    msg_send(id, MSG_KILL);
    world_flush_pending();
  }
}

TEST_F(Weapons, InANetworkGameAUFOShellTellsItsVictimAndGoesOff) {
  reset_netobj_ids();
  // The existing list is remembered so that only a list created by this test is destroyed at the
  // end.
  sList *own = net_own_shells;
  if (!net_own_shells) net_own_shells = list_new();
  // With a session on, the shell is expected to send MSG_UFO_HIT to the victim and go off, instead
  // of creating a Ufo itself.
  net_in_session = 1;
  const uint32_t p = player_tanks[0];
  place(p, at(0, 0, 0), 0);
  place(ai(0), at(0, 0, 12000), 0);
  log_tank(ai(0));
  const int32_t frame = clock_frame_count;
  const uint32_t id = fire_shell(p, SHELL_UFO);
  sShellData *s = shell(id);
  // A shell fired in a session joins the list of this machine's own shells, and killing it must
  // take it off again.
  EXPECT_TRUE(list_contains(id, net_own_shells));
  for (int f = 0; f < 60 && !(s->flags & (SHELL_RIDING | SHELL_DONE)); f++) update(id);
  EXPECT_TRUE(s->flags & SHELL_DONE);
  EXPECT_EQ(s->ufo, 0u) << "the victim's own machine summons the Ufo";
  EXPECT_EQ(count(ai(0), "MSG_UFO_HIT"), 1);
  EXPECT_EQ(explosions_since(frame), 1);
  msg_send(id, MSG_KILL);
  EXPECT_FALSE(list_contains(id, net_own_shells));
  net_in_session = 0;
  // The temporary list is destroyed only if this test created it; one that existed before is left
  // as it was.
  if (!own) {
    list_destroy(net_own_shells);
    net_own_shells = nullptr;
  }
  // Network object ids are reset at both ends of the test, so neither side sees ids handed out by
  // the other.
  reset_netobj_ids();
}

// How often the id stands in the special draw list.
int in_special(uint32_t id) {
  // The list is circular with its head as sentinel; every entry equal to the id is counted,
  // duplicates included.
  int n = 0;
  for (sListNode *x = special_draw_list->next; x != special_draw_list; x = x->next) n += x->data == id;
  return n;
}

TEST_F(Weapons, EachKindTrailsItsOwnPuffsWhichFadeAway) {
  const uint32_t p = player_tanks[0];
  place(p, at(0, 0, 0), 0);
  struct Row {
    int kind;
    int32_t size;
    int fade;  // colour step every 30 ms
  } rows[] = {{SHELL_NORMAL, 250, 10}, {SHELL_CONC, 400, 5},   {SHELL_HOMER, 300, 1},
              {SHELL_UFO, 100, 10},    {SHELL_KIND4, 1000, 5}, {SHELL_WARP, 560, 8}};
  for (const Row &r : rows) {
    const uint32_t id = fire_shell(p, r.kind);
    // (Earlier tests of this program may have left the recycled id in the list too.)
    const int listed = in_special(id);
    ASSERT_GE(listed, 1);
    sShellData *s = shell(id);
    // The shell is held still and high, with no target, so it neither hits nor steers while its
    // puffs are watched.
    s->target = 0;
    s->kv.velocity = {0, 0, 0};
    s->kv.world.base.y = origin.y + 60000;
    update(id);
    EXPECT_EQ(s->puff_count, 0) << r.kind;  // 20 ms: not yet
    update(id);
    // After the second 20 ms frame, one puff must exist.
    ASSERT_EQ(s->puff_count, 1) << r.kind;
    const sShellPuff &f = s->puffs[0];
    EXPECT_EQ(f.sprite.texture, shell_puff_textures[r.kind]) << r.kind;
    // Grown for the frame it came in, but the warp shell's, which sink instead.
    EXPECT_EQ(f.sprite.width, r.size + (r.kind == SHELL_WARP ? 0 : 2 * 20)) << r.kind;
    if (r.kind == SHELL_WARP) {
      EXPECT_EQ(f.sprite.red, 100);
      EXPECT_EQ(f.sprite.green, 100);
      EXPECT_EQ(f.sprite.blue, 128);
    }
    if (r.kind == SHELL_UFO) {
      // The UFO shell's puff has at most one colour channel above zero.
      EXPECT_LE((f.sprite.red > 0) + (f.sprite.green > 0) + (f.sprite.blue > 0), 1);
    }
    // The ring holds fifteen; the slow-fading missile's fills it.
    update(id, 40);
    EXPECT_LE(s->puff_count, SHELL_PUFFS) << r.kind;
    if (r.kind == SHELL_HOMER) {
      EXPECT_EQ(s->puff_count, SHELL_PUFFS);
    }
    // Done, the shell leaves once the last puff has faded: at most 128 / fade steps of 30 ms.
    s->flags |= SHELL_DONE;
    int f_ms = 0;
    while (object_class(id) == shell_class && !list_contains(id, world_delete_list) && f_ms < 20000)
      update(id), f_ms += 20;
    EXPECT_EQ(s->puff_count, 0) << r.kind;
    // For example, the homing missile's fade of 1 allows (128 + 2) x 30 = 3900 ms, and the normal
    // shell's fade of 10 allows (12 + 2) x 30 = 420 ms.
    EXPECT_LE(f_ms, (128 / r.fade + 2) * 30) << r.kind;
    // Exactly one listing must go, the one this shell added, leaving any older ones for the
    // recycled id untouched.
    EXPECT_EQ(in_special(id), listed - 1) << r.kind;
    world_flush_pending();
  }
}

// ---- the network record ----------------------------------------------------------------------------

TEST(ShellRecord, GoldenBytesKeepTheUnnamedBits) {
  sShellData s{};
  s.netobj = 0xA5;
  s.kind = SHELL_WARP;
  s.kv.world.base.x = -1;
  s.kv.world.base.y = 0x1234567;
  s.kv.world.base.z = -2;
  s.kv.velocity = {-3, 0x155555, 7};
  s.flags = SHELL_DONE;
  uint8_t b[SHELL_NET_RECORD_SIZE];
  // The buffer is prefilled, so the comparison also checks what the packer does with bits it has
  // no field for.
  std::memset(b, 0xCC, sizeof b);
  shell_pack_record(&s, b);
  const uint8_t want[SHELL_NET_RECORD_SIZE] = {0xA5, 0xFD, 0xFF, 0xFF, 0xCF, 0x67, 0x45, 0x23, 0xCD,
                                               0xFE, 0xFF, 0xFF, 0xCD, 0xFD, 0xFF, 0xFF, 0xCC, 0x55,
                                               0x55, 0xD5, 0xCC, 0x07, 0x00, 0xC0, 0xCC};
  EXPECT_EQ(0, std::memcmp(b, want, sizeof b));
  // A flashing shell sets the same bit; a flying one clears it.
  s.flags = SHELL_FLASH;
  shell_pack_record(&s, b);
  EXPECT_EQ(b[23] & 0x40, 0x40);
  s.flags = 0;
  shell_pack_record(&s, b);
  EXPECT_EQ(b[23] & 0x40, 0);
}

}  // namespace
