// The main loop with test hooks: the order of the hooks in a pass, minimising, a finished movie,
// and the game time step (a race start requested from the frame hook: tests/race).
#include "game/mainloop.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/base/ff.h"
#include "core/clock.h"
#include "core/movie.h"
#include "core/shell/app.h"
#include "frontend/net/net.h"
#include "game/settings.h"
#include "platform/plat_files.h"
#include "platform/plat_time.h"
#include "tests/support/fake_clock.h"

namespace {

// Each hook records its name here, so a test can check the order the hooks ran in.
std::vector<std::string> trace;
int passes_left;
uint32_t frame_cost;  // ms each pass takes on the fake clock

class MainLoopTest : public ::testing::Test {
 protected:
  void SetUp() override {
    trace.clear();
    // The fake clock starts at 100000 ms and moves only when post_frame_hook adds frame_cost, so
    // every pass takes a fixed 16 ms unless a test changes it.
    fake_clock_now = 100000;
    frame_cost = 16;
    fake_clock_install();
    clock_init();
    quit_flag = 0;
    app_minimised = 0;
    app_active = 1;  // an inactive full-screen display skips its frames
    race_start_pending = 0;
    movie_done_code = 0;
    passes_left = 3;
    pre_frame_hook = [] { trace.push_back("pre"); };
    post_frame_hook = [] {
      trace.push_back("post");
      fake_clock_now += frame_cost;
    };
    render_custom_hook = nullptr;
    render_overlay_hook = [] { trace.push_back("overlay"); };
    frame_hook = [] {
      trace.push_back("frame");
      // Quitting from the frame hook on its third call gives three whole passes.
      if (--passes_left == 0) quit_flag = 1;
    };
    movie_end_hook = nullptr;
  }
  void TearDown() override {
    plat_set_tick_source(nullptr, nullptr);
    pre_frame_hook = post_frame_hook = frame_hook = render_custom_hook = render_overlay_hook = nullptr;
    movie_end_hook = nullptr;
    quit_flag = 0;
  }
};

TEST_F(MainLoopTest, HooksRunInPassOrderUntilQuit) {
  render_custom_hook = [] { trace.push_back("custom"); };
  main_loop();
  std::vector<std::string> pass = {"pre", "custom", "overlay", "frame", "post"};
  std::vector<std::string> expected;
  for (int i = 0; i < 3; i++) expected.insert(expected.end(), pass.begin(), pass.end());
  EXPECT_EQ(trace, expected);
}

TEST_F(MainLoopTest, WithoutFrameHookPassesOnlyRenderAndPresent) {
  frame_hook = nullptr;
  post_frame_hook = [] {
    trace.push_back("post");
    // With no frame hook to quit, the post hook quits once two passes have been recorded.
    if (trace.size() >= 6) quit_flag = 1;
  };
  main_loop();
  EXPECT_EQ(trace, (std::vector<std::string>{"pre", "overlay", "post", "pre", "overlay", "post"}));
}

TEST_F(MainLoopTest, MinimisedPassesOnlyPumpMessages) {
  app_minimised = 1;
  post_frame_hook = [] {
    trace.push_back("post");
    // While minimised, a pass calls only the post hook; clearing the flag in its second call lets
    // the third pass run in full.
    if (trace.size() == 2) app_minimised = 0;  // restored by the pump
  };
  passes_left = 1;
  main_loop();
  EXPECT_EQ(trace, (std::vector<std::string>{"post", "post", "pre", "overlay", "frame", "post"}));
}

TEST_F(MainLoopTest, FinishedMovieCallsEndHookThenStepsOnce) {
  static int code_seen;
  code_seen = -1;
  frame_hook = [] {
    trace.push_back("frame");
    movie_done_code = 2;  // skipped with Escape
    quit_flag = 1;
  };
  movie_end_hook = [](int code) {
    code_seen = code;
    trace.push_back("movie_end");
  };
  main_loop();
  // A done code of 2 is expected to reach the end hook as 1, and the code is then cleared. After
  // the hook, one more pass runs with only pre and post, even though quit_flag was set.
  EXPECT_EQ(code_seen, 1);
  EXPECT_EQ(movie_done_code, 0);
  EXPECT_EQ(trace, (std::vector<std::string>{"pre", "overlay", "frame", "post", "movie_end", "pre", "post"}));
}

TEST_F(MainLoopTest, LeavingClosesAnOpenSession) {
  net_in_session = 1;
  passes_left = 1;
  main_loop();
  // Leaving the loop is expected to clear net_in_session.
  EXPECT_EQ(net_in_session, 0);
  EXPECT_EQ(trace, (std::vector<std::string>{"pre", "overlay", "frame", "post"}));
}

// Leaving the loop saves the settings; no screen is left, so a save that fails says so on
// standard error, and one that succeeds says nothing.
TEST_F(MainLoopTest, AFailedSaveAtTheEndIsReportedOnStandardError) {
  struct Case {
    const char *what;
    bool folder_gone;  // the install folder is no more
    long fail_after;   // the write is cut short after this many bytes (-1: never)
    bool reported;
  };
  const Case cases[] = {
      {"saved", false, -1, false},
      {"a write cut short", false, 100, true},
      {"a folder that is gone", true, -1, true},
  };
  // A folder named after the process id keeps simultaneous runs apart.
  const std::filesystem::path dir =
      std::filesystem::path(KV_BINARY_DIR) / "test-runs" / "mainloop" / std::to_string(::getpid());
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    std::filesystem::remove_all(dir);
    if (!c.folder_gone) std::filesystem::create_directories(dir);
    std::string path = dir.string() + "/";
    sFFBaseDir folder = {path.data(), 0};
    sFFBaseDir *const before = ff_cwd_dir;
    // The game's base folder is pointed at the test folder, and the old pointer is restored after
    // the loop.
    ff_cwd_dir = &folder;
    settings_writable = 1;
    plat_replace_fail_after = c.fail_after;
    passes_left = 1;
    testing::internal::CaptureStderr();
    main_loop();
    const std::string err = testing::internal::GetCapturedStderr();
    plat_replace_fail_after = -1;
    settings_writable = 0;
    ff_cwd_dir = before;
    EXPECT_EQ(err.find("could not be saved in tanksave.dat") != std::string::npos, c.reported) << err;
    // The file exists after the loop only when no failure was reported.
    EXPECT_EQ(std::filesystem::exists(dir / "tanksave.dat"), !c.reported);
  }
  std::filesystem::remove_all(dir);
}

struct StepCase {
  uint32_t cost;
  int32_t expected_game_ms;
};

TEST_F(MainLoopTest, GameFrameTimeIsClampedTo10To100) {
  // A pass cost below 10 ms counts as 10 and one above 100 counts as 100; costs of 16 and 40 pass
  // through unchanged.
  const StepCase cases[] = {{5, 10}, {10, 10}, {16, 16}, {40, 40}, {100, 100}, {400, 100}, {2500, 100}};
  for (const auto &c : cases) {
    SetUp();
    frame_cost = c.cost;
    // Only the time added to the fake clock between the two steps is under test, and the clock's
    // own frame time must stay within 10..1000.
    frame_step();
    fake_clock_now += c.cost;
    frame_step();
    EXPECT_EQ(game_frame_ms, c.expected_game_ms) << c.cost;
    EXPECT_GE(clock_frame_ms, 10);
    EXPECT_LE(clock_frame_ms, 1000);
  }
}

}  // namespace
