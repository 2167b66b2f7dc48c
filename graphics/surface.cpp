// Surfaces and palettes: the default palette, the surface list, creation and destruction,
// copy-on-write palette writes, checked locking, the clipped stretch blit and the nearest-colour
// searches.
#include "graphics/surface.h"

#include <cstring>

#include "core/base/fatal.h"
#include "core/base/pool.h"
#include "core/fix.h"
#include "graphics/drv.h"
#include "graphics/gfx.h"

// ---- shared state ---------------------------------------------------------------------------
sPalette gfx_default_palette_record;  // the shared default palette; its entries below
// Entries are surface pointers stored as uintptr_t. Creation pushes to the front and destruction
// removes them.
sList *gfx_surface_list;              // every created surface, newest first
// gfx_surface_destroy and gfx_surface_destroy_all never free this record.
sSurface gfx_screen_record;           // the display's back page; reset by the drivers

namespace {

constexpr int PALETTE_SIZE = 256;
// One slot for each colour of 5 bits per channel, 2^15, indexed as in gfx_nearest_colour.
constexpr size_t INVERSE_TABLE_SIZE = 32768;
constexpr int32_t FIRST_BEST = 195076;  // 3 x 255^2 + 1: worse than any real distance

// The default palette and every new surface palette share this array until a surface palette is
// first written.
sColour default_entries[PALETTE_SIZE];  // the default palette's entry array

// The colour-key marker: own-palette searches never return an entry of this colour.
bool is_key_marker(const sColour &c) { return c.red == 253 && c.green == 7 && c.blue == 249; }

// Squared distance in RGB, at most 3 x 255^2 = 195075; alpha is ignored.
int32_t distance(const sColour &a, const sColour &b) {
  int32_t dr = a.red - b.red, dg = a.green - b.green, db = a.blue - b.blue;
  return dr * dr + dg * dg + db * db;
}

// The nearest entry among first..last that the filter accepts; the lowest index wins a tie and
// an exact match ends the search.
template <typename Accept>
int search(const sColour *entries, int first, int last, const sColour *colour, Accept accept) {
  // Starting above any real distance lets the first accepted entry always win. If no entry is
  // accepted, index 0 is returned.
  int32_t best = FIRST_BEST;
  int result = 0;
  for (int i = first; i <= last; i++) {
    if (!accept(entries[i])) continue;
    int32_t d = distance(entries[i], *colour);
    // The strict comparison keeps the earlier index when distances are equal.
    if (d < best) {
      best = d;
      result = i;
      if (d == 0) break;
    }
  }
  return result;
}

// Capped at 256 so searches never index past the entry arrays.
int palette_size(const sPalette *p) { return p->count < PALETTE_SIZE ? p->count : PALETTE_SIZE; }

void free_entries(sPalette *p) {
  // The shared default array is never freed. A palette's own array is freed with the size computed
  // from its count.
  if (p->entries && p->entries != default_entries)
    pool_free(p->entries, static_cast<size_t>(p->count) * sizeof(sColour));
  p->entries = nullptr;
}

void palette_destroy(sPalette *p) {
  // Null and the default palette are ignored, so the shared record is never freed.
  if (!p || p == &gfx_default_palette_record) return;
  drv_palette_destroy(p);
  free_entries(p);
  pool_free(p, sizeof(sPalette));
}

// A level's side: the level-0 side halved per level (0 once it is shifted out).
int32_t level_side(int32_t side, uint32_t level) { return level >= 31 ? 0 : side >> level; }

// Clips one blit rectangle to its surface; false when nothing of it is left.
bool clip_rect(const sSurface *s, int32_t &x, int32_t &y, int32_t &w, int32_t &h) {
  // Works in 64 bits so x + w cannot overflow.
  int64_t x0 = x, y0 = y, w0 = w, h0 = h;
  if (x0 + w0 <= 0 || x0 >= s->width || y0 + h0 <= 0 || y0 >= s->height) return false;
  // A negative origin trims the size: x -5 with w 20 becomes x 0 with w 15.
  if (x0 < 0) {
    w0 += x0;
    x0 = 0;
  }
  if (y0 < 0) {
    h0 += y0;
    y0 = 0;
  }
  // The far side is cut to the surface: on a 100-wide surface, x 90 with w 20 becomes w 10.
  if (x0 + w0 > s->width) w0 = s->width - x0;
  if (y0 + h0 > s->height) h0 = s->height - y0;
  x = static_cast<int32_t>(x0);
  y = static_cast<int32_t>(y0);
  w = static_cast<int32_t>(w0);
  h = static_cast<int32_t>(h0);
  return true;
}

}  // namespace

// Warnings are discarded; the callers below still return their failure values.
void gfx_warning(const char *, const char *, ...) {}

void gfx_default_palette() {
  sPalette &p = gfx_default_palette_record;
  p.count = PALETTE_SIZE;
  p.inverse = nullptr;
  p.owner = nullptr;
  p.device = nullptr;
  p.entries = default_entries;
  // Entries outside the two ramps stay black with alpha 0. Their alpha bit is clear, so the
  // alpha-filtered searches skip them.
  std::memset(default_entries, 0, sizeof default_entries);
  for (int i = 0; i < 20; i++) {
    // A 20-step grey ramp in entries 10..29: i = 0 gives 0, i = 10 gives 134 and i = 19 gives 255.
    uint8_t v = static_cast<uint8_t>(255 * i / 19);
    default_entries[10 + i] = sColour{v, v, v, 255};
  }
  // A 6 x 6 x 6 cube in steps of 51 fills entries 30..245; r = g = b = 5 gives index 245 and
  // white.
  for (int r = 0; r < 6; r++)
    for (int g = 0; g < 6; g++)
      for (int b = 0; b < 6; b++)
        default_entries[30 + 36 * r + 6 * g + b] = sColour{
            static_cast<uint8_t>(51 * b), static_cast<uint8_t>(51 * g), static_cast<uint8_t>(51 * r), 255};
}

void gfx_surface_list_init() {
  // Repeated calls keep the existing list.
  if (!gfx_surface_list) gfx_surface_list = list_new();
}

sSurface *gfx_surface_create(uint16_t flags, int32_t width, int32_t height, int32_t last_level,
                             uint32_t scale, int32_t, gfx_surface_loader_fn loader, void *loader_arg) {
  // The record holds 16-bit sizes: anything else is a caller's bad argument, not a surface.
  if (width <= 0 || height <= 0 || width > 0xFFFF || height > 0xFFFF || last_level < 0 ||
      last_level > 0xFFFF) {
    gfx_warning("WARNING", "Illegal size for new surface");
    return nullptr;
  }
  // The record is zeroed, so fields not set below (driver data, and the mip fields for
  // non-textures) start at 0.
  auto *s = static_cast<sSurface *>(pool_alloc_zeroed(sizeof(sSurface)));
  // Allocation failures here are fatal instead of returning null.
  if (!s) fatal_error("No memory for new surface");
  s->flags = flags;
  s->width = static_cast<uint16_t>(width);
  s->height = static_cast<uint16_t>(height);
  s->loader = loader;
  s->loader_arg = loader_arg;
  s->locks = list_new();
  if (!s->locks) fatal_error("No memory for new surface");

  auto *p = static_cast<sPalette *>(pool_alloc(sizeof(sPalette)));
  if (!p) fatal_error("Unable to create palette");
  p->count = PALETTE_SIZE;
  // The new palette shares default_entries; gfx_palette_set_entries gives it its own copy on the
  // first write.
  p->entries = default_entries;
  p->inverse = nullptr;
  p->owner = s;
  p->device = nullptr;
  drv_palette_create(p);  // a palette without a driver part still works in memory
  s->palette = p;

  if (flags & SURF_TEXTURE) {
    s->log2_width = static_cast<int16_t>(fix_log2(width));
    // Only textures get mip fields. Other surfaces keep last_level 0, so they can be locked only
    // at level 0.
    s->last_level = static_cast<uint16_t>(last_level);
    s->scale = scale;
  }

  // If the driver fails, the partly built record is unwound by hand. It is not in the surface list
  // yet.
  if (!drv_surface_create(s)) {
    palette_destroy(p);
    list_destroy(s->locks);
    pool_free(s, sizeof(sSurface));
    return nullptr;
  }
  // A loader failure comes after the driver part exists, so the full destroy is used.
  if (loader && !loader(s, loader_arg)) {
    gfx_surface_destroy(s);
    return nullptr;
  }
  // Only a surface that was fully created joins the list.
  gfx_surface_list_init();
  if (!gfx_surface_list || !list_push_front(reinterpret_cast<uintptr_t>(s), gfx_surface_list))
    fatal_error("No memory for new surface");
  return s;
}

void gfx_surface_destroy(sSurface *s) {
  // The screen surface and the screen record are never destroyed.
  if (!s || s == gfx_screen_surface || s == &gfx_screen_record) return;
  drv_surface_destroy(s);
  palette_destroy(s->palette);
  s->palette = nullptr;
  list_destroy(s->locks);
  s->locks = nullptr;
  if (gfx_surface_list) list_remove(reinterpret_cast<uintptr_t>(s), gfx_surface_list);
  pool_free(s, sizeof(sSurface));
}

void gfx_surface_destroy_all() {
  if (!gfx_surface_list) return;
  // Pops until the list points back to itself, which means it is empty. Screen surfaces are popped
  // but not destroyed.
  while (gfx_surface_list->next != gfx_surface_list) {
    auto *s = reinterpret_cast<sSurface *>(list_pop_front(gfx_surface_list));
    if (s && s != gfx_screen_surface && s != &gfx_screen_record) gfx_surface_destroy(s);
  }
  // The next gfx_surface_list_init creates a fresh list.
  list_destroy(gfx_surface_list);
  gfx_surface_list = nullptr;
}

void gfx_palette_set_entries(sSurface *surface, int32_t first, int32_t count, const sColour *colours) {
  sPalette *p = surface ? surface->palette : nullptr;
  if (!p) {
    gfx_warning("WARNING", "Attempt to set entries of a missing palette");
    return;
  }
  // end is computed in 64 bits so first + count cannot overflow.
  int64_t end = static_cast<int64_t>(first) + count;
  // Out-of-range writes are fatal: first 250 with count 10 on 256 entries gives end 260. A count
  // of 0 inside the range is accepted.
  if (first < 0 || count < 0 || first >= p->count || end > p->count)
    fatal_error("Attempt to set out of range palette entries");
  // Copy-on-write: the default record is written in place, while any other palette still sharing
  // the default array, or having none, gets its own array first.
  if (p != &gfx_default_palette_record && (p->entries == default_entries || !p->entries)) {
    auto *own = static_cast<sColour *>(pool_alloc(static_cast<size_t>(p->count) * sizeof(sColour)));
    if (!own) fatal_error("No memory for palette entries");
    // A palette that shared the default array starts from the default colours; one with no entries
    // starts from zeros.
    if (p->entries == default_entries)
      std::memcpy(own, default_entries, static_cast<size_t>(palette_size(p)) * sizeof(sColour));
    else
      std::memset(own, 0, static_cast<size_t>(p->count) * sizeof(sColour));
    p->entries = own;
  }
  // With null colours or a zero count, only the allocation and the notifications happen.
  if (count > 0 && colours)
    std::memcpy(&p->entries[first], colours, static_cast<size_t>(count) * sizeof(sColour));
  drv_palette_changed(p, first, count);
  // A texture's driver copy is also told about the change.
  if (p->owner && (p->owner->flags & SURF_TEXTURE)) drv_texture_palette_changed(p->owner, first, count);
}

int gfx_surface_lock(sSurface *s, sLockDesc *d) {
  if (!s || !d) {
    gfx_warning("WARNING", "Illegal parameters to lock surface");
    return 0;
  }
  if (!s->driver_data) {
    gfx_warning("WARNING", "Unable to lock surface, no driver data");
    return 0;
  }
  // Levels past last_level are rejected; non-textures have last_level 0.
  if (d->level > s->last_level) {
    gfx_warning("WARNING", "Attempt to lock out of range mip-level");
    return 0;
  }
  if (!(d->flags & LOCK_WHOLE_LEVEL)) {
    // A rectangle must fit the level's size: a 256-wide surface is 64 wide at level 2.
    int64_t lw = level_side(s->width, d->level), lh = level_side(s->height, d->level);
    if (d->x < 0 || d->y < 0 || d->width < 0 || d->height < 0 || int64_t{d->x} + d->width > lw ||
        int64_t{d->y} + d->height > lh) {
      gfx_warning("WARNING", "Illegal rectangle provided to lock surface");
      return 0;
    }
  }
  // Read-only and write-only together are rejected.
  if ((d->flags & (LOCK_READ_ONLY | LOCK_WRITE_ONLY)) == (LOCK_READ_ONLY | LOCK_WRITE_ONLY)) {
    gfx_warning("WARNING", "Incompatible flags provided to lock surface");
    return 0;
  }
  if (!drv_lock(s, d)) {
    gfx_warning("WARNING", "Surface lock failed in driver");
    return 0;
  }
  return 1;
}

int gfx_surface_unlock(sLockDesc *d) {
  // The descriptor must have pixels, a non-zero pitch, and be found in its surface's locks list.
  if (!d || !d->surface || !d->pixels || d->pitch == 0 || !d->surface->locks ||
      !list_contains(reinterpret_cast<uintptr_t>(d), d->surface->locks)) {
    gfx_warning("WARNING", "Attempt to unlock a surface with an illegal lock descriptor");
    return 0;
  }
  drv_unlock(d);
  return 1;
}

void gfx_surface_blit(sSurface *src, int32_t sx, int32_t sy, int32_t sw, int32_t sh, sSurface *dst,
                      int32_t dx, int32_t dy, int32_t dw, int32_t dh) {
  // A null surface on either side means the screen.
  if (!src) src = gfx_screen_surface;
  if (!dst) dst = gfx_screen_surface;
  if (!src || !dst) return;
  // Empty or negative sizes draw nothing.
  if (sw < 1 || sh < 1 || dw < 1 || dh < 1) return;
  // Each rectangle is clipped on its own, so clipping changes the scale of the stretch.
  if (!clip_rect(src, sx, sy, sw, sh)) return;
  // For example, a source at sx -50 with sw 100 clips to 50 wide, while an unclipped destination
  // keeps its width and doubles the stretch.
  if (!clip_rect(dst, dx, dy, dw, dh)) return;
  sRect sr{sx, sy, sw, sh}, dr{dx, dy, dw, dh};
  drv_blit_stretch(src, 0, &sr, dst, 0, &dr);
}

int gfx_nearest_in_screen_palette(const sPalette *p, const sColour *colour) {
  if (!p || !p->entries || !colour) return 0;
  // Windowed mode searches entries 10..245, fullscreen 1..254, both capped to the palette's size.
  int first = 10, last = 245;
  if (gfx_screen_flags & GFX_CFG_FULLSCREEN) first = 1, last = 254;
  if (last >= palette_size(p)) last = palette_size(p) - 1;
  // Only entries flagged usable (alpha bit 0) are candidates, as in the default search.
  return search(p->entries, first, last, colour, [](const sColour &e) { return (e.alpha & 1) != 0; });
}

// Searches every default entry whose alpha bit 0 is set.
int gfx_nearest_in_default(const sColour *colour) {
  if (!colour || !gfx_default_palette_record.entries) return 0;
  return search(gfx_default_palette_record.entries, 0, palette_size(&gfx_default_palette_record) - 1, colour,
                [](const sColour &e) { return (e.alpha & 1) != 0; });
}

// Searches all of the palette's own entries except the colour-key marker.
int gfx_nearest_in_palette(const sPalette *p, const sColour *colour) {
  if (!p || !p->entries || !colour) return 0;
  return search(p->entries, 0, palette_size(p) - 1, colour,
                [](const sColour &e) { return !is_key_marker(e); });
}

int gfx_nearest_colour(const sPalette *p, const sColour *colour) {
  if (!p || !colour) return 0;
  if (p == &gfx_default_palette_record) {
    if (p->inverse)
      return p->inverse[((colour->red >> 3) << 10) | ((colour->green >> 3) << 5) | (colour->blue >> 3)];
    // Without an inverse table, the default palette falls back to the windowed or fullscreen
    // search.
    return gfx_nearest_in_screen_palette(p, colour) & 0xFF;
  }
  // With driver caps bit 0x80 set and 0x200 clear, other palettes are matched against the default
  // palette instead of their own entries.
  if ((gfx_driver_caps & 0x80) && !(gfx_driver_caps & 0x200)) return gfx_nearest_in_default(colour) & 0xFF;
  return gfx_nearest_in_palette(p, colour) & 0xFF;
}

void gfx_free_inverse_table() {
  sPalette &p = gfx_default_palette_record;
  // After this, gfx_nearest_colour searches the default palette instead of using the table.
  if (p.inverse) pool_free(p.inverse, INVERSE_TABLE_SIZE);
  p.inverse = nullptr;
}
