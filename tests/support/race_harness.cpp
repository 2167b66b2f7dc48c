#include "tests/support/race_harness.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "core/clock.h"
#include "core/cmdline.h"
#include "core/controls.h"
#include "core/shell/app.h"
#include "frontend/fe.h"
#include "game/level.h"
#include "game/mainloop.h"
#include "game/options.h"
#include "game/race.h"
#include "game/session.h"
#include "game/startup.h"
#include "graphics/dxvid/dxvid_local.h"
#include "graphics/gfx.h"
#include "graphics/null_driver.h"
#include "platform/plat_audio.h"
#include "platform/plat_script.h"
#include "platform/plat_time.h"
#include "script/script_hooks.h"
#include "tanks/tank.h"
#include "tests/support/fake_clock.h"

namespace {

std::string dir;
int64_t frames = 0;
int frame_ms = 20;
bool started = false;
bool drawing = false;  // the started game draws through the device (else the null driver)

std::string test_name() {
  const ::testing::TestInfo *info = ::testing::UnitTest::GetInstance()->current_test_info();
  // A suite's set-up has no current test: the process id keeps parallel programs apart.
  std::string name = info ? std::string(info->test_suite_name()) + "." + info->name()
                          : "suite-" + std::to_string(::getpid());
  for (char &c : name)
    if (c == '/') c = '_';
  return name;
}

// The autopilot's key rows (left, right, throttle) and the ones it holds down.
enum : uint8_t { AUTO_LEFT = 1, AUTO_RIGHT = 2, AUTO_THROTTLE = 4 };
bool autopilot_on = false;
uint8_t autopilot_held = 0;

void autopilot_set_keys(uint8_t want) {
  const struct {
    uint8_t bit;
    int slot;
  } keys[] = {{AUTO_LEFT, 1}, {AUTO_RIGHT, 2}, {AUTO_THROTTLE, 5}};
  for (const auto &k : keys)
    if ((want ^ autopilot_held) & k.bit) plat_push_vk(controls_keys[k.slot], (want & k.bit) ? 1 : 0);
  autopilot_held = want;
}

// Steers for the gate after the tank's current waypoint, full throttle: the game's own
// autopilot, whose key bits are these.
uint8_t autopilot_keys() { return script_autopilot_keys(); }

}  // namespace

void harness_autopilot(bool on) {
  autopilot_on = on;
  if (!on) autopilot_set_keys(0);
}

void harness_start(const sHarnessConfig &config) {
  frame_ms = config.frame_ms;
  game_random_seed = 0;
  seed_random_fixed(config.seed);
  seed_random_pin(1, config.seed);
  if (started) {
    // A later test of the same process: back to the menus, keeping the started game, whose
    // driver stays. A test that draws cannot run on a game started without drawing.
    if (config.draw && !drawing)
      GTEST_SKIP() << "this test draws, and an earlier test of this process started the game without "
                      "drawing: run it on its own (--gtest_filter), as ctest does";
    if (level_loaded) leave_race();
    return;
  }
  started = true;
  drawing = config.draw;
  namespace fs = std::filesystem;
  dir = (fs::path(KV_BINARY_DIR) / "test-runs" / "harness" / test_name()).string();
  fs::remove_all(dir);
  fs::create_directories(dir);
  fs::copy(KV_SAMPLE_DIR, dir, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
  ASSERT_EQ(::chdir(dir.c_str()), 0);
  // A copy for each test program is 12 MB: a passing program's copy goes when it ends, a failing
  // one's stays for a look.
  std::atexit([] {
    std::error_code ec;
    if (::testing::UnitTest::GetInstance()->Passed()) std::filesystem::remove_all(dir, ec);
  });

  plat_script_reset();
  fake_clock_install();
  // Sounds are mixed only when a test asks: no audio thread runs beside the game.
  plat_audio_set_offline(1);

  // What WinMain does before the movies, and the end of the movie chain.
  cmdline_word_hook = level_name_option;
  cmdline_option_hook = game_option;
  app_read_res_dat();
  std::string line;
  for (const std::string &a : config.args) line += (line.empty() ? "" : " ") + a;
  cmdline_parse(line.c_str());
  app_startup();
  // A race whose pictures no test looks at runs through the null driver: drawing each frame in
  // software would cost most of the test's time. The Direct3D driver first lets go of its
  // textures and of its parts of the surfaces made so far, as the game's own changes of driver
  // do: with its operations gone, a surface freed later (a fatal error's tidy-up frees them all)
  // would stay in its texture list, which its own tidy-up walks, and keep its part.
  if (!config.draw) {
    dxvid_release_all_textures();
    dxvid_release_surface_parts(7);
    null_install();
  }
  load_all(0);
}

const std::string &harness_dir() { return dir; }
int64_t harness_frames() { return frames; }
void harness_set_frame_ms(int ms) { frame_ms = ms; }

void harness_run_frames(int n) {
  for (int i = 0; i < n; i++) {
    fake_clock_now += static_cast<uint32_t>(frame_ms);
    if (autopilot_on) autopilot_set_keys(autopilot_keys());
    main_loop_pass();
    frames++;
  }
}

int harness_run_until(const std::function<bool()> &done, int max_passes) {
  int n = 0;
  while (n < max_passes && !done()) {
    harness_run_frames(1);
    n++;
  }
  return n;
}

void harness_start_race(const char *course, int mode, int vclass, int tank_number) {
  game_mode = mode;
  vehicle_class = vclass;
  std::snprintf(course_name, sizeof course_name, "%s", course);
  tank_number_p1 = tank_number;
  std::snprintf(tank_file_p1, sizeof tank_file_p1, "tank%d.dat", tank_number);
  race_start_pending = 1;
  harness_run_frames(1);
}

void harness_key(int vk, bool down) { plat_push_vk(vk, down ? 1 : 0); }
