// The sample course rendered through the software driver into a real window under Xvfb: the
// picture holds the grass, the road, the red and white wall and the crate where the camera sees
// them, and black above the horizon (the sky's gradient is untextured, which the software
// polygon operation does not draw). The picture is kept in the build folder's artifacts/.
// It runs as the ctest swr_screenshot, which holds the xvfb resource lock.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "tests/support/course_picture.h"

namespace {

TEST(SoftwareScreenshot, TheSampleCourseAppearsInTheWindow) {
  if (!std::getenv("KV_XVFB_LOCK")) GTEST_SKIP() << "runs as the ctest swr_screenshot, under the xvfb lock";
  if (!xvfb_installed()) GTEST_SKIP() << XVFB_MISSING;
  Picture pic;
  ASSERT_NO_FATAL_FAILURE(shoot_course({"--software"}, "course_software", &pic));

  // Above the horizon: black.
  for (int x : {20, 320, 620}) {
    Rgb c = pic.at(x, 40);
    EXPECT_LT(c.r + c.g + c.b, 30) << "sky at " << x;
  }
  // Grass on the left, the road's grey tiles across the bottom, the red and white wall on the right.
  expect_course_ground(pic);
  // The brown crate left of the road (two browns in a checker).
  for (int x = 155; x < 190; x += 5) {
    Rgb crate = pic.at(x, 270);
    EXPECT_GT(crate.r, 60) << "crate at " << x;
    EXPECT_GT(crate.r, crate.g + 30) << "crate at " << x;
    EXPECT_GT(crate.g, crate.b + 30) << "crate at " << x;
  }
}

}  // namespace
