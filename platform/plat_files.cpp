/*
 * Maps game paths, written with either separator and in any letter case, onto files on disk.
 * full_path makes a path absolute against the current directory and folds "." and ".." by text
 * alone. resolve then walks the components: each one that exists as written is kept, and otherwise
 * match_entry finds an entry of the directory reached so far that matches without regard to case.
 * plat_fopen resolves the path first and passes the disk path to plat_fopen_regular, which checks
 * the file type before truncating. Every function that fills a caller's buffer goes through
 * copy_out, so a result that does not fit gives an empty string and 0.
 */
#include "platform/plat_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

static bool is_sep(char c) { return c == '/' || c == '\\'; }

// Null or n <= 0 writes nothing. A string that needs more than n bytes with its terminator leaves
// out empty: "/a/b" needs 5 bytes, so n = 4 gives "" and 0.
static int copy_out(const std::string &s, char *out, int n) {
  if (!out || n <= 0) return 0;
  if (s.size() + 1 > static_cast<size_t>(n)) {
    out[0] = 0;
    return 0;
  }
  std::memcpy(out, s.c_str(), s.size() + 1);
  return 1;
}

static char ascii_lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Folds ASCII letters only. The strings count as equal only when both end at the same point, so
// "ab" does not match "abc".
static bool equal_nocase(const char *a, const char *b) {
  for (; *a && *b; a++, b++)
    if (ascii_lower(*a) != ascii_lower(*b)) return false;
  return *a == *b;
}

static bool exists(const std::string &p) {
  struct stat st;
  return ::stat(p.c_str(), &st) == 0;
}

// Splits a full path ("/a/b") into its components.
static std::vector<std::string> components(const std::string &full) {
  std::vector<std::string> parts;
  size_t i = 0;
  // Runs of '/' are skipped, so "//a///b/" gives {"a", "b"} and "/" gives no components.
  while (i < full.size()) {
    while (i < full.size() && full[i] == '/') i++;
    size_t j = i;
    while (j < full.size() && full[j] != '/') j++;
    if (j > i) parts.push_back(full.substr(i, j - i));
    i = j;
  }
  return parts;
}

static std::string full_path(const char *path) {
  std::string in = path ? path : "";
  std::string base;
  // Empty and relative paths get the current directory in front. When getcwd fails the base is
  // just "/".
  if (in.empty() || !is_sep(in[0])) {
    char cwd[4096];
    if (::getcwd(cwd, sizeof cwd)) base = cwd;
    base += '/';
  }
  std::string joined = base + in;
  for (char &c : joined)
    if (c == '\\') c = '/';
  std::vector<std::string> out;
  for (auto &part : components(joined)) {
    if (part == ".") continue;
    // ".." removes the previous component by text alone, before the disk is consulted, and is
    // dropped at the root: "/../x" becomes "/x". With current directory /home/g, "a\..\B" becomes
    // "/home/g/B".
    if (part == "..") {
      if (!out.empty()) out.pop_back();
      continue;
    }
    out.push_back(part);
  }
  std::string result;
  for (auto &part : out) result += "/" + part;
  return result.empty() ? std::string("/") : result;
}

int plat_full_path(const char *path, char *out, int n) { return copy_out(full_path(path), out, n); }

// The entry of dir whose name matches name without regard to case: exact first, else the first
// in byte order; empty when none.
static std::string match_entry(const std::string &dir, const std::string &name) {
  std::string best;
  // An empty dir stands for the root, which is what resolve passes while looking up the first
  // component.
  DIR *d = ::opendir(dir.empty() ? "/" : dir.c_str());
  if (!d) return best;
  while (dirent *e = ::readdir(d)) {
    if (!equal_nocase(e->d_name, name.c_str())) continue;
    if (name == e->d_name) {
      best = name;
      break;
    }
    // Among matches that differ only in case, the smallest by strcmp wins. For "data", the entries
    // "Data" and "DATA" give "DATA", because uppercase sorts first.
    if (best.empty() || std::strcmp(e->d_name, best.c_str()) < 0) best = e->d_name;
  }
  ::closedir(d);
  return best;
}

static bool resolve(const char *path, std::string &result, bool last_may_be_new) {
  std::string full = full_path(path);
  if (exists(full)) {
    result = full;
    return true;
  }
  auto parts = components(full);
  std::string cur;
  for (size_t i = 0; i < parts.size(); i++) {
    const bool last = i + 1 == parts.size();
    std::string exact = cur + "/" + parts[i];
    if (exists(exact)) {
      cur = exact;
      continue;
    }
    std::string found = match_entry(cur, parts[i]);
    if (!found.empty()) {
      cur += "/" + found;
      continue;
    }
    // A missing component may stay missing only when it is the last one and last_may_be_new is
    // set. Then cur takes it as written and the loop ends with success.
    cur = exact;
    if (!(last && last_may_be_new)) {
      // Keep the rest as written so the caller sees a sensible (missing) path.
      for (size_t k = i + 1; k < parts.size(); k++) cur += "/" + parts[k];
      result = cur;
      return false;
    }
  }
  result = cur.empty() ? std::string("/") : cur;
  return true;
}

int plat_resolve_path(const char *path, char *out, int n, int last_may_be_new) {
  std::string result;
  bool ok = resolve(path, result, last_may_be_new != 0);
  // On failure the unresolved path is still copied out. The result is 1 only when the path both
  // resolved and fitted.
  return copy_out(result, out, n) && ok;
}

// The letters of a standard mode that the C library gives a meaning to on every system, and the
// open flags they stand for; false for a mode that is not one.
static bool parse_mode(const char *mode, char clean[4], int &flags) {
  if (!mode) return false;
  const char kind = mode[0];
  if (kind != 'r' && kind != 'w' && kind != 'a') return false;
  bool plus = false, binary = false;
  // '+' and 'b' count anywhere after the first letter, and any other letter, such as 't', is
  // dropped. So "rt" becomes "r", and "a+b" gives O_RDWR | O_CREAT | O_APPEND.
  for (const char *m = mode + 1; *m; m++) {
    if (*m == '+') plus = true;
    if (*m == 'b') binary = true;
  }
  int k = 0;
  clean[k++] = kind;
  if (plus) clean[k++] = '+';
  if (binary) clean[k++] = 'b';
  clean[k] = 0;
  flags = plus ? O_RDWR : (kind == 'r' ? O_RDONLY : O_WRONLY);
  if (kind != 'r') flags |= O_CREAT;
  if (kind == 'a') flags |= O_APPEND;
  return true;
}

std::FILE *plat_fopen_regular(const char *disk_path, const char *mode) {
  char clean[4];
  int flags = 0;
  if (!disk_path || !parse_mode(mode, clean, flags)) return nullptr;
  // Opening never waits (a FIFO without a writer would hold the game for good); what is open is
  // then checked to be a regular file before anything is read, written or cut short.
  const int fd = ::open(disk_path, flags | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, 0644);
  if (fd < 0) return nullptr;
  struct stat st;
  bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  // For "w" the truncation happens here, after the regular-file check, rather than through O_TRUNC
  // at open.
  if (ok && clean[0] == 'w') ok = ::ftruncate(fd, 0) == 0;
  // Blocking mode is restored so that the stream's later reads and writes wait as usual.
  if (ok) ok = ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) == 0;
  std::FILE *f = ok ? ::fdopen(fd, clean) : nullptr;
  // A failed fdopen leaves the descriptor open, so it is closed here.
  if (!f) ::close(fd);
  return f;
}

std::FILE *plat_fopen(const char *path, const char *mode) {
  char clean[4];
  int flags = 0;
  if (!path || !parse_mode(mode, clean, flags)) return nullptr;
  std::string resolved;
  // Read modes need every component to exist. Write and append modes let the last one be new.
  if (!resolve(path, resolved, clean[0] != 'r')) return nullptr;
  return plat_fopen_regular(resolved.c_str(), mode);
}

int plat_dir_exists(const char *path) {
  std::string resolved;
  if (!path || !*path || !resolve(path, resolved, false)) return 0;
  struct stat st;
  if (::stat(resolved.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return 0;
  // Search permission is what changing into the directory needs.
  return ::access(resolved.c_str(), X_OK) == 0;
}

int plat_current_dir(char *out, int n) {
  char cwd[4096];
  if (!::getcwd(cwd, sizeof cwd)) return 0;
  return copy_out(cwd, out, n);
}

int plat_program_dir(char *out, int n) {
  char exe[4096];
  ssize_t len = ::readlink("/proc/self/exe", exe, sizeof exe - 1);
  // Falls back to the current directory when the link cannot be read.
  if (len <= 0) return plat_current_dir(out, n);
  exe[len] = 0;
  std::string s(exe);
  size_t slash = s.find_last_of('/');
  // "/opt/g/run" gives "/opt/g", and "/run" gives "/".
  s = slash == 0 || slash == std::string::npos ? std::string("/") : s.substr(0, slash);
  return copy_out(s, out, n);
}
