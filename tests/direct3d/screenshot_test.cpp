// The sample course rendered through the Direct3D driver into a real window under Xvfb: the
// picture the window shows holds the sky, the grass, the road and the walls where the camera sees
// them. The picture is kept in the build folder's artifacts/ for people to look at.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/support/course_picture.h"

namespace {

TEST(Screenshot, TheSampleCourseAppearsInTheWindow) {
  if (!xvfb_installed()) GTEST_SKIP() << XVFB_MISSING;
  Picture pic;
  ASSERT_NO_FATAL_FAILURE(shoot_course({}, "course", &pic));

  // The sky above the horizon: blue.
  for (int x : {20, 320, 620}) {
    Rgb c = pic.at(x, 20);
    EXPECT_GT(c.b, c.r + 60) << "sky at " << x;
    EXPECT_GT(c.b, 150) << "sky at " << x;
  }
  // Grass on the left, the road's grey tiles across the bottom, the red and white wall on the right.
  expect_course_ground(pic);

  // The clouds of the sky's second band: white puffs in the panel ahead (the .BGN's rectangle
  // spans the whole cloud picture), with soft translucent rims: nothing above the horizon is
  // darker than the sky, where a cloud's edge drawn opaque would leave a dark smudge.
  for (int x : {260, 380}) {
    Rgb c = pic.at(x, 180);
    EXPECT_GT(c.r, 220) << "cloud at " << x;
    EXPECT_GT(c.g, 220) << "cloud at " << x;
    EXPECT_GT(c.b, 220) << "cloud at " << x;
  }
  int dark = 0;
  for (int y = 40; y < 230; y++)
    for (int x = 0; x < 640; x++) {
      Rgb c = pic.at(x, y);
      dark += std::max({c.r, c.g, c.b}) < 100;
    }
  EXPECT_EQ(dark, 0) << "dark pixels in the sky";
  // The billboard tree on the infield, left of the road, far enough to be drawn from a smaller
  // mip level of its keyed picture: a green crown against the sky and a brown trunk, and no dark
  // box round it (keyed texels of every level stay see-through).
  int crown = 0, sky = 0, box_dark = 0;
  for (int y = 215; y < 256; y++)
    for (int x = 45; x < 100; x++) {
      Rgb c = pic.at(x, y);
      crown += c.g > 100 && c.r < 60 && c.b >= 16 && c.b < 70;
      sky += c.b > 200;
    }
  for (int y = 210; y < 300; y++)
    for (int x = 45; x < 100; x++) {
      Rgb c = pic.at(x, y);
      box_dark += std::max({c.r, c.g, c.b}) < 60;
    }
  EXPECT_GT(crown, 200) << "the tree's crown";
  EXPECT_GT(sky, 1000) << "sky round the crown";
  EXPECT_EQ(box_dark, 0) << "dark pixels round the tree";
  Rgb trunk = pic.at(71, 290);
  EXPECT_GT(trunk.r, 70) << "the trunk";
  EXPECT_LT(trunk.g, trunk.r);
  EXPECT_LT(trunk.b, 40);
  // Distant grass left of the road, just below the horizon, reads a mip level that averages its
  // checks: neighbouring pixels along a row barely differ (the full-size texture shimmers there
  // with steps of 50 and more between neighbours).
  for (int y : {272, 278, 284}) {
    int steps = 0;
    for (int x = 0; x < 44; x++) {  // left of the tree
      Rgb a = pic.at(x, y), b = pic.at(x + 1, y);
      steps += std::abs(a.g - b.g) > 24;
    }
    EXPECT_LT(steps, 3) << "grass row " << y;
  }
}

// Every course of the installation, seen from its start on the track and from above a wall
// looking out: ground or sky everywhere, never the clear colour (black) of a view that sees past
// the course's edge. Runs under the xvfb lock as the ctest d3d_course_views.
TEST(Screenshot, EveryCourseFillsTheViewFromTheTrackAndBeyondItsWalls) {
  if (!std::getenv("KV_XVFB_LOCK")) GTEST_SKIP() << "runs as the ctest d3d_course_views, under the xvfb lock";
  if (!xvfb_installed()) GTEST_SKIP() << XVFB_MISSING;
  const struct {
    const char *course, *view;
    std::vector<std::string> camera;  // x, y, z (units), heading, pitch down (degrees)
  } views[] = {
      {"england", "track", {"260", "2.5", "5", "270", "3"}},
      {"england", "outside", {"300", "12", "-34", "180", "5"}},
      {"mexico", "track", {"5", "2.5", "193", "180", "3"}},
      {"mexico", "outside", {"-34", "12", "300", "90", "5"}},
      {"swamp", "track", {"-422.12", "2.5", "136.75", "171", "3"}},
      {"swamp", "outside", {"-482", "12", "300", "90", "5"}},
      {"bm1", "track", {"10", "2.5", "10", "315", "3"}},
      {"bm1", "outside", {"50", "12", "102", "0", "5"}},
  };
  for (const auto &v : views) {
    std::vector<std::string> options = {"--course", v.course, "--camera"};
    options.insert(options.end(), v.camera.begin(), v.camera.end());
    Picture pic;
    ASSERT_NO_FATAL_FAILURE(shoot_course(options, std::string("view_") + v.course + "_" + v.view, &pic));
    int clear = 0;
    for (int y = 0; y < pic.height; y++)
      for (int x = 0; x < pic.width; x++) {
        const Rgb c = pic.at(x, y);
        clear += c.r == 0 && c.g == 0 && c.b == 0;
      }
    EXPECT_EQ(clear, 0) << v.course << " from the " << v.view << ": pixels of the clear colour";
  }
}

}  // namespace
