// The software driver (screen type 11): its descriptor, set-up on the display stand-in alone (no
// 3-D device), the display pages (5-5-5 or 5-6-5), presentation, lost pages, the scene state with
// the draw target's lock, and the installation of every driver operation.
#include "graphics/swr/swr_driver.h"

#include <cstring>
#include <initializer_list>

#include "core/base/pool.h"
#include "core/shell/app.h"
#include "graphics/drv.h"
#include "graphics/null_driver.h"
#include "graphics/swr/swr_local.h"
#include "raster/swr_raster.h"

// Runs the software driver's life cycle. swr_register puts a descriptor with its mode list in the
// driver list; swr_setup adjusts the requested config, publishes the screen globals, opens the
// display with a clipper and a cooperative level, builds the pages, installs every operation, then
// gives listed surfaces without a driver part one and reruns their loaders. swr_config tears down,
// installs the null driver and retries with the previous config when the new one fails. The draw
// target's lock is taken lazily by swr_lock_target and is released before presenting, switching
// pages or restoring the drawing page; the swr record shares pages, clipper, level and last
// platform result.
sSwrState swr;

namespace {

constexpr uint32_t COOP_WINDOW = PLAT_COOP_NORMAL;
constexpr uint32_t COOP_FULLSCREEN =
    PLAT_COOP_FULLSCREEN | PLAT_COOP_ALLOW_REBOOT | PLAT_COOP_EXCLUSIVE | PLAT_COOP_ALLOW_MODEX;  // 0x53
constexpr uint32_t DESC_CAPS = 0x1B25448;
constexpr uint32_t DESC_IN_USE = 0x1;
constexpr uint32_t RENDER_MASK = 0x84F1;
constexpr uint32_t FILTER_MASK = 7;

char descriptor_name[] = "Quarl Software Renderer";
sDriverDesc *descriptor;  // in gfx_driver_list while registered
int32_t scene_state = SCENE_CLOSED;

const sDisplayMode mode_table[] = {{1024, 768, 16}, {800, 600, 16}, {640, 480, 16}, {512, 384, 16},
                                   {320, 400, 16},  {320, 240, 16}, {320, 200, 16}};

// ---- display pages ----------------------------------------------------------------------------
bool set_cooperative(uint32_t level) {
  // Repeating the current level makes no platform call; close_display zeroes coop_level, so the
  // next build always sets it.
  if (level == swr.coop_level) return true;
  if (!swr_ok(plat_display_set_cooperative(level))) return false;
  swr.coop_level = level;
  return true;
}

// Front, back and third pages as the Direct3D driver makes them (without a z-buffer); the back
// page must be 16-bit RGB of 5-5-5 or 5-6-5 bits.
bool swr_create_display_surfaces() {
  swr_reset_screen_surface();
  if (!display_pages_make(swr.pages, 0, swr_ok)) return false;

  sPlatPixelFormat f{};
  if (!swr_ok(plat_surface_get_pixel_format(swr.pages.back, &f))) return false;
  // Only 16-bit RGB with blue in the low five bits passes: masks 0x7C00/0x3E0 give 5-5-5 and
  // 0xF800/0x7E0 give 5-6-5, which also picks the polygon routine in swr_install_draw2d. Any other
  // format fails, and build_display releases the pages.
  const bool rgb16 = (f.flags & PLAT_PF_RGB) && f.bits == 16 && f.blue_mask == 0x1F;
  if (rgb16 && f.red_mask == 0x7C00 && f.green_mask == 0x3E0)
    swr.format565 = 0;
  else if (rgb16 && f.red_mask == 0xF800 && f.green_mask == 0x7E0)
    swr.format565 = 1;
  else
    return false;
  swr_install_screen_format(&gfx_screen_record);
  return true;
}

void window_for_mode() {
  // Full-screen the window is the whole mode, e.g. 640x480 gives {0, 0, 640, 480}; windowed it is
  // the window's current client area.
  if (gfx_screen_flags & GFX_CFG_FULLSCREEN) {
    app_window_rect = {0, 0, gfx_screen_width, gfx_screen_height};
  } else {
    plat_window_client_rect(&app_window_rect);
  }
}

bool build_display() {
  if (!swr_ok(plat_display_open(nullptr))) return false;
  swr.display_open = 1;
  // Each failure undoes only the steps already taken, in reverse, and clears the matching swr
  // fields.
  if (!swr_ok(plat_clipper_create(&swr.clipper))) {
    plat_display_close();
    swr.display_open = 0;
    return false;
  }
  if (!swr_ok(plat_clipper_set_window(swr.clipper))) {
    plat_clipper_release(swr.clipper);
    swr.clipper = nullptr;
    plat_display_close();
    swr.display_open = 0;
    return false;
  }
  const bool fullscreen = gfx_screen_flags & GFX_CFG_FULLSCREEN;
  uint32_t level = COOP_WINDOW;
  // GFX_CFG_KEEP_WINDOW adds the no-window-changes bit to the full-screen level.
  if (fullscreen)
    level = COOP_FULLSCREEN |
            ((gfx_screen_flags & GFX_CFG_KEEP_WINDOW) ? uint32_t{PLAT_COOP_NO_WINDOW_CHANGES} : 0u);
  bool ok = set_cooperative(level);
  if (ok && fullscreen) ok = swr_ok(plat_display_set_mode(gfx_screen_width, gfx_screen_height, 16, 0));
  if (ok) window_for_mode();
  if (ok) ok = swr_create_display_surfaces();
  if (ok && !fullscreen) ok = swr_ok(plat_surface_set_clipper(swr.pages.front, swr.clipper));
  // A failure after the display opened drops any pages and returns to the window level; the
  // display itself stays open for the caller to close.
  if (!ok) {
    display_pages_release(swr.pages);
    set_cooperative(COOP_WINDOW);
  }
  return ok;
}

void close_display() {
  if (swr.clipper) plat_clipper_release(swr.clipper);
  swr.clipper = nullptr;
  if (swr.display_open) plat_display_close();
  swr.display_open = 0;
  swr.coop_level = 0;
}

// ---- presentation and scene -------------------------------------------------------------------
int32_t set_state(int32_t id, int32_t value) {
  // Only the scene id is handled; any other id returns 0 and changes nothing. Entering 3-D holds
  // the target locked for the whole scene, and leaving it for 2-D or closed releases it.
  if (id != DRV_STATE_SCENE) return 0;
  const int32_t previous = scene_state;
  if (value == SCENE_3D && previous != SCENE_3D) swr_lock_target();
  if (previous == SCENE_3D && (value == SCENE_2D || value == SCENE_CLOSED)) swr_release_target();
  scene_state = value;
  return previous;
}

int32_t wait_vblank() { return plat_display_wait_vblank(); }

int32_t present() {
  // The drawing page must be unlocked before it is presented.
  swr_release_target();
  return display_pages_present(swr.pages, swr_ok);
}

void clip_changed(int32_t, int32_t, int32_t, int32_t) {}

// 0 when a page had been lost (its pixels are gone) or could not be restored, else 1.
int32_t restore_surfaces() {
  int32_t result = 1;
  for (sPlatSurface *p : {swr.pages.front, swr.pages.back, swr.pages.third}) {
    // Pages that do not report lost are skipped. A lost page sets 0 even when it is restored,
    // because its pixels are gone; the drawing page's lock is dropped first.
    if (!p || plat_surface_is_lost(p) != PLAT_ERR_SURFACE_LOST) continue;
    result = 0;
    if (p == swr_screen_page()) swr_release_target();
    swr_ok(plat_surface_restore(p));
  }
  return result;
}

void activate(int32_t suspending) {
  // Acts only when the running driver is suspended: with a separate card, or when a page other
  // than the first is shown, it flips back to the desktop page and records page 0.
  if (!swr.active || !suspending) return;
  if ((gfx_screen_flags & GFX_CFG_SEPARATE_CARD) || swr.pages.page_index) {
    swr_ok(plat_display_flip_to_desktop());
    swr.pages.page_index = 0;
  }
}

int32_t draw_to_front(int32_t front) {
  front = front ? 1 : 0;
  // Changing page drops the lock on the old one so the next swr_lock_target locks the new one.
  if (front != swr.pages.drawing_to_front) {
    swr_release_target();
    swr.pages.drawing_to_front = front;
  }
  return 1;
}

void install() {
  // The projection hook is saved and put back so it comes through swr_install_surfaces and
  // swr_install_draw2d as it was.
  void (*projection)(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t) = drv_projection_changed;
  drv_set_state = set_state;
  drv_wait_vblank = wait_vblank;
  drv_present = present;
  drv_clip_changed = clip_changed;
  drv_restore_surfaces = restore_surfaces;
  drv_activate = activate;
  drv_draw_to_front = draw_to_front;
  swr_install_surfaces();
  swr_install_draw2d();
  drv_projection_changed = projection;
}

void teardown() {
  // Only the driver parts of listed surfaces are destroyed; the sSurface records stay in
  // gfx_surface_list.
  if (gfx_surface_list)
    for (sListNode *n = gfx_surface_list->next; !list_is_head(n); n = n->next) {
      auto *s = reinterpret_cast<sSurface *>(n->data);
      if (s) swr_surface_destroy(s);
    }
  if (gfx_current_driver == descriptor && descriptor) descriptor->caps &= ~DESC_IN_USE;
  // The lock goes before the screen record and the pages, since it points into a page.
  swr_release_target();
  swr.pages.drawing_to_front = 0;
  swr_texture = nullptr;
  swr_surface_destroy(&gfx_screen_record);
  display_pages_release(swr.pages);
  set_cooperative(COOP_WINDOW);
  close_display();
  // Gives back the client rectangle that capture_desktop saved.
  app_window_rect = swr.saved_client_rect;
  swr.active = 0;
  scene_state = SCENE_CLOSED;
}

void capture_desktop() {
  sPlatDisplayMode m{};
  plat_display_desktop(&m);
  swr.desktop_width = m.width;
  swr.desktop_height = m.height;
  swr.desktop_bpp = static_cast<int32_t>(m.format.bits);
  plat_window_client_rect(&swr.saved_client_rect);
  app_window_rect = swr.saved_client_rect;
}

void free_descriptor() {
  if (!descriptor) return;
  if (descriptor->modes) {
    // Pops until the node after the head is the head again, that is until the list is empty.
    while (!list_is_head(descriptor->modes->next)) {
      auto *m = reinterpret_cast<sDisplayMode *>(list_pop_front(descriptor->modes));
      if (m) pool_free(m, sizeof(sDisplayMode));
    }
    list_destroy(descriptor->modes);
  }
  pool_free(descriptor, sizeof(sDriverDesc));
  descriptor = nullptr;
}

}  // namespace

// Every platform call goes through here, so swr.last_result always holds the latest result.
bool swr_ok(PlatResult r) {
  swr.last_result = r;
  return r == PLAT_OK;
}

sPlatSurface *swr_screen_page() { return swr.pages.drawing_to_front ? swr.pages.front : swr.pages.back; }

int swr_lock_target() {
  // A second call returns 1 without relocking. Otherwise it locks the whole of level 0 of
  // gfx_screen_surface write-only, and returns 0 when there is no target or the lock fails.
  if (swr_screen_locked) return 1;
  swr_draw_lock = {};
  swr_draw_lock.flags = LOCK_WHOLE_LEVEL | LOCK_WRITE_ONLY;
  if (gfx_screen_surface && drv_lock(gfx_screen_surface, &swr_draw_lock)) swr_screen_locked = 1;
  return swr_screen_locked;
}

void swr_release_target() {
  // A lock the driver marked LOCK_FAILED is not unlocked; the locked flag is cleared either way.
  if (swr_screen_locked && !(swr_draw_lock.flags & LOCK_FAILED)) drv_unlock(&swr_draw_lock);
  swr_screen_locked = 0;
}

void swr_register() {
  // Registers once, and only when a driver list exists. Modes are pushed to the front, so the list
  // runs from 320x200 to 1024x768; when the descriptor itself cannot be listed it is freed with
  // its modes.
  if (descriptor || !gfx_driver_list) return;
  descriptor = static_cast<sDriverDesc *>(pool_alloc_zeroed(sizeof(sDriverDesc)));
  if (!descriptor) return;
  descriptor->type = GFX_SCREEN_SOFTWARE;
  descriptor->name = descriptor_name;
  descriptor->caps = DESC_CAPS;
  descriptor->render_mask = RENDER_MASK;
  descriptor->filter_mask = FILTER_MASK;
  descriptor->modes = list_new();
  if (descriptor->modes)
    for (const sDisplayMode &m : mode_table) {
      auto *rec = static_cast<sDisplayMode *>(pool_alloc(sizeof(sDisplayMode)));
      if (!rec) continue;
      *rec = m;
      if (!list_push_front(reinterpret_cast<uintptr_t>(rec), descriptor->modes))
        pool_free(rec, sizeof(sDisplayMode));
    }
  if (!list_push_front(reinterpret_cast<uintptr_t>(descriptor), gfx_driver_list)) free_descriptor();
}

void swr_unregister() {
  if (!descriptor) return;
  if (gfx_driver_list) list_remove(reinterpret_cast<uintptr_t>(descriptor), gfx_driver_list);
  // Cleared first so the current driver never points at the freed descriptor.
  if (gfx_current_driver == descriptor) gfx_current_driver = nullptr;
  free_descriptor();
}

int swr_setup(sScreenConfig *config) {
  if (!config || !descriptor) return 0;
  capture_desktop();
  sScreenConfig &c = *config;
  // The request is kept for comparison: 0x0 becomes 640x480, and e.g. 800x600 at 32 bits gives
  // gfx_config_changed 2 because bpp is forced to 16; an unchanged 16-bit request gives 1.
  const sScreenConfig request = c;
  if (c.width == 0 || c.height == 0) c.width = 640, c.height = 480;
  // The widest target the rasteriser draws into in full.
  if (c.width < 1 || c.height < 1 || c.width > SWR_SPAN_MAX || c.height > PLAT_SURFACE_MAX_SIZE) return 0;
  // Without triple buffering or no-sysmem-back, no-sysmem-back is set; the hardware bit is always
  // cleared.
  if (!(c.flags & (GFX_CFG_TRIPLE | GFX_CFG_NO_SYSMEM_BACK))) c.flags |= GFX_CFG_NO_SYSMEM_BACK;
  c.flags &= ~GFX_CFG_HARDWARE;
  c.bpp = 16;
  // Render flags 0 mean all that RENDER_MASK allows; the driver's own flags are further cut by
  // gfx_render_enable.
  if (c.render_flags == 0) c.render_flags = RENDER_MASK;
  gfx_config_changed = (request.width != c.width || request.height != c.height || request.bpp != 16) ? 2 : 1;

  descriptor->caps |= DESC_IN_USE;
  gfx_current_driver = descriptor;
  gfx_screen_type = GFX_SCREEN_SOFTWARE;
  gfx_screen_flags = c.flags;
  gfx_screen_width = c.width;
  gfx_screen_height = c.height;
  gfx_screen_bpp = 16;
  gfx_driver_caps = descriptor->caps;
  gfx_render_mask = RENDER_MASK;
  gfx_filter_mask = FILTER_MASK;
  gfx_driver_min_filter = FILTER_MIP_NEAREST;
  gfx_driver_mag_filter = FILTER_NEAREST;
  gfx_render_flags = c.render_flags;
  gfx_render_effective = c.render_flags & RENDER_MASK;
  gfx_driver_render_flags = c.render_flags & RENDER_MASK & gfx_render_enable;
  gfx_mag_filter = c.mag_filter ? c.mag_filter : FILTER_NEAREST;
  gfx_min_filter = c.min_filter ? c.min_filter : FILTER_NEAREST;

  // On failure the display is closed and the in-use bit cleared, but the screen globals set above
  // stay as they are.
  if (!build_display()) {
    close_display();
    descriptor->caps &= ~DESC_IN_USE;
    return 0;
  }
  swr_texture = nullptr;
  install();
  swr_lock_target();
  swr_release_target();
  drv_set_shading(gfx_mag_filter, gfx_min_filter);
  swr.active = 1;
  scene_state = SCENE_CLOSED;

  // Surfaces made while no software part existed get one now, and their loader refills the pixels;
  // the loader's result is ignored.
  if (gfx_surface_list)
    for (sListNode *n = gfx_surface_list->next; !list_is_head(n); n = n->next) {
      auto *s = reinterpret_cast<sSurface *>(n->data);
      if (s && !s->driver_data && swr_surface_create(s) && s->loader) s->loader(s, s->loader_arg);
    }
  return 1;
}

int swr_config(sScreenConfig *config) {
  // The running config is taken before tidy-up. If the new one fails, the old one is retried and
  // gfx_config_changed is set to 0; 0 is returned only when both fail, leaving the null driver
  // installed.
  sScreenConfig saved;
  gfx_get_config(&saved);
  swr_tidyup();
  null_install();
  if (swr_setup(config)) return 1;
  null_install();
  if (!swr_setup(&saved)) return 0;
  gfx_config_changed = 0;
  return 1;
}

void swr_tidyup() {
  // Does nothing unless the driver is active or the display open, so repeated calls make no
  // further change.
  if (!swr.active && !swr.display_open) return;
  teardown();
}
