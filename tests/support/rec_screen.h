// Test support: the screen that tests and fuzz targets draw on without a display: the default
// palette, the surface list and the recording driver on 16-bit 5-6-5 surfaces, at 640 x 480 with
// the whole screen as the viewport. What else a caller's screen needs (screen and render flags,
// the view's distances, scale and centre) it sets before the call: the viewport passes the view's
// near and far distances to the driver, and installing the driver reads the scene state.
#pragma once
#include <cstdint>

struct sRecScreen {
  uint32_t driver_caps = 0;  // given to gfx_driver_caps
  // The screen's size; the viewport covers it. 0 x 0 leaves the size and the viewport as they are.
  int32_t width = 640, height = 480;
};

// The recording driver (recdrv_install) creating 16-bit 5-6-5 surfaces from now on.
void rec_screen_driver();
// gfx_default_palette, gfx_surface_list_init, the driver's caps and the screen's size, then
// rec_screen_driver and the viewport.
void rec_screen_install(const sRecScreen &screen = {});
