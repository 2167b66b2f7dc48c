// The application shell in-process: the fatal path, the window procedure's handling of
// minimising, activation and closing, the start-up and tidy-up orders, the field of view.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "core/base/fatal.h"
#include "core/base/list.h"
#include "core/clock.h"
#include "core/input.h"
#include "core/shell/app.h"
#include "core/sound.h"
#include "core/view.h"
#include "game/level.h"
#include "game/mainloop.h"
#include "game/options.h"
#include "graphics/drv.h"
#include "graphics/gfx.h"
#include "graphics/null_driver.h"
#include "graphics/surface.h"
#include "tests/support/fatal_trap.h"
#include "tests/support/memdrv.h"

namespace {

class FatalPathTest : public ::testing::Test {
 protected:
  void SetUp() override { fatal_trap_install(); }
  void TearDown() override { fatal_trap_remove(); }
};

int callback_runs;

TEST_F(FatalPathTest, CallbacksRunOnceNewestFirstEvenWhenACallbackFails) {
  static std::vector<int> order;
  order.clear();
  callback_runs = 0;
  add_exit_callback([] {
    order.push_back(1);
    return 0;
  });
  add_exit_callback([]() -> int {
    order.push_back(2);
    callback_runs++;
    fatal_error("inside %s", "callback");  // raised while the callbacks run
  });
  EXPECT_EQ(fatal_text_of([] { fatal_error("first %d", 1); }), "inside callback");
  EXPECT_EQ(order, (std::vector<int>{2}));
  EXPECT_EQ(fatal_error_entered, 1);
  // A later fatal error does not run them again.
  EXPECT_EQ(fatal_text_of([] { fatal_error("second"); }), "second");
  EXPECT_EQ(callback_runs, 1);
}

TEST_F(FatalPathTest, NullFormatAndLongTexts) {
  EXPECT_EQ(fatal_text_of([] { fatal_error(nullptr); }), "No Message");
  std::string longtext(1000, 'x');
  std::string shown = fatal_text_of([&] { fatal_error("%s", longtext.c_str()); });
  EXPECT_EQ(shown, std::string(FATAL_TEXT_SIZE - 1, 'x'));
}

struct FovCase {
  int w, h;
  float factor;
};

TEST(ShellTest, FieldOfViewFactor) {
  const FovCase cases[] = {{800, 600, 2.4f},  {640, 400, 1.6666666f}, {320, 200, 0.8333333f},
                           {1024, 768, 3.4f}, {640, 480, 2.0f},       {512, 384, 1.6f},
                           {400, 300, 1.25f}, {800, 480, 2.4f}};
  for (const auto &c : cases) EXPECT_FLOAT_EQ(app_fov_factor(c.w, c.h), c.factor) << c.w << "x" << c.h;
}

TEST(ShellTest, NoAcceleratorTextsByLanguage) {
  EXPECT_STREQ(app_no_3d_text(0), app_no_3d_text(1));
  EXPECT_EQ(std::string(app_no_3d_text(2)).substr(0, 11), "Aucune cart");
  EXPECT_EQ(static_cast<unsigned char>(app_no_3d_text(3)[38]), 0xDCu);  // "Ü" in Latin-1
  EXPECT_STREQ(app_no_3d_text(99), app_no_3d_text(0));
}

class WindowProcTest : public ::testing::Test {
 protected:
  void SetUp() override {
    plat_flush_messages();
    clock_init();
    app_minimised = 0;
    app_active = 0;
    app_suspend_count = 0;
    quit_flag = 0;
  }
  void TearDown() override {
    plat_flush_messages();
    while (clock_pause_count > 0) clock_pause(0);
    quit_flag = 0;
    app_minimised = 0;
  }
};

TEST_F(WindowProcTest, MinimisingPausesTheClockOnce) {
  app_window_proc(PLAT_MSG_SIZE, PLAT_SIZE_MINIMIZED, 0);
  app_window_proc(PLAT_MSG_SIZE, PLAT_SIZE_MINIMIZED, 0);
  EXPECT_EQ(app_minimised, 1);
  EXPECT_EQ(clock_pause_count, 1);
  app_window_proc(PLAT_MSG_MOVE, 0, 0);  // any move clears the minimised state
  EXPECT_EQ(app_minimised, 0);
  EXPECT_EQ(clock_pause_count, 0);
}

TEST_F(WindowProcTest, ActivationNestsDisplaySuspension) {
  app_set_active(1);
  EXPECT_EQ(app_active, 1);
  EXPECT_EQ(app_suspend_count, 0u);
  app_window_proc(PLAT_MSG_ACTIVATE, 0, 0);
  app_window_proc(PLAT_MSG_ACTIVATE, 0, 0);  // unchanged: nothing happens
  EXPECT_EQ(app_suspend_count, 1u);
  app_window_proc(PLAT_MSG_ACTIVATE, 1 | (1u << 16), 0);  // active but minimised counts as inactive
  EXPECT_EQ(app_active, 0);
  EXPECT_EQ(app_suspend(1), 0);  // a nested suspension
  EXPECT_EQ(app_suspend_count, 2u);
  app_window_proc(PLAT_MSG_ACTIVATE, 1, 0);
  EXPECT_EQ(app_suspend_count, 1u);  // still suspended
  EXPECT_EQ(app_suspend(0), 1);      // the last resume resumes
  EXPECT_EQ(app_suspend(0), 0);
}

// Windows activates a window as it is shown; SDL's dummy driver sends no focus event, so the
// stand-in queues the activation itself, and the shell then counts the window as active.
TEST_F(WindowProcTest, ShowingTheWindowActivatesIt) {
  ASSERT_EQ(plat_window_create("Kravolt", 64, 48, 0), 1);
  sPlatMsg m;
  ASSERT_EQ(plat_get_message(&m), 1);
  EXPECT_EQ(m.message, PLAT_MSG_ACTIVATE);
  EXPECT_EQ(m.wparam, 1u);
  app_window_proc(m.message, m.wparam, m.lparam);
  app_pump_messages();
  EXPECT_EQ(app_active, 1);
  EXPECT_EQ(app_suspend_count, 0u);
  plat_video_shutdown();
}

// Windows asks the window for its cursor as the pointer moves over it; the stand-in sends that
// message for SDL's pointer motion, and the shell hides the pointer in full screen only.
TEST_F(WindowProcTest, PointerOverTheWindowIsHiddenInFullScreenOnly) {
  ASSERT_EQ(plat_window_create("Kravolt", 64, 48, 0), 1);
  const uint32_t saved_flags = gfx_screen_flags;
  for (int fullscreen : {0, 1}) {
    gfx_screen_flags = fullscreen ? (saved_flags | GFX_CFG_FULLSCREEN) : (saved_flags & ~GFX_CFG_FULLSCREEN);
    plat_show_cursor(1);
    plat_test_push_mouse_motion(10, 12);
    std::vector<uint32_t> seen;
    sPlatMsg m;
    while (plat_get_message(&m) == 1) {
      seen.push_back(m.message);
      app_window_proc(m.message, m.wparam, m.lparam);
    }
    EXPECT_NE(std::find(seen.begin(), seen.end(), uint32_t{PLAT_MSG_SETCURSOR}), seen.end()) << fullscreen;
    EXPECT_EQ(plat_cursor_shown(), fullscreen ? 0 : 1) << fullscreen;
  }
  gfx_screen_flags = saved_flags;
  plat_show_cursor(1);
  plat_video_shutdown();
}

TEST_F(WindowProcTest, ClosingEndsTheLoopAndRestoresAPausedRacesVolume) {
  level_loaded = 1;
  race_paused = 1;
  race_saved_effects_volume = 0x8000;
  sound_volumes()->effects = 0;
  plat_post_message(PLAT_MSG_CLOSE, 0, 0);
  app_pump_messages();  // the close posts the quit message
  app_pump_messages();
  EXPECT_EQ(quit_flag, 1);
  EXPECT_EQ(race_paused, 0);
  EXPECT_EQ(sound_volumes()->effects, 0x8000);
  level_loaded = 0;
}

// Every step of start-up and tidy-up, exactly once and in order: a missing, added or moved step
// fails. The texture made during start-up is the 4 x 4 one, flagged as a texture.
TEST(ShellStartup, StartUpAndTidyUpRunInOrder) {
  static std::vector<std::string> steps;
  static std::vector<int> texture;  // width, height, flags of the surface handed to the driver
  steps.clear();
  texture.clear();
  app_step_hook = [](const char *s) {
    steps.emplace_back(s);
    if (std::string(s) == "drv_texture_create(s)" && gfx_surface_list &&
        !list_is_head(gfx_surface_list->next)) {
      const auto *t = reinterpret_cast<const sSurface *>(gfx_surface_list->next->data);
      texture = {t->width, t->height, t->flags & SURF_TEXTURE};
    }
  };
  app_startup();
  app_tidyup();
  app_step_hook = nullptr;
  fatal_reset_for_tests();
  EXPECT_EQ(steps, (std::vector<std::string>{"pool_init()",
                                             "input_preinit()",
                                             "ff_init()",
                                             "sym_startup()",
                                             "objects_init()",
                                             "no_op()",
                                             "app_create_window()",
                                             "clock_init()",
                                             "input_init()",
                                             "input_vars_init()",
                                             "input_keyboard_on()",
                                             "input_joystick_init()",
                                             "input_vars_init()",
                                             "gfx_build_driver_list()",
                                             "gfx_setup(&app_screen_request)",
                                             "app_display_options()",
                                             "drv_clear(&gfx_black)",
                                             "gfx_end_frame()",
                                             "drv_clear(&gfx_black)",
                                             "gfx_end_frame()",
                                             "drv_texture_create(s)",
                                             "objects_init_world()",
                                             "reset_draw_lists()",
                                             "draw2d_set_segment_size(8, 8, 1)",
                                             "set_projection()",
                                             "add_exit_callback(app_exit_callback)",
                                             "cd_open()",
                                             "cd_set_finished_callback(app_cd_track_finished, 0)",
                                             "movie_sound_init()",
                                             "sound_init()",
                                             "sound_apply_volumes()",
                                             "feedback_init()",
                                             "net_release()",
                                             "movie_sound_release()",
                                             "cd_stop(1)",
                                             "cd_close()",
                                             "sound_shutdown()",
                                             "gfx_tidyup()",
                                             "ff_shutdown()",
                                             "input_vars_reset()",
                                             "input_shutdown()",
                                             "input_joystick_shutdown()",
                                             "input_keyboard_off()",
                                             "sym_free_all()",
                                             "no_op()",
                                             "no_op()",
                                             "feedback_shutdown()",
                                             "plat_video_shutdown()"}));
  EXPECT_EQ(texture, (std::vector<int>{4, 4, SURF_TEXTURE}));
}

}  // namespace

namespace {

// A display whose render flags come out as 0 after the display options cannot draw anything:
// start-up says so and ends with its own status instead of vanishing with success.
TEST(ShellStartupDeathTest, NoRenderFeaturesEndsWithAReason) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        app_step_hook = [](const char *step) {
          if (std::string(step) != "app_display_options()") return;
          gfx_render_mask = 0;  // a driver that supports nothing
          gfx_set_render_flags(0);
        };
        app_startup();
      },
      ::testing::ExitedWithCode(APP_NO_RENDER_EXIT_STATUS), "no rendering features");
}

}  // namespace

namespace {

struct DisplayOptionCase {
  int flat, no_perspective, sky_variant;
  uint32_t mask;  // the driver's render mask
  uint32_t flags_in, flags_out;
  int32_t mag, min;  // filters afterwards
  int sky_variant_after;
};

// The display options after every screen set-up: -0f picks flat filters (nearest, mip-nearest),
// -0p clears perspective (0x10), 0x1000 always goes, and a driver with additive blending (0x8000)
// gets it, which switches the -0v sky variant off.
TEST(ShellScreen, DisplayOptionsFollowTheGameOptions) {
  const DisplayOptionCase cases[] = {
      {0, 0, 1, 0x7FFF, 0x1030, 0x0030, 2, 8, 1}, {0, 0, 1, 0xFFFF, 0x1030, 0x8030, 2, 8, 0},
      {1, 0, 0, 0x7FFF, 0x0030, 0x0030, 1, 4, 0}, {0, 1, 0, 0x7FFF, 0x1030, 0x0020, 2, 8, 0},
      {1, 1, 1, 0xFFFF, 0x9010, 0x8000, 1, 4, 0},
  };
  const uint32_t saved_mask = gfx_render_mask, saved_filters = gfx_filter_mask;
  for (const DisplayOptionCase &c : cases) {
    flat_shading_option = c.flat;
    no_perspective_option = c.no_perspective;
    sky_variant_option = c.sky_variant;
    gfx_render_mask = c.mask;
    gfx_filter_mask = 0x3F;
    gfx_mag_filter = 2;
    gfx_min_filter = 8;
    gfx_set_render_flags(c.flags_in);
    app_display_options();
    EXPECT_EQ(gfx_render_flags, c.flags_out) << c.flat << c.no_perspective << c.sky_variant;
    EXPECT_EQ(gfx_mag_filter, c.mag);
    EXPECT_EQ(gfx_min_filter, c.min);
    EXPECT_EQ(sky_variant_option, c.sky_variant_after);
  }
  flat_shading_option = no_perspective_option = sky_variant_option = 0;
  gfx_render_mask = saved_mask;
  gfx_filter_mask = saved_filters;
  gfx_set_render_flags(0);
}

// The front end always runs at 640 x 480; a race at the configured size, with the projection
// for it. Each switch happens once, and not at all when the configured size is 640 x 480.
TEST(ShellScreen, GameAndFrontEndVideoModes) {
  fatal_trap_install();
  app_screen_config = {GFX_SCREEN_D3D, 800, 600, 16, GFX_CFG_HARDWARE, 0, 0, 0, {}};
  ASSERT_EQ(fatal_text_of([] { app_startup(); }), "");
  EXPECT_EQ(gfx_screen_width, 640);
  EXPECT_EQ(app_frontend_mode, 1);

  app_game_video_mode();
  EXPECT_EQ(app_frontend_mode, 0);
  EXPECT_EQ(gfx_screen_width, 800);
  EXPECT_EQ(gfx_screen_height, 600);
  EXPECT_FLOAT_EQ(view_fov_factor, 2.4f);
  EXPECT_EQ(view_depth_scale, 2459);
  EXPECT_EQ(view_centre.x, 400);
  EXPECT_EQ(view_centre.y, 300);
  app_game_video_mode();  // already there
  EXPECT_EQ(gfx_screen_width, 800);

  app_frontend_video_mode();
  EXPECT_EQ(app_frontend_mode, 1);
  EXPECT_EQ(gfx_screen_width, 640);
  EXPECT_EQ(gfx_screen_height, 480);
  EXPECT_EQ(view_centre.x, 320);      // the screen change centres the view
  EXPECT_EQ(view_depth_scale, 2049);  // and sets the factor 2.0

  app_screen_config.width = 640;
  app_screen_config.height = 480;
  app_game_video_mode();  // the race runs at the front end's size: nothing changes
  EXPECT_EQ(app_frontend_mode, 1);
  app_tidyup();
  fatal_reset_for_tests();
  fatal_trap_remove();
}

struct SuspendCase {
  uint32_t screen_flags;
  int ready, exiting;
  std::vector<int64_t> on_suspend, on_resume;  // drv_activate arguments
};

// Losing activation gives a full-screen display up (drv_activate (1)) and getting it back takes
// it again (drv_activate (0)); a window keeps its display, a screen not set up is left alone, and
// nothing is taken back while the program exits.
TEST(ShellScreen, SuspendAndResumeGiveTheFullScreenDisplayUpAndBack) {
  const SuspendCase cases[] = {
      {GFX_CFG_FULLSCREEN, 1, 0, {1}, {0}},
      {0, 1, 0, {}, {}},
      {GFX_CFG_FULLSCREEN, 0, 0, {}, {}},
      {GFX_CFG_FULLSCREEN, 1, 1, {1}, {}},
  };
  const uint32_t saved_flags = gfx_screen_flags;
  const int saved_ready = gfx_ready;
  memdrv_install();
  for (const SuspendCase &c : cases) {
    gfx_screen_flags = c.screen_flags;
    gfx_ready = c.ready;
    app_exiting = c.exiting;
    app_active = 1;
    app_suspend_count = 0;
    memdrv_clear_calls();
    app_window_proc(PLAT_MSG_ACTIVATE, 0, 0);
    std::vector<int64_t> got;
    for (const sMemCall &m : memdrv_calls_of("activate")) got.push_back(m.args[0]);
    EXPECT_EQ(got, c.on_suspend) << c.screen_flags << c.ready << c.exiting;
    memdrv_clear_calls();
    app_window_proc(PLAT_MSG_ACTIVATE, 1, 0);
    got.clear();
    for (const sMemCall &m : memdrv_calls_of("activate")) got.push_back(m.args[0]);
    EXPECT_EQ(got, c.on_resume) << c.screen_flags << c.ready << c.exiting;
    EXPECT_EQ(app_suspend_count, 0u);
  }
  app_exiting = 0;
  gfx_screen_flags = saved_flags;
  gfx_ready = saved_ready;
  null_install();
}

// The key table taken afresh from the keyboard state: rows 1-255 from the keys' high bits, rows
// 256-258 from the toggles of Caps Lock, Num Lock and Scroll Lock; nothing while the keyboard is
// switched off.
TEST(ShellInput, KeyboardResyncCopiesTheKeyboardState) {
  static uint8_t state[256];
  std::memset(state, 0, sizeof state);
  state[0x41] = 0x80;  // A held
  state[0x10] = 0x81;  // Shift held (and its toggle bit, which rows 1-255 ignore)
  state[0x14] = 0x01;  // Caps Lock on, not held
  state[0x90] = 0x80;  // Num Lock held, not on
  state[0x91] = 0x01;  // Scroll Lock on
  state[0x42] = 0x7F;  // every bit but the high one: not held
  plat_test_set_keyboard_state(state);
  input_keyboard_off();
  input_set_key_state(0x41, 0);
  input_keyboard_resync();
  EXPECT_EQ(input_key_state(0x41), 0);  // switched off: nothing is read
  input_keyboard_on();
  input_set_key_state(0x43, 1);  // a row the keyboard does not hold any more
  input_keyboard_resync();
  EXPECT_EQ(input_key_state(0x41), 1);
  EXPECT_EQ(input_key_state(0x10), 1);
  EXPECT_EQ(input_key_state(0x14), 0);
  EXPECT_EQ(input_key_state(0x42), 0);
  EXPECT_EQ(input_key_state(0x43), 0);
  EXPECT_EQ(input_key_state(0x90), 1);
  EXPECT_EQ(input_key_state(256), 1);  // Caps Lock toggle
  EXPECT_EQ(input_key_state(257), 0);  // Num Lock toggle
  EXPECT_EQ(input_key_state(258), 1);  // Scroll Lock toggle
  plat_test_set_keyboard_state(nullptr);
  input_keyboard_off();
  for (int row : {0x41, 0x10, 0x90, 256, 258}) input_set_key_state(row, 0);
}

}  // namespace
