// The real game program on a copy of the sample installation, driven by a test script: it races
// headless on england, leaves on SIGTERM or when the script closes the window, and keeps its
// settings in tanksave.dat, which the next start reads.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <vector>

#include "tests/support/process.h"

namespace {

std::string copy_sample(const std::string &name) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::path(KV_BINARY_DIR) / "test-runs" / name;
  fs::remove_all(dir);
  fs::create_directories(dir);
  fs::copy(KV_SAMPLE_DIR, dir, fs::copy_options::recursive);
  return dir.string();
}

std::vector<uint8_t> bytes_of(const std::string &path) {
  std::ifstream f(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), {});
}

uint32_t u32(const std::vector<uint8_t> &b, size_t at) {
  return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}

// Runs the game on a script; with until_text, SIGTERM follows that text of the game's output.
ProcessResult run_game(const std::string &dir, const std::string &script,
                       const std::vector<std::string> &args, const char *until_text) {
  std::ofstream(dir + "/script.txt") << script;
  std::vector<std::string> argv = {"/usr/bin/env", "KRAVOLT_TEST_SCRIPT=" + dir + "/script.txt",
                                   KV_GAME_BINARY};
  argv.insert(argv.end(), args.begin(), args.end());
  // Time-outs for a loaded two-core machine running the sanitizer build.
  if (until_text) return run_process_until(argv, dir, until_text, 400000);
  return run_process(argv, dir, -1, 400000);
}

TEST(RaceProcess, ADemoRaceOnEnglandEndsOnSigtermAndKeepsItsSettings) {
  const std::string dir = copy_sample("race-demo");
  // From the menus: single race, bronze, the first tank, england (Enter every 700 ms of game
  // time; the first presses may come before the menus are up). Once the race runs, the script
  // shows the game's state (its line ends in "racing") and the signal follows that line.
  std::string script = "frame_ms 20\nseed 7\n";
  for (int t = 1000; t <= 14000; t += 700) script += std::to_string(t) + " press enter\n";
  script += "wait 300 racing\n0 show\n";
  ProcessResult r = run_game(dir, script, {"-W", "-1a", "england"}, " racing\n");
  EXPECT_TRUE(r.text_seen) << r.out << r.err;
  EXPECT_EQ(r.signal, 0) << r.err;
  EXPECT_EQ(r.exit_status, 0) << r.err;
  EXPECT_NE(r.out.find("world file filename engB.DAT"), std::string::npos) << r.out;
  const std::vector<uint8_t> save = bytes_of(dir + "/tanksave.dat");
  ASSERT_EQ(save.size(), 4984u);
  EXPECT_EQ(u32(save, 0), 102u);
  EXPECT_EQ(u32(save, 4980), 1u);  // LANG.DAT: English

  // A second start reads the file: a best time that only the file holds survives its save.
  std::vector<uint8_t> marked = save;
  marked[4 + 24 + 4] = 'Z';
  marked[4 + 24 + 5] = 'Z';
  marked[4 + 24 + 6] = 'Z';
  std::ofstream(dir + "/tanksave.dat", std::ios::binary)
      .write(reinterpret_cast<const char *>(marked.data()), static_cast<std::streamsize>(marked.size()));
  r = run_game(dir, "frame_ms 20\n2000 quit\n", {"-W"}, nullptr);
  EXPECT_EQ(r.exit_status, 0) << r.err;
  const std::vector<uint8_t> again = bytes_of(dir + "/tanksave.dat");
  ASSERT_EQ(again.size(), 4984u);
  EXPECT_EQ(std::string(reinterpret_cast<const char *>(&again[4 + 24 + 4]), 3), "ZZZ");
  if (!HasFailure()) std::filesystem::remove_all(dir);  // 12 MB; a failure's copy stays for a look
}

}  // namespace
