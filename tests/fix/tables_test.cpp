// The trigonometric tables and the arctangent built on them.
#include <cmath>

#include "tests/fix/fix_fixture.h"

namespace {

struct TableCase {
  const char *table;
  const int32_t *data;
  int index;
  int32_t expected;
};

using FixTables = FixTest;

TEST_F(FixTables, KnownEntries) {
  const TableCase cases[] = {
      // Sine: ends, quarter turns and the 0.9 push away from zero.
      {"sine", fix_sine, 0, 0},
      {"sine", fix_sine, 1, 2},        // 1.5708 -> 2
      {"sine", fix_sine, 2, 4},        // 3.1416 -> 4
      {"sine", fix_sine, 58, 91},      // 91.0987: a fraction below 0.1 is cut
      {"sine", fix_sine, 100, 157},    // 157.041
      {"sine", fix_sine, 1024, 1568},  // 22.5 degrees
      {"sine", fix_sine, 2048, 2897},  // 45 degrees: 2896.31 -> 2897
      {"sine", fix_sine, 4096, 4096},
      {"sine", fix_sine, 6144, 2897},
      {"sine", fix_sine, 8192, 0},   // -0.0014: pushed to -0.9, cut to 0
      {"sine", fix_sine, 8193, -2},  // -1.572 -> -2
      {"sine", fix_sine, 12288, -4096},
      {"sine", fix_sine, 16384, 0},
      {"sine", fix_sine, 20479, 4096},  // the last entry: the cosine of step 16383
      // Arcsine (read as the angle whose cosine is n / 4096 by the matrix code).
      {"arcsine", fix_arcsine, 0, 16384},
      {"arcsine", fix_arcsine, 1, 16381},
      {"arcsine", fix_arcsine, 1568, 12287},
      {"arcsine", fix_arcsine, 2048, 10923},
      {"arcsine", fix_arcsine, 2897, 8190},
      {"arcsine", fix_arcsine, 4095, 230},
      {"arcsine", fix_arcsine, 4096, 0},
      // Tangent.
      {"tangent", fix_tangent, 0, 0},
      {"tangent", fix_tangent, 1, 2},
      {"tangent", fix_tangent, 1024, 1697},
      {"tangent", fix_tangent, 2048, 4096},
      {"tangent", fix_tangent, 4095, 10685532},
      // Arctangent of i / 256.
      {"arctangent", fix_arctangent, 0, 0},
      {"arctangent", fix_arctangent, 1, 41},
      {"arctangent", fix_arctangent, 128, 4836},
      {"arctangent", fix_arctangent, 255, 8172},
  };
  for (const TableCase &c : cases) EXPECT_EQ(c.data[c.index], c.expected) << c.table << "[" << c.index << "]";
}

TEST_F(FixTables, SineAndCosineOfAngles) {
  struct {
    int32_t angle, sine, cosine;
  } cases[] = {
      {0, 0, 4096},           {0x4000, 4096, 0},     {0x8000, 0, -4096}, {-0x4000, -4096, 0},
      {0x2000, 2897, 2897},   {0x10000, 0, 4096},    {3, 0, 4096},  // the low two bits are ignored
      {-0x2000, -2897, 2897}, {0x12000, 2897, 2897},                // only the low 16 bits count
  };
  for (const auto &c : cases) {
    EXPECT_EQ(fix_sin(c.angle), c.sine) << c.angle;
    EXPECT_EQ(fix_cos(c.angle), c.cosine) << c.angle;
  }
}

TEST_F(FixTables, SineFollowsTheCurve) {
  // Every entry lies within one unit of 4096·sin, never more than 0.9 past it.
  for (int i = 0; i < FIX_SINE_SIZE; i++) {
    double v = std::sin(i * 0.0003834952392578125) * 4096.0;
    EXPECT_LE(std::fabs(fix_sine[i] - v), 1.0) << i;
    EXPECT_LE(std::fabs(fix_sine[i]), std::fabs(v) + 0.9) << i;
  }
}

struct Atan2Case {
  int32_t a, b, expected;
};

TEST_F(FixTables, Atan2Cases) {
  const Atan2Case cases[] = {
      {1, 1, 0x2000},
      {0, -5, 0x8000},
      {-3, -3, -0x6000},
      {0, 0, 0},
      {0, 5, 0},
      {5, 0, 0x4000},
      {-5, 0, -0x4000},
      {3, -3, 0x6000},
      {-3, 3, -0x2000},
      {1, 2, 4836},
      {2, 1, 0x4000 - 4836},
      {-1, 2, -4836},
      {-2, 1, 4836 - 0x4000},
      {1, -2, 0x8000 - 4836},
      {2, -1, 4836 + 0x4000},
      {-2, -1, -4836 - 0x4000},
      {-1, -2, 4836 - 0x8000},
      // Magnitudes above 0xFFFF divide by the larger one >> 8.
      {0x20000, 0x40000, 4836},
      {-0x40000, -0x20000, -4836 - 0x4000},
      // m >> 8 rounds the divisor down: 0x100FE / 0x100 = 256, clamped to the last entry.
      {0x100FE, 0x100FF, 8172},
      {-0x100FE, 0x100FF, -8172},
      // The most negative value is a magnitude of 2^31, not itself.
      {INT32_MIN, 1, -0x4000},
      {1, INT32_MIN, 0x8000},
      {INT32_MIN, INT32_MIN, -0x6000},
  };
  for (const Atan2Case &c : cases) EXPECT_EQ(fix_atan2(c.a, c.b), c.expected) << c.a << ", " << c.b;
}

TEST_F(FixTables, Atan2TracksTheRealAngle) {
  // The table has 256 steps per eighth of a turn: within 48 units of the true angle.
  for (int deg = -179; deg <= 180; deg += 7) {
    for (double len : {50.0, 3000.0, 200000.0, 5.0e8}) {
      double rad = deg * M_PI / 180.0;
      int32_t a = static_cast<int32_t>(std::lround(std::sin(rad) * len));
      int32_t b = static_cast<int32_t>(std::lround(std::cos(rad) * len));
      double want = std::atan2(a, b) * 32768.0 / M_PI;
      int32_t got = fix_atan2(a, b);
      EXPECT_LE(std::fabs(got - want), 48.0) << deg << " degrees at " << len;
    }
  }
}

TEST_F(FixTables, TableBuildIsRepeatable) {
  int32_t first = fix_sine[777], arc = fix_arcsine[1234];
  fix_trig_init();
  EXPECT_EQ(fix_sine[777], first);
  EXPECT_EQ(fix_arcsine[1234], arc);
}

}  // namespace
