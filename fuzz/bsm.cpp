// Fuzz target: ".BSM" level geometry. The input is loaded as a course's geometry; when it is
// accepted, every scenery node is walked, the ground is asked under points spread over each
// patch and over the grid, and the nearest wall face is searched with each kind.
#include "fuzz/geometry_fuzz.h"

using namespace geometry_fuzz;

static void query(int32_t x, int32_t z) {
  sGroundInfo info{};
  ground_info(x, z, &info);
  int32_t normal[3];
  sink = static_cast<uint32_t>(ground_height_normal(x, z, normal) + info.surface_flags);
  const int32_t pos[3] = {x, 0, z};
  for (int kind = 0; kind < 3; kind++) sink = static_cast<uint32_t>(ground_nearest_vertex(pos, normal, kind));
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  setup();
  fuzz_files_write("F.BSM", data, size);
  fuzz_guard([] {
    uint32_t bytes = 0;
    sShapeMesh *first = load_bsm("F.BSM", &bytes);
    int nodes = 0;
    for (sShapeMesh *n = first; n; n = scenery_next(n), nodes++) walk_mesh(n, false);
    // Around each patch's node: a 9 x 9 spread over its extent (at most 64 patches).
    int patches = 0;
    for (sGroundPatch *p = bsm_patches; p && patches < 64; patches++) {
      const sNodePosition n = scenery_position(reinterpret_cast<sShapeMesh *>(bsm_data_at(p->node)));
      for (int i = -4; i <= 4; i++)
        for (int k = -4; k <= 4; k++)
          query(
              static_cast<int32_t>(static_cast<uint32_t>(static_cast<int64_t>(n.x) + p->half_x * i / 4) * 8u),
              static_cast<int32_t>(static_cast<uint32_t>(static_cast<int64_t>(n.z) + p->half_z * k / 4) *
                                   8u));
      p = p->next ? reinterpret_cast<sGroundPatch *>(bsm_data_at(p->next)) : nullptr;
    }
    // Over the grid: three points per cell and the edges.
    if (const sGroundGrid *g = ground_grid()) {
      const int sx = g->shift_x > 24 ? 24 : g->shift_x, sz = g->shift_z > 24 ? 24 : g->shift_z;
      for (int cz = -1; cz <= 8; cz++)
        for (int cx = -1; cx <= 8; cx++)
          for (int part = 0; part < 3; part++) {
            const uint32_t x = static_cast<uint32_t>(g->origin_x) + (static_cast<uint32_t>(cx) << sx) +
                               (static_cast<uint32_t>(part) << sx) / 3;
            const uint32_t z = static_cast<uint32_t>(g->origin_z) + (static_cast<uint32_t>(cz) << sz) +
                               (static_cast<uint32_t>(2 - part) << sz) / 3;
            query(static_cast<int32_t>(x * 8u), static_cast<int32_t>(z * 8u));
          }
    }
    sink = static_cast<uint32_t>(nodes) + bytes;
  });
  reset();
  return 0;
}
