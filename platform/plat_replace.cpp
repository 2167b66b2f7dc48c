// Crash-safe replacement of a small file: temporary file, fsync, rename, fsync of the folder.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>

#include "platform/plat_files.h"

long plat_replace_fail_after = -1;

// Creates a new temporary file beside target: a fresh unique name, created exclusively and never
// through a link, so that nothing planted in the folder beforehand is written through. Its name
// in temp; -1 when none could be made.
static int create_temp(const std::string &target, std::string &temp) {
  static std::random_device seed;
  static std::mt19937_64 pick(seed());
  static const char letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  for (int attempt = 0; attempt < 100; attempt++) {
    temp = target + ".";
    for (int i = 0; i < 8; i++) temp += letters[pick() % (sizeof letters - 1)];
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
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
  // The rename itself reaches the disk only with the folder.
  int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return 1;
}
