// CD drives from the mount table.
#include "platform/launcher/plat_drives.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "platform/plat_files.h"

namespace {

// Set by plat_drives_set_mounts_file; when not empty it comes before KRAVOLT_MOUNTS, which comes
// before /proc/self/mounts.
std::string mounts_override;

struct Mount {
  std::string point, type;
};

// Undoes the octal escapes the kernel writes for blanks, tabs, line ends and backslashes.
std::string unescape(const std::string &s) {
  std::string out;
  for (size_t i = 0; i < s.size(); i++) {
    // Three octal digits, the first only 0 to 3 so the value fits a byte: "\040" gives 0*64 + 4*8
    // + 0 = 32, a blank.
    if (s[i] == '\\' && i + 3 < s.size() && s[i + 1] >= '0' && s[i + 1] <= '3' && s[i + 2] >= '0' &&
        s[i + 2] <= '7' && s[i + 3] >= '0' && s[i + 3] <= '7') {
      out += static_cast<char>((s[i + 1] - '0') * 64 + (s[i + 2] - '0') * 8 + (s[i + 3] - '0'));
      i += 3;
    } else {
      out += s[i];
    }
  }
  return out;
}

// Keeps the point and type of each line and reads the device only to reach them; lines of 8192
// bytes or more and lines without three fields are skipped, at most 4096 mounts are kept, and an
// unreadable file gives none.
std::vector<Mount> read_mounts() {
  std::vector<Mount> mounts;
  std::string path = "/proc/self/mounts";
  if (!mounts_override.empty()) {
    path = mounts_override;
  } else if (const char *e = std::getenv("KRAVOLT_MOUNTS"); e && *e) {
    path = e;
  }
  std::ifstream in(path);
  std::string line;
  while (mounts.size() < 4096 && std::getline(in, line)) {
    char dev[1024], point[4096], type[256];
    if (line.size() >= 8192) continue;
    if (std::sscanf(line.c_str(), "%1023s %4095s %255s", dev, point, type) != 3) continue;
    mounts.push_back({unescape(point), type});
  }
  return mounts;
}

bool is_cd_type(const std::string &type) { return type == "iso9660" || type == "udf"; }

// point is a prefix of path at a component boundary.
bool under(const std::string &path, const std::string &point) {
  // Trailing slashes are trimmed, so "/media/cd/" covers "/media/cd/x" but "/media/cd" does not
  // cover "/media/cdrom".
  if (point == "/") return !path.empty() && path[0] == '/';
  std::string p = point;
  while (p.size() > 1 && p.back() == '/') p.pop_back();
  return path.compare(0, p.size(), p) == 0 && (path.size() == p.size() || path[p.size()] == '/');
}

}  // namespace

std::vector<std::string> plat_cd_mounts() {
  std::vector<std::string> points;
  for (const Mount &m : read_mounts())
    if (is_cd_type(m.type)) points.push_back(m.point);
  // Sorting first lets unique drop a point mounted more than once.
  std::sort(points.begin(), points.end());
  points.erase(std::unique(points.begin(), points.end()), points.end());
  return points;
}

int plat_path_on_cd(const char *path, char *point, int n) {
  char full[PLAT_PATH_MAX];
  // 0 when the full path cannot be formed, no mount covers it, or the mount that covers it most
  // closely is not a CD file system.
  if (!path || !plat_full_path(path, full, sizeof full)) return 0;
  const Mount *best = nullptr;
  std::vector<Mount> mounts = read_mounts();
  // The last of equally long points is the one mounted on top.
  for (const Mount &m : mounts)
    if (under(full, m.point) && (!best || m.point.size() >= best->point.size())) best = &m;
  if (!best || !is_cd_type(best->type)) return 0;
  if (point && n > 0) std::snprintf(point, static_cast<size_t>(n), "%s", best->point.c_str());
  return 1;
}

void plat_drives_set_mounts_file(const char *path) { mounts_override = path ? path : ""; }
