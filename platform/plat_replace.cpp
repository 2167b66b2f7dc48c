// Crash-safe replacement of a small file: temporary file, fsync, rename, fsync of the folder.
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <random>
#include <string>
#include <vector>

#include "platform/plat_files.h"

long plat_replace_fail_after = -1;
void (*plat_replace_temp_hook)(const char *temp);

// A temporary file's name: a dot, the target's name, TEMP_MARK, the writing process's id in
// decimal, a dot and TEMP_SUFFIX of TEMP_LETTERS (".tanksave.dat.kvtmp.4711.a1b2c3d4"). Hidden,
// and holding a marker no file of the player's carries, so that the sweep below can tell its own
// temporaries from everything else in the folder, and its writer from other processes.
static const char TEMP_LETTERS[] = "abcdefghijklmnopqrstuvwxyz0123456789";
static const char TEMP_MARK[] = ".kvtmp.";
constexpr size_t TEMP_SUFFIX = 8;
// A temporary file of a writer that is gone goes once it is this old: a save takes milliseconds,
// so one still being written (by a writer the process test cannot see) is far younger.
constexpr time_t STALE_SECONDS = 10 * 60;

// The first part of every temporary name of the file called name.
static std::string temp_prefix(const std::string &name) { return "." + name + TEMP_MARK; }

// Creates a new temporary file in folder for the file called name: a fresh unique name, created
// exclusively and never through a link, so that nothing planted in the folder beforehand is
// written through, with the given permissions. Its path in temp; -1 (errno set) when none could
// be made.
static int create_temp(const std::string &folder, const std::string &name, mode_t mode, std::string &temp) {
  static std::random_device seed;
  static std::mt19937_64 pick(seed());
  const std::string base = folder + "/" + temp_prefix(name) + std::to_string(::getpid()) + ".";
  for (int attempt = 0; attempt < 100; attempt++) {
    temp = base;
    for (size_t i = 0; i < TEMP_SUFFIX; i++) temp += TEMP_LETTERS[pick() % (sizeof TEMP_LETTERS - 1)];
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  errno = EEXIST;
  return -1;
}

// The id of the process that wrote a temporary file of the file called name, from the entry's
// name; 0 when the entry is not exactly such a name.
static pid_t temp_writer(const char *entry, const std::string &name) {
  const std::string prefix = temp_prefix(name);
  if (std::strncmp(entry, prefix.c_str(), prefix.size()) != 0) return 0;
  const char *p = entry + prefix.size();
  long long pid = 0;
  const char *digits = p;
  for (; *p >= '0' && *p <= '9'; p++) {
    pid = pid * 10 + (*p - '0');
    if (pid > 0x7FFFFFFF) return 0;
  }
  if (p == digits || *digits == '0' || *p != '.') return 0;
  p++;
  size_t letters = 0;
  for (; *p; p++, letters++)
    if (!std::strchr(TEMP_LETTERS, *p)) return 0;
  return letters == TEMP_SUFFIX ? static_cast<pid_t>(pid) : 0;
}

// Removes the temporary files that earlier replacements of name in folder left when they were
// killed before their rename. Only this user's regular files with a temporary file's name go,
// and only once their writer is gone and they are older than STALE_SECONDS: another process
// saving the same file at the same moment keeps its temporary. A link is never followed nor
// removed; a folder, another user's file and every other name stay.
static void remove_stale_temps(const std::string &folder, const std::string &name) {
  DIR *d = ::opendir(folder.c_str());
  if (!d) return;
  const int dir = ::dirfd(d);
  const time_t now = std::time(nullptr);
  std::vector<std::string> stale;
  while (const dirent *e = ::readdir(d)) {
    const pid_t writer = temp_writer(e->d_name, name);
    if (writer <= 0) continue;
    struct stat st;
    if (::fstatat(dir, e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode) ||
        st.st_uid != ::geteuid() || st.st_mtime > now - STALE_SECONDS)
      continue;
    // Gone only when no such process exists: one of another user (EPERM) is alive.
    if (::kill(writer, 0) == 0 || errno != ESRCH) continue;
    stale.emplace_back(e->d_name);
  }
  for (const std::string &entry : stale) ::unlinkat(dir, entry.c_str(), 0);
  ::closedir(d);
}

int plat_replace_file(const char *path, const void *data, unsigned long size) {
  char disk[PLAT_PATH_MAX];
  if (!path || !plat_resolve_path(path, disk, sizeof disk, 1)) {
    errno = ENOENT;
    return 0;
  }
  const std::string target = disk;
  const size_t slash = target.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : target.substr(0, slash ? slash : 1);
  const std::string name = target.substr(slash == std::string::npos ? 0 : slash + 1);
  // A file at the name that this user could not open for writing stays as it is: renaming over
  // it would undo its permissions. Nor does one that nobody may write, whoever saves (root may
  // open any file for writing). A link at the name is no such file: it is replaced, never
  // followed, by a new file.
  struct stat st;
  const bool replaces = ::lstat(target.c_str(), &st) == 0 && !S_ISLNK(st.st_mode);
  if (replaces && (st.st_mode & 0222) == 0) {
    errno = EACCES;
    return 0;
  }
  if (replaces && ::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0 && errno != ENOENT) return 0;
  // A temporary that replaces a file is opened to its owner alone until it has that file's owner
  // and permissions: nobody the replaced file shuts out may open it meanwhile. A new file gets a
  // new file's permissions from the start.
  std::string temp;
  const int fd = create_temp(folder == "/" ? "" : folder, name, replaces ? 0600 : 0644, temp);
  if (fd < 0) return 0;
  if (plat_replace_temp_hook) plat_replace_temp_hook(temp.c_str());
  int cause = 0;
  // The new file keeps the replaced one's permissions, and its owner and group where this
  // process may give them, before any byte is in it.
  if (replaces) {
    struct stat own;
    if (::fstat(fd, &own) == 0 && (own.st_uid != st.st_uid || own.st_gid != st.st_gid) &&
        ::fchown(fd, st.st_uid, st.st_gid) != 0)
      (void)!::fchown(fd, static_cast<uid_t>(-1), st.st_gid);
    if (::fchmod(fd, st.st_mode & 07777) != 0) cause = errno;
  }
  const auto *bytes = static_cast<const unsigned char *>(data);
  unsigned long done = 0;
  while (!cause && done < size) {
    unsigned long chunk = size - done;
    if (plat_replace_fail_after >= 0) {
      const auto limit = static_cast<unsigned long>(plat_replace_fail_after);
      if (done >= limit) {
        cause = EIO;
        break;
      }
      if (chunk > limit - done) chunk = limit - done;
    }
    ssize_t n = ::write(fd, bytes + done, chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0)
      cause = n < 0 ? errno : EIO;
    else
      done += static_cast<unsigned long>(n);
  }
  if (!cause && ::fsync(fd) != 0) cause = errno;
  if (::close(fd) != 0 && !cause) cause = errno;
  if (!cause && ::rename(temp.c_str(), target.c_str()) != 0) cause = errno;
  if (cause) {
    ::unlink(temp.c_str());
    errno = cause;
    return 0;
  }
  remove_stale_temps(folder, name);
  // The rename (and the removals) reach the disk only with the folder.
  int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return 1;
}

int plat_write_in_place(const char *path, const void *data, unsigned long size) {
  char disk[PLAT_PATH_MAX];
  if (!path || !plat_resolve_path(path, disk, sizeof disk, 0)) {
    errno = ENOENT;
    return 0;
  }
  // Never through a link, and without waiting for a FIFO's reader; then only a regular file.
  const int fd = ::open(disk, O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return 0;
  struct stat st;
  int cause = 0;
  if (::fstat(fd, &st) != 0)
    cause = errno;
  else if (!S_ISREG(st.st_mode))
    cause = EINVAL;
  else if ((st.st_mode & 0222) == 0)
    cause = EACCES;  // nobody may write it, whoever opened it
  const auto *bytes = static_cast<const unsigned char *>(data);
  unsigned long done = 0;
  while (!cause && done < size) {
    ssize_t n = ::pwrite(fd, bytes + done, size - done, static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0)
      cause = n < 0 ? errno : EIO;
    else
      done += static_cast<unsigned long>(n);
  }
  if (!cause && ::ftruncate(fd, static_cast<off_t>(size)) != 0) cause = errno;
  if (!cause && ::fsync(fd) != 0) cause = errno;
  if (::close(fd) != 0 && !cause) cause = errno;
  if (cause) {
    errno = cause;
    return 0;
  }
  return 1;
}
