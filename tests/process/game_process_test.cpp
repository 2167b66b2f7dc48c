// The real game program, started headless: fatal command-line options end it with the fatal
// status and their exact text; a normal start runs its main loop until SIGTERM closes it.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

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
  // The script's first step reports the first pass of the message pump, which comes after
  // start-up has installed its signal handlers: the signal follows that line, however slow the
  // machine.
  std::ofstream(dir + "/script.txt") << "0 show\n";
  ProcessResult r =
      run_process_until({"/usr/bin/env", "KRAVOLT_TEST_SCRIPT=" + dir + "/script.txt", KV_GAME_BINARY, "-W"},
                        dir, "test script: state");
  EXPECT_TRUE(r.text_seen) << r.out << r.err;
  EXPECT_EQ(r.signal, 0) << r.err;
  EXPECT_EQ(r.exit_status, 0) << r.err;
  EXPECT_EQ(r.err, "");
}

// A fatal error raised with the pool used up, in the menus after start-up and the menus' textures:
// the exit callbacks tidy everything up without the pool, and the program ends with exactly the
// error's text and the fatal status.
TEST(GameProcess, AFatalErrorWithThePoolUsedUpEndsWithItsTextAndFatalStatus) {
  std::string dir = make_run_folder("fatal-pool", "6 W H\n");
  std::filesystem::copy(std::string(KV_SAMPLE_DIR) + "/GUI", dir + "/GUI");
  std::ofstream(dir + "/script.txt") << "frame_ms 20\n1000 use_up_pool Network table node: out of memory\n";
  ProcessResult r =
      run_process({"/usr/bin/env", "KRAVOLT_TEST_SCRIPT=" + dir + "/script.txt", KV_GAME_BINARY, "-W"}, dir);
  EXPECT_EQ(r.exit_status, FATAL_EXIT_STATUS) << r.err;
  EXPECT_EQ(r.err, "Fatal Error: Network table node: out of memory\n");
}

}  // namespace

namespace {

// An X server of our own for one test: Xvfb picks a free display and reports its number.
class OwnXServer {
 public:
  OwnXServer() {
    int fds[2];
    if (pipe(fds) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      close(fds[0]);
      const std::string fd = std::to_string(fds[1]);
      execl("/usr/bin/Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "640x480x24", "-nolisten",
            "tcp", static_cast<char *>(nullptr));
      _exit(127);
    }
    close(fds[1]);
    std::string number;
    char c;
    while (read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    close(fds[0]);
    if (!number.empty()) display_ = ":" + number;
  }
  ~OwnXServer() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
  }
  const std::string &display() const { return display_; }

 private:
  pid_t pid_ = -1;
  std::string display_;
};

// Under a real display the fatal text also appears in a message box that waits for the player;
// a SIGTERM meanwhile ends the process with the fatal status instead of being lost.
TEST(GameProcess, SigtermEndsAFatalMessageBoxWithTheFatalStatus) {
  if (!std::filesystem::exists("/usr/bin/Xvfb"))
    GTEST_SKIP() << "Xvfb is not installed (tools/setup_deps.sh installs xvfb and xauth)";
  OwnXServer x;
  ASSERT_FALSE(x.display().empty()) << "Xvfb did not start";
  std::string dir = make_run_folder("fatal-box", "6 W H\n");
  const std::string runtime = dir + "/runtime";
  std::filesystem::create_directories(runtime);
  // The fatal text goes to standard error once the box's signal handling is in place, just
  // before the box opens: the signal follows it.
  ProcessResult r = run_process_until({"/usr/bin/env", "SDL_VIDEODRIVER=x11", "DISPLAY=" + x.display(),
                                       "XDG_RUNTIME_DIR=" + runtime, KV_GAME_BINARY, "-R2"},
                                      dir, "Fatal Error: Unknown resolution option: -R2\n");
  EXPECT_TRUE(r.text_seen) << r.err;
  EXPECT_EQ(r.signal, 0) << r.err;
  EXPECT_EQ(r.exit_status, FATAL_EXIT_STATUS) << r.err;
  EXPECT_NE(r.err.find("Fatal Error: Unknown resolution option: -R2"), std::string::npos) << r.err;
}

}  // namespace
