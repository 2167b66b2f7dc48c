// Shape meshes and shape sets: ".SM" meshes loaded by name from an archive root (or the course's
// root) and relocated in place, kept in one list so each name is loaded once; ".SS" shape sets
// read whole into the level's static memory; private copies for objects that change their mesh.
// The renderer draws them; the level geometry's scenery nodes share the same head.
#pragma once
#include <cstddef>
#include <cstdint>

#include "core/base/list.h"

struct sFFRoot;
struct sMeshFace;
struct sVector;

// One vertex of a mesh image (8 bytes): renderer units.
struct sMeshVertex {
  int16_t x, y, z;
  uint16_t reserved;
};
static_assert(sizeof(sMeshVertex) == 8, "a mesh vertex is 8 bytes");

// The head of a relocated mesh image, laid out as in the files (84 bytes for a shape mesh; a
// level-geometry scenery node uses the first 48). Relocation keeps every array as a byte offset
// from this head (a 64-bit address does not fit the image's 32-bit fields); the shape_* accessors
// below resolve them. Relocation has checked that every array lies inside the image, every face
// names vertices below the vertex count and every face-order entry names a face.
struct sShapeMesh {
  uint16_t vertex_count;  // at most 256
  uint16_t face_count;
  int32_t vertex_array;     // sMeshVertex[vertex_count]
  int32_t face_array;       // sMeshFace[face_count]
  uint16_t radius;          // bounding sphere, renderer units
  uint16_t far_distance;    // steps of 1024 world units (overwritten per object before drawing)
  int32_t centre_array[3];  // optional per-face i16 arrays: face centre x, y, z (0 = absent)
  uint16_t flags;           // scenery nodes: SCENERY_*; reserved in shape meshes
  uint16_t reserved;
  int32_t next;             // scenery nodes: the next node, 0 = last; reserved in shape meshes
  int32_t reserved36;       // scenery nodes: position x (read it with scenery_position)
  int32_t face_order[8];    // shape meshes: face-order lists; [0], [1] hold a node's y and z
  int32_t normal_array[3];  // shape meshes: optional per-vertex i16 normal x, y, z (0 = absent)
};
static_assert(sizeof(sShapeMesh) == 84, "the shape-mesh head is 84 bytes");
constexpr uint32_t SHAPE_HEAD_SIZE = 84;    // bytes of a shape mesh's head
constexpr uint32_t SCENERY_NODE_SIZE = 48;  // bytes of a scenery node's head
constexpr int SHAPE_MAX_VERTICES = 256;     // faces index vertices with one byte
constexpr uint8_t FACE_LIST_END = 255;      // ends face-order lists and triangle lists

// Scenery node flags (also reported as ground surface flags).
constexpr uint16_t SCENERY_HIDDEN = 0x01;          // not drawn
constexpr uint16_t SCENERY_GROUP_FILTER = 0x04;    // face-group filter bit (ground_nearest_vertex)
constexpr uint16_t SCENERY_CLOUD = 0x08;           // receives the cloud-shadow pass
constexpr uint16_t SCENERY_SURFACE_VALUES = 0x10;  // its ground patches carry four extra values

// ---- resolving a relocated head --------------------------------------------------------------
inline uint8_t *shape_at(const sShapeMesh *mesh, int32_t offset) {
  return const_cast<uint8_t *>(reinterpret_cast<const uint8_t *>(mesh)) + offset;
}
inline sMeshVertex *shape_vertices(const sShapeMesh *mesh) {
  return reinterpret_cast<sMeshVertex *>(shape_at(mesh, mesh->vertex_array));
}
inline sMeshFace *shape_faces(const sShapeMesh *mesh) {
  return reinterpret_cast<sMeshFace *>(shape_at(mesh, mesh->face_array));
}
// Per-face centre array 0 (x), 1 (y) or 2 (z); null when absent.
inline int16_t *shape_centres(const sShapeMesh *mesh, int axis) {
  const int32_t o = mesh->centre_array[axis];
  return o ? reinterpret_cast<int16_t *>(shape_at(mesh, o)) : nullptr;
}
// Face-order list n (0..7) of a shape mesh: face indices ending with FACE_LIST_END.
inline const uint8_t *shape_face_order(const sShapeMesh *mesh, int n) {
  return shape_at(mesh, mesh->face_order[n]);
}
// Per-vertex normal array 0 (x), 1 (y) or 2 (z) of a shape mesh; null when absent.
inline int16_t *shape_normals(const sShapeMesh *mesh, int axis) {
  const int32_t o = mesh->normal_array[axis];
  return o ? reinterpret_cast<int16_t *>(shape_at(mesh, o)) : nullptr;
}
// The next scenery node of the level's chain, or null after the last.
inline sShapeMesh *scenery_next(const sShapeMesh *node) {
  return node->next ? reinterpret_cast<sShapeMesh *>(shape_at(node, node->next)) : nullptr;
}
// A scenery node's position (renderer units) at head offsets 36, 40 and 44.
struct sNodePosition {
  int32_t x, y, z;
};
sNodePosition scenery_position(const sShapeMesh *node);

// ---- loaded meshes ------------------------------------------------------------------------------
constexpr uint16_t MESH_UNRESOLVED = 1;        // not yet resolved (never set here)
constexpr uint16_t MESH_KEPT = 2;              // kept by free_shape_meshes (never set here)
constexpr uint16_t MESH_SET_MEMBER = 4;        // member of a shape set (its image is level memory)
constexpr size_t MESH_NAME_SIZE = 14;          // the file name, at most 13 characters
constexpr uint32_t MESH_STATIC_COPY = 999999;  // free size of a copy in level memory
constexpr size_t SHAPE_SET_MAX_BYTES = 65536;  // most of a ".SS" file that is read

// One loaded mesh (from the pool).
struct sMeshEntry {
  sShapeMesh *mesh;
  char name[MESH_NAME_SIZE];
  uint16_t flags;       // MESH_*
  uint32_t image_size;  // bytes of the image
};

// ---- shape state ------------------------------------------------------------------------------
extern sList *mesh_list;  // sMeshEntry records, in loading order (created on first use)

// The mesh of the named ".SM" file from root (null: level_root), loaded once per name (compared
// without regard to case); null when the file is missing or malformed.
sShapeMesh *load_shape_mesh(const char *name, sFFRoot *root);
// Reads a ".SS" shape set into the level's static memory and registers its members that are
// not already loaded and have no ".SM" file of their own in the root. A missing or malformed
// set gives no members.
void load_shape_set(const char *name, sFFRoot *root);
// A private copy of the named mesh (loaded first when needed) and, in *free_size, the size to
// hand to free_shape_mesh (MESH_STATIC_COPY for a copy in level memory).
sShapeMesh *copy_shape_mesh(const char *name, sFFRoot *root, uint32_t *free_size);
// Frees a loaded mesh or a copy (size 0: the entry's image size; MESH_STATIC_COPY: nothing).
void free_shape_mesh(sShapeMesh *mesh, uint32_t size);
// Frees every loaded mesh not marked MESH_KEPT, last loaded first (course unloading).
void free_shape_meshes();
// The file name of a loaded mesh without its extension (at most 8 characters), or "nil"; out
// holds at least 9 bytes.
void shape_mesh_name(const sShapeMesh *mesh, char *out);
// Checks a mesh image of size bytes and relocates it in place: arrays stay offsets from the
// head, face textures become texture indices. 1 when done, 0 (nothing changed) when malformed.
int relocate_shape_mesh(sShapeMesh *image, uint32_t size);

// The box of the mesh's vertices (shape units); all zero for a null mesh or one without vertices.
void mesh_bounds(const sShapeMesh *mesh, sVector *min, sVector *max);
// Recomputes the normal of every face of the mesh that has the vertex as a corner.
void mesh_face_normals(sShapeMesh *mesh, int vertex);
