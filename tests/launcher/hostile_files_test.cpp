// The launcher's own files when something other than a file stands in their place: a FIFO or a
// folder at the registry file's or a string table's name is read as a missing file, at once.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "launcher/launcher.h"
#include "platform/launcher/plat_strings.h"
#include "tests/launcher/launcher_test_support.h"

namespace {

// f's result from a child process, or -1 when it was still running after 10 s (it is killed).
template <class F>
int in_child(F f) {
  const pid_t pid = fork();
  if (pid == 0) _exit(f());
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  int status = 0;
  while (waitpid(pid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > until) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -2;
}

TEST(LauncherHostileFiles, NoFileStandInBlocksTheLauncher) {
  const std::string dir = launcher_temp_dir();
  ASSERT_EQ(mkfifo((dir + "/fifo").c_str(), 0600), 0);
  std::filesystem::create_directories(dir + "/folder");
  for (const char *name : {"fifo", "folder"}) {
    const std::string path = dir + "/" + name;
    setenv("KRAVOLT_REGISTRY", path.c_str(), 1);
    EXPECT_EQ(in_child([] {
                char out[LAUNCHER_PATH_SIZE] = {};
                return read_app_path_value("kravolt.exe", "Path", out) == 0 ? 7 : 1;
              }),
              7)
        << "registry file: " << name;
    EXPECT_EQ(in_child([&] {
                sPlatStrings *t = plat_strings_load(path.c_str());
                return t ? 1 : 7;
              }),
              7)
        << "string table: " << name;
  }
  setenv("KRAVOLT_REGISTRY", "/nonexistent/kravolt-registry", 1);
}

}  // namespace
