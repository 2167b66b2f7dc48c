// Fuzz target: a Fall of the network object list. The input's first 43 bytes are the entry as it
// travels; the rest becomes the shape file its name asks for, when the name is one a file may
// have. The Fall is made on a fresh object system with the game's classes and an obstacle grid.
#include <cstring>

#include "core/objects.h"
#include "core/sym.h"
#include "core/world.h"
#include "fuzz/fuzz_files.h"
#include "fuzz/fuzz_support.h"
#include "game/classes.h"
#include "game/trackobj/fall.h"
#include "graphics/shape.h"
#include "graphics/texture.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  sFFRoot *root = fuzz_files_root();
  sNetFallEntry entry{};
  if (size) std::memcpy(&entry, data, size < sizeof entry ? size : sizeof entry);
  char name[16] = "";
  std::memcpy(name, entry.shape, sizeof entry.shape);
  bool plain = name[0] != 0;
  for (const char *c = name; *c; c++)
    plain &= (*c >= 'a' && *c <= 'z') || (*c >= 'A' && *c <= 'Z') || (*c >= '0' && *c <= '9') || *c == '_' ||
             *c == '-';
  if (plain && size > sizeof entry) {
    std::strcat(name, ".SM");
    fuzz_files_write(name, data + sizeof entry, size - sizeof entry);
  }
  fuzz_input_begin();
  sym_init();
  objects_init();
  objects_init_world();
  register_game_classes();
  sFFRoot *saved = level_root;
  level_root = root;
  obstacle_grid_init();
  fuzz_guard([&] {
    const uint32_t id = fall_create_from_net(&entry);
    if (id) {
      msg_send(id, MSG_KILL);
      world_flush_pending();
    }
  });
  obstacle_grid_free();
  free_shape_meshes();
  level_root = saved;
  world_reset_for_tests();
  objects_reset_for_tests();
  sym_free_all();
  ff_close_all();
  fuzz_input_end();
  return 0;
}
