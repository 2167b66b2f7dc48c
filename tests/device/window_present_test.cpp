// A changed page reaches the window: in a real window under Xvfb, drawn with SDL's software
// renderer so that what the window shows can be read back, every page presented in turn is the
// picture the window then holds. The test runs this program again under xvfb-run; ctest runs it
// as device_window_present under the xvfb lock (the discovered copy skips itself).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/plat_display.h"
#include "platform/plat_window.h"
#include "tests/device/device_fixture.h"
#include "tests/support/process.h"

namespace {

constexpr int WIDTH = 160, HEIGHT = 120;

// The child: one window, the desktop's page, three whole pages of one colour presented in turn;
// after each the window shows that colour everywhere (5-6-5 rounding allowed).
TEST(WindowPresentChild, EveryChangedPageReachesTheWindow) {
  if (!std::getenv("KV_WINDOW_PRESENT_CHILD")) GTEST_SKIP() << "run by WindowPresent under Xvfb";
  ASSERT_EQ(plat_video_init(), 1);
  ASSERT_EQ(plat_video_is_real(), 1);
  ASSERT_EQ(plat_window_create("Kravolt", WIDTH, HEIGHT, 0), 1);
  while (plat_peek_message()) {
    sPlatMsg m;
    plat_get_message(&m);
  }
  ASSERT_EQ(plat_display_open(nullptr), PLAT_OK);
  sPlatSurface *page = make_surface(PLAT_SURF_PRIMARY, 0, 0);
  ASSERT_NE(page, nullptr);
  sPlatSurfaceDesc d;
  ASSERT_EQ(plat_surface_describe(page, &d), PLAT_OK);
  struct Colour {
    int r, g, b;
  };
  const Colour colours[] = {{248, 0, 0}, {0, 0, 248}, {0, 252, 0}};
  std::vector<uint8_t> rgb(size_t(WIDTH) * HEIGHT * 3);
  for (const Colour &c : colours) {
    // Unlocking the written page presents it.
    write_pixels(page, std::vector<uint16_t>(size_t(d.width) * size_t(d.height), rgb565(c.r, c.g, c.b)));
    ASSERT_EQ(plat_test_read_window(rgb.data(), WIDTH, HEIGHT), 1);
    int wrong = 0;
    for (size_t i = 0; i < rgb.size(); i += 3)
      wrong += std::abs(rgb[i] - c.r) > 8 || std::abs(rgb[i + 1] - c.g) > 8 || std::abs(rgb[i + 2] - c.b) > 8;
    EXPECT_EQ(wrong, 0) << "colour " << c.r << " " << c.g << " " << c.b << "; the window's first pixel "
                        << int(rgb[0]) << " " << int(rgb[1]) << " " << int(rgb[2]);
  }
  plat_surface_release(page);
  plat_display_close();
  plat_video_shutdown();
}

TEST(WindowPresent, EveryChangedPageReachesTheWindow) {
  if (std::getenv("KV_WINDOW_PRESENT_CHILD")) GTEST_SKIP();
  if (!std::getenv("KV_WINDOW_PRESENT")) GTEST_SKIP() << "ctest runs it as device_window_present";
  if (!std::filesystem::exists("/usr/bin/xvfb-run") || !std::filesystem::exists("/usr/bin/Xvfb"))
    GTEST_SKIP() << "Xvfb is not installed (tools/setup_deps.sh installs xvfb and xauth)";
  const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
  const ProcessResult r =
      run_process({"/usr/bin/env", "SDL_VIDEODRIVER=x11", "SDL_RENDER_DRIVER=software",
                   "ASAN_OPTIONS=detect_leaks=0", "KV_WINDOW_PRESENT_CHILD=1", "/usr/bin/xvfb-run", "-a",
                   "-s", "-screen 0 640x480x24", self, "--gtest_filter=WindowPresentChild.*"},
                  "", -1, 60000);
  EXPECT_EQ(r.exit_status, 0) << r.out << r.err;
  EXPECT_NE(r.out.find("[  PASSED  ] 1 test"), std::string::npos) << r.out << r.err;
  EXPECT_EQ(r.out.find("SKIPPED"), std::string::npos) << r.out << r.err;
}

}  // namespace
