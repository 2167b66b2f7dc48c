// The network game's world-file reader: the same format, checks and messages as the engine's, but
// only the objects every machine builds for itself are created (waypoints, lamps, falling objects,
// and on the host the power-ups); every other line is read and skipped.
#include <cstring>

#include "core/base/fatal.h"
#include "core/base/stream.h"
#include "core/objects.h"
#include "core/world.h"
#include "core/worldfile.h"
#include "frontend/net/net.h"
#include "game/classes.h"

namespace {

bool kept_class(const sClass *cls) {
  auto is = [cls](const char *name) { return std::strncmp(cls->name, name, CLASS_NAME_MAX) == 0; };
  return is("WayPoint") || is("Lamps") || is("Fall") || (net_is_host && is("Powerup"));
}

// Consumes the rest of a skipped object line.
void skip_line() {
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

}  // namespace

int net_load_objects(sFFStream *stream) {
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
    if (!wf_read_word(class_word, sizeof class_word)) return 0;
    if (std::strcmp(class_word, "Paths") == 0) return 1;
    sClass *cls = class_find(class_word);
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
    if (fallback || !kept_class(cls)) {
      skip_line();
      continue;
    }
    uint32_t id;
    if (symbol == nil || symbol->value.tag != SYM_OBJECT) {
      id = new_object(cls);
      if (!id) fatal_error("load_objects : new_object returned NULL\n");
    } else {
      id = static_cast<uint32_t>(symbol->value.value);
      object_bind_reserved(id, cls, name);
    }
    if (symbol != nil) symbol->value = sym_value_object(id);
    if (auto *base = static_cast<sBaseData *>(object_data(id))) base->name = symbol;
    msg_send1(id, MSG_READ_WORLD, msg_arg(stream));
  }
}

int net_load_worldfile(const char *name, sFFRoot *root) {
  if (!name) name = "";
  sFFStream *stream = ff_fopen(root, name, "rb");
  if (!stream) fatal_error("World file %s not found", name);
  char token[WF_HEADER_TOKEN];
  int32_t version = 0;
  const int have_token = ff_read_token(stream, token, sizeof token);
  const int have_version = ff_read_int(stream, &version);
  wf_version = version;
  if (!have_token || !have_version) fatal_error("load_worldfile - first line");
  if (std::strncmp(token, "VUVED", WF_KEYWORD_SIZE) != 0)
    fatal_error("load_worldfile - first token %s", token);
  if (wf_version < 1 || wf_version > WF_VERSION_MAX)
    fatal_error("load_worldfile - wrong version %d", wf_version);
  if (!net_load_objects(stream)) fatal_error("Error during load %s", name);
  ff_fclose(stream);
  return 1;
}
