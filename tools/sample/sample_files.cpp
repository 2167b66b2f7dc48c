// Writing the sample's files. Under the folder of a whole installation (sample_write_installation)
// the writers walk one folder at a time from that folder and never follow a link: the folder may
// be a player's, holding links to the player's own files and folders, and those stay as they are.
// Each file there is written whole beside its name and renamed over it: a writer killed halfway
// leaves the old file or the new one at every name, and a hard link at a name is replaced by the
// new file, so its other names (a player's own file, a backup made with cp -al) keep what they
// held. Each name is written once in a run: a run killed between two writes of one name would
// leave the first for good. A write that fails says on stderr which entry and why, and ends the
// run's writing: every later write fails at once, unsaid.
#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "tools/sample/sample.h"

namespace {

// The installation being written: its folder as named, and that folder opened.
struct sSampleRoot {
  std::string dir;
  int fd = -1;
  std::set<std::string> *written = nullptr;  // the names written, relative to dir
  std::set<std::string> told;                // links already named in the output
  std::set<std::string> swept;               // folders cleared of stale temporary files
  std::set<std::string> asked;               // every name a write was asked for, relative to dir
  mode_t mode = 0644;                        // the files' mode: 0666 less the umask
  bool failed = false;                       // a write failed and said why: the rest fail unsaid
  long stop_after = 0;                       // MKSAMPLE_STOP_AFTER: killed once this many are placed
  long placed = 0;                           // files renamed into place
};
sSampleRoot sample_root;

// The path relative to the installation's folder, split into its names; false when the path lies
// outside that folder or climbs out of it.
bool root_names(const std::string &path, std::vector<std::string> &names) {
  if (sample_root.fd < 0 || path.compare(0, sample_root.dir.size() + 1, sample_root.dir + "/") != 0)
    return false;
  names.clear();
  size_t at = sample_root.dir.size() + 1;
  while (at <= path.size()) {
    size_t end = path.find('/', at);
    if (end == std::string::npos) end = path.size();
    const std::string name = path.substr(at, end - at);
    if (name == "..") return false;
    if (!name.empty() && name != ".") names.push_back(name);
    at = end + 1;
  }
  return !names.empty();
}

std::string joined(const std::vector<std::string> &names, size_t count) {
  std::string s;
  for (size_t i = 0; i < count; i++) s += (i ? "/" : "") + names[i];
  return s;
}

// Names a player's link the writer leaves alone, once.
void tell_link(const std::string &rel) {
  if (sample_root.told.insert(rel).second)
    std::fprintf(stderr, "mksample: %s/%s is a link: left as it is, with what it points at\n",
                 sample_root.dir.c_str(), rel.c_str());
}

// The entry called name in the folder dir: 'l' a link, 'd' a folder, 'f' a regular file, 'o'
// anything else, 0 none.
char entry_kind(int dir, const std::string &name) {
  struct stat st;
  if (::fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return 0;
  return S_ISLNK(st.st_mode) ? 'l' : S_ISDIR(st.st_mode) ? 'd' : S_ISREG(st.st_mode) ? 'f' : 'o';
}

// The name of the user uid, or its number.
std::string user_name(uid_t uid) {
  const passwd *pw = ::getpwuid(uid);
  return pw ? pw->pw_name : std::to_string(uid);
}

// Says on stderr that the entry rel could not be written and why (err an errno value, or 0 with
// the reason in why), with how to recover where that is simple; every later write then fails.
void refuse(const std::string &rel, int err, const std::string &why = "") {
  sample_root.failed = true;
  const std::string path = sample_root.dir + "/" + rel;
  std::string reason = err ? std::strerror(err) : why;
  std::string hint;
  struct stat st {};
  const bool stands = ::fstatat(sample_root.fd, rel.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
  // Refused for want of permission: the entry, or else the folder it is made in, may be another
  // user's.
  const bool denied = err == EACCES || err == EPERM;
  const char *whose = "it";
  struct stat owner {};
  bool owned = false;
  if (denied && stands && st.st_uid != ::geteuid()) {
    owner = st;
    owned = true;
  } else if (denied) {
    const size_t slash = rel.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : rel.substr(0, slash);
    owned = ::fstatat(sample_root.fd, folder.c_str(), &owner, AT_SYMLINK_NOFOLLOW) == 0;
    whose = "its folder";
  }
  if (err == EROFS) {
    hint = "the folder lies on a read-only mount: mount it writable, or name another folder";
  } else if (owned && owner.st_uid != ::geteuid()) {
    reason += std::string(": ") + whose + " belongs to " + user_name(owner.st_uid);
    if (owner.st_uid == 0)
      hint = "a run as root wrote it: give the folder back with sudo chown -R " + user_name(::geteuid()) +
             " " + sample_root.dir;
  } else if (denied && stands && S_ISREG(st.st_mode) && (st.st_mode & 0222) == 0) {
    char mode[8];
    std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(st.st_mode & 07777));
    reason += std::string(" (the file is read-only, mode ") + mode + ")";
    hint = "make it writable (chmod u+w " + path + ") or remove it";
  } else if (err == EISDIR) {
    hint = "a folder stands at the name of one of the sample's files: move it away";
  } else if (err == ENOTDIR) {
    hint = "a file stands at the name of one of the sample's folders: move it away";
  } else if (err == 0 && stands && !S_ISREG(st.st_mode)) {
    hint = "remove it";
  }
  std::fprintf(stderr, "mksample: could not write %s: %s%s%s\n", path.c_str(), reason.c_str(),
               hint.empty() ? "" : "; ", hint.empty() ? "" : (hint + ", then run again").c_str());
}

enum Walk { WALK_OPEN, WALK_SKIP, WALK_FAILED };

// Opens the folder of the first count names, one folder at a time from the installation's folder,
// never through a link, making the missing ones when make is set. WALK_SKIP, with nothing open,
// when a link (named in the output) or, without make, a missing folder stands on the way.
Walk walk(const std::vector<std::string> &names, size_t count, bool make, int &fd) {
  fd = ::dup(sample_root.fd);
  if (fd < 0) return WALK_FAILED;
  for (size_t i = 0; i < count; i++) {
    const char kind = entry_kind(fd, names[i]);
    if (kind == 0 && make && ::mkdirat(fd, names[i].c_str(), 0777) != 0 && errno != EEXIST) {
      refuse(joined(names, i + 1), errno);
      ::close(fd);
      fd = -1;
      return WALK_FAILED;
    }
    const int next = ::openat(fd, names[i].c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    const int cause = errno;
    ::close(fd);
    fd = next;
    if (next >= 0) continue;
    if (cause == ELOOP || (cause == ENOTDIR && kind == 'l')) {
      tell_link(joined(names, i + 1));
      return WALK_SKIP;
    }
    if (!make && cause == ENOENT) return WALK_SKIP;
    refuse(joined(names, i + 1), cause);
    return WALK_FAILED;
  }
  return WALK_OPEN;
}

// An entry of the installation's top folder that is RES.DAT in any spelling.
bool has_settings_file(int dir) {
  const int copy = ::dup(dir);
  DIR *d = copy >= 0 ? ::fdopendir(copy) : nullptr;
  if (!d) {
    if (copy >= 0) ::close(copy);
    return false;
  }
  bool found = false;
  while (const dirent *e = ::readdir(d)) found |= ::strcasecmp(e->d_name, "res.dat") == 0;
  ::closedir(d);
  return found;
}

bool write_all(int fd, const sample_bytes &bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

// A temporary file's name: a dot, the name of the file it becomes, TEMP_MARK, the writing
// process's id in decimal, a dot and TEMP_SUFFIX of TEMP_LETTERS
// (".LANG.DAT.kvsample.4711.a1b2c3d4"). Hidden, and holding a mark no file of the player's or
// of the game's saves carries, so that a writer can tell the temporary files of earlier writers
// from everything else in a folder.
const char TEMP_LETTERS[] = "abcdefghijklmnopqrstuvwxyz0123456789";
const char TEMP_MARK[] = ".kvsample.";
constexpr size_t TEMP_SUFFIX = 8;

// The id of the process that wrote the temporary file called entry; 0 when entry is not exactly
// a temporary file's name.
pid_t temp_writer(const std::string &entry) {
  const size_t mark = entry.rfind(TEMP_MARK);
  if (entry.size() < 2 || entry[0] != '.' || mark == std::string::npos || mark < 2) return 0;
  size_t at = mark + std::strlen(TEMP_MARK);
  const size_t digits = at;
  long long pid = 0;
  for (; at < entry.size() && entry[at] >= '0' && entry[at] <= '9'; at++) {
    pid = pid * 10 + (entry[at] - '0');
    if (pid > 0x7FFFFFFF) return 0;
  }
  if (at == digits || entry[digits] == '0' || at == entry.size() || entry[at] != '.') return 0;
  at++;
  if (entry.size() - at != TEMP_SUFFIX) return 0;
  for (; at < entry.size(); at++)
    if (std::strchr(TEMP_LETTERS, entry[at]) == nullptr) return 0;
  return static_cast<pid_t>(pid);
}

// Removes from the folder dir the temporary files that writers killed before their rename left:
// this user's regular files with a temporary file's name whose writer is gone. A writer still
// running keeps its own; a link, a folder and every other name stay.
void remove_stale_temps(int dir) {
  // Opened anew: a copy of dir would share its place in the listing with dir.
  const int copy = ::openat(dir, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  DIR *d = copy >= 0 ? ::fdopendir(copy) : nullptr;
  if (!d) {
    if (copy >= 0) ::close(copy);
    return;
  }
  std::vector<std::string> stale;
  while (const dirent *e = ::readdir(d)) {
    const pid_t writer = temp_writer(e->d_name);
    if (writer <= 0) continue;
    struct stat st;
    if (::fstatat(dir, e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode) ||
        st.st_uid != ::geteuid())
      continue;
    // Gone only when no such process exists: one of another user (EPERM) is alive.
    if (::kill(writer, 0) == 0 || errno != ESRCH) continue;
    stale.emplace_back(e->d_name);
  }
  ::closedir(d);
  for (const std::string &entry : stale) ::unlinkat(dir, entry.c_str(), 0);
}

// Puts bytes at the name in the folder dir whole: written into a new temporary file beside it
// (created exclusively, never through a link, readable by this user alone), flushed to the disk,
// given the files' mode, then renamed over the name, and the folder flushed: no one may open the
// temporary file more widely than the file it becomes. False, with the name as it was, no
// temporary file left and the reason said (rel names the file), on failure.
bool replace_file(int dir, const std::string &name, const sample_bytes &bytes, const std::string &rel) {
  static std::random_device seed;
  static std::mt19937_64 pick(seed());
  const std::string base = "." + name + TEMP_MARK + std::to_string(::getpid()) + ".";
  std::string temp;
  int fd = -1;
  for (int attempt = 0; attempt < 100 && fd < 0; attempt++) {
    temp = base;
    for (size_t i = 0; i < TEMP_SUFFIX; i++) temp += TEMP_LETTERS[pick() % (sizeof TEMP_LETTERS - 1)];
    fd = ::openat(dir, temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0 && errno != EEXIST) {
      refuse(rel, errno);
      return false;
    }
  }
  if (fd < 0) {
    refuse(rel, EEXIST);
    return false;
  }
  bool ok = write_all(fd, bytes) && ::fsync(fd) == 0 && ::fchmod(fd, sample_root.mode) == 0;
  int cause = errno;
  if (::close(fd) != 0 && ok) {
    ok = false;
    cause = errno;
  }
  if (ok && ::renameat(dir, temp.c_str(), dir, name.c_str()) == 0) {
    ::fsync(dir);
    if (sample_root.stop_after > 0 && ++sample_root.placed == sample_root.stop_after) {
      std::fprintf(stderr, "mksample: stopped after %ld files, the last %s\n", sample_root.placed,
                   rel.c_str());
      std::raise(SIGKILL);
    }
    return true;
  }
  if (ok) cause = errno;
  ::unlinkat(dir, temp.c_str(), 0);
  refuse(rel, cause);
  return false;
}

// A file at name in the folder dir that this user may write and that someone may: a file with no
// write permission for anyone stays, even for root, as a save of the game does.
bool writable(int dir, const std::string &name) {
  struct stat st;
  return ::faccessat(dir, name.c_str(), W_OK, AT_EACCESS) == 0 &&
         ::fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && (st.st_mode & 0222) != 0;
}

// Writes a file of the installation. A link on the way or at the name is left as it is (and
// counts as written); so is a RES.DAT of any spelling, which the launcher keeps. A folder or
// anything else but a regular file at the name, and a file this user may not write or that no
// one may, are not replaced: the write fails, and so does a second write of one name in a run.
bool write_in_root(const std::vector<std::string> &names, const sample_bytes &bytes) {
  if (sample_root.failed) return false;
  const std::string rel = joined(names, names.size());
  if (!sample_root.asked.insert(rel).second) {
    refuse(rel, 0, "it is written twice in one run (each of the sample's names is written once)");
    return false;
  }
  int dir = -1;
  const Walk walked = walk(names, names.size() - 1, true, dir);
  if (walked != WALK_OPEN) return walked == WALK_SKIP;
  if (sample_root.swept.insert(joined(names, names.size() - 1)).second) remove_stale_temps(dir);
  const std::string &name = names.back();
  const char kind = entry_kind(dir, name);
  bool ok = true;
  if (kind == 'l') {
    tell_link(rel);
  } else if (names.size() == 1 && ::strcasecmp(name.c_str(), "res.dat") == 0 && has_settings_file(dir)) {
    // The player's display settings stay.
  } else if (kind == 'd') {
    refuse(rel, EISDIR);
    ok = false;
  } else if (kind != 0 && kind != 'f') {
    refuse(rel, 0, "it is not a regular file (a FIFO, socket or device)");
    ok = false;
  } else if (kind == 'f' && !writable(dir, name)) {
    refuse(rel, EACCES);
    ok = false;
  } else {
    ok = replace_file(dir, name, bytes, rel);
    if (ok && sample_root.written) sample_root.written->insert(rel);
  }
  ::close(dir);
  return ok;
}

}  // namespace

bool sample_write_file(const std::string &path, const sample_bytes &bytes) {
  std::vector<std::string> names;
  if (root_names(path, names)) return write_in_root(names, bytes);
  std::error_code ec;
  auto parent = std::filesystem::path(path).parent_path();
  if (!parent.empty()) std::filesystem::create_directories(parent, ec);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) return false;
  out.write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

bool sample_write_text(const std::string &path, const std::string &text) {
  return sample_write_file(path, sample_bytes(text.begin(), text.end()));
}

bool sample_list_files(const std::string &folder, std::vector<std::string> &names) {
  names.clear();
  std::vector<std::string> parts;
  int fd = -1;
  if (root_names(folder, parts)) {
    // A folder behind a link is not the sample's: nothing in it is copied.
    const Walk walked = walk(parts, parts.size(), false, fd);
    if (walked != WALK_OPEN) return walked == WALK_SKIP;
  } else {
    fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return errno == ENOENT;
  }
  DIR *d = ::fdopendir(fd);
  if (!d) {
    ::close(fd);
    return false;
  }
  // A writer's temporary file is none of the sample's files.
  while (const dirent *e = ::readdir(d))
    if (entry_kind(::dirfd(d), e->d_name) == 'f' && temp_writer(e->d_name) == 0)
      names.emplace_back(e->d_name);
  ::closedir(d);
  std::sort(names.begin(), names.end());
  return true;
}

bool sample_read_file(const std::string &path, sample_bytes &bytes) {
  bytes.clear();
  std::vector<std::string> names;
  int fd = -1;
  if (root_names(path, names)) {
    int dir = -1;
    if (walk(names, names.size() - 1, false, dir) != WALK_OPEN) return false;
    fd = ::openat(dir, names.back().c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    ::close(dir);
  } else {
    fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  }
  if (fd < 0) return false;
  struct stat st;
  bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  uint8_t chunk[65536];
  while (ok) {
    const ssize_t n = ::read(fd, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ok = n == 0;
      break;
    }
    bytes.insert(bytes.end(), chunk, chunk + n);
  }
  ::close(fd);
  return ok;
}

bool sample_begin_installation(const std::string &dir, std::set<std::string> *written) {
  sample_end_installation();
  sample_root.dir = dir;
  while (sample_root.dir.size() > 1 && sample_root.dir.back() == '/') sample_root.dir.pop_back();
  std::error_code ec;
  std::filesystem::create_directories(sample_root.dir, ec);
  sample_root.fd = ::open(sample_root.dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  sample_root.written = written;
  const mode_t mask = ::umask(0);
  ::umask(mask);
  sample_root.mode = 0666 & ~mask;
  // A test's hook: the run is killed, as a player's Ctrl+C would, once this many files are placed.
  if (const char *stop = std::getenv("MKSAMPLE_STOP_AFTER")) sample_root.stop_after = std::atol(stop);
  return sample_root.fd >= 0;
}

void sample_end_installation() {
  if (sample_root.fd >= 0) ::close(sample_root.fd);
  sample_root = sSampleRoot{};
}
