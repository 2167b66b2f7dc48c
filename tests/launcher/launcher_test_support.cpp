/*
 * Helpers for the launcher tests: setting the process environment, making short temporary folders,
 * whole-file reads and writes, building registry text, the in-process window fixture, and running
 * the launcher binary as a child process. Environment variables are process-wide, so each helper
 * that sets KRAVOLT_REGISTRY or another variable changes what later in-process code and later
 * children see. The fixture's set_up must run before open_window, and TearDown undoes set_up's
 * changes, restoring the saved working folder last.
 */
#include "tests/launcher/launcher_test_support.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "core/base/ff.h"
#include "launcher/launcher.h"
#include "platform/gtk/plat_ui.h"
#include "platform/launcher/plat_drives.h"
#include "platform/launcher/plat_strings.h"
#include "tests/support/temp_dir.h"
#include "tests/support/wait_until.h"

namespace fs = std::filesystem;

namespace {

// Short paths: registry values hold at most 127 characters.
std::string make_temp_dir() { return temp_dir_new("l", "/tmp"); }

}  // namespace

// Each call gets a fresh runtime folder; the UI script and mounts variables are unset so none
// carried over from the calling shell reach the launcher.
void launcher_test_environment() {
  setenv("XDG_RUNTIME_DIR", make_temp_dir().c_str(), 1);
  setenv("NO_AT_BRIDGE", "1", 1);
  setenv("GSETTINGS_BACKEND", "memory", 1);
  setenv("GDK_BACKEND", "x11", 1);
  unsetenv("KRAVOLT_UI_SCRIPT");
  unsetenv("KRAVOLT_MOUNTS");
  // A registry nobody wrote: tests that need one name their own.
  setenv("KRAVOLT_REGISTRY", "/nonexistent/kravolt-registry", 1);
}

// The tag is ignored: every folder is made under /tmp with the prefix "l".
std::string launcher_temp_dir(const std::string &tag) {
  (void)tag;
  return make_temp_dir();
}

// Creates or truncates the file and writes the text unchanged, with no line-ending translation; a
// failed open writes nothing and reports nothing.
void launcher_write_file(const std::string &path, const std::string &text) {
  std::ofstream(path, std::ios::binary) << text;
}

// A file that cannot be opened yields an empty string.
std::string launcher_read_file(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Rereads the whole log on each poll and returns the last read once it holds text; what names the
// log and text for wait_until's failure message.
std::string launcher_wait_log(const std::string &path, const std::string &text) {
  const std::string what = "the stand-in's log " + path + " to hold \"" + text + "\"";
  std::string log;
  wait_until(what.c_str(), [&] { return (log = launcher_read_file(path)).find(text) != std::string::npos; });
  return log;
}

// Sections are appended after the header line in a fixed order, App Paths then Uninstall; a null
// argument skips its section, so two nulls give the header alone.
std::string launcher_registry_text(const char *path, const char *uninstall) {
  std::string t = "# Kravolt's registry entries\n";
  if (path)
    t += std::string(
             "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App "
             "Paths\\kravolt.exe]\nPath=") +
         path + "\n";
  if (uninstall)
    t += std::string(
             "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Kravolt]\n"
             "UninstallString=") +
         uninstall + "\n";
  return t;
}

// The display is asserted first, and a failed ASSERT leaves the rest undone. launcher_instance
// points into this fixture's own program_dir string, and ff_init runs last, after the globals are
// reset.
void LauncherWindowFixture::set_up(const char *install_under) {
  ASSERT_EQ(plat_ui_init(), 1) << "no display";
  before = fs::current_path().string();
  dir = launcher_temp_dir();
  install = dir + "/" + install_under;
  fs::create_directories(install);
  setenv("KRAVOLT_REGISTRY", (dir + "/registry").c_str(), 1);
  plat_drives_set_mounts_file((dir + "/mounts").c_str());
  launcher_write_file(dir + "/mounts", "");
  lang_library = nullptr;
  launcher_instance = program_dir.c_str();
  game_cd_root = nullptr;
  launcher_window_reset_for_tests();
  ff_init();
}

// ff_shutdown is called only when launcher_closed is unset; the working folder saved by set_up is
// restored last.
void LauncherWindowFixture::TearDown() {
  if (launcher_window) plat_ui_destroy_window(launcher_window);
  launcher_window = nullptr;
  if (!launcher_closed) ff_shutdown();
  launcher_window_reset_for_tests();
  plat_ui_test_set_screen_size(0, 0);
  plat_drives_set_mounts_file(nullptr);
  plat_strings_free(lang_library);
  lang_library = nullptr;
  fs::current_path(before);
}

// One UI iteration after showing lets the window appear before the test goes on.
void LauncherWindowFixture::open_window() {
  launcher_window =
      plat_ui_create_window("Kravolt Startup", nullptr, 325, 515, 320, 490, launcher_window_proc);
  ASSERT_NE(launcher_window, nullptr);
  plat_ui_show_window(launcher_window);
  plat_ui_test_iterate();
}

// Taken from the folder of the compiled-in launcher binary path.
std::string launcher_program_dir() { return fs::path(KV_LAUNCHER_BINARY).parent_path().string(); }

// An empty runtime gets a fresh folder and empty mounts unsets the variable; leak suppressions
// come from the source tree. Only the script variable is unset after the run, so the others stay
// set for later code.
ProcessResult launcher_run_program(const std::string &cwd, const LauncherRun &run, int timeout_ms) {
  std::string runtime = run.runtime;
  if (runtime.empty()) {
    runtime = make_temp_dir();
  }
  setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
  setenv("KRAVOLT_REGISTRY", run.registry.c_str(), 1);
  setenv("KRAVOLT_UI_SCRIPT", run.script.c_str(), 1);
  setenv("KRAVOLT_STANDIN_LOG", run.log.c_str(), 1);
  if (run.mounts.empty()) {
    unsetenv("KRAVOLT_MOUNTS");
  } else {
    setenv("KRAVOLT_MOUNTS", run.mounts.c_str(), 1);
  }
  setenv("LSAN_OPTIONS",
         (std::string("suppressions=") + KV_SOURCE_DIR + "/tools/lsan.supp:print_suppressions=0").c_str(), 1);
  ProcessResult r = run_process({KV_LAUNCHER_BINARY}, cwd, -1, timeout_ms);
  unsetenv("KRAVOLT_UI_SCRIPT");
  return r;
}
