// The sample course rendered through the Direct3D driver into a real window under Xvfb: the
// picture the window shows holds the sky, the grass, the road and the walls where the camera sees
// them. The picture is kept in the build folder's artifacts/ for people to look at.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/support/process.h"

namespace {

struct Rgb {
  int r, g, b;
};

struct Picture {
  int width = 0, height = 0;
  std::vector<uint8_t> rgb;
  Rgb at(int x, int y) const {
    const uint8_t *p = &rgb[(static_cast<size_t>(y) * width + x) * 3];
    return {p[0], p[1], p[2]};
  }
};

bool read_ppm(const std::string &name, Picture *pic) {
  std::ifstream f(name, std::ios::binary);
  std::string magic;
  int max = 0;
  if (!(f >> magic >> pic->width >> pic->height >> max) || magic != "P6" || max != 255) return false;
  f.get();
  pic->rgb.assign(std::istreambuf_iterator<char>(f), {});
  return pic->width > 0 && pic->height > 0 &&
         pic->rgb.size() == static_cast<size_t>(pic->width) * pic->height * 3;
}

bool is_grey(Rgb c) { return std::abs(c.r - c.g) < 20 && std::abs(c.g - c.b) < 20 && c.r > 20 && c.r < 200; }

TEST(Screenshot, TheSampleCourseAppearsInTheWindow) {
  if (!std::filesystem::exists("/usr/bin/xvfb-run") || !std::filesystem::exists("/usr/bin/Xvfb"))
    GTEST_SKIP() << "Xvfb is not installed (tools/setup_deps.sh installs xvfb and xauth)";
  const auto dir = std::filesystem::path(KV_BINARY_DIR) / "artifacts";
  std::filesystem::create_directories(dir);
  const std::string ppm = (dir / "course.ppm").string(), png = (dir / "course.png").string();
  std::filesystem::remove(ppm);
  const std::string tool = std::string(KV_BINARY_DIR) + "/tools/render_course";
  ProcessResult r =
      run_process({"/usr/bin/env", "SDL_VIDEODRIVER=x11", "ASAN_OPTIONS=detect_leaks=0", "/usr/bin/xvfb-run",
                   "-a", "-s", "-screen 0 1024x768x24", tool, KV_SAMPLE_DIR, ppm, "3", png},
                  "", -1, 90000);
  ASSERT_EQ(r.exit_status, 0) << r.err;
  Picture pic;
  ASSERT_TRUE(read_ppm(ppm, &pic));
  ASSERT_EQ(pic.width, 640);
  ASSERT_EQ(pic.height, 480);

  // The sky above the horizon: blue.
  for (int x : {20, 320, 620}) {
    Rgb c = pic.at(x, 20);
    EXPECT_GT(c.b, c.r + 60) << "sky at " << x;
    EXPECT_GT(c.b, 150) << "sky at " << x;
  }
  // Grass beside the road on the left.
  Rgb grass = pic.at(20, 300);
  EXPECT_GT(grass.g, 100);
  EXPECT_LT(grass.r, 60);
  EXPECT_LT(grass.b, 60);
  // The road's grey tiles across the bottom.
  for (int x : {100, 320, 540}) EXPECT_TRUE(is_grey(pic.at(x, 460))) << "road at " << x;
  // The red and white wall on the right.
  int red = 0, white = 0;
  for (int x = 450; x < 640; x++) {
    Rgb c = pic.at(x, 270);
    red += c.r > 150 && c.g < 110 && c.b < 60;
    white += c.r > 200 && c.g > 200 && c.b > 200;
  }
  EXPECT_GT(red, 10);
  EXPECT_GT(white, 10);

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

}  // namespace
