// Private to the software driver's files (graphics/swr_*.cpp): the display state, the per-surface
// driver part (a display page, or one memory buffer per mip level) and the calls between the parts.
#pragma once
#include <cstdint>

#include "graphics/display_pages.h"
#include "graphics/gfx.h"
#include "graphics/surface.h"
#include "platform/plat_display.h"

constexpr int SWR_MAX_LEVELS = 17;  // levels 0..16

// The driver part of a surface: the display page of the screen surface, else the level buffers,
// each (width >> level) x (height >> level) pixels, at least 1 x 1, two bytes a pixel.
struct sSwrSurface {
  sSurfaceDriverHead head;  // first: the span routines of the screen's format
  int display;              // 1 for the screen surface: level 0 is a display page
  int levels;
  uint16_t *level[SWR_MAX_LEVELS];
  int32_t width[SWR_MAX_LEVELS], height[SWR_MAX_LEVELS];
};

// ---- driver state -----------------------------------------------------------------------------
struct sSwrState {
  int display_open;  // the display stand-in is open
  sPlatClipper *clipper;
  sDisplayPages pages;
  int format565;        // the back page is 5-6-5 (else 5-5-5)
  uint32_t coop_level;  // 0 none, 8 in a window, 0x53 / 0x57 full screen
  int active;           // from a successful set-up to tidy-up
  int32_t desktop_width, desktop_height, desktop_bpp;
  sPlatRect saved_client_rect;
  PlatResult last_result;
};
extern sSwrState swr;

// A rectangle from 64-bit corners, cut to a range that holds every surface, so that wild
// arguments never overflow on their way to the clipping.
inline sRect swr_rect(int64_t x, int64_t y, int64_t w, int64_t h) {
  auto cut = [](int64_t v) { return v < -1 ? int64_t{-1} : v > 65536 ? int64_t{65536} : v; };
  const int64_t x0 = cut(x), y0 = cut(y), x1 = cut(x + w), y1 = cut(y + h);
  return {static_cast<int32_t>(x0), static_cast<int32_t>(y0), static_cast<int32_t>(x1 - x0),
          static_cast<int32_t>(y1 - y0)};
}

inline sSwrSurface *swr_part(const sSurface *s) {
  return s ? static_cast<sSwrSurface *>(s->driver_data) : nullptr;
}
// Stores a platform result as the last result; true when it is PLAT_OK.
bool swr_ok(PlatResult r);
// The display page the screen surface draws into (the back page, or the front one while drawing
// to the front).
sPlatSurface *swr_screen_page();

// The draw target's lock (swr_draw_lock): taken by the first operation that draws, released at
// scene changes, presentation, draw-target changes, fills of display pages and locks of them.
int swr_lock_target();
void swr_release_target();

// Surfaces, locks, blits, palettes and textures (swr_surface.cpp).
void swr_install_surfaces();
int32_t swr_surface_create(sSurface *s);
void swr_surface_destroy(sSurface *s);
void swr_reset_screen_surface();
// Format code 16, layout, pack/unpack pair and span routines of the screen's format.
void swr_install_screen_format(sSurface *s);
uint32_t swr_pack_555(const sSurface *s, const sColour *c);
void swr_unpack_555(const sSurface *s, uint32_t v, sColour *out);
uint32_t swr_pack_565(const sSurface *s, const sColour *c);
void swr_unpack_565(const sSurface *s, uint32_t v, sColour *out);

// 2-D drawing and render state (swr_draw2d.cpp).
void swr_install_draw2d();
