// The real game program, started headless: fatal command-line options end it with the fatal
// status and their exact text; a normal start runs its main loop until SIGTERM closes it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "core/base/fatal.h"
#include "tests/support/process.h"

namespace {

std::string make_run_folder(const std::string &name, const std::string &res) {
  auto dir = std::filesystem::path(KV_BINARY_DIR) / "test-runs" / name;
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  if (!res.empty()) std::ofstream(dir / "RES.DAT") << res;
  return dir.string();
}

struct FatalOptionCase {
  const char *option;
  const char *text;
};

TEST(GameProcess, FatalOptionsEndWithTheirTextAndFatalStatus) {
  const FatalOptionCase cases[] = {
      {"-R2", "Unknown resolution option: -R2"},
      {"-VQ", "Unrecognised video mode option -VQ"},
      {"-DX", "Unknown debug option -DX"},
      {"-RX800", "Resolution option not understood: -RX800"},
      // No hardware 3-D device: start-up stops before the exit callback is registered.
      {"-VD",
       "No 3D accelerator card detected. Check that you have the latest drivers and DirectX 6.1 installed"},
  };
  std::string dir = make_run_folder("fatal", "6 W H\n");
  for (const auto &c : cases) {
    ProcessResult r = run_process({KV_GAME_BINARY, c.option}, dir);
    EXPECT_EQ(r.exit_status, FATAL_EXIT_STATUS) << c.option << "\n" << r.err;
    // Exactly the fatal line: a sanitizer's report would add lines and change the status.
    EXPECT_EQ(r.err, std::string("Fatal Error: ") + c.text + "\n") << c.option;
  }
}

TEST(GameProcess, HeadlessStartRunsUntilClosed) {
  std::string dir = make_run_folder("start", "6 W H\n");
  // The menus need their files; nothing else of the installation.
  std::filesystem::copy(std::string(KV_SAMPLE_DIR) + "/GUI", dir + "/GUI");
  // Late enough that start-up has installed its signal handlers even on a slow, loaded machine.
  ProcessResult r = run_process({KV_GAME_BINARY, "-W"}, dir, 3000);
  EXPECT_EQ(r.signal, 0) << r.err;
  EXPECT_EQ(r.exit_status, 0) << r.err;
  EXPECT_EQ(r.err, "");
}

}  // namespace
