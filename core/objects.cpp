// Object system: classes, handler tables, message dispatch, the object table and Base.
#include "core/objects.h"

#include <cstdlib>
#include <cstring>

#include "core/base/fatal.h"
#include "core/base/pool.h"
#include "core/world.h"
#include "game/classes.h"
#include "graphics/bsm.h"

// ---- object-system state --------------------------------------------------------------------
sObjectTable object_table = {nullptr, 0, 0, 0, 0};  // every object by id
// dispatch sets this for the length of a handler and restores the previous value afterwards, so
// nested sends leave it right. super_call uses it to find the same message in another class.
int32_t current_msg_index = 0;                      // the message whose handler runs (0 = none)
// While this is set, base_on_alloc takes instance data from level memory and marks it OBJ_STATIC,
// and base_on_free then leaves that data alone.
int level_static_mode = 0;                          // set by course loading while objects come
// Entry 0 is not used; class_registry_next starts at 1.
sClass *class_registry[CLASS_REGISTRY_SIZE];        // created classes from entry 1
int32_t class_registry_next = 1;                    // next free entry
// Indexed by handler index. Indexes at or past MSG_INDEX_TABLE are still handed out by
// class_add_method but are not recorded here.
sSymbol *msg_index_message[MSG_INDEX_TABLE];        // message id of each handler index
int32_t msg_index_arg_count[MSG_INDEX_TABLE];       // argument count at its first registration
int32_t msg_index_next = 1;                         // the next index to hand out

namespace {

// Stays 1 here, so objects_delete_all deletes from id 1.
int32_t object_first_dynamic_id = 1;  // objects_delete_all deletes from here

}  // namespace

sClass *base_class = nullptr;  // the root class

// The pool starts before anything allocates. Classes created before this call drop out of the
// registry, because it is cleared here.
void objects_init() {
  pool_init();
  no_op();
  create_message_ids();
  object_table_init(OBJECT_TABLE_START);
  std::memset(class_registry, 0, sizeof class_registry);
  class_registry_next = 1;
  std::memset(msg_index_message, 0, sizeof msg_index_message);
  std::memset(msg_index_arg_count, 0, sizeof msg_index_arg_count);
  msg_index_next = 1;
  current_msg_index = 0;
}

// ---- classes --------------------------------------------------------------------------------

void class_copy_record(sClass *cls, const sClass *parent) {
  // Copies the parent's whole record, including its methods pointer; class_create then replaces
  // that pointer with the class's own table.
  std::memcpy(cls, parent, static_cast<size_t>(parent->record_size));
}

// The new class gets its own method table holding a copy of the parent's handlers, so later
// additions to either class do not reach the other. The class is registered and its name symbol is
// bound to it. Returns null when memory runs out.
sClass *class_create(int32_t record_size, const char *name, int32_t instance_size, sClass *parent) {
  // The record must hold the plain class record, and a copy of the parent's whole record.
  if (record_size < CLASS_RECORD_SIZE) record_size = CLASS_RECORD_SIZE;
  if (parent && record_size < parent->record_size) record_size = parent->record_size;
  if (instance_size < 0) instance_size = 0;
  auto *cls = static_cast<sClass *>(pool_alloc_zeroed(static_cast<size_t>(record_size)));
  if (!cls) return nullptr;
  if (parent) class_copy_record(cls, parent);
  std::memset(cls->name, 0, sizeof cls->name);
  // Up to 16 characters, not terminated when the name fills the field.
  if (name) std::memcpy(cls->name, name, strnlen(name, CLASS_NAME_MAX));
  cls->record_size = record_size;
  cls->instance_size = instance_size;
  cls->parent = parent;
  cls->max_msg_index = 0;
  cls->method_capacity = 0;
  cls->methods = nullptr;
  // The table has at least CLASS_METHOD_STEP entries and is as large as the parent's, so the whole
  // parent table fits in the copy below.
  int32_t capacity = parent ? parent->method_capacity : CLASS_METHOD_STEP;
  if (capacity < CLASS_METHOD_STEP) capacity = CLASS_METHOD_STEP;
  size_t bytes = sizeof(msg_handler) * static_cast<size_t>(capacity);
  cls->methods = static_cast<msg_handler *>(pool_alloc_zeroed(bytes));
  if (!cls->methods) {
    pool_free(cls, static_cast<size_t>(record_size));
    return nullptr;
  }
  cls->method_capacity = capacity;
  if (parent) {
    // max_msg_index bounds handler_of, so it must carry over together with the copied handlers.
    cls->max_msg_index = parent->max_msg_index;
    std::memcpy(cls->methods, parent->methods,
                sizeof(msg_handler) * static_cast<size_t>(parent->method_capacity));
  }
  cls->spare = 0;
  // The registry is for inspection only; a class past its end still works.
  if (class_registry_next < CLASS_REGISTRY_SIZE) class_registry[class_registry_next++] = cls;
  // An unnamed class cannot be found through class_find.
  if (name) {
    if (sSymbol *s = sym_intern(name)) s->cls = sym_value_class(cls);
  }
  return cls;
}

sClass *class_find(const char *name) {
  // Only a symbol whose class value is tagged SYM_CLASS counts; a name used for anything else
  // gives null.
  sSymbol *s = sym_lookup(&sym_table, name);
  if (!s || s->cls.tag != SYM_CLASS) return nullptr;
  return reinterpret_cast<sClass *>(s->cls.value);
}

sClass *class_create_game(const char *name, int32_t instance_size, sClass *parent) {
  // Game classes use the larger record, and running out of memory ends the program instead of
  // returning null.
  sClass *cls = class_create(CLASS_GAME_RECORD_SIZE, name, instance_size, parent);
  if (!cls) fatal_error("class %s: out of memory", name);
  return cls;
}

sClass *class_parent(const char *name, const char *parent_name) {
  // class_create copies the parent, so the parent must be created first; a missing parent ends the
  // program.
  sClass *parent = class_find(parent_name);
  if (!parent) fatal_error("class %s registered before its parent %s", name, parent_name);
  return parent;
}

void class_grow_methods(sClass *cls, int32_t n) {
  // Replaces the table with a zeroed one of n entries holding the old handlers; an n not above the
  // capacity does nothing. Classes made from this one earlier keep their own copies and do not see
  // the growth.
  if (n <= cls->method_capacity) return;
  size_t bytes = sizeof(msg_handler) * static_cast<size_t>(n);
  auto *table = static_cast<msg_handler *>(pool_alloc_zeroed(bytes));
  if (!table) fatal_error("class_grow_methods: out of memory for %.16s", cls->name);
  std::memcpy(table, cls->methods, sizeof(msg_handler) * static_cast<size_t>(cls->method_capacity));
  pool_free(cls->methods, sizeof(msg_handler) * static_cast<size_t>(cls->method_capacity));
  cls->methods = table;
  cls->method_capacity = n;
}

void class_add_method(sClass *cls, sSymbol *message, int32_t arg_count, msg_handler handler) {
  if (!cls || !message) return;
  // A message gets its handler index on its first registration in any class, and the same index
  // then serves every class.
  int32_t index = static_cast<int32_t>(message->msg_index.value);
  if (index <= 0) {
    index = msg_index_next++;
    message->msg_index = sym_value_int(index);
    // The per-index records are kept for inspection; dispatch never reads them.
    if (index < MSG_INDEX_TABLE) {
      msg_index_message[index] = message;
      msg_index_arg_count[index] = arg_count;
    }
  }
  if (index >= cls->method_capacity) {
    // Rounds index + 1 up to a multiple of the step. For example, with a step of 32 and index 40,
    // 41 rounds up to 64.
    int32_t n = (index + 1 + CLASS_METHOD_STEP - 1) / CLASS_METHOD_STEP * CLASS_METHOD_STEP;
    class_grow_methods(cls, n);
  }
  cls->methods[index] = handler;
  // handler_of ignores handlers past max_msg_index, so it must rise with each new index.
  if (index > cls->max_msg_index) cls->max_msg_index = index;
}

// ---- messages -------------------------------------------------------------------------------

static inline int32_t message_index(const sSymbol *message) {
  // A null message gives index 0, which no handler holds.
  return message ? static_cast<int32_t>(message->msg_index.value) : 0;
}

// The handler of cls for index i, or null.
static inline msg_handler handler_of(const sClass *cls, int32_t i) {
  // Index 0, negative indexes and indexes above the class's own highest give null, so a message no
  // class in the chain registered goes unhandled.
  if (!cls || i <= 0 || i > cls->max_msg_index || i >= cls->method_capacity) return nullptr;
  return cls->methods[i];
}

static int dispatch(uint32_t id, sSymbol *message, intptr_t a, intptr_t b) {
  // An unhandled message, or an id that has no class, returns 0.
  int32_t i = message_index(message);
  int32_t previous = current_msg_index;
  current_msg_index = i;
  int result = 0;
  // A send to an id that names no object is answered like an unhandled message.
  if (msg_handler h = handler_of(object_class(id), i)) result = h(id, a, b);
  current_msg_index = previous;
  return result;
}

int msg_send(uint32_t id, sSymbol *message) { return dispatch(id, message, 0, 0); }
int msg_send1(uint32_t id, sSymbol *message, intptr_t a) { return dispatch(id, message, a, 0); }
int msg_send2(uint32_t id, sSymbol *message, intptr_t a, intptr_t b) { return dispatch(id, message, a, b); }

int super_call(sClass *cls, uint32_t id) { return super_call2(cls, id, 0, 0); }
int super_call1(sClass *cls, uint32_t id, intptr_t a) { return super_call2(cls, id, a, 0); }
int super_call2(sClass *cls, uint32_t id, intptr_t a, intptr_t b) {
  // Runs cls's handler for the message being dispatched, so it gives a result only inside a
  // handler. Outside a dispatch the index is 0 and the result is 0.
  msg_handler h = handler_of(cls, current_msg_index);
  return h ? h(id, a, b) : 0;
}

// ---- the object table -----------------------------------------------------------------------

// Chains ids first .. last - 1 through next_free, the last one ending the chain.
static void chain_slots(int32_t first, int32_t end) {
  // For example, first 5 and end 8 give 5 to 6, 6 to 7 and 7 to 0. Id 0 ends the chain because
  // object_header never accepts it.
  for (int32_t i = first; i < end; i++) object_table.slots[i].next_free = (i + 1 < end) ? i + 1 : 0;
}

void object_table_init(int32_t capacity) {
  // At least 2 slots, so id 1 exists. The array is reallocated only when the size changes.
  if (capacity < 2) capacity = 2;
  if (!object_table.slots || object_table.capacity != capacity) {
    std::free(object_table.slots);
    object_table.slots =
        static_cast<sObjectSlot *>(std::calloc(static_cast<size_t>(capacity), sizeof(sObjectSlot)));
    if (!object_table.slots) fatal_error("object_table_init: out of memory");
    object_table.capacity = capacity;
  }
  object_ids_reset(1);
  object_table.live_count = 0;
}

void object_ids_reset(int32_t start) {
  // Every slot from start up is chained as free, whatever it holds; ids below start are left out
  // of the chain.
  if (start < 1) start = 1;
  chain_slots(start, object_table.capacity);
  object_table.free_head = start < object_table.capacity ? start : 0;
  object_table.highest_id = start;
}

int object_table_grow() {
  int32_t old = object_table.capacity;
  // The capacity check keeps old + OBJECT_TABLE_STEP from overflowing.
  if (old > INT32_MAX - OBJECT_TABLE_STEP) return 0;
  int32_t capacity = old + OBJECT_TABLE_STEP;
  auto *slots = static_cast<sObjectSlot *>(std::calloc(static_cast<size_t>(capacity), sizeof(sObjectSlot)));
  if (!slots) return 0;
  if (object_table.slots)
    std::memcpy(slots, object_table.slots, sizeof(sObjectSlot) * static_cast<size_t>(old));
  std::free(object_table.slots);
  object_table.slots = slots;
  object_table.capacity = capacity;
  // The new ids are chained on their own. free_head points at them only when the free list was
  // empty, so a non-empty list keeps its order.
  chain_slots(old, capacity);
  if (object_table.free_head == 0) {
    object_table.free_head = old;
    object_table.highest_id = old;
  }
  return 1;
}

uint32_t object_slot_new() {
  // The header is allocated first, so a failed grow frees it again. Id 0 signals failure.
  auto *header = static_cast<sObject *>(pool_alloc_zeroed(sizeof(sObject)));
  if (!header) return 0;
  if (object_table.free_head == 0 && !object_table_grow()) {
    pool_free(header, sizeof(sObject));
    return 0;
  }
  int32_t id = object_table.free_head;
  // The slot reference is taken only after any grow, because growing moves the array.
  sObjectSlot &slot = object_table.slots[id];
  object_table.free_head = slot.next_free;
  slot.next_free = 0;
  slot.object = header;
  if (id > object_table.highest_id) object_table.highest_id = id;
  object_table.live_count++;
  return static_cast<uint32_t>(id);
}

void object_slot_assign(uint32_t id, sClass *cls) {
  if (sObject *h = object_header(id)) h->cls = cls;
}

uint32_t object_id_reserve() { return object_slot_new(); }

sObject *object_header(uint32_t id) {
  // Gives null for id 0, for ids past the capacity and when no table exists yet. A released slot
  // also gives null.
  if (id == 0 || id >= static_cast<uint32_t>(object_table.capacity) || !object_table.slots) return nullptr;
  return object_table.slots[id].object;
}

void *object_data(uint32_t id) {
  sObject *h = object_header(id);
  return h ? h->data : nullptr;
}

sClass *object_class(uint32_t id) {
  sObject *h = object_header(id);
  return h ? h->cls : nullptr;
}

int object_is_a(uint32_t id, const sClass *cls) {
  if (!cls) return 0;
  // Walks the parent chain from the object's class; an unknown id has no class and gives 0.
  for (sClass *c = object_class(id); c; c = c->parent)
    if (c == cls) return 1;
  return 0;
}

uint32_t new_object(sClass *cls) {
  uint32_t id = object_slot_new();
  if (!id) return 0;
  object_slot_assign(id, cls);
  // MSG_ALLOC_DATA comes before MSG_INIT, so init handlers find their data. The allocation result
  // is not checked, so MSG_INIT is still sent when allocation fails.
  msg_send(id, MSG_ALLOC_DATA);
  msg_send(id, MSG_INIT);
  return id;
}

void delete_object(uint32_t id) {
  sObject *header = object_header(id);
  if (!header) return;
  // The data is freed before the id is released, and the header after both. live_count drops only
  // for ids that had a header.
  msg_send(id, MSG_FREE_DATA);
  msg_send(id, MSG_RELEASE_ID);
  // A class without a release handler leaves its slot set: never leave it naming a freed header.
  if (object_table.slots[id].object == header) object_table.slots[id].object = nullptr;
  pool_free(header, sizeof(sObject));
  object_table.live_count--;
}

void object_bind_reserved(uint32_t id, sClass *cls, const char *symbolic_name) {
  sObject *header = object_header(id);
  const char *cname = cls ? cls->name : "";
  if (!header) fatal_error("reserved object id invalid %.16s %d- can't replace", cname, static_cast<int>(id));
  // An id that already has a class or data ends the program rather than being replaced.
  if (header->cls || header->data)
    fatal_error(
        "reserved object id already in use new %.16s exist %.16s %d - can't replace [Symbolic Name: %s]",
        cname, header->cls ? header->cls->name : "", static_cast<int>(id),
        symbolic_name ? symbolic_name : "");
  header->cls = cls;
  msg_send(id, MSG_ALLOC_DATA);
  msg_send(id, MSG_INIT);
}

void objects_delete_all() {
  // Every remaining object gets the full delete sequence, and afterwards all ids are free again
  // from 1.
  for (int32_t id = object_first_dynamic_id; id < object_table.capacity; id++)
    if (object_table.slots[id].object) delete_object(static_cast<uint32_t>(id));
  object_ids_reset(1);
}

void object_recycle_id(uint32_t id) {
  if (id == 0 || id >= static_cast<uint32_t>(object_table.capacity)) return;
  sObjectSlot &slot = object_table.slots[id];
  // Pushes the id onto the head of the free list, so it is handed out next. For example, with
  // free_head 9, recycling 4 gives 4 and then 9. The header is not freed and live_count is
  // unchanged.
  slot.object = nullptr;
  slot.next_free = object_table.free_head;
  object_table.free_head = static_cast<int32_t>(id);
}

// ---- Base -----------------------------------------------------------------------------------

void base_register_class() {
  // Classes made from Base inherit its three handlers for allocating data, freeing data and
  // releasing the id.
  base_class = class_create(CLASS_RECORD_SIZE, "Base", static_cast<int32_t>(sizeof(sBaseData)), nullptr);
  if (!base_class) fatal_error("base_register_class: out of memory");
  class_add_method(base_class, MSG_ALLOC_DATA, 1, base_on_alloc);
  class_add_method(base_class, MSG_FREE_DATA, 1, base_on_free);
  class_add_method(base_class, MSG_RELEASE_ID, 1, base_on_release);
}

int base_on_alloc(uint32_t id, intptr_t, intptr_t) {
  sObject *h = object_header(id);
  if (!h || !h->cls) return 0;
  auto size = static_cast<size_t>(h->cls->instance_size);
  void *data;
  if (level_static_mode) {
    // Level memory comes in 4-byte steps; instance data holds pointers, so it starts on 8.
    auto *raw = static_cast<uint8_t *>(static_level_alloc(size + 7));
    // For example, raw at address 0x1004 gives an offset of (8 - 4) & 7 = 4, so the data starts at
    // 0x1008. An aligned address gives 0, and the 7 extra bytes cover the largest offset.
    data = raw ? raw + ((8 - (reinterpret_cast<uintptr_t>(raw) & 7)) & 7) : nullptr;
  } else {
    data = pool_alloc(size);
  }
  h->data = data;
  if (!data) return 0;
  std::memset(data, 0, size);
  // Only records large enough to hold sBaseData carry the flag.
  if (level_static_mode && size >= sizeof(sBaseData)) static_cast<sBaseData *>(data)->flags |= OBJ_STATIC;
  return 1;
}

int base_on_free(uint32_t id, intptr_t, intptr_t) {
  sObject *h = object_header(id);
  if (!h || !h->data || !h->cls) return 0;
  auto size = static_cast<size_t>(h->cls->instance_size);
  // Static data belongs to level memory and is not returned to the pool; the header keeps pointing
  // at it.
  if (size >= sizeof(sBaseData) && (static_cast<sBaseData *>(h->data)->flags & OBJ_STATIC)) return 0;
  pool_free(h->data, size);
  h->data = nullptr;
  return 1;
}

int base_on_release(uint32_t id, intptr_t, intptr_t) {
  // Only clears the slot and does not put the id back on the free list, unlike object_on_recycle.
  if (id != 0 && id < static_cast<uint32_t>(object_table.capacity)) object_table.slots[id].object = nullptr;
  return 1;
}

int object_on_recycle(uint32_t id, intptr_t, intptr_t) {
  // The handler form of object_recycle_id: it clears the slot and puts the id back on the free
  // list.
  object_recycle_id(id);
  return 1;
}

// ---- tests ----------------------------------------------------------------------------------

void objects_reset_for_tests() {
  // Objects are deleted while their classes still exist, because deletion sends messages to them.
  // Then the table, each registered class with its method table, and the message symbols are
  // freed.
  if (object_table.slots) {
    for (int32_t id = 1; id < object_table.capacity; id++)
      if (object_table.slots[id].object) delete_object(static_cast<uint32_t>(id));
  }
  std::free(object_table.slots);
  object_table = {nullptr, 0, 0, 0, 0};
  for (int32_t i = 1; i < class_registry_next && i < CLASS_REGISTRY_SIZE; i++) {
    sClass *cls = class_registry[i];
    if (!cls) continue;
    pool_free(cls->methods, sizeof(msg_handler) * static_cast<size_t>(cls->method_capacity));
    pool_free(cls, static_cast<size_t>(cls->record_size));
  }
  std::memset(class_registry, 0, sizeof class_registry);
  class_registry_next = 1;
  std::memset(msg_index_message, 0, sizeof msg_index_message);
  std::memset(msg_index_arg_count, 0, sizeof msg_index_arg_count);
  msg_index_next = 1;
  current_msg_index = 0;
  level_static_mode = 0;
  base_class = nullptr;
  message_ids_free_for_tests();
}
