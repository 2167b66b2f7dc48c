// The real start-up with the Direct3D driver on the stand-ins, in-process and headless: the
// hardware device is found, the resolved configuration keeps the hardware flag, render flags are
// resolved, the start-up frames are presented, and the main loop is entered and left.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "core/base/fatal.h"
#include "core/shell/app.h"
#include "game/mainloop.h"
#include "graphics/drv.h"
#include "graphics/gfx.h"
#include "platform/plat_display.h"
#include "tests/support/fatal_trap.h"

namespace {

class Direct3DStartup : public ::testing::Test {
 protected:
  void SetUp() override { fatal_trap_install(); }
  void TearDown() override {
    app_step_hook = nullptr;
    quit_flag = 0;
    fatal_trap_remove();
  }
};

TEST_F(Direct3DStartup, StartUpFindsTheHardwareDeviceAndResolvesTheScreen) {
  app_screen_config = {5, 640, 480, 16, 0x0E, 0, 0, 0, {}};
  std::string fatal = fatal_text_of([] { app_startup(); });
  ASSERT_EQ(fatal, "");
  EXPECT_EQ(gfx_ready, 1);
  EXPECT_NE(app_screen_request.flags & GFX_CFG_HARDWARE, 0u);  // the hardware device was taken
  EXPECT_NE(app_screen_request.flags & GFX_CFG_IDENTITY, 0u);
  ASSERT_NE(gfx_current_driver, nullptr);
  EXPECT_EQ(gfx_current_driver->type, GFX_SCREEN_D3D);
  EXPECT_NE(gfx_current_driver->caps & 0x4, 0u);
  EXPECT_EQ(gfx_screen_width, 640);
  EXPECT_EQ(gfx_screen_height, 480);
  EXPECT_EQ(gfx_screen_bpp, 16);
  // The hardware default with the display options applied: specular off, additive on.
  EXPECT_EQ(gfx_render_flags, (0x6CFFu & ~0x1000u) | (gfx_render_mask & RF_ADDITIVE));
  EXPECT_NE(gfx_render_mask & RF_TEXTURE, 0u);
  EXPECT_NE(gfx_screen_surface->driver_data, nullptr);  // the screen surface is the back page

  uint32_t before = plat_display_presented_frames();
  for (int i = 0; i < 200; i++) gfx_end_frame();
  EXPECT_EQ(plat_display_presented_frames() - before, 200u);
  app_tidyup();
  EXPECT_EQ(gfx_ready, 0);
}

TEST_F(Direct3DStartup, WinMainRunsToTheMainLoopAndBack) {
  app_screen_config = {5, 640, 480, 16, 0x0E, 0, 0, 0, {}};
  // A folder holding only the menus' files, which the front end needs.
  const auto run = std::filesystem::path(KV_BINARY_DIR) / "test-runs" / "winmain";
  std::filesystem::remove_all(run);
  std::filesystem::create_directories(run);
  std::filesystem::copy(std::string(KV_SAMPLE_DIR) + "/GUI", run / "GUI");
  const auto cwd = std::filesystem::current_path();
  std::filesystem::current_path(run);
  // The close request waits in the queue until the main loop's first pass pumps messages.
  plat_flush_messages();
  plat_post_message(PLAT_MSG_CLOSE, 0, 0);
  uint32_t frames_before = gfx_frame_count;
  int result = -1;
  std::string fatal = fatal_text_of([&] { result = WinMain(nullptr, nullptr, "-W", 0); });
  EXPECT_EQ(fatal, "");
  EXPECT_EQ(result, 0);
  // Two clearing frames, the 200 start-up frames, and at least one pass of the main loop.
  EXPECT_GT(gfx_frame_count - frames_before, 202u);
  EXPECT_EQ(quit_flag, 1);
  std::filesystem::current_path(cwd);
}

}  // namespace
