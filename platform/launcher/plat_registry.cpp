// The registry file: parsed whole into a table of (section, name, value) on every reread.
#include "platform/launcher/plat_registry.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/plat_files.h"

// The full path joined by backslashes, such as "HKEY_LOCAL_MACHINE\SOFTWARE".
struct sPlatRegKey {
  std::string path;
};

namespace {

struct Value {
  std::string section, name, value;
};

// Static and never deleted; plat_reg_close skips it.
sPlatRegKey root_key{"HKEY_LOCAL_MACHINE"};
std::vector<std::string> sections;  // every section named in the file
// Each value with the section above it, in file order.
std::vector<Value> values;
// Backs the pointer plat_reg_file_path returns, which stays valid until the next call.
std::string file_path;

// Folds ASCII letters only; other bytes must match exactly.
int lower(unsigned char c) { return c >= 'A' && c <= 'Z' ? c + 32 : c; }

bool equal_nocase(const std::string &a, const std::string &b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); i++)
    if (lower(a[i]) != lower(b[i])) return false;
  return true;
}

// a names b or a key below b.
bool is_at_or_below(const std::string &a, const std::string &b) {
  if (a.size() < b.size()) return false;
  if (!equal_nocase(a.substr(0, b.size()), b)) return false;
  return a.size() == b.size() || a[b.size()] == '\\';
}

std::string trim(const std::string &s) {
  size_t b = 0, e = s.size();
  while (b < e && (s[b] == ' ' || s[b] == '\t')) b++;
  while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t')) e--;
  return s.substr(b, e - b);
}

void load_file() {
  std::string text;
  // A missing or unreadable file parses as empty text, which empties the table; at most
  // PLAT_REG_FILE_MAX bytes are read.
  if (std::FILE *f = plat_fopen_regular(plat_reg_file_path(), "rb")) {
    text.resize(PLAT_REG_FILE_MAX);
    text.resize(std::fread(text.data(), 1, text.size(), f));
    std::fclose(f);
  }
  plat_reg_parse(text.data(), text.size());
}

}  // namespace

sPlatRegKey *const plat_reg_local_machine = &root_key;

const char *plat_reg_file_path() {
  // Recomputed on each call from the environment; XDG_CONFIG_HOME counts only when it is an
  // absolute path.
  if (const char *p = std::getenv("KRAVOLT_REGISTRY"); p && *p) {
    file_path = p;
  } else if (const char *c = std::getenv("XDG_CONFIG_HOME"); c && *c == '/') {
    file_path = std::string(c) + "/kravolt/registry";
  } else if (const char *h = std::getenv("HOME"); h && *h) {
    file_path = std::string(h) + "/.config/kravolt/registry";
  } else {
    file_path.clear();
  }
  return file_path.c_str();
}

void plat_reg_parse(const char *text, size_t size) {
  sections.clear();
  values.clear();
  if (!text) return;
  if (size > PLAT_REG_FILE_MAX) size = PLAT_REG_FILE_MAX;
  std::string section;
  size_t pos = 0;
  while (pos < size) {
    size_t end = pos;
    while (end < size && text[end] != '\n') end++;
    std::string line(text + pos, end - pos);
    pos = end + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::string t = trim(line);
    if (t.empty() || t[0] == '#' || t[0] == ';') continue;
    if (t[0] == '[') {
      size_t close = t.find(']');
      // A header is the trimmed text up to the first ']' or the line's end; a name of
      // PLAT_REG_NAME_MAX or more clears the section, so the values under it are dropped until the
      // next good header.
      section = trim(t.substr(1, close == std::string::npos ? std::string::npos : close - 1));
      if (section.size() >= static_cast<size_t>(PLAT_REG_NAME_MAX)) section.clear();
      if (!section.empty()) sections.push_back(section);
      continue;
    }
    size_t eq = line.find('=');
    // Values before any section are dropped, and only the name is trimmed.
    if (eq == std::string::npos || section.empty()) continue;
    std::string name = trim(line.substr(0, eq));
    if (name.size() >= static_cast<size_t>(PLAT_REG_NAME_MAX)) continue;
    // The value is kept exactly as written: a single blank is a value of its own.
    values.push_back({section, name, line.substr(eq + 1)});
  }
}

int32_t plat_reg_open(sPlatRegKey *parent, const char *sub, sPlatRegKey **out) {
  if (out) *out = nullptr;
  if (!parent || !sub || !out) return PLAT_REG_NOT_FOUND;
  // Only opening from the root rereads the file; a key opened from another key sees the table as
  // last loaded.
  if (parent == &root_key) load_file();
  std::string path = parent->path;
  // An empty sub gives a new key with the parent's own path.
  if (*sub) path += std::string("\\") + sub;
  if (path.size() >= static_cast<size_t>(PLAT_REG_NAME_MAX)) return PLAT_REG_NOT_FOUND;
  bool found = false;
  for (const std::string &s : sections) {
    if (is_at_or_below(s, path)) {
      found = true;
      break;
    }
  }
  if (!found) return PLAT_REG_NOT_FOUND;
  *out = new sPlatRegKey{path};
  return PLAT_REG_OK;
}

int32_t plat_reg_query(sPlatRegKey *key, const char *value, uint8_t *data, uint32_t *size) {
  if (!key || !value || !size) return PLAT_REG_NOT_FOUND;
  for (const Value &v : values) {
    // The first match in file order answers; a value named again later is never reached.
    if (!equal_nocase(v.section, key->path) || !equal_nocase(v.name, value)) continue;
    // The terminator is counted: "abc" needs 4 bytes.
    const uint32_t need = static_cast<uint32_t>(v.value.size() + 1);
    if (!data || *size < need) {
      *size = need;
      return PLAT_REG_MORE_DATA;
    }
    std::memcpy(data, v.value.c_str(), need);
    *size = need;
    return PLAT_REG_OK;
  }
  return PLAT_REG_NOT_FOUND;
}

void plat_reg_close(sPlatRegKey *key) {
  if (key && key != &root_key) delete key;
}
