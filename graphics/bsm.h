// Level geometry and the level buffer: a course's ".BSM" geometry read whole into one fixed
// buffer and relocated in place (the scenery chain, the ground patches, the face groups and the
// 8 x 8 ground grid); the rest of the buffer is the level's static memory, handed out while the
// course loads and reclaimed wholesale when the next course's geometry is read.
#pragma once
#include <cstddef>
#include <cstdint>

struct sShapeMesh;

constexpr size_t LEVEL_BUFFER_SIZE = 860160;    // bytes of the level buffer (840 KiB)
constexpr size_t MAX_LEVEL_DATA_SIZE = 595968;  // largest ".BSM" file, header included
constexpr size_t LEVEL_STATIC_MIN = 102400;     // static memory never starts below this
constexpr uint32_t BSM_HEADER_SIZE = 20;        // data offsets count from here
constexpr uint32_t BSM_VERSION = 4;

// The sections keep their links as offsets from the data start (the byte after the header);
// bsm_data_at resolves them. Every offset, count and chain was checked by load_bsm.

// A ground patch (section A, 168 bytes): a scenery node whose faces are ground triangles,
// indexed by an 8 x 8 table of sub-cells.
struct sGroundPatch {
  uint32_t next;     // next patch, 0 = last
  uint32_t node;     // the scenery node (sShapeMesh)
  uint16_t shift_x;  // a sub-cell spans 2^(13 - shift) renderer units
  uint16_t shift_z;
  uint32_t triangles;   // triangle lists: face indices ending with 255 (0 = none)
  int16_t subcell[64];  // offset of a sub-cell's list in the triangle lists, -1 empty;
                        // column c and row r (-4..3) at entry 28 + c - 8r
  uint16_t reserved144;
  int16_t half_x;  // half extent around the node position (renderer units)
  uint16_t reserved148;
  int16_t half_z;
  uint16_t surface;   // surface word (ground_info)
  int16_t values[4];  // surface values (when the node has SCENERY_SURFACE_VALUES)
  uint16_t reserved162;
  uint32_t extra;  // optional offset; present: surface flag 0x20
};
static_assert(sizeof(sGroundPatch) == 168, "a ground patch is 168 bytes");

// A face group (section B, 28 bytes): faces of a node searched by ground_nearest_vertex.
struct sFaceGroup {
  uint32_t next;        // next group, 0 = last
  uint32_t node;        // the scenery node
  uint32_t faces;       // byte list of face indices ending with 255 (0 = none)
  int16_t rotation[4];  // 2 x 2 rotation a, b, c, d in 4.12
  int16_t bounds[4];    // in the rotated frame: u min, u max, v min, v max
};
static_assert(sizeof(sFaceGroup) == 28, "a face group is 28 bytes");

// The ground grid (section C, 280 bytes): 8 x 8 cells over the course.
struct sGroundGrid {
  uint32_t patch_table;     // data offsets of patches; each cell's run ends with 0
  uint32_t group_table;     // data offsets of face groups; each run ends with 0
  int16_t patch_start[64];  // per cell (x + 8z): first entry in the patch table, -1 empty
  int16_t group_start[64];  // per cell: first entry in the group table, -1 empty
  int32_t origin_x;         // renderer units
  int32_t origin_z;
  uint16_t shift_x;  // a cell spans 2^shift renderer units
  uint16_t shift_z;
  uint16_t patch_count;  // entries of the patch table
  uint16_t group_count;  // entries of the group table
};
static_assert(sizeof(sGroundGrid) == 280, "the ground grid is 280 bytes");

// ---- level buffer state ------------------------------------------------------------------------
extern uint8_t level_buffer[LEVEL_BUFFER_SIZE];  // the BSM file, then the static memory
extern uint8_t *level_static_free;               // next free byte of the static memory; null before any BSM
extern sGroundPatch *bsm_patches;                // section A (first patch), null when absent
extern sFaceGroup *bsm_groups;                   // section B (first group), null when absent
extern sGroundGrid *bsm_grid;                    // section C, null when absent

// The byte at a data offset of the loaded geometry.
inline uint8_t *bsm_data_at(uint32_t offset) { return level_buffer + BSM_HEADER_SIZE + offset; }

// Reads the named ".BSM" from level_root into the level buffer and relocates it; the first
// scenery node (null when the file does not open) and the file size in *size. A wrong version,
// a file too large or a malformed file ends the program.
sShapeMesh *load_bsm(const char *name, uint32_t *size);
// Forgets the three section pointers (course unloading).
void clear_bsm_sections();
// Level-lifetime memory from the static part of the level buffer (size raised to a multiple of
// 4); fatal before any level geometry was read or when the buffer is exhausted.
void *static_level_alloc(size_t size);
// Bytes of static memory still free (0 before any level geometry was read).
size_t static_level_room();
// The ground grid of the loaded level, or null.
sGroundGrid *ground_grid();
// The loading progress bar: the rectangle on both display pages (kind -1: opaque).
void draw_rect_both_pages(int32_t x, int32_t y, int32_t width, int32_t height, int32_t red, int32_t green,
                          int32_t blue, int32_t kind);
