// Force feedback through the recording backend: the effects made at start-up, the play
// routines' parameter changes and starts, the ground table, bump kinds and directions, and the
// cases in which nothing plays.
#include "core/feedback.h"

#include <gtest/gtest.h>

#include <vector>

#include "game/options.h"
#include "game/session.h"
#include "tanks/feedback_tank.h"

namespace {

// Every test starts with recording on, no demo, no player tank and no test tank. The calls made by
// feedback_init are then cleared, so each test sees only the calls it makes itself.
class FeedbackTest : public ::testing::Test {
 protected:
  void SetUp() override {
    plat_haptic_set_recording(1);
    demo_mode = 0;
    player_tanks[0] = 0;
    feedback_tank_set_for_tests(nullptr);
    feedback_init();
    // The recording backend must supply a device here; without one, every later expectation would
    // see an empty record.
    ASSERT_EQ(feedback_present(), 1);
    plat_haptic_clear_calls();
  }
  void TearDown() override {
    feedback_shutdown();
    plat_haptic_set_recording(0);
    feedback_tank_set_for_tests(nullptr);
    player_tanks[0] = 0;
    demo_mode = 0;
  }
  // Takes the recorded calls and clears the record, so each call returns only what happened since
  // the previous one.
  static std::vector<sPlatHapticCall> calls() {
    std::vector<sPlatHapticCall> out;
    for (int i = 0; i < plat_haptic_calls(); i++) out.push_back(*plat_haptic_call(i));
    plat_haptic_clear_calls();
    return out;
  }
  // An id of -2 counts every call with the given op, whatever effect it targets.
  static int count(const std::vector<sPlatHapticCall> &c, int32_t op, int id = -2) {
    int n = 0;
    for (const auto &call : c) n += call.op == op && (id == -2 || call.id == id);
    return n;
  }
  static int id(int which) { return feedback_effect_set[which].id; }
  // Installs a tank with these left and right surfaces and this turret angle. Player tank 0 is set
  // to a nonzero value, 17, so that the routines needing a player tank run.
  static void drive(int32_t left, int32_t right, int32_t turret) {
    const sFeedbackTank t = {left, right, turret};
    feedback_tank_set_for_tests(&t);
    player_tanks[0] = 17;
  }
};

// A plain test rather than the fixture, because the fixture clears the very calls made by init
// that this test checks.
TEST(FeedbackStartup, EightEffectsInOrderWithFrictionAndSpringStartedOnce) {
  plat_haptic_set_recording(1);
  feedback_init();
  std::vector<sPlatHapticCall> c;
  for (int i = 0; i < plat_haptic_calls(); i++) c.push_back(*plat_haptic_call(i));
  struct Expect {
    int32_t kind;
    uint32_t duration_us;
    int32_t magnitude;
    uint32_t period_us;
    int32_t coefficient;
    uint32_t saturation;
    int32_t envelope;
    uint32_t attack, attack_us, fade_us;
  } expect[] = {
      {PLAT_HAPTIC_CONSTANT, 100000, 3000, 0, 0, 0, 0, 0, 0, 0},
      {PLAT_HAPTIC_CONSTANT, 100000, 5000, 0, 0, 0, 0, 0, 0, 0},
      {PLAT_HAPTIC_CONSTANT, 100000, 7000, 0, 0, 0, 0, 0, 0, 0},
      {PLAT_HAPTIC_SAWTOOTH_UP, 750000, 5000, 250000, 0, 0, 0, 0, 0, 0},
      {PLAT_HAPTIC_FRICTION, PLAT_HAPTIC_INFINITE, 0, 0, 1000, 10000, 0, 0, 0, 0},
      {PLAT_HAPTIC_SPRING, PLAT_HAPTIC_INFINITE, 0, 0, 7500, 4000, 0, 0, 0, 0},
      {PLAT_HAPTIC_SQUARE, 250000, 2500, 40000, 0, 0, 1, 6000, 100000, 110000},
      {PLAT_HAPTIC_SQUARE, 100000, 0, 40000, 0, 0, 1, 6000, 50000, 0},
  };
  // Creates in order; friction and spring start as soon as each exists.
  std::vector<int32_t> ops;
  for (const auto &call : c) ops.push_back(call.op);
  const int32_t C = PLAT_HAPTIC_OP_CREATE, S = PLAT_HAPTIC_OP_START;
  // Eight creates and two starts, ten calls in all. The friction starts right after its own create
  // (the fifth) and the spring right after the sixth, which makes c[5] and c[7] their starts.
  EXPECT_EQ(ops, (std::vector<int32_t>{C, C, C, C, C, S, C, S, C, C}));
  int k = 0;
  // k advances only over creates and skips starts, so expect[k] lines up with the k-th created
  // effect; each start must run exactly one iteration.
  for (const auto &call : c) {
    if (call.op == S) {
      EXPECT_EQ(call.iterations, 1u);
      continue;
    }
    SCOPED_TRACE(k);
    const Expect &x = expect[k++];
    const sPlatHapticEffect &e = call.effect;
    EXPECT_EQ(e.kind, x.kind);
    EXPECT_EQ(e.duration_us, x.duration_us);
    EXPECT_EQ(e.gain, 10000u);
    EXPECT_EQ(e.trigger_button, -1);
    EXPECT_EQ(e.direction[0], 0);
    EXPECT_EQ(e.magnitude, x.magnitude);
    EXPECT_EQ(e.period_us, x.period_us);
    EXPECT_EQ(e.offset, 0);
    EXPECT_EQ(e.phase, 0u);
    EXPECT_EQ(e.positive_coefficient, x.coefficient);
    // At start-up the negative coefficient mirrors the positive one. The ground updates further
    // down set both to the same value instead.
    EXPECT_EQ(e.negative_coefficient, -x.coefficient);
    EXPECT_EQ(e.positive_saturation, x.saturation);
    EXPECT_EQ(e.negative_saturation, x.saturation);
    EXPECT_EQ(e.dead_band, 0);
    EXPECT_EQ(e.has_envelope, x.envelope);
    EXPECT_EQ(e.attack_level, x.attack);
    EXPECT_EQ(e.attack_us, x.attack_us);
    EXPECT_EQ(e.fade_level, 0u);
    EXPECT_EQ(e.fade_us, x.fade_us);
  }
  EXPECT_EQ(c[5].id, feedback_effect_set[FEEDBACK_FRICTION].id);
  EXPECT_EQ(c[7].id, feedback_effect_set[FEEDBACK_SPRING].id);
  EXPECT_EQ(feedback_enabled, 1);
  feedback_shutdown();
  plat_haptic_set_recording(0);
}

// A repeated strength starts the effect again without an update. Going by the cases, magnitudes
// stay between 2500 and 10000: -7 gives 2500, 1000 gives 5000, and 3000 and 0x7FFFFFFF both give
// 10000.
TEST_F(FeedbackTest, ImpactSetsTheMagnitudeOnlyWhenTheStrengthChanges) {
  feedback_impact(100);
  feedback_impact(100);
  std::vector<sPlatHapticCall> c = calls();
  ASSERT_EQ(count(c, PLAT_HAPTIC_OP_UPDATE), 1);
  EXPECT_EQ(c[0].effect.magnitude, 2500);  // 500 raised
  EXPECT_EQ(c[0].effect.period_us, 40000u);
  EXPECT_EQ(count(c, PLAT_HAPTIC_OP_START, id(FEEDBACK_IMPACT)), 2);
  struct Case {
    int32_t strength, magnitude;
  } cases[] = {{3000, 10000}, {1000, 5000}, {-7, 2500}, {0x7FFFFFFF, 10000}};
  for (const Case &k : cases) {
    feedback_impact(k.strength);
    c = calls();
    // Every case's strength changes the magnitude from the one before, so each case yields one
    // update followed by one start.
    ASSERT_EQ(c.size(), 2u);
    EXPECT_EQ(c[0].effect.magnitude, k.magnitude) << k.strength;
  }
}

// The cases run in order against one shake effect that keeps its last parameters. An update comes
// only when the attack level differs from the previous case's; kind 2 after kind 1 keeps 10000, so
// it only starts.
TEST_F(FeedbackTest, ShakeChangesParametersOnlyWhenTheAttackLevelChanges) {
  struct Case {
    int32_t kind, heavy;
    int32_t magnitude;  // -1: no update
    uint32_t attack;
    bool starts;
  } cases[] = {
      {1, 0, 10000, 10000, true}, {2, 0, -1, 0, true},  // attack level unchanged: still 10000
      {0, 0, 2500, 6000, true},   {3, 0, -1, 0, true},       {2, 0, 4000, 10000, true}, {0, 1, -1, 0, true},
      {0, 0, 2500, 6000, true},   {1, 1, 6500, 10000, true}, {7, 0, -1, 0, true},       {2, 1, -1, 0, true},
  };
  for (const auto &k : cases) {
    SCOPED_TRACE(testing::Message() << k.kind << "," << k.heavy);
    feedback_shake(k.kind, k.heavy);
    std::vector<sPlatHapticCall> c = calls();
    EXPECT_EQ(count(c, PLAT_HAPTIC_OP_UPDATE), k.magnitude >= 0 ? 1 : 0);
    if (k.magnitude >= 0) {
      EXPECT_EQ(c[0].effect.magnitude, k.magnitude);
      EXPECT_EQ(c[0].effect.attack_level, k.attack);
      EXPECT_EQ(c[0].effect.attack_us, 100000u);
      EXPECT_EQ(c[0].effect.fade_us, 110000u);
      EXPECT_EQ(c[0].effect.fade_level, 0u);
    }
    EXPECT_EQ(count(c, PLAT_HAPTIC_OP_START, id(FEEDBACK_SHAKE)), k.starts ? 1 : 0);
  }
}

// The cases run in order, and a change is judged by surface type rather than by coefficient. The
// first TRACK sends nothing because it matches the remembered type. TRACK with GRASS also sends
// nothing. Type 12 right after TRACK sends 1000 again, the same value TRACK had.
TEST_F(FeedbackTest, GroundFrictionBySurface) {
  struct Case {
    int32_t left, right;
    int32_t coefficient;  // 99999: no change
  } cases[] = {
      {SURFACE_TRACK, SURFACE_TRACK, 99999},  // the remembered type
      {SURFACE_WATER, SURFACE_WATER, 4000},
      {SURFACE_WATER, SURFACE_WATER, 99999},
      {SURFACE_GRAVEL, SURFACE_GRAVEL, 350},
      {SURFACE_CATTLE_GRID, SURFACE_CATTLE_GRID, -3500},
      {SURFACE_SNOW, SURFACE_SNOW, 1000},
      {9, 9, 0},
      {SURFACE_GRASS, SURFACE_GRASS, 500},
      {SURFACE_SAND, SURFACE_SAND, 500},
      {SURFACE_ICE, SURFACE_ICE, 500},
      {SURFACE_NONE, SURFACE_NONE, 1000},
      {SURFACE_TRACK, SURFACE_TRACK, 1000},
      {SURFACE_GRASS, SURFACE_TRACK, 99999},  // tracks disagree
      {12, 12, 1000},
  };
  for (const auto &k : cases) {
    SCOPED_TRACE(testing::Message() << k.left << "," << k.right);
    drive(k.left, k.right, 0);
    feedback_surface();
    std::vector<sPlatHapticCall> c = calls();
    // The friction started at init keeps running, so a surface change is only ever an update.
    EXPECT_EQ(count(c, PLAT_HAPTIC_OP_START), 0);  // the friction keeps running
    if (k.coefficient == 99999) {
      EXPECT_TRUE(c.empty());
      continue;
    }
    ASSERT_EQ(c.size(), 1u);
    EXPECT_EQ(c[0].id, id(FEEDBACK_FRICTION));
    EXPECT_EQ(c[0].effect.positive_coefficient, k.coefficient);
    EXPECT_EQ(c[0].effect.negative_coefficient, k.coefficient);
    EXPECT_EQ(c[0].effect.positive_saturation, 10000u);
    EXPECT_EQ(c[0].effect.negative_saturation, 10000u);
    EXPECT_EQ(c[0].effect.dead_band, 0);
  }
}

// From the cases: kinds 0, 4, 9 and 10 give the light bump, 3 the medium, 5 the heavy, while 1, 2,
// 6 and 11 play nothing.
TEST_F(FeedbackTest, BumpKindsAndDirections) {
  struct Case {
    int32_t kind;
    int effect;  // -1: none
  } cases[] = {{0, FEEDBACK_BUMP_LIGHT},
               {4, FEEDBACK_BUMP_LIGHT},
               {9, FEEDBACK_BUMP_LIGHT},
               {10, FEEDBACK_BUMP_LIGHT},
               {3, FEEDBACK_BUMP_MEDIUM},
               {5, FEEDBACK_BUMP_HEAVY},
               {1, -1},
               {2, -1},
               {6, -1},
               {11, -1}};
  drive(SURFACE_TRACK, SURFACE_TRACK, 0);
  for (const auto &k : cases) {
    feedback_bump(k.kind);
    std::vector<sPlatHapticCall> c = calls();
    if (k.effect < 0) {
      EXPECT_TRUE(c.empty()) << k.kind;
    } else {
      EXPECT_EQ(count(c, PLAT_HAPTIC_OP_START, id(k.effect)), 1) << k.kind;
    }
  }
  // A turned turret sets the direction once; the same angle again only starts.
  drive(SURFACE_TRACK, SURFACE_TRACK, 0x4000);
  // The first bump at a new turret angle sends a direction update and then a start. The second
  // bump at the same angle only starts, one call.
  feedback_bump(3);
  std::vector<sPlatHapticCall> c = calls();
  ASSERT_EQ(c.size(), 2u);
  EXPECT_EQ(c[0].op, PLAT_HAPTIC_OP_UPDATE);
  // This is feedback_angle(0x4000), as checked in the next test.
  EXPECT_EQ(c[0].effect.direction[0], 26998);  // a quarter turn
  EXPECT_EQ(c[0].effect.direction[1], 0);
  feedback_bump(3);
  EXPECT_EQ(calls().size(), 1u);
}

// In these cases the direction is 18000 minus the hundredths, wrapped into 0 to 36000. For 0x4000:
// 18000 - 27002 = -9002, plus 36000 gives 26998. For 0x7FFF: 18000 - 3 = 17997.
TEST(FeedbackAngles, HundredthsAndDirections) {
  struct Case {
    int32_t angle;
    int32_t hundredths, direction;
  } cases[] = {
      {0x4000, 27002, 26998},                             // a quarter turn
      {-0x4000, 8998, 18000 - 8998}, {0x7FFF, 3, 17997},  // 18003 + 18000, brought below 36000
      {-0x8000, 35996, 18004},                            // -18004 + 18000, brought above 0
      {1000, 18549, 54000 - 18549},  {-1000, 17451, 18000 - 17451},
  };
  for (const auto &k : cases) {
    EXPECT_EQ(feedback_angle_hundredths(k.angle), k.hundredths) << k.angle;
    EXPECT_EQ(feedback_angle(k.angle), k.direction) << k.angle;
  }
  // 0 lies at 18000: 1 or 35999 by the random bit, never 0.
  bool seen1 = false, seen35999 = false;
  // 64 draws must show both 1 and 35999. With a fair bit, missing one of them has a chance of 2 to
  // the power -63.
  for (int i = 0; i < 64; i++) {
    int32_t d = feedback_angle(0);
    EXPECT_TRUE(d == 1 || d == 35999) << d;
    seen1 |= d == 1;
    seen35999 |= d == 35999;
  }
  EXPECT_TRUE(seen1 && seen35999);
}

// The steps depend on each other and run in order: no tank, demo, disabled, enabled again, then no
// device.
TEST_F(FeedbackTest, NothingPlaysInADemoWhenDisabledWithoutATankOrWithoutADevice) {
  auto play_all = [] {
    feedback_impact(500);
    feedback_shake(1, 0);
    feedback_surface();
    feedback_sawtooth();
    feedback_bump(0);
  };
  // No player tank: ground and bump do nothing, the rest plays.
  play_all();
  std::vector<sPlatHapticCall> c = calls();
  // With no player tank, impact, shake and sawtooth each start once, three starts; ground and bump
  // send nothing.
  EXPECT_EQ(count(c, PLAT_HAPTIC_OP_START), 3);
  EXPECT_EQ(count(c, PLAT_HAPTIC_OP_START, id(FEEDBACK_SAWTOOTH)), 1);
  drive(SURFACE_WATER, SURFACE_WATER, 77);
  demo_mode = 1;
  play_all();
  EXPECT_TRUE(calls().empty());
  demo_mode = 0;
  feedback_disable();
  // Disabling sends exactly one stop-all.
  EXPECT_EQ(count(calls(), PLAT_HAPTIC_OP_STOP_ALL), 1);
  play_all();
  EXPECT_TRUE(calls().empty());
  // Enabling takes the device again and restarts friction and spring.
  feedback_enable();
  c = calls();
  EXPECT_EQ(count(c, PLAT_HAPTIC_OP_START, id(FEEDBACK_FRICTION)), 1);
  EXPECT_EQ(count(c, PLAT_HAPTIC_OP_START, id(FEEDBACK_SPRING)), 1);
  EXPECT_EQ(c.size(), 2u);
  play_all();
  c = calls();
  // Four starts: impact, shake, sawtooth and bump. The water surface adds a single friction
  // update.
  EXPECT_EQ(count(c, PLAT_HAPTIC_OP_START), 4);  // the ground only changes the running friction
  EXPECT_EQ(count(c, PLAT_HAPTIC_OP_UPDATE, id(FEEDBACK_FRICTION)), 1);
  // Without a device nothing is made and nothing plays: the search finds none, then the record
  // is on again, so every call the game still made would show.
  feedback_shutdown();
  // Recording is off during init, so the device search finds nothing. It is on again afterwards,
  // so any call the game still made would be counted.
  plat_haptic_set_recording(0);
  feedback_init();
  plat_haptic_set_recording(1);
  EXPECT_EQ(feedback_present(), 0);
  EXPECT_EQ(feedback_enabled, 0);
  feedback_enable();
  EXPECT_EQ(feedback_enabled, 0);
  play_all();
  feedback_disable();
  // The whole sequence, enable and disable included, must leave the record empty.
  EXPECT_EQ(plat_haptic_calls(), 0);
}

}  // namespace
