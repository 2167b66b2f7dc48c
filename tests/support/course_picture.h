// Test support for the course screenshots: a binary PPM (P6, 8 bits a channel) read back into
// memory, the course renderer tool run under Xvfb to write one, and the checks every driver's
// picture of the sample course must pass.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct Rgb {
  int r, g, b;
};

struct Picture {
  int width = 0, height = 0;
  std::vector<uint8_t> rgb;  // width x height, rows packed, red first
  Rgb at(int x, int y) const {
    const uint8_t *p = &rgb[(static_cast<size_t>(y) * width + x) * 3];
    return {p[0], p[1], p[2]};
  }
};

// Reads a P6 file whose largest value is 255; false when the file is missing, its header is not
// that, or the pixels are not exactly width x height x 3 bytes.
bool read_ppm(const std::string &name, Picture *pic);

// A mid grey (the road's tiles): channels within 20 of each other, neither black nor white.
bool is_grey(Rgb c);

// Whether the screenshot tests can run here (xvfb-run and Xvfb installed), and why they skip if not.
bool xvfb_installed();
constexpr const char *XVFB_MISSING = "Xvfb is not installed (tools/setup_deps.sh installs xvfb and xauth)";

// Runs tools/render_course on the sample installation under Xvfb (a 1024 x 768 screen), with the
// tool's options first (such as "--software"), writing <build>/artifacts/<stem>.ppm and .png after
// 3 frames (any older picture removed first), and reads the PPM into *pic. A fatal test failure
// when the tool fails or the picture is not 640 x 480 (call it in ASSERT_NO_FATAL_FAILURE).
void shoot_course(const std::vector<std::string> &options, const std::string &stem, Picture *pic);

// What every driver draws of the sample course's start (640 x 480): grass left of the road at
// (20, 300), the road's grey tiles across the bottom row 460, and the red and white wall on the
// right of row 270 (reported as test failures).
void expect_course_ground(const Picture &pic);
