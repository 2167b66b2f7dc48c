// The main menu in a real window under Xvfb, drawn through the Direct3D driver: the top bar's
// yellow where nothing covers it, paper below, glyphs drawn. The test runs this program again
// under xvfb-run with KV_FE_SHOT naming the picture; that child draws the menu and writes it.
// The picture is kept in the build folder's artifacts/.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/base/fatal.h"
#include "core/base/ff.h"
#include "core/base/pool.h"
#include "core/controls.h"
#include "core/fix.h"
#include "core/input.h"
#include "core/shell/app.h"
#include "core/view.h"
#include "frontend/fe.h"
#include "frontend/fe_game.h"
#include "game/mainloop.h"
#include "game/startup.h"
#include "graphics/drv.h"
#include "graphics/gfx.h"
#include "graphics/render.h"
#include "platform/plat_window.h"
#include "tests/support/process.h"
#include "tests/support/screen_read.h"

namespace {

constexpr int WIDTH = 640, HEIGHT = 480;

std::vector<uint8_t> read_window() { return screen_read_rgb(WIDTH, HEIGHT); }

// The child: the menus entered on the sample installation, a few frames drawn, the window kept.
TEST(MenuScreenshotChild, DrawsTheMainMenu) {
  const char *out = std::getenv("KV_FE_SHOT");
  if (!out) GTEST_SKIP() << "run by MenuScreenshot under Xvfb";
  pool_init();
  ASSERT_TRUE(plat_video_init());
  ff_init();
  app_screen_config = {GFX_SCREEN_D3D, WIDTH, HEIGHT, 16, GFX_CFG_HARDWARE, 0, 0, 0, {}};
  app_create_window();
  app_active = 1;
  sScreenConfig config = app_screen_config;
  ASSERT_TRUE(gfx_setup(&config) && (config.flags & GFX_CFG_HARDWARE));
  app_frontend_mode = 1;
  app_display_options();
  fix_set_viewport(0, 639, 0, 479);
  reset_draw_lists();
  ff_cwd_dir = ff_add_base_dir(KV_SAMPLE_DIR, nullptr);
  ff_data_root = ff_open_root("data", ff_cwd_dir);
  input_init();
  controls_init();
  language = 1;
  enter_front_end();
  for (int i = 0; i < 4; i++) {
    game_frame_ms = 20;
    render_custom_frame();
    if (frame_hook) frame_hook();
    gfx_end_frame();
    app_pump_messages();
  }
  const std::vector<uint8_t> rgb = read_window();
  FILE *f = std::fopen(out, "wb");
  ASSERT_NE(f, nullptr);
  std::fprintf(f, "P6\n%d %d\n255\n", WIDTH, HEIGHT);
  std::fwrite(rgb.data(), 1, rgb.size(), f);
  std::fclose(f);
  app_tidyup();
}

struct Rgb {
  int r, g, b;
};

TEST(MenuScreenshot, MainMenuInAWindow) {
  if (std::getenv("KV_FE_SHOT")) GTEST_SKIP();
  if (!std::getenv("KV_FE_SCREENSHOT")) GTEST_SKIP() << "ctest runs it as frontend_menu_screenshot";
  if (!std::filesystem::exists("/usr/bin/xvfb-run") || !std::filesystem::exists("/usr/bin/Xvfb"))
    GTEST_SKIP() << "Xvfb is not installed (tools/setup_deps.sh installs xvfb and xauth)";
  const auto dir = std::filesystem::path(KV_BINARY_DIR) / "artifacts";
  std::filesystem::create_directories(dir);
  const std::string ppm = (dir / "main_menu.ppm").string();
  std::filesystem::remove(ppm);
  const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
  ProcessResult r = run_process({"/usr/bin/env", "SDL_VIDEODRIVER=x11", "ASAN_OPTIONS=detect_leaks=0",
                                 "KV_FE_SHOT=" + ppm, "/usr/bin/xvfb-run", "-a", "-s",
                                 "-screen 0 1024x768x24", self, "--gtest_filter=MenuScreenshotChild.*"},
                                "", -1, 90000);
  ASSERT_EQ(r.exit_status, 0) << r.out << r.err;
  std::ifstream f(ppm, std::ios::binary);
  std::string magic;
  int w = 0, h = 0, max = 0;
  ASSERT_TRUE(f >> magic >> w >> h >> max);
  ASSERT_EQ(w, WIDTH);
  ASSERT_EQ(h, HEIGHT);
  f.get();
  std::vector<uint8_t> px((std::istreambuf_iterator<char>(f)), {});
  ASSERT_EQ(px.size(), size_t(WIDTH) * HEIGHT * 3);
  auto at = [&](int x, int y) {
    const uint8_t *p = &px[(size_t(y) * WIDTH + size_t(x)) * 3];
    return Rgb{p[0], p[1], p[2]};
  };
  // The top bar's colour where no logo or text covers it (5-6-5 rounding allowed).
  for (int x : {300, 400, 500}) {
    const Rgb c = at(x, 8);
    EXPECT_NEAR(c.r, 190, 8) << x;
    EXPECT_NEAR(c.g, 175, 8) << x;
    EXPECT_NEAR(c.b, 22, 8) << x;
  }
  // Paper below the bar: the blue of the first paper style, not the bar's yellow nor black.
  const Rgb paper = at(20, 460);
  EXPECT_GT(paper.b, paper.r + 20);
  EXPECT_GT(paper.r + paper.g + paper.b, 150);
  // Glyphs: the hint line of the top bar (white text at y 36, right-aligned to 608) is drawn.
  int white = 0;
  for (int y = 36; y < 52; y++)
    for (int x = 380; x < 608; x++) {
      const Rgb c = at(x, y);
      white += c.r > 200 && c.g > 200 && c.b > 200;
    }
  EXPECT_GT(white, 30);
}

}  // namespace
