// The Direct3D driver's surfaces, palettes and presentation: the driver part of each surface (one
// display surface per mip level), locks, restoring lost surfaces, device palettes, presenting the
// finished page, drawing into the front page, and the begin and end of the device's scene.
#include <cstdlib>
#include <cstring>

#include "core/shell/app.h"
#include "graphics/drv.h"
#include "graphics/dxvid/dxvid_local.h"
#include "graphics/pixfmt.h"

namespace {

// Static, so free_part never frees it. dxvid_install_screen_format refills it and points the
// screen record at it.
sDxSurface screen_part;      // the screen surface's driver part: level 0 is the back page
sPlatPalette *ramp_palette;  // ramp device without per-texture palettes: shared by textures
int scene_open;              // the device's scene is open

int dxvid_make_device_palette(sPalette *palette);
void dxvid_release_device_palette(sPalette *palette);
int dxvid_create_ramp_palette();

// Only the colour (253, 7, 249) gets device flag byte 0x80; every other colour gets 0.
bool is_marker(const sColour &c) { return c.red == 253 && c.green == 7 && c.blue == 249; }

sPlatPaletteEntry device_entry(const sColour &c) {
  return {c.red, c.green, c.blue, static_cast<uint8_t>(is_marker(c) ? 0x80 : 0)};
}

// True only on a ramp device without per-texture palette support. Every palettised texture then
// uses ramp_palette.
bool ramp_shares_palette() { return (gfx_driver_caps & (DXC_RAMP | DXC_PALETTE_TEXTURES)) == DXC_RAMP; }

bool palettised(const sSurface *s) { return (s->format & PIXFMT_PALETTISED) != 0; }
bool is_texture(const sSurface *s) { return (s->flags & SURF_TEXTURE) != 0; }

// The format table entry a surface takes.
int format_index(const sSurface *s) {
  // Non-textures use their key mode directly as a back-page entry index. Textures clamp the key
  // mode to 2 and pick a row by palette size, counting 256 with no palette: key mode 1 with 16
  // entries gives 2 + 4 + 2 = 8.
  int key = s->flags & SURF_KEY_MASK;
  if (!is_texture(s)) return key;
  if (key > 2) key = 2;
  int size = s->palette ? s->palette->count : 256;
  int row = size <= 2 ? 0 : size <= 4 ? 1 : size <= 16 ? 2 : 3;
  return DX_SCREEN_FORMATS + key * 4 + row;
}

void unlock_all(sSurface *s) {
  // Each pass unlocks the newest lock, which unlock removes from the list. A lock with no
  // descriptor, or one that fails to unlock, is unlinked directly, so every pass shortens the
  // list.
  if (!s->locks) return;
  while (!list_is_head(s->locks->next)) {
    auto *d = reinterpret_cast<sLockDesc *>(s->locks->next->data);
    if (!d || !drv_unlock(d)) list_unlink(s->locks->next);
  }
}

// Releases the display surfaces of a driver part (last level first).
void release_levels(sSurface *s, sDxSurface *part) {
  // With mip-mapping on, levels above 0 are attached surfaces fetched from level 0, so they are
  // only forgotten here, not released. Levels with their own surface lose their palette first.
  for (int k = DX_MAX_LEVELS - 1; k >= 0; k--) {
    sDxLevel &l = part->levels[k];
    if (!l.system) continue;
    const bool own = k == 0 || dxvid.mip_off;
    if (palettised(s) && own) plat_surface_set_palette(l.system, nullptr);
    if (own) plat_surface_release(l.system);
    l.system = nullptr;
  }
  part->levels_made = 0;
}

void free_part(sSurface *s) {
  sDxSurface *part = dxvid_part(s);
  if (!part) return;
  release_levels(s, part);
  if (part != &screen_part) std::free(part);
  s->driver_data = nullptr;
}

// ---- surface operations ----------------------------------------------------------------------

int32_t surface_create(sSurface *s) {
  const int levels = dxvid_level_count(s);
  // 0 levels means the chain is longer than DX_MAX_LEVELS, so the surface is refused.
  if (!levels) return 0;
  auto *part = static_cast<sDxSurface *>(std::calloc(1, sizeof(sDxSurface)));
  if (!part) return 0;
  s->driver_data = part;
  s->last_use = 0;

  const sDxFormat &f = dxvid_formats[format_index(s)];
  s->format = f.code;
  s->layout = f.layout;
  part->format = f.device;
  // A zero code is a table entry that no enumerated format filled. gfx_match_pixel_format stores
  // the span row in part->head.
  if (!f.code || !gfx_match_pixel_format(s)) {
    std::free(part);
    s->driver_data = nullptr;
    return 0;
  }
  // A palettised surface's palette gets a device palette here if it lacks one, so each level can
  // take it below.
  if (palettised(s) && s->palette && !s->palette->device && !dxvid_make_device_palette(s->palette)) {
    std::free(part);
    s->driver_data = nullptr;
    return 0;
  }

  const bool texture = is_texture(s);
  // Textures go to video memory only when the device supports textures there; other surfaces go
  // whenever they ask.
  const bool video = (s->flags & SURF_WANTS_VIDEO) && (!texture || (gfx_driver_caps & DXC_TEXTURES_IN_VIDEO));
  if (video) part->flags |= DXS_VIDEO;
  uint32_t caps = video ? PLAT_SURF_VIDEO_MEMORY : PLAT_SURF_SYSTEM_MEMORY;
  if (texture) {
    caps |= PLAT_SURF_TEXTURE;
    if (levels > 1 && !dxvid.mip_off) caps |= PLAT_SURF_MIPMAP | PLAT_SURF_COMPLEX;
  } else {
    caps |= PLAT_SURF_OFFSCREEN;
  }
  const bool keyed = f.code & DXFMT_KEYED;
  // Keyed surfaces get the colour key, except system-memory textures on a device that keeps
  // textures in video memory.
  const bool want_key = keyed && !(texture && !video && (gfx_driver_caps & DXC_TEXTURES_IN_VIDEO));

  int32_t width = s->width;
  if (!texture) {
    // Non-texture widths round up to a multiple of 8 at 8 bits per pixel and of 4 otherwise: a
    // width of 10 becomes 16 or 12.
    int32_t align = gfx_screen_bpp == 8 ? 8 : 4;
    width = (width + align - 1) / align * align;
  }
  // With mip-mapping off, each level is its own surface. With it on, one complex surface holding
  // mip_count levels is created.
  const int made = dxvid.mip_off ? levels : 1;
  for (int k = 0; k < made; k++) {
    sPlatSurfaceDesc d{};
    d.caps = caps;
    // Each level halves the size and never drops below 1: a 100 x 30 surface at level 5 is 3 x 1.
    d.width = width >> k > 0 ? width >> k : 1;
    d.height = s->height >> k > 0 ? s->height >> k : 1;
    d.mip_count = (!dxvid.mip_off && levels > 1) ? levels : 0;
    d.has_format = 1;
    d.format = f.device;
    if (!dxvid_ok(plat_surface_create(&d, &part->levels[k].system))) {
      dxvid_report(1, "Unable to create surface");
      free_part(s);
      return 0;
    }
    part->levels_made = k + 1;
    if (want_key) {
      // The key range runs from 0 to 0. A failure to set it is reported but does not fail the
      // surface.
      sPlatColourKey key = {0, 0};
      if (!dxvid_ok(plat_surface_set_colour_key(part->levels[k].system, &key)))
        dxvid_report(1, "Unable to set source colour key on surface");
    }
    if (palettised(s) && s->palette && s->palette->device &&
        !dxvid_ok(plat_surface_set_palette(part->levels[k].system,
                                           static_cast<sPlatPalette *>(s->palette->device)))) {
      dxvid_report(1, "Unable to attach palette to new surface");
      free_part(s);
      return 0;
    }
  }
  // Levels 1 onward of a mip chain are fetched one at a time as the mip-map surface attached to
  // the level before.
  if (!dxvid.mip_off) {
    for (int k = 1; k < levels; k++) {
      if (!dxvid_ok(plat_surface_get_attached(part->levels[k - 1].system, PLAT_SURF_MIPMAP,
                                              &part->levels[k].system))) {
        free_part(s);
        return 0;
      }
    }
  }
  // A surface is marked keyed or alpha, never both, and keyed wins.
  if (keyed)
    part->flags |= DXS_KEYED;
  else if (f.code & (PIXFMT_ALPHA1 | PIXFMT_ALPHAN))
    part->flags |= DXS_ALPHA;
  return 1;
}

void surface_destroy(sSurface *s) {
  sDxSurface *part = dxvid_part(s);
  if (!part) return;
  unlock_all(s);
  // A surface still held as a device texture is released as one first, and SURF_IS_TEXTURE is
  // cleared at the end.
  if (s->flags & SURF_IS_TEXTURE) drv_texture_release(s);
  free_part(s);
  // Every palettised surface except the screen record gives up its palette's device palette here.
  if (palettised(s) && s->palette && s != &gfx_screen_record) dxvid_release_device_palette(s->palette);
  s->flags &= static_cast<uint16_t>(~SURF_IS_TEXTURE);
}

int32_t lock(sSurface *s, sLockDesc *d) {
  if (!d) return 0;
  sDxSurface *part = dxvid_part(s);
  sPlatSurface *ps = part ? dxvid_level_surface(s, d->level) : nullptr;
  if (!ps) {
    d->flags |= LOCK_FAILED;
    return 0;
  }
  // A lock of the screen first closes the target lock if it holds the surface this lock is about
  // to take.
  if (s == gfx_screen_surface) dxvid_close_target_lock_for(d);
  uint32_t flags = PLAT_LOCK_WAIT;
  if (d->flags & LOCK_READ_ONLY)
    flags |= PLAT_LOCK_READ_ONLY;
  else if (d->flags & LOCK_WRITE_ONLY)
    flags |= PLAT_LOCK_WRITE_ONLY;
  // A whole-level lock covers the level's halved size, at least 1 on each side.
  if (d->flags & LOCK_WHOLE_LEVEL) {
    d->x = d->y = 0;
    d->width = s->width >> d->level > 0 ? s->width >> d->level : 1;
    d->height = s->height >> d->level > 0 ? s->height >> d->level : 1;
  }
  sPlatRect r = {d->x, d->y, d->x + d->width, d->y + d->height};
  // The front page covers the whole display, so in a window the rectangle moves by the client
  // origin: with the window at (100, 50), (0, 0, 10, 10) becomes (100, 50, 110, 60). All other
  // locks add PLAT_LOCK_NO_SYSTEM_LOCK.
  if (s == &gfx_screen_record && dxvid.pages.drawing_to_front && !(gfx_screen_flags & GFX_CFG_FULLSCREEN)) {
    r.left += app_window_rect.left;
    r.right += app_window_rect.left;
    r.top += app_window_rect.top;
    r.bottom += app_window_rect.top;
  } else {
    flags |= PLAT_LOCK_NO_SYSTEM_LOCK;
  }
  sPlatLock out{};
  if (!dxvid_ok(plat_surface_lock(ps, &r, flags, &out))) {
    dxvid_report(1, "Surface lock failed");
    d->flags |= LOCK_FAILED;
    return 0;
  }
  d->pixels = out.pixels;
  d->pitch = out.pitch;
  // The lock takes the span row stored in the part, or the surface's default row when none was
  // stored.
  gfx_lock_set_spans(d, part->head.spans ? part->head.spans : gfx_surface_spans(s));
  d->flags &= ~LOCK_FAILED;
  // Listed locks are the ones unlock_all releases before a surface or its part goes.
  if (s->locks) list_push_front(reinterpret_cast<uintptr_t>(d), s->locks);
  d->surface = s;
  return 1;
}

int32_t unlock(sLockDesc *d) {
  // A descriptor marked LOCK_FAILED holds no lock, so unlocking it does nothing and returns 1. A
  // successful unlock sets that mark, so a second unlock does nothing.
  if (!d || (d->flags & LOCK_FAILED)) return 1;
  sSurface *s = d->surface;
  sPlatSurface *ps = s && dxvid_part(s) ? dxvid_level_surface(s, d->level) : nullptr;
  // A failed platform unlock returns 0 and leaves the descriptor listed and unchanged.
  if (ps && !dxvid_ok(plat_surface_unlock(ps, d->pixels))) {
    dxvid_report(1, "Unable to unlock surface");
    return 0;
  }
  if (s && s->locks) list_remove(reinterpret_cast<uintptr_t>(d), s->locks);
  d->surface = nullptr;
  d->pixels = nullptr;
  d->pitch = 0;
  d->flags |= LOCK_FAILED;
  return 1;
}

// Restores the lost levels of a surface; true when one was restored.
bool restore_levels(sSurface *s) {
  sDxSurface *part = dxvid_part(s);
  if (!part) return false;
  bool restored = false;
  // Only levels that own a surface are checked.
  const int own = dxvid_own_levels(s);
  for (int k = 0; k < own; k++) {
    sPlatSurface *ps = part->levels[k].system;
    if (ps && plat_surface_is_lost(ps) != PLAT_OK && dxvid_ok(plat_surface_restore(ps))) restored = true;
  }
  return restored;
}

int32_t restore_surfaces() {
  sPlatSurface *pages[3] = {dxvid.pages.back, dxvid.pages.third, dxvid.pages.front};
  // The page being drawn into is restored last. The first restore that fails ends the call with 0.
  if (!dxvid.pages.drawing_to_front) pages[0] = dxvid.pages.front, pages[2] = dxvid.pages.back;
  bool restored = false;
  for (sPlatSurface *p : pages) {
    if (!p || plat_surface_is_lost(p) == PLAT_OK) continue;
    if (!dxvid_ok(plat_surface_restore(p))) return 0;
    restored = true;
  }
  // Nothing else is touched unless a page was lost and restored.
  if (!restored || !gfx_surface_list) return 1;
  // When textures live in video memory, every device texture is released so that it is made again
  // from its restored surface.
  if (gfx_driver_caps & DXC_TEXTURES_IN_VIDEO)
    for (sListNode *n = gfx_surface_list->next; !list_is_head(n); n = n->next) {
      auto *s = reinterpret_cast<sSurface *>(n->data);
      if (s && (s->flags & SURF_IS_TEXTURE)) drv_texture_release(s);
    }
  // The stand-in display loses system-memory surfaces too, so every lost surface is restored and
  // refilled, not only those that asked for video memory.
  for (sListNode *n = gfx_surface_list->next; !list_is_head(n); n = n->next) {
    auto *s = reinterpret_cast<sSurface *>(n->data);
    // Each surface with a restored level is refilled by its loader.
    if (s && restore_levels(s) && s->loader) s->loader(s, s->loader_arg);
  }
  return 1;
}

// ---- palettes --------------------------------------------------------------------------------

int32_t palette_create(sPalette *) { return 1; }
void palette_destroy(sPalette *) {}

void set_device_entries(sPlatPalette *pp, const sPalette *p, int32_t first, int32_t count) {
  sPlatPaletteEntry e[256];
  for (int32_t i = 0; i < count; i++) e[i] = device_entry(p->entries[first + i]);
  dxvid_ok(plat_palette_set_entries(pp, first, count, e));
}

void display_entries(int32_t first, int32_t count, sPlatPaletteEntry *out);

void palette_changed(sPalette *p, int32_t first, int32_t count) {
  // first + count must stay within 256, so first 250 with count 10 is ignored.
  if (!p || !p->entries || first < 0 || count <= 0 || first >= 256 || count > 256 - first) return;
  // The default palette matters only on ramp devices. With a display palette, it and any shared
  // ramp palette take the new entries, then the pages and device are rebuilt. Without one, the
  // shared ramp palette is updated and every texture is released and installed again.
  if (p == &gfx_default_palette_record) {
    if (!(gfx_driver_caps & DXC_RAMP)) return;
    if (dxvid.display_palette) {
      sPlatPaletteEntry e[256];
      display_entries(first, count, e);
      dxvid_ok(plat_palette_set_entries(dxvid.display_palette, first, count, e));
      if (ramp_shares_palette() && ramp_palette)
        dxvid_ok(plat_palette_set_entries(ramp_palette, first, count, e));
      dxvid_palette_rebuild();
    } else if (ramp_shares_palette() && ramp_palette) {
      set_device_entries(ramp_palette, p, first, count);
      dxvid_release_all_textures();
      dxvid_install_textures();
    }
    return;
  }
  // Other palettes update their own device palette, and the shared ramp palette is never written
  // from them.
  if (p->device && !ramp_shares_palette())
    set_device_entries(static_cast<sPlatPalette *>(p->device), p, first, count);
}

// Display palette entries: the system colours outside the free range, the default palette inside.
void display_entries(int32_t first, int32_t count, sPlatPaletteEntry *out) {
  const bool fullscreen = gfx_screen_flags & GFX_CFG_FULLSCREEN;
  // In full screen only entries 0 and 255 keep system colours. In a window, entries 0 to 9 and 246
  // to 255 do, twenty in all.
  const int lo = fullscreen ? 1 : 10, hi = fullscreen ? 254 : 245;
  for (int32_t i = 0; i < count; i++) {
    int32_t n = first + i;
    if (n < lo || n > hi) {
      out[i] = dxvid.system_palette[n];
      out[i].flags = 0x40;
    } else {
      const sColour &c = gfx_default_palette_record.entries[n];
      out[i] = {c.red, c.green, c.blue, 0x41};
    }
  }
}

// ---- presentation ----------------------------------------------------------------------------

int32_t wait_vblank() { return plat_display_wait_vblank(); }

int32_t present() {
  // The target lock is closed before the pages are presented.
  dxvid_close_target_lock();
  return display_pages_present(dxvid.pages, dxvid_ok);
}

void clip_changed(int32_t, int32_t, int32_t, int32_t) {}

uint32_t texture_memory() {
  if (!(gfx_driver_caps & DXC_TEXTURES_IN_VIDEO)) return 0;
  uint32_t total = 0, free_bytes = 0;
  if (!dxvid_ok(plat_display_video_memory(PLAT_SURF_TEXTURE | PLAT_SURF_VIDEO_MEMORY, &total, &free_bytes))) {
    dxvid_report(1, "Unable to determine amount of available texture memory");
    return 0;
  }
  // Returns free texture memory, not the total. It is 0 when textures do not live in video memory
  // or the query fails.
  return free_bytes;
}

int32_t draw_to_front(int32_t front) {
  // Any nonzero value counts as 1, and asking for the current setting does nothing.
  front = front ? 1 : 0;
  if (front == dxvid.pages.drawing_to_front) return 1;
  // The target lock may hold the page being left, so it is closed before the screen's level 0
  // switches.
  dxvid_close_target_lock();
  screen_part.levels[0].system = front ? dxvid.pages.front : dxvid.pages.back;
  dxvid.pages.drawing_to_front = front;
  if (front) {
    // Drawing to the front always marks the screen as in video memory. The earlier bit is saved,
    // and the mark is cleared on return only if it was clear before.
    dxvid.saved_video_bit = (screen_part.flags & DXS_VIDEO) != 0;
    screen_part.flags |= DXS_VIDEO;
  } else if (!dxvid.saved_video_bit) {
    screen_part.flags &= ~DXS_VIDEO;
  }
  return 1;
}

}  // namespace

int dxvid_level_count(const sSurface *s) {
  int n = is_texture(s) ? s->last_level + 1 : 1;
  // More than DX_MAX_LEVELS levels gives 0, which surface_create refuses: a texture with
  // last_level 14 has 15 levels.
  return n <= DX_MAX_LEVELS ? n : 0;
}

int dxvid_own_levels(const sSurface *s) { return dxvid.mip_off ? dxvid_level_count(s) : 1; }

sPlatSurface *dxvid_level_surface(const sSurface *s, uint32_t level) {
  sDxSurface *part = dxvid_part(s);
  if (!part || level >= static_cast<uint32_t>(DX_MAX_LEVELS)) return nullptr;
  // The screen record may be asked for any level below DX_MAX_LEVELS, but only level 0 is ever
  // set, so other levels give null.
  if (static_cast<int>(level) >= dxvid_level_count(s) && s != &gfx_screen_record) return nullptr;
  return part->levels[level].system;
}

bool dxvid_in_video_memory(const sSurface *s) {
  sDxSurface *part = dxvid_part(s);
  return part && (part->flags & DXS_VIDEO);
}

void dxvid_reset_screen_surface() {
  display_reset_screen_record();
  std::memset(&screen_part, 0, sizeof screen_part);
}

void dxvid_install_screen_format() {
  sSurface &s = gfx_screen_record;
  // The part is rebuilt from scratch on each install. Level 0 is whichever page is drawn into, and
  // the video bit comes from the back page's caps or from drawing to the front.
  std::memset(&screen_part, 0, sizeof screen_part);
  screen_part.levels[0].system = dxvid.pages.drawing_to_front ? dxvid.pages.front : dxvid.pages.back;
  screen_part.levels_made = 1;
  screen_part.format = dxvid_formats[0].device;
  sPlatSurfaceDesc d{};
  if (dxvid.pages.back && dxvid_ok(plat_surface_describe(dxvid.pages.back, &d)) &&
      (d.caps & PLAT_SURF_VIDEO_MEMORY))
    screen_part.flags |= DXS_VIDEO;
  if (dxvid.pages.drawing_to_front) screen_part.flags |= DXS_VIDEO;
  s.format = dxvid_formats[0].code;
  s.layout = dxvid_formats[0].layout;
  // driver_data must point at screen_part before gfx_match_pixel_format runs, since that call
  // stores the span row in the part's head.
  s.driver_data = &screen_part;
  gfx_match_pixel_format(&s);
}

namespace {

int dxvid_make_device_palette(sPalette *p) {
  if (!p || p == &gfx_default_palette_record) return 1;
  // With a shared ramp palette, the palette just points at it and the call fails when none exists
  // yet. Otherwise a new device palette is built from the palette's entries, all zero when it has
  // none.
  if (ramp_shares_palette()) {
    p->device = ramp_palette;
    return ramp_palette != nullptr;
  }
  sPlatPaletteEntry e[256];
  for (int i = 0; i < 256; i++) e[i] = device_entry(p->entries ? p->entries[i] : sColour{});
  sPlatPalette *pp = nullptr;
  if (!dxvid_ok(plat_palette_create(e, &pp))) return 0;
  p->device = pp;
  return 1;
}

void dxvid_release_device_palette(sPalette *p) {
  if (!p || p == &gfx_default_palette_record || !p->device) return;
  // The shared ramp palette is only detached here; dxvid_release_ramp_palette releases it.
  if (p->device != ramp_palette) plat_palette_release(static_cast<sPlatPalette *>(p->device));
  p->device = nullptr;
}

int dxvid_create_ramp_palette() {
  // Nothing is made when a ramp palette exists or the device does not share one. Default-palette
  // colours whose alpha low bit is clear get flag 0x80.
  if (ramp_palette || !ramp_shares_palette()) return 1;
  sPlatPaletteEntry e[256];
  for (int i = 0; i < 256; i++) {
    const sColour &c = gfx_default_palette_record.entries[i];
    e[i] = {c.red, c.green, c.blue, static_cast<uint8_t>((c.alpha & 1) ? 0 : 0x80)};
  }
  return dxvid_ok(plat_palette_create(e, &ramp_palette));
}

}  // namespace

void dxvid_release_ramp_palette() {
  if (ramp_palette) plat_palette_release(ramp_palette);
  ramp_palette = nullptr;
}

int dxvid_create_display_palette() {
  if (dxvid.display_palette) return 1;
  sPlatPaletteEntry e[256];
  display_entries(0, 256, e);
  if (!dxvid_ok(plat_palette_create(e, &dxvid.display_palette))) return 0;
  // The default palette's device palette is the display palette, so dxvid_make_device_palette
  // never builds one for it.
  gfx_default_palette_record.device = dxvid.display_palette;
  return 1;
}

void dxvid_release_display_palette() {
  if (!dxvid.display_palette) return;
  // The captured system colours are put back before the palette is released.
  if (dxvid.system_palette_captured)
    plat_palette_set_entries(dxvid.display_palette, 0, 256, dxvid.system_palette);
  plat_palette_release(dxvid.display_palette);
  dxvid.display_palette = nullptr;
  gfx_default_palette_record.device = nullptr;
}

void dxvid_release_surface_parts(uint32_t mask) {
  if (!gfx_surface_list) return;
  // Every surface is unlocked before any part is released.
  for (sListNode *n = gfx_surface_list->next; !list_is_head(n); n = n->next) {
    auto *s = reinterpret_cast<sSurface *>(n->data);
    if (s) unlock_all(s);
  }
  for (sListNode *n = gfx_surface_list->next; !list_is_head(n); n = n->next) {
    auto *s = reinterpret_cast<sSurface *>(n->data);
    sDxSurface *part = s ? dxvid_part(s) : nullptr;
    if (!part) continue;
    const bool texture = is_texture(s), video = part->flags & DXS_VIDEO;
    // Mask bit 1 releases non-texture surfaces, bit 2 system-memory textures and bit 4
    // video-memory textures. Bit 8 keeps the other palettised textures but detaches their device
    // palettes. Mask 6 releases every texture and keeps the rest.
    bool release =
        (!texture && (mask & 1)) || (texture && !video && (mask & 2)) || (texture && video && (mask & 4));
    if (release) {
      surface_destroy(s);
    } else if ((mask & 8) && texture && palettised(s)) {
      for (int k = 0; k < dxvid_own_levels(s); k++)
        if (part->levels[k].system) plat_surface_set_palette(part->levels[k].system, nullptr);
      dxvid_release_device_palette(s->palette);
    }
  }
}

int dxvid_install_surfaces() {
  drv_palette_create = palette_create;
  drv_palette_destroy = palette_destroy;
  drv_palette_changed = palette_changed;
  // The shared ramp palette must exist before surfaces are re-created, because their palettes
  // point at it.
  if (!dxvid_create_ramp_palette()) return 0;
  drv_surface_create = surface_create;
  drv_surface_destroy = surface_destroy;
  drv_lock = lock;
  drv_unlock = unlock;
  drv_restore_surfaces = restore_surfaces;
  if (!gfx_surface_list) return 1;
  for (sListNode *n = gfx_surface_list->next; !list_is_head(n); n = n->next) {
    auto *s = reinterpret_cast<sSurface *>(n->data);
    if (!s) continue;
    sDxSurface *part = dxvid_part(s);
    // Surfaces whose part was released are re-created and refilled by their loader. Surfaces that
    // kept their part get back any device palette that mask 8 took away.
    if (!part) {
      if (surface_create(s) && s->loader) s->loader(s, s->loader_arg);
    } else if (palettised(s) && s->palette && !s->palette->device && dxvid_make_device_palette(s->palette)) {
      for (int k = 0; k < dxvid_own_levels(s); k++)
        if (part->levels[k].system)
          plat_surface_set_palette(part->levels[k].system, static_cast<sPlatPalette *>(s->palette->device));
    }
  }
  return 1;
}

void dxvid_install_presentation() {
  drv_wait_vblank = wait_vblank;
  drv_present = present;
  drv_clip_changed = clip_changed;
  drv_texture_memory = texture_memory;
  drv_draw_to_front = draw_to_front;
}

void dxvid_begin_device_scene() {
  dxvid_close_target_lock();
  if (!dxvid.device) return;
  // With no device nothing happens, and a failed begin or end scene is fatal.
  if (!dxvid_ok(plat_device_begin_scene(dxvid.device)))
    dxvid_fatal(1, "Begin scene failed attempting to render execute buffer");
  scene_open = 1;
}

void dxvid_end_device_scene() {
  dxvid_close_target_lock();
  if (!dxvid.device) return;
  if (!dxvid_ok(plat_device_end_scene(dxvid.device)))
    dxvid_fatal(1, "End scene failed attempting to render execute buffer");
  scene_open = 0;
}
