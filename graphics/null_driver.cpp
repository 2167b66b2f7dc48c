// The null driver's stubs and the drv_ slots themselves. The slots start out holding the stubs,
// so a call through any of them is harmless even before the first null_install.
#include "graphics/null_driver.h"

#include "graphics/drv.h"

namespace {

// Each stub ignores its arguments. Those that return a value give a fixed one on every call: 0 for
// most, and 1 for the surface restore, texture creation and texture selection stubs.
int32_t null_set_state(int32_t, int32_t) { return 0; }
int32_t null_wait_vblank() { return 0; }
int32_t null_present() { return 0; }
void null_clip_changed(int32_t, int32_t, int32_t, int32_t) {}
int32_t null_restore_surfaces() { return 1; }
void null_activate(int32_t) {}
int32_t null_draw_to_front(int32_t) { return 0; }
// Surface creation returns 0 and allocates nothing, so the sSurface passed in is left as the
// caller filled it.
int32_t null_surface_create(sSurface *) { return 0; }
void null_surface_destroy(sSurface *) {}
void null_fill_rows(sSurface *, int32_t, int32_t, int32_t, const sColour *) {}
void null_fill_rect(sSurface *, int32_t, const sRect *, const sColour *) {}
void null_blit(sSurface *, int32_t, const sRect *, sSurface *, int32_t, int32_t, int32_t, int32_t) {}
void null_blit_stretch(sSurface *, int32_t, const sRect *, sSurface *, int32_t, const sRect *) {}
// Lock and unlock return 0 and never write the lock descriptor, so a caller that reads it
// afterwards finds whatever it held before.
int32_t null_lock(sSurface *, sLockDesc *) { return 0; }
int32_t null_unlock(sLockDesc *) { return 0; }
int32_t null_palette_create(sPalette *) { return 0; }
void null_palette_destroy(sPalette *) {}
void null_palette_changed(sPalette *, int32_t, int32_t) {}
// Like null_restore_surfaces and null_select_texture, this returns 1 rather than 0, whatever
// surface it is given.
int32_t null_texture_create(sSurface *) { return 1; }
void null_texture_release(sSurface *) {}
int32_t null_select_texture(sSurface *, int32_t) { return 1; }
void null_texture_palette_changed(sSurface *, int32_t, int32_t) {}
// Reports no texture memory, on every call.
uint32_t null_texture_memory() { return 0; }
// Gives null for every target it is handed and remembers none of them.
sSurface *null_set_draw_target(sSurface *) { return nullptr; }
void null_fill_target_rows(int32_t, int32_t, const sColour *) {}
void null_plot(int32_t, int32_t, const sColour *) {}
void null_plot_list(int32_t, const sPoint *, const sColour *) {}
void null_hspan(int32_t, int32_t, int32_t, const sColour *) {}
void null_hspan_pattern(int32_t, int32_t, int32_t, uint32_t, const sColour *) {}
void null_line(int32_t, int32_t, int32_t, int32_t, const sColour *) {}
void null_fill_box(int32_t, int32_t, int32_t, int32_t, const sColour *) {}
void null_fill_polygon(int32_t, const sPoint *, const sColour *) {}
int32_t null_set_render_flag(uint32_t, int32_t) { return 0; }
// Both render-flag stubs return 0 and store nothing, so no flag set through them is ever reported
// back.
uint32_t null_set_render_flags(uint32_t) { return 0; }
void null_set_shading(int32_t, int32_t) {}
// Projection changes are ignored, and nothing about them is kept.
void null_projection_changed(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t) {}
void null_clear(const sColour *) {}
void null_draw_points(int32_t, const sVertex *) {}
void null_draw_line3d(const sVertex *, const sVertex *) {}
void null_draw_polygon(int32_t, const sVertex *) {}
// Does nothing, so changes that callers make to gfx_poly_mode reach no driver while this stub is
// installed.
void null_apply_poly_mode() {}

// The one stub that does something: each of count vertex pairs goes to the 3-D line slot, so a
// driver that draws lines gets them even when it leaves this slot alone.
void null_draw_lines(int32_t count, const sVertex *pairs) {
  // Reads 2 x count vertices from pairs, with pair i at entries 2i and 2i+1. The drv_draw_line3d
  // slot is read on each call, so whichever line function is installed at that moment gets the
  // pairs. A count of zero or less draws nothing.
  for (int32_t i = 0; i < count; i++) drv_draw_line3d(&pairs[2 * i], &pairs[2 * i + 1]);
}

}  // namespace

// ---- the 44 driver slots (see drv.h) ---------------------------------------------------------
int32_t (*drv_set_state)(int32_t, int32_t) = null_set_state;
// Each slot is initialised with a function address, which is constant initialisation. Every slot
// therefore holds its stub before any dynamic initialiser runs and before null_install is called.
int32_t (*drv_wait_vblank)() = null_wait_vblank;
int32_t (*drv_present)() = null_present;
void (*drv_clip_changed)(int32_t, int32_t, int32_t, int32_t) = null_clip_changed;
int32_t (*drv_restore_surfaces)() = null_restore_surfaces;
void (*drv_activate)(int32_t) = null_activate;
int32_t (*drv_draw_to_front)(int32_t) = null_draw_to_front;
int32_t (*drv_surface_create)(sSurface *) = null_surface_create;
void (*drv_surface_destroy)(sSurface *) = null_surface_destroy;
void (*drv_fill_rows)(sSurface *, int32_t, int32_t, int32_t, const sColour *) = null_fill_rows;
void (*drv_fill_rect)(sSurface *, int32_t, const sRect *, const sColour *) = null_fill_rect;
void (*drv_blit)(sSurface *, int32_t, const sRect *, sSurface *, int32_t, int32_t, int32_t,
                 int32_t) = null_blit;
// The alpha blit shares null_blit with drv_blit and drv_blit_fx, because all three take the same
// arguments.
void (*drv_blit_alpha)(sSurface *, int32_t, const sRect *, sSurface *, int32_t, int32_t, int32_t,
                       int32_t) = null_blit;
void (*drv_blit_stretch)(sSurface *, int32_t, const sRect *, sSurface *, int32_t,
                         const sRect *) = null_blit_stretch;
void (*drv_blit_fx)(sSurface *, int32_t, const sRect *, sSurface *, int32_t, int32_t, int32_t,
                    int32_t) = null_blit;
int32_t (*drv_lock)(sSurface *, sLockDesc *) = null_lock;
int32_t (*drv_unlock)(sLockDesc *) = null_unlock;
int32_t (*drv_palette_create)(sPalette *) = null_palette_create;
void (*drv_palette_destroy)(sPalette *) = null_palette_destroy;
void (*drv_palette_changed)(sPalette *, int32_t, int32_t) = null_palette_changed;
int32_t (*drv_texture_create)(sSurface *) = null_texture_create;
void (*drv_texture_release)(sSurface *) = null_texture_release;
int32_t (*drv_select_texture)(sSurface *, int32_t) = null_select_texture;
void (*drv_texture_palette_changed)(sSurface *, int32_t, int32_t) = null_texture_palette_changed;
uint32_t (*drv_texture_memory)() = null_texture_memory;
sSurface *(*drv_set_draw_target)(sSurface *) = null_set_draw_target;
void (*drv_fill_target_rows)(int32_t, int32_t, const sColour *) = null_fill_target_rows;
void (*drv_plot)(int32_t, int32_t, const sColour *) = null_plot;
void (*drv_plot_list)(int32_t, const sPoint *, const sColour *) = null_plot_list;
void (*drv_hspan)(int32_t, int32_t, int32_t, const sColour *) = null_hspan;
void (*drv_hspan_pattern)(int32_t, int32_t, int32_t, uint32_t, const sColour *) = null_hspan_pattern;
void (*drv_line)(int32_t, int32_t, int32_t, int32_t, const sColour *) = null_line;
void (*drv_fill_box)(int32_t, int32_t, int32_t, int32_t, const sColour *) = null_fill_box;
void (*drv_fill_polygon)(int32_t, const sPoint *, const sColour *) = null_fill_polygon;
int32_t (*drv_set_render_flag)(uint32_t, int32_t) = null_set_render_flag;
uint32_t (*drv_set_render_flags)(uint32_t) = null_set_render_flags;
void (*drv_set_shading)(int32_t, int32_t) = null_set_shading;
void (*drv_projection_changed)(int32_t, int32_t, int32_t, int32_t, int32_t,
                               int32_t) = null_projection_changed;
void (*drv_clear)(const sColour *) = null_clear;
void (*drv_draw_points)(int32_t, const sVertex *) = null_draw_points;
void (*drv_draw_line3d)(const sVertex *, const sVertex *) = null_draw_line3d;
// Starts on the forwarding stub, so line lists sent here reach drv_draw_line3d rather than
// vanishing when a driver replaces only the single-line slot.
void (*drv_draw_lines)(int32_t, const sVertex *) = null_draw_lines;
void (*drv_draw_polygon)(int32_t, const sVertex *) = null_draw_polygon;
void (*drv_apply_poly_mode)() = null_apply_poly_mode;

// Puts back into every slot the stub it was initialised with, undoing any driver that replaced
// them. The order of the assignments does not matter, because none of the stubs is called here.
void null_install() {
  drv_set_state = null_set_state;
  drv_wait_vblank = null_wait_vblank;
  drv_present = null_present;
  drv_clip_changed = null_clip_changed;
  drv_restore_surfaces = null_restore_surfaces;
  drv_activate = null_activate;
  drv_draw_to_front = null_draw_to_front;
  drv_surface_create = null_surface_create;
  drv_surface_destroy = null_surface_destroy;
  drv_fill_rows = null_fill_rows;
  drv_fill_rect = null_fill_rect;
  // Three slots take the one null_blit, matching their initial values.
  drv_blit = null_blit;
  drv_blit_alpha = null_blit;
  drv_blit_stretch = null_blit_stretch;
  drv_blit_fx = null_blit;
  drv_lock = null_lock;
  drv_unlock = null_unlock;
  drv_palette_create = null_palette_create;
  drv_palette_destroy = null_palette_destroy;
  drv_palette_changed = null_palette_changed;
  drv_texture_create = null_texture_create;
  drv_texture_release = null_texture_release;
  drv_select_texture = null_select_texture;
  drv_texture_palette_changed = null_texture_palette_changed;
  drv_texture_memory = null_texture_memory;
  drv_set_draw_target = null_set_draw_target;
  drv_fill_target_rows = null_fill_target_rows;
  drv_plot = null_plot;
  drv_plot_list = null_plot_list;
  drv_hspan = null_hspan;
  drv_hspan_pattern = null_hspan_pattern;
  drv_line = null_line;
  drv_fill_box = null_fill_box;
  drv_fill_polygon = null_fill_polygon;
  drv_set_render_flag = null_set_render_flag;
  drv_set_render_flags = null_set_render_flags;
  drv_set_shading = null_set_shading;
  drv_projection_changed = null_projection_changed;
  drv_clear = null_clear;
  drv_draw_points = null_draw_points;
  // After these two assignments the line-list slot forwards to the null single-line stub, so a
  // line list draws nothing.
  drv_draw_line3d = null_draw_line3d;
  drv_draw_lines = null_draw_lines;
  drv_draw_polygon = null_draw_polygon;
  drv_apply_poly_mode = null_apply_poly_mode;
}
