// Files a hostile user can plant: a link at the name a save writes first, and a FIFO, folder or
// device in place of a data file. Nothing is written through the link, and nothing blocks.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/plat_files.h"
#include "tests/support/child.h"

namespace fs = std::filesystem;

namespace {

std::string fresh_dir(const char *name) {
  const fs::path dir = fs::path(KV_BINARY_DIR) / "test-runs" / ("hostile-" + std::string(name));
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir.string();
}

std::string read_all(const std::string &path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

TEST(HostileFiles, ASaveNeverWritesThroughALinkPlantedBesideTheFile) {
  struct Case {
    const char *what;
    bool victim_exists;  // the link points at an existing file, else at a name not yet there
  };
  const Case cases[] = {{"link to a file", true}, {"dangling link", false}};
  for (const Case &c : cases) {
    const std::string dir = fresh_dir("replace");
    const std::string target = dir + "/tanksave.dat", victim = dir + "/victim";
    if (c.victim_exists) std::ofstream(victim) << "precious";
    std::ofstream(target) << "old";
    // The names a save might pick for its temporary file.
    for (const char *suffix : {".new", ".tmp", "~"}) fs::create_symlink(victim, target + suffix);
    ASSERT_EQ(plat_replace_file(target.c_str(), "fresh", 5), 1) << c.what;
    EXPECT_EQ(read_all(target), "fresh") << c.what;
    EXPECT_FALSE(fs::is_symlink(target)) << c.what;
    if (c.victim_exists)
      EXPECT_EQ(read_all(victim), "precious") << c.what;
    else
      EXPECT_FALSE(fs::exists(victim)) << c.what;
    int entries = 0;
    for (const auto &e : fs::directory_iterator(dir)) entries += e.is_symlink() ? 0 : 1;
    EXPECT_EQ(entries, c.victim_exists ? 2 : 1) << c.what << ": a temporary file was left";
  }
}

// What a save killed between writing its temporary file and the rename left behind goes with
// the next save of the same file that succeeds: only this user's regular files with exactly a
// temporary file's name. Anything else in the folder stays as it is.
TEST(HostileFiles, ASaveRemovesOnlyItsOwnStaleTemporaries) {
  enum Kind { PLAIN, FOLDER, LINK, OTHER_USERS };
  struct Case {
    const char *name;
    Kind kind;
    bool removed;
  };
  const Case cases[] = {
      {"tanksave.dat.a1b2c3d4", PLAIN, true},         // a temporary file a killed save left
      {"tanksave.dat.zzzzzzzz", PLAIN, true},         // another one
      {"tanksave.dat.a1b2c3d", PLAIN, false},         // seven letters
      {"tanksave.dat.a1b2c3d4e", PLAIN, false},       // nine
      {"tanksave.dat.A1B2C3D4", PLAIN, false},        // capitals: no temporary name has them
      {"tanksave.dat.a1b2-3d4", PLAIN, false},        // a dash neither
      {"tanksave.datxa1b2c3d4", PLAIN, false},        // no dot
      {"xtanksave.dat.a1b2c3d4", PLAIN, false},       // another file's
      {"netprefs.dat.a1b2c3d4", PLAIN, false},        // another file's
      {"tanksave.dat.folder00", FOLDER, false},       // a folder
      {"tanksave.dat.link0000", LINK, false},         // a link (to a file of ours)
      {"tanksave.dat.others00", OTHER_USERS, false},  // another user's file
  };
  const std::string dir = fresh_dir("stale");
  const std::string target = dir + "/tanksave.dat", victim = dir + "/victim";
  std::ofstream(target) << "old";
  std::ofstream(victim) << "precious";
  fs::create_directories(dir + "/sub");
  std::ofstream(dir + "/sub/tanksave.dat.a1b2c3d4") << "another folder's";
  bool chowned = false;
  for (const Case &c : cases) {
    const std::string path = dir + "/" + c.name;
    if (c.kind == FOLDER) fs::create_directories(path);
    if (c.kind == LINK) fs::create_symlink(victim, path);
    if (c.kind == PLAIN || c.kind == OTHER_USERS) std::ofstream(path) << "left";
    if (c.kind == OTHER_USERS) chowned = ::chown(path.c_str(), 65534, 65534) == 0;
  }
  ASSERT_EQ(plat_replace_file(target.c_str(), "fresh", 5), 1);
  EXPECT_EQ(read_all(target), "fresh");
  for (const Case &c : cases) {
    if (c.kind == OTHER_USERS && !chowned) continue;  // only root can give a file away
    EXPECT_EQ(!fs::exists(fs::symlink_status(dir + "/" + c.name)), c.removed) << c.name;
  }
  EXPECT_EQ(read_all(victim), "precious");
  EXPECT_EQ(read_all(dir + "/sub/tanksave.dat.a1b2c3d4"), "another folder's");
  // The pattern is that of the name on disk the save found: another spelling's stays.
  std::ofstream(dir + "/TANKSAVE.DAT.a1b2c3d4") << "left";
  ASSERT_EQ(plat_replace_file((dir + "/TANKSAVE.DAT").c_str(), "again", 5), 1);
  EXPECT_EQ(read_all(target), "again");
  EXPECT_TRUE(fs::exists(dir + "/TANKSAVE.DAT.a1b2c3d4"));
}

TEST(HostileFiles, OnlyARegularFileOpensAndNothingWaits) {
  const std::string dir = fresh_dir("open");
  ASSERT_EQ(mkfifo((dir + "/fifo.dat").c_str(), 0600), 0);
  fs::create_directories(dir + "/folder.dat");
  std::ofstream(dir + "/plain.dat") << "data";
  fs::create_symlink(dir + "/plain.dat", dir + "/link.dat");
  struct Case {
    const char *path;  // game path (any case, "\" separators)
    const char *mode;
    bool opens;
  };
  const std::string d = dir + "\\";
  const Case cases[] = {
      {"FIFO.DAT", "rb", false}, {"fifo.dat", "r", false},    {"fifo.dat", "wb", false},
      {"fifo.dat", "a+", false}, {"folder.dat", "rb", false}, {"folder.dat", "wb", false},
      {"PLAIN.DAT", "rb", true}, {"link.dat", "rb", true},    {"plain.dat", "a", true},
  };
  for (const Case &c : cases) {
    const std::string path = d + c.path;
    const int got = run_in_child([&] {
      std::FILE *f = plat_fopen(path.c_str(), c.mode);
      if (f) std::fclose(f);
      return f ? 1 : 0;
    });
    EXPECT_EQ(got, c.opens ? 1 : 0) << c.path << " " << c.mode << (got == -1 ? ": blocked" : "");
  }
  // Nothing opened for writing cut the regular file short or changed the FIFO into a file.
  EXPECT_EQ(read_all(dir + "/plain.dat"), "data");
  EXPECT_TRUE(fs::is_fifo(dir + "/fifo.dat"));
  // A device is no data file either.
  EXPECT_EQ(run_in_child([] { return plat_fopen_regular("/dev/zero", "rb") ? 1 : 0; }), 0);
  // Writing a regular file still cuts it short.
  {
    std::FILE *f = plat_fopen((d + "plain.dat").c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fputs("x", f);
    std::fclose(f);
  }
  EXPECT_EQ(read_all(dir + "/plain.dat"), "x");
}

}  // namespace
