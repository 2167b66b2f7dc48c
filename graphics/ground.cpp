// Ground queries over the loaded level geometry: the grid cell, the patches listed there, one
// sub-cell's triangles and three edge tests; heights from the triangle's plane. All arithmetic is
// 32-bit and wraps, as the game's integer maths does.
#include "graphics/ground.h"

#include <cstring>

#include "core/base/wrap.h"
#include "core/fix.h"
#include "graphics/mesh.h"
#include "graphics/shape.h"

namespace {

using namespace wrap;

// memcpy reads the 4-byte entry at any alignment; entry i lies 4 * i bytes past the table offset.
uint32_t table_entry(uint32_t table, int index) {
  uint32_t v;
  std::memcpy(&v, bsm_data_at(table + 4 * static_cast<uint32_t>(index)), 4);
  return v;
}

sShapeMesh *node_of(uint32_t offset) { return reinterpret_cast<sShapeMesh *>(bsm_data_at(offset)); }

// The grid cell (x + 8z) of a point in renderer units, or -1 outside the grid.
int grid_cell(const sGroundGrid *g, int32_t x, int32_t z) {
  // Points before the origin give negative quotients and count as outside; cell (3, 2) is index
  // 19.
  const int32_t cx = sub(x, g->origin_x) >> shift_count(g->shift_x);
  const int32_t cz = sub(z, g->origin_z) >> shift_count(g->shift_z);
  if (cx < 0 || cx > 7 || cz < 0 || cz > 7) return -1;
  return cx + 8 * cz;
}

// (pz - az)(bx - ax) >= (px - ax)(bz - az): the point lies on the inner side of edge a-b.
bool inner_side(int32_t px, int32_t pz, int32_t ax, int32_t az, int32_t bx, int32_t bz) {
  // Sign test of a 2-D cross product; a point exactly on the edge passes, so on a shared edge the
  // first triangle listed wins.
  return mul(sub(pz, az), sub(bx, ax)) >= mul(sub(px, ax), sub(bz, az));
}

// The height (world units) of the face's plane at world position (x, z).
int32_t face_height(const sShapeMesh *node, const sMeshFace *face, int32_t x, int32_t z) {
  // Plane through vertex 0: height = base + 8 * (nz * (z0 - z/8) + nx * (x0 - x/8)) / ny, with
  // base = 8 * (node y + vertex y); shape units are world units divided by 8.
  const sNodePosition n = scenery_position(node);
  const sMeshVertex &v0 = shape_vertices(node)[face->vertex[0]];
  const int32_t base = mul(add(n.y, v0.y), 8);
  const int32_t ny = face->normal[1];
  // A face with no upward normal component gives vertex 0's height instead of dividing by zero.
  if (ny == 0) return base;
  const int32_t along_z = mul(sub(add(n.z, v0.z), z >> 3), face->normal[2]);
  const int32_t along_x = mul(sub(add(n.x, v0.x), x >> 3), face->normal[0]);
  return add(div(mul(add(along_z, along_x), 8), ny), base);
}

}  // namespace

// Takes grid units (world >> 3) and returns the first triangle, in patch-list then face-list
// order, whose three edges hold the point; *patch is written only on a hit and only when patch is
// given.
sMeshFace *ground_find_triangle(int32_t x, int32_t z, sGroundPatch **patch) {
  const sGroundGrid *g = bsm_grid;
  if (!g) return nullptr;
  const int cell = grid_cell(g, x, z);
  if (cell < 0) return nullptr;
  const int start = g->patch_start[cell];
  if (start < 0) return nullptr;
  // Patch entries run from the cell's start index up to a zero entry.
  for (int i = start;; i++) {
    const uint32_t at = table_entry(g->patch_table, i);
    if (at == 0) break;
    auto *p = reinterpret_cast<sGroundPatch *>(bsm_data_at(at));
    const sShapeMesh *node = node_of(p->node);
    const sNodePosition n = scenery_position(node);
    const int32_t dx = sub(x, n.x), dz = sub(z, n.z);
    // The half extents bound the patch around its node position; outside them the next patch is
    // tried.
    if (wrap::abs(dz) > p->half_z || wrap::abs(dx) > p->half_x) continue;
    // Offsets are scaled down to sub-cell steps; entry 28 holds the node position, a column is one
    // entry and a row eight, so c = 3, r = -4 gives entry 63.
    const int32_t c = dx >> shift_count(13 - p->shift_x);
    const int32_t r = dz >> shift_count(13 - p->shift_z);
    // A point beyond the sub-cell table (half extents wider than the table) finds nothing.
    const int64_t entry = 28 + int64_t{c} - 8 * int64_t{r};
    if (entry < 0 || entry > 63) continue;
    const int16_t list = p->subcell[entry];
    // -1 marks a sub-cell with no triangles.
    if (list == -1) continue;
    const uint8_t *faces_of_cell = bsm_data_at(p->triangles + static_cast<uint32_t>(list));
    const sMeshVertex *v = shape_vertices(node);
    sMeshFace *faces = shape_faces(node);
    // Face indices are bytes ended by FACE_LIST_END; vertices are node-relative, as dx and dz are.
    for (; *faces_of_cell != FACE_LIST_END; faces_of_cell++) {
      sMeshFace *f = &faces[*faces_of_cell];
      const sMeshVertex &a = v[f->vertex[0]], &b = v[f->vertex[1]], &d = v[f->vertex[2]];
      if (inner_side(dx, dz, a.x, a.z, b.x, b.z) && inner_side(dx, dz, b.x, b.z, d.x, d.z) &&
          inner_side(dx, dz, d.x, d.z, a.x, a.z)) {
        if (patch) *patch = p;
        return f;
      }
    }
  }
  return nullptr;
}

int32_t ground_height(int32_t x, int32_t z) {
  sGroundPatch *p = nullptr;
  // The lookup uses grid units, while the height is taken from the full world position.
  const sMeshFace *f = ground_find_triangle(x >> 3, z >> 3, &p);
  if (!f) return GROUND_NONE;
  return face_height(node_of(p->node), f, x, z);
}

int32_t ground_height_normal(int32_t x, int32_t z, int32_t normal[3]) {
  sGroundPatch *p = nullptr;
  const sMeshFace *f = ground_find_triangle(x >> 3, z >> 3, &p);
  if (!f) return GROUND_NONE;
  // The normal is written only when a triangle is found.
  for (int i = 0; i < 3; i++) normal[i] = f->normal[i];
  return face_height(node_of(p->node), f, x, z);
}

void ground_info(int32_t x, int32_t z, sGroundInfo *info) {
  sGroundPatch *p = nullptr;
  const sMeshFace *f = ground_find_triangle(x >> 3, z >> 3, &p);
  // On a miss only the height is written; every other field keeps its earlier value.
  if (!f) {
    info->height = GROUND_NONE;
    return;
  }
  const sShapeMesh *node = node_of(p->node);
  info->height = face_height(node, f, x, z);
  info->patch = p;
  for (int i = 0; i < 3; i++) info->normal[i] = f->normal[i];
  info->surface = p->surface;
  info->triangle_flag = (f->flags & FACE_GROUND_A) ? 1 : 0;
  // values are copied only for nodes with SCENERY_SURFACE_VALUES and otherwise keep their earlier
  // contents.
  if (node->flags & SCENERY_SURFACE_VALUES)
    for (int i = 0; i < 4; i++) info->values[i] = p->values[i];
  info->surface_flags =
      static_cast<uint16_t>((f->flags & FACE_GROUND_B) | node->flags | (p->extra ? GROUND_FLAG_EXTRA : 0));
}

// Returns 1 and the normal of the face whose centre is nearest the position, or 0 with normal
// untouched when no face lies closer than GROUND_NEAREST_LIMIT.
int ground_nearest_vertex(const int32_t position[3], int32_t normal[3], int kind) {
  const sGroundGrid *g = bsm_grid;
  if (!g) return 0;
  const int32_t x = position[0] >> 3, y = position[1] >> 3, z = position[2] >> 3;
  const int cell = grid_cell(g, x, z);
  if (cell < 0) return 0;
  const int start = g->group_start[cell];
  if (start < 0) return 0;
  int32_t best = GROUND_NEAREST_LIMIT;
  const sMeshFace *best_face = nullptr;
  for (int i = start;; i++) {
    const uint32_t at = table_entry(g->group_table, i);
    if (at == 0) break;
    const auto *grp = reinterpret_cast<const sFaceGroup *>(bsm_data_at(at));
    const sShapeMesh *node = node_of(grp->node);
    // kind 1 skips groups whose node has SCENERY_GROUP_FILTER, kind 2 takes only those, and any
    // other kind takes all.
    if (kind == 1 && (node->flags & SCENERY_GROUP_FILTER)) continue;
    if (kind == 2 && !(node->flags & SCENERY_GROUP_FILTER)) continue;
    const sNodePosition n = scenery_position(node);
    const int32_t dx = sub(x, n.x), dz = sub(z, n.z);
    const int32_t reach = 2 * int32_t{node->radius};
    // Quick reject: the offset must lie within a square of twice the node radius.
    if (wrap::abs(dx) > reach || wrap::abs(dz) > reach) continue;
    // The offset is turned into the group's own axes by its 2 x 2 rotation, scaled down by 4096,
    // and must fall inside its u and v bounds.
    const int32_t u = add(mul(grp->rotation[0], dx), mul(grp->rotation[1], dz)) >> 12;
    const int32_t v = add(mul(grp->rotation[2], dx), mul(grp->rotation[3], dz)) >> 12;
    if (u < grp->bounds[0] || u > grp->bounds[1] || v < grp->bounds[2] || v > grp->bounds[3]) continue;
    if (!grp->faces) continue;
    const int32_t dy = sub(y, n.y);
    const int16_t *cx = shape_centres(node, 0), *cy = shape_centres(node, 1), *cz = shape_centres(node, 2);
    const sMeshFace *faces = shape_faces(node);
    for (const uint8_t *f = bsm_data_at(grp->faces); *f != FACE_LIST_END; f++) {
      const sVector centre = {cx[*f], cy[*f], cz[*f]};
      const sVector offset = {dx, dy, dz};
      sVector diff;
      const int32_t distance = fix_dist_3d(&centre, &offset, &diff);
      // The strict comparison keeps the first face found among equal distances.
      if (distance < best) best = distance, best_face = &faces[*f];
    }
  }
  if (!best_face) return 0;
  for (int k = 0; k < 3; k++) normal[k] = best_face->normal[k];
  return 1;
}
