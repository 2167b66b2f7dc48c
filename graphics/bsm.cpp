// Level geometry: the level buffer, load_bsm with its checks and in-place relocation, the
// static memory and the loading progress bar.
#include "graphics/bsm.h"

#include <strings.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/base/fatal.h"
#include "core/base/ff.h"
#include "core/base/stream.h"
#include "graphics/drv.h"
#include "graphics/gfx.h"
#include "graphics/mesh.h"
#include "graphics/shape.h"
#include "graphics/sprite.h"
#include "graphics/texture.h"
#include "platform/plat_time.h"

// ---- level buffer state ------------------------------------------------------------------------
alignas(8) uint8_t level_buffer[LEVEL_BUFFER_SIZE];  // the file at the start, static memory after
uint8_t *level_static_free = nullptr;                // null until the first level geometry is read
sGroundPatch *bsm_patches = nullptr;
sFaceGroup *bsm_groups = nullptr;
sGroundGrid *bsm_grid = nullptr;

namespace {

// What the checks know about the data of the file being loaded.
struct Check {
  const char *name;  // the file name without ".BSM", for the fatal texts
  uint32_t size;     // bytes of data after the header
  // Per 4-byte slot of the data: NODE, PATCH or GROUP where a record of that kind starts.
  std::vector<uint8_t> kind;
  // Per byte: 1 where relocation writes (node heads and face arrays), so no two overlap.
  std::vector<uint8_t> written;
};
constexpr uint8_t KIND_NODE = 1, KIND_PATCH = 2, KIND_GROUP = 4;

[[noreturn]] void damaged(const Check &c, const char *what) {
  fatal_error("%s.BSM is damaged (%s)", c.name, what);
}

uint32_t rd32(uint32_t offset) {
  uint32_t v;
  std::memcpy(&v, bsm_data_at(offset), 4);
  return v;
}

// True when [offset, offset + bytes) lies inside the data.
bool inside(const Check &c, uint64_t offset, uint64_t bytes) {
  return offset <= c.size && bytes <= c.size - offset;
}

// A record of `bytes` at offset, aligned to 4; fatal otherwise.
void need_record(const Check &c, uint32_t offset, uint32_t bytes, const char *what) {
  if (offset % 4 != 0 || !inside(c, offset, bytes)) damaged(c, what);
}

// An array of count items of `item` bytes with the given alignment; fatal otherwise.
void need_array(const Check &c, uint32_t offset, uint64_t count, uint32_t item, uint32_t align,
                const char *what) {
  if (offset % align != 0 || !inside(c, offset, count * item)) damaged(c, what);
}

void claim_written(Check &c, uint32_t offset, uint64_t bytes) {
  for (uint64_t i = offset; i < offset + bytes; i++) {
    if (c.written[i]) damaged(c, "overlapping scenery nodes");
    c.written[i] = 1;
  }
}

// A byte list of face indices ending with 255 inside the data, every index below faces.
void need_face_list(const Check &c, uint64_t offset, uint32_t faces, const char *what) {
  for (uint64_t i = offset;; i++) {
    if (i >= c.size) damaged(c, what);
    const uint8_t f = *bsm_data_at(static_cast<uint32_t>(i));
    if (f == FACE_LIST_END) return;
    if (f >= faces) damaged(c, what);
  }
}

sShapeMesh *node_at(uint32_t offset) { return reinterpret_cast<sShapeMesh *>(bsm_data_at(offset)); }

// Walks the scenery chain as read from the file and checks every node and face; returns the
// node offsets in chain order. Nothing is written yet.
std::vector<uint32_t> check_scenery(Check &c) {
  std::vector<uint32_t> nodes;
  uint32_t at = 0;  // the data begins with the first node
  for (;;) {
    need_record(c, at, SCENERY_NODE_SIZE, "scenery node outside the data");
    if (c.kind[at / 4] & KIND_NODE) damaged(c, "scenery chain loops");
    c.kind[at / 4] |= KIND_NODE;
    nodes.push_back(at);
    const sShapeMesh *n = node_at(at);
    if (n->vertex_count > SHAPE_MAX_VERTICES) damaged(c, "more than 256 vertices");
    const uint32_t va = rd32(at + 4), fa = rd32(at + 8);
    need_array(c, va, n->vertex_count, sizeof(sMeshVertex), 2, "vertex array outside the data");
    need_array(c, fa, n->face_count, sizeof(sMeshFace), 4, "face array outside the data");
    claim_written(c, at, SCENERY_NODE_SIZE);
    claim_written(c, fa, uint64_t{n->face_count} * sizeof(sMeshFace));
    for (int axis = 0; axis < 3; axis++) {
      const uint32_t o = rd32(at + 16 + 4 * axis);
      if (o == 0) continue;
      if (o == at) damaged(c, "face centres inside a node head");
      need_array(c, o, n->face_count, 2, 2, "face centres outside the data");
    }
    const sMeshFace *faces = reinterpret_cast<const sMeshFace *>(bsm_data_at(fa));
    for (uint32_t f = 0; f < n->face_count; f++) {
      for (uint8_t v : faces[f].vertex)
        if (v >= n->vertex_count) damaged(c, "face corner past the vertex count");
      if (faces[f].texture >= c.size) damaged(c, "texture name outside the data");
    }
    const uint32_t next = rd32(at + 32);
    if (next == 0) break;
    at = next;
  }
  return nodes;
}

// The texture index of the name at a data offset (0 when the name is not terminated inside the
// data or the picture is missing).
uint32_t level_texture(const Check &c, uint32_t offset) {
  const char *name = reinterpret_cast<const char *>(bsm_data_at(offset));
  if (!std::memchr(name, 0, c.size - offset)) return 0;
  sTexture *t = load_texture(name, TEX_LEVEL);
  return t ? mesh_texture_index(t) : 0;
}

// Turns each node's data offsets into offsets from the node and its faces' name offsets into
// texture indices. A face naming the same offset as the last named face shares its texture.
void relocate_scenery(const Check &c, const std::vector<uint32_t> &nodes) {
  uint32_t last_offset = 0, last_index = 0;
  for (uint32_t at : nodes) {
    sShapeMesh *n = node_at(at);
    const auto rel = [at](uint32_t o) { return static_cast<int32_t>(static_cast<int64_t>(o) - at); };
    if (n->next) n->next = rel(static_cast<uint32_t>(n->next));
    n->vertex_array = rel(static_cast<uint32_t>(n->vertex_array));
    n->face_array = rel(static_cast<uint32_t>(n->face_array));
    for (int32_t &o : n->centre_array)
      if (o) o = rel(static_cast<uint32_t>(o));
    sMeshFace *faces = shape_faces(n);
    for (uint32_t f = 0; f < n->face_count; f++) {
      const uint32_t o = faces[f].texture;
      if (o == 0) continue;
      if (o != last_offset) last_offset = o, last_index = level_texture(c, o);
      faces[f].texture = last_index;
    }
  }
}

uint32_t node_faces(uint32_t node) { return node_at(node)->face_count; }

// Section A: the patch chain; every patch names a scenery node, its sub-cells name terminated
// triangle lists of that node's faces.
void check_patches(Check &c, uint32_t first) {
  for (uint32_t at = first; at;) {
    need_record(c, at, sizeof(sGroundPatch), "ground patch outside the data");
    if (c.kind[at / 4] & KIND_PATCH) damaged(c, "ground patch chain loops");
    c.kind[at / 4] |= KIND_PATCH;
    const auto *p = reinterpret_cast<const sGroundPatch *>(bsm_data_at(at));
    if (p->node % 4 != 0 || !inside(c, p->node, SCENERY_NODE_SIZE) || !(c.kind[p->node / 4] & KIND_NODE))
      damaged(c, "ground patch without a scenery node");
    const uint32_t faces = node_faces(p->node);
    for (int16_t e : p->subcell) {
      if (e == -1) continue;
      if (e < 0 || p->triangles == 0) damaged(c, "bad ground sub-cell");
      need_face_list(c, uint64_t{p->triangles} + static_cast<uint32_t>(e), faces, "bad ground triangle list");
    }
    if (p->extra && p->extra >= c.size) damaged(c, "ground patch offset outside the data");
    at = p->next;
  }
}

// Section B: the face-group chain; each group's face list names faces of its node, whose
// per-face centres must then all be present.
void check_groups(Check &c, uint32_t first) {
  for (uint32_t at = first; at;) {
    need_record(c, at, sizeof(sFaceGroup), "face group outside the data");
    if (c.kind[at / 4] & KIND_GROUP) damaged(c, "face group chain loops");
    c.kind[at / 4] |= KIND_GROUP;
    const auto *g = reinterpret_cast<const sFaceGroup *>(bsm_data_at(at));
    if (g->node % 4 != 0 || !inside(c, g->node, SCENERY_NODE_SIZE) || !(c.kind[g->node / 4] & KIND_NODE))
      damaged(c, "face group without a scenery node");
    if (g->faces) {
      const sShapeMesh *n = node_at(g->node);
      need_face_list(c, g->faces, n->face_count, "bad face group list");
      if (*bsm_data_at(g->faces) != FACE_LIST_END &&
          (!n->centre_array[0] || !n->centre_array[1] || !n->centre_array[2]))
        damaged(c, "face group without face centres");
    }
    at = g->next;
  }
}

// One of the grid's two tables: count entries of records of the kind (or 0), and 64 start
// indices whose runs end with a 0 entry inside the table.
void check_table(const Check &c, uint32_t table, uint32_t count, const int16_t *start, uint8_t kind) {
  if (count) need_array(c, table, count, 4, 4, "ground grid table outside the data");
  for (uint32_t i = 0; i < count; i++) {
    const uint32_t e = rd32(table + 4 * i);
    if (e && (e % 4 != 0 || e >= c.size || !(c.kind[e / 4] & kind)))
      damaged(c, "ground grid names no record");
  }
  for (int cell = 0; cell < 64; cell++) {
    const int s = start[cell];
    if (s == -1) continue;
    if (s < 0 || static_cast<uint32_t>(s) >= count) damaged(c, "ground grid cell outside its table");
    uint32_t i = static_cast<uint32_t>(s);
    while (i < count && rd32(table + 4 * i) != 0) i++;
    if (i >= count) damaged(c, "ground grid run without an end");
  }
}

void check_grid(const Check &c, uint32_t at) {
  need_record(c, at, sizeof(sGroundGrid), "ground grid outside the data");
  const auto *g = reinterpret_cast<const sGroundGrid *>(bsm_data_at(at));
  check_table(c, g->patch_table, g->patch_count, g->patch_start, KIND_PATCH);
  check_table(c, g->group_table, g->group_count, g->group_start, KIND_GROUP);
}

// The file name less its ".BSM" extension.
std::string short_name(const char *name) {
  std::string s = name;
  if (s.size() >= 4 && strcasecmp(s.c_str() + s.size() - 4, ".BSM") == 0) s.resize(s.size() - 4);
  return s;
}

}  // namespace

sShapeMesh *load_bsm(const char *name, uint32_t *size) {
  sFFStream *f = name ? ff_fopen(level_root, name, "rb") : nullptr;
  if (!f) return nullptr;
  // The buffer is about to be overwritten: everything that pointed into it dies now.
  clear_bsm_sections();
  level_static_free = nullptr;
  std::printf("Reading BSM file ...");
  const uint64_t start = plat_perf_counter();
  const int got = ff_read_bytes(f, level_buffer, static_cast<int>(MAX_LEVEL_DATA_SIZE));
  ff_fclose(f);
  const uint64_t ticks = plat_perf_counter() - start;
  const uint64_t freq = plat_perf_frequency();
  std::printf("Done (%d ms)!\n", static_cast<int>(freq ? ticks * 1000 / freq : 0));
  const std::string shortname = short_name(name);
  Check c{shortname.c_str(), 0, {}, {}};
  const uint32_t bytes = got > 0 ? static_cast<uint32_t>(got) : 0;
  if (bytes < 8) damaged(c, "shorter than its header");
  uint32_t data_size, version;
  std::memcpy(&data_size, level_buffer, 4);
  std::memcpy(&version, level_buffer + 4, 4);
  if (version != BSM_VERSION)
    fatal_error("Wrong BSM format (%d), should be %d\n You need to reconvert with newest REZ2ERI",
                static_cast<int>(version), static_cast<int>(BSM_VERSION));
  const uint64_t total = uint64_t{data_size} + BSM_HEADER_SIZE;
  if (total > MAX_LEVEL_DATA_SIZE)
    fatal_error("%s.BSM is bigger than MAX_LEVEL_DATA_SIZE (%d)", shortname.c_str(),
                static_cast<int>(MAX_LEVEL_DATA_SIZE));
  if (bytes < BSM_HEADER_SIZE || total > bytes) damaged(c, "shorter than its header says");
  if (size) *size = static_cast<uint32_t>(total);

  // Check everything before it is relocated or followed; relocation writes only node heads and
  // face textures, which may not overlap, and the sections are checked on the relocated bytes.
  c.size = data_size;
  c.kind.assign(data_size / 4 + 1, 0);
  c.written.assign(data_size, 0);
  uint32_t sections[3];
  std::memcpy(sections, level_buffer + 8, sizeof sections);
  const std::vector<uint32_t> nodes = check_scenery(c);
  relocate_scenery(c, nodes);
  if (sections[0]) check_patches(c, sections[0]);
  if (sections[1]) check_groups(c, sections[1]);
  if (sections[2]) check_grid(c, sections[2]);
  bsm_patches = sections[0] ? reinterpret_cast<sGroundPatch *>(bsm_data_at(sections[0])) : nullptr;
  bsm_groups = sections[1] ? reinterpret_cast<sFaceGroup *>(bsm_data_at(sections[1])) : nullptr;
  bsm_grid = sections[2] ? reinterpret_cast<sGroundGrid *>(bsm_data_at(sections[2])) : nullptr;

  const uint64_t static_start = (std::max<uint64_t>(total, LEVEL_STATIC_MIN) + 3) & ~uint64_t{3};
  level_static_free = level_buffer + static_start;
  return node_at(0);
}

void clear_bsm_sections() {
  bsm_patches = nullptr;
  bsm_groups = nullptr;
  bsm_grid = nullptr;
}

void *static_level_alloc(size_t size) {
  if (!level_static_free) fatal_error("static_level_alloc cannot be called after level loading");
  const size_t room = static_level_room();
  // Ending exactly at the end of the buffer is allowed.
  if (size > room || ((size + 3) & ~size_t{3}) > room) fatal_error("Level specific buffer size exceeded");
  void *result = level_static_free;
  level_static_free += (size + 3) & ~size_t{3};
  return result;
}

size_t static_level_room() {
  if (!level_static_free) return 0;
  return static_cast<size_t>(level_buffer + LEVEL_BUFFER_SIZE - level_static_free);
}

sGroundGrid *ground_grid() { return bsm_grid; }

void draw_rect_both_pages(int32_t x, int32_t y, int32_t width, int32_t height, int32_t red, int32_t green,
                          int32_t blue, int32_t kind) {
  if (!drv_restore_surfaces()) return;
  for (int page = 0; page < 2; page++) {
    gfx_set_scene(SCENE_3D);
    draw_rect(x, y, width, height, red, green, blue, kind + 1);
    gfx_set_scene(SCENE_2D);
    gfx_end_frame();
  }
}
