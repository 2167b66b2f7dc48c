// The fuzz targets' scratch folders: one per process, named after it; a run that crashed leaves
// its folder, and the next run sweeps the folders of processes that are gone, and nothing else.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "fuzz/fuzz_files.h"
#include "tests/files/files_fixture.h"

namespace {

namespace fs = std::filesystem;

// The id of a process that has ended (its child's slot reaped).
pid_t dead_pid() {
  const pid_t pid = fork();
  if (pid == 0) _exit(0);
  int status = 0;
  waitpid(pid, &status, 0);
  return pid;
}

// A child that lives until its pipe closes.
struct LiveChild {
  pid_t pid = -1;
  int fd = -1;
  LiveChild() {
    int p[2];
    if (pipe(p) != 0) return;
    pid = fork();
    if (pid == 0) {
      close(p[1]);
      char c;
      while (read(p[0], &c, 1) > 0) {
      }
      _exit(0);
    }
    close(p[0]);
    fd = p[1];
  }
  ~LiveChild() {
    if (fd >= 0) close(fd);
    int status = 0;
    if (pid > 0) waitpid(pid, &status, 0);
  }
};

std::string scratch_name(pid_t pid, const char *tail = "_AbC123") {
  return std::string(fuzz_scratch_prefix) + std::to_string(pid) + tail;
}

// In a forked child: makes the process's scratch folder, writes its path to fd, and then either
// ends by a crash (SIGKILL: no exit handler runs) or normally.
pid_t scratch_child(int fd, bool crash) {
  const pid_t pid = fork();
  if (pid == 0) {
    const std::string &d = fuzz_files_dir();
    if (write(fd, d.c_str(), d.size()) != ssize_t(d.size())) _exit(2);
    close(fd);
    if (crash) kill(getpid(), SIGKILL);
    _exit(0);
  }
  return pid;
}

std::string run_scratch_child(bool crash) {
  int p[2];
  if (pipe(p) != 0) return "";
  const pid_t pid = scratch_child(p[1], crash);
  close(p[1]);
  std::string path;
  char buf[512];
  for (ssize_t n; (n = read(p[0], buf, sizeof buf)) > 0;) path.append(buf, size_t(n));
  close(p[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  return path;
}

}  // namespace

// A crashed run's folder is gone once the next run has made its own; the next run's folder is
// its own and stays while it runs.
TEST(FuzzScratch, ACrashedRunsFolderGoesWithTheNextRun) {
  const std::string crashed = run_scratch_child(true);
  ASSERT_FALSE(crashed.empty());
  ASSERT_TRUE(fs::is_directory(crashed));
  const std::string next = run_scratch_child(false);
  ASSERT_FALSE(next.empty());
  EXPECT_NE(next, crashed);
  EXPECT_FALSE(fs::exists(crashed)) << crashed;
  // The second child ended without its exit handlers too (_exit).
  std::error_code ec;
  fs::remove_all(next, ec);
}

// Only folders named for a process that has ended go, with what they hold; folders of live
// processes (another fuzz run beside this one, this process), other names, plain files and links
// of the same names stay.
TEST(FuzzScratch, SweepTakesOnlyTheFoldersOfEndedProcesses) {
  const std::string base = temp_dir_new("scratch");
  ASSERT_FALSE(base.empty());
  const pid_t dead = dead_pid(), dead2 = dead_pid();
  LiveChild live;
  ASSERT_GT(live.pid, 0);
  const std::string outside = temp_dir_new("scratch_outside");
  std::ofstream(fs::path(outside) / "keep.txt") << "kept";
  struct Entry {
    std::string name;
    enum { FOLDER, FILE, LINK } kind;
    bool swept;
  };
  const Entry entries[] = {
      {scratch_name(dead), Entry::FOLDER, true},
      {scratch_name(dead2, "_zzzzzz"), Entry::FOLDER, true},
      {scratch_name(live.pid), Entry::FOLDER, false},
      {scratch_name(getpid()), Entry::FOLDER, false},
      {"kv_fuzz_files_AbC123", Entry::FOLDER, false},
      {scratch_name(dead, "_AbC1234"), Entry::FOLDER, false},
      {scratch_name(dead, "-AbC123"), Entry::FOLDER, false},
      {"kv_fuzz_files_0_AbC123", Entry::FOLDER, false},
      {"kv_fuzz_files_99999999999999999999_AbC123", Entry::FOLDER, false},
      {"other_" + std::to_string(dead) + "_AbC123", Entry::FOLDER, false},
      {scratch_name(dead, "_file00"), Entry::FILE, false},
      {scratch_name(dead, "_link00"), Entry::LINK, false},
  };
  for (const Entry &e : entries) {
    const fs::path p = fs::path(base) / e.name;
    if (e.kind == Entry::FOLDER) {
      fs::create_directories(p / "sub");
      std::ofstream(p / "sub" / "world.dat") << "x";
    } else if (e.kind == Entry::FILE) {
      std::ofstream(p) << "x";
    } else {
      fs::create_directory_symlink(outside, p);
    }
  }
  fuzz_sweep_scratch(base);
  for (const Entry &e : entries) {
    std::error_code ec;
    EXPECT_EQ(fs::exists(fs::symlink_status(fs::path(base) / e.name, ec)), !e.swept) << e.name;
  }
  EXPECT_TRUE(fs::exists(fs::path(outside) / "keep.txt"));
  std::error_code ec;
  fs::remove_all(base, ec);
  fs::remove_all(outside, ec);
}
