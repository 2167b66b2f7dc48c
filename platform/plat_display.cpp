// The display stand-in: pages, palettes and clippers in CPU memory, the display-mode list and
// the cooperative level. What reaches the primary page is handed to plat_present.
#include "platform/plat_display.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/plat_display_private.h"

namespace {
// Declared ahead because plat_display_set_cooperative, further up, leaves a display mode through
// it.
PlatResult plat_display_restore_mode();
}  // namespace

// The default desktop layout and the only layout a PLAT_SURF_3D_DEVICE page may be given
// explicitly.
const sPlatPixelFormat plat_format_rgb565 = {PLAT_PF_RGB, 16, 0xF800, 0x07E0, 0x001F, 0};
const sPlatPixelFormat plat_format_rgb555 = {PLAT_PF_RGB, 16, 0x7C00, 0x03E0, 0x001F, 0};
// Alpha layouts carry PLAT_PF_ALPHA_PIXELS; plat_format_equal compares the flags too, so the same
// masks without that flag count as a different format.
const sPlatPixelFormat plat_format_argb1555 = {
    PLAT_PF_RGB | PLAT_PF_ALPHA_PIXELS, 16, 0x7C00, 0x03E0, 0x001F, 0x8000};
const sPlatPixelFormat plat_format_argb4444 = {
    PLAT_PF_RGB | PLAT_PF_ALPHA_PIXELS, 16, 0x0F00, 0x00F0, 0x000F, 0xF000};
// Palette pages have no masks; new_surface gives any 8-bit format one byte per pixel.
const sPlatPixelFormat plat_format_pal8 = {PLAT_PF_PALETTE_INDEXED, 8, 0, 0, 0, 0};
// Z-buffers hold 16-bit depths: no colour layout.
static const sPlatPixelFormat format_z16 = {0, 16, 0, 0, 0, 0};

// Every field must match. Surface creation, the 3-D page check and blits all rely on this exact
// match, so a format differing only in flags is refused.
int plat_format_equal(const sPlatPixelFormat *a, const sPlatPixelFormat *b) {
  return a->flags == b->flags && a->bits == b->bits && a->red_mask == b->red_mask &&
         a->green_mask == b->green_mask && a->blue_mask == b->blue_mask && a->alpha_mask == b->alpha_mask;
}

// ---- display state ----------------------------------------------------------------------------
static int32_t open_count;                      // plat_display_open references
// plat_display_set_cooperative replaces the whole word; full screen is read from its
// PLAT_COOP_FULLSCREEN bit.
static uint32_t coop_level = PLAT_COOP_NORMAL;  // cooperative level in force
// While set, the primary's size and the presented region come from mode_width and mode_height
// instead of the desktop and the window.
static int32_t mode_set;                        // 1 while a display mode of ours is in force
static int32_t mode_width, mode_height;         // that mode
// Set by plat_display_set_custom_mode. mode_listed accepts it and plat_display_enum_modes offers
// it after the fixed list.
static int32_t custom_width, custom_height;     // the command line's size, 0 x 0 for none
// live() accepts a pointer only if it is in this list, so released or foreign surfaces are refused
// by a linear search on each call.
static std::vector<sPlatSurface *> surfaces;    // every live surface (chain members too)
static std::vector<sPlatPalette *> palettes;    // every live palette
static std::vector<sPlatClipper *> clippers;    // every live clipper
static sPlatSurface *primary;                   // the primary page, or null
// Raised only once a whole chain has been made, and lowered by free_surface, which clamps at zero.
static uint32_t video_used;                     // bytes of video memory in use
// 0 means DEFAULT_VIDEO_MEMORY; set through plat_display_test_set_video_memory.
static uint32_t video_limit;                    // test limit, 0 for the default
// Counted once for each present of the primary, whether or not its pixels changed.
static uint32_t presented;                      // frames handed to plat_present
static uint32_t changed_frames;                 // those of them whose pixels changed
// While true, the next present of the primary is counted and passed on as changed even if the
// pixels are known to match.
static bool primary_stale;                      // the window may show other pixels than the primary
// Switched between 5-6-5 and 5-5-5 by plat_display_test_desktop_555. New pages and listed modes
// take the layout in force when they are made.
static const sPlatPixelFormat *display_format = &plat_format_rgb565;  // the desktop's layout

// 32 << 20 = 33,554,432 bytes.
constexpr uint32_t DEFAULT_VIDEO_MEMORY = 32u << 20;

struct ModeSize {
  int32_t width, height;
};
// plat_display_enum_modes offers these in this order; plat_display_set_mode accepts only these
// sizes or the custom one.
static const ModeSize mode_list[] = {{320, 200}, {400, 300}, {512, 384}, {640, 400},
                                     {640, 480}, {800, 600}, {1024, 768}};

// A test limit, when set, replaces the default entirely, even if it is smaller than what is
// already in use.
static uint32_t video_total() { return video_limit ? video_limit : DEFAULT_VIDEO_MEMORY; }

static bool contains(const std::vector<sPlatSurface *> &v, const sPlatSurface *s) {
  return std::find(v.begin(), v.end(), s) != v.end();
}

// ---- drivers, caps, modes ---------------------------------------------------------------------
PlatResult plat_display_enumerate(plat_display_enum_fn fn, void *ctx) {
  // One driver is reported, with a null id, which plat_display_open accepts. The callback's answer
  // is ignored because there is nothing after it.
  if (!fn) return PLAT_ERR_INVALID_PARAMS;
  fn(nullptr, "Kravolt display", "display", ctx);
  return PLAT_OK;
}

// A null id, or one whose 16 bytes are all zero, names the one display; any other id is refused.
static bool is_primary_id(const uint8_t *id) {
  if (!id) return true;
  for (int i = 0; i < 16; ++i)
    if (id[i]) return false;
  return true;
}

// Opening only counts references. Each open needs a matching plat_display_close before teardown
// happens.
PlatResult plat_display_open(const uint8_t *driver_id) {
  if (!is_primary_id(driver_id)) return PLAT_ERR_INVALID_DRIVER_ID;
  ++open_count;
  return PLAT_OK;
}

void plat_display_close() {
  // Closing an unopened display does nothing, and closing while other references remain only
  // lowers the count.
  if (open_count <= 0) return;
  if (--open_count > 0) return;
  // The last reference takes everything made through the display with it.
  while (!surfaces.empty()) {
    // Releasing a chain member is a no-op, so the loop climbs to the head. Releasing the head
    // removes the whole chain from surfaces, so the loop ends.
    sPlatSurface *s = surfaces.back();
    while (s->head) s = s->head;
    plat_surface_release(s);
  }
  // Palettes and clippers are deleted whatever their counts, since every surface holding one was
  // released just above.
  for (sPlatPalette *p : palettes) delete p;
  palettes.clear();
  for (sPlatClipper *c : clippers) delete c;
  clippers.clear();
  // Full-screen presentation is left if either a mode or the full-screen level was in force. Then
  // all state returns to its starting values.
  if (mode_set || (coop_level & PLAT_COOP_FULLSCREEN)) plat_present_fullscreen(0);
  mode_set = 0;
  coop_level = PLAT_COOP_NORMAL;
  video_used = 0;
  plat_present_shutdown();
}

// The emulation description lacks the 3-D bit, video memory, z-buffer depths and memory counts.
// Otherwise the two descriptions match.
static void blit_caps(sPlatDisplayCaps *c, int emulation) {
  *c = {};
  uint32_t blt = PLAT_DCAPS_BLT | PLAT_DCAPS_BLT_COLOUR_FILL | PLAT_DCAPS_BLT_STRETCH |
                 PLAT_DCAPS_COLOUR_KEY | PLAT_DCAPS_CAN_BLT_SYSMEM;
  c->caps = blt | PLAT_DCAPS_PALETTE | (emulation ? 0u : uint32_t{PLAT_DCAPS_3D});
  c->ckey_caps = PLAT_CKEYCAPS_SRC_BLT;
  c->fx_caps = PLAT_FXCAPS_SCALE_ALL;
  c->surface_caps = PLAT_SURF_PRIMARY | PLAT_SURF_FLIP | PLAT_SURF_COMPLEX | PLAT_SURF_OFFSCREEN |
                    PLAT_SURF_3D_DEVICE | PLAT_SURF_SYSTEM_MEMORY | PLAT_SURF_TEXTURE | PLAT_SURF_ZBUFFER |
                    PLAT_SURF_MIPMAP | PLAT_SURF_ALLOC_ON_LOAD |
                    (emulation ? 0u : uint32_t{PLAT_SURF_VIDEO_MEMORY});
  c->zbuffer_depths = emulation ? 0u : uint32_t{PLAT_DEPTH_16};
  // The three row entries repeat the blit, key and effect caps unchanged.
  for (int r = 0; r < 3; ++r) {
    c->row_caps[r] = blt;
    c->row_ckey_caps[r] = PLAT_CKEYCAPS_SRC_BLT;
    c->row_fx_caps[r] = PLAT_FXCAPS_SCALE_ALL;
  }
  if (!emulation) {
    c->video_memory_total = video_total();
    // Used memory is clamped to the total so free never wraps: with a 1 MiB test limit and 1.5 MiB
    // in use, free is 0.
    c->video_memory_free = video_total() - std::min(video_used, video_total());
  }
}

PlatResult plat_display_get_caps(sPlatDisplayCaps *driver, sPlatDisplayCaps *emulation) {
  if (open_count <= 0) return PLAT_ERR_INVALID_OBJECT;
  if (driver) blit_caps(driver, 0);
  if (emulation) blit_caps(emulation, 1);
  return PLAT_OK;
}

void plat_display_desktop(sPlatDisplayMode *mode) {
  // 640 x 480 stands if plat_screen_size leaves the values untouched. The refresh field is 0 and
  // the layout is the current desktop format.
  int w = 640, h = 480;
  plat_screen_size(&w, &h);
  *mode = {w, h, 0, *display_format};
}

namespace {

// The size of the pages the display shows now (the display mode, or the desktop).
void plat_display_size(int32_t *width, int32_t *height) {
  if (mode_set) {
    *width = mode_width;
    *height = mode_height;
    return;
  }
  sPlatDisplayMode desk;
  plat_display_desktop(&desk);
  *width = std::clamp(desk.width, 1, PLAT_SURFACE_MAX_SIZE);
  *height = std::clamp(desk.height, 1, PLAT_SURFACE_MAX_SIZE);
}

}  // namespace

static void lose_all() {
  // Every surface, chain members included, becomes lost. Lock, blit and flip then fail with
  // PLAT_ERR_SURFACE_LOST until plat_surface_restore clears the flag.
  for (sPlatSurface *s : surfaces) s->lost = 1;
}

PlatResult plat_display_set_cooperative(uint32_t level) {
  const uint32_t known = PLAT_COOP_NORMAL | PLAT_COOP_FULLSCREEN | PLAT_COOP_ALLOW_REBOOT |
                         PLAT_COOP_NO_WINDOW_CHANGES | PLAT_COOP_EXCLUSIVE | PLAT_COOP_ALLOW_MODEX;
  // Unknown bits are refused before anything changes.
  if (level & ~known) return PLAT_ERR_INVALID_PARAMS;
  bool full = level & PLAT_COOP_FULLSCREEN, excl = level & PLAT_COOP_EXCLUSIVE;
  bool normal = level & PLAT_COOP_NORMAL;
  // FULLSCREEN and EXCLUSIVE come together or not at all, and exactly one of NORMAL or FULLSCREEN
  // is set. NORMAL alone and FULLSCREEN|EXCLUSIVE pass; FULLSCREEN alone or
  // NORMAL|FULLSCREEN|EXCLUSIVE fail.
  if (full != excl || normal == full) return PLAT_ERR_INVALID_PARAMS;
  // Going back to normal from full screen restores the desktop mode, which loses every surface if
  // a mode was set, and then leaves full-screen presentation.
  if (normal && (coop_level & PLAT_COOP_FULLSCREEN)) {
    if (mode_set) plat_display_restore_mode();
    plat_present_fullscreen(0);
  }
  coop_level = level;
  return PLAT_OK;
}

static int mode_listed(int32_t w, int32_t h) {
  for (const ModeSize &m : mode_list)
    if (m.width == w && m.height == h) return 1;
  // The custom size counts only while custom_width is non-zero.
  return custom_width && custom_width == w && custom_height == h;
}

// The first argument is ignored. A callback returning 0 stops the fixed list, and the custom mode
// is then not offered either.
PlatResult plat_display_enum_modes(uint32_t, plat_mode_enum_fn fn, void *ctx) {
  if (!fn) return PLAT_ERR_INVALID_PARAMS;
  if (open_count <= 0) return PLAT_ERR_INVALID_OBJECT;
  for (const ModeSize &m : mode_list) {
    sPlatDisplayMode mode = {m.width, m.height, 0, *display_format};
    if (!fn(&mode, ctx)) return PLAT_OK;
  }
  bool listed = false;
  for (const ModeSize &m : mode_list) listed |= m.width == custom_width && m.height == custom_height;
  // The custom size is offered once, and only when it is not already one of the fixed sizes.
  if (custom_width && !listed) {
    sPlatDisplayMode mode = {custom_width, custom_height, 0, *display_format};
    fn(&mode, ctx);
  }
  return PLAT_OK;
}

void plat_display_set_custom_mode(int32_t width, int32_t height) {
  if (width == 0 && height == 0) {
    custom_width = custom_height = 0;
    return;
  }
  // Out-of-range sizes are dropped silently, keeping the previous custom mode.
  if (width < 1 || height < 1 || width > PLAT_SURFACE_MAX_SIZE || height > PLAT_SURFACE_MAX_SIZE) return;
  custom_width = width;
  custom_height = height;
}

PlatResult plat_display_set_mode(int32_t width, int32_t height, int32_t bpp, uint32_t flags) {
  if (open_count <= 0) return PLAT_ERR_INVALID_OBJECT;
  // Only an exclusive level may change modes. Only 16 bits per pixel and listed sizes are
  // accepted.
  if (!(coop_level & PLAT_COOP_EXCLUSIVE)) return PLAT_ERR_NO_EXCLUSIVE_MODE;
  if (bpp != 16 || (flags & PLAT_MODE_STANDARD_VGA) || !mode_listed(width, height))
    return PLAT_ERR_INVALID_MODE;
  // Changing the size, or setting a mode for the first time, loses every surface. Setting the same
  // mode again keeps them.
  if (!mode_set || mode_width != width || mode_height != height) lose_all();
  mode_set = 1;
  mode_width = width;
  mode_height = height;
  plat_present_fullscreen(1);
  return PLAT_OK;
}

namespace {

// Back to the desktop's mode.
PlatResult plat_display_restore_mode() {
  if (open_count <= 0) return PLAT_ERR_INVALID_OBJECT;
  // Surfaces are lost only if a mode was in force; restoring the desktop twice costs nothing.
  if (mode_set) lose_all();
  mode_set = 0;
  return PLAT_OK;
}

}  // namespace

PlatResult plat_display_wait_vblank() { return open_count > 0 ? PLAT_OK : PLAT_ERR_INVALID_OBJECT; }

PlatResult plat_display_flip_to_desktop() {
  if (open_count <= 0) return PLAT_ERR_INVALID_OBJECT;
  // The window always shows the front page, so the desktop sees it already; show it again.
  if (primary) plat_surface_changed(primary);
  return PLAT_OK;
}

// The first argument is ignored; either output may be null.
PlatResult plat_display_video_memory(uint32_t, uint32_t *total, uint32_t *free_bytes) {
  if (open_count <= 0) return PLAT_ERR_INVALID_OBJECT;
  if (total) *total = video_total();
  if (free_bytes) *free_bytes = video_total() - std::min(video_used, video_total());
  return PLAT_OK;
}

// ---- surfaces ---------------------------------------------------------------------------------
static bool format_supported(const sPlatPixelFormat &f) {
  // These five layouts are the only ones a caller may give; anything else fails with
  // PLAT_ERR_INVALID_PIXEL_FORMAT.
  for (const sPlatPixelFormat *k : {&plat_format_rgb565, &plat_format_rgb555, &plat_format_argb1555,
                                    &plat_format_argb4444, &plat_format_pal8})
    if (plat_format_equal(&f, k)) return true;
  return false;
}

static sPlatSurface *new_surface(uint32_t caps, int32_t w, int32_t h, const sPlatPixelFormat &format) {
  // Pixels start zeroed by calloc. Both allocations are checked so a failure returns null without
  // leaking the other.
  auto *s = new (std::nothrow) sPlatSurface{};
  if (!s) return nullptr;
  s->caps = caps;
  s->width = w;
  s->height = h;
  s->format = format;
  // Any format that is not 8-bit takes two bytes per pixel, the 16-bit depth layout included.
  s->bytes_per_pixel = format.bits == 8 ? 1 : 2;
  // Rows are padded to 8 bytes, as display memory often is: callers must honour the pitch.
  s->pitch = (w * s->bytes_per_pixel + 7) & ~7;
  s->pixels = static_cast<uint8_t *>(std::calloc(static_cast<size_t>(s->pitch) * static_cast<size_t>(h), 1));
  if (!s->pixels) {
    delete s;
    return nullptr;
  }
  // Recorded only. plat_surface_create adds it to video_used once the whole chain exists.
  if (caps & PLAT_SURF_VIDEO_MEMORY)
    s->video_bytes = static_cast<uint32_t>(s->pitch) * static_cast<uint32_t>(h);
  return s;
}

static void free_surface(sPlatSurface *s) {
  // The device is told before the memory goes, so it stops using the surface as a target or
  // texture.
  plat_device_forget_surface(s);
  video_used -= std::min(video_used, s->video_bytes);
  std::free(s->pixels);
  delete s;
}

static void drop_palette(sPlatPalette *p) {
  // A null palette is allowed. The palette is unlisted and deleted when its last reference goes.
  if (p && --p->refs <= 0) {
    palettes.erase(std::remove(palettes.begin(), palettes.end(), p), palettes.end());
    delete p;
  }
}

static void drop_clipper(sPlatClipper *c) {
  if (c && --c->refs <= 0) {
    clippers.erase(std::remove(clippers.begin(), clippers.end(), c), clippers.end());
    delete c;
  }
}

PlatResult plat_surface_create(const sPlatSurfaceDesc *desc, sPlatSurface **out) {
  if (!out) return PLAT_ERR_INVALID_PARAMS;
  *out = nullptr;
  if (!desc) return PLAT_ERR_INVALID_PARAMS;
  if (open_count <= 0) return PLAT_ERR_INVALID_OBJECT;
  uint32_t caps = desc->caps;
  const uint32_t settable = PLAT_SURF_PRIMARY | PLAT_SURF_FLIP | PLAT_SURF_COMPLEX | PLAT_SURF_OFFSCREEN |
                            PLAT_SURF_3D_DEVICE | PLAT_SURF_SYSTEM_MEMORY | PLAT_SURF_VIDEO_MEMORY |
                            PLAT_SURF_TEXTURE | PLAT_SURF_MIPMAP | PLAT_SURF_ZBUFFER |
                            PLAT_SURF_ALLOC_ON_LOAD;
  // Caps are validated before any size, format or memory work, so a bad request changes nothing.
  if (caps & ~settable) return PLAT_ERR_INVALID_CAPS;
  if ((caps & PLAT_SURF_SYSTEM_MEMORY) && (caps & PLAT_SURF_VIDEO_MEMORY)) return PLAT_ERR_INVALID_CAPS;
  bool is_primary = caps & PLAT_SURF_PRIMARY, is_z = caps & PLAT_SURF_ZBUFFER;
  bool flip = caps & PLAT_SURF_FLIP, mip = caps & PLAT_SURF_MIPMAP;
  // A flipping chain must be a complex primary with exactly one back page.
  if (flip && (!is_primary || !(caps & PLAT_SURF_COMPLEX) || desc->back_count != 1))
    return PLAT_ERR_INVALID_CAPS;
  // Mipmaps must be complex textures. Because a primary cannot be a texture, a chain is either
  // flipping or mipmapped, never both.
  if (mip && (!(caps & PLAT_SURF_TEXTURE) || !(caps & PLAT_SURF_COMPLEX))) return PLAT_ERR_INVALID_CAPS;
  if (is_z && (caps & (PLAT_SURF_PRIMARY | PLAT_SURF_TEXTURE | PLAT_SURF_3D_DEVICE)))
    return PLAT_ERR_INVALID_CAPS;
  if (is_primary && (caps & PLAT_SURF_TEXTURE)) return PLAT_ERR_INVALID_CAPS;
  if (is_primary && primary) return PLAT_ERR_PRIMARY_EXISTS;

  int32_t w = desc->width, h = desc->height;
  // A primary ignores the requested size and takes the display's: the mode in force, or else the
  // desktop.
  if (is_primary) plat_display_size(&w, &h);
  if (w < 1 || h < 1 || w > PLAT_SURFACE_MAX_SIZE || h > PLAT_SURFACE_MAX_SIZE)
    return PLAT_ERR_INVALID_PARAMS;

  // Without a stated format, the page takes the desktop layout. A primary or z-buffer never takes
  // a format from the caller.
  sPlatPixelFormat format = *display_format;
  if (is_z) {
    if (desc->zbuffer_bits != 16) return PLAT_ERR_INVALID_PIXEL_FORMAT;
    format = format_z16;
  } else if (desc->has_format && !is_primary) {
    if (!format_supported(desc->format)) return PLAT_ERR_INVALID_PIXEL_FORMAT;
    format = desc->format;
    if ((caps & PLAT_SURF_3D_DEVICE) && !plat_format_equal(&format, &plat_format_rgb565))
      return PLAT_ERR_INVALID_PIXEL_FORMAT;
  }

  int32_t levels = 1;
  if (mip) {
    int32_t most = 1;
    // Levels run down to 1 x 1: 256 x 64 allows 9 (256, 128, ... 1), and 5 x 3 allows 3 (5, 2, 1).
    for (int32_t m = std::max(w, h); m > 1; m >>= 1) ++most;
    if (desc->mip_count < 1 || desc->mip_count > most) return PLAT_ERR_INVALID_PARAMS;
    levels = desc->mip_count;
  }
  // Without a memory cap, primary and flipping pages go to video memory and the rest to system
  // memory.
  if (!(caps & (PLAT_SURF_SYSTEM_MEMORY | PLAT_SURF_VIDEO_MEMORY)))
    caps |= (is_primary || flip) ? PLAT_SURF_VIDEO_MEMORY : PLAT_SURF_SYSTEM_MEMORY;

  // Video memory is counted before anything is made.
  if (caps & PLAT_SURF_VIDEO_MEMORY) {
    // Each level is costed with the same padded pitch new_surface uses. A 640 x 480 flipping
    // primary needs 614,400 bytes per page, 1,228,800 in all.
    uint64_t need = 0;
    int32_t bpp = format.bits == 8 ? 1 : 2;
    for (int32_t l = 0; l < levels; ++l) {
      int32_t lw = std::max(1, w >> l), lh = std::max(1, h >> l);
      need += static_cast<uint64_t>((lw * bpp + 7) & ~7) * static_cast<uint64_t>(lh);
    }
    if (flip) need *= 2;
    if (need + video_used > video_total()) return PLAT_ERR_OUT_OF_VIDEO_MEMORY;
  }

  uint32_t head_caps = caps;
  // Only the head of a flipping chain is marked front; plat_surface_flip requires that mark.
  if (flip) head_caps |= PLAT_SURF_FRONT;
  sPlatSurface *head = new_surface(head_caps, w, h, format);
  if (!head) return PLAT_ERR_OUT_OF_MEMORY;
  std::vector<sPlatSurface *> made{head};
  sPlatSurface *prev = head;
  bool ok = true;
  if (flip) {
    uint32_t back_caps =
        (caps & ~(PLAT_SURF_PRIMARY | PLAT_SURF_COMPLEX)) | PLAT_SURF_BACK | PLAT_SURF_3D_DEVICE;
    sPlatSurface *back = new_surface(back_caps, w, h, format);
    ok = back != nullptr;
    if (ok) {
      back->head = head;
      head->next = back;
      made.push_back(back);
    }
  }
  for (int32_t l = 1; ok && l < levels; ++l) {
    // Each level halves the previous size, at least 1, and links through next. head and mip_level
    // mark it as a member.
    sPlatSurface *lv =
        new_surface(caps & ~PLAT_SURF_COMPLEX, std::max(1, w >> l), std::max(1, h >> l), format);
    ok = lv != nullptr;
    if (ok) {
      lv->head = head;
      lv->mip_level = l;
      prev->next = lv;
      prev = lv;
      made.push_back(lv);
    }
  }
  if (!ok) {
    // Nothing was registered or counted yet, so the pieces are freed directly rather than through
    // free_surface.
    for (sPlatSurface *s : made) {
      std::free(s->pixels);
      delete s;
    }
    return PLAT_ERR_OUT_OF_MEMORY;
  }
  // The colour key goes to every member, so each mip level keys alike.
  for (sPlatSurface *s : made) {
    if (desc->has_colour_key) {
      s->has_key = 1;
      s->key = desc->src_key;
    }
    video_used += s->video_bytes;
    surfaces.push_back(s);
  }
  if (is_primary) {
    primary = head;
    // The first present of a new primary always counts as changed.
    primary_stale = true;
  }
  *out = head;
  return PLAT_OK;
}

void plat_surface_release(sPlatSurface *surface) {
  if (!surface || !contains(surfaces, surface)) return;
  // Releasing a chain member does nothing; the whole chain goes with its head.
  if (surface->head) return;  // a chain member goes with its head
  std::vector<sPlatSurface *> chain;
  // The chain is collected first because the links are needed until every member has been
  // unlisted.
  for (sPlatSurface *s = surface; s; s = s->next) chain.push_back(s);
  for (sPlatSurface *s : chain) {
    // Z-buffer links are cut in both directions so neither side is left pointing at freed memory.
    if (s->zbuffer) s->zbuffer->z_owner = nullptr;
    if (s->z_owner) s->z_owner->zbuffer = nullptr;
    drop_palette(s->palette);
    drop_clipper(s->clipper);
    surfaces.erase(std::remove(surfaces.begin(), surfaces.end(), s), surfaces.end());
    if (s == primary) primary = nullptr;
  }
  // Freed only after all members are unlisted, so nothing in the chain is freed while still
  // reachable through surfaces.
  for (sPlatSurface *s : chain) free_surface(s);
}

static bool live(const sPlatSurface *s) { return s && contains(surfaces, s); }

PlatResult plat_surface_describe(const sPlatSurface *surface, sPlatSurfaceDesc *out) {
  if (!live(surface) || !out) return PLAT_ERR_INVALID_PARAMS;
  *out = {};
  out->caps = surface->caps;
  out->width = surface->width;
  out->height = surface->height;
  int32_t levels = 1;
  if (surface->caps & PLAT_SURF_MIPMAP)
    for (const sPlatSurface *s = surface->next; s; s = s->next) ++levels;
  out->mip_count = levels;
  // 1 for the front of a flipping chain, 0 for everything else, the back page included.
  out->back_count = (surface->caps & PLAT_SURF_FRONT) ? 1 : 0;
  out->zbuffer_bits = (surface->caps & PLAT_SURF_ZBUFFER) ? 16 : 0;
  out->has_format = 1;
  out->format = surface->format;
  out->has_colour_key = surface->has_key;
  out->src_key = surface->key;
  return PLAT_OK;
}

PlatResult plat_surface_get_attached(sPlatSurface *surface, uint32_t caps, sPlatSurface **out) {
  if (!out) return PLAT_ERR_INVALID_PARAMS;
  *out = nullptr;
  if (!live(surface)) return PLAT_ERR_INVALID_PARAMS;
  // The chain's next member is tried before the z-buffer. Caps must all be present on it, so 0
  // matches whichever comes first.
  if (surface->next && (surface->next->caps & caps) == caps) {
    *out = surface->next;
    return PLAT_OK;
  }
  if (surface->zbuffer && (surface->zbuffer->caps & caps) == caps) {
    *out = surface->zbuffer;
    return PLAT_OK;
  }
  return PLAT_ERR_NOT_FOUND;
}

PlatResult plat_surface_attach(sPlatSurface *surface, sPlatSurface *zbuffer) {
  if (!live(surface) || !live(zbuffer) || surface == zbuffer) return PLAT_ERR_INVALID_PARAMS;
  if (!(zbuffer->caps & PLAT_SURF_ZBUFFER) || (surface->caps & PLAT_SURF_ZBUFFER))
    return PLAT_ERR_INVALID_CAPS;
  // Links are one to one: a page has at most one z-buffer and a z-buffer at most one page. Sizes
  // must match exactly.
  if (surface->zbuffer || zbuffer->z_owner) return PLAT_ERR_SURFACE_ALREADY_ATTACHED;
  if (surface->width != zbuffer->width || surface->height != zbuffer->height) return PLAT_ERR_INVALID_PARAMS;
  surface->zbuffer = zbuffer;
  zbuffer->z_owner = surface;
  return PLAT_OK;
}

PlatResult plat_surface_detach(sPlatSurface *surface, sPlatSurface *zbuffer) {
  if (!live(surface) || !live(zbuffer)) return PLAT_ERR_INVALID_PARAMS;
  if (surface->zbuffer != zbuffer) return PLAT_ERR_SURFACE_NOT_ATTACHED;
  surface->zbuffer = nullptr;
  zbuffer->z_owner = nullptr;
  return PLAT_OK;
}

PlatResult plat_surface_set_colour_key(sPlatSurface *surface, const sPlatColourKey *key) {
  if (!live(surface)) return PLAT_ERR_INVALID_PARAMS;
  // A null key removes keying. The version moves as it does when pixels change.
  surface->has_key = key != nullptr;
  surface->key = key ? *key : sPlatColourKey{};
  ++surface->version;
  return PLAT_OK;
}

PlatResult plat_surface_set_palette(sPlatSurface *surface, sPlatPalette *palette) {
  if (!live(surface)) return PLAT_ERR_INVALID_PARAMS;
  if (palette && std::find(palettes.begin(), palettes.end(), palette) == palettes.end())
    return PLAT_ERR_INVALID_PARAMS;
  if (!(surface->format.flags & PLAT_PF_PALETTE_INDEXED)) return PLAT_ERR_NOT_PALETTISED;
  // The new reference is taken before the old is dropped, so setting the palette a surface already
  // holds cannot delete it midway.
  if (palette) ++palette->refs;
  drop_palette(surface->palette);
  surface->palette = palette;
  plat_surface_changed(surface);
  return PLAT_OK;
}

PlatResult plat_surface_get_pixel_format(const sPlatSurface *surface, sPlatPixelFormat *out) {
  if (!live(surface) || !out) return PLAT_ERR_INVALID_PARAMS;
  *out = surface->format;
  return PLAT_OK;
}

PlatResult plat_surface_set_clipper(sPlatSurface *surface, sPlatClipper *clipper) {
  if (!live(surface)) return PLAT_ERR_INVALID_PARAMS;
  if (clipper && std::find(clippers.begin(), clippers.end(), clipper) == clippers.end())
    return PLAT_ERR_INVALID_PARAMS;
  // Only the primary takes a clipper; the same take-then-drop order as palettes applies.
  if (!(surface->caps & PLAT_SURF_PRIMARY)) return PLAT_ERR_INVALID_CAPS;
  if (clipper) ++clipper->refs;
  drop_clipper(surface->clipper);
  surface->clipper = clipper;
  return PLAT_OK;
}

// A rectangle inside the surface, non-empty; null stands for the whole surface.
static bool rect_inside(const sPlatSurface *s, const sPlatRect *r, sPlatRect *out) {
  // Right and bottom are exclusive. On a 64 x 32 surface, {0, 0, 64, 32} passes, {0, 0, 65, 32}
  // fails, and {5, 5, 5, 9} fails as empty.
  if (!r) {
    *out = {0, 0, s->width, s->height};
    return true;
  }
  if (r->left < 0 || r->top < 0 || r->right > s->width || r->bottom > s->height) return false;
  if (r->left >= r->right || r->top >= r->bottom) return false;
  *out = *r;
  return true;
}

PlatResult plat_surface_lock(sPlatSurface *surface, const sPlatRect *rect, uint32_t flags, sPlatLock *out) {
  if (!out) return PLAT_ERR_INVALID_PARAMS;
  *out = {};
  if (!live(surface)) return PLAT_ERR_INVALID_PARAMS;
  if ((flags & PLAT_LOCK_READ_ONLY) && (flags & PLAT_LOCK_WRITE_ONLY)) return PLAT_ERR_INVALID_PARAMS;
  sPlatRect r;
  if (!rect_inside(surface, rect, &r)) return PLAT_ERR_INVALID_RECT;
  // The rectangle is checked before the lost state, so a bad rectangle on a lost surface reports
  // PLAT_ERR_INVALID_RECT.
  if (surface->lost) return PLAT_ERR_SURFACE_LOST;
  if (surface->locked) return PLAT_ERR_SURFACE_BUSY;
  // 1 marks a read-only lock and 2 a writable one; locks do not nest.
  surface->locked = (flags & PLAT_LOCK_READ_ONLY) ? 1 : 2;
  // The pointer starts at the rectangle's top-left corner, but pitch is the whole row's, so rows
  // are stepped by pitch, not width.
  out->pixels = surface->pixels + static_cast<size_t>(r.top) * static_cast<size_t>(surface->pitch) +
                static_cast<size_t>(r.left) * static_cast<size_t>(surface->bytes_per_pixel);
  out->pitch = surface->pitch;
  out->width = r.right - r.left;
  out->height = r.bottom - r.top;
  out->format = surface->format;
  return PLAT_OK;
}

PlatResult plat_surface_unlock(sPlatSurface *surface, const void *pixels) {
  if (!live(surface)) return PLAT_ERR_INVALID_PARAMS;
  if (!surface->locked) return PLAT_ERR_NOT_LOCKED;
  const auto *p = static_cast<const uint8_t *>(pixels);
  size_t size = static_cast<size_t>(surface->pitch) * static_cast<size_t>(surface->height);
  // A pointer, when given, must lie inside the surface's buffer; null is accepted.
  if (p && (p < surface->pixels || p >= surface->pixels + size)) return PLAT_ERR_INVALID_PARAMS;
  bool wrote = surface->locked == 2;
  surface->locked = 0;
  // Only writable locks present the surface; read-only locks leave its version alone.
  if (wrote) plat_surface_changed(surface);
  return PLAT_OK;
}

PlatResult plat_surface_is_lost(const sPlatSurface *surface) {
  if (!live(surface)) return PLAT_ERR_INVALID_PARAMS;
  return surface->lost ? PLAT_ERR_SURFACE_LOST : PLAT_OK;
}

PlatResult plat_surface_restore(sPlatSurface *surface) {
  if (!live(surface)) return PLAT_ERR_INVALID_PARAMS;
  // Called on a head, every lost member of its chain is cleared to zero and unmarked. The old
  // pixels are not brought back.
  for (sPlatSurface *s = surface; s; s = s->next) {
    if (s->lost) {
      std::memset(s->pixels, 0, static_cast<size_t>(s->pitch) * static_cast<size_t>(s->height));
      s->lost = 0;
      ++s->version;
      // A restored primary shows zeros, so its next present must count as changed.
      if (s == primary) primary_stale = true;
    }
    if (s != surface && s->head != surface) break;
  }
  return PLAT_OK;
}

// differ is false when the pixels are known to be those the surface held before.
static void surface_changed(sPlatSurface *surface, bool differ) {
  // Every surface's version moves; only the primary goes on to be presented and counted.
  ++surface->version;
  if (surface != primary) return;
  ++presented;
  differ = differ || primary_stale;
  primary_stale = false;
  if (differ) ++changed_frames;
  // Full screen shows the whole page; a window shows its client area of the desktop's page.
  sPlatRect region = {0, 0, surface->width, surface->height};
  // A windowed desktop shows just the client area clipped to the page. An empty intersection falls
  // back to the whole page.
  if (!mode_set && plat_window_exists()) {
    sPlatRect c;
    plat_window_client_rect(&c);
    sPlatRect r = {std::max(c.left, 0), std::max(c.top, 0), std::min(c.right, surface->width),
                   std::min(c.bottom, surface->height)};
    if (r.left < r.right && r.top < r.bottom) region = r;
  }
  plat_present(surface, &region, differ ? 1 : 0);
}

void plat_surface_changed(sPlatSurface *surface) { surface_changed(surface, true); }

PlatResult plat_surface_flip(sPlatSurface *front, uint32_t) {
  // Only the front page of a chain flips.
  if (!live(front)) return PLAT_ERR_INVALID_PARAMS;
  if (!(front->caps & PLAT_SURF_FRONT) || !front->next) return PLAT_ERR_NOT_FLIPPABLE;
  sPlatSurface *back = front->next;
  if (front->lost || back->lost) return PLAT_ERR_SURFACE_LOST;
  if (front->locked || back->locked) return PLAT_ERR_SURFACE_BUSY;
  // Pages of one chain have one size and pitch.
  const bool differ =
      std::memcmp(front->pixels, back->pixels,
                  static_cast<size_t>(front->pitch) * static_cast<size_t>(front->height)) != 0;
  // Buffers are swapped rather than copied. The memcmp before it tells whether the shown picture
  // changes, so identical pages count as an unchanged frame.
  std::swap(front->pixels, back->pixels);
  // The back page now holds other pixels, so its version moves too, without presenting it.
  ++back->version;
  surface_changed(front, differ);
  return PLAT_OK;
}

// ---- blits ------------------------------------------------------------------------------------
static inline uint32_t read_px(const uint8_t *row, int32_t x, int32_t bpp) {
  if (bpp == 1) return row[x];
  uint16_t v;
  // memcpy reads the two bytes without assuming alignment or breaking aliasing rules.
  std::memcpy(&v, row + 2 * x, 2);
  return v;
}
static inline void write_px(uint8_t *row, int32_t x, int32_t bpp, uint32_t v) {
  if (bpp == 1) {
    row[x] = static_cast<uint8_t>(v);
  } else {
    // Values are cut to the page's width: a 16-bit page keeps the low 16 bits of a fill value, an
    // 8-bit page the low 8.
    uint16_t w = static_cast<uint16_t>(v);
    std::memcpy(row + 2 * x, &w, 2);
  }
}

// The part of the primary a clipper lets blits reach: the window's client area on the page, or
// the whole page without a window.
static sPlatRect clip_region(const sPlatSurface *s) {
  sPlatRect r = {0, 0, s->width, s->height};
  // The client area applies only when the clipper is tied to the window, a window exists and no
  // full-screen mode is set.
  if (s->clipper && s->clipper->window && plat_window_exists() && !mode_set) {
    sPlatRect c;
    plat_window_client_rect(&c);
    r = {std::max(c.left, 0), std::max(c.top, 0), std::min(c.right, s->width), std::min(c.bottom, s->height)};
  }
  return r;
}

PlatResult plat_surface_blt(sPlatSurface *dst, const sPlatRect *dst_rect, sPlatSurface *src,
                            const sPlatRect *src_rect, uint32_t flags, uint32_t fill_value) {
  if (!live(dst)) return PLAT_ERR_INVALID_PARAMS;
  bool fill = flags & PLAT_BLT_COLOUR_FILL;
  if (!fill && !live(src)) return PLAT_ERR_INVALID_PARAMS;
  // The destination rectangle before clipping (scaling follows it) and the part that is drawn.
  sPlatRect full, draw;
  // A clipped primary may take a rectangle reaching off the page, which is then cut to the clip
  // region. Every other destination must fit inside.
  if (dst->clipper && (dst->caps & PLAT_SURF_PRIMARY)) {
    full = dst_rect ? *dst_rect : sPlatRect{0, 0, dst->width, dst->height};
    if (full.left >= full.right || full.top >= full.bottom) return PLAT_ERR_INVALID_RECT;
    // Far-away rectangles are refused before any arithmetic on them can overflow.
    const int32_t far = 1 << 20;
    // The limit is 1 << 20 = 1,048,576 pixels either way, keeping the scaling products within 64
    // bits.
    if (full.left < -far || full.top < -far || full.right > far || full.bottom > far)
      return PLAT_ERR_INVALID_RECT;
    sPlatRect c = clip_region(dst);
    draw = {std::max(full.left, c.left), std::max(full.top, c.top), std::min(full.right, c.right),
            std::min(full.bottom, c.bottom)};
  } else {
    if (!rect_inside(dst, dst_rect, &full)) return PLAT_ERR_INVALID_RECT;
    draw = full;
  }
  // Lost pages are checked after the rectangles, so an invalid rectangle is reported first.
  if (dst->lost || (!fill && src->lost)) return PLAT_ERR_SURFACE_LOST;
  int32_t bpp = dst->bytes_per_pixel;
  if (fill) {
    // A fill writes the raw value into every pixel of the drawn part and needs no source.
    for (int32_t y = draw.top; y < draw.bottom; ++y) {
      uint8_t *row = dst->pixels + static_cast<size_t>(y) * static_cast<size_t>(dst->pitch);
      for (int32_t x = draw.left; x < draw.right; ++x) write_px(row, x, bpp, fill_value);
    }
    // An empty clipped fill presents nothing.
    if (draw.left < draw.right && draw.top < draw.bottom) plat_surface_changed(dst);
    return PLAT_OK;
  }
  sPlatRect sr;
  if (!rect_inside(src, src_rect, &sr)) return PLAT_ERR_INVALID_RECT;
  // The layouts must match exactly; no conversion is done.
  if (!plat_format_equal(&src->format, &dst->format)) return PLAT_ERR_INVALID_PIXEL_FORMAT;
  // A rectangle clipped away entirely succeeds without touching or presenting anything.
  if (draw.left >= draw.right || draw.top >= draw.bottom) return PLAT_OK;

  int32_t sw = sr.right - sr.left, sh = sr.bottom - sr.top;
  // Scale follows the unclipped destination, so a clipped pixel samples the same source pixel it
  // would unclipped.
  int32_t dw = full.right - full.left, dh = full.bottom - full.top;
  // A source that shares memory with the destination is copied aside first.
  std::vector<uint8_t> copy;
  const uint8_t *sp = src->pixels + static_cast<size_t>(sr.top) * static_cast<size_t>(src->pitch) +
                      static_cast<size_t>(sr.left) * static_cast<size_t>(bpp);
  int32_t spitch = src->pitch;
  // A page blitting onto itself, such as a scroll, copies its source rectangle aside so
  // overlapping rows are read before being overwritten.
  if (src->pixels == dst->pixels) {
    copy.resize(static_cast<size_t>(sw) * static_cast<size_t>(sh) * static_cast<size_t>(bpp));
    for (int32_t y = 0; y < sh; ++y)
      std::memcpy(copy.data() + static_cast<size_t>(y) * static_cast<size_t>(sw * bpp),
                  sp + static_cast<size_t>(y) * static_cast<size_t>(spitch), static_cast<size_t>(sw * bpp));
    sp = copy.data();
    spitch = sw * bpp;
  }
  // Keying needs both the flag and a key on the source. The range low..high is inclusive.
  bool keyed = (flags & PLAT_BLT_KEY_SRC) && src->has_key;
  uint32_t klo = src->key.low, khi = src->key.high;
  bool differ = false;
  for (int32_t y = draw.top; y < draw.bottom; ++y) {
    // Nearest source row and column for each destination pixel, by its centre.
    int64_t dy = y - full.top;
    // Maps destination row centres to source rows. With sh 100 and dh 200, row 0 reads 100 / 400 =
    // 0 and row 199 reads 39,900 / 400 = 99. Equal sizes map each row to itself.
    int32_t syi = static_cast<int32_t>(((2 * dy + 1) * sh) / (2 * static_cast<int64_t>(dh)));
    const uint8_t *srow = sp + static_cast<size_t>(syi) * static_cast<size_t>(spitch);
    uint8_t *drow = dst->pixels + static_cast<size_t>(y) * static_cast<size_t>(dst->pitch);
    // Unscaled, unkeyed rows are compared before copying, so only rows that differ make the frame
    // count as changed.
    if (sw == dw && !keyed) {
      // Rows that hold these pixels already stay as they are, so that a picture blitted again is
      // known to be the same and the window is not drawn again.
      uint8_t *to = drow + static_cast<size_t>(draw.left * bpp);
      const uint8_t *from = srow + static_cast<size_t>((draw.left - full.left) * bpp);
      const auto bytes = static_cast<size_t>((draw.right - draw.left) * bpp);
      if (std::memcmp(to, from, bytes) != 0) {
        std::memcpy(to, from, bytes);
        differ = true;
      }
      continue;
    }
    // Scaled or keyed rows always count as changed.
    differ = true;
    for (int32_t x = draw.left; x < draw.right; ++x) {
      int64_t dx = x - full.left;
      // Columns use the same centre mapping as rows, with a direct offset when widths match.
      int32_t sxi = sw == dw ? static_cast<int32_t>(dx)
                             : static_cast<int32_t>(((2 * dx + 1) * sw) / (2 * static_cast<int64_t>(dw)));
      uint32_t v = read_px(srow, sxi, bpp);
      // Pixels inside the key range are skipped, leaving the destination pixel as it was.
      if (keyed && v >= klo && v <= khi) continue;
      write_px(drow, x, bpp, v);
    }
  }
  surface_changed(dst, differ);
  return PLAT_OK;
}

// ---- clippers ---------------------------------------------------------------------------------
PlatResult plat_clipper_create(sPlatClipper **out) {
  if (!out) return PLAT_ERR_INVALID_PARAMS;
  *out = nullptr;
  // Clippers can only be made while the display is open.
  if (open_count <= 0) return PLAT_ERR_INVALID_OBJECT;
  auto *c = new (std::nothrow) sPlatClipper{0, 1};
  if (!c) return PLAT_ERR_OUT_OF_MEMORY;
  clippers.push_back(c);
  *out = c;
  return PLAT_OK;
}

PlatResult plat_clipper_set_window(sPlatClipper *clipper) {
  if (!clipper || std::find(clippers.begin(), clippers.end(), clipper) == clippers.end())
    return PLAT_ERR_INVALID_PARAMS;
  // Only a flag: clip_region reads the window's client area afresh at each blit.
  clipper->window = 1;
  return PLAT_OK;
}

void plat_clipper_release(sPlatClipper *clipper) {
  // Unknown pointers are ignored. The clipper is deleted when its last reference, a surface's
  // included, is dropped.
  if (clipper && std::find(clippers.begin(), clippers.end(), clipper) != clippers.end())
    drop_clipper(clipper);
}

// ---- palettes ---------------------------------------------------------------------------------
PlatResult plat_palette_create(const sPlatPaletteEntry *entries, sPlatPalette **out) {
  if (!out) return PLAT_ERR_INVALID_PARAMS;
  *out = nullptr;
  if (open_count <= 0) return PLAT_ERR_INVALID_OBJECT;
  auto *p = new (std::nothrow) sPlatPalette{};
  if (!p) return PLAT_ERR_OUT_OF_MEMORY;
  // Without entries, every entry starts zeroed.
  if (entries) std::memcpy(p->entries, entries, sizeof p->entries);
  p->refs = 1;
  palettes.push_back(p);
  *out = p;
  return PLAT_OK;
}

// A palette is live only while it is in the list; released ones are refused.
static bool live_palette(const sPlatPalette *p) {
  return p && std::find(palettes.begin(), palettes.end(), p) != palettes.end();
}

void plat_palette_release(sPlatPalette *palette) {
  if (live_palette(palette)) drop_palette(palette);
}

static bool range_ok(int32_t first, int32_t count) {
  // Written as count <= 256 - first so the sum cannot overflow. first 250, count 6 passes; count 7
  // fails.
  return first >= 0 && count >= 0 && first <= 256 && count <= 256 - first;
}

PlatResult plat_palette_set_entries(sPlatPalette *palette, int32_t first, int32_t count,
                                    const sPlatPaletteEntry *entries) {
  if (!live_palette(palette) || !range_ok(first, count) || (count && !entries))
    return PLAT_ERR_INVALID_PARAMS;
  std::memcpy(palette->entries + first, entries, static_cast<size_t>(count) * sizeof *entries);
  // Every surface using the palette is presented again; for the primary this counts as a changed
  // frame.
  for (sPlatSurface *s : surfaces)
    if (s->palette == palette) plat_surface_changed(s);
  return PLAT_OK;
}

PlatResult plat_palette_get_entries(const sPlatPalette *palette, int32_t first, int32_t count,
                                    sPlatPaletteEntry *entries) {
  if (!live_palette(palette) || !range_ok(first, count) || (count && !entries))
    return PLAT_ERR_INVALID_PARAMS;
  std::memcpy(entries, palette->entries + first, static_cast<size_t>(count) * sizeof *entries);
  return PLAT_OK;
}

// ---- test hooks -------------------------------------------------------------------------------
void plat_display_test_lose_surfaces() { lose_all(); }
// 0 brings back the 32 MiB default.
void plat_display_test_set_video_memory(uint32_t bytes) { video_limit = bytes; }
uint32_t plat_display_presented_frames() { return presented; }
// Together with plat_display_presented_frames, this shows how many presents actually changed
// pixels.
uint32_t plat_display_changed_frames() { return changed_frames; }

void plat_display_test_desktop_555(int on) {
  display_format = on ? &plat_format_rgb555 : &plat_format_rgb565;
}
