// Fuzz target: ".SM" shape meshes. The input is loaded as a mesh from the level root and from an
// explicit root; an accepted mesh is walked, copied from the pool and from level memory, the
// copies walked and freed, and everything freed again.
#include "fuzz/geometry_fuzz.h"

using namespace geometry_fuzz;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  sFFRoot *root = setup();
  fuzz_files_write("F.sm", data, size);
  fuzz_guard([&] {
    for (sFFRoot *from : {static_cast<sFFRoot *>(nullptr), root}) {
      sShapeMesh *m = load_shape_mesh("F.sm", from);
      if (!m) continue;
      walk_mesh(m, true);
      char name[16];
      shape_mesh_name(m, name);
      uint32_t free_size = 0;
      sShapeMesh *copy = copy_shape_mesh("F.sm", from, &free_size);
      walk_mesh(copy, true);
      free_shape_mesh(copy, free_size);
      // A copy in level memory (a small level gives the static memory).
      level_static_free = level_buffer + LEVEL_STATIC_MIN;
      level_static_mode = 1;
      copy = copy_shape_mesh("F.sm", from, &free_size);
      walk_mesh(copy, true);
      free_shape_mesh(copy, free_size);
      level_static_mode = 0;
      free_shape_mesh(m, 0);
    }
  });
  reset();
  return 0;
}
