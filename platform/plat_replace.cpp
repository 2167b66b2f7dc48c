// Crash-safe replacement of a small file: temporary file, fsync, rename, fsync of the folder.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/plat_files.h"

long plat_replace_fail_after = -1;

int plat_replace_file(const char *path, const void *data, unsigned long size) {
  char disk[PLAT_PATH_MAX];
  if (!path || !plat_resolve_path(path, disk, sizeof disk, 1)) return 0;
  const std::string target = disk;
  const size_t slash = target.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : target.substr(0, slash ? slash : 1);
  const std::string temp = target + ".new";
  int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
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
