// Private to the display and the 3-D device: what a surface, palette and clipper hold, so that the
// rasteriser can draw straight into pages and read textures. Not for use outside platform/.
#pragma once
#include <cstdint>

#include "platform/plat_display.h"

struct sPlatPalette {
  sPlatPaletteEntry entries[256];
  int32_t refs;  // the creator's reference plus one per surface it is attached to
};

struct sPlatClipper {
  int32_t window;  // 1 once bound to the game window
  int32_t refs;    // the creator's reference plus one per surface it is attached to
};

struct sPlatSurface {
  uint32_t caps;  // PLAT_SURF_*, with FRONT/BACK as they stand
  int32_t width, height;
  sPlatPixelFormat format;
  int32_t bytes_per_pixel;  // 1 or 2
  int32_t pitch;            // bytes per row
  uint8_t *pixels;          // width x height pixels; swapped between the pages of a flip chain
  int32_t has_key;
  sPlatColourKey key;
  sPlatPalette *palette;  // 8-bit surfaces only
  sPlatClipper *clipper;  // primary only
  sPlatSurface *next;     // the back page of a front page, or the next mip level
  sPlatSurface *head;     // the chain head that owns this surface (null: it owns itself)
  sPlatSurface *zbuffer;  // the z-buffer attached to this page
  sPlatSurface *z_owner;  // for a z-buffer: the page it is attached to
  int32_t lost;
  int32_t locked;
  uint32_t version;      // bumped by every change of the pixels (texture caches compare it)
  uint32_t video_bytes;  // bytes counted against video memory
  int32_t mip_level;     // 0 for level 0
};

// Marks the surface's pixels changed; presents them when it is the primary.
void plat_surface_changed(sPlatSurface *surface);

// The device's hook, called by the display just before a surface is freed, so that devices and
// texture handles forget it.
void plat_device_forget_surface(sPlatSurface *surface);

// Presentation (plat_present.cpp, the one file of the display that speaks to SDL).
// Shows the region of a page in the window, scaled with its aspect kept; nothing without a
// window under a real video driver. changed is 0 only when the page holds the very pixels it held
// at the last call (a blit of the same picture again): the window then keeps what it shows.
void plat_present(const sPlatSurface *page, const sPlatRect *region, int changed);
// Puts the window into full screen on the desktop (1) or back into a window (0).
void plat_present_fullscreen(int on);
// Frees the streaming texture (the display's last close).
void plat_present_shutdown();
