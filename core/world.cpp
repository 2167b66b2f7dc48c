// The World class, its world-file line reader and writer, and the three world lists.
#include "core/world.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/base/fatal.h"
#include "core/base/stream.h"
#include "core/base/wrap.h"
#include "core/param.h"
#include "core/worldfile.h"
#include "game/classes.h"
#include "graphics/shape.h"

// ---- world state ----------------------------------------------------------------------------
sClass *world_class = nullptr;           // parent Base
// The update pass reads only the active list; the other two lists change it only at the flush,
// through world_on_deactivate.
sList *world_active_list = nullptr;      // updated each race frame, in list order
sList *world_deactivate_list = nullptr;  // newest first; emptied by world_flush_pending
sList *world_delete_list = nullptr;      // newest first; emptied by world_flush_pending
// world_on_deactivate moves this past a node it unlinks, so the pass never steps onto a removed
// node.
sListNode *world_update_next = nullptr;  // set only inside world_update_all
sFFRoot *world_shape_root = nullptr;     // cleared after each world-file object
sWorldLoadBox world_load_box = {0, 0, 0, 0, 0, 0, 0};

// The instance data read through Base's fields, which head every object's data; callers check the
// result for null.
static inline sBaseData *base_of(uint32_t id) { return static_cast<sBaseData *>(object_data(id)); }

// Base is registered before World because World is created with base_class as its parent. After
// this, the lists are null only before this call or after world_reset_for_tests, which is why the
// other functions still check them.
void objects_init_world() {
  base_register_class();
  world_register_class();
  world_active_list = list_new();
  world_delete_list = list_new();
  world_deactivate_list = list_new();
  if (!world_active_list || !world_delete_list || !world_deactivate_list)
    fatal_error("objects_init_world: out of memory");
}

void world_register_class() {
  world_class =
      class_create(CLASS_RECORD_SIZE, "World", static_cast<int32_t>(sizeof(sWorldData)), base_class);
  if (!world_class) fatal_error("world_register_class: out of memory");
  class_add_method(world_class, MSG_INIT, 1, world_on_init);
  class_add_method(world_class, MSG_ACTIVATE, 1, world_on_activate);
  class_add_method(world_class, MSG_DEACTIVATE, 1, world_on_deactivate);
  // World answers MSG_SPARE_32 and MSG_WRITE_PARAMS only by returning the id; it writes nothing
  // into the block.
  class_add_method(world_class, MSG_SPARE_32, 2, world_pass_arg);
  class_add_method(world_class, MSG_KILL, 1, world_on_kill);
  class_add_method(world_class, MSG_READ_WORLD, 2, world_on_read);
  class_add_method(world_class, MSG_PARAMS, 2, world_on_params);
  class_add_method(world_class, MSG_WRITE_WORLD, 2, world_on_write);
  class_add_method(world_class, MSG_WRITE_PARAMS, 2, world_pass_arg);
  // Registered empty: the messages get their indexes, and subclasses may fill the slots.
  class_add_method(world_class, MSG_BEFORE_READ, 1, nullptr);
  class_add_method(world_class, MSG_AFTER_READ, 1, nullptr);
}

// ---- the update pass and the flush ----------------------------------------------------------

void world_update_all() {
  if (!world_active_list) return;
  sListNode *node = world_active_list->next;
  while (node != world_active_list) {
    // The pass holds the next node before the send: a handler may deactivate its own object, and
    // deactivating the object due next moves this pointer past it (world_on_deactivate).
    world_update_next = node->next;
    msg_send(static_cast<uint32_t>(node->data), MSG_UPDATE);
    node = world_update_next;
  }
  // Outside the pass no node equals null, so world_on_deactivate never adjusts it.
  world_update_next = nullptr;
}

// The handler's result is ignored, so an object that was already active still gives 1.
int world_activate(uint32_t id) {
  msg_send(id, MSG_ACTIVATE);
  return 1;
}

// A second call for the same object also stops at the flag check, so each object is listed once.
// An id without data skips the flag and relies on list_add_unique.
void world_schedule_delete(uint32_t id) {
  sBaseData *b = base_of(id);
  if (b) {
    // An object waiting for deactivation cannot also be scheduled for deletion.
    if (b->flags & OBJ_PENDING) return;
    b->flags |= OBJ_PENDING;
  }
  if (world_delete_list) list_add_unique(id, world_delete_list);
}

// The flag is set without the check world_schedule_delete makes, so an object already waiting for
// deletion can be listed here too. The flush then deactivates it in the first loop, and deletes it
// in the second.
void world_schedule_deactivate(uint32_t id) {
  if (sBaseData *b = base_of(id)) b->flags |= OBJ_PENDING;
  if (world_deactivate_list) list_add_unique(id, world_deactivate_list);
}

// Clears OBJ_PENDING whichever list set it.
void world_cancel_deactivate(uint32_t id) {
  if (sBaseData *b = base_of(id)) b->flags &= ~OBJ_PENDING;
  if (world_deactivate_list) list_remove(id, world_deactivate_list);
}

// Both loops run until their list is empty, so objects scheduled by a handler during the flush are
// handled in the same flush. A deleted object first gets MSG_DEACTIVATE, which unlinks it from the
// active list before delete_object.
int world_flush_pending() {
  if (world_deactivate_list)
    while (world_deactivate_list->next != world_deactivate_list)
      msg_send(static_cast<uint32_t>(list_pop_front(world_deactivate_list)), MSG_DEACTIVATE);
  if (world_delete_list)
    while (world_delete_list->next != world_delete_list) {
      auto id = static_cast<uint32_t>(list_pop_front(world_delete_list));
      msg_send(id, MSG_DEACTIVATE);
      delete_object(id);
    }
  return 0;
}

// Scheduling only touches the delete list, so walking the active list meanwhile is fine. An active
// object already waiting for deactivation is skipped by world_schedule_delete, so the flush
// deactivates it but does not delete it.
void world_clear() {
  if (world_active_list)
    for (sListNode *n = world_active_list->next; n != world_active_list; n = n->next)
      world_schedule_delete(static_cast<uint32_t>(n->data));
  world_flush_pending();
  list_clear(world_active_list);
  list_clear(world_delete_list);
  list_clear(world_deactivate_list);
}

// ---- handlers -------------------------------------------------------------------------------

int world_on_init(uint32_t id, intptr_t, intptr_t) {
  sWorldData *w = world_data(id);
  if (!w) return 0;
  w->matrix_ptr = &w->matrix;
  w->matrix = fix_identity;
  return 0;
}

// Inserting before the head appends at the tail. The flag is set only after the insert succeeds,
// and the 1 result is the only way a caller learns the object was added.
int world_on_activate(uint32_t id, intptr_t, intptr_t) {
  sBaseData *b = base_of(id);
  if (!b || (b->flags & OBJ_ACTIVE) || !world_active_list) return 0;
  if (!list_insert_before(id, world_active_list)) return 0;
  b->flags |= OBJ_ACTIVE;
  return 1;
}

// Linear search by id; the flags are cleared even when the id is missing from the list.
int world_on_deactivate(uint32_t id, intptr_t, intptr_t) {
  sBaseData *b = base_of(id);
  if (!b || !(b->flags & OBJ_ACTIVE)) return 0;
  if (world_active_list) {
    sListNode *n = world_active_list->next;
    while (n != world_active_list && n->data != id) n = n->next;
    if (n != world_active_list) {
      if (world_update_next == n) world_update_next = n->next;
      list_unlink(n);
    }
  }
  // Clearing OBJ_PENDING lets the object be scheduled again after the flush that sent this.
  b->flags &= ~(OBJ_ACTIVE | OBJ_PENDING);
  return 1;
}

// The object stays valid until the next flush; the caller gets the id back at once.
int world_on_kill(uint32_t id, intptr_t, intptr_t) {
  world_schedule_delete(id);
  return static_cast<int>(id);
}

// Sent by world_on_read with the parameter block; World ignores the block and only activates.
int world_on_params(uint32_t id, intptr_t, intptr_t) {
  world_activate(id);
  return static_cast<int>(id);
}

int world_pass_arg(uint32_t id, intptr_t, intptr_t) { return static_cast<int>(id); }

// A world-file number in units to world units, truncated toward zero and held in range.
static int32_t units_from_float(double v) {
  double scaled = v * 1024.0;
  if (!(scaled == scaled)) return 0;  // not a number
  if (scaled >= 2147483647.0) return INT32_MAX;
  if (scaled <= -2147483648.0) return INT32_MIN;
  return static_cast<int32_t>(scaled);
}

// The fields are read in a fixed order: position, three angles in degrees, shape word, then
// parameter text. The reader ends just past the closing parenthesis, ready for load_objects' next
// class word.
int world_on_read(uint32_t id, intptr_t, intptr_t) {
  msg_send(id, MSG_BEFORE_READ);
  sWorldData *w = world_data(id);
  int32_t pos[3];
  for (int32_t &p : pos)
    p = wf_version == 5 ? units_from_float(wf_read_float()) : wrap::mul(wf_read_int(), 1024);
  sAngles angles;
  angles.x = wrap::mul(wf_read_int(), ANGLE_PER_DEGREE);
  angles.y = wrap::mul(wf_read_int(), ANGLE_PER_DEGREE);
  angles.z = wrap::mul(wf_read_int(), ANGLE_PER_DEGREE);
  char shape[16];
  wf_read_word(shape, sizeof shape);
  sShapeMesh *mesh = nullptr;
  // The shape word holds at most 15 characters; "nil" means no mesh.
  if (std::strcmp(shape, "nil") != 0) mesh = load_shape_mesh(shape, world_shape_root);
  // A root set for one object applies to that object's shape only.
  world_shape_root = nullptr;
  // All words are consumed even without instance data, so the read position stays in step with the
  // file.
  if (w) {
    w->mesh = mesh;
    w->base.x = pos[0];
    w->base.y = pos[1];
    w->base.z = pos[2];
    w->matrix_ptr = &w->matrix;
    fix_mat_from_angles(&w->matrix, &angles);
  }
  param_clear(&param_block);
  int n = wf_read_block(param_block.text, PARAM_TEXT_MAX);
  // A missing block gives -1; a text too long for param_block stops the load.
  if (n < 0 || n >= PARAM_TEXT_MAX)
    fatal_error("Error during World file read (object id = %d)", static_cast<int>(id));
  param_block.size = n;
  param_block.text[n] = 0;
  // A dropped object still exists, but it gets no MSG_PARAMS, so it is not activated. It also
  // returns 0, so load_objects does not add it to the caller's list.
  if (world_load_box.on) {
    const sWorldLoadBox &box = world_load_box;
    if (pos[0] < box.min_x || pos[0] > box.max_x || pos[1] < box.min_y || pos[1] > box.max_y ||
        pos[2] < box.min_z || pos[2] > box.max_z)
      return 0;
  }
  // With World's handler this activates the object; subclasses may read the block first.
  msg_send1(id, MSG_PARAMS, msg_arg(&param_block));
  msg_send(id, MSG_AFTER_READ);
  return static_cast<int>(id);
}

// v / d to the nearest integer, halves away from zero.
static int32_t div_round(int32_t v, int32_t d) {
  int64_t a = v < 0 ? -static_cast<int64_t>(v) : v;
  int64_t q = (a + d / 2) / d;
  return static_cast<int32_t>(v < 0 ? -q : q);
}

int world_on_write(uint32_t id, intptr_t stream_arg, intptr_t) {
  auto *stream = msg_ptr<sFFStream>(stream_arg);
  sWorldData *w = world_data(id);
  if (!stream || !w) return 0;
  char text[64 + PARAM_TEXT_MAX];
  int n;
  // Version 5 writes 1536 as "1.50"; older versions write whole units rounded, 1536 as "2".
  if (wf_version == 5)
    n = std::snprintf(text, sizeof text, "%0.2f %0.2f %0.2f ", w->base.x / 1024.0, w->base.y / 1024.0,
                      w->base.z / 1024.0);
  else
    n = std::snprintf(text, sizeof text, "%d %d %d ", div_round(w->base.x, 1024), div_round(w->base.y, 1024),
                      div_round(w->base.z, 1024));
  if (n > 0) ff_fwrite(stream, text, 1, static_cast<size_t>(n));
  sAngles angles = {0, 0, 0};
  fix_mat_to_angles(&w->matrix, &angles);
  n = std::snprintf(text, sizeof text, "%d %d %d ", div_round(angles.x, ANGLE_PER_DEGREE),
                    div_round(angles.y, ANGLE_PER_DEGREE), div_round(angles.z, ANGLE_PER_DEGREE));
  if (n > 0) ff_fwrite(stream, text, 1, static_cast<size_t>(n));
  sParamBlock block;
  param_clear(&block);
  // The block is filled by the object's MSG_WRITE_PARAMS handler.
  msg_send1(id, MSG_WRITE_PARAMS, msg_arg(&block));
  block.text[PARAM_TEXT_MAX - 1] = 0;  // a handler that filled the text without ending it
  n = std::snprintf(text, sizeof text, "( %s )\n", block.text);
  // snprintf returns the untruncated length, so a long text is capped at the buffer. The closing
  // ")\n" may then be lost.
  if (n > 0)
    ff_fwrite(stream, text, 1,
              static_cast<size_t>(n) < sizeof text ? static_cast<size_t>(n) : sizeof text - 1);
  return static_cast<int>(id);
}

// ---- tests ----------------------------------------------------------------------------------

void world_reset_for_tests() {
  list_destroy(world_active_list);
  list_destroy(world_delete_list);
  list_destroy(world_deactivate_list);
  world_active_list = world_delete_list = world_deactivate_list = nullptr;
  world_update_next = nullptr;
  world_shape_root = nullptr;
  world_class = nullptr;
  world_load_box = {0, 0, 0, 0, 0, 0, 0};
}
