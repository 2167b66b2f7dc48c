// Test support: the recording driver's screen.
#include "tests/support/rec_screen.h"

#include "core/view.h"
#include "graphics/gfx.h"
#include "tests/support/memdrv.h"
#include "tests/support/recdrv.h"

// Installs the recording driver after fixing the memory driver's surface format and layout, so
// every surface made from now on uses them.
void rec_screen_driver() {
  memdrv_format = 16;
  memdrv_layout = {0, 0, 11, 5, 5, 6, 0, 5};
  recdrv_install();
}

void rec_screen_install(const sRecScreen &screen) {
  gfx_default_palette();
  gfx_surface_list_init();
  gfx_driver_caps = screen.driver_caps;
  // A zero or negative side leaves the size and the viewport untouched, so 0 x 0 keeps whatever
  // the caller had set.
  const bool sized = screen.width > 0 && screen.height > 0;
  if (sized) {
    gfx_screen_width = screen.width;
    gfx_screen_height = screen.height;
  }
  rec_screen_driver();
  // Runs after rec_screen_driver so the driver is already in place; for 640 x 480 the viewport
  // spans x 0..639 and y 0..479.
  if (sized) fix_set_viewport(0, screen.width - 1, 0, screen.height - 1);
}
