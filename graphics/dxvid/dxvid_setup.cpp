// The Direct3D driver's set-up: the display built in layers (display object, cooperative level,
// display mode, pages, device, viewport, texture formats, the driver operations), torn down only as
// far as a reconfiguration needs, the display given back while the window is inactive, and the
// driver's reports.
#include <cstdarg>
#include <cstddef>
#include <cstdio>
#include <cstring>

#include "core/base/fatal.h"
#include "core/dxerr.h"
#include "core/shell/app.h"
#include "graphics/drv.h"
#include "graphics/dxvid/dxvid_local.h"
#include "graphics/null_driver.h"

sDxState dxvid = [] {
  sDxState s{};
  s.ramp_size = 8;
  return s;
}();
sDxFormat dxvid_formats[DX_SCREEN_FORMATS + DX_TEXTURE_FORMATS];

namespace {

constexpr uint32_t COOP_WINDOW = PLAT_COOP_NORMAL;
constexpr uint32_t COOP_FULLSCREEN =
    PLAT_COOP_FULLSCREEN | PLAT_COOP_ALLOW_REBOOT | PLAT_COOP_EXCLUSIVE | PLAT_COOP_ALLOW_MODEX;  // 0x53

int dxvid_texture_formats();

// Preference lists of texture format codes by key-mode group: plain device and ramp device.
const uint32_t plain_lists[3][6] = {{0x10, 0x110, 0x210, 0x48, 0, 0},
                                    {0x90, 0x110, 0x210, 0x10, 0xC8, 0x48},
                                    {0x210, 0x90, 0x110, 0x10, 0xC8, 0x48}};
// Each row lists one key-mode group's format codes in order of preference, and a zero ends the row
// early. offer_format scores a match at position k as 2k, plus 1 when its colour layout differs
// from the back page's, and the lower score wins.
const uint32_t ramp_lists[3][6] = {{0x48, 0, 0, 0, 0, 0}, {0xC8, 0x48, 0, 0, 0, 0}, {0xC8, 0x48, 0, 0, 0, 0}};
// Holds the best score found so far for each texture entry. dxvid_texture_formats sets every score
// to 1 << 30 before enumerating, and an entry still at that value afterwards counts as not found.
int format_scores[DX_TEXTURE_FORMATS];

// ---- reports ---------------------------------------------------------------------------------

void report_text(char *text, size_t size, int with_name, const char *format, va_list args) {
  std::vsnprintf(text, size, format, args);
  if (with_name) {
    size_t n = std::strlen(text);
    // The error name is written after the formatted text in the same buffer, so a long message
    // cuts the name short. The name is that of whichever platform result last went through
    // dxvid_ok.
    std::snprintf(text + n, size - n, ": %s", dx_error_name(dxvid.last_result));
  }
}

// ---- pixel formats ---------------------------------------------------------------------------

void mask_layout(uint32_t mask, uint8_t *shift, uint8_t *bits) {
  *shift = *bits = 0;
  // A zero mask leaves both shift and bits at zero.
  if (!mask) return;
  uint8_t s = 0;
  while (s < 32 && !(mask & (1u << s))) s++;
  uint8_t b = 0;
  while (s + b < 32 && (mask & (1u << (s + b)))) b++;
  *shift = s;
  *bits = b;
}

bool has_alpha(const sPlatPixelFormat &f) { return (f.flags & PLAT_PF_ALPHA_PIXELS) && f.alpha_mask; }

// Decodes a device format into a format code and layout; false for formats the library cannot use.
bool decode_format(const sPlatPixelFormat &f, sDxFormat *out) {
  std::memset(out, 0, sizeof *out);
  out->device = f;
  // Palettised formats of 1, 2, 4 or 8 bits keep no channel layout. Apart from those, only 16-bit
  // RGB is accepted, and a single alpha bit selects PIXFMT_ALPHA1 while more bits select
  // PIXFMT_ALPHAN.
  if (f.flags & PLAT_PF_PALETTE_INDEXED) {
    if (f.bits != 1 && f.bits != 2 && f.bits != 4 && f.bits != 8) return false;
    out->code = f.bits | PIXFMT_PALETTISED;
    return true;
  }
  if (!(f.flags & PLAT_PF_RGB) || f.bits != 16) return false;
  out->code = 16;
  sChannelLayout &l = out->layout;
  if (has_alpha(f)) {
    mask_layout(f.alpha_mask, &l.alpha_shift, &l.alpha_bits);
    out->code |= l.alpha_bits == 1 ? PIXFMT_ALPHA1 : PIXFMT_ALPHAN;
  }
  mask_layout(f.red_mask, &l.red_shift, &l.red_bits);
  mask_layout(f.green_mask, &l.green_shift, &l.green_bits);
  mask_layout(f.blue_mask, &l.blue_shift, &l.blue_bits);
  return true;
}

bool same_colour_layout(const sChannelLayout &a, const sChannelLayout &b) {
  return a.red_shift == b.red_shift && a.red_bits == b.red_bits && a.green_shift == b.green_shift &&
         a.green_bits == b.green_bits && a.blue_shift == b.blue_shift && a.blue_bits == b.blue_bits;
}

int offer_format(const sPlatPixelFormat *offered, void *) {
  // The card hook amends a copy of the offer. Every one of the 12 texture entries is then scored
  // on its own, so one offered format can fill several entries. Alpha formats are skipped when the
  // render mask lacks RF_ALPHA.
  sPlatPixelFormat f = *offered;
  dxvid_run_format_hook(&f);
  sDxFormat decoded;
  if (!decode_format(f, &decoded)) return 1;
  if (has_alpha(f) && !(gfx_render_mask & RF_ALPHA)) return 1;
  const sDxFormat &screen = dxvid_formats[0];
  const bool ramp = gfx_screen_flags & GFX_CFG_RAMP;
  for (int i = 0; i < DX_TEXTURE_FORMATS; i++) {
    int group = i / 4;
    uint32_t code = decoded.code;
    // In groups 1 and 2, a non-alpha format counts as colour-keyed when driver caps bit 0x4000 is
    // set, so both the code matched against the lists and the code stored carry DXFMT_KEYED.
    if (group > 0 && !has_alpha(f) && (gfx_driver_caps & 0x4000)) code |= DXFMT_KEYED;
    int score = -1;
    // In copy-blend mode a format is accepted only when it equals the back page's format apart
    // from the keyed bit and has an identical channel layout. Every such match scores 0.
    if (gfx_screen_flags & GFX_CFG_COPY_BLEND) {
      if (((code ^ screen.code) & ~DXFMT_KEYED) == 0 &&
          std::memcmp(&decoded.layout, &screen.layout, sizeof screen.layout) == 0)
        score = 0;
    } else {
      const uint32_t *list = ramp ? ramp_lists[group] : plain_lists[group];
      for (int k = 0; k < 6 && list[k]; k++)
        if (list[k] == code) {
          // Example: on a plain device in group 0, code 0x110 sits at position 1 and scores 3 when
          // its layout differs. A later offer of 0x10 with the same layout scores 0 and replaces
          // it.
          score = 2 * k + (same_colour_layout(decoded.layout, screen.layout) ? 0 : 1);
          break;
        }
    }
    // An equal score keeps the earlier offer, and an unmatched code (score -1) changes nothing.
    if (score < 0 || score >= format_scores[i]) continue;
    format_scores[i] = score;
    dxvid_formats[DX_SCREEN_FORMATS + i] = decoded;
    // The stored entry keeps the decoded device description and layout but takes the code, which
    // may now be keyed.
    dxvid_formats[DX_SCREEN_FORMATS + i].code = code;
  }
  return 1;
}

// ---- layers ----------------------------------------------------------------------------------

bool set_cooperative(uint32_t level) {
  // The platform call is skipped when the level is already in force. close_display resets the
  // record to 0, so the first call after reopening always goes through.
  if (level == dxvid.coop_level) return true;
  if (!dxvid_ok(plat_display_set_cooperative(level))) return false;
  dxvid.coop_level = level;
  return true;
}

void release_pages() {
  // The z-buffer is detached from the back page before either one is released.
  if (dxvid.zbuffer && dxvid.pages.back) plat_surface_detach(dxvid.pages.back, dxvid.zbuffer);
  display_page_release(dxvid.zbuffer);
  display_pages_release(dxvid.pages);
  // The screen record's driver part is screen_part, whose level 0 is a page just released, so the
  // link is cleared.
  gfx_screen_record.driver_data = nullptr;
}

bool make_display_pages() {
  dxvid_reset_screen_surface();
  if (!display_pages_make(dxvid.pages, PLAT_SURF_3D_DEVICE, dxvid_ok)) return false;

  // The 8-bit display palette that build_pages made is attached to every page.
  if (gfx_screen_bpp == 8 && dxvid.display_palette) {
    plat_surface_set_palette(dxvid.pages.front, dxvid.display_palette);
    plat_surface_set_palette(dxvid.pages.back, dxvid.display_palette);
    if (dxvid.pages.third) plat_surface_set_palette(dxvid.pages.third, dxvid.display_palette);
  }

  // Depths are tried deepest first among those the config allows. A depth whose surface cannot be
  // created or attached is dropped and the next is tried; finishing with no z-buffer fails the
  // page build.
  if ((gfx_screen_flags & GFX_CFG_ZBUFFER) &&
      (gfx_screen_flags & (GFX_CFG_Z16 | GFX_CFG_Z24 | GFX_CFG_Z32))) {
    const struct {
      uint32_t flag;
      int32_t bits;
    } tries[] = {{GFX_CFG_Z32, 32}, {GFX_CFG_Z24, 24}, {GFX_CFG_Z16, 16}};
    for (const auto &t : tries) {
      if (!(gfx_screen_flags & t.flag)) continue;
      sPlatSurfaceDesc d{};
      d.caps = PLAT_SURF_ZBUFFER |
               ((gfx_screen_flags & GFX_CFG_HARDWARE) ? PLAT_SURF_VIDEO_MEMORY : PLAT_SURF_SYSTEM_MEMORY);
      d.width = gfx_screen_width;
      d.height = gfx_screen_height;
      d.zbuffer_bits = t.bits;
      if (!dxvid_ok(plat_surface_create(&d, &dxvid.zbuffer))) continue;
      if (dxvid_ok(plat_surface_attach(dxvid.pages.back, dxvid.zbuffer))) break;
      display_page_release(dxvid.zbuffer);
    }
    if (!dxvid.zbuffer) return false;
  }
  return true;
}

void release_device() {
  if (dxvid.viewport && dxvid.viewport_added && dxvid.device)
    plat_device_delete_viewport(dxvid.device, dxvid.viewport);
  dxvid.viewport_added = 0;
  if (dxvid.viewport) plat_viewport_release(dxvid.viewport);
  dxvid.viewport = nullptr;
  if (dxvid.background) plat_material_release(dxvid.background);
  dxvid.background = nullptr;
  dxvid.background_handle = 0;
  if (dxvid.device) plat_device_release(dxvid.device);
  dxvid.device = nullptr;
}

bool install_operations();

bool build_device() {
  // The device is made on the back page. Display and device caps are read before
  // dxvid_check_device, which may change the screen flags and fills the driver caps and the render
  // and filter masks. Any failure releases the part of the device made so far.
  if (!dxvid_ok(plat_device_create(dxvid.device_id, dxvid.pages.back, &dxvid.device))) return false;
  gfx_min_texture_size = 1;
  bool ok = dxvid_ok(plat_display_get_caps(&dxvid.driver_caps, &dxvid.emulation_caps)) &&
            dxvid_ok(plat_device_get_caps(dxvid.device, &dxvid.hardware_desc, &dxvid.emulation_desc));
  if (ok) {
    uint32_t flags = gfx_screen_flags;
    ok = dxvid_check_device(&flags, &gfx_driver_caps, &gfx_render_mask, &gfx_filter_mask) != 0;
    gfx_screen_flags = flags;
  }
  if (ok) {
    ok = dxvid_ok(plat_material_create(dxvid.device, &dxvid.background));
    sPlatMaterialDesc m = {0.0f, 0.0f, 0.0f, 1.0f, 0, 1};
    ok = ok && dxvid_ok(plat_material_set(dxvid.background, &m)) &&
         dxvid_ok(plat_material_get_handle(dxvid.background, dxvid.device, &dxvid.background_handle));
  }
  if (ok) ok = dxvid_ok(plat_viewport_create(dxvid.device, &dxvid.viewport));
  if (ok) {
    ok = dxvid_ok(plat_device_add_viewport(dxvid.device, dxvid.viewport));
    dxvid.viewport_added = ok;
  }
  if (ok) {
    float w = static_cast<float>(gfx_screen_width), h = static_cast<float>(gfx_screen_height);
    // For a 640 x 480 screen, h / w is 0.75, so the four scale values given are -1, 0.75, 2 and
    // 1.5.
    sPlatViewportDesc v = {0,    0,   gfx_screen_width, gfx_screen_height, -1.0f, h / w, 2.0f, 2.0f * h / w,
                           0.0f, 1.0f};
    ok = dxvid_ok(plat_viewport_set(dxvid.viewport, &v)) &&
         dxvid_ok(plat_device_set_current_viewport(dxvid.device, dxvid.viewport)) &&
         dxvid_ok(plat_viewport_set_background(dxvid.viewport, dxvid.background_handle));
    // Resets the record of the last background colour word, because the viewport has just been
    // given the fresh background material.
    dxvid.last_background = 0xFF000000u;
  }
  // Texture formats are enumerated through the device, so they can only be read once it exists.
  if (ok) ok = dxvid_texture_formats() != 0;
  if (ok) ok = install_operations();
  if (!ok) release_device();
  return ok;
}

bool install_textures_and_after() {
  // When texture installation fails, textures and every driver part are released (mask 7:
  // non-texture surfaces and textures in both kinds of memory).
  if (!dxvid_install_textures()) {
    dxvid_release_all_textures();
    dxvid_release_surface_parts(7);
    return false;
  }
  if (!dxvid_install_blits()) return false;
  dxvid_install_draw2d_variant(gfx_screen_surface);
  dxvid_install_drawing();
  dxvid_install_presentation();
  return true;
}

void activate(int32_t suspending);

bool install_operations() {
  // The screen format goes in first, so the screen record has its driver part before surfaces and
  // textures are installed. drv_activate is set only after every step has succeeded.
  dxvid_install_screen_format();
  dxvid_install_render_states();
  if (!dxvid_install_surfaces()) return false;
  if (!install_textures_and_after()) return false;
  drv_activate = activate;
  return true;
}

// Used when only the texture layer was torn down. The device, screen format and render states
// remain, so installation restarts at the surfaces.
bool rebuild_textures() {
  if (!dxvid_install_surfaces()) return false;
  if (!install_textures_and_after()) return false;
  drv_activate = activate;
  return true;
}

void window_for_mode() {
  // In full screen the window rect covers the whole mode from the origin. In a window, the current
  // client rect is read and also kept as the rect to restore.
  if (gfx_screen_flags & GFX_CFG_FULLSCREEN) {
    app_window_rect = {0, 0, gfx_screen_width, gfx_screen_height};
  } else {
    plat_window_client_rect(&app_window_rect);
    dxvid.saved_client_rect = app_window_rect;
  }
}

bool build_pages() {
  const bool fullscreen = gfx_screen_flags & GFX_CFG_FULLSCREEN;
  uint32_t level = COOP_WINDOW;
  if (fullscreen)
    level = COOP_FULLSCREEN |
            ((gfx_screen_flags & GFX_CFG_KEEP_WINDOW) ? uint32_t{PLAT_COOP_NO_WINDOW_CHANGES} : 0u);
  bool ok = set_cooperative(level);
  // The 8-bit display palette is made before the mode and the pages so that make_display_pages can
  // attach it.
  if (ok && gfx_screen_bpp == 8) ok = dxvid_create_display_palette() != 0;
  if (ok && fullscreen) {
    PlatResult r = PLAT_ERR_INVALID_MODE;
    // A 320 x 200 x 8 mode first tries the standard VGA mode. If that fails, or for any other
    // size, a plain mode set is used.
    if (gfx_screen_width == 320 && gfx_screen_height == 200 && gfx_screen_bpp == 8)
      r = plat_display_set_mode(320, 200, 8, PLAT_MODE_STANDARD_VGA);
    if (r != PLAT_OK) r = plat_display_set_mode(gfx_screen_width, gfx_screen_height, gfx_screen_bpp, 0);
    ok = dxvid_ok(r);
  }
  if (ok) window_for_mode();
  if (ok) ok = make_display_pages();
  // In a window, the front page takes the window clipper that build_everything made.
  if (ok && !fullscreen && dxvid.clipper)
    ok = dxvid_ok(plat_surface_set_clipper(dxvid.pages.front, dxvid.clipper));
  if (ok) ok = build_device();
  // A failure unwinds the pages, the display palette and the cooperative level, and leaves closing
  // the display to build_everything.
  if (!ok) {
    release_pages();
    dxvid_release_display_palette();
    set_cooperative(COOP_WINDOW);
  }
  return ok;
}

void close_display() {
  if (dxvid.clipper) plat_clipper_release(dxvid.clipper);
  dxvid.clipper = nullptr;
  if (dxvid.display_open) plat_display_close();
  dxvid.display_open = 0;
  dxvid.coop_level = 0;
}

bool build_everything() {
  // The primary driver is opened with a null identifier, and any other driver by its stored
  // identifier.
  if (!dxvid_ok(plat_display_open(dxvid.driver_is_primary ? nullptr : dxvid.driver_id))) return false;
  dxvid.display_open = 1;
  bool ok = dxvid_ok(plat_clipper_create(&dxvid.clipper)) && dxvid_ok(plat_clipper_set_window(dxvid.clipper));
  if (ok) ok = build_pages();
  if (!ok) close_display();
  return ok;
}

// ---- tear-downs --------------------------------------------------------------------------------

void teardown_textures() {
  // The target lock is closed and drawing moves back to the back page before textures and parts
  // go. The current driver's caps bit 0x1 is cleared here, and dxvid_config sets it again after a
  // successful rebuild.
  dxvid_close_target_lock();
  if (dxvid.pages.drawing_to_front) drv_draw_to_front(0);
  if (gfx_current_driver) gfx_current_driver->caps &= ~0x1u;
  dxvid_release_all_textures();
  // tidy_mask, set by the caller beforehand, decides which driver parts go.
  dxvid_release_surface_parts(dxvid.tidy_mask);
  dxvid_release_ramp_palette();
}

void teardown_device() {
  // Each tear-down also takes down every layer below it, the reverse of the build functions: pages
  // take the device and textures with them, and everything takes the pages.
  teardown_textures();
  release_device();
}

void teardown_pages() {
  teardown_device();
  release_pages();
  dxvid_release_display_palette();
  set_cooperative(COOP_WINDOW);
}

void teardown_everything() {
  teardown_pages();
  close_display();
}

void capture_desktop() {
  sPlatDisplayMode m{};
  plat_display_desktop(&m);
  dxvid.desktop_width = m.width;
  dxvid.desktop_height = m.height;
  dxvid.desktop_bpp = static_cast<int32_t>(m.format.bits);
  // The desktop is never palettised here, so there is no system palette to capture.
  dxvid.system_palette_captured = 0;
  plat_window_client_rect(&dxvid.saved_client_rect);
  app_window_rect = dxvid.saved_client_rect;
}

void full_tidy() {
  // Mask 7 releases every driver part. Clearing formats_known forces texture formats to be
  // enumerated again, and clearing active makes activate and dxvid_tidyup do nothing until the
  // next setup.
  dxvid.tidy_mask = 7;
  teardown_everything();
  app_window_rect = dxvid.saved_client_rect;
  dxvid.formats_known = 0;
  dxvid.active = 0;
}

// ---- activation ------------------------------------------------------------------------------

void activate(int32_t suspending) {
  if (!dxvid.active) return;
  // While suspending, the display flips back to the desktop when a separate card is used or page 1
  // is showing. The 8-bit palette is saved, and its first and last ten entries are replaced with
  // the captured system colours.
  if (suspending) {
    if ((gfx_screen_flags & GFX_CFG_SEPARATE_CARD) || dxvid.pages.page_index == 1) {
      dxvid_ok(plat_display_flip_to_desktop());
      dxvid.pages.page_index = 0;
    }
    if (gfx_screen_bpp == 8 && dxvid.display_palette && dxvid.system_palette_captured) {
      plat_palette_get_entries(dxvid.display_palette, 0, 256, dxvid.suspended_palette);
      sPlatPaletteEntry e[256];
      std::memcpy(e, dxvid.suspended_palette, sizeof e);
      for (int i = 0; i < 10; i++) e[i] = dxvid.system_palette[i];
      for (int i = 246; i < 256; i++) e[i] = dxvid.system_palette[i];
      plat_palette_set_entries(dxvid.display_palette, 0, 256, e);
    }
    return;
  }
  // Resuming on a separate card while drawing to the front flips once and toggles page_index, then
  // the saved palette is put back.
  if ((gfx_screen_flags & GFX_CFG_SEPARATE_CARD) && dxvid.pages.drawing_to_front && dxvid.pages.front) {
    dxvid_ok(plat_surface_flip(dxvid.pages.front, PLAT_FLIP_WAIT));
    dxvid.pages.page_index ^= 1;
  }
  if (gfx_screen_bpp == 8 && dxvid.display_palette && dxvid.system_palette_captured)
    plat_palette_set_entries(dxvid.display_palette, 0, 256, dxvid.suspended_palette);
}

}  // namespace

bool dxvid_ok(PlatResult r) {
  // Every platform result is stored, so a later report with with_name set can name it.
  dxvid.last_result = r;
  return r == PLAT_OK;
}

void dxvid_report(int with_name, const char *format, ...) {
  char text[256];
  va_list args;
  va_start(args, format);
  report_text(text, sizeof text, with_name, format, args);
  va_end(args);
  gfx_warning("DXVID", "%s", text);
}

void dxvid_fatal(int with_name, const char *format, ...) {
  char text[256];
  va_list args;
  va_start(args, format);
  report_text(text, sizeof text, with_name, format, args);
  va_end(args);
  gfx_warning("DXVID", "%s", text);
  fatal_error("%s", text);
}

void dxvid_set_ramp_size(int n) {
  // Values outside 2 to 32 are ignored, leaving the ramp size as it was.
  if (n > 1 && n <= 32) dxvid.ramp_size = n;
}

namespace {

// The texture formats of the device in use.
int dxvid_texture_formats() {
  sPlatPixelFormat f{};
  // Entry 0 comes from the back page. Entry 1 copies it and adds DXFMT_KEYED when the emulation
  // layer supports source colour-key blits.
  if (!dxvid_ok(plat_surface_get_pixel_format(dxvid.pages.back, &f))) {
    dxvid_report(1, "Unable to get draw buffer pixel format");
    return 0;
  }
  if (!decode_format(f, &dxvid_formats[0])) {
    dxvid_report(0, "Unable to get draw buffer pixel format");
    return 0;
  }
  dxvid_formats[1] = dxvid_formats[0];
  if (dxvid.emulation_caps.ckey_caps & PLAT_CKEYCAPS_SRC_BLT) dxvid_formats[1].code |= DXFMT_KEYED;

  // Enumeration runs only while formats_known is 0, so chosen formats survive device rebuilds that
  // keep the same device and blend mode.
  if (!dxvid.formats_known) {
    for (int i = 0; i < DX_TEXTURE_FORMATS; i++) {
      format_scores[i] = 1 << 30;
      std::memset(&dxvid_formats[DX_SCREEN_FORMATS + i], 0, sizeof(sDxFormat));
    }
    if (!dxvid_ok(plat_device_enum_texture_formats(dxvid.device, offer_format, nullptr))) {
      dxvid_report(1, "Enumerate texture formats failed");
      return 0;
    }
    // Every texture entry must be filled. The first empty entry is reported by its index and fails
    // the device build.
    for (int i = 0; i < DX_TEXTURE_FORMATS; i++)
      if (format_scores[i] == 1 << 30) {
        dxvid_report(0, "Unable to find texture format type: %d", i);
        return 0;
      }
    dxvid.formats_known = 1;
  }
  // Driver caps are adjusted on every call. Any palettised texture format sets bit 0x10000. Entry
  // 4, the first row of group 1, clears 0x4000 unless it is keyed or has 1-bit alpha. Entry 8
  // clears 0x8000 unless it has n-bit alpha.
  for (int i = 0; i < DX_TEXTURE_FORMATS; i++)
    if (dxvid_formats[DX_SCREEN_FORMATS + i].code & PIXFMT_PALETTISED) gfx_driver_caps |= 0x10000;
  if (!(dxvid_formats[DX_SCREEN_FORMATS + 4].code & (DXFMT_KEYED | PIXFMT_ALPHA1)))
    gfx_driver_caps &= ~0x4000u;
  if (!(dxvid_formats[DX_SCREEN_FORMATS + 8].code & PIXFMT_ALPHAN)) gfx_driver_caps &= ~0x8000u;
  return 1;
}

}  // namespace

void dxvid_palette_rebuild() {
  // tidy_mask 0 keeps every surface driver part. The cooperative level and the display palette
  // stay too, and make_display_pages attaches that palette to the new pages.
  dxvid.tidy_mask = 0;
  teardown_device();
  release_pages();
  bool ok = make_display_pages();
  if (ok && !(gfx_screen_flags & GFX_CFG_FULLSCREEN) && dxvid.clipper)
    ok = dxvid_ok(plat_surface_set_clipper(dxvid.pages.front, dxvid.clipper));
  if (ok) ok = build_device();
  if (!ok) dxvid_fatal(1, "Unable to change palette on D3D device");
}

int dxvid_setup(sScreenConfig *config) {
  // The desktop is captured before the driver and device are chosen.
  capture_desktop();
  if (!dxvid_choose(config)) return 0;
  dxvid.tidy_mask = 7;
  if (!build_everything()) return 0;
  dxvid.active = 1;
  return 1;
}

int dxvid_config(sScreenConfig *config) {
  sScreenConfig saved;
  gfx_get_config(&saved);
  uint8_t old_driver[16], old_device[16];
  std::memcpy(old_driver, dxvid.driver_id, 16);
  std::memcpy(old_device, dxvid.device_id, 16);
  const int old_primary = dxvid.driver_is_primary;
  sDriverDesc *old_desc = gfx_current_driver;
  // When no driver and device can be chosen, the previous driver description is put back. The call
  // still returns 1 and leaves the running display untouched.
  if (!dxvid_choose(config)) {
    gfx_current_driver = old_desc;
    gfx_config_changed = 0;
    return 1;
  }

  // The checks run from the smallest layer to the largest, so the last match decides the layer,
  // while tidy_mask gathers the parts to release. Example: a width change alone gives PAGES with
  // mask 0xC, which releases video textures and detaches texture palettes; a depth change as well
  // adds 3, giving 0xF.
  enum { NONE, TEXTURES, DEVICE, PAGES, EVERYTHING } layer = NONE;
  const uint32_t diff = saved.flags ^ config->flags;
  dxvid.tidy_mask = 0;
  if (diff & GFX_CFG_MONO_MODEL) layer = TEXTURES;
  if (diff & GFX_CFG_NO_MIPMAP) layer = TEXTURES, dxvid.tidy_mask = 6;
  if ((diff & GFX_CFG_COPY_BLEND) || std::memcmp(old_device, dxvid.device_id, 16) != 0) {
    layer = DEVICE;
    dxvid.tidy_mask |= 6;
    dxvid.formats_known = 0;
  }
  // Every config field from width to the end of the struct counts as a page-level change.
  if (std::memcmp(&saved.width, &config->width, sizeof(sScreenConfig) - offsetof(sScreenConfig, width)) !=
      0) {
    layer = PAGES;
    dxvid.tidy_mask |= 0xC;
    if (saved.bpp != config->bpp) dxvid.tidy_mask |= 3;
  }
  if (old_primary != dxvid.driver_is_primary || std::memcmp(old_driver, dxvid.driver_id, 16) != 0) {
    layer = EVERYTHING;
    dxvid.tidy_mask = 7;
    dxvid.formats_known = 0;
  }
  if (layer == NONE) return 1;

  bool ok = false;
  switch (layer) {
    case TEXTURES:
      teardown_textures();
      ok = rebuild_textures();
      break;
    case DEVICE:
      teardown_device();
      ok = build_device();
      break;
    case PAGES:
      teardown_pages();
      ok = build_pages();
      break;
    case EVERYTHING:
      teardown_everything();
      ok = build_everything();
      break;
    case NONE: break;
  }
  if (ok) {
    if (gfx_current_driver) gfx_current_driver->caps |= 0x1;
    return 1;
  }

  // A failed rebuild tears down fully, installs the null driver, then rebuilds from the saved
  // config. The call returns 0 only if that also fails.
  if (dxvid.active) full_tidy();
  null_install();
  capture_desktop();
  if (!dxvid_choose(&saved)) return 0;
  dxvid.tidy_mask = 7;
  if (!build_everything()) return 0;
  dxvid.active = 1;
  gfx_config_changed = 0;
  return 1;
}

void dxvid_tidyup() {
  // Does nothing unless setup or a config has left the driver active.
  if (!dxvid.active) return;
  full_tidy();
}
