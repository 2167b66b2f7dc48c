// The single-instance lock against files and folders another user may plant: without a runtime
// folder the lock lives in a private folder of this user's own, and no lock file is opened through
// a link; a planted file can neither stop this user's programs nor make them write elsewhere.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "platform/plat_window.h"
#include "tests/support/child.h"

namespace fs = std::filesystem;

namespace {

struct LockTest : testing::Test {
  std::string dir, title;
  std::string saved_runtime, saved_tmp;
  bool had_runtime = false, had_tmp = false;
  void SetUp() override {
    // A folder per test: ctest runs them side by side.
    const fs::path d =
        fs::path(KV_BINARY_DIR) / "test-runs" /
        ("hostile-lock-" + std::string(testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::remove_all(d);
    fs::create_directories(d);
    dir = d.string();
    title = "HostileLock" + std::to_string(getpid());
    if (const char *r = getenv("XDG_RUNTIME_DIR")) saved_runtime = r, had_runtime = true;
    if (const char *t = getenv("TMPDIR")) saved_tmp = t, had_tmp = true;
  }
  void TearDown() override {
    if (had_runtime)
      setenv("XDG_RUNTIME_DIR", saved_runtime.c_str(), 1);
    else
      unsetenv("XDG_RUNTIME_DIR");
    if (had_tmp)
      setenv("TMPDIR", saved_tmp.c_str(), 1);
    else
      unsetenv("TMPDIR");
    fs::remove_all(dir);
  }
  std::string own_folder() const { return dir + "/kravolt-" + std::to_string(getuid()); }
};

// Another user's game holding a lock at the shared temporary folder's old name does not stop
// this user's launcher or game; the lock goes to this user's own private folder.
TEST_F(LockTest, ALockInTheSharedTemporaryFolderStopsNobody) {
  const std::string planted = "/tmp/kravolt-instance-" + title + ".lock";
  const int other = open(planted.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  ASSERT_GE(other, 0);
  ASSERT_EQ(flock(other, LOCK_EX | LOCK_NB), 0);
  unsetenv("XDG_RUNTIME_DIR");
  setenv("TMPDIR", dir.c_str(), 1);
  EXPECT_EQ(plat_instance_held(title.c_str()), 0);
  EXPECT_EQ(run_in_child([&] { return plat_instance_lock(title.c_str()); }), 1);
  close(other);
  unlink(planted.c_str());
  struct stat st;
  ASSERT_EQ(lstat(own_folder().c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  EXPECT_EQ(st.st_mode & 0777, 0700u);
}

// A lock taken in the own folder is seen as held by the next program.
TEST_F(LockTest, TheOwnFolderLockIsHeld) {
  unsetenv("XDG_RUNTIME_DIR");
  setenv("TMPDIR", dir.c_str(), 1);
  // The child takes the lock and holds it until the pipe closes.
  int ready[2], release[2];
  ASSERT_EQ(pipe(ready), 0);
  ASSERT_EQ(pipe(release), 0);
  const pid_t pid = fork();
  if (pid == 0) {
    close(ready[0]);
    close(release[1]);
    const char c = plat_instance_lock(title.c_str()) ? 'y' : 'n';
    if (write(ready[1], &c, 1) != 1) _exit(2);
    char x;
    while (read(release[0], &x, 1) > 0) {
    }
    _exit(0);
  }
  close(ready[1]);
  close(release[0]);
  char c = 0;
  ASSERT_EQ(read(ready[0], &c, 1), 1);
  EXPECT_EQ(c, 'y');
  EXPECT_EQ(plat_instance_held(title.c_str()), 1);
  close(release[1]);
  waitpid(pid, nullptr, 0);
  close(ready[0]);
  EXPECT_EQ(plat_instance_held(title.c_str()), 0);
}

// Folders and lock files planted as links, or a folder others may write to, give no lock (the
// programs run) and nothing is created where they point.
TEST_F(LockTest, PlantedLinksAndOpenFoldersGiveNoLock) {
  struct Case {
    const char *what;
    bool runtime;  // XDG_RUNTIME_DIR set to the test folder
  };
  const Case cases[] = {
      {"own folder is a link", false},
      {"own folder open to all", false},
      {"lock file is a link", true},
      {"lock file is a link in the own folder", false},
  };
  for (const Case &c : cases) {
    fs::remove_all(dir);
    fs::create_directories(dir + "/elsewhere");
    const std::string victim = dir + "/elsewhere/victim";
    const std::string lock_name = "/kravolt-instance-" + title + ".lock";
    const std::string what = c.what;
    if (what == "own folder is a link") {
      fs::create_symlink(dir + "/elsewhere", own_folder());
    } else if (what == "own folder open to all") {
      fs::create_directories(own_folder());
      chmod(own_folder().c_str(), 0777);
    } else if (what == "lock file is a link") {
      fs::create_symlink(victim, dir + lock_name);
    } else {
      fs::create_directories(own_folder());
      chmod(own_folder().c_str(), 0700);
      fs::create_symlink(victim, own_folder() + lock_name);
    }
    if (c.runtime)
      setenv("XDG_RUNTIME_DIR", dir.c_str(), 1);
    else
      unsetenv("XDG_RUNTIME_DIR");
    setenv("TMPDIR", dir.c_str(), 1);
    EXPECT_EQ(run_in_child([&] { return plat_instance_lock(title.c_str()); }), 1) << c.what;
    EXPECT_EQ(plat_instance_held(title.c_str()), 0) << c.what;
    EXPECT_FALSE(fs::exists(victim)) << c.what;
    EXPECT_FALSE(fs::exists(dir + "/elsewhere" + lock_name)) << c.what;
  }
}

}  // namespace
