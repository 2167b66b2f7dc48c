// The test script named by KRAVOLT_TEST_SCRIPT: key names, timed key events fed as the platform's
// key events, the seed and the closing of the window.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <fstream>

#include "core/input.h"
#include "game/mainloop.h"
#include "platform/plat_script.h"
#include "tests/support/race_harness.h"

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

}  // namespace
