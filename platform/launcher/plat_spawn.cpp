// posix_spawn, reaping, folders.
#include "platform/launcher/plat_spawn.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/plat_files.h"

extern char **environ;

namespace {

// The children this process started and has not reaped yet. Only they are reaped, so a caller's
// own waitpid on other children is left alone.
constexpr int MAX_CHILDREN = 64;
volatile sig_atomic_t children[MAX_CHILDREN];

void reap_children(int) {
  const int saved = errno;
  for (auto &c : children) {
    const pid_t pid = c;
    if (pid > 0 && waitpid(pid, nullptr, WNOHANG) == pid) c = 0;
  }
  errno = saved;
}

void remember(pid_t pid) {
  for (auto &c : children) {
    if (c == 0) {
      c = pid;
      return;
    }
  }
  // A full table: that child is left to be reaped when the launcher ends.
}

void install_reaper() {
  static bool done;
  if (done) return;
  done = true;
  struct sigaction sa = {};
  sa.sa_handler = reap_children;
  sa.sa_flags = SA_RESTART | SA_NOCLDSTOP;
  sigemptyset(&sa.sa_mask);
  sigaction(SIGCHLD, &sa, nullptr);
}

}  // namespace

int plat_spawn(const char *program, const std::vector<std::string> &args) {
  if (!program || program[0] != '/') return 0;
  install_reaper();
  reap_children(0);
  std::vector<char *> argv;
  std::vector<std::string> copy = args;
  if (copy.empty()) copy.emplace_back(program);
  for (std::string &a : copy) argv.push_back(a.data());
  argv.push_back(nullptr);
  // The child starts with default signal handling and an empty mask whatever the launcher set.
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t none, all;
  sigemptyset(&none);
  sigfillset(&all);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setsigdefault(&attr, &all);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  pid_t pid = 0;
  const int err = posix_spawn(&pid, program, nullptr, &attr, argv.data(), environ);
  posix_spawnattr_destroy(&attr);
  if (err != 0) return 0;
  remember(pid);
  reap_children(0);
  return 1;
}

std::vector<std::string> plat_split_command(const char *command) {
  std::vector<std::string> words;
  if (!command) return words;
  const char *p = command;
  for (;;) {
    while (*p == ' ' || *p == '\t') p++;
    if (!*p) break;
    std::string word;
    bool quoted = false;
    while (*p && (quoted || (*p != ' ' && *p != '\t'))) {
      if (*p == '"') {
        quoted = !quoted;
      } else {
        word += *p;
      }
      p++;
    }
    words.push_back(word);
  }
  return words;
}

int plat_set_current_dir(const char *path) {
  char disk[PLAT_PATH_MAX];
  if (!path || !plat_resolve_path(path, disk, sizeof disk, 0)) return 0;
  return chdir(disk) == 0;
}

int plat_find_in_dir(const char *dir, const char *name, char *out, int n) {
  if (!dir || !name) return 0;
  std::string joined = std::string(dir) + "/" + name;
  return plat_resolve_path(joined.c_str(), out, n, 0);
}
