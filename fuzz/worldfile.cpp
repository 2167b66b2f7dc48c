// Fuzz target: world files. The input is a world file of the scratch folder, loaded with the
// game's classes registered on a fresh object system; every bad file must end in a handled fatal
// error or a load, and the objects loaded must take their update pass, a hit by a fast tank and
// a few more passes (the values a file gives meet the hit reactions and the moving steps).
#include "core/worldfile.h"

#include "core/objects.h"
#include "core/sym.h"
#include "core/world.h"
#include "fuzz/fuzz_files.h"
#include "fuzz/fuzz_support.h"
#include "game/classes.h"
#include "tanks/tank.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  sFFRoot *root = fuzz_files_root();
  fuzz_files_write("world.dat", data, size);
  fuzz_input_begin();
  sym_init();
  objects_init();
  objects_init_world();
  register_game_classes();
  sList *loaded = list_new();
  fuzz_guard([&] {
    load_worldfile(root, "world.dat", loaded);
    world_update_all();
    world_flush_pending();
    const uint32_t tank = new_object(tank_class);
    if (sTank *t = tank ? tank_data(tank) : nullptr) {
      t->kv.velocity = t->local_velocity = {90000, 0, 300000};
      for (sListNode *n = loaded->next; n != loaded; n = n->next)
        if (const auto id = static_cast<uint32_t>(n->data); id != tank && object_data(id))
          msg_send1(id, MSG_HIT, tank);
    }
    for (int pass = 0; pass < 4; pass++) {
      world_update_all();
      world_flush_pending();
    }
  });
  list_destroy(loaded);
  world_reset_for_tests();
  objects_reset_for_tests();
  sym_free_all();
  ff_close_all();
  fuzz_input_end();
  return 0;
}
