// Frame-time damping at different frame times.
#include "game/mainloop.h"
#include "tests/fix/fix_fixture.h"

namespace {

class FixDamp : public FixTest {
 protected:
  void SetUp() override { saved_ = game_frame_ms; }
  void TearDown() override { game_frame_ms = saved_; }
  int32_t saved_ = 0;
};

struct DampCase {
  void (*op)(int32_t *, sDamp);
  const char *name;
  int32_t value;
  sDamp damp;
  int32_t ft;
  int32_t want;
};

TEST_F(FixDamp, LinearProportionalAndBoth) {
  const DampCase cases[] = {
      // Linear: toward 0 by speed x frame time, stopping at 0.
      {fix_damp_linear, "linear", 1000, {3, 1, 8}, 10, 970},
      {fix_damp_linear, "linear", 1000, {3, 1, 8}, 50, 850},
      {fix_damp_linear, "linear", 1000, {3, 1, 8}, 100, 700},
      {fix_damp_linear, "linear", -1000, {3, 1, 8}, 100, -700},
      {fix_damp_linear, "linear", 300, {3, 1, 8}, 100, 0},  // |value| = d
      {fix_damp_linear, "linear", -20, {3, 1, 8}, 10, 0},
      {fix_damp_linear, "linear", 0, {3, 1, 8}, 10, 0},
      // Proportional: value - (value x ft) >> shf, arithmetic shift.
      {fix_damp_prop, "prop", 1000, {0, 1, 8}, 10, 961},
      {fix_damp_prop, "prop", 1000, {0, 1, 8}, 50, 805},
      {fix_damp_prop, "prop", 1000, {0, 1, 8}, 100, 610},
      {fix_damp_prop, "prop", -1000, {0, 1, 8}, 10, -960},  // -10000 >> 8 = -40
      {fix_damp_prop, "prop", -1, {0, 1, 8}, 10, 0},        // -10 >> 8 = -1
      {fix_damp_prop, "prop", 5, {0, 1, 0}, 10, 0},         // would cross 0
      {fix_damp_prop, "prop", -5, {0, 1, 3}, 100, 0},
      {fix_damp_prop, "prop", 1000, {0, 1, 200}, 10, 1000},  // shift kept to 31
      // Both: linear first, then proportional on the result.
      {fix_damp, "both", 1000, {3, 1, 8}, 10, 970 - (9700 >> 8)},
      {fix_damp, "both", -1000, {1, 1, 10}, 100, -900 - ((-90000) >> 10)},
      {fix_damp, "both", 50, {3, 1, 8}, 20, 0},
  };
  for (const DampCase &c : cases) {
    game_frame_ms = c.ft;
    int32_t v = c.value;
    c.op(&v, c.damp);
    EXPECT_EQ(v, c.want) << c.name << " " << c.value << " at " << c.ft << " ms";
  }
}

TEST_F(FixDamp, ProportionalNeverChangesTheSign) {
  for (int32_t ft : {10, 33, 100})
    for (int shf = 0; shf < 12; shf++)
      for (int32_t v : {-100000, -4097, -1, 0, 1, 4097, 100000, INT32_MAX, INT32_MIN}) {
        game_frame_ms = ft;
        int32_t d = v;
        fix_damp_prop(&d, {0, 1, static_cast<uint8_t>(shf)});
        EXPECT_TRUE((v >= 0 && d >= 0) || (v <= 0 && d <= 0)) << v << " " << shf << " " << ft;
      }
}

struct ApproachCase {
  int32_t value, target;
  sDamp damp;
  int32_t ft, want;
  const char *name;
};

TEST_F(FixDamp, Approach) {
  const ApproachCase cases[] = {
      // e = -27955 -> -27945; f = e x 10 = -279450; >> 8 toward zero = -1091.
      {0, 27955, {1, 1, 8}, 10, 27955 - 27945 + 1091, "shield growing, 10 ms"},
      {0, 27955, {1, 1, 8}, 100, 27955 - 27855 + 10880, "shield growing, 100 ms"},
      {1000, 0, {1, 1, 8}, 10, 990 - 38, "from above"},
      {27950, 27955, {1, 1, 8}, 10, 27955, "last step lands on the target"},
      {1000, 0, {1, 1, 0}, 10, 0, "a step past 0 stops at the target"},
      // mul is a signed byte: 0xFF x 10 = -10, whose low 8 bits are 246.
      {1000, 0, {0, 0xFF, 8}, 10, 1000 - 960, "signed mul, unsigned k"},
      // d is the low 16 bits of speed x ft as signed: 400 x 100 = 40000 reads as -25536.
      {1000, 0, {400, 0, 0}, 100, 1000 + 25536, "speed wraps in 16 bits"},
      {500, 0, {400, 0, 0}, 50, 0, "speed 20000 within 16 bits"},
  };
  for (const ApproachCase &c : cases) {
    game_frame_ms = c.ft;
    int32_t v = c.value;
    fix_approach(&v, c.target, c.damp);
    EXPECT_EQ(v, c.want) << c.name;
  }
}

TEST_F(FixDamp, ApproachReachesTheTargetAtEveryFrameTime) {
  for (int32_t ft : {10, 16, 40, 100}) {
    game_frame_ms = ft;
    int32_t v = 0;
    int frames = 0;
    while (v != 27955 && frames < 10000) {
      int32_t before = v;
      fix_approach(&v, 27955, {1, 1, 8});
      EXPECT_GT(v, before) << ft;
      EXPECT_LE(v, 27955) << ft;
      frames++;
    }
    EXPECT_EQ(v, 27955) << ft;
    EXPECT_LT(frames * ft, 5000) << ft;  // a few seconds of game time whatever the frame rate
  }
}

}  // namespace
