// The screenshot tests' PPM reader: a well-formed file comes back pixel for pixel; every other
// header or a pixel block of the wrong size is refused.
#include "tests/support/course_picture.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "tests/support/temp_dir.h"

namespace {

std::filesystem::path scratch() {
  // Static: each call yields the same file in one folder made once per process, so every write
  // replaces the last.
  static const std::filesystem::path file = std::filesystem::path(temp_dir_new("ppm")) / "picture.ppm";
  return file;
}
std::string write_file(const std::string &bytes) {
  // The temporary stream is flushed and closed at the end of this statement, before the path is
  // handed back for reading.
  std::ofstream(scratch(), std::ios::binary) << bytes;
  return scratch().string();
}
class CoursePicture : public ::testing::Test {
 protected:
  // Removing the file means each test starts with nothing on disk.
  void TearDown() override { std::filesystem::remove(scratch()); }
};

const std::string PIXELS = std::string("\x10\x20\x30\xF0\xE0\xD0", 6);  // two pixels

TEST_F(CoursePicture, ReadsAWellFormedFile) {
  // The header must parse both with newlines and with single spaces between its fields.
  for (const std::string header : {"P6\n2 1\n255\n", "P6 2 1 255 "}) {
    SCOPED_TRACE(header);
    Picture pic;
    ASSERT_TRUE(read_ppm(write_file(header + PIXELS), &pic));
    EXPECT_EQ(pic.width, 2);
    EXPECT_EQ(pic.height, 1);
    EXPECT_EQ(std::string(pic.rgb.begin(), pic.rgb.end()), PIXELS);
    for (int x : {0, 1}) {
      const Rgb c = pic.at(x, 0);
      // Pixel x begins at byte 3 * x of PIXELS.
      const auto *p = reinterpret_cast<const uint8_t *>(PIXELS.data() + 3 * x);
      EXPECT_EQ(c.r, p[0]) << x;
      EXPECT_EQ(c.g, p[1]) << x;
      EXPECT_EQ(c.b, p[2]) << x;
    }
  }
}

TEST_F(CoursePicture, RefusesOtherFiles) {
  const struct {
    const char *what;
    std::string bytes;
  } cases[] = {
      {"text pixels", "P3\n2 1\n255\n" + PIXELS},
      {"16-bit channels", "P6\n2 1\n65535\n" + PIXELS},
      {"no width", "P6\n0 1\n255\n"},
      {"a pixel short", "P6\n2 1\n255\n" + PIXELS.substr(0, 5)},
      {"a byte over", "P6\n2 1\n255\n" + PIXELS + "x"},
      {"no header", ""},
      {"a comment (the renderer writes none)", "P6\n# x\n2 1\n255\n" + PIXELS},
  };
  // Every case goes to the same scratch file and is read back; each must be refused, with its name
  // labelling any failure.
  for (const auto &c : cases) {
    Picture pic;
    EXPECT_FALSE(read_ppm(write_file(c.bytes), &pic)) << c.what;
  }
  Picture pic;
  // A path that cannot be opened is refused as well.
  EXPECT_FALSE(read_ppm("/nonexistent/kv.ppm", &pic)) << "a missing file";
}

TEST(CoursePictureGrey, IsAMidGreyOnly) {
  // The cases bracket both limits: channels from 21 to 199 pass while 20 and 200 fail, and a
  // spread of 19 between the largest and smallest channel passes while 20 fails.
  const struct {
    Rgb c;
    bool grey;
  } cases[] = {
      {{128, 128, 128}, true},  {{100, 119, 110}, true}, {{100, 120, 110}, false},
      {{20, 20, 20}, false},    {{21, 21, 21}, true},    {{199, 199, 199}, true},
      {{200, 200, 200}, false}, {{150, 140, 159}, true}, {{150, 140, 160}, false},
  };
  for (const auto &c : cases) EXPECT_EQ(is_grey(c.c), c.grey) << c.c.r << " " << c.c.g << " " << c.c.b;
}

}  // namespace
