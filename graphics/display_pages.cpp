// The display pages shared by the Direct3D and software drivers: making them, showing a frame and
// the screen surface record's reset.
#include "graphics/display_pages.h"

#include "core/base/list.h"
#include "core/shell/app.h"
#include "graphics/gfx.h"
#include "graphics/surface.h"

namespace {

// Makes one page of the current screen size with the given capabilities. A flipping page asks for
// one back page attached to it, which display_pages_make then fetches with
// plat_surface_get_attached. The platform result goes through the driver's check, so a failure
// becomes the driver's last result.
bool make_page(uint32_t caps, sPlatSurface **out, DisplayResultCheck ok) {
  sPlatSurfaceDesc d{};
  d.caps = caps;
  d.width = gfx_screen_width;
  d.height = gfx_screen_height;
  if (caps & PLAT_SURF_FLIP) d.back_count = 1;
  return ok(plat_surface_create(&d, out));
}

}  // namespace

// A null page is only cleared, so repeated calls on the same pointer do nothing more.
void display_page_release(sPlatSurface *&page) {
  if (page) plat_surface_release(page);
  page = nullptr;
}

void display_pages_release(sDisplayPages &pages) {
  // In mode 0 the back page is the chain's attached page, and in mode 3 the third page is. Each is
  // cleared here rather than released, and the front release below frees the whole chain.
  if (pages.present_mode == 0) pages.back = nullptr;
  if (pages.present_mode == 3) pages.third = nullptr;
  display_page_release(pages.back);
  display_page_release(pages.third);
  display_page_release(pages.front);
}

// Routes are tried in order. First a full-screen flipping chain in video memory. Then, unless
// GFX_CFG_NO_SYSMEM_BACK is set, a primary with a system-memory back page. Then, unless triple
// buffering is asked for, a primary with a video-memory back page. Example: windowed with neither
// flag takes the second route, gets mode 2, and is turned into mode 1 below.
bool display_pages_make(sDisplayPages &pages, uint32_t device_caps, DisplayResultCheck ok) {
  const bool fullscreen = gfx_screen_flags & GFX_CFG_FULLSCREEN;
  bool chain = false;
  if (fullscreen &&
      make_page(PLAT_SURF_PRIMARY | PLAT_SURF_FLIP | PLAT_SURF_COMPLEX | device_caps | PLAT_SURF_VIDEO_MEMORY,
                &pages.front, ok)) {
    sPlatSurface *attached = nullptr;
    chain = ok(plat_surface_get_attached(pages.front, PLAT_SURF_BACK, &attached));
    // With triple buffering the chain's attached page becomes the third page. The driver draws
    // into a separate off-screen back page in system memory, and mode 3 presents by copying onto
    // the third page and flipping.
    if (chain && (gfx_screen_flags & GFX_CFG_TRIPLE)) {
      pages.third = attached;
      if (make_page(PLAT_SURF_OFFSCREEN | device_caps | PLAT_SURF_SYSTEM_MEMORY, &pages.back, ok)) {
        pages.present_mode = 3;
      } else {
        // The attached page belongs to the chain, so it is only forgotten; the front release below
        // frees it.
        pages.third = nullptr;
        chain = false;
      }
    } else if (chain) {
      pages.back = attached;
      pages.present_mode = 0;
    }
    if (!chain) display_page_release(pages.front);
  }
  if (!chain) {
    bool made = false;
    if (!(gfx_screen_flags & GFX_CFG_NO_SYSMEM_BACK)) {
      made = make_page(PLAT_SURF_PRIMARY, &pages.front, ok) &&
             make_page(PLAT_SURF_OFFSCREEN | device_caps | PLAT_SURF_SYSTEM_MEMORY, &pages.back, ok);
      // Both pointers are released so that a half-made pair (front made, back failed) leaves
      // nothing behind for the next route.
      if (!made) display_page_release(pages.back), display_page_release(pages.front);
    }
    if (!made && !(gfx_screen_flags & GFX_CFG_TRIPLE)) {
      made = make_page(PLAT_SURF_PRIMARY, &pages.front, ok) &&
             make_page(PLAT_SURF_OFFSCREEN | device_caps | PLAT_SURF_VIDEO_MEMORY, &pages.back, ok);
      if (!made) display_page_release(pages.back), display_page_release(pages.front);
    }
    if (!made) return false;
    pages.present_mode = 2;
  }
  // Outside full screen the primary is the whole desktop, so mode 1 copies only into the window
  // rectangle.
  if (pages.present_mode == 2 && !fullscreen) pages.present_mode = 1;
  pages.page_index = 0;
  // Only mode 0 counts as page flipping. Mode 3 flips too, but the driver never draws into a page
  // of the chain.
  gfx_page_flipping = pages.present_mode == 0 ? 1 : 0;
  return true;
}

int32_t display_pages_present(sDisplayPages &pages, DisplayResultCheck ok) {
  // The frame is already on the front page, so nothing is copied and the page index stays as it
  // is.
  if (pages.drawing_to_front) {
    plat_display_wait_vblank();
    return pages.page_index;
  }
  switch (pages.present_mode) {
    case 0:
      ok(plat_surface_flip(pages.front, PLAT_FLIP_WAIT));
      pages.page_index ^= 1;
      return pages.page_index;
    case 1: {
      sPlatRect r = app_window_rect;
      ok(plat_surface_blt(pages.front, &r, pages.back, nullptr, PLAT_BLT_WAIT, 0));
      return 0;
    }
    case 2: ok(plat_surface_blt(pages.front, nullptr, pages.back, nullptr, PLAT_BLT_WAIT, 0)); return 0;
    default:
      // The back page is copied onto the chain's third page and then flipped. The index toggles,
      // but 0 is returned as for the copy modes.
      ok(plat_surface_blt(pages.third, nullptr, pages.back, nullptr, PLAT_BLT_WAIT, 0));
      ok(plat_surface_flip(pages.front, PLAT_FLIP_WAIT));
      pages.page_index ^= 1;
      return 0;
  }
}

void display_reset_screen_record() {
  // The existing lock list is kept because the assignment below resets every field. If there is
  // none and list_new gives null, the record keeps a null list.
  sList *locks = gfx_screen_record.locks ? gfx_screen_record.locks : list_new();
  if (locks) list_clear(locks);
  gfx_screen_record = sSurface{};
  gfx_screen_record.width = static_cast<uint16_t>(gfx_screen_width);
  gfx_screen_record.height = static_cast<uint16_t>(gfx_screen_height);
  gfx_screen_record.palette = &gfx_default_palette_record;
  gfx_screen_record.locks = locks;
  gfx_screen_surface = &gfx_screen_record;
}
