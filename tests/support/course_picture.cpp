/*
 * Runs the course renderer tool, reads its PPM back and checks colours at fixed points of the
 * picture. shoot_course makes the tool write the file, read_ppm loads it into a Picture, and
 * expect_course_ground samples that Picture through Picture::at, is_grey and channel thresholds.
 * The fixed sample points assume a 640 x 480 picture, which shoot_course asserts before any check
 * runs.
 */
#include "tests/support/course_picture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "tests/support/process.h"

bool read_ppm(const std::string &name, Picture *pic) {
  std::ifstream f(name, std::ios::binary);
  std::string magic;
  int max = 0;
  // The header is read as whitespace-separated tokens, so anything but P6 with a largest value of
  // exactly 255 is refused.
  if (!(f >> magic >> pic->width >> pic->height >> max) || magic != "P6" || max != 255) return false;
  // Skips the one whitespace byte after the largest value; without it the pixels would start a
  // byte late.
  f.get();
  pic->rgb.assign(std::istreambuf_iterator<char>(f), {});
  // A short or over-long file fails: 640 x 480 needs exactly 921600 bytes.
  return pic->width > 0 && pic->height > 0 &&
         pic->rgb.size() == static_cast<size_t>(pic->width) * pic->height * 3;
}

// Example: (120, 125, 118) passes; (250, 250, 250) fails the upper bound and (10, 10, 10) the
// lower.
bool is_grey(Rgb c) { return std::abs(c.r - c.g) < 20 && std::abs(c.g - c.b) < 20 && c.r > 20 && c.r < 200; }

bool xvfb_installed() {
  return std::filesystem::exists("/usr/bin/xvfb-run") && std::filesystem::exists("/usr/bin/Xvfb");
}

void shoot_course(const std::vector<std::string> &options, const std::string &stem, Picture *pic) {
  const auto dir = std::filesystem::path(KV_BINARY_DIR) / "artifacts";
  std::filesystem::create_directories(dir);
  const std::string ppm = (dir / (stem + ".ppm")).string(), png = (dir / (stem + ".png")).string();
  // Removing the old picture first makes a tool that exits 0 without writing fail the read,
  // instead of passing on a stale file.
  std::filesystem::remove(ppm);
  std::vector<std::string> argv = {"/usr/bin/env",
                                   "SDL_VIDEODRIVER=x11",
                                   "ASAN_OPTIONS=detect_leaks=0",
                                   "/usr/bin/xvfb-run",
                                   "-a",
                                   "-s",
                                   "-screen 0 1024x768x24",
                                   std::string(KV_BINARY_DIR) + "/tools/render_course"};
  argv.insert(argv.end(), options.begin(), options.end());
  argv.insert(argv.end(), {KV_SAMPLE_DIR, ppm, "3", png});
  const ProcessResult r = run_process(argv, "", -1, 90000);
  ASSERT_EQ(r.exit_status, 0) << r.err;
  ASSERT_TRUE(read_ppm(ppm, pic));
  ASSERT_EQ(pic->width, 640);
  ASSERT_EQ(pic->height, 480);
}

void expect_course_ground(const Picture &pic) {
  // Grass beside the road on the left.
  Rgb grass = pic.at(20, 300);
  EXPECT_GT(grass.g, 100);
  EXPECT_LT(grass.r, 60);
  EXPECT_LT(grass.b, 60);
  // The road's grey tiles across the bottom.
  for (int x : {100, 320, 540}) EXPECT_TRUE(is_grey(pic.at(x, 460))) << "road at " << x;
  // The red and white wall on the right.
  int red = 0, white = 0;
  // Counts matching pixels along the row instead of testing one point, so the stripes may fall
  // anywhere; each comparison adds 0 or 1.
  for (int x = 450; x < 640; x++) {
    Rgb c = pic.at(x, 270);
    red += c.r > 150 && c.g < 110 && c.b < 60;
    white += c.r > 200 && c.g > 200 && c.b > 200;
  }
  EXPECT_GT(red, 10);
  EXPECT_GT(white, 10);
}
