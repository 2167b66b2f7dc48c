// Shape meshes and shape sets: loading by name, the checks and relocation of mesh images, set
// members in level memory, private copies and freeing; the bounds and face normals of a mesh.
#include "graphics/shape.h"

#include <strings.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "core/base/fatal.h"
#include "core/base/ff.h"
#include "core/base/pool.h"
#include "core/base/stream.h"
#include "core/fix.h"
#include "core/objects.h"
#include "graphics/bsm.h"
#include "graphics/mesh.h"
#include "graphics/texture.h"

// ---- shape state ------------------------------------------------------------------------------
sList *mesh_list = nullptr;

namespace {

// The largest ".SM" image accepted: far beyond any mesh of 256 vertices and 65535 faces with
// its lists, and small enough that a damaged size word never asks for gigabytes.
constexpr uint32_t SHAPE_MAX_IMAGE = 4u << 20;

uint32_t rd32(const uint8_t *p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

bool inside(uint32_t size, uint64_t offset, uint64_t bytes) {
  return offset <= size && bytes <= size - offset;
}

// The end (exclusive) of the face-order list at offset, or 0 when it is not terminated inside
// the image or names a face past the count.
uint64_t list_end(const uint8_t *image, uint32_t size, uint32_t offset, uint32_t faces) {
  for (uint64_t i = offset; i < size; i++) {
    if (image[i] == FACE_LIST_END) return i + 1;
    if (image[i] >= faces) return 0;
  }
  return 0;
}

// Checks a mesh image as read from a file (offsets from the head, textures as name offsets):
// every array inside the image and aligned, at most 256 vertices, face corners below the vertex
// count, face-order lists terminated and naming faces. Relocation writes only the faces'
// texture fields, so the face array may overlap neither the head nor a face-order list.
bool shape_image_ok(const uint8_t *image, uint32_t size) {
  if (size < SHAPE_HEAD_SIZE) return false;
  const auto *m = reinterpret_cast<const sShapeMesh *>(image);
  const uint32_t vc = m->vertex_count, fc = m->face_count;
  if (vc > SHAPE_MAX_VERTICES) return false;
  const uint32_t va = rd32(image + 4), fa = rd32(image + 8);
  if (va % 2 || !inside(size, va, uint64_t{vc} * sizeof(sMeshVertex))) return false;
  const uint64_t face_bytes = uint64_t{fc} * sizeof(sMeshFace);
  if (fa % 4 || !inside(size, fa, face_bytes)) return false;
  if (fc && fa < SHAPE_HEAD_SIZE) return false;
  for (int axis = 0; axis < 3; axis++) {
    const uint32_t o = rd32(image + 16 + 4 * axis);
    if (o && (o % 2 || !inside(size, o, uint64_t{fc} * 2))) return false;
    const uint32_t n = rd32(image + 72 + 4 * axis);
    if (n && (n % 2 || !inside(size, n, uint64_t{vc} * 2))) return false;
  }
  const auto *faces = reinterpret_cast<const sMeshFace *>(image + fa);
  for (uint32_t f = 0; f < fc; f++) {
    for (uint8_t v : faces[f].vertex)
      if (v >= vc) return false;
    if (faces[f].texture >= size) return false;
  }
  for (int n = 0; n < 8; n++) {
    const uint32_t o = rd32(image + 40 + 4 * n);
    const uint64_t end = list_end(image, size, o, fc);
    if (!end) return false;
    if (fc && o < fa + face_bytes && end > fa) return false;
  }
  return true;
}

// Turns the faces' name offsets into texture indices (the in-game list while mesh_texture_root
// is set, else the level list). A name not terminated inside the image gives no texture.
void relocate_textures(sShapeMesh *mesh, uint32_t size) {
  const uint8_t *image = reinterpret_cast<const uint8_t *>(mesh);
  const int kind = mesh_texture_root ? TEX_INGAME : TEX_LEVEL;
  sMeshFace *faces = shape_faces(mesh);
  for (uint32_t f = 0; f < mesh->face_count; f++) {
    const uint32_t o = faces[f].texture;
    if (o == 0) continue;
    const char *name = reinterpret_cast<const char *>(image + o);
    sTexture *t = std::memchr(name, 0, size - o) ? load_texture(name, kind) : nullptr;
    faces[f].texture = t ? mesh_texture_index(t) : 0;
  }
}

sMeshEntry *entry_of(const sListNode *node) { return reinterpret_cast<sMeshEntry *>(node->data); }

sMeshEntry *find_by_name(const char *name) {
  if (!mesh_list) return nullptr;
  for (sListNode *n = mesh_list->next; n != mesh_list; n = n->next)
    if (strcasecmp(entry_of(n)->name, name) == 0) return entry_of(n);
  return nullptr;
}

// The last entry holding the mesh, or null.
sMeshEntry *find_by_mesh(const sShapeMesh *mesh) {
  if (!mesh_list || !mesh) return nullptr;
  for (sListNode *n = mesh_list->prev; n != mesh_list; n = n->prev)
    if (entry_of(n)->mesh == mesh) return entry_of(n);
  return nullptr;
}

// A new entry appended to mesh_list, or null when out of memory.
sMeshEntry *add_entry(sShapeMesh *mesh, const char *name, uint16_t flags, uint32_t size) {
  auto *e = static_cast<sMeshEntry *>(pool_alloc_zeroed(sizeof(sMeshEntry)));
  if (!e) return nullptr;
  if (!list_insert_before(reinterpret_cast<uintptr_t>(e), mesh_list)) {
    pool_free(e, sizeof(sMeshEntry));
    return nullptr;
  }
  e->mesh = mesh;
  // The entry is zeroed: at most MESH_NAME_SIZE - 1 characters keep it terminated.
  std::memcpy(e->name, name, strnlen(name, MESH_NAME_SIZE - 1));
  e->flags = flags;
  e->image_size = size;
  return e;
}

void remove_entry(sMeshEntry *e) {
  list_remove(reinterpret_cast<uintptr_t>(e), mesh_list);
  pool_free(e, sizeof(sMeshEntry));
}

// Sets mesh_texture_root for a mesh loaded from an explicit root other than the level's.
void enter_root(sFFRoot *root) {
  if (root && root != level_root) mesh_texture_root = root;
}

}  // namespace

sNodePosition scenery_position(const sShapeMesh *node) {
  sNodePosition p;
  std::memcpy(&p, reinterpret_cast<const uint8_t *>(node) + 36, sizeof p);
  return p;
}

int relocate_shape_mesh(sShapeMesh *image, uint32_t size) {
  if (!image || !shape_image_ok(reinterpret_cast<const uint8_t *>(image), size)) return 0;
  relocate_textures(image, size);
  return 1;
}

sShapeMesh *load_shape_mesh(const char *name, sFFRoot *root) {
  if (!mesh_list) mesh_list = list_new();
  if (!mesh_list || !name) return nullptr;
  if (sMeshEntry *e = find_by_name(name)) return e->mesh;
  std::printf("Attempting to load %s   ", name);
  // A name longer than an entry holds can never be found again by name: never loaded.
  sFFStream *f =
      std::strlen(name) < MESH_NAME_SIZE ? ff_fopen(root ? root : level_root, name, "rb") : nullptr;
  if (!f) {
    std::printf("Not found\n");
    return nullptr;
  }
  enter_root(root);
  uint32_t size = 0;
  sShapeMesh *mesh = nullptr;
  if (ff_read_u32(f, &size) && size >= SHAPE_HEAD_SIZE && size <= SHAPE_MAX_IMAGE) {
    mesh = static_cast<sShapeMesh *>(pool_alloc(size));
    if (mesh && ff_read_bytes(f, mesh, static_cast<int>(size)) != static_cast<int>(size)) {
      pool_free(mesh, size);
      mesh = nullptr;
    }
  }
  ff_fclose(f);
  if (mesh && !shape_image_ok(reinterpret_cast<const uint8_t *>(mesh), size)) {
    pool_free(mesh, size);
    mesh = nullptr;
  }
  if (mesh && !add_entry(mesh, name, 0, size)) {
    pool_free(mesh, size);
    mesh = nullptr;
  }
  if (mesh) {
    std::printf("Loaded\n");
    relocate_textures(mesh, size);
  } else {
    std::printf("Bad shape\n");
  }
  mesh_texture_root = nullptr;
  return mesh;
}

namespace {

// A member of a shape set: its name and where its image lies in the bytes read.
struct SetMember {
  char name[MESH_NAME_SIZE];  // member name and ".SM"
  uint32_t image;             // offset of the image
  uint32_t size;              // bytes of the image
};

// Checks a whole set before anything is registered or relocated: the header and table inside
// the bytes read, every member's image inside what is kept, aligned, checked as a mesh image,
// apart from the table and from every other member; member names without path characters.
bool set_ok(const uint8_t *data, uint32_t got, SetMember *members, uint32_t *count) {
  if (got < 8) return false;
  const uint32_t keep = rd32(data), n = rd32(data + 4);
  if (keep > got || n > (got - 8) / 12) return false;
  const uint32_t table_end = 8 + 12 * n;
  for (uint32_t i = 0; i < n; i++) {
    const uint8_t *rec = data + 8 + 12 * i;
    SetMember &m = members[i];
    int len = 0;
    while (len < 8 && rec[len]) {
      const char ch = static_cast<char>(rec[len]);
      if (ch == '/' || ch == '\\' || ch == ':') return false;
      m.name[len] = ch;
      len++;
    }
    std::memcpy(m.name + len, ".SM", 4);
    const uint32_t at = rd32(rec + 8);
    if (at % 4 || at < table_end || !inside(keep, at, 4)) return false;
    m.size = rd32(data + at);
    m.image = at + 4;
    if (!inside(keep, m.image, m.size) || !shape_image_ok(data + m.image, m.size)) return false;
  }
  for (uint32_t i = 0; i < n; i++)
    for (uint32_t j = 0; j < i; j++) {
      const uint64_t a0 = members[i].image - 4, a1 = uint64_t{members[i].image} + members[i].size;
      const uint64_t b0 = members[j].image - 4, b1 = uint64_t{members[j].image} + members[j].size;
      if (a0 < b1 && b0 < a1) return false;
    }
  *count = n;
  return true;
}

}  // namespace

void load_shape_set(const char *name, sFFRoot *root) {
  if (!mesh_list) mesh_list = list_new();
  if (!mesh_list || !name) return;
  sFFStream *f = ff_fopen(root ? root : level_root, name, "rb");
  if (!f) return;
  // The set is read where the static memory is free and claimed once its members are in.
  if (!level_static_free) {
    ff_fclose(f);
    fatal_error("static_level_alloc cannot be called after level loading");
  }
  uint8_t *data = level_static_free;
  size_t room = static_level_room();
  if (room > SHAPE_SET_MAX_BYTES) room = SHAPE_SET_MAX_BYTES;
  const int read = ff_read_bytes(f, data, static_cast<int>(room));
  ff_fclose(f);
  const uint32_t got = read > 0 ? static_cast<uint32_t>(read) : 0;
  // At most (65536 - 8) / 12 members fit the bytes read.
  static SetMember members[(SHAPE_SET_MAX_BYTES - 8) / 12];
  uint32_t count = 0;
  if (!set_ok(data, got, members, &count)) return;
  for (uint32_t i = 0; i < count; i++) {
    const SetMember &m = members[i];
    if (find_by_name(m.name) || load_shape_mesh(m.name, root)) continue;
    auto *mesh = reinterpret_cast<sShapeMesh *>(data + m.image);
    if (!add_entry(mesh, m.name, MESH_SET_MEMBER, m.size)) continue;
    enter_root(root);
    relocate_textures(mesh, m.size);
    mesh_texture_root = nullptr;
  }
  static_level_alloc(rd32(data));
}

sShapeMesh *copy_shape_mesh(const char *name, sFFRoot *root, uint32_t *free_size) {
  sShapeMesh *source = load_shape_mesh(name, root);
  sMeshEntry *e = find_by_mesh(source);
  if (e && (e->flags & MESH_UNRESOLVED))
    fatal_error("Trying to copy unresolved shape mesh - please call copy_shape_mesh later!");
  if (!e)
    fatal_error("Trying to copy a copy of a shape (%s). Not a very good idea my son.", name ? name : "");
  const uint32_t size = e->image_size;
  sShapeMesh *copy;
  uint32_t free = 0;
  if (level_static_mode) {
    copy = static_cast<sShapeMesh *>(static_level_alloc(size));
    free = MESH_STATIC_COPY;
  } else {
    free = (size + 511) & ~511u;
    copy = static_cast<sShapeMesh *>(pool_alloc(free));
    if (!copy) free = 0;
  }
  // The whole image is copied (its last bytes may hold the end of a list); its arrays are
  // offsets from the head, so the copy needs no further relocation and shares the textures.
  if (copy) std::memcpy(copy, source, size);
  if (free_size) *free_size = free;
  return copy;
}

void free_shape_mesh(sShapeMesh *mesh, uint32_t size) {
  if (!mesh) return;
  uint32_t entry_size = 0;
  if (sMeshEntry *e = find_by_mesh(mesh)) {
    const uint16_t flags = e->flags;
    entry_size = e->image_size;
    remove_entry(e);
    if (flags & MESH_SET_MEMBER) return;  // its image lives in level memory
  }
  const uint32_t bytes = size ? size : entry_size;
  if (bytes == 0) fatal_error("Don't know how much to free in free_shape_mesh!");
  if (bytes != MESH_STATIC_COPY) pool_free(mesh, bytes);
}

void free_shape_meshes() {
  if (!mesh_list) return;
  for (sListNode *n = mesh_list->prev; n != mesh_list;) {
    sListNode *prev = n->prev;
    sMeshEntry *e = entry_of(n);
    if (!(e->flags & MESH_KEPT)) free_shape_mesh(e->mesh, 0);
    n = prev;
  }
}

void shape_mesh_name(const sShapeMesh *mesh, char *out) {
  std::strcpy(out, "nil");
  const sMeshEntry *e = find_by_mesh(mesh);
  if (!e) return;
  int i = 0;
  while (i < 8 && e->name[i] && e->name[i] != '.') out[i] = e->name[i], i++;
  out[i] = 0;
}

void mesh_bounds(const sShapeMesh *mesh, sVector *min, sVector *max) {
  *min = {0, 0, 0};
  *max = {0, 0, 0};
  if (!mesh || !mesh->vertex_count) return;
  const sMeshVertex *v = shape_vertices(mesh);
  *min = {v[0].x, v[0].y, v[0].z};
  *max = *min;
  for (int i = 1; i < mesh->vertex_count; i++) {
    min->x = std::min<int32_t>(min->x, v[i].x), max->x = std::max<int32_t>(max->x, v[i].x);
    min->y = std::min<int32_t>(min->y, v[i].y), max->y = std::max<int32_t>(max->y, v[i].y);
    min->z = std::min<int32_t>(min->z, v[i].z), max->z = std::max<int32_t>(max->z, v[i].z);
  }
}

void mesh_face_normals(sShapeMesh *mesh, int vertex) {
  if (!mesh) return;
  const sMeshVertex *verts = shape_vertices(mesh);
  sMeshFace *faces = shape_faces(mesh);
  for (int i = 0; i < mesh->face_count; i++) {
    sMeshFace &face = faces[i];
    if (face.vertex[0] != vertex && face.vertex[1] != vertex && face.vertex[2] != vertex) continue;
    const sMeshVertex &p = verts[face.vertex[0]], &q = verts[face.vertex[1]], &r = verts[face.vertex[2]];
    sVector a = {r.x - p.x, r.y - p.y, r.z - p.z};
    sVector b = {q.x - p.x, q.y - p.y, q.z - p.z};
    fix_normalise(&a);
    fix_normalise(&b);
    sVector n;
    fix_cross(&a, &b, &n);
    fix_normalise(&n);
    face.normal[0] = static_cast<int16_t>(n.x);
    face.normal[1] = static_cast<int16_t>(n.y);
    face.normal[2] = static_cast<int16_t>(n.z);
  }
}
