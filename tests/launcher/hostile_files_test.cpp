// The launcher's own files when something other than a file stands in their place: a FIFO or a
// folder at the registry file's or a string table's name is read as a missing file, at once.
#include <grp.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "core/base/ff.h"
#include "launcher/launcher.h"
#include "platform/launcher/plat_strings.h"
#include "platform/plat_files.h"
#include "tests/launcher/launcher_test_support.h"
#include "tests/support/child.h"

namespace {

TEST(LauncherHostileFiles, NoFileStandInBlocksTheLauncher) {
  const std::string dir = launcher_temp_dir();
  ASSERT_EQ(mkfifo((dir + "/fifo").c_str(), 0600), 0);
  std::filesystem::create_directories(dir + "/folder");
  for (const char *name : {"fifo", "folder"}) {
    const std::string path = dir + "/" + name;
    setenv("KRAVOLT_REGISTRY", path.c_str(), 1);
    EXPECT_EQ(run_in_child([] {
                char out[LAUNCHER_PATH_SIZE] = {};
                return read_app_path_value("kravolt.exe", "Path", out) == 0 ? 7 : 1;
              }),
              7)
        << "registry file: " << name;
    EXPECT_EQ(run_in_child([&] {
                sPlatStrings *t = plat_strings_load(path.c_str());
                return t ? 1 : 7;
              }),
              7)
        << "string table: " << name;
  }
  setenv("KRAVOLT_REGISTRY", "/nonexistent/kravolt-registry", 1);
}

// lang.dat in the install folder: a FIFO or a folder there is no language file, so the launcher
// chooses as it does with none (by the locale) without waiting for a writer.
TEST(LauncherHostileFiles, NoStandInForTheLanguageFileBlocksTheStart) {
  const std::string none = launcher_temp_dir();
  for (const char *kind : {"fifo", "folder"}) {
    const std::string dir = launcher_temp_dir();
    const std::string path = dir + "/lang.dat";
    if (std::string(kind) == "fifo")
      ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
    else
      std::filesystem::create_directories(path);
    EXPECT_EQ(run_in_child([&] {
                if (chdir(none.c_str()) != 0) return 1;
                const char *without = launcher_choose_language();
                if (chdir(dir.c_str()) != 0) return 1;
                const char *with = launcher_choose_language();
                return with && without && std::string(with) == without ? 7 : 1;
              }),
              7)
        << kind;
  }
}

// A link planted at res.dat (either case of the name) is replaced by a plain file holding the
// settings line: the file it points at, outside the installation, is never written through.
TEST(LauncherHostileFiles, RESDATIsReplacedNotWrittenThroughAPlantedLink) {
  struct Case {
    const char *link;    // the name planted in the installation folder
    bool victim_exists;  // the link points at an existing file, else at a name not yet there
  };
  const Case cases[] = {{"res.dat", true}, {"RES.DAT", true}, {"res.dat", false}};
  for (const Case &c : cases) {
    const std::string dir = launcher_temp_dir();
    const std::string install = dir + "/install", victim = dir + "/victim";
    std::filesystem::create_directories(install);
    setenv("KRAVOLT_REGISTRY", (dir + "/registry").c_str(), 1);
    launcher_write_file(dir + "/registry", launcher_registry_text(install.c_str(), nullptr));
    if (c.victim_exists) launcher_write_file(victim, "precious");
    std::filesystem::create_symlink(victim, install + "/" + c.link);
    ff_init();
    display_settings = {8, 1, 1};
    write_display_settings();
    ff_shutdown();
    display_settings = {6, 0, 0};
    const std::string written = install + "/" + c.link;
    EXPECT_FALSE(std::filesystem::is_symlink(written)) << c.link;
    EXPECT_EQ(launcher_read_file(written), "8 W L\r\n") << c.link;
    if (c.victim_exists)
      EXPECT_EQ(launcher_read_file(victim), "precious") << c.link;
    else
      EXPECT_FALSE(std::filesystem::exists(victim)) << c.link;
    int entries = 0;
    for (const auto &e : std::filesystem::directory_iterator(install)) entries += e.exists() ? 1 : 0;
    EXPECT_EQ(entries, 1) << c.link << ": a temporary file was left";
  }
  setenv("KRAVOLT_REGISTRY", "/nonexistent/kravolt-registry", 1);
}

// A write cut short (here after three bytes, as a kill or a full disk would cut it) leaves the
// old RES.DAT whole: the new line goes to the disk beside it first.
TEST(LauncherHostileFiles, RESDATCutShortKeepsTheOldFile) {
  const std::string dir = launcher_temp_dir();
  const std::string install = dir + "/install";
  std::filesystem::create_directories(install);
  setenv("KRAVOLT_REGISTRY", (dir + "/registry").c_str(), 1);
  launcher_write_file(dir + "/registry", launcher_registry_text(install.c_str(), nullptr));
  launcher_write_file(install + "/RES.DAT", "2 W H\r\n");
  ff_init();
  display_settings = {8, 0, 1};
  plat_replace_fail_after = 3;
  write_display_settings();
  plat_replace_fail_after = -1;
  ff_shutdown();
  display_settings = {6, 0, 0};
  EXPECT_EQ(launcher_read_file(install + "/RES.DAT"), "2 W H\r\n");
  setenv("KRAVOLT_REGISTRY", "/nonexistent/kravolt-registry", 1);
}

// An install folder the player may not write, with a RES.DAT the player may: the settings go into
// that file in place, whole and cut to their length, and no temporary file is left. A RES.DAT the
// player may not write, a link or a FIFO at its name are refused there, without waiting, and
// nothing they point at is written. In a folder the player may write, a RES.DAT the player may
// not write stays as it is too, and one the player may is replaced. The player is an unprivileged
// user (the tests may run as root, which no folder's permissions stop); a RES.DAT that nobody may
// write stays as it is when root saves too, in either folder.
TEST(LauncherHostileFiles, AFolderThatTakesNoNewFileStillGetsItsRESDAT) {
  enum Stand { WRITABLE, READ_ONLY, LINK, FIFO };
  struct Case {
    const char *what;
    Stand stand;
    bool written;
    bool folder_writable = false;
    bool as_root = false;  // root saves (run only as root)
  };
  const Case cases[] = {
      {"a RES.DAT the player may write", WRITABLE, true},
      {"a RES.DAT the player may not write", READ_ONLY, false},
      {"a link to the player's file", LINK, false},
      {"a FIFO", FIFO, false},
      {"a RES.DAT the player may not write, in the player's folder", READ_ONLY, false, true},
      {"a RES.DAT the player may write, in the player's folder", WRITABLE, true, true},
      {"a RES.DAT nobody may write, saved by root", READ_ONLY, false, false, true},
      {"a RES.DAT nobody may write, in the player's folder, saved by root", READ_ONLY, false, true, true},
  };
  const bool root = ::geteuid() == 0;
  constexpr uid_t PLAYER = 65534;
  const std::string old_text = "1 F H\r\n# a longer line the player wrote by hand\r\n";
  for (const Case &c : cases) {
    if (c.as_root && !root) continue;
    SCOPED_TRACE(c.what);
    const std::string dir = launcher_temp_dir();
    const std::string install = dir + "/install", victim = dir + "/victim", res = install + "/RES.DAT";
    ASSERT_EQ(::chmod(dir.c_str(), 0755), 0);
    std::filesystem::create_directories(install);
    launcher_write_file(dir + "/registry", launcher_registry_text(install.c_str(), nullptr));
    launcher_write_file(victim, "precious");
    if (c.stand == LINK) std::filesystem::create_symlink(victim, res);
    ASSERT_EQ(c.stand != FIFO || mkfifo(res.c_str(), 0666) == 0, true);
    if (c.stand == WRITABLE || c.stand == READ_ONLY) launcher_write_file(res, old_text);
    ASSERT_EQ(c.stand != READ_ONLY || ::chmod(res.c_str(), 0444) == 0, true);
    // The player owns the files; the folder is the administrator's (as root) or read-only.
    if (root) {
      ASSERT_EQ(::chown(victim.c_str(), PLAYER, PLAYER), 0);
      ASSERT_EQ(c.stand == LINK || ::chown(res.c_str(), c.stand == READ_ONLY ? 0 : PLAYER, PLAYER) == 0,
                true);
    }
    ASSERT_EQ(root && c.folder_writable ? ::chown(install.c_str(), PLAYER, PLAYER) : 0, 0);
    ASSERT_EQ(::chmod(install.c_str(), root || c.folder_writable ? 0755 : 0555), 0);
    setenv("KRAVOLT_REGISTRY", (dir + "/registry").c_str(), 1);
    const int got = run_in_child([&] {
      if (root && !c.as_root &&
          (::setgroups(0, nullptr) != 0 || ::setgid(PLAYER) != 0 || ::setuid(PLAYER) != 0))
        return 1;
      ff_init();
      display_settings = {8, 1, 1};
      const int written = write_display_settings();
      ff_shutdown();
      return written == 0 ? 7 : 3;
    });
    ASSERT_EQ(::chmod(install.c_str(), 0755), 0);
    EXPECT_EQ(got, c.written ? 7 : 3) << (got == -1 ? "blocked" : "");
    const std::string expected = c.stand == WRITABLE ? "8 W L\r\n" : c.stand == READ_ONLY ? old_text : "";
    if (!expected.empty()) {
      EXPECT_EQ(launcher_read_file(res), expected);
    }
    EXPECT_EQ(std::filesystem::is_symlink(res), c.stand == LINK);
    EXPECT_EQ(std::filesystem::is_fifo(std::filesystem::symlink_status(res)), c.stand == FIFO);
    EXPECT_EQ(launcher_read_file(victim), "precious");
    int entries = 0;
    for (const auto &e : std::filesystem::directory_iterator(install))
      entries += e.exists() || e.is_symlink();
    EXPECT_EQ(entries, 1) << "a temporary file was left";
  }
  setenv("KRAVOLT_REGISTRY", "/nonexistent/kravolt-registry", 1);
}

}  // namespace

namespace {

// The launcher ends with status 0 under the leak checker whatever unwinder it uses: the toolkit's
// one-time allocations are suppressed by their library however short their recorded stack is.
// It runs as a player runs it, with the toolkit's accessibility bridge and settings back-end.
TEST(LauncherProcessLeaks, TheToolkitsAllocationsAreSuppressedUnderBothUnwinders) {
  for (const char *unwind : {"fast_unwind_on_malloc=1", "fast_unwind_on_malloc=0"}) {
    const std::string dir = launcher_temp_dir();
    LauncherRun run;
    run.registry = dir + "/registry";
    run.script = dir + "/script";
    run.log = dir + "/log";
    launcher_write_file(run.registry, launcher_registry_text(dir.c_str(), nullptr));
    launcher_write_file(run.script, "state\nclose\n");
    const char *before = std::getenv("ASAN_OPTIONS");
    const std::string saved = before ? before : "";
    setenv("ASAN_OPTIONS", (std::string("detect_leaks=1:") + unwind).c_str(), 1);
    unsetenv("NO_AT_BRIDGE");
    unsetenv("GSETTINGS_BACKEND");
    const ProcessResult r = launcher_run_program(dir, run);
    setenv("NO_AT_BRIDGE", "1", 1);
    setenv("GSETTINGS_BACKEND", "memory", 1);
    if (before)
      setenv("ASAN_OPTIONS", saved.c_str(), 1);
    else
      unsetenv("ASAN_OPTIONS");
    EXPECT_EQ(r.exit_status, 0) << unwind << "\n" << r.err;
    EXPECT_EQ(r.err.find("LeakSanitizer"), std::string::npos) << unwind << "\n" << r.err;
  }
}

}  // namespace
