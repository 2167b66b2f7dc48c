// The view projection: the viewport in quarter pixels and its report to the driver, the choice of
// projector and scale for a field-of-view factor, and the side planes found by bisection.
#include "core/view.h"

#include <gtest/gtest.h>

#include <cmath>

#include "tests/support/fatal_trap.h"
#include "tests/support/memdrv.h"

namespace {

class ViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fatal_trap_install();
    memdrv_install();
    memdrv_clear_calls();
    fix_set_viewport(0, 639, 0, 479);
    fix_set_view_centre(320, 240);
    fix_set_view_scale(2.0f);
  }
  void TearDown() override { fatal_trap_remove(); }
};

TEST_F(ViewTest, ViewportIsStoredInQuarterPixelsAndReachesTheDriver) {
  memdrv_clear_calls();
  fix_set_viewport(0, 639, 0, 479);
  EXPECT_EQ(view_viewport.left, 0);
  EXPECT_EQ(view_viewport.top, 0);
  EXPECT_EQ(view_viewport.right, 2559);
  EXPECT_EQ(view_viewport.bottom, 1919);
  auto calls = memdrv_calls_of("projection_changed");
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].args, (std::vector<int64_t>{0, 0, 2559, 1919, view_near_dist, view_far_dist}));

  fix_set_viewport(10, 99, 20, 59);
  EXPECT_EQ(view_viewport.left, 40);
  EXPECT_EQ(view_viewport.top, 80);
  EXPECT_EQ(view_viewport.right, 399);
  EXPECT_EQ(view_viewport.bottom, 239);
}

TEST_F(ViewTest, CentreIsKeptInPixelsAndAtTheMiddleOfItsQuarterPixels) {
  fix_set_view_centre(400, 300);
  EXPECT_EQ(view_centre.x, 400);
  EXPECT_EQ(view_centre.y, 300);
  EXPECT_EQ(view_centre.x4, 1602);
  EXPECT_EQ(view_centre.y4, 1202);
}

TEST_F(ViewTest, ScaleChoosesTheProjector) {
  struct Case {
    float factor;
    view_projector_fn projector;
    int32_t shift_or_class;
    int32_t scale;
  };
  const Case cases[] = {
      {2.0f, fix_project_shift, 11, 2049},   {1.0f, fix_project_shift, 10, 1024},
      {2.4f, fix_project_div, 1, 2459},      {3.4f, fix_project_div, 2, 3484},
      {0.8333333f, fix_project_div, 0, 853}, {1.6666666f, fix_project_div, 1, 1707},
      {4.0f, fix_project_shift, 12, 4099},   {12.5f, fix_project_div, 4, 12810},
  };
  for (const Case &c : cases) {
    fix_set_view_scale(c.factor);
    EXPECT_EQ(view_projector, c.projector) << c.factor;
    EXPECT_EQ(c.projector == fix_project_shift ? view_project_shift : view_size_class, c.shift_or_class)
        << c.factor;
    EXPECT_EQ(view_depth_scale, c.scale) << c.factor;
  }
  fix_set_view_scale(2.0f);
  EXPECT_EQ(view_depth_scale2, 512);
}

// The slope of a side's edge ray, x / z (or y / z) in 4.12.
int32_t slope(const sFrustumSide &side, bool vertical) {
  int32_t across = vertical ? side.edge.y : side.edge.x;
  return static_cast<int32_t>(std::lround(across * 4096.0 / side.edge.z));
}

TEST_F(ViewTest, SidePlanesAtTheGameScreen) {
  // 640 x 480 with factor 2.0: the right edge slope is about 0.62, the horizontal field of view
  // about 64 degrees.
  int32_t right = slope(view_frustum.right, false);
  double fov = 2 * std::atan(right / 4096.0) * 180 / M_PI;
  EXPECT_NEAR(fov, 64.0, 0.5);
  // Exactly: with S = 2049 a slope step of 2^-24 moves 1 / 8188 of a quarter pixel. The centre's
  // quarter pixel 1282 lies 1277 from the right edge and 1282 from the left one, 962 from the top
  // and 957 from the bottom; the bisection stops at the first slope that reaches an edge: 2554,
  // -2564, 1924 and -1914 in 4.12, whose unit rays are these.
  const struct {
    const sFrustumSide *side;
    sVector edge;
  } sides[] = {{&view_frustum.right, {2167, 0, 3475}},
               {&view_frustum.left, {-2173, 0, 3471}},
               {&view_frustum.top, {0, 1741, 3707}},
               {&view_frustum.bottom, {0, -1734, 3710}}};
  for (const auto &c : sides) {
    EXPECT_EQ(c.side->edge.x, c.edge.x);
    EXPECT_EQ(c.side->edge.y, c.edge.y);
    EXPECT_EQ(c.side->edge.z, c.edge.z);
  }

  // Directions are unit rays; normals point inward (a point straight ahead is inside).
  for (const sFrustumSide *s :
       {&view_frustum.left, &view_frustum.right, &view_frustum.top, &view_frustum.bottom}) {
    double len = std::sqrt(double(s->edge.x) * s->edge.x + double(s->edge.y) * s->edge.y +
                           double(s->edge.z) * s->edge.z);
    EXPECT_NEAR(len, 4096, 3);
    EXPECT_GT(s->normal.z, 0);
    EXPECT_EQ(s->normal.x * s->edge.x + s->normal.y * s->edge.y + s->normal.z * s->edge.z, 0);
  }
  EXPECT_EQ(view_frustum.right.normal.x, -view_frustum.right.edge.z);
  EXPECT_EQ(view_frustum.right.normal.z, view_frustum.right.edge.x);
  EXPECT_EQ(view_frustum.left.normal.x, view_frustum.left.edge.z);
  EXPECT_EQ(view_frustum.left.normal.z, -view_frustum.left.edge.x);
}

TEST_F(ViewTest, EdgeRayProjectsOntoTheViewportEdge) {
  // A point far along the right edge ray lands on the last quarter pixels of the right edge.
  const sVector &e = view_frustum.right.edge;
  int32_t z = e.z * 4096, x = e.x * 4096;
  int32_t sx = view_screen_x(x, view_depth_divisor(z));
  EXPECT_LE(sx, view_viewport.right);
  EXPECT_GT(sx, view_viewport.right - 8);
}

TEST_F(ViewTest, ChangingOnlyTheCentreRecomputesAllFourPlanes) {
  sViewFrustum before = view_frustum;
  fix_set_view_centre(100, 50);
  EXPECT_NE(view_frustum.left.edge.x, before.left.edge.x);
  EXPECT_NE(view_frustum.right.edge.x, before.right.edge.x);
  EXPECT_NE(view_frustum.top.edge.y, before.top.edge.y);
  EXPECT_NE(view_frustum.bottom.edge.y, before.bottom.edge.y);
  // Left of centre is narrower now, right wider.
  EXPECT_GT(slope(view_frustum.right, false), 2550);
  EXPECT_GT(slope(view_frustum.left, false), -2550);
}

TEST_F(ViewTest, CentreOnAnEdgeGivesSlopeZero) {
  fix_set_view_centre(640, 480);
  EXPECT_EQ(view_frustum.right.edge.x, 0);
  EXPECT_EQ(view_frustum.right.edge.z, 4096);
  EXPECT_EQ(view_frustum.bottom.edge.y, 0);
  EXPECT_LT(view_frustum.left.edge.x, 0);
}

TEST_F(ViewTest, ProjectionOfCameraSpacePoints) {
  // Camera space carries 12 fraction bits on renderer units: world units << 9.
  int32_t z = 10240 << 9;  // ten units ahead
  int32_t d = view_depth_divisor(z);
  EXPECT_EQ(d, z / 2049);
  EXPECT_EQ(view_screen_x(0, d), view_centre.x4);
  EXPECT_EQ(view_screen_x(1024 << 9, d), view_centre.x4 + (1024 << 9) / d);
  EXPECT_EQ(view_screen_y(1024 << 9, d), view_centre.y4 - (1024 << 9) / d);  // up is up the screen
  // Depths at or behind the camera never divide by zero.
  EXPECT_EQ(view_depth_divisor(0), 1);
  EXPECT_EQ(view_depth_divisor(-100), 1);
  EXPECT_EQ(view_screen_x(INT32_MIN, -1), view_centre.x4 + INT32_MIN);
}

TEST_F(ViewTest, StandAloneProjectorsSetTheirFlags) {
  fix_mat_reset();
  view_far_dist = 204800;
  struct Case {
    sVector model;
    uint32_t flags;
  };
  const Case cases[] = {
      {{0, 0, 10240 << 9 >> 12}, 0},       // straight ahead
      {{0, 0, 1}, 1},                      // nearer than the near distance
      {{0, 0, 300000 << 9 >> 12}, 8},      // beyond the far distance
      {{40000, 0, 10240 << 9 >> 12}, 2},   // far right
      {{0, -40000, 10240 << 9 >> 12}, 4},  // far below
  };
  for (view_projector_fn p : {fix_project_div, fix_project_shift}) {
    for (const Case &c : cases) {
      sProjVertex v{};
      v.model = c.model;
      p(&v);
      EXPECT_EQ(v.flags, c.flags) << c.model.x << " " << c.model.y << " " << c.model.z;
      EXPECT_EQ(v.camera.z, c.model.z * 4096);
    }
  }
  view_far_dist = 0;
}

}  // namespace
