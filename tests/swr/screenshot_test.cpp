// The sample course rendered through the software driver into a real window under Xvfb: the
// picture holds the grass, the road, the red and white wall and the crate where the camera sees
// them, and black above the horizon (the sky's gradient is untextured, which the software
// polygon operation does not draw). The picture is kept in the build folder's artifacts/.
// It runs as the ctest swr_screenshot, which holds the xvfb resource lock.
#include <gtest/gtest.h>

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

TEST(SoftwareScreenshot, TheSampleCourseAppearsInTheWindow) {
  if (!std::getenv("KV_XVFB_LOCK")) GTEST_SKIP() << "runs as the ctest swr_screenshot, under the xvfb lock";
  if (!std::filesystem::exists("/usr/bin/xvfb-run") || !std::filesystem::exists("/usr/bin/Xvfb"))
    GTEST_SKIP() << "Xvfb is not installed (tools/setup_deps.sh installs xvfb and xauth)";
  const auto dir = std::filesystem::path(KV_BINARY_DIR) / "artifacts";
  std::filesystem::create_directories(dir);
  const std::string ppm = (dir / "course_software.ppm").string(),
                    png = (dir / "course_software.png").string();
  std::filesystem::remove(ppm);
  const std::string tool = std::string(KV_BINARY_DIR) + "/tools/render_course";
  ProcessResult r =
      run_process({"/usr/bin/env", "SDL_VIDEODRIVER=x11", "ASAN_OPTIONS=detect_leaks=0", "/usr/bin/xvfb-run",
                   "-a", "-s", "-screen 0 1024x768x24", tool, "--software", KV_SAMPLE_DIR, ppm, "3", png},
                  "", -1, 90000);
  ASSERT_EQ(r.exit_status, 0) << r.err;
  Picture pic;
  ASSERT_TRUE(read_ppm(ppm, &pic));
  ASSERT_EQ(pic.width, 640);
  ASSERT_EQ(pic.height, 480);

  // Above the horizon: black.
  for (int x : {20, 320, 620}) {
    Rgb c = pic.at(x, 40);
    EXPECT_LT(c.r + c.g + c.b, 30) << "sky at " << x;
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
  // The brown crate left of the road (two browns in a checker).
  for (int x = 155; x < 190; x += 5) {
    Rgb crate = pic.at(x, 270);
    EXPECT_GT(crate.r, 60) << "crate at " << x;
    EXPECT_GT(crate.r, crate.g + 30) << "crate at " << x;
    EXPECT_GT(crate.g, crate.b + 30) << "crate at " << x;
  }
}

}  // namespace
