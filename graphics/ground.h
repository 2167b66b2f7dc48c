// Ground queries: the height, slope and surface of the ground under a point and the nearest wall
// face, answered from the loaded level geometry's 8 x 8 ground grid, its ground patches and face
// groups. Tanks, shells, mines, obstacles and effects call these every frame.
#pragma once
#include <cstdint>

#include "graphics/bsm.h"

struct sMeshFace;

// The height reported where there is no ground (outside the grid, in an empty cell or sub-cell,
// or between triangles).
constexpr int32_t GROUND_NONE = static_cast<int32_t>(0x80000001u);
// ground_nearest_vertex ignores faces this far away or farther (renderer units).
constexpr int32_t GROUND_NEAREST_LIMIT = 300000;

// Surface flags reported beside the node's flags word.
constexpr uint16_t GROUND_FLAG_EXTRA = 0x20;   // the patch has its optional extra offset
constexpr uint16_t GROUND_FLAG_FACE = 0x2000;  // bit 13 of the face's flag word

// What ground_info reports under a point.
struct sGroundInfo {
  int32_t height;          // world units; GROUND_NONE and nothing else written when no ground
  sGroundPatch *patch;     // the patch holding the triangle
  int32_t normal[3];       // the triangle's normal, 4096 = 1.0
  int32_t surface;         // the patch's surface word
  int32_t triangle_flag;   // 1 when bit 8 of the face's flags is set
  int32_t values[4];       // the patch's surface values (only with SCENERY_SURFACE_VALUES)
  uint16_t surface_flags;  // GROUND_FLAG_FACE | the node's flags | GROUND_FLAG_EXTRA
};

// The ground face under (x, z) in renderer units and its patch in *patch; null when none.
sMeshFace *ground_find_triangle(int32_t x, int32_t z, sGroundPatch **patch);
// The ground height in world units under world position (x, z), or GROUND_NONE.
int32_t ground_height(int32_t x, int32_t z);
// ground_height that also writes the triangle's normal whenever a triangle is found.
int32_t ground_height_normal(int32_t x, int32_t z, int32_t normal[3]);
// Fills *info for world position (x, z).
void ground_info(int32_t x, int32_t z, sGroundInfo *info);
// Searches the face groups of the cell under position (three world units) for the face whose
// centre is nearest; kind 1 skips groups whose node has SCENERY_GROUP_FILTER, kind 2 those
// without it. 1 with the face's normal in normal, else 0.
int ground_nearest_vertex(const int32_t position[3], int32_t normal[3], int kind);
