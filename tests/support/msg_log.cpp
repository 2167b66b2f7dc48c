/*
 * Gives test classes a handler that records each message an object receives and then hands it on
 * unchanged to the parent of the logging class. msg_log_class_create installs log_handler under
 * all 50 message ids in the known table. Each call appends an entry before forwarding, so nested
 * sends made while the parent handles the message land after it. The parent's return value is
 * written back into that entry afterwards. msg_name and msg_log_names read the same table and log.
 * msg_log_clear empties the log between checks.
 */
#include "tests/support/msg_log.h"

#include "core/param.h"
#include "game/classes.h"

std::vector<MsgLogEntry> msg_log;

namespace {

// The id field holds the address of the message variable, not its value, so each lookup reads
// whatever symbol the variable holds at that moment.
struct Known {
  sSymbol **id;
  const char *name;
  int32_t arg_count;
};

// The arg_count given here is the count the handler is registered with for that message.
const Known known[MSG_ID_COUNT] = {{&MSG_UPDATE, "MSG_UPDATE", 1},
                                   {&MSG_INIT, "MSG_INIT", 1},
                                   {&MSG_DRAW, "MSG_DRAW", 1},
                                   {&MSG_HIT, "MSG_HIT", 2},
                                   {&MSG_CAMERA_VIEW, "MSG_CAMERA_VIEW", 2},
                                   {&MSG_PARAMS, "MSG_PARAMS", 2},
                                   {&MSG_KILL, "MSG_KILL", 1},
                                   {&MSG_RELEASE_ID, "MSG_RELEASE_ID", 1},
                                   {&MSG_LOAD_TANK, "MSG_LOAD_TANK", 2},
                                   {&MSG_FIRE, "MSG_FIRE", 1},
                                   {&MSG_PLACE_TANK, "MSG_PLACE_TANK", 1},
                                   {&MSG_SHATTER, "MSG_SHATTER", 2},
                                   {&MSG_SHATTER3D_STEP, "MSG_SHATTER3D_STEP", 1},
                                   {&MSG_OBSTACLE_HIT, "MSG_OBSTACLE_HIT", 2},
                                   {&MSG_SHATTER_STEP, "MSG_SHATTER_STEP", 1},
                                   {&MSG_FREE_DATA, "MSG_FREE_DATA", 1},
                                   {&MSG_ALLOC_DATA, "MSG_ALLOC_DATA", 1},
                                   {&MSG_SPARE_17, "MSG_SPARE_17", 1},
                                   {&MSG_TURBO, "MSG_TURBO", 1},
                                   {&MSG_CRUSH, "MSG_CRUSH", 2},
                                   {&MSG_SHELL_HIT, "MSG_SHELL_HIT", 2},
                                   {&MSG_BEFORE_READ, "MSG_BEFORE_READ", 1},
                                   {&MSG_AFTER_READ, "MSG_AFTER_READ", 1},
                                   {&MSG_BLAST, "MSG_BLAST", 3},
                                   {&MSG_MINE_BLAST, "MSG_MINE_BLAST", 2},
                                   {&MSG_HOMER_HIT, "MSG_HOMER_HIT", 2},
                                   {&MSG_WARPER_HIT, "MSG_WARPER_HIT", 2},
                                   {&MSG_SPARE_27, "MSG_SPARE_27", 1},
                                   {&MSG_READ_WORLD, "MSG_READ_WORLD", 2},
                                   {&MSG_WRITE_PARAMS, "MSG_WRITE_PARAMS", 2},
                                   {&MSG_WRITE_WORLD, "MSG_WRITE_WORLD", 2},
                                   {&MSG_DEACTIVATE, "MSG_DEACTIVATE", 1},
                                   {&MSG_SPARE_32, "MSG_SPARE_32", 2},
                                   {&MSG_ACTIVATE, "MSG_ACTIVATE", 1},
                                   {&MSG_CLASS_NAME, "MSG_CLASS_NAME", 2},
                                   {&MSG_SHOW, "MSG_SHOW", 1},
                                   {&MSG_HIDE, "MSG_HIDE", 1},
                                   {&MSG_PARAMS_DONE, "MSG_PARAMS_DONE", 1},
                                   {&MSG_SET_HELD, "MSG_SET_HELD", 2},
                                   {&MSG_RELOCATE, "MSG_RELOCATE", 2},
                                   {&MSG_SET_ACTIVE, "MSG_SET_ACTIVE", 2},
                                   {&MSG_TOGGLE_LIFTED, "MSG_TOGGLE_LIFTED", 1},
                                   {&MSG_SET_COLLIDABLE, "MSG_SET_COLLIDABLE", 2},
                                   {&MSG_SHATTER_END, "MSG_SHATTER_END", 1},
                                   {&MSG_KEEP_SHAPE, "MSG_KEEP_SHAPE", 1},
                                   {&MSG_NET_WRITE, "MSG_NET_WRITE", 2},
                                   {&MSG_NET_READ, "MSG_NET_READ", 2},
                                   {&MSG_NET_TAKEN, "MSG_NET_TAKEN", 1},
                                   {&MSG_NET_TRIGGER, "MSG_NET_TRIGGER", 1},
                                   {&MSG_UFO_HIT, "MSG_UFO_HIT", 1}};

// Declared ahead so logging_class_of can compare method slots against this handler's address.
int log_handler(uint32_t id, intptr_t a, intptr_t b);

// The logging class whose parent is to receive the message: walk up from the object's class to
// the last class in a row whose slot holds the logging handler (a subclass may override the
// message and super-call into the logging class).
sClass *logging_class_of(uint32_t id, int32_t index) {
  // Example: with logging class L2 under logging class L1 under Base, the first loop stops at L2
  // and the second climbs to L1, whose parent Base lacks the handler. L1 is returned, so the
  // message goes to Base once and is logged once.
  sClass *cls = object_class(id);
  // A slot counts only when the index is in 1..max_msg_index and below method_capacity. Otherwise
  // it reads as null, which ends the run of logging classes.
  auto slot = [index](const sClass *c) -> msg_handler {
    return (c && index > 0 && index <= c->max_msg_index && index < c->method_capacity) ? c->methods[index]
                                                                                       : nullptr;
  };
  while (cls && slot(cls) != log_handler) cls = cls->parent;
  while (cls && cls->parent && slot(cls->parent) == log_handler) cls = cls->parent;
  return cls;
}

int log_handler(uint32_t id, intptr_t a, intptr_t b) {
  const int32_t index = current_msg_index;
  const sSymbol *message = index > 0 && index < MSG_INDEX_TABLE ? msg_index_message[index] : nullptr;
  // An index is kept rather than a reference because nested sends push more entries and may
  // reallocate the vector before the result is stored.
  size_t at = msg_log.size();
  MsgLogEntry entry{id, msg_name(message), a, b, "", 0};
  // A zero a is skipped, so a parameterless MSG_PARAMS leaves detail empty.
  if (message == MSG_PARAMS && a) entry.detail = msg_ptr<sParamBlock>(a)->text;
  msg_log.push_back(entry);
  sClass *cls = logging_class_of(id, index);
  // When no logging class is found in the chain, nothing is forwarded and 0 is both logged and
  // returned.
  int result = cls ? super_call2(cls->parent, id, a, b) : 0;
  msg_log[at].result = result;
  return result;
}

}  // namespace

sClass *msg_log_class_create(const char *name, sClass *parent) {
  // With no parent the instance size is 0. A failed class_create returns null before any method is
  // added.
  sClass *cls = class_create(CLASS_GAME_RECORD_SIZE, name, parent ? parent->instance_size : 0, parent);
  if (!cls) return nullptr;
  for (const Known &k : known) class_add_method(cls, *k.id, k.arg_count, log_handler);
  return cls;
}

const char *msg_name(const sSymbol *message) {
  // Matching is by symbol pointer. A null or unlisted symbol yields "?".
  if (message)
    for (const Known &k : known)
      if (*k.id == message) return k.name;
  return "?";
}

std::vector<std::string> msg_log_names(uint32_t id) {
  std::vector<std::string> out;
  // An id of 0 selects every entry. Otherwise only entries whose receiving object equals id are
  // kept.
  for (const MsgLogEntry &e : msg_log)
    if (id == 0 || e.id == id) out.push_back(e.message);
  return out;
}

void msg_log_clear() { msg_log.clear(); }
