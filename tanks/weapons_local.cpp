// Helpers shared by the weapon files.
#include "tanks/weapons_local.h"

#include <algorithm>

#include "game/level.h"
#include "graphics/shape.h"

namespace weapons {

void mesh_bounds(const sShapeMesh *mesh, sVector *lo, sVector *hi) {
  *lo = *hi = sVector{0, 0, 0};
  if (!mesh || mesh->vertex_count == 0) return;
  const sMeshVertex *v = shape_vertices(mesh);
  *lo = *hi = sVector{v[0].x, v[0].y, v[0].z};
  for (int i = 1; i < mesh->vertex_count; i++) {
    lo->x = std::min<int32_t>(lo->x, v[i].x), hi->x = std::max<int32_t>(hi->x, v[i].x);
    lo->y = std::min<int32_t>(lo->y, v[i].y), hi->y = std::max<int32_t>(hi->y, v[i].y);
    lo->z = std::min<int32_t>(lo->z, v[i].z), hi->z = std::max<int32_t>(hi->z, v[i].z);
  }
}

bool split_mode() { return game_mode == GAME_MODE_SPLIT_BATTLE || game_mode == GAME_MODE_SPLIT_RACE; }

}  // namespace weapons
