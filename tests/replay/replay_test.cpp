// One test script, one race: the real game program races england under a fixed frame step and a
// seed, its autopilot driving player 1's tank, and after half a minute of the race writes out where
// every tank is and what the settings file holds. Run twice with the same script it gives the
// same race to the byte; another seed gives another race. (Half a minute rather than three laps: a
// whole race costs several minutes of a sanitizer build, and eight tanks whose paths part once
// never meet again, so half a minute shows a difference as well.)
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "tests/support/process.h"

namespace {

namespace fs = std::filesystem;

struct RaceRun {
  ProcessResult process;
  std::string state;     // what the script's write_race step wrote
  std::string settings;  // tanksave.dat after the game quit
};

std::string read_all(const fs::path &path) {
  std::ifstream f(path, std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

// A fresh copy of the sample installation with its own runtime folder; removed again when the
// run went well.
RaceRun race_once(const std::string &name, int seed) {
  const fs::path dir = fs::path(KV_BINARY_DIR) / "test-runs" / name;
  fs::remove_all(dir);
  fs::create_directories(dir / "runtime");
  fs::permissions(dir / "runtime", fs::perms::owner_all);
  fs::copy(KV_SAMPLE_DIR, dir, fs::copy_options::recursive);
  // Enter through the menus into the race; the wait counts real time, everything else the
  // script's own clock. A small screen keeps the drawing cheap.
  std::string script = "frame_ms 20\nseed " + std::to_string(seed) + "\n";
  for (int t = 1000; t <= 9400; t += 700) script += std::to_string(t) + " press enter\n";
  script += "wait 600 racing\n0 autopilot on\n";
  script += "30000 write_race " + (dir / "race.txt").string() + "\n30100 quit\n";
  std::ofstream(dir / "script.txt") << script;
  RaceRun run;
  run.process =
      run_process({"/usr/bin/env", "KRAVOLT_TEST_SCRIPT=" + (dir / "script.txt").string(),
                   "XDG_RUNTIME_DIR=" + (dir / "runtime").string(), KV_GAME_BINARY, "-W", "-R3", "england"},
                  dir.string(), -1, 800000);
  run.state = read_all(dir / "race.txt");
  run.settings = read_all(dir / "tanksave.dat");
  if (run.process.exit_status == 0 && !run.state.empty()) fs::remove_all(dir);
  return run;
}

TEST(Replay, OneScriptGivesOneRaceAndAnotherSeedAnother) {
  const RaceRun a = race_once("replay-a", 7);
  ASSERT_EQ(a.process.exit_status, 0) << a.process.err;
  ASSERT_NE(a.state.find("tank 7 at"), std::string::npos) << a.state << a.process.err;
  ASSERT_FALSE(a.settings.empty());

  const RaceRun b = race_once("replay-b", 7);
  ASSERT_EQ(b.process.exit_status, 0) << b.process.err;
  EXPECT_EQ(a.state, b.state);
  EXPECT_EQ(a.settings, b.settings);

  const RaceRun c = race_once("replay-c", 8);
  ASSERT_EQ(c.process.exit_status, 0) << c.process.err;
  EXPECT_NE(a.state, c.state);
}

}  // namespace
