// HUD texts: the built-in English table and the reader of the language files.
#include "game/hud_text.h"

#include <cstring>

#include "core/base/ff.h"
#include "core/base/stream.h"
#include "game/startup.h"

// ---- text state -----------------------------------------------------------------------------
char hud_texts[HUD_TEXT_COUNT][HUD_TEXT_SIZE];

namespace {

struct sBuiltinText {
  int id;
  const char *text;
};

// The ids the game shows, with their English texts; every other id is read and ignored.
constexpr sBuiltinText builtin_texts[] = {
    {HUD_TEXT_DEMO, "DEMO MODE - PRESS P TO EXIT"},
    {HUD_TEXT_RESUME, "RESUME"},
    {HUD_TEXT_CHOOSE_COURSE, "CHOOSE ANOTHER COURSE"},
    {HUD_TEXT_QUIT_RACE, "QUIT RACE"},
    {HUD_TEXT_SFX_VOLUME, "SOUND FX VOLUME"},
    {HUD_TEXT_MUSIC_VOLUME, "MUSIC VOLUME"},
    {HUD_TEXT_MUSIC_TRACK, "MUSIC TRACK"},
    {HUD_TEXT_LAP, "LAP"},
    {HUD_TEXT_YOU_CAME, "YOU CAME"},
    {HUD_TEXT_WINNER, "YOU ARE A WINNER"},
    {HUD_TEXT_LOSER, "YOU ARE A LOSER"},
    {HUD_TEXT_SURE, "ARE YOU SURE?"},
    {HUD_TEXT_YES, "YES"},
    {HUD_TEXT_NO, "NO"},
    // The restart row has a wording of its own so it is not mistaken for the leave row below it.
    {HUD_TEXT_RESTART, "RESTART RACE"},
    {HUD_TEXT_WRONG_WAY, "WRONG WAY"},
    {HUD_TEXT_KETCHUP_ON, "KETCHUP MODE: ON"},
    {HUD_TEXT_KETCHUP_OFF, "KETCHUP MODE:OFF"},
    {HUD_TEXT_WASTED, "GOT WASTED"},
    {HUD_TEXT_IS_WINNER, "IS THE WINNER"},
    {HUD_TEXT_WAITING, "Waiting for other players"},
};

constexpr int TEXT_READ_MAX = 255;  // characters of one file text that are looked at

bool text_id_used(int id) {
  for (const sBuiltinText &t : builtin_texts)
    if (t.id == id) return true;
  return false;
}

// The buffer size of an id: "YES" and "NO" are kept in shorter buffers.
int text_capacity(int id) { return id == HUD_TEXT_YES || id == HUD_TEXT_NO ? HUD_TEXT_SHORT : HUD_TEXT_SIZE; }

void set_text(int id, const char *text, int length) {
  int keep = text_capacity(id) - 1;
  if (length > keep) length = keep;
  std::memset(hud_texts[id], 0, HUD_TEXT_SIZE);
  std::memcpy(hud_texts[id], text, static_cast<size_t>(length));
}

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

const char *text_file_name() {
  switch (language) {
    case 2: return "frehud.txt";
    case 3: return "gerhud.txt";
    case 4: return "spahud.txt";
    case 5: return "itahud.txt";
    default: return "enghud.txt";
  }
}

}  // namespace

const char *hud_text(int id) {
  if (id < 0 || id >= HUD_TEXT_COUNT) return "";
  return hud_texts[id];
}

void hud_texts_defaults() {
  std::memset(hud_texts, 0, sizeof hud_texts);
  for (const sBuiltinText &t : builtin_texts) set_text(t.id, t.text, static_cast<int>(std::strlen(t.text)));
}

// Each text is a number, then a double-quoted text up to the closing quote (or the end); what
// lies between them is skipped. Ids outside the table are read and ignored.
void hud_parse_texts(const char *text, int length) {
  if (!text || length <= 0) return;
  int pos = 0;
  for (;;) {
    // The id: from the next digit up to the next blank or the end.
    while (pos < length && (text[pos] < '0' || text[pos] > '9')) ++pos;
    if (pos >= length) return;
    long id = 0;
    bool digits = true;
    while (pos < length && !is_blank(text[pos])) {
      char c = text[pos++];
      if (digits && c >= '0' && c <= '9') {
        if (id < 100000) id = id * 10 + (c - '0');  // large ids only need to stay out of range
      } else {
        digits = false;
      }
    }
    // The text: from the next double quote to the closing one.
    while (pos < length && text[pos] != '"') ++pos;
    if (pos >= length) return;
    ++pos;
    int start = pos;
    while (pos < length && text[pos] != '"') ++pos;
    int n = pos - start;
    if (n > TEXT_READ_MAX) n = TEXT_READ_MAX;
    if (pos < length) ++pos;  // past the closing quote
    if (id < HUD_TEXT_COUNT && text_id_used(static_cast<int>(id)))
      set_text(static_cast<int>(id), text + start, n);
  }
}

// The texts come from the session's "data" root, opened on first use and kept for the run.
void load_hud_texts() {
  sFFRoot *root = data_root();
  if (!root) return;
  sFFStream *file = ff_fopen(root, text_file_name(), "rb");
  if (!file) return;
  static char work[HUD_TEXT_FILE_MAX];
  int n = ff_read_bytes(file, work, HUD_TEXT_FILE_MAX);
  ff_fclose(file);
  if (n > 0) hud_parse_texts(work, n);
}

// The built-in texts are there before anything reads a file.
[[maybe_unused]] static const int hud_texts_ready = (hud_texts_defaults(), 1);
