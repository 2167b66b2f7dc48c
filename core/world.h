// The World class and the world lists. World, under Base, gives every game object a position,
// an orientation and a shape and reads its line of a world file; the active list gets
// MSG_UPDATE once per race frame, and objects wait in the deactivate and delete lists until the
// frame's flush so that no list changes under the update pass unplanned.
#pragma once
#include <cstdint>

#include "core/base/list.h"
#include "core/fix.h"
#include "core/objects.h"

struct sFFRoot;
struct sFFStream;
struct sShapeMesh;

// Instance flags (sBaseData::flags).
constexpr uint32_t OBJ_STATIC = 0x08;   // instance data in level memory, never freed one by one
constexpr uint32_t OBJ_ACTIVE = 0x10;   // in world_active_list
constexpr uint32_t OBJ_PENDING = 0x20;  // waiting in world_delete_list or world_deactivate_list

// Base's instance data: the head of every object's instance data.
struct sBaseData {
  int32_t x, y, z;  // position in world units (1/1024)
  sSymbol *name;    // symbolic name from the world file (the nil symbol or 0 for none)
  uint32_t flags;   // OBJ_*
};

// World's instance data: the head of every game object's instance data.
struct sWorldData {
  sBaseData base;
  sMatrix *matrix_ptr;    // points at matrix
  sMatrix matrix;         // orientation in 4.12 and translation
  sShapeMesh *mesh;       // the shape, 0 = none
  int16_t draw_distance;  // used by the renderer
  int16_t sort_pos;       // depth bias for the renderer
};

// The optional box outside which world-file objects are dropped (never switched on by the game).
struct sWorldLoadBox {
  int32_t on;
  int32_t min_x, min_y, min_z;
  int32_t max_x, max_y, max_z;
};

// ---- world state ----------------------------------------------------------------------------
extern sClass *world_class;           // the World class record
extern sList *world_active_list;      // objects that get MSG_UPDATE each race frame
extern sList *world_deactivate_list;  // ids waiting for MSG_DEACTIVATE at the flush
extern sList *world_delete_list;      // ids waiting for deletion at the flush
extern sListNode *world_update_next;  // the node the update pass visits next (null outside)
extern sFFRoot *world_shape_root;     // root of the next world-file shape (null: level root)
extern sWorldLoadBox world_load_box;  // drop box for world-file objects (off)

// Start-up: Base, World, then the active, delete and deactivate lists.
void objects_init_world();
// Creates the World class with its handlers.
void world_register_class();

// Sends MSG_UPDATE to every object of world_active_list in list order.
void world_update_all();
// Sends MSG_ACTIVATE; returns 1.
int world_activate(uint32_t id);
// Schedule an object for deletion or deactivation at the next flush.
void world_schedule_delete(uint32_t id);
void world_schedule_deactivate(uint32_t id);
void world_cancel_deactivate(uint32_t id);
// Deactivates, then deletes, the scheduled objects (newest first); returns 0.
int world_flush_pending();
// Course unloading: schedules every active object for deletion, flushes and empties the lists.
void world_clear();

// World's handlers (id first; results as each message's contract says).
int world_on_init(uint32_t id, intptr_t, intptr_t);
int world_on_activate(uint32_t id, intptr_t, intptr_t);
int world_on_deactivate(uint32_t id, intptr_t, intptr_t);
int world_on_kill(uint32_t id, intptr_t, intptr_t);
int world_on_params(uint32_t id, intptr_t block, intptr_t);
int world_pass_arg(uint32_t id, intptr_t, intptr_t);
int world_on_read(uint32_t id, intptr_t stream, intptr_t);
int world_on_write(uint32_t id, intptr_t stream, intptr_t);

// The instance data of an object as World's (null without data).
inline sWorldData *world_data(uint32_t id) { return static_cast<sWorldData *>(object_data(id)); }

// Tests only: destroys the three lists and forgets the World class (objects_reset_for_tests
// frees the records).
void world_reset_for_tests();
