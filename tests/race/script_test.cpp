// The test script named by KRAVOLT_TEST_SCRIPT: key names, timed key events fed as the platform's
// key events, the seed and the closing of the window; typed text, waits on the game's conditions
// with their real-clock time-out, the game's steps and the autopilot.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include "core/controls.h"
#include "core/input.h"
#include "core/world.h"
#include "frontend/fe.h"
#include "frontend/net/net.h"
#include "game/mainloop.h"
#include "game/session.h"
#include "game/waypoint.h"
#include "platform/plat_script.h"
#include "script/script_hooks.h"
#include "tanks/tank.h"
#include "tanks/weapons/powerup.h"
#include "tests/support/race_harness.h"
#include "tests/support/wait_until.h"

namespace {

TEST(TestScript, KeyNames) {
  const struct {
    const char *name;
    int vk;
  } cases[] = {{"left", 0x25}, {"Right", 0x27}, {"a", 'A'},   {"Z", 'Z'},    {"7", '7'},
               {"0x50", 0x50}, {"32", 32},      {"f3", 0x72}, {"F12", 0x7B}, {"escape", 0x1B},
               {"bogus", -1},  {"", -1},        {"f13", -1},  {"999", -1}};
  for (const auto &c : cases) EXPECT_EQ(plat_script_key(c.name), c.vk) << c.name;
}

TEST(TestScript, TimedEventsReachTheKeyTableAndTheLastOneCloses) {
  harness_start();
  const std::string path = harness_dir() + "/script.txt";
  std::ofstream(path) << "# a short drive\nseed 42\n100 down left\n400 up left\n600 press p\n1000 quit\n"
                      << "300 nonsense\nfoo bar baz\n";
  setenv("KRAVOLT_TEST_SCRIPT", path.c_str(), 1);
  plat_script_reset();
  uint32_t seed = 0;
  EXPECT_EQ(plat_script_seed(&seed), 1);
  EXPECT_EQ(seed, 42u);
  struct Step {
    int frames;
    int left, p, quit;
  } steps[] = {{2, 0, 0, 0}, {8, 1, 0, 0}, {16, 0, 0, 0}, {8, 0, 1, 0}, {10, 0, 0, 0}, {25, 0, 0, 1}};
  quit_flag = 0;
  for (const Step &s : steps) {
    harness_run_frames(s.frames);
    EXPECT_EQ(input_key_state(0x25), s.left) << harness_frames();
    EXPECT_EQ(input_key_state('P'), s.p) << harness_frames();
    EXPECT_EQ(quit_flag, s.quit) << harness_frames();
  }
  quit_flag = 0;
  unsetenv("KRAVOLT_TEST_SCRIPT");
  plat_script_reset();
}

// Fake game words: one condition the test opens, one step that counts its calls.
bool door_open = false;
std::string steps_run;
std::string failure;

int fake_check(const char *word, const char *arg) {
  return std::string(word) == "door" && std::string(arg) == "open" && door_open ? 1 : 0;
}
int fake_run(const char *word, const char *arg) {
  if (std::string(word) == "show") {
    steps_run += "show;";
    return 1;
  }
  if (std::string(word) != "ring") return 0;
  steps_run += std::string(arg) + ";";
  return 1;
}
void record_failure(const char *message) { failure = message; }

void play(const std::string &text) {
  const std::string path = harness_dir() + "/script.txt";
  std::ofstream(path) << text;
  setenv("KRAVOLT_TEST_SCRIPT", path.c_str(), 1);
  plat_script_reset();
}

void stop_playing() {
  unsetenv("KRAVOLT_TEST_SCRIPT");
  plat_script_reset();
  plat_script_set_hooks(nullptr);
  plat_script_set_fail(nullptr);
  quit_flag = 0;
}

sHarnessConfig undrawn() {
  sHarnessConfig config;
  config.draw = false;
  return config;
}

TEST(TestScript, AWaitHoldsTheLinesAfterItUntilItsConditionHolds) {
  harness_start(undrawn());
  static const sPlatScriptHooks hooks = {fake_check, fake_run, nullptr, nullptr};
  plat_script_set_hooks(&hooks);
  door_open = false;
  steps_run.clear();
  play("100 down left\n150 ring one\n160 bogus word\nwait 60 door open\n0 up left\n200 ring two\n400 quit\n");
  quit_flag = 0;
  harness_run_frames(10);  // 200 ms
  EXPECT_EQ(input_key_state(0x25), 1);
  EXPECT_EQ(steps_run, "one;");
  harness_run_frames(100);  // the lines after the wait do not run, whatever the game time
  EXPECT_EQ(input_key_state(0x25), 1);
  EXPECT_EQ(quit_flag, 0);
  door_open = true;
  harness_run_frames(2);
  EXPECT_EQ(input_key_state(0x25), 0);
  EXPECT_EQ(steps_run, "one;");
  harness_run_frames(10);  // 200 ms after the wait was met
  EXPECT_EQ(steps_run, "one;two;");
  EXPECT_EQ(quit_flag, 0);
  harness_run_frames(11);
  EXPECT_EQ(quit_flag, 1);
  stop_playing();
}

// With the game's frame count, the script changes one key a frame: a press shorter than a slow
// frame is still seen down.
int fake_frame = 0;
TEST(TestScript, KeyChangesWaitForTheNextFrame) {
  harness_start(undrawn());
  static const sPlatScriptHooks hooks = {nullptr, nullptr, nullptr, [] { return fake_frame; }};
  plat_script_set_hooks(&hooks);
  fake_frame = 0;
  play("100 down a\n100 up a\n100 down b\n");
  harness_run_frames(10);
  EXPECT_EQ(input_key_state('A'), 1);
  EXPECT_EQ(input_key_state('B'), 0);
  fake_frame = 1;
  harness_run_frames(1);
  EXPECT_EQ(input_key_state('A'), 0);
  EXPECT_EQ(input_key_state('B'), 0);
  fake_frame = 2;
  harness_run_frames(1);
  EXPECT_EQ(input_key_state('B'), 1);
  stop_playing();
  harness_key('B', false);
  harness_run_frames(1);
}

TEST(TestScript, AWaitNotMetInItsRealTimeShowsTheGameAndFailsTheRunNamingItsLine) {
  harness_start(undrawn());
  static const sPlatScriptHooks hooks = {fake_check, fake_run, nullptr, nullptr};
  plat_script_set_hooks(&hooks);
  plat_script_set_fail(record_failure);
  door_open = false;
  failure.clear();
  steps_run.clear();
  const auto start = std::chrono::steady_clock::now();
  play("# the door stays shut\nwait 1 door open\n0 quit\n");
  quit_flag = 0;
  // Game time alone never runs out a wait: 5 s of the game's clock in a few passes.
  harness_set_frame_ms(1000);
  harness_run_frames(5);
  harness_set_frame_ms(20);
  EXPECT_EQ(failure, "");
  const auto frame_then_failure = [&] {
    harness_run_frames(1);
    return !failure.empty();
  };
  wait_until("the script's wait to run out", frame_then_failure, WAIT_CAP_MS, 20);
  EXPECT_EQ(failure, "test script: line 2: \"door open\" not met within 1 s");
  EXPECT_EQ(steps_run, "show;");  // the game's state shown before it ends
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(900));
  stop_playing();
}

TEST(TestScript, TypedTextReachesTheCharacterQueue) {
  harness_start(undrawn());
  play("100 type 127.0.0.1:4000\n");
  input_flush_chars();
  harness_run_frames(8);
  std::string typed;
  for (int c; (c = input_get_char()) >= 0;) typed += static_cast<char>(c);
  EXPECT_EQ(typed, "127.0.0.1:4000");
  stop_playing();
}

TEST(TestScript, TheGamesConditionsFollowTheMenusAndTheRace) {
  harness_start(undrawn());
  harness_run_frames(5);
  EXPECT_EQ(script_check("screen", "0"), 1);
  EXPECT_EQ(script_check("screen", "1"), 0);
  EXPECT_EQ(script_check("kind", "0"), 1);
  EXPECT_EQ(script_check("racing", ""), 0);
  EXPECT_EQ(script_check("net_results", ""), 0);
  EXPECT_EQ(script_check("sessions", ""), 0);
  EXPECT_EQ(script_check("players", "1"), 0);
  EXPECT_EQ(script_check("laps", "0"), 0);  // no race
  EXPECT_EQ(script_check("nonsense", ""), 0);
  EXPECT_EQ(script_run("nonsense", ""), 0);
  EXPECT_EQ(script_autopilot_keys(), 0);  // no race
  harness_start_race("england", GAME_MODE_SINGLE_RACE, 0, 1);
  EXPECT_EQ(script_check("screen", "0"), 0);
  harness_run_until([] { return script_check("racing", "") == 1; }, 1000);
  EXPECT_EQ(script_check("racing", ""), 1);
  // The laps player 1's tank has finished, as its lap times record them.
  sTank *t = tank_data(player_tanks[0]);
  ASSERT_NE(t, nullptr);
  const struct {
    int recorded;
    const char *arg;
    int met;
  } laps[] = {{0, "0", 1}, {0, "", 0},  {0, "1", 0}, {1, "", 1}, {1, "1", 1},
              {1, "2", 0}, {2, "2", 1}, {2, "3", 0}, {3, "3", 1}};
  for (const auto &c : laps) {
    t->laps_recorded = c.recorded;
    EXPECT_EQ(script_check("laps", c.arg), c.met) << c.recorded << " laps, wait for " << c.arg;
  }
  t->laps_recorded = 0;
  // "show" tells where the tank is and what it does.
  testing::internal::CaptureStdout();
  script_run("show", "");
  const std::string shown = testing::internal::GetCapturedStdout();
  char tank_line[160];
  std::snprintf(tank_line, sizeof tank_line, "test script: tank at %d %d %d velocity ", t->kv.world.base.x,
                t->kv.world.base.y, t->kv.world.base.z);
  EXPECT_NE(shown.find(tank_line), std::string::npos) << shown;
  EXPECT_NE(shown.find(" waypoint " + std::to_string(t->current_waypoint) + " laps 0 recorded 0 racing " +
                       std::to_string(t->racing) + " "),
            std::string::npos)
      << shown;
  // In a network game it tells the crates the game shares and the session's option.
  EXPECT_EQ(shown.find("network crates"), std::string::npos) << shown;
  const uint32_t kept[3] = {net_powerups[0], net_powerups[5], net_powerups[9]};
  const int session_was = net_in_session, option_was = net_option_flag;
  std::fill(std::begin(net_powerups), std::end(net_powerups), 0u);
  net_powerups[0] = net_powerups[5] = net_powerups[9] = player_tanks[0];  // any object id
  net_in_session = 1, net_option_flag = 1;
  testing::internal::CaptureStdout();
  script_run("show", "");
  const std::string net_shown = testing::internal::GetCapturedStdout();
  net_in_session = session_was, net_option_flag = option_was;
  std::fill(std::begin(net_powerups), std::end(net_powerups), 0u);
  net_powerups[0] = kept[0], net_powerups[5] = kept[1], net_powerups[9] = kept[2];
  EXPECT_NE(net_shown.find("test script: network crates 3 option 1\n"), std::string::npos) << net_shown;
}

// The autopilot steers for the gate after the tank's waypoint: ahead, to the left, to the right.
TEST(TestScript, TheAutopilotSteersForTheNextGateAndRecordsItsKeys) {
  harness_start(undrawn());
  script_hooks_install();
  const std::string record = harness_dir() + "/keys.txt";
  play("0 autopilot on " + record + "\n");
  harness_start_race("england", GAME_MODE_SINGLE_RACE, 0, 1);
  sTank *t = tank_data(player_tanks[0]);
  ASSERT_NE(t, nullptr);
  ASSERT_NE(t->current_waypoint, 0u);
  const sWayPoint *w = waypoint_data(t->current_waypoint);
  const sWorldData *g = world_data(w->next[0] ? static_cast<uint32_t>(w->next[0]) : t->current_waypoint);
  const double dx = g->base.x - t->kv.world.base.x, dz = g->base.z - t->kv.world.base.z;
  const double len = std::hypot(dx, dz);
  ASSERT_GT(len, 0);
  const sMatrix saved = t->kv.world.matrix;
  const struct {
    double fx, fz;  // the forward axis on the ground
    uint8_t keys;
  } cases[] = {{dx / len, dz / len, 4}, {dz / len, -dx / len, 4 | 1}, {-dz / len, dx / len, 4 | 2}};
  for (const auto &c : cases) {
    t->kv.world.matrix.m[6] = static_cast<int32_t>(c.fx * 4096);
    t->kv.world.matrix.m[8] = static_cast<int32_t>(c.fz * 4096);
    EXPECT_EQ(script_autopilot_keys(), c.keys) << c.fx << " " << c.fz;
  }
  t->kv.world.matrix = saved;
  // Driving: the keys reach player 1's rows and every change is recorded.
  harness_run_until([] { return script_check("racing", "") == 1; }, 1000);
  harness_run_frames(50);
  EXPECT_EQ(input_key_state(controls_keys[5]), 1);  // throttle
  script_run("autopilot", "off");
  harness_run_frames(1);
  EXPECT_EQ(input_key_state(controls_keys[5]), 0);
  std::ifstream f(record);
  long long frame = 0;
  unsigned keys = 0, lines = 0, last = 0;
  while (f >> frame >> keys) lines++, last = keys;
  EXPECT_GE(lines, 2u);
  EXPECT_EQ(last, 0u);
  stop_playing();
}

}  // namespace
