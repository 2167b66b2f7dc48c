// KvWorld and GenObst: the base classes of every game object and of every track object.
#include "game/kvworld.h"

#include "core/base/fatal.h"
#include "core/clock.h"
#include "core/cmdline.h"
#include "core/param.h"
#include "game/classes.h"
#include "graphics/render.h"

// ---- classes and lap lists ------------------------------------------------------------------------
sClass *kvworld_class = nullptr;  // the record every direct subclass passes as parent
sClass *genobst_class = nullptr;
sList *lap_list = nullptr;
sList *lap_show_pending = nullptr;
sList *lap_hide_pending = nullptr;

static sParamBlock *block_of(intptr_t block) { return msg_ptr<sParamBlock>(block); }

int kvworld_params(uint32_t id, intptr_t block_arg, intptr_t) {
  super_call1(world_class, id, block_arg);  // World activates the object
  sKvWorldData *d = kvworld_data(id);
  sParamBlock *block = block_of(block_arg);
  if (!d) return static_cast<int>(id);
  // Drawn out to the second scenery distance, in 1024-unit steps.
  d->world.draw_distance = static_cast<int16_t>(scenery_draw_distance[1] >> 10);
  if (block) {
    int32_t v = 0;
    if (param_find_key(block, ":sortpos") && param_read_int(block, &v))
      d->world.sort_pos = static_cast<int16_t>(static_cast<uint16_t>(v));
    if ((param_find_key(block, ":solidity") || param_find_key(block, ":Solidity")) &&
        param_read_int(block, &v))
      d->solidity = v;
  }
  // An object without a shape has nothing to draw (the renderer refuses one in this list).
  if (standard_draw_list && d->world.mesh) list_insert_before(id, standard_draw_list);
  return static_cast<int>(id);
}

int kvworld_init(uint32_t id, intptr_t, intptr_t) {
  int r = super_call(world_class, id);  // World sets up the matrix
  if (sKvWorldData *d = kvworld_data(id)) d->world.sort_pos = -8;
  return r;
}

int genobst_params(uint32_t id, intptr_t block_arg, intptr_t) {
  super_call1(kvworld_class, id, block_arg);
  // A track object is drawn only when its own class puts it in a draw list.
  if (standard_draw_list) list_remove(id, standard_draw_list);
  sGenObstData *d = genobst_data(id);
  sParamBlock *block = block_of(block_arg);
  if (!d) return static_cast<int>(id);
  // Power-ups show and hide themselves.
  if (object_is_a(id, class_find("Powerup"))) return static_cast<int>(id);
  // Without a parameter block there are no lap keys: shown from the start.
  if (!block) {
    msg_send(id, MSG_SHOW);
    return static_cast<int>(id);
  }
  int32_t n = 0;
  if (param_find_key(block, ":lap_to_add") && param_read_int(block, &n)) {
    if (n == -99) n = game_random16() % 3 + 1;
    if (n == 2 || n == 3) {
      d->lap_to_add = static_cast<int16_t>(n - 1);
      msg_send(id, MSG_HIDE);
      if (lap_list) list_insert_before(id, lap_list);
    } else {
      msg_send(id, MSG_SHOW);
    }
  } else {
    msg_send(id, MSG_SHOW);
  }
  if (param_find_key(block, ":lap_to_remove") && param_read_int(block, &n)) {
    d->lap_to_remove = static_cast<int16_t>(n - 1);
    if (lap_list && !list_contains(id, lap_list)) list_insert_before(id, lap_list);
  }
  return static_cast<int>(id);
}

void register_kvworld_class() {
  kvworld_class = class_create_game("KvWorld", sizeof(sKvWorldData), world_class);
  class_add_method(kvworld_class, MSG_PARAMS, 2, kvworld_params);
  class_add_method(kvworld_class, MSG_INIT, 1, kvworld_init);
}

void register_genobst_class() {
  genobst_class = class_create_game("GenObst", sizeof(sGenObstData), kvworld_class);
  class_add_method(genobst_class, MSG_PARAMS, 2, genobst_params);
  lap_list = list_new();
  lap_show_pending = list_new();
  lap_hide_pending = list_new();
}
