// Fuzz target: world files. The input is a world file of the scratch folder, loaded with the
// game's classes registered on a fresh object system; every bad file must end in a handled fatal
// error or a load, and the objects loaded must take their update pass.
#include "core/worldfile.h"

#include "core/objects.h"
#include "core/sym.h"
#include "core/world.h"
#include "fuzz/fuzz_files.h"
#include "fuzz/fuzz_support.h"
#include "game/classes.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  sFFRoot *root = fuzz_files_root();
  fuzz_files_write("world.dat", data, size);
  sym_init();
  objects_init();
  objects_init_world();
  register_game_classes();
  sList *loaded = list_new();
  fuzz_guard([&] {
    load_worldfile(root, "world.dat", loaded);
    world_update_all();
    world_flush_pending();
  });
  list_destroy(loaded);
  world_reset_for_tests();
  objects_reset_for_tests();
  sym_free_all();
  ff_close_all();
  fuzz_forget_class_lists();
  return 0;
}
