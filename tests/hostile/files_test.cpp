// Files a hostile user can plant: a link at the name a save writes first, and a FIFO, folder or
// device in place of a data file. Nothing is written through the link, and nothing blocks. And
// what a save may remove beside its file, two processes saving one file at once, and a save file
// the player may not write.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "core/base/ff.h"
#include "frontend/net/net.h"
#include "frontend/net/net_prefs.h"
#include "game/settings.h"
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
// the next save of the same file that succeeds: only this user's regular files of the temporary
// form, whose writer is gone and which are older than ten minutes. The player's backups beside
// the file, every other name, and the temporaries of a live writer or a fresh one stay.
TEST(HostileFiles, ASaveRemovesOnlyItsOwnStaleTemporaries) {
  // A writer that is still running, and one that is gone.
  int hold[2];
  ASSERT_EQ(::pipe(hold), 0);
  const pid_t live = fork();
  if (live == 0) {
    char c;
    ::close(hold[1]);
    _exit(::read(hold[0], &c, 1) < 0 ? 1 : 0);
  }
  ::close(hold[0]);
  const pid_t gone = fork();
  if (gone == 0) _exit(0);
  ASSERT_GT(live, 0);
  ASSERT_GT(gone, 0);
  ASSERT_EQ(waitpid(gone, nullptr, 0), gone);
  const std::string L = std::to_string(live), G = std::to_string(gone);
  enum Kind { PLAIN, FOLDER, LINK, OTHER_USERS };
  struct Case {
    std::string name;
    Kind kind;
    bool old;  // last written an hour ago, else just now
    bool removed;
  };
  const Case cases[] = {
      // The player's own backups and copies.
      {"tanksave.dat.20261215", PLAIN, true, false},
      {"tanksave.dat.original", PLAIN, true, false},
      {"tanksave.dat.backup01", PLAIN, true, false},
      {"tanksave.dat.bak", PLAIN, true, false},
      {"tanksave.dat.2026-12-15", PLAIN, true, false},
      {"tanksave.dat~", PLAIN, true, false},
      {"Copy of tanksave.dat", PLAIN, true, false},
      // A temporary of the earlier form that a killed save left: it stays.
      {"tanksave.dat.a1b2c3d4", PLAIN, true, false},
      // The temporary form, of a writer that is gone, an hour old: removed.
      {".tanksave.dat.kvtmp." + G + ".a1b2c3d4", PLAIN, true, true},
      {".tanksave.dat.kvtmp." + G + ".zzzz9999", PLAIN, true, true},
      // A fresh one of a gone writer, and an old one of a live writer.
      {".tanksave.dat.kvtmp." + G + ".fresh000", PLAIN, false, false},
      {".tanksave.dat.kvtmp." + L + ".a1b2c3d4", PLAIN, true, false},
      // Near the form but not of it.
      {".tanksave.dat.kvtmp." + G + ".a1b2c3d", PLAIN, true, false},    // seven letters
      {".tanksave.dat.kvtmp." + G + ".a1b2c3d4e", PLAIN, true, false},  // nine
      {".tanksave.dat.kvtmp." + G + ".A1B2C3D4", PLAIN, true, false},   // capitals
      {".tanksave.dat.kvtmp.0" + G + ".a1b2c3d4", PLAIN, true, false},  // a leading zero
      {".tanksave.dat.kvtmp..a1b2c3d4", PLAIN, true, false},            // no writer
      {".tanksave.dat.kvtmp.x" + G + ".a1b2c3d4", PLAIN, true, false},  // not a number
      {"tanksave.dat.kvtmp." + G + ".a1b2c3d4", PLAIN, true, false},    // not hidden
      {".tanksave.dat.kvtmp." + G + "a1b2c3d4", PLAIN, true, false},    // no dot
      {".netprefs.dat.kvtmp." + G + ".a1b2c3d4", PLAIN, true, false},   // another file's
      {".xtanksave.dat.kvtmp." + G + ".a1b2c3d4", PLAIN, true, false},  // another file's
      // The form, but a folder, a link (to a file of ours) and another user's file.
      {".tanksave.dat.kvtmp." + G + ".folder00", FOLDER, true, false},
      {".tanksave.dat.kvtmp." + G + ".link0000", LINK, true, false},
      {".tanksave.dat.kvtmp." + G + ".others00", OTHER_USERS, true, false},
  };
  const std::string dir = fresh_dir("stale");
  const std::string target = dir + "/tanksave.dat", victim = dir + "/victim";
  std::ofstream(target) << "old";
  std::ofstream(victim) << "precious";
  const std::string sub = dir + "/sub/.tanksave.dat.kvtmp." + G + ".a1b2c3d4";
  fs::create_directories(dir + "/sub");
  std::ofstream(sub) << "another folder's";
  const auto age = [](const std::string &path) {
    const timespec hour_ago = {std::time(nullptr) - 3600, 0};
    const timespec times[2] = {hour_ago, hour_ago};
    return ::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW) == 0;
  };
  ASSERT_TRUE(age(sub));
  bool chowned = false;
  for (const Case &c : cases) {
    const std::string path = dir + "/" + c.name;
    if (c.kind == FOLDER) fs::create_directories(path);
    if (c.kind == LINK) fs::create_symlink(victim, path);
    if (c.kind == PLAIN || c.kind == OTHER_USERS) std::ofstream(path) << "left";
    if (c.kind == OTHER_USERS) chowned = ::chown(path.c_str(), 65534, 65534) == 0;
    if (c.old) {
      ASSERT_TRUE(age(path)) << c.name;
    }
  }
  ASSERT_EQ(plat_replace_file(target.c_str(), "fresh", 5), 1);
  EXPECT_EQ(read_all(target), "fresh");
  for (const Case &c : cases) {
    if (c.kind == OTHER_USERS && !chowned) continue;  // only root can give a file away
    const std::string path = dir + "/" + c.name;
    EXPECT_EQ(!fs::exists(fs::symlink_status(path)), c.removed) << c.name;
    if (!c.removed && c.kind == PLAIN) {
      EXPECT_EQ(read_all(path), "left") << c.name;
    }
  }
  EXPECT_EQ(read_all(victim), "precious");
  EXPECT_EQ(read_all(sub), "another folder's");
  // The pattern is that of the name on disk the save found: another spelling's stays.
  const std::string other = dir + "/.TANKSAVE.DAT.kvtmp." + G + ".a1b2c3d4";
  std::ofstream(other) << "left";
  ASSERT_TRUE(age(other));
  ASSERT_EQ(plat_replace_file((dir + "/TANKSAVE.DAT").c_str(), "again", 5), 1);
  EXPECT_EQ(read_all(target), "again");
  EXPECT_TRUE(fs::exists(other));
  // Once the live writer is gone too, its old temporary goes with the next save.
  ::close(hold[1]);
  ASSERT_EQ(waitpid(live, nullptr, 0), live);
  ASSERT_EQ(plat_replace_file(target.c_str(), "third", 5), 1);
  EXPECT_FALSE(fs::exists(dir + "/.tanksave.dat.kvtmp." + L + ".a1b2c3d4"));
}

// Two processes saving one file at the same moment, over and over (two copies of the game in
// one folder), while a third reads it: every save succeeds, every read finds one whole version,
// and no temporary file is left.
TEST(HostileFiles, TwoProcessesSavingOneFileAtOnceBothSucceed) {
  constexpr int SAVES = 200;
  constexpr size_t SIZE = 4984;  // a settings file's size
  const std::string dir = fresh_dir("together");
  const std::string target = dir + "/tanksave.dat";
  // A version: its writer and number in the first line, then bytes that follow from them.
  const auto version = [](int writer, int n) {
    std::string v(SIZE, '\0');
    const int head = std::snprintf(v.data(), SIZE, "writer %d save %04d\n", writer, n);
    for (size_t i = static_cast<size_t>(head); i < SIZE; i++)
      v[i] = static_cast<char>((writer * 131 + n * 7 + static_cast<int>(i)) & 0xFF);
    return v;
  };
  const auto whole = [&](const std::string &got) {
    int writer = -1, n = -1;
    if (got.size() != SIZE || std::sscanf(got.c_str(), "writer %d save %d", &writer, &n) != 2) return false;
    return got == version(writer, n);
  };
  {
    const std::string first = version(0, 0);
    ASSERT_EQ(plat_replace_file(target.c_str(), first.data(), first.size()), 1);
  }
  int go[2], stop[2], report[2];
  ASSERT_EQ(::pipe(go), 0);
  ASSERT_EQ(::pipe(stop), 0);
  ASSERT_EQ(::pipe(report), 0);
  // Each writer waits for the start, then saves its versions; its exit status is its failures.
  pid_t writers[2];
  for (int w = 0; w < 2; w++) {
    writers[w] = fork();
    if (writers[w] == 0) {
      char c;
      ::close(go[1]);
      if (::read(go[0], &c, 1) != 0) _exit(255);
      int failed = 0;
      for (int n = 1; n <= SAVES; n++) {
        const std::string v = version(w + 1, n);
        if (!plat_replace_file(target.c_str(), v.data(), v.size())) failed++;
      }
      _exit(failed > 250 ? 250 : failed);
    }
    ASSERT_GT(writers[w], 0);
  }
  // The reader reads until told to stop, then reports how many reads it made and how many were
  // not one whole version.
  const pid_t reader = fork();
  if (reader == 0) {
    char c;
    ::close(go[1]);
    ::close(stop[1]);
    if (::read(go[0], &c, 1) != 0) _exit(255);
    ::fcntl(stop[0], F_SETFL, O_NONBLOCK);
    long counts[2] = {0, 0};
    while (::read(stop[0], &c, 1) < 0 && errno == EAGAIN) {
      counts[0]++;
      if (!whole(read_all(target))) counts[1]++;
    }
    _exit(::write(report[1], counts, sizeof counts) == sizeof counts ? 0 : 1);
  }
  ASSERT_GT(reader, 0);
  ::close(go[0]);
  ::close(go[1]);  // the start
  ::close(stop[0]);
  int failed[2] = {-1, -1};
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(100);
  for (int w = 0; w < 2; w++) {
    int status = 0;
    while (waitpid(writers[w], &status, WNOHANG) == 0) {
      if (std::chrono::steady_clock::now() > until) {
        kill(writers[w], SIGKILL);
        waitpid(writers[w], &status, 0);
        break;
      }
      usleep(5000);
    }
    failed[w] = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  ::close(stop[1]);  // the reader's end
  int status = 0;
  ASSERT_EQ(waitpid(reader, &status, 0), reader);
  long counts[2] = {-1, -1};
  ASSERT_EQ(::read(report[0], counts, sizeof counts), static_cast<ssize_t>(sizeof counts));
  ::close(report[0]);
  ::close(report[1]);
  EXPECT_EQ(failed[0], 0) << "saves of the first writer that failed";
  EXPECT_EQ(failed[1], 0) << "saves of the second writer that failed";
  EXPECT_GT(counts[0], 0) << "the reader read nothing";
  EXPECT_EQ(counts[1], 0) << "reads of " << counts[0] << " that found no whole version";
  EXPECT_TRUE(whole(read_all(target)));
  int entries = 0;
  for (const auto &e : fs::directory_iterator(dir)) entries += e.exists() ? 1 : 0;
  EXPECT_EQ(entries, 1) << "a temporary file was left";
}

// A save file the player may not write, in a folder the player may: the save is refused with
// EACCES and the file keeps its bytes and its permissions; one the player may write is replaced
// whole and keeps its permissions (0600 stays 0600), and a new one gets a new file's. Each of the
// three save files, through the save that writes it (RES.DAT through the replacement the
// launcher's save makes, which the launcher's own tests run). The player is an unprivileged user:
// root may open any file for writing, yet a file that has no write permission for anyone stays as
// it is when root saves too, and one that root replaces keeps its owner. The temporary file that
// becomes the save is never, not even before its permissions are set, open to someone whom the
// file it replaces shuts out.
TEST(HostileFiles, ASaveLeavesAFileThePlayerMayNotWrite) {
  enum Save { RES_DAT, NETPREFS, TANKSAVE };
  struct Case {
    const char *name;
    Save save;
    mode_t mode;  // 0: no file at the name
    bool replaced;
    bool as_root = false;  // saved by root, the files the player's (run only as root)
  };
  const Case cases[] = {
      {"RES.DAT", RES_DAT, 0444, false},
      {"RES.DAT", RES_DAT, 0644, true},
      {"NETPREFS.DAT", NETPREFS, 0444, false},
      {"NETPREFS.DAT", NETPREFS, 0644, true},
      {"tanksave.dat", TANKSAVE, 0444, false},
      {"tanksave.dat", TANKSAVE, 0400, false},
      {"tanksave.dat", TANKSAVE, 0644, true},
      {"tanksave.dat", TANKSAVE, 0200, true},
      {"tanksave.dat", TANKSAVE, 0600, true},
      {"NETPREFS.DAT", NETPREFS, 0600, true},
      {"RES.DAT", RES_DAT, 0640, true},
      {"tanksave.dat", TANKSAVE, 0, true},
      {"NETPREFS.DAT", NETPREFS, 0, true},
      {"tanksave.dat", TANKSAVE, 0444, false, true},
      {"NETPREFS.DAT", NETPREFS, 0444, false, true},
      {"RES.DAT", RES_DAT, 0400, false, true},
      {"tanksave.dat", TANKSAVE, 0600, true, true},
      {"NETPREFS.DAT", NETPREFS, 0644, true, true},
  };
  const bool root = ::geteuid() == 0;
  constexpr uid_t PLAYER = 65534;
  const std::string old_bytes = "the player's own\n";
  for (const Case &c : cases) {
    if (c.as_root && !root) continue;
    SCOPED_TRACE(::testing::Message()
                 << c.name << " mode " << std::oct << c.mode << (c.as_root ? " saved by root" : ""));
    const std::string dir = fresh_dir("readonly"), path = dir + "/" + c.name;
    if (c.mode) {
      std::ofstream(path, std::ios::binary) << old_bytes;
      ASSERT_EQ(::chmod(path.c_str(), c.mode), 0);
    }
    if (root) {
      ASSERT_EQ(::chown(dir.c_str(), PLAYER, PLAYER), 0);
      ASSERT_EQ(!c.mode || ::chown(path.c_str(), PLAYER, PLAYER) == 0, true);
    }
    // The child saves as the player (or root) in the folder: 7 refused with EACCES, 8 saved, 9 the
    // temporary file was created open to someone the file it replaces shuts out, else 1.
    static mode_t temp_mode;
    temp_mode = 0;
    const int got = run_in_child([&] {
      plat_replace_temp_hook = [](const char *temp) {
        struct stat t;
        temp_mode = ::lstat(temp, &t) == 0 ? t.st_mode & 07777 : 07777;
      };
      if (root && !c.as_root &&
          (::setgroups(0, nullptr) != 0 || ::setgid(PLAYER) != 0 || ::setuid(PLAYER) != 0))
        return 1;
      if (::chdir(dir.c_str()) != 0) return 1;
      ::umask(022);
      ff_cwd_dir = nullptr;  // the saves write in the current folder
      errno = 0;
      int saved = 0;
      if (c.save == RES_DAT) saved = plat_replace_file(c.name, "3 W H\r\n", 7) ? 0 : -1;
      if (c.save == NETPREFS) {
        netprefs_defaults();
        std::snprintf(netpref_player_name, sizeof netpref_player_name, "Saved");
        saved = save_netprefs();
      }
      if (c.save == TANKSAVE) {
        settings_writable = 1;
        saved = save_settings();
      }
      const mode_t allowed = c.mode ? c.mode : 0644;
      if (temp_mode & 077 & ~allowed) return 9;
      return saved == 0 ? 8 : errno == EACCES ? 7 : 1;
    });
    EXPECT_EQ(got, c.replaced ? 8 : 7) << "7 refused, 8 saved, 9 the temporary was more open than the file";
    struct stat st;
    ASSERT_EQ(::lstat(path.c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(st.st_mode & 07777, c.mode ? c.mode : 0644);
    if (root && c.mode) {
      EXPECT_EQ(st.st_uid, PLAYER);
      EXPECT_EQ(st.st_gid, PLAYER);
    }
    ASSERT_EQ(::chmod(path.c_str(), 0644), 0);
    const std::string now = read_all(path);
    if (!c.replaced) {
      EXPECT_EQ(now, old_bytes);
    } else if (c.save == RES_DAT) {
      EXPECT_EQ(now, "3 W H\r\n");
    } else if (c.save == NETPREFS) {
      EXPECT_NE(now.find("PLAYER_NAME \"Saved\""), std::string::npos) << now;
    } else {
      EXPECT_EQ(now.size(), static_cast<size_t>(SETTINGS_FILE_SIZE));
    }
    int entries = 0;
    for (const auto &e : fs::directory_iterator(dir)) entries += e.exists() ? 1 : 0;
    EXPECT_EQ(entries, 1) << "a temporary file was left";
  }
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
