// String tables and the locale's language.
#include "platform/launcher/plat_strings.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

#include "platform/plat_files.h"

struct sPlatStrings {
  // Keyed by id; a later line with the same id replaces the earlier text.
  std::map<uint32_t, std::string> texts;
};

sPlatStrings *plat_strings_load(const char *path) {
  // Only absolute paths; at most PLAT_STRINGS_FILE_MAX bytes are read.
  if (!path || path[0] != '/') return nullptr;
  std::FILE *f = plat_fopen_regular(path, "rb");
  if (!f) return nullptr;
  std::string text(PLAT_STRINGS_FILE_MAX, '\0');
  text.resize(std::fread(text.data(), 1, text.size(), f));
  std::fclose(f);
  return plat_strings_parse(text.data(), text.size());
}

sPlatStrings *plat_strings_parse(const char *text, size_t size) {
  auto *table = new sPlatStrings;
  // Null text still gives an empty table that the caller frees.
  if (!text) return table;
  if (size > PLAT_STRINGS_FILE_MAX) size = PLAT_STRINGS_FILE_MAX;
  size_t pos = 0;
  while (pos < size) {
    size_t end = pos;
    while (end < size && text[end] != '\n') end++;
    size_t p = pos, e = end;
    pos = end + 1;
    if (e > p && text[e - 1] == '\r') e--;
    while (p < e && (text[p] == ' ' || text[p] == '\t')) p++;
    if (p == e || text[p] < '0' || text[p] > '9') continue;  // blank lines and comments
    // The id saturates instead of wrapping; ids above 65535 name no string.
    uint32_t id = 0;
    while (p < e && text[p] >= '0' && text[p] <= '9') {
      // Once past 100000 the id stays 100000, which the check below rejects: 100000 * 10 + 9 is
      // the largest value reached, so nothing wraps.
      id = id > 100000 ? 100000 : id * 10 + static_cast<uint32_t>(text[p] - '0');
      p++;
    }
    if (id > 0xFFFF) continue;
    // The id must end at a blank, a tab or the line's end, so "12x" is skipped; only one separator
    // is dropped, so "5  hi" gives " hi".
    if (p < e && text[p] != ' ' && text[p] != '\t') continue;
    if (p < e) p++;
    std::string s(text + p, e - p);
    if (s.size() > static_cast<size_t>(PLAT_STRINGS_TEXT_MAX)) s.resize(PLAT_STRINGS_TEXT_MAX);
    // A zero byte would end the text early; it ends it here too.
    s.resize(std::strlen(s.c_str()));
    table->texts[id] = s;
  }
  return table;
}

void plat_strings_free(sPlatStrings *table) { delete table; }

int plat_strings_get(const sPlatStrings *table, uint32_t id, char *buffer, int n) {
  // Copies at most n-1 bytes and returns their count: "hello" with n 4 gives "hel" and 3. A
  // missing id and an empty text both return 0.
  if (!table || !buffer || n < 1) return 0;
  auto it = table->texts.find(id);
  if (it == table->texts.end()) return 0;
  size_t len = it->second.size();
  if (len > static_cast<size_t>(n - 1)) len = static_cast<size_t>(n - 1);
  std::memcpy(buffer, it->second.data(), len);
  buffer[len] = 0;
  return static_cast<int>(len);
}

int plat_strings_count(const sPlatStrings *table) {
  return table ? static_cast<int>(table->texts.size()) : 0;
}

int plat_locale_language(char *out, int n) {
  const char *value = nullptr;
  // The first non-empty of LC_ALL, LC_MESSAGES and LANG decides; C, POSIX and "C." forms give 0.
  for (const char *name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char *v = std::getenv(name);
    if (v && *v) {
      value = v;
      break;
    }
  }
  if (!value || !std::strcmp(value, "C") || !std::strcmp(value, "POSIX") || !std::strncmp(value, "C.", 2))
    return 0;
  struct Lang {
    const char *code;
    const char *id;
  };
  static const Lang langs[] = {{"de", "0407"}, {"en", "0409"}, {"es", "040A"}, {"fr", "040C"},
                               {"it", "0410"}, {"nl", "0413"}, {"pt", "0416"}, {"sv", "041D"}};
  // Regional forms first ("de_CH" is 0x0807), then the language alone.
  static const Lang regions[] = {{"de_AT", "0C07"}, {"de_CH", "0807"}, {"en_GB", "0809"},
                                 {"es_MX", "080A"}, {"fr_BE", "080C"}, {"fr_CA", "0C0C"},
                                 {"fr_CH", "100C"}, {"it_CH", "0810"}, {"pt_PT", "0816"}};
  const char *id = "0000";
  for (const Lang &l : regions) {
    // Five bytes are compared, so "fr_CA.UTF-8" matches fr_CA.
    if (std::strncmp(value, l.code, 5) == 0) {
      id = l.id;
      break;
    }
  }
  for (const Lang &l : langs) {
    // A regional match already found skips the language table.
    if (std::strcmp(id, "0000") != 0) break;
    if (std::strncmp(value, l.code, 2) == 0 &&
        (value[2] == 0 || value[2] == '_' || value[2] == '.' || value[2] == '@')) {
      id = l.id;
      break;
    }
  }
  // An unknown language still returns 1 with "0000"; only a buffer under 5 bytes returns 0, with
  // nothing written.
  if (!out || n < 5) return 0;
  std::snprintf(out, static_cast<size_t>(n), "%s", id);
  return 1;
}
