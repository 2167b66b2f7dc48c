// Fuzz target: ".SS" shape sets. The input is read as a set into the level's static memory from
// the level root and from an explicit root; every registered member is walked, then all are freed.
#include "fuzz/geometry_fuzz.h"

using namespace geometry_fuzz;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  sFFRoot *root = setup();
  fuzz_files_write("F.SS", data, size);
  fuzz_guard([&] {
    for (sFFRoot *from : {level_root, root}) {
      level_static_free = level_buffer + LEVEL_STATIC_MIN;
      load_shape_set("F.SS", from);
      if (mesh_list)
        for (sListNode *n = mesh_list->next; n != mesh_list; n = n->next)
          walk_mesh(reinterpret_cast<sMeshEntry *>(n->data)->mesh, true);
      free_shape_meshes();
    }
  });
  reset();
  return 0;
}
