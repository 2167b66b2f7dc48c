// Fuzz target: world files. The input is a world file of the scratch folder, loaded with the
// game's classes registered on a fresh object system; every bad file must end in a handled fatal
// error or a load, and the objects loaded must take their update pass, then, from a fast tank
// standing where the file's first object stands and again where its last one stands (player 1,
// with view 0's camera over it), a hit, a crush, the obstacle segment test and a few more passes:
// the values and places a file gives meet the hit reactions, the moving steps and the triggers
// that wait for the player or the camera, wherever in the world the objects lie.
#include "core/worldfile.h"

#include "core/base/wrap.h"
#include "core/clock.h"
#include "core/fix.h"
#include "core/objects.h"
#include "core/sym.h"
#include "core/view.h"
#include "core/world.h"
#include "fuzz/fuzz_files.h"
#include "fuzz/fuzz_support.h"
#include "game/classes.h"
#include "game/level.h"
#include "game/session.h"
#include "game/trackobj/crush.h"
#include "game/trackobj/obstacle.h"
#include "tanks/tank.h"

// The segment test meets only the obstacles that still exist (a freed id may have been reused).
static void prune_obstacles(sList *obstacles) {
  for (sListNode *n = obstacles->next; n != obstacles;) {
    sListNode *next = n->next;
    if (!object_is_a(static_cast<uint32_t>(n->data), obstacle_class)) list_unlink(n);
    n = next;
  }
}

// The tank stands at p, as player 1 with the camera over it, and meets every loaded object.
static void meet_objects(uint32_t tank, sList *loaded, sList *obstacles, const sVector &p) {
  sTank *t = object_is_a(tank, tank_class) ? tank_data(tank) : nullptr;
  if (!t) return;
  t->kv.world.base.x = p.x, t->kv.world.base.y = p.y, t->kv.world.base.z = p.z;
  player_tanks[0] = tank;
  view_camera_pos[0] = {wrap::sar(p.x, 3), wrap::sar(p.y, 3), wrap::sar(p.z, 3)};
  for (sListNode *n = loaded->next; n != loaded; n = n->next)
    if (const auto id = static_cast<uint32_t>(n->data); id != tank && object_data(id)) {
      msg_send1(id, MSG_HIT, tank);
      if (object_data(id)) msg_send1(id, MSG_CRUSH, tank);
      if (object_data(id)) crush_height_at(id, &p);
    }
  const sVector end{wrap::add(p.x, 3000), p.y, wrap::add(p.z, 9000)};
  sVector hit{}, normal{};
  obstacle_scan_collide(obstacles, tank, &p, &end, &hit, &normal);
  // Eight passes: the objects that look round only on their eighth frame each get one.
  for (int pass = 0; pass < 8; pass++) {
    clock_frame_count++;
    clock_frame_mod4 = clock_frame_count & 3;
    world_update_all();
    world_flush_pending();
  }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  // The turns of the objects' matrices need the sine table.
  static const bool ready = (fix_trig_init(), true);
  (void)ready;
  sFFRoot *root = fuzz_files_root();
  fuzz_files_write("world.dat", data, size);
  fuzz_input_begin();
  sym_init();
  objects_init();
  objects_init_world();
  register_game_classes();
  sList *loaded = list_new();
  sList *obstacles = list_new();
  fuzz_guard([&] {
    load_worldfile(root, "world.dat", loaded);
    // Where the first and the last object stand, before anything moves.
    sVector first{0, 0, 0}, last{0, 0, 0};
    bool any = false;
    for (sListNode *n = loaded->next; n != loaded; n = n->next) {
      const auto id = static_cast<uint32_t>(n->data);
      if (const sWorldData *w = world_data(id)) {
        last = {w->base.x, w->base.y, w->base.z};
        if (!any) first = last, any = true;
      }
      if (object_is_a(id, obstacle_class)) list_insert_before(id, obstacles);
    }
    world_update_all();
    world_flush_pending();
    const uint32_t tank = new_object(tank_class);
    if (sTank *t = tank ? tank_data(tank) : nullptr) {
      t->kv.velocity = t->local_velocity = {90000, 0, 300000};
      prune_obstacles(obstacles);
      meet_objects(tank, loaded, obstacles, first);
      prune_obstacles(obstacles);
      meet_objects(tank, loaded, obstacles, last);
    }
  });
  // The ids the race keeps of a file's tanks and cameras go as a course's unloading forgets them:
  // the next input's objects may take the same ids.
  level_forget_object_ids();
  view_camera_pos[0] = {0, 0, 0};
  clock_frame_count = clock_frame_mod4 = 0;
  list_destroy(obstacles);
  list_destroy(loaded);
  world_reset_for_tests();
  objects_reset_for_tests();
  sym_free_all();
  ff_close_all();
  fuzz_input_end();
  return 0;
}
