// Object system: run-time classes with per-message handler tables, objects as ids in one table,
// and messages as anonymous symbols. Game code talks to an object only by sending it a message;
// a class inherits by copying its parent's handler table when it is created, and an overriding
// handler reaches its parent's through the super-call family. Base is the root class.
#pragma once
#include <cstdint>

#include "core/sym.h"

// ---- handlers -------------------------------------------------------------------------------
// Every handler has the one signature handler(id, a, b): the object id, then the message's two
// argument slots. A message registered with argument count 1 ignores a and b, count 2 reads a,
// count 3 reads a and b; msg_send passes 0 for the slots it does not fill, so a handler that
// reads a slot its message does not carry sees 0, never garbage. Pointer arguments travel as
// intptr_t (msg_arg / msg_ptr below); the receiver never keeps them beyond the call.
using msg_handler = int (*)(uint32_t id, intptr_t a, intptr_t b);

inline intptr_t msg_arg(const void *p) { return reinterpret_cast<intptr_t>(p); }
template <typename T>
inline T *msg_ptr(intptr_t a) {
  return reinterpret_cast<T *>(a);
}

constexpr int CLASS_NAME_MAX = 16;        // characters of a class name kept in its record
constexpr int CLASS_METHOD_STEP = 25;     // handler tables grow in steps of this many slots
constexpr int CLASS_REGISTRY_SIZE = 256;  // entry 0 stays empty: at most 255 classes
constexpr int MSG_INDEX_TABLE = 500;      // per-index records; index 0 is never used
constexpr int OBJECT_TABLE_START = 100;   // slots of the object table at start-up
constexpr int OBJECT_TABLE_STEP = 128;    // slots added when the free list runs out

// A run-time class record. It begins with its name, so it prints as text (at most 16 characters,
// not terminated when 16 long: print it with "%.16s").
struct sClass {
  char name[CLASS_NAME_MAX];
  int32_t record_size;      // bytes of the whole record as allocated
  int32_t instance_size;    // bytes of each object's instance data
  sClass *parent;           // null for a root class
  int32_t max_msg_index;    // highest message index that this table covers by registration
  int32_t method_capacity;  // handler slots, a multiple of 25
  msg_handler *methods;     // method_capacity handlers indexed by message index (null = none)
  int32_t spare;            // 0
};

// The plain record (Base, World) and the game classes' record: the plain one followed by one int
// of class data that subclasses inherit with the copy.
constexpr int32_t CLASS_RECORD_SIZE = static_cast<int32_t>(sizeof(sClass));
constexpr int32_t CLASS_GAME_RECORD_SIZE = CLASS_RECORD_SIZE + static_cast<int32_t>(sizeof(int32_t));
// The class data int of a record created with CLASS_GAME_RECORD_SIZE.
inline int32_t *class_data(sClass *cls) { return reinterpret_cast<int32_t *>(cls + 1); }

// The object header that the table holds per id.
struct sObject {
  sClass *cls;  // null in a reserved header
  void *data;   // instance data (cls->instance_size bytes, beginning with sBaseData)
};

struct sObjectSlot {
  sObject *object;    // null = free or released
  int32_t next_free;  // next id of the free list (0 ends it)
};

struct sObjectTable {
  sObjectSlot *slots;  // general heap, indexed by id; id 0 is never used
  int32_t capacity;
  int32_t free_head;   // first free id, 0 = none
  int32_t highest_id;  // highest id handed out
  int32_t live_count;  // headers alive
};

// ---- object-system state --------------------------------------------------------------------
extern sObjectTable object_table;                     // every object by id
extern int32_t current_msg_index;                     // message being handled (0 = none)
extern int level_static_mode;                         // Base takes data from level memory
extern sClass *class_registry[CLASS_REGISTRY_SIZE];   // every class, from entry 1
extern int32_t class_registry_next;                   // next free registry entry
extern sSymbol *msg_index_message[MSG_INDEX_TABLE];   // message id per index (inspection)
extern int32_t msg_index_arg_count[MSG_INDEX_TABLE];  // its first argument count
extern int32_t msg_index_next;                        // next message index to hand out
extern sClass *base_class;                            // the root class Base

// Start-up: message ids (create_message_ids), an object table of 100 slots, empty registries.
void objects_init();

// Classes.
// A class under parent (null for a root) copying the parent's record and handlers; 0 when the
// pool fails. The class cell of the name's symbol is bound to it.
sClass *class_create(int32_t record_size, const char *name, int32_t instance_size, sClass *parent);
// The class bound to the name, or 0.
sClass *class_find(const char *name);
// A game class: class_create with the game record (CLASS_GAME_RECORD_SIZE) under parent (null for
// a root). A class that cannot be made is fatal ("class NAME: out of memory"), never a null.
sClass *class_create_game(const char *name, int32_t instance_size, sClass *parent);
// The registered class parent_name, for registering the class name under it; fatal ("class NAME
// registered before its parent PARENT") when parent_name is not registered yet.
sClass *class_parent(const char *name, const char *parent_name);
// Installs or replaces (null empties) the handler of a message; the message's first registration
// gives it the next index and records the argument count.
void class_add_method(sClass *cls, sSymbol *message, int32_t arg_count, msg_handler handler);
// Copies the parent's whole record into cls (internal to class_create).
void class_copy_record(sClass *cls, const sClass *parent);
// Grows the handler table to n slots (n a multiple of 25), new slots null.
void class_grow_methods(sClass *cls, int32_t n);

// Messages: call the handler of the object's class with the object id and the arguments and
// return its result; 0 when the class has no handler (or the id names no object).
int msg_send(uint32_t id, sSymbol *message);
int msg_send1(uint32_t id, sSymbol *message, intptr_t a);
int msg_send2(uint32_t id, sSymbol *message, intptr_t a, intptr_t b);
// Call cls's handler for the message being handled (current_msg_index); 0 when it has none.
int super_call(sClass *cls, uint32_t id);
int super_call1(sClass *cls, uint32_t id, intptr_t a);
int super_call2(sClass *cls, uint32_t id, intptr_t a, intptr_t b);

// Objects.
// A new object of the class (MSG_ALLOC_DATA, then MSG_INIT); its id, or 0 when no header could
// be allocated.
uint32_t new_object(sClass *cls);
// MSG_FREE_DATA, MSG_RELEASE_ID, then frees the header; nothing for an id without a header.
void delete_object(uint32_t id);
// Gives a reserved id (a slot holding an empty header) its class and sends MSG_ALLOC_DATA and
// MSG_INIT; fatal when the id is invalid or already in use.
void object_bind_reserved(uint32_t id, sClass *cls, const char *symbolic_name);
// Deletes every object from object_first_dynamic_id up and rebuilds the free list.
void objects_delete_all();
// Empties the slot and puts the id at the head of the free list (reused at once).
void object_recycle_id(uint32_t id);

// Lookups by id (bounds-checked; null for a free, released or out-of-range id).
sObject *object_header(uint32_t id);
void *object_data(uint32_t id);
sClass *object_class(uint32_t id);
// 1 when the object's class is cls or descends from it; 0 for a null cls or an id without a class.
int object_is_a(uint32_t id, const sClass *cls);

// Internal steps of the object table.
uint32_t object_slot_new();  // an id holding a new zeroed header, 0 on failure
void object_slot_assign(uint32_t id, sClass *cls);
int object_table_grow();       // 1, or 0 when the heap fails
uint32_t object_id_reserve();  // an id whose slot holds an empty header (no class), or 0
void object_ids_reset(int32_t start);
void object_table_init(int32_t capacity);

// Base: the root class. Its handlers allocate, free and release the instance data and slot.
void base_register_class();
int base_on_alloc(uint32_t id, intptr_t, intptr_t);
int base_on_free(uint32_t id, intptr_t, intptr_t);
int base_on_release(uint32_t id, intptr_t, intptr_t);
// Release handler of the classes whose ids are reused at once.
int object_on_recycle(uint32_t id, intptr_t, intptr_t);

// Tests only: deletes every object, frees the table, the class records and the message ids, and
// clears the registries (the next objects_init starts afresh).
void objects_reset_for_tests();
