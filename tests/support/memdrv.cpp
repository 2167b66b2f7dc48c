// Test support: the memory graphics driver.
#include "memdrv.h"

#include <cstdlib>
#include <cstring>
#include <set>

#include "graphics/gfx.h"
#include "graphics/pixfmt.h"

// Every driver call in order, as its name and integer arguments, for tests to inspect and clear.
std::vector<sMemCall> memdrv_calls;
uint32_t memdrv_format = 16;
sChannelLayout memdrv_layout = {0, 0, 11, 5, 5, 6, 0, 5};
// Nonzero makes every lock fail, so tests can drive the lock-failure path.
int memdrv_fail_lock;

namespace {

// A level count above this is refused by surface_create, and lock, memdrv_level_pixels and
// memdrv_level_pitch check levels against it.
constexpr int MAX_LEVELS = 17;

struct MemSurface {
  sSurfaceDriverHead head;  // first, as every driver's per-surface record
  int bytes_per_pixel;
  // Unused levels stay null from calloc, which lock and memdrv_level_pixels treat as absent.
  uint8_t *levels[MAX_LEVELS];
  int32_t pitch[MAX_LEVELS];
};

// Only the scene state is kept; every other state id is logged and answers 0.
int32_t scene_state = SCENE_CLOSED;
std::set<MemSurface *> parts;  // every driver part alive

void record(const char *op, std::initializer_list<int64_t> args) { memdrv_calls.push_back({op, args}); }
int64_t addr(const void *p) { return static_cast<int64_t>(reinterpret_cast<intptr_t>(p)); }
// Packs alpha, red, green and blue into one word, e.g. 0xFF, 0x10, 0x20, 0x30 gives 0xFF102030; a
// null colour gives -1, which no packed word equals.
int64_t colour_word(const sColour *c) {
  return c ? (int64_t{c->alpha} << 24 | int64_t{c->red} << 16 | int64_t{c->green} << 8 | c->blue) : -1;
}
MemSurface *mem(const sSurface *s) { return s ? static_cast<MemSurface *>(s->driver_data) : nullptr; }
// Null levels are fine to free, so a surface with fewer levels than MAX_LEVELS frees cleanly.
void free_part(MemSurface *m) {
  parts.erase(m);
  for (uint8_t *p : m->levels) std::free(p);
  std::free(m);
}

int32_t set_state(int32_t id, int32_t value) {
  record("set_state", {id, value});
  if (id != DRV_STATE_SCENE) return 0;
  // Returns the scene state it replaces, so a caller can put it back.
  int32_t previous = scene_state;
  scene_state = value;
  return previous;
}
int32_t wait_vblank() {
  record("wait_vblank", {});
  return 0;
}
int32_t present() {
  record("present", {});
  return 0;
}
void clip_changed(int32_t x0, int32_t x1, int32_t y0, int32_t y1) {
  record("clip_changed", {x0, x1, y0, y1});
}
int32_t restore_surfaces() {
  record("restore_surfaces", {});
  return 1;
}
void activate(int32_t s) { record("activate", {s}); }
int32_t draw_to_front(int32_t f) {
  record("draw_to_front", {f});
  return 1;
}

// Logs first, so even a refused creation shows in memdrv_calls.
int32_t surface_create(sSurface *s) {
  record("surface_create", {addr(s)});
  // Only textures get mip levels; any other surface gets level 0 alone.
  int last = (s->flags & SURF_TEXTURE) ? s->last_level : 0;
  if (last >= MAX_LEVELS) return 0;
  auto *m = static_cast<MemSurface *>(std::calloc(1, sizeof(MemSurface)));
  if (!m) return 0;
  parts.insert(m);
  // A depth above 8 bits gets 2 bytes a pixel, otherwise 1.
  m->bytes_per_pixel = (memdrv_format & PIXFMT_DEPTH_MASK) > 8 ? 2 : 1;
  for (int k = 0; k <= last; k++) {
    // Each level halves the size and is clamped to at least 1 x 1: a 64 x 16 texture's level 5 is
    // 2 x 0, so it gets 2 x 1.
    int32_t w = s->width >> k, h = s->height >> k;
    m->pitch[k] = (w > 0 ? w : 1) * m->bytes_per_pixel;
    m->levels[k] = static_cast<uint8_t *>(std::calloc(static_cast<size_t>(m->pitch[k]) * (h > 0 ? h : 1), 1));
  }
  // The format and layout are set before the match check reads them; when the check fails the
  // buffers are freed and driver_data cleared, so no dangling part stays on the surface.
  s->format = memdrv_format;
  s->layout = memdrv_layout;
  s->driver_data = m;
  if (!gfx_match_pixel_format(s)) {
    free_part(m);
    s->driver_data = nullptr;
    return 0;
  }
  return 1;
}
// A surface with no driver part is only logged.
void surface_destroy(sSurface *s) {
  record("surface_destroy", {addr(s)});
  MemSurface *m = mem(s);
  if (!m) return;
  free_part(m);
  s->driver_data = nullptr;
}
void fill_rows(sSurface *s, int32_t level, int32_t first, int32_t last, const sColour *c) {
  record("fill_rows", {addr(s), level, first, last, colour_word(c)});
}
void fill_rect(sSurface *s, int32_t level, const sRect *r, const sColour *c) {
  record("fill_rect", {addr(s), level, r->x, r->y, r->width, r->height, colour_word(c)});
}
void blit(sSurface *src, int32_t sl, const sRect *r, sSurface *dst, int32_t dl, int32_t x, int32_t y,
          int32_t k) {
  record("blit", {addr(src), sl, r->x, r->y, r->width, r->height, addr(dst), dl, x, y, k});
}
void blit_alpha(sSurface *src, int32_t sl, const sRect *r, sSurface *dst, int32_t dl, int32_t x, int32_t y,
                int32_t a) {
  record("blit_alpha", {addr(src), sl, r->x, r->y, r->width, r->height, addr(dst), dl, x, y, a});
}
void blit_stretch(sSurface *src, int32_t sl, const sRect *r, sSurface *dst, int32_t dl, const sRect *d) {
  record("blit_stretch",
         {addr(src), sl, r->x, r->y, r->width, r->height, addr(dst), dl, d->x, d->y, d->width, d->height});
}
void blit_fx(sSurface *src, int32_t sl, const sRect *r, sSurface *dst, int32_t dl, int32_t x, int32_t y,
             int32_t k) {
  record("blit_fx", {addr(src), sl, r->x, r->y, r->width, r->height, addr(dst), dl, x, y, k});
}

int32_t lock(sSurface *s, sLockDesc *d) {
  record("lock", {addr(s), d->level});
  MemSurface *m = mem(s);
  // Failure sets LOCK_FAILED and leaves the descriptor's pointers untouched.
  if (memdrv_fail_lock || !m || d->level >= MAX_LEVELS || !m->levels[d->level]) {
    d->flags |= LOCK_FAILED;
    return 0;
  }
  // A whole-level lock covers the level's size, e.g. a 64 x 64 surface at level 2 gives 16 x 16.
  if (d->flags & LOCK_WHOLE_LEVEL) {
    d->x = d->y = 0;
    d->width = s->width >> d->level;
    d->height = s->height >> d->level;
  }
  d->pitch = m->pitch[d->level];
  // The start pixel is y rows of pitch plus x pixels: at pitch 128, 2 bytes a pixel, x 3 and y 2
  // it is 262 bytes in.
  d->pixels = m->levels[d->level] + static_cast<std::ptrdiff_t>(d->y) * d->pitch + d->x * m->bytes_per_pixel;
  gfx_lock_set_spans(d, gfx_surface_spans(s));
  d->surface = s;
  d->flags &= ~LOCK_FAILED;
  // The descriptor joins the surface's lock list, and unlock takes it out again.
  list_push_front(reinterpret_cast<uintptr_t>(d), s->locks);
  return 1;
}
int32_t unlock(sLockDesc *d) {
  record("unlock", {addr(d->surface)});
  if (d->surface && d->surface->locks) list_remove(reinterpret_cast<uintptr_t>(d), d->surface->locks);
  d->surface = nullptr;
  d->pixels = nullptr;
  d->pitch = 0;
  // After unlocking, the descriptor reads as failed, so a stale one is not taken for a live lock.
  d->flags |= LOCK_FAILED;
  return 1;
}

int32_t palette_create(sPalette *p) {
  record("palette_create", {addr(p)});
  return 1;
}
void palette_destroy(sPalette *p) { record("palette_destroy", {addr(p)}); }
void palette_changed(sPalette *p, int32_t first, int32_t count) {
  record("palette_changed", {addr(p), first, count});
}
int32_t texture_create(sSurface *s) {
  record("texture_create", {addr(s)});
  return 1;
}
void texture_release(sSurface *s) { record("texture_release", {addr(s)}); }
int32_t select_texture(sSurface *s, int32_t level) {
  record("select_texture", {addr(s), level});
  return 1;
}
void texture_palette_changed(sSurface *s, int32_t first, int32_t count) {
  record("texture_palette_changed", {addr(s), first, count});
}
uint32_t texture_memory() {
  record("texture_memory", {});
  return 0;
}
// Swaps the global screen surface and returns the one it replaced, so the caller can restore it.
sSurface *set_draw_target(sSurface *s) {
  record("set_draw_target", {addr(s)});
  sSurface *previous = gfx_screen_surface;
  gfx_screen_surface = s;
  return previous;
}
void fill_target_rows(int32_t first, int32_t last, const sColour *c) {
  record("fill_target_rows", {first, last, colour_word(c)});
}
void plot(int32_t x, int32_t y, const sColour *c) { record("plot", {x, y, colour_word(c)}); }
void plot_list(int32_t count, const sPoint *, const sColour *) { record("plot_list", {count}); }
void hspan(int32_t x0, int32_t x1, int32_t y, const sColour *c) {
  record("hspan", {x0, x1, y, colour_word(c)});
}
void hspan_pattern(int32_t x, int32_t y, int32_t length, uint32_t pattern, const sColour *c) {
  record("hspan_pattern", {x, y, length, pattern, colour_word(c)});
}
void line(int32_t x0, int32_t y0, int32_t x1, int32_t y1, const sColour *c) {
  record("line", {x0, y0, x1, y1, colour_word(c)});
}
void fill_box(int32_t x0, int32_t y0, int32_t x1, int32_t y1, const sColour *c) {
  record("fill_box", {x0, y0, x1, y1, colour_word(c)});
}
void fill_polygon(int32_t count, const sPoint *, const sColour *) { record("fill_polygon", {count}); }
int32_t set_render_flag(uint32_t bit, int32_t on) {
  record("set_render_flag", {bit, on});
  // Returns whether the bit was set before, 1 or 0, and sets or clears only that bit.
  int32_t previous = (gfx_driver_render_flags & bit) ? 1 : 0;
  gfx_driver_render_flags = on ? gfx_driver_render_flags | bit : gfx_driver_render_flags & ~bit;
  return previous;
}
uint32_t set_render_flags(uint32_t flags) {
  record("set_render_flags", {flags});
  uint32_t previous = gfx_driver_render_flags;
  gfx_driver_render_flags = flags;
  return previous;
}
// Stores the filters where tests can read what the driver was given.
void set_shading(int32_t mag, int32_t min) {
  record("set_shading", {mag, min});
  gfx_driver_mag_filter = mag;
  gfx_driver_min_filter = min;
}
void projection_changed(int32_t l, int32_t t, int32_t r, int32_t b, int32_t n, int32_t f) {
  record("projection_changed", {l, t, r, b, n, f});
}
void clear(const sColour *c) { record("clear", {colour_word(c)}); }
void draw_points(int32_t count, const sVertex *) { record("draw_points", {count}); }
void draw_line3d(const sVertex *a, const sVertex *b) { record("draw_line3d", {a->x, a->y, b->x, b->y}); }
void draw_lines(int32_t count, const sVertex *) { record("draw_lines", {count}); }
void draw_polygon(int32_t count, const sVertex *) { record("draw_polygon", {count}); }
void apply_poly_mode() { record("apply_poly_mode", {gfx_poly_mode}); }

}  // namespace

// The scene state starts from gfx_scene_state, so installing mid-scene keeps it; every driver
// entry point then goes through this file.
void memdrv_install() {
  scene_state = gfx_scene_state;
  drv_set_state = set_state;
  drv_wait_vblank = wait_vblank;
  drv_present = present;
  drv_clip_changed = clip_changed;
  drv_restore_surfaces = restore_surfaces;
  drv_activate = activate;
  drv_draw_to_front = draw_to_front;
  drv_surface_create = surface_create;
  drv_surface_destroy = surface_destroy;
  drv_fill_rows = fill_rows;
  drv_fill_rect = fill_rect;
  drv_blit = blit;
  drv_blit_alpha = blit_alpha;
  drv_blit_stretch = blit_stretch;
  drv_blit_fx = blit_fx;
  drv_lock = lock;
  drv_unlock = unlock;
  drv_palette_create = palette_create;
  drv_palette_destroy = palette_destroy;
  drv_palette_changed = palette_changed;
  drv_texture_create = texture_create;
  drv_texture_release = texture_release;
  drv_select_texture = select_texture;
  drv_texture_palette_changed = texture_palette_changed;
  drv_texture_memory = texture_memory;
  drv_set_draw_target = set_draw_target;
  drv_fill_target_rows = fill_target_rows;
  drv_plot = plot;
  drv_plot_list = plot_list;
  drv_hspan = hspan;
  drv_hspan_pattern = hspan_pattern;
  drv_line = line;
  drv_fill_box = fill_box;
  drv_fill_polygon = fill_polygon;
  drv_set_render_flag = set_render_flag;
  drv_set_render_flags = set_render_flags;
  drv_set_shading = set_shading;
  drv_projection_changed = projection_changed;
  drv_clear = clear;
  drv_draw_points = draw_points;
  drv_draw_line3d = draw_line3d;
  drv_draw_lines = draw_lines;
  drv_draw_polygon = draw_polygon;
  drv_apply_poly_mode = apply_poly_mode;
}

// Replaces only the surface and lock entry points, leaving every other driver entry point as it
// was.
void memdrv_install_surfaces() {
  drv_surface_create = surface_create;
  drv_surface_destroy = surface_destroy;
  drv_lock = lock;
  drv_unlock = unlock;
}

// free_part erases each part from the set, so the loop ends; surfaces still holding these parts
// keep their driver_data pointers.
void memdrv_free_parts() {
  while (!parts.empty()) free_part(*parts.begin());
}

void memdrv_clear_calls() { memdrv_calls.clear(); }

// Counts calls by exact name, e.g. "activate" only.
int memdrv_count(const std::string &op) {
  int n = 0;
  for (const sMemCall &c : memdrv_calls) n += c.op == op;
  return n;
}

std::vector<sMemCall> memdrv_calls_of(const std::string &op) {
  std::vector<sMemCall> out;
  for (const sMemCall &c : memdrv_calls)
    if (c.op == op) out.push_back(c);
  return out;
}

// A level out of range or never allocated gives null.
uint8_t *memdrv_level_pixels(const sSurface *s, int level) {
  MemSurface *m = mem(s);
  return m && level >= 0 && level < MAX_LEVELS ? m->levels[level] : nullptr;
}

// A level out of range gives 0; a level inside the range but never allocated also gives 0, from
// calloc.
int32_t memdrv_level_pitch(const sSurface *s, int level) {
  MemSurface *m = mem(s);
  return m && level >= 0 && level < MAX_LEVELS ? m->pitch[level] : 0;
}
