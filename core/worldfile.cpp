/*
 * Reads a course's world file and creates its objects. load_worldfile checks the "VUVED" header
 * and sets wf_version. load_objects then reads the "Objects" count for versions 1 to 4, loads the
 * rest of the file into wf_text, and for each record reads the class word and the name. It creates
 * or binds an object and sends MSG_READ_WORLD, so World's reader takes the rest of the record with
 * the wf_read_* functions. These functions share wf_text, wf_size, wf_pos and wf_cut, so a record
 * must be read fully and in order before the next class word.
 */
#include "core/worldfile.h"

#include <cstring>

#include "core/base/fatal.h"
#include "core/base/ff.h"
#include "core/base/stream.h"
#include "core/objects.h"
#include "core/param.h"
#include "core/sym.h"
#include "core/world.h"
#include "game/classes.h"

// ---- world-file reader state ----------------------------------------------------------------
char wf_text[WF_TEXT_SIZE];
int32_t wf_size = 0;
int32_t wf_pos = 0;
int32_t wf_version = 5;
// The file held more than wf_text: a word or text that touches the end of the body was cut and
// is not taken for a whole one.
static bool wf_cut = false;

// Tabs are part of a word.
static bool is_separator(char c) { return c == ' ' || c == '\r' || c == '\n'; }

// Keeps the position and size inside the buffer whatever a caller left in them.
static void clamp_body() {
  if (wf_size < 0 || wf_size > WF_TEXT_SIZE) wf_size = wf_size < 0 ? 0 : WF_TEXT_SIZE;
  if (wf_pos < 0) wf_pos = 0;
  if (wf_pos > wf_size) wf_pos = wf_size;
}

// For example, the body "  Car  a" gives "Car" and leaves wf_pos on the space after it. A word
// longer than n - 1 is cut in the buffer, but wf_pos still passes all of it.
int wf_read_word(char *buffer, int n) {
  if (buffer && n > 0) buffer[0] = 0;
  clamp_body();
  while (wf_pos < wf_size && is_separator(wf_text[wf_pos])) wf_pos++;
  if (wf_pos >= wf_size) return 0;
  const int32_t start = wf_pos;
  while (wf_pos < wf_size && !is_separator(wf_text[wf_pos])) wf_pos++;
  // The position has already moved past the cut word, so the next call also returns 0.
  if (wf_cut && wf_pos >= wf_size) return 0;
  // A null buffer or n of 0 skips the word without copying.
  if (!buffer || n <= 0) return 1;
  int len = wf_pos - start;
  if (len > n - 1) len = n - 1;
  std::memcpy(buffer, wf_text + start, static_cast<size_t>(len));
  buffer[len] = 0;
  return 1;
}

// Words longer than 31 characters are cut before conversion.
int32_t wf_read_int() {
  char word[WF_CLASS_WORD];
  wf_read_word(word, sizeof word);
  return param_atoi(word);
}

double wf_read_float() {
  char word[WF_CLASS_WORD];
  wf_read_word(word, sizeof word);
  return param_atof(word);
}

// Nested parentheses are copied and counted: "( a (b) )" gives " a (b) ", length 7. On failure
// wf_pos is left inside the block.
int wf_read_block(char *buffer, int n) {
  if (!buffer || n < 1) return -1;
  buffer[0] = 0;
  clamp_body();
  while (wf_pos < wf_size && wf_text[wf_pos] != '(') wf_pos++;
  if (wf_pos >= wf_size) return -1;
  wf_pos++;
  int depth = 1, len = 0;
  for (int examined = 0; examined < WF_BLOCK_EXAMINE; examined++) {
    if (wf_pos >= wf_size) return -1;
    const char c = wf_text[wf_pos++];
    if (c == '(') {
      depth++;
    } else if (c == ')' && --depth == 0) {
      buffer[len] = 0;
      return len;
    }
    if (len + 1 >= n - 1) return -1;
    buffer[len++] = c;
  }
  return -1;
}

// One extra character is read past a full buffer to learn whether the file was longer. A failed
// read gives an empty body.
void wf_read_body(sFFStream *stream) {
  wf_size = ff_read_bytes(stream, wf_text, WF_TEXT_SIZE);
  if (wf_size < 0) wf_size = 0;
  wf_cut = wf_size == WF_TEXT_SIZE && ff_getc(stream) >= 0;
  wf_pos = 0;
}

// Consumes the rest of a skipped object line.
static void skip_line() {
  char word[1024];
  for (int i = 0; i < 3; i++) {  // position: floats from version 5, integers before
    if (wf_version >= 5)
      wf_read_float();
    else
      wf_read_int();
  }
  for (int i = 0; i < 3; i++) wf_read_int();  // angles
  wf_read_word(word, sizeof word);            // shape or "nil"
  wf_read_block(word, sizeof word);           // the parameter text
}

// Versions 1 to 4 stop after their count without looking for "Paths". For example, "Objects 2"
// reads two records and returns 1. Version 5 runs until "Paths"; if the body ends first, it
// returns 0.
int load_objects(sFFStream *stream, sList *list, WfClassFilter keep) {
  const bool counted = wf_version >= 1 && wf_version <= 4;
  int32_t count = 0;
  if (counted) {
    char token[WF_KEYWORD_SIZE];
    ff_read_token(stream, token, sizeof token);
    ff_read_int(stream, &count);
    if (std::strncmp(token, "Objects", WF_KEYWORD_SIZE) != 0) return 0;
  }
  wf_read_body(stream);
  for (;;) {
    if (counted) {
      if (count <= 0) return 1;
      count--;
    }
    char class_word[WF_CLASS_WORD];
    if (!wf_read_word(class_word, sizeof class_word)) return 0;  // the body ended early
    if (std::strcmp(class_word, "Paths") == 0) return 1;
    sClass *cls = class_find(class_word);
    // A class word with no class uses "Unknown"; the word is handed to the new object after its
    // read.
    const bool fallback = !cls;
    if (fallback) {
      cls = class_find("Unknown");
      if (!cls) fatal_error("Loader does not recognise class %s", class_word);
    }
    char name[WF_NAME_WORD];
    if (!wf_read_word(name, sizeof name)) return 0;
    sSymbol *nil = sym_nil();
    sSymbol *symbol = sym_intern(name);
    if (!symbol) symbol = nil;
    // The filter sees the class that would be created, so "Unknown" for an unmatched word.
    if (keep && !keep(cls)) {
      skip_line();
      continue;
    }
    uint32_t id;
    // A name whose symbol already holds an object reuses that reserved id; any other name, or
    // "nil", makes a new object.
    if (symbol == nil || symbol->value.tag != SYM_OBJECT) {
      id = new_object(cls);
      if (!id) fatal_error("load_objects : new_object returned NULL\n");
    } else {
      id = static_cast<uint32_t>(symbol->value.value);
      object_bind_reserved(id, cls, name);
    }
    if (symbol != nil) symbol->value = sym_value_object(id);
    if (auto *base = static_cast<sBaseData *>(object_data(id))) base->name = symbol;
    // A zero result means World's reader dropped the object, so it is left off the list.
    const int result = msg_send1(id, MSG_READ_WORLD, msg_arg(stream));
    if (result) {
      if (fallback) msg_send1(static_cast<uint32_t>(result), MSG_CLASS_NAME, msg_arg(class_word));
      if (list) list_insert_before(id, list);
    }
  }
}

int load_worldfile(sFFRoot *root, const char *name, sList *list, WfClassFilter keep) {
  if (!name) name = "";
  sFFStream *stream = ff_fopen(root, name, "rb");
  if (!stream) fatal_error("World file %s not found", name);
  char token[WF_HEADER_TOKEN];
  int32_t version = 0;
  const int have_token = ff_read_token(stream, token, sizeof token);
  const int have_version = ff_read_int(stream, &version);
  // Set before the checks, so a rejected file still changes wf_version.
  wf_version = version;
  if (!have_token || !have_version) fatal_error("load_worldfile - first line");
  // The comparison covers the whole token, so "VUVEDX" is rejected.
  if (std::strncmp(token, "VUVED", WF_KEYWORD_SIZE) != 0)
    fatal_error("load_worldfile - first token %s", token);
  if (wf_version < 1 || wf_version > WF_VERSION_MAX)
    fatal_error("load_worldfile - wrong version %d", wf_version);
  if (!load_objects(stream, list, keep)) fatal_error("Error during load %s", name);
  ff_fclose(stream);
  return 1;
}
