// Crash-safe replacement of a small file: temporary file, fsync, rename, fsync of the folder.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "platform/plat_files.h"

long plat_replace_fail_after = -1;

// A temporary file's name: the target's, a dot and TEMP_SUFFIX of TEMP_LETTERS.
static const char TEMP_LETTERS[] = "abcdefghijklmnopqrstuvwxyz0123456789";
constexpr size_t TEMP_SUFFIX = 8;

// Creates a new temporary file beside target: a fresh unique name, created exclusively and never
// through a link, so that nothing planted in the folder beforehand is written through. Its name
// in temp; -1 when none could be made.
static int create_temp(const std::string &target, std::string &temp) {
  static std::random_device seed;
  static std::mt19937_64 pick(seed());
  for (int attempt = 0; attempt < 100; attempt++) {
    temp = target + ".";
    for (size_t i = 0; i < TEMP_SUFFIX; i++) temp += TEMP_LETTERS[pick() % (sizeof TEMP_LETTERS - 1)];
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

// True when entry is a name create_temp gives for the file called name: "<name>." followed by
// exactly TEMP_SUFFIX of its letters.
static bool is_temp_name(const char *entry, const std::string &name) {
  const size_t n = std::strlen(entry);
  if (n != name.size() + 1 + TEMP_SUFFIX || name.compare(0, name.size(), entry, name.size()) != 0 ||
      entry[name.size()] != '.')
    return false;
  for (size_t i = name.size() + 1; i < n; i++)
    if (!std::strchr(TEMP_LETTERS, entry[i])) return false;
  return true;
}

// Removes the temporary files an earlier replacement of name in folder left when it was killed
// before its rename. Only regular files of this user with a temporary file's name go; a link is
// never followed nor removed, and a folder or another user's file stays.
static void remove_stale_temps(const std::string &folder, const std::string &name) {
  DIR *d = ::opendir(folder.c_str());
  if (!d) return;
  const int dir = ::dirfd(d);
  std::vector<std::string> stale;
  while (const dirent *e = ::readdir(d)) {
    if (!is_temp_name(e->d_name, name)) continue;
    struct stat st;
    if (::fstatat(dir, e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode) &&
        st.st_uid == ::geteuid())
      stale.emplace_back(e->d_name);
  }
  for (const std::string &entry : stale) ::unlinkat(dir, entry.c_str(), 0);
  ::closedir(d);
}

int plat_replace_file(const char *path, const void *data, unsigned long size) {
  char disk[PLAT_PATH_MAX];
  if (!path || !plat_resolve_path(path, disk, sizeof disk, 1)) return 0;
  const std::string target = disk;
  const size_t slash = target.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : target.substr(0, slash ? slash : 1);
  std::string temp;
  const int fd = create_temp(target, temp);
  if (fd < 0) return 0;
  const auto *bytes = static_cast<const unsigned char *>(data);
  unsigned long done = 0;
  bool ok = true;
  while (ok && done < size) {
    unsigned long chunk = size - done;
    if (plat_replace_fail_after >= 0) {
      const auto limit = static_cast<unsigned long>(plat_replace_fail_after);
      if (done >= limit) {
        ok = false;
        break;
      }
      if (chunk > limit - done) chunk = limit - done;
    }
    ssize_t n = ::write(fd, bytes + done, chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0)
      ok = false;
    else
      done += static_cast<unsigned long>(n);
  }
  if (ok && ::fsync(fd) != 0) ok = false;
  if (::close(fd) != 0) ok = false;
  if (ok && ::rename(temp.c_str(), target.c_str()) != 0) ok = false;
  if (!ok) {
    ::unlink(temp.c_str());
    return 0;
  }
  remove_stale_temps(folder, target.substr(slash == std::string::npos ? 0 : slash + 1));
  // The rename (and the removals) reach the disk only with the folder.
  int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return 1;
}
