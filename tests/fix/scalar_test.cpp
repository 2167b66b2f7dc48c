// Distances, normalising, cross products, the plane test and the box tests.
#include "graphics/render.h"
#include "tests/fix/fix_fixture.h"

namespace {

using FixScalar = FixTest;

// Every case fits |a| + |b| minus half the smaller magnitude: 3, -4 gives 7 - 1 = 6, and -7, 7
// gives 14 - 3 = 11.
TEST_F(FixScalar, Distance2d) {
  struct {
    int32_t a, b, want;
  } cases[] = {
      {3, -4, 6},
      {-7, 7, 11},
      {0, 0, 0},
      {0, -9, 9},
      {1, 1, 2},
      {100, 1, 101},
      {INT32_MAX, 1, INT32_MIN},  // the sum wraps as 32-bit arithmetic does
  };
  for (const auto &c : cases) EXPECT_EQ(fix_dist_2d(c.a, c.b), c.want) << c.a << ", " << c.b;
}

// The cases fit the largest magnitude plus the other two each shifted right by 2: -400, 0, 100
// gives 400 + 0 + 25 = 425.
TEST_F(FixScalar, Distance3d) {
  struct {
    sVector to;
    int32_t want;
  } cases[] = {
      {{3, 4, 0}, 4},                           // y largest: 4 + (3 >> 2) + 0
      {{-10, 2, 3}, 10},                        // x largest
      {{5, 5, 0}, 6},                           // |x| >= |y| and |z| < |x|: x counts as largest
      {{4, 4, 4}, 6},                           // neither rule: z
      {{0, 0, 0}, 0},        {{1, -8, 9}, 11},  // z: 9 + 0 + 2
      {{-400, 0, 100}, 425},
  };
  // A start off the origin makes the check on diff prove that it holds to minus from, not the end
  // point.
  sVector from = {1000, -1000, 5};
  for (const auto &c : cases) {
    sVector to = {from.x + c.to.x, from.y + c.to.y, from.z + c.to.z}, diff{};
    EXPECT_EQ(fix_dist_3d(&from, &to, &diff), c.want) << c.to.x << "," << c.to.y << "," << c.to.z;
    expect_vec(diff, c.to, "difference stored");
  }
}

// Unit length is 4096, and L fits the same estimate as fix_dist_3d: 0, -3000, 4000 gives 4000 +
// 750 = 4750, and -3000 · 4096 / 4750 = -2586.9 truncates to -2586.
TEST_F(FixScalar, Normalise) {
  struct {
    sVector in, want;
  } cases[] = {
      {{8192, 0, 0}, {4096, 0, 0}},
      {{0, -3000, 4000}, {0, -2586, 3449}},       // L 4750: divisions truncate toward zero
      {{0, 0, 0x100000}, {0, 0, 4096}},           // L above 0x40000: divide by L >> 12
      {{1000000, 0, -300000}, {3816, 0, -1145}},  // L 1075000, L >> 12 = 262
      {{0, 0, 0}, {0, 0, 0}},                     // L 0: nothing
      {{INT32_MIN, 0, 0}, {INT32_MIN, 0, 0}},     // L wraps negative: nothing
  };
  for (const auto &c : cases) {
    sVector v = c.in;
    fix_normalise(&v);
    expect_vec(v, c.want, "normalised");
  }
}

// Components are in 1/4096 units, with each product shifted right by 12; swapping the inputs flips
// the sign.
TEST_F(FixScalar, CrossProduct) {
  sVector x = {4096, 0, 0}, y = {0, 4096, 0}, out{};
  fix_cross(&x, &y, &out);
  expect_vec(out, {0, 0, 4096}, "x cross y");
  fix_cross(&y, &x, &out);
  expect_vec(out, {0, 0, -4096}, "y cross x");
  // Arithmetic shift: -1 >> 12 stays -1.
  sVector a = {1, 0, 0}, b = {0, -1, 0};
  fix_cross(&a, &b, &out);
  expect_vec(out, {0, 0, -1}, "rounds down");
  sVector p = {4096, 0, 0}, q = {0, 0, 4096};
  // Even when the output is the first input, the result must still be x cross z = -y.
  fix_cross(&p, &q, &p);  // into its own input
  expect_vec(p, {0, -4096, 0}, "aliased");
}

TEST_F(FixScalar, Log2) {
  struct {
    int32_t n, want;
  } cases[] = {
      {-5, 0},        {0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 2}, {1023, 9}, {1024, 10}, {(1 << 30) - 1, 29},
      {INT32_MAX, 30}};
  for (const auto &c : cases) EXPECT_EQ(fix_log2(c.n), c.want) << c.n;
}

// The cases fit a plane through the origin. t is the fraction of dir in 1/4096 units, clamped to
// 0..4096, and out is point · 4096 + t · dir: 1000 · 4096 + 2048 · -2000 = 0.
TEST_F(FixScalar, SegmentPlane) {
  sVector up = {0, 4096, 0};
  struct {
    sVector normal, point, dir;
    int32_t t;
    sVector out;
    const char *name;
  } cases[] = {
      {up, {0, 1000, 0}, {0, -2000, 0}, 2048, {0, 0, 0}, "meets half way"},
      {up, {5, -1000, 0}, {0, 2000, 0}, 2048, {5 * 4096, 0, 0}, "from below"},
      {up, {0, 1000, 0}, {0, -100, 0}, 4096, {0, 4096000 - 409600, 0}, "beyond the end: clamped"},
      {up, {0, 1000, 0}, {0, 2000, 0}, 0, {0, 4096000, 0}, "pointing away: clamped to 0"},
      {up, {1, 2, 3}, {1000, 0, 0}, 0, {4096, 8192, 12288}, "parallel"},
      {{0, 1, 0}, {1, 2, 3}, {0, 100, 0}, 0, {4096, 8192, 12288}, "e below 4096"},
  };
  for (const auto &c : cases) {
    sVector out{};
    EXPECT_EQ(fix_segment_plane(&c.normal, &c.point, &c.dir, &out), c.t) << c.name;
    expect_vec(out, c.out, c.name);
  }
}

// Only x and z count, as b's large y shows, and each gap must be strictly below the limit.
TEST_F(FixScalar, BoxTests) {
  sVector a = {100, 0, 100}, b = {149, 999999, 51};
  EXPECT_EQ(fix_in_box_xz(&a, &b, 50), 1);
  EXPECT_EQ(fix_in_box_xz(&a, &b, 49), 0);  // strictly within
  b.z = 50;
  EXPECT_EQ(fix_in_box_xz(&a, &b, 50), 0);
  // The result is the sum of the gaps minus half the smaller one, as in fix_dist_2d: 49 + 50 - 24
  // = 75.
  EXPECT_EQ(fix_dist_xz_within(&a, &b, 100), 49 + 50 - 24);
  EXPECT_EQ(fix_dist_xz_within(&a, &b, 75), FIX_NOT_WITHIN);  // strictly below the limit
  EXPECT_EQ(static_cast<uint32_t>(FIX_NOT_WITHIN), 0xFEB2A2B4u);
}

// Each position is shifted right by 3 and compared with the chosen camera's x and z, with gaps
// strictly below d. For example, 1200 >> 3 = 150 is 50 from 100, so it passes with 51 and fails
// with 50.
TEST_F(FixScalar, CameraBox) {
  view_camera_pos[0] = {100, 0, 200};
  view_camera_pos[1] = {-100, 0, -200};
  struct {
    sVector pos;
    int view;
    int32_t d;
    int want;
  } cases[] = {
      {{8 * 150, 999999, 8 * 200}, 0, 51, 1},  {{8 * 150, 0, 8 * 200}, 0, 50, 0},
      {{8 * 150, 0, 8 * 200 + 7}, 0, 51, 1},    // the low 3 bits are shifted away
      {{-8 * 149 - 1, 0, -8 * 200}, 1, 50, 0},  // >> 3 of -1193 is -150 (arithmetic), 50 away
      {{-8 * 149, 0, -8 * 200}, 1, 50, 1},     {{800, 0, 1600}, 2, 1000, 0},  // no such view
      {{800, 0, 1600}, -1, 1000, 0},
  };
  for (const auto &c : cases)
    EXPECT_EQ(fix_in_camera_box_xz(&c.pos, c.view, c.d), c.want) << c.pos.x << " view " << c.view;
  // The camera positions are shared globals, so they are zeroed for the tests that follow.
  view_camera_pos[0] = view_camera_pos[1] = {0, 0, 0};
}

}  // namespace
