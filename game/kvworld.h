// KvWorld, the class under World from which every game object descends (velocity, solidity and a
// collision box; drawn by its mesh at the scenery distance), and GenObst, the class of every track
// object, which adds showing and hiding at a given lap of the race.
#pragma once
#include <cstdint>

#include "core/base/list.h"
#include "core/fix.h"
#include "core/world.h"

// KvWorld's instance data.
struct sKvWorldData {
  sWorldData world;
  sVector velocity;  // movement per time: position += velocity x ms >> 14
  int32_t solidity;  // 0..128: how far a tank that touches the object is bounced
  sVector box_min;   // collision box in the object's frame (world units)
  sVector box_max;
};

// GenObst's instance data.
struct sGenObstData {
  sKvWorldData kv;
  int16_t lap_to_add;     // lap at which the object is shown, minus 1 (0: from the start)
  int16_t lap_to_remove;  // lap at which the object is hidden, minus 1
};

// ---- classes and lap lists ------------------------------------------------------------------------
extern sClass *kvworld_class;
extern sClass *genobst_class;
extern sList *lap_list;          // objects shown or hidden at a lap, and every power-up crate
extern sList *lap_show_pending;  // due to be shown, waiting until no camera is near
extern sList *lap_hide_pending;  // due to be hidden likewise

// The handlers (registered by register_kvworld_class and register_genobst_class, game/classes.h).
int kvworld_params(uint32_t id, intptr_t block, intptr_t);
int kvworld_init(uint32_t id, intptr_t, intptr_t);
int genobst_params(uint32_t id, intptr_t block, intptr_t);

inline sKvWorldData *kvworld_data(uint32_t id) { return static_cast<sKvWorldData *>(object_data(id)); }
inline sGenObstData *genobst_data(uint32_t id) { return static_cast<sGenObstData *>(object_data(id)); }
