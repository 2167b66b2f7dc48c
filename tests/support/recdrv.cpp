// Test support: the recording 3-D driver.
#include "recdrv.h"

#include "graphics/gfx.h"
#include "memdrv.h"

std::vector<sRecPrim> recdrv_prims;
int recdrv_restore_result = 1;

namespace {

// Last texture passed to select_texture, stamped on each later primitive; recdrv_clear resets it
// to null.
sSurface *selected;
// The gfx_poly_mode captured at the last apply, not the live value: a mode that is set but not yet
// applied is not recorded.
int32_t applied_mode;

// The memory driver's operations, still called so that its log keeps the order of everything.
int32_t (*mem_select_texture)(sSurface *, int32_t);
// Saved memory-driver slots; each recording wrapper below forwards to its saved one, so the memory
// log stays complete.
void (*mem_apply_poly_mode)();
void (*mem_draw_polygon)(int32_t, const sVertex *);
void (*mem_draw_line3d)(const sVertex *, const sVertex *);
int32_t (*mem_restore_surfaces)();

int32_t select_texture(sSurface *surface, int32_t level) {
  selected = surface;
  return mem_select_texture(surface, level);
}
void apply_poly_mode() {
  applied_mode = gfx_poly_mode;
  mem_apply_poly_mode();
}
void draw_polygon(int32_t count, const sVertex *vertices) {
  // A count of 0 or less copies no vertices, and such an entry shows up in neither recdrv_polygons
  // nor recdrv_lines.
  recdrv_prims.push_back(
      {count, std::vector<sVertex>(vertices, vertices + (count > 0 ? count : 0)), selected, applied_mode});
  mem_draw_polygon(count, vertices);
}
void draw_line3d(const sVertex *a, const sVertex *b) {
  recdrv_prims.push_back({2, {*a, *b}, selected, applied_mode});
  mem_draw_line3d(a, b);
}
int32_t restore_surfaces() {
  // The memory driver's own answer is dropped; tests choose the result through
  // recdrv_restore_result.
  mem_restore_surfaces();
  return recdrv_restore_result;
}

}  // namespace

void recdrv_install() {
  // Order matters: memdrv_install fills the drv_ slots, and they are saved here before the
  // recording wrappers replace them.
  memdrv_install();
  mem_select_texture = drv_select_texture;
  mem_apply_poly_mode = drv_apply_poly_mode;
  mem_draw_polygon = drv_draw_polygon;
  mem_draw_line3d = drv_draw_line3d;
  mem_restore_surfaces = drv_restore_surfaces;
  drv_select_texture = select_texture;
  drv_apply_poly_mode = apply_poly_mode;
  drv_draw_polygon = draw_polygon;
  drv_draw_line3d = draw_line3d;
  drv_restore_surfaces = restore_surfaces;
  // Each install resets the restore answer to usable and empties the record.
  recdrv_restore_result = 1;
  recdrv_clear();
}

void recdrv_clear() {
  recdrv_prims.clear();
  memdrv_clear_calls();
  selected = nullptr;
  applied_mode = 0;
}

std::vector<sRecPrim> recdrv_polygons() {
  std::vector<sRecPrim> out;
  for (const sRecPrim &p : recdrv_prims)
    if (p.count >= 3) out.push_back(p);
  return out;
}

std::vector<sRecPrim> recdrv_lines() {
  std::vector<sRecPrim> out;
  for (const sRecPrim &p : recdrv_prims)
    if (p.count == 2) out.push_back(p);
  return out;
}
