// Shared by the launcher tests: temporary folders, the environment every run gets, registry
// files, and starting the real launcher with an input script.
#pragma once
#include <gtest/gtest.h>

#include <string>

#include "tests/support/process.h"

// A private runtime folder, no accessibility bus, settings in memory (main() calls it).
void launcher_test_environment();
// A new empty folder with a short path (removed when the program ends).
std::string launcher_temp_dir(const std::string &tag = "");
// Writes text to path (binary); reads a whole file ("" when missing).
void launcher_write_file(const std::string &path, const std::string &text);
std::string launcher_read_file(const std::string &path);
// The stand-in's log at path once it holds text (the start of its last line): the stand-in
// writes it after it starts, which may be well after the program that started it has ended.
// Fails the test naming the log and text when they do not come.
std::string launcher_wait_log(const std::string &path, const std::string &text);
// The registry text for an install folder (null: no App Paths entry) and an uninstall command
// (null: none).
std::string launcher_registry_text(const char *path, const char *uninstall);
// The folder the launcher program and its tables, picture and icon lie in.
std::string launcher_program_dir();

// The in-process window tests' set-up: a display, a scratch folder (dir) holding the installation
// folder (install), the registry file and an empty mounts list, the launcher's window state reset
// and the file layer started; tidied up after each test.
struct LauncherWindowFixture : testing::Test {
  std::string dir, install, before;
  std::string program_dir = launcher_program_dir();

  // install_under: the installation folder's path inside dir.
  void set_up(const char *install_under);
  void TearDown() override;
  // Opens the launcher window where the program opens it and shows it.
  void open_window();
};

// One run of the real launcher in folder cwd with a registry file, an input script, a stand-in
// log and, optionally, a mounts file; each run has a runtime folder of its own unless one is
// given. A GTK start under the sanitizers takes a second or two on a lightly loaded machine and
// much longer on a busy one: the time-out only catches a launcher that hangs.
struct LauncherRun {
  std::string registry, script, log, mounts, runtime;
};
ProcessResult launcher_run_program(const std::string &cwd, const LauncherRun &run, int timeout_ms = 180000);
