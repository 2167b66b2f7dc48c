// Matrices: built from angles, turned back into angles, rotated, multiplied and applied to
// vectors, with the rounding each operation promises.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "tests/fix/fix_fixture.h"
#include "tests/support/fatal_trap.h"

namespace {

using FixMatrix = FixTest;

sMatrix make(std::initializer_list<int32_t> m, sVector trans = {0, 0, 0}) {
  sMatrix r{};
  int i = 0;
  for (int32_t v : m) r.m[i++] = v;
  r.trans = trans;
  return r;
}

void expect_rows(const sMatrix &got, std::initializer_list<int32_t> want, const char *what) {
  int i = 0;
  for (int32_t v : want) {
    EXPECT_EQ(got.m[i], v) << what << " m" << i;
    i++;
  }
}

// ---- matrices from angles -------------------------------------------------------------------
struct AnglesCase {
  sAngles angles;
  int32_t m[9];
  sAngles back;  // what fix_mat_to_angles gives for that matrix
};

const AnglesCase kAnglesCases[] = {
    {{0, 0, 0}, {4096, 0, 0, 0, 4096, 0, 0, 0, 4096}, {0, 0, 0}},
    {{0x1000, 0, 0}, {4096, 0, 0, 0, 3785, -1568, 0, 1568, 3785}, {4097, 0, 0}},
    {{0, -0x2000, 0}, {2897, 0, -2897, 0, 4096, 0, 2897, 0, 2897}, {0, 57346, 0}},
    {{0x800, 0x3000, -0x1800}, {1714, 2233, 2977, -259, 3341, -2357, -3712, 799, 1538}, {2048, 12289, 59389}},
    {{-0x2400, 0x6000, 0x0C00},
     {-2122, -754, 3421, -2985, 2487, -1302, -1838, -3167, -1839},
     {-9219, 24586, 3069}},
    {{0x1234, -0x4321, 0x2222},
     {1100, -2745, -2836, -1417, 2472, -2944, 3684, 1770, -285},
     {4661, 48347, 8737}},
};

TEST_F(FixMatrix, AnglesToMatrixGoldens) {
  for (const AnglesCase &c : kAnglesCases) {
    sMatrix m = make({}, {7, 8, 9});
    fix_angles_to_mat(&m, &c.angles);
    for (int i = 0; i < 9; i++)
      EXPECT_EQ(m.m[i], c.m[i]) << "angles " << c.angles.x << "," << c.angles.y << " m" << i;
    expect_vec(m.trans, {7, 8, 9}, "translation untouched");
  }
}

TEST_F(FixMatrix, MatrixToAnglesGoldens) {
  for (const AnglesCase &c : kAnglesCases) {
    sMatrix m = make({});
    std::memcpy(m.m, c.m, sizeof m.m);
    sAngles a{};
    EXPECT_EQ(fix_mat_to_angles(&m, &a), 1);
    EXPECT_EQ(a.x, c.back.x);
    EXPECT_EQ(a.y, c.back.y);
    EXPECT_EQ(a.z, c.back.z);
  }
}

TEST_F(FixMatrix, AnglesRoundTrip) {
  // Away from headings and rolls of 0 or a half turn (where the arc-cosine is steep) the angles
  // come back within a few table steps and in the right quadrant; at steep pitches the heading
  // and roll are divided by a small cosine and lose more.
  struct {
    int32_t pitch_from, pitch_to, pitch_step, tolerance;
  } bands[] = {{-0x1E00, 0x1E00, 0x600, 100}, {-0x3000, 0x3000, 0x1800, 400}};
  for (const auto &band : bands)
    for (int32_t p = band.pitch_from; p <= band.pitch_to; p += band.pitch_step)
      for (int32_t h = -0x8000 + 0x300; h < 0x8000; h += 0x1000)
        for (int32_t r = -0x8000 + 0x500; r < 0x8000; r += 0x1400) {
          sAngles in = {p, h, r}, out{};
          sMatrix m = fix_identity;
          fix_angles_to_mat(&m, &in);
          ASSERT_EQ(fix_mat_to_angles(&m, &out), 1);
          EXPECT_LE(std::abs(angle_diff(out.x, p)), 24) << p << " " << h << " " << r;
          EXPECT_LE(std::abs(angle_diff(out.y, h)), band.tolerance) << p << " " << h << " " << r;
          EXPECT_LE(std::abs(angle_diff(out.z, r)), band.tolerance) << p << " " << h << " " << r;
        }
}

TEST_F(FixMatrix, DirectBuildMatchesStepwiseRotations) {
  // fix_mat_from_angles (identity, Y, X, Z about the object's own axes) and the direct build
  // describe the same rotation; they differ only by rounding.
  for (int32_t p = -0x3800; p <= 0x3800; p += 0x700)
    for (int32_t h = -0x8000; h < 0x8000; h += 0x1100)
      for (int32_t r = -0x8000; r < 0x8000; r += 0x1300) {
        sAngles a = {p, h, r};
        sMatrix direct = fix_identity, stepwise{};
        fix_angles_to_mat(&direct, &a);
        fix_mat_from_angles(&stepwise, &a);
        for (int i = 0; i < 9; i++)
          EXPECT_LE(std::abs(direct.m[i] - stepwise.m[i]), 4) << p << " " << h << " " << r;
      }
}

TEST_F(FixMatrix, FromAnglesStartsFromIdentity) {
  sMatrix m = make({1, 2, 3, 4, 5, 6, 7, 8, 9}, {1, 2, 3});
  sAngles a = {0, -0x2000, 0};
  fix_mat_from_angles(&m, &a);
  expect_rows(m, {2897, 0, -2897, 0, 4096, 0, 2897, 0, 2897}, "heading -45");
  expect_vec(m.trans, {0, 0, 0}, "translation cleared");
}

TEST_F(FixMatrix, ToAnglesAtThePoleAndOutOfRange) {
  sAngles a = {1, 1, 1};
  sMatrix up = make({4096, 0, 0, 0, 0, -4096, 0, 4096, 0});
  EXPECT_EQ(fix_mat_to_angles(&up, &a), 0);  // cosine of the pitch is 0
  EXPECT_EQ(a.x, 0x4000);
  EXPECT_EQ(a.y, 0);
  EXPECT_EQ(a.z, 0);
  // Axis elements past 1.0 (a drifting matrix) read the table's last entry, never beyond it.
  for (int32_t m7 : {4097, 5000, 100000, INT32_MAX, -4097, -100000, INT32_MIN}) {
    sMatrix m = make({4096, 0, 0, 0, 0, 0, 0, m7, 0});
    fix_mat_to_angles(&m, &a);
    EXPECT_EQ(a.x, m7 > 0 ? 0x4000 : -0x4000) << m7;
  }
  sMatrix big = make({4096, 0, 0, 0, 9000, 0, 0, 0, -9000});  // heading and roll sides clamp too
  EXPECT_EQ(fix_mat_to_angles(&big, &a), 1);
  EXPECT_EQ(a.y, 0x8000);
  EXPECT_EQ(a.z, 0);
  EXPECT_EQ(fix_mat_to_angles(nullptr, &a), 0);
}

// ---- rotations ------------------------------------------------------------------------------
TEST_F(FixMatrix, MatrixRotationsQuantiseTheNegatedAngle) {
  // Angle 1: the sine is read at (-1) & 0xFFFC and negated back, so it is 2, not 0.
  sMatrix m = fix_identity;
  fix_mat_rotate_z(&m, 1);
  expect_rows(m, {4096, -2, 0, 2, 4096, 0, 0, 0, 4096}, "z by 1");
  // Angle -1 reads the sine at index 0.
  m = fix_identity;
  fix_mat_rotate_z(&m, -1);
  expect_rows(m, {4096, 0, 0, 0, 4096, 0, 0, 0, 4096}, "z by -1");
  // The direct build uses the plain look-up: a roll of 1 is no roll.
  sAngles a = {0, 0, 1};
  fix_angles_to_mat(&m, &a);
  expect_rows(m, {4096, 0, 0, 0, 4096, 0, 0, 0, 4096}, "direct roll 1");
}

TEST_F(FixMatrix, MatrixRotationsAboutEachAxis) {
  struct {
    void (*rotate)(sMatrix *, int32_t);
    int32_t angle;
    std::initializer_list<int32_t> want;
    const char *name;
  } cases[] = {
      {fix_mat_rotate_x, 0x4000, {4096, 0, 0, 0, 0, -4096, 0, 4096, 0}, "x quarter"},
      {fix_mat_rotate_y, 0x4000, {0, 0, 4096, 0, 4096, 0, -4096, 0, 0}, "y quarter"},
      {fix_mat_rotate_z, 0x4000, {0, -4096, 0, 4096, 0, 0, 0, 0, 4096}, "z quarter"},
      {fix_mat_rotate_y, 0x2000, {2897, 0, 2897, 0, 4096, 0, -2897, 0, 2897}, "y eighth"},
      {fix_mat_rotate_x, 0, {4096, 0, 0, 0, 4096, 0, 0, 0, 4096}, "angle 0"},
  };
  for (const auto &c : cases) {
    sMatrix m = fix_identity;
    c.rotate(&m, c.angle);
    expect_rows(m, c.want, c.name);
  }
  // Elements truncate toward zero: rotating a row (-3, 0, 0) about z by 45 degrees.
  sMatrix m = make({-3, 0, 0, 0, 0, 0, 0, 0, 0});
  fix_mat_rotate_z(&m, 0x2000);
  expect_rows(m, {-2, 0, 0, -2, 0, 0, 0, 0, 0}, "truncated");  // -2.12 each, not -3
  fix_mat_rotate_x(nullptr, 0x1000);                           // nothing happens
}

TEST_F(FixMatrix, RotateAboutKeepsThePivotInPlace) {
  sMatrix m = fix_identity;
  sVector pos = {1000, 2000, 3000}, pivot = {0, 0, 4096};
  sAngles turn = {0, 0x4000, 0};
  fix_rotate_about(&m, &pos, &pivot, &turn);
  expect_rows(m, {0, 0, 4096, 0, 4096, 0, -4096, 0, 0}, "rotated");
  expect_vec(pos, {1000 + 4096, 2000, 3000 + 4096}, "moved by before - after");
  sVector world;
  fix_mat_mul_vec(&pivot, &world, &m);
  expect_vec({world.x + pos.x, world.y + pos.y, world.z + pos.z}, {1000, 2000, 3000 + 4096}, "pivot stays");
}

TEST_F(FixMatrix, VectorRotations) {
  struct {
    void (*rotate)(const sVector *, sVector *, int32_t);
    sVector in;
    int32_t angle;
    sVector want;
    const char *name;
  } cases[] = {
      {fix_rotate_y, {4096, 0, 0}, 0x4000, {0, 0, 4096}, "y quarter"},
      {fix_rotate_x, {0, 4096, 0}, 0x4000, {0, 0, -4096}, "x quarter"},
      {fix_rotate_z, {4096, 0, 0}, 0x4000, {0, 4096, 0}, "z quarter"},
      // The divisions truncate toward zero: -0.71 becomes 0 and -3536.4 becomes -3536.
      {fix_rotate_y, {-1, 0, 0}, 0x2000, {0, 0, 0}, "y small negative"},
      {fix_rotate_y, {-5000, 7, 0}, 0x2000, {-3536, 7, -3536}, "y negative"},
      {fix_rotate_x, {9, -5000, 0}, 0x2000, {9, -3536, 3536}, "x negative"},
      {fix_rotate_z, {0, -5000, 9}, 0x2000, {3536, -3536, 9}, "z negative"},
  };
  for (const auto &c : cases) {
    sVector out{};
    c.rotate(&c.in, &out, c.angle);
    expect_vec(out, c.want, c.name);
    sVector same = c.in;  // source and destination may be the same
    c.rotate(&same, &same, c.angle);
    expect_vec(same, c.want, c.name);
  }
}

// ---- matrix times vector --------------------------------------------------------------------
TEST_F(FixMatrix, ProductsShiftArithmetically) {
  sMatrix eighth = make({2897, 0, 2897, 0, 4096, 0, -2897, 0, 2897});  // heading 45 degrees
  sMatrix quarter = make({0, 0, 4096, 0, 4096, 0, -4096, 0, 0});
  struct {
    void (*op)(const sVector *, sVector *, const sMatrix *);
    const sMatrix *m;
    sVector in, want;
    const char *name;
  } cases[] = {
      {fix_mat_mul_vec, &fix_identity, {-5, 6, 7}, {-5, 6, 7}, "identity"},
      {fix_mat_mul_vec, &quarter, {1, 2, 3}, {-3, 2, 1}, "object to world"},
      {fix_mat_tmul_vec, &quarter, {-3, 2, 1}, {1, 2, 3}, "world to object"},
      // -0.71 shifts to -1 (arithmetic), +0.71 to 0.
      {fix_mat_mul_vec, &eighth, {-1, 0, 0}, {-1, 0, -1}, "negative rounds down"},
      {fix_mat_mul_vec, &eighth, {1, 0, 0}, {0, 0, 0}, "positive rounds down"},
      {fix_mat_tmul_vec, &eighth, {0, 0, -1}, {-1, 0, -1}, "world to object rounds down"},
  };
  for (const auto &c : cases) {
    sVector out{};
    c.op(&c.in, &out, c.m);
    expect_vec(out, c.want, c.name);
    sVector same = c.in;
    c.op(&same, &same, c.m);
    expect_vec(same, c.want, c.name);
  }
  sVector untouched = {1, 2, 3}, src = {4, 5, 6};
  fix_mat_mul_vec(&src, &untouched, nullptr);
  fix_mat_tmul_vec(&src, &untouched, nullptr);
  expect_vec(untouched, {1, 2, 3}, "null matrix");
}

TEST_F(FixMatrix, FlatProducts) {
  sMatrix eighth = make({2897, 99, 2897, 99, 4096, 99, -2897, 99, 2897});  // y parts are ignored
  struct {
    void (*op)(const sVectorXZ *, sVectorXZ *, const sMatrix *);
    sVectorXZ in, want;
    const char *name;
  } cases[] = {
      {fix_mat_mul_vec_xz, {4096, 0}, {2897, 2897}, "object to world x"},
      {fix_mat_mul_vec_xz, {0, 4096}, {-2897, 2897}, "object to world z"},
      {fix_mat_tmul_vec_xz, {2897, 2897}, {4097, 0}, "world to object"},
      {fix_mat_mul_vec_xz, {-1, 0}, {-1, -1}, "arithmetic shift"},
      {fix_mat_tmul_vec_xz, {0, 1}, {0, 0}, "positive rounds down"},
  };
  for (const auto &c : cases) {
    sVectorXZ out{};
    c.op(&c.in, &out, &eighth);
    EXPECT_EQ(out.x, c.want.x) << c.name;
    EXPECT_EQ(out.z, c.want.z) << c.name;
  }
  sVectorXZ src = {1, 2}, out = {7, 7};
  fix_mat_mul_vec_xz(&src, &out, nullptr);
  fix_mat_tmul_vec_xz(&src, &out, nullptr);
  EXPECT_EQ(out.x, 7);
}

TEST_F(FixMatrix, LargeVectorVariants) {
  sMatrix quarter = make({0, 0, 4096, 0, 4096, 0, -4096, 0, 0});
  struct {
    void (*op)(const sVector *, sVector *, const sMatrix *);
    const sMatrix *m;
    sVector in, want;
    const char *name;
  } cases[] = {
      // Inputs >> 4, sums >> 8: the low 4 bits are lost, nothing overflows.
      {big4_rot3d,
       &fix_identity,
       {0x100000, -0x100000, 0x7FFFFF},
       {0x100000, -0x100000, 0x7FFFF0},
       "big4 identity"},
      {big4_rot3d, &quarter, {0x400000, 0, 0x200000}, {-0x200000, 0, 0x400000}, "big4 turn"},
      {big4_rot3d, &fix_identity, {-17, 17, 0}, {-32, 16, 0}, "big4 arithmetic shifts"},
      {fix_mat_tmul_vec_s4, &quarter, {-0x200000, 0, 0x400000}, {0x400000, 0, 0x200000}, "s4 turn"},
      {fix_mat_tmul_vec_s4, &fix_identity, {-17, 0, 0}, {-32, 0, 0}, "s4 arithmetic shifts"},
      // Inputs >> 8, sums >> 4.
      {fix_mat_tmul_vec_s8, &fix_identity, {0x7FFFFFF, -0x1FF, 0x100}, {0x7FFFF00, -0x200, 0x100}, "s8"},
      // Big: x is larger: x >> 8, y and z >> 4 with their products >> 4, the sum >> 4.
      {fix_mat_tmul_vec_big, &fix_identity, {0x1000000, 0x10, 0x100}, {0x1000000, 0x10, 0x100}, "big x"},
      {fix_mat_tmul_vec_big, &fix_identity, {0x100, 0x10, 0x1000000}, {0x100, 0x10, 0x1000000}, "big z"},
      {fix_mat_tmul_vec_big, &fix_identity, {0x10FF, 0, 0x10FF}, {0x10F0, 0, 0x1000}, "tie goes to z"},
      {fix_mat_tmul_vec_big, &quarter, {0x300000, 0, -0x100000}, {-0x100000, 0, -0x300000}, "big turn"},
      // Signed comparison: z = 5 counts as larger than x = -0x100001, so x loses only 4 bits.
      {fix_mat_tmul_vec_big, &fix_identity, {-0x100001, 0, 5}, {-0x100010, 0, 0}, "signed comparison"},
      {fix_mat_mul_vec_big, &quarter, {0x300000, 0, -0x100000}, {0x100000, 0, 0x300000}, "mul big turn"},
  };
  for (const auto &c : cases) {
    sVector out{};
    c.op(&c.in, &out, c.m);
    expect_vec(out, c.want, c.name);
  }
}

// ---- matrix products ------------------------------------------------------------------------
TEST_F(FixMatrix, ProductTruncatesEachElement) {
  sMatrix eighth = make({2897, 0, 2897, 0, 4096, 0, -2897, 0, 2897}, {5, 6, 7});
  sMatrix out = make({}, {1, 2, 3});
  fix_mat_mul(&eighth, &eighth, &out);
  // 2·2897² / 4096 = 4097.95: 4097 and -4097 (an arithmetic shift would give -4098).
  expect_rows(out, {0, 0, 4097, 0, 4096, 0, -4097, 0, 0}, "eighth squared");
  expect_vec(out.trans, {1, 2, 3}, "translation untouched");
  // Row-major: a·b takes a's rows through b.
  sMatrix a = make({1, 2, 3, 4, 5, 6, 7, 8, 9}), b = make({4096, 0, 0, 0, 0, 4096, 0, 4096, 0});
  fix_mat_mul(&a, &b, &out);
  expect_rows(out, {1, 3, 2, 4, 6, 5, 7, 9, 8}, "columns swapped");
  a = make({4096, 8192, 0, 0, 4096, 0, 0, 0, -4096});
  fix_mat_mul(&a, &b, &out);
  expect_rows(out, {4096, 0, 8192, 0, 0, 4096, 0, -4096, 0}, "columns swapped, negative");
  // Nothing when the output is an input.
  sMatrix keep = a;
  fix_mat_mul(&a, &b, &a);
  expect_rows(a, {4096, 8192, 0, 0, 4096, 0, 0, 0, -4096}, "aliased a");
  fix_mat_mul(&b, &a, &a);
  expect_rows(a, {4096, 8192, 0, 0, 4096, 0, 0, 0, -4096}, "aliased b");
  fix_mat_mul(nullptr, &b, &keep);
}

TEST_F(FixMatrix, Transpose) {
  sMatrix in = make({1, 2, 3, 4, 5, 6, 7, 8, 9}, {10, 11, 12}), out = make({}, {20, 21, 22});
  fix_mat_transpose(&out, &in);
  expect_rows(out, {1, 4, 7, 2, 5, 8, 3, 6, 9}, "transposed");
  expect_vec(out.trans, {20, 21, 22}, "translation untouched");
  fix_mat_transpose(&in, &in);
  expect_rows(in, {1, 2, 3, 4, 5, 6, 7, 8, 9}, "same matrix: nothing");
}

TEST_F(FixMatrix, Orthonormalise) {
  struct {
    std::initializer_list<int32_t> in, want;
    const char *name;
  } cases[] = {
      {{4137, 0, 0, 0, 4137, 0, 0, 0, 4137}, {4096, 0, 0, 0, 4096, 0, 0, 0, 4096}, "one percent long"},
      {{3187, 0, 3187, 0, 4506, 0, -3187, 0, 3187},
       {2896, 0, 2896, 0, 4096, 0, -2896, 0, 2896},
       "ten percent long"},
      {{2000, 0, 0, 0, 2000, 0, 0, 0, 2000}, {3983, 0, 0, 0, 3983, 0, 0, 0, 3983}, "one Newton step"},
      // The row's wrapped sum of squares makes the divisor 0: the row is left, no trap.
      {{46121, 1911, 46340, 0, 0, 0, 0, 0, 0}, {721, 3139, 718, 0, 0, 0, 0, 0, 0}, "wrapped divisor"},
  };
  for (const auto &c : cases) {
    sMatrix m = make(c.in);
    fix_mat_orthonormalise(&m);
    expect_rows(m, c.want, c.name);
  }
  fix_mat_orthonormalise(nullptr);
}

// The largest dot product of two different rows, and the largest difference of a row's length
// from 4096.
struct Squareness {
  double skew = 0, length = 0;
};
Squareness squareness(const sMatrix &m) {
  Squareness s;
  for (int i = 0; i < 3; i++) {
    const int32_t *a = m.m + 3 * i;
    s.length = std::max(
        s.length,
        std::fabs(std::sqrt(double(a[0]) * a[0] + double(a[1]) * a[1] + double(a[2]) * a[2]) - 4096));
    for (int j = i + 1; j < 3; j++) {
      const int32_t *b = m.m + 3 * j;
      s.skew =
          std::max(s.skew, std::fabs(double(a[0]) * b[0] + double(a[1]) * b[1] + double(a[2]) * b[2]) / 4096);
    }
  }
  return s;
}

// One step towards the nearest rotation squares up axes that have drifted apart (the row and column
// scaling leaves them as they are), keeps a rotation as it is within the rounding, and leaves the
// translation alone.
TEST_F(FixMatrix, SquareUp) {
  // Axes 3.6% off square, with lengths within 0.3% of 4096: as minutes of small turns left a tank.
  const sMatrix drifted = make({4042, -402, 385, 455, 4045, -505, -484, 502, 4046}, {7, 8, 9});
  ASSERT_GT(squareness(drifted).skew, 140);
  sMatrix m = drifted;
  fix_mat_orthonormalise(&m);
  EXPECT_GT(squareness(m).skew, 140) << "the scaling does not square the axes up";
  m = drifted;
  fix_mat_square_up(&m);
  EXPECT_LT(squareness(m).skew, 8);
  EXPECT_LT(squareness(m).length, 8);
  expect_vec(m.trans, {7, 8, 9}, "translation untouched");
  fix_mat_square_up(&m);  // again: square within the rounding
  EXPECT_LT(squareness(m).skew, 4);
  EXPECT_LT(squareness(m).length, 4);
  // It turns no further than the drifted axes point: each row stays within 2% of where it was.
  for (int i = 0; i < 9; i++) EXPECT_NEAR(m.m[i], drifted.m[i], 82) << "m" << i;

  m = fix_identity;
  fix_mat_square_up(&m);
  expect_rows(m, {4096, 0, 0, 0, 4096, 0, 0, 0, 4096}, "identity");
  for (const sAngles a : {sAngles{1000, 20000, -3000}, sAngles{-9000, 41000, 7000}}) {
    sMatrix r;
    fix_mat_from_angles(&r, &a);
    m = r;
    fix_mat_square_up(&m);
    for (int i = 0; i < 9; i++) EXPECT_NEAR(m.m[i], r.m[i], 2) << "rotation m" << i;
  }
  fix_mat_square_up(nullptr);
}

// ---- directions -----------------------------------------------------------------------------
TEST_F(FixMatrix, VectorToAngles) {
  struct {
    sVector v;
    sAngles want;
  } cases[] = {
      {{0, 0, 4096}, {0, 0, 0}},
      {{4096, 0, 0}, {0, -0x4000, 0}},
      {{0, 4096, 4096}, {0x2000, 0, 0}},
      {{0, 100, -4096}, {244, 0x8000, 0}},    // pitch 0x8000 - 244 folded back
      {{0, -100, -4096}, {-244, 0x8000, 0}},  // pitch 244 - 0x8000 folded back
      {{-4096, 0, 4096}, {0, 0x2000, 0}},
  };
  for (const auto &c : cases) {
    sAngles a = {9, 9, 9};
    fix_vec_to_angles(&c.v, &a);
    EXPECT_EQ(a.x, c.want.x) << c.v.x << "," << c.v.y << "," << c.v.z;
    EXPECT_EQ(a.y, c.want.y) << c.v.x << "," << c.v.y << "," << c.v.z;
    EXPECT_EQ(a.z, 0);
  }
}

TEST_F(FixMatrix, LookAt) {
  struct {
    sVector dir;
    std::initializer_list<int32_t> want;
    const char *name;
  } cases[] = {
      {{0, 0, 1}, {4096, 0, 0, 0, 4096, 0, 0, 0, 4096}, "forward"},
      {{1000000, 0, 0}, {0, 0, -4096, 0, 4096, 0, 4096, 0, 0}, "along x, halved first"},
      {{0, 3000, 3000}, {4096, 0, 0, 0, 2897, -2897, 0, 2897, 2897}, "up 45 degrees"},
      {{INT32_MIN, 0, 0}, {0, 0, 4096, 0, 4096, 0, -4096, 0, 0}, "most negative x"},
  };
  for (const auto &c : cases) {
    sMatrix m = make({1, 1, 1, 1, 1, 1, 1, 1, 1}, {4, 5, 6});
    fix_look_at(&c.dir, &m);
    expect_rows(m, c.want, c.name);
    expect_vec(m.trans, {4, 5, 6}, c.name);
  }
}

TEST_F(FixMatrix, BigRotationWithoutMatrixIsFatal) {
  fatal_trap_install();
  sVector v = {1, 2, 3};
  EXPECT_EQ(fatal_text_of([&] { big4_rot3d(&v, &v, nullptr); }), "NULL matrix in big4_rot3d");
  fatal_trap_remove();
}

}  // namespace
