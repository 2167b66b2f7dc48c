// The real launcher program under a display, driven by its input script, with a temporary
// registry, install folder and stand-in programs.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "core/cmdline.h"
#include "core/shell/app.h"
#include "graphics/gfx.h"
#include "tests/launcher/launcher_test_support.h"

extern char **environ;

namespace fs = std::filesystem;

namespace {

const char *const INSTALL_ERROR =
    "Kravolt: Failed to locate a required file in your installation. You may need to re-install Kravolt.\n";

struct LauncherProcess : testing::Test {
  std::string dir, install, run_dir;
  LauncherRun run;

  void SetUp() override {
    dir = launcher_temp_dir();
    install = dir + "/Kravolt Games/kravolt";
    run_dir = dir + "/run";
    fs::create_directories(install);
    fs::create_directories(run_dir);
    run.registry = dir + "/registry";
    run.script = dir + "/script";
    run.log = dir + "/log";
    launcher_write_file(dir + "/mounts", "");
    run.mounts = dir + "/mounts";
  }
  void registry(const char *path, const char *uninstall = nullptr) {
    launcher_write_file(run.registry, launcher_registry_text(path, uninstall));
  }
  ProcessResult launch(const std::string &script) {
    launcher_write_file(run.script, script);
    return launcher_run_program(run_dir, run);
  }
  // The stand-in's log once it is whole: the stand-in may start writing it after the launcher
  // has ended.
  std::string log() { return launcher_wait_log(run.log, "cwd "); }
};

TEST_F(LauncherProcess, PlayStartsTheGameInItsFolderAndEnds) {
  fs::copy_file(KV_STANDIN_BINARY, install + "/kravolt");
  struct Case {
    std::string path;  // the registry's Path
    const char *click;
    const char *args;
  };
  const Case cases[] = {
      {install, "click 8002\n", ""},
      {install + "/", "click 8003\n", "arg -0v\n"},
  };
  for (const Case &c : cases) {
    fs::remove(run.log);
    registry(c.path.c_str());
    ProcessResult r = launch(c.click);
    EXPECT_EQ(r.exit_status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(log(), "started " + install + "/kravolt\n" + c.args + "cwd " + install + "\n") << c.path;
  }
}

TEST_F(LauncherProcess, TheGameDoesNotInheritTheLaunchersLock) {
  fs::copy_file(KV_STANDIN_BINARY, install + "/kravolt");
  registry(install.c_str());
  setenv("KRAVOLT_STANDIN_CHECK", "1", 1);
  ProcessResult r = launch("click 8002\n");
  unsetenv("KRAVOLT_STANDIN_CHECK");
  EXPECT_EQ(r.exit_status, 0) << r.err;
  EXPECT_EQ(launcher_wait_log(run.log, "launcher lock"),
            "started " + install + "/kravolt\ncwd " + install + "\nlauncher lock free\n");
}

TEST_F(LauncherProcess, ABlankPathStartsNothing) {
  fs::copy_file(KV_STANDIN_BINARY, install + "/kravolt");
  registry(" ");
  ProcessResult r = launch("click 8002\nclick 8003\nstate\nclose\n");
  EXPECT_EQ(r.exit_status, 0) << r.err;
  EXPECT_FALSE(fs::exists(run.log));
  // Registered though not installed: Install Game is greyed.
  EXPECT_NE(r.out.find("button 8001 disabled \"Install Game\""), std::string::npos) << r.out;
}

TEST_F(LauncherProcess, AMissingGameLeavesTheLauncherRunningInItsFolder) {
  registry(install.c_str());
  ProcessResult r = launch("click 8002\nbox ok\ncwd\nstate\nclose\n");
  EXPECT_EQ(r.exit_status, 0) << r.err;
  EXPECT_EQ(r.err, INSTALL_ERROR);
  EXPECT_NE(r.out.find("cwd " + run_dir + "\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("button 8002 enabled \"Play Kravolt\""), std::string::npos) << r.out;
}

// Starts the stand-in game holding the game's lock in the runtime folder; its pid.
pid_t hold_game_lock(const std::string &runtime) {
  setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
  setenv("KRAVOLT_STANDIN_HOLD", "1", 1);
  int fds[2];
  if (pipe(fds) != 0) return -1;
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_adddup2(&fa, fds[1], 1);
  posix_spawn_file_actions_addclose(&fa, fds[0]);
  pid_t pid = -1;
  char *argv[] = {const_cast<char *>(KV_STANDIN_BINARY), nullptr};
  posix_spawn(&pid, KV_STANDIN_BINARY, &fa, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&fa);
  unsetenv("KRAVOLT_STANDIN_HOLD");
  close(fds[1]);
  char buf[16] = {};
  // "held" once the lock is taken.
  if (read(fds[0], buf, sizeof buf - 1) <= 0 || std::strncmp(buf, "held", 4) != 0) pid = -1;
  close(fds[0]);
  return pid;
}

TEST_F(LauncherProcess, TheRunningGameOrLauncherEndsItAtOnceShowingNothing) {
  registry(install.c_str());
  run.runtime = dir + "/runtime";
  fs::create_directories(run.runtime);
  fs::permissions(run.runtime, fs::perms::owner_all);
  const pid_t game = hold_game_lock(run.runtime);
  ASSERT_GT(game, 0);
  ProcessResult r = launch("state\nclose\n");
  kill(game, SIGTERM);
  waitpid(game, nullptr, 0);
  EXPECT_EQ(r.exit_status, 0);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "");
  // The game gone, a first launcher that stays open keeps a second one out.
  launcher_write_file(dir + "/script1", "state\n");
  setenv("XDG_RUNTIME_DIR", run.runtime.c_str(), 1);
  setenv("KRAVOLT_REGISTRY", run.registry.c_str(), 1);
  setenv("KRAVOLT_UI_SCRIPT", (dir + "/script1").c_str(), 1);
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_adddup2(&fa, fds[1], 1);
  posix_spawn_file_actions_addclose(&fa, fds[0]);
  pid_t first = -1;
  char *argv[] = {const_cast<char *>(KV_LAUNCHER_BINARY), nullptr};
  ASSERT_EQ(posix_spawn(&first, KV_LAUNCHER_BINARY, &fa, nullptr, argv, environ), 0);
  posix_spawn_file_actions_destroy(&fa);
  close(fds[1]);
  // Its window is up once it prints the buttons.
  char buf[64] = {};
  EXPECT_GT(read(fds[0], buf, sizeof buf - 1), 0);
  EXPECT_EQ(std::strncmp(buf, "button", 6), 0) << buf;
  ProcessResult second = launch("state\nclose\n");
  kill(first, SIGTERM);
  waitpid(first, nullptr, 0);
  close(fds[0]);
  EXPECT_EQ(second.exit_status, 0);
  EXPECT_EQ(second.out, "");
  EXPECT_EQ(second.err, "");
}

TEST_F(LauncherProcess, UninstallRunsAnAbsoluteCommandOrJustCloses) {
  const std::string uninst = dir + "/un inst";
  fs::copy_file(KV_STANDIN_BINARY, uninst);
  struct Case {
    const char *command;  // null: no entry
    bool starts;
  };
  const std::string absolute = "\"" + uninst + "\" /S \"a b\" ;id";
  const Case cases[] = {{absolute.c_str(), true}, {nullptr, false}, {"", false}, {" ", false}};
  for (const Case &c : cases) {
    fs::remove(run.log);
    registry(install.c_str(), c.command);
    ProcessResult r = launch("click 8006\n");
    EXPECT_EQ(r.exit_status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    if (c.starts) {
      EXPECT_EQ(log(), "started " + uninst + "\narg /S\narg a b\narg ;id\ncwd " + run_dir + "\n");
    } else {
      EXPECT_FALSE(fs::exists(run.log)) << (c.command ? c.command : "(none)");
    }
  }
  // A program named without its folder fails to start: the error box, and the launcher stays.
  registry(install.c_str(), "uninst.exe /S");
  ProcessResult r = launch("click 8006\nbox ok\nstate\nclose\n");
  EXPECT_EQ(r.exit_status, 0);
  EXPECT_EQ(r.err, INSTALL_ERROR);
  EXPECT_NE(r.out.find("button 8006 enabled"), std::string::npos);
}

TEST_F(LauncherProcess, PerformanceSettingsWriteResDatTheGameReads) {
  registry(install.c_str());
  ProcessResult r = launch("click 8011\nclick 1\nclose\n");
  EXPECT_EQ(r.exit_status, 0) << r.err;
  EXPECT_EQ(launcher_read_file(install + "/res.dat"), "6 F H\r\n");
  r = launch("click 8011\ndialog\nchoose 1032 4\nclick 1024\nclick 1027\nclick 1\nclose\n");
  EXPECT_EQ(r.exit_status, 0) << r.err;
  const std::string written = launcher_read_file(install + "/res.dat");
  EXPECT_EQ(written, "8 W L\r\n");
  // The dialog showed the settings of the file, with the English table's texts.
  EXPECT_NE(r.out.find("item 1032 \"640x480\" 3\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("item 1025 \"Full Screen\" checked\n"), std::string::npos) << r.out;
  // The game's own reader, started in the install folder, finds the file the launcher wrote
  // (named in lower case) and gets an 800 x 600 window and the low drawing distance.
  app_screen_config.width = 640;
  app_screen_config.height = 480;
  app_screen_config.flags |= GFX_CFG_FULLSCREEN;
  const fs::path before = fs::current_path();
  fs::current_path(install);
  app_read_res_dat();
  fs::current_path(before);
  EXPECT_EQ(app_screen_config.width, 800);
  EXPECT_EQ(app_screen_config.height, 600);
  EXPECT_EQ(app_screen_config.flags & GFX_CFG_FULLSCREEN, 0u);
  EXPECT_EQ(scenery_draw_distance[0], 102400);
}

TEST_F(LauncherProcess, InstallGameFromAFolderPosingAsACd) {
  const std::string cd = dir + "/cdrom";
  fs::create_directories(cd + "/KRAVOLT");
  launcher_write_file(cd + "/KRAVOLT/KRAVOLT.EXE", "x");
  fs::copy_file(KV_STANDIN_BINARY, cd + "/Setup.exe");
  // Without a CD the prompt comes; Cancel starts nothing.
  ProcessResult r = launch("click 8001\nbox cancel\nstate\nclose\n");
  EXPECT_EQ(r.exit_status, 0) << r.err;
  EXPECT_FALSE(fs::exists(run.log));
  EXPECT_NE(r.out.find("button 8001 enabled"), std::string::npos) << r.out;
  // The folder mounted as a CD: its set-up starts in the launcher's folder; not installed, so the
  // launcher stays.
  launcher_write_file(run.mounts, "/dev/sda1 / ext4 rw 0 0\n/dev/sr0 " + cd + " iso9660 ro 0 0\n");
  r = launch("click 8001\ncwd\nclose\n");
  EXPECT_EQ(r.exit_status, 0) << r.err;
  EXPECT_EQ(log(), "started " + cd + "/Setup.exe\ncwd " + run_dir + "\n");
  EXPECT_NE(r.out.find("cwd " + run_dir), std::string::npos);
}

TEST_F(LauncherProcess, InstallGameFromTheCdsOwnFolder) {
  // Started on the CD, the set-up is looked for beside the launcher, then in the current folder.
  const std::string cd = dir + "/cdrom";
  fs::create_directories(cd);
  fs::copy_file(KV_STANDIN_BINARY, cd + "/SETUP.EXE");
  launcher_write_file(run.mounts, "/dev/sr0 " + cd + " iso9660 ro 0 0\n");
  run_dir = cd;
  ProcessResult r = launch("click 8001\nclose\n");
  EXPECT_EQ(r.exit_status, 0) << r.err;
  EXPECT_EQ(log(), "started " + cd + "/SETUP.EXE\ncwd " + cd + "\n");
}

TEST_F(LauncherProcess, WithoutADisplayItSaysWhyAndFails) {
  registry(install.c_str());
  const std::string display = getenv("DISPLAY") ? getenv("DISPLAY") : "";
  unsetenv("DISPLAY");
  unsetenv("WAYLAND_DISPLAY");
  ProcessResult r = launch("close\n");
  setenv("DISPLAY", display.c_str(), 1);
  EXPECT_NE(r.exit_status, 0);
  EXPECT_NE(r.err.find("no display"), std::string::npos) << r.err;
}

}  // namespace
