// Test support: a recording 3-D driver on top of the memory driver. Every polygon and 3-D line
// that reaches the driver is kept with its vertices, the texture selected and the polygon mode
// applied when it was drawn; the memory driver's call log still lists every operation in order.
#pragma once
#include <cstdint>
#include <vector>

#include "graphics/drv.h"

struct sRecPrim {
  int count;                      // vertices: 2 for a 3-D line, 3 or more for a polygon
  std::vector<sVertex> vertices;  // as the driver received them
  sSurface *texture;              // selected when drawn (null: none)
  int32_t poly_mode;              // gfx_poly_mode as last applied
};

// Every polygon and line since the last recdrv_clear, oldest first.
extern std::vector<sRecPrim> recdrv_prims;
// What drv_restore_surfaces answers (1 usable, 0 lost).
extern int recdrv_restore_result;

// memdrv_install, then the recording polygon, line, texture, poly-mode and restore operations.
void recdrv_install();
// Forgets the recorded primitives and the memory driver's calls; texture and mode reset too.
void recdrv_clear();
// Only the polygons (count >= 3), or only the lines.
std::vector<sRecPrim> recdrv_polygons();
std::vector<sRecPrim> recdrv_lines();
