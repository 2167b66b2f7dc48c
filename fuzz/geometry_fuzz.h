// Shared by the level-geometry, mesh and shape-set fuzz targets: the scratch folder as the level
// root, and walkers that read every byte a loaded mesh or level lets the renderer and the ground
// queries reach, so that AddressSanitizer sees any offset the checks let through.
#pragma once
#include <cstddef>
#include <cstdint>

#include "core/base/pool.h"
#include "core/objects.h"
#include "fuzz/fuzz_files.h"
#include "fuzz/fuzz_support.h"
#include "graphics/bsm.h"
#include "graphics/ground.h"
#include "graphics/mesh.h"
#include "graphics/shape.h"
#include "graphics/texture.h"

namespace geometry_fuzz {

inline volatile uint32_t sink;

// The scratch folder becomes the level root (textures named by the input are looked up there);
// the result is a second root on the same folder, an explicit root other than the level's.
inline sFFRoot *setup() {
  sFFRoot *root = fuzz_files_root();
  static sFFRoot *const level = ff_open_root(fuzz_files_dir().c_str(), nullptr);
  level_root = level ? level : root;
  mesh_texture_root = nullptr;
  return root;
}

// Reads every vertex, face, corner, per-face and per-vertex array and (for shape meshes) every
// face-order list up to its end marker.
inline void walk_mesh(const sShapeMesh *m, bool shape) {
  uint32_t acc = 0;
  const sMeshVertex *v = shape_vertices(m);
  for (int i = 0; i < m->vertex_count; i++) acc += static_cast<uint16_t>(v[i].x + v[i].y + v[i].z);
  const sMeshFace *f = shape_faces(m);
  for (int i = 0; i < m->face_count; i++) {
    for (uint8_t c : f[i].vertex) acc += static_cast<uint16_t>(v[c].x);
    acc += f[i].colour + f[i].flags;
    if (sTexture *t = mesh_face_texture(&f[i])) acc += static_cast<uint8_t>(t->name[0]);
    for (int axis = 0; axis < 3; axis++)
      if (const int16_t *c = shape_centres(m, axis)) acc += static_cast<uint16_t>(c[i]);
  }
  if (shape) {
    for (int n = 0; n < 8; n++)
      for (const uint8_t *l = shape_face_order(m, n); *l != FACE_LIST_END; l++) acc += f[*l].colour;
    for (int axis = 0; axis < 3; axis++)
      if (const int16_t *nv = shape_normals(m, axis))
        for (int i = 0; i < m->vertex_count; i++) acc += static_cast<uint16_t>(nv[i]);
  }
  sink = acc;
}

// Frees every loaded mesh and forgets the level, as a course unload followed by a fresh start.
inline void reset() {
  free_shape_meshes();
  clear_bsm_sections();
  level_static_free = nullptr;
  level_static_mode = 0;
}

}  // namespace geometry_fuzz
