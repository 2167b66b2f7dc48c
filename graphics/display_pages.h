// The display pages both display drivers (Direct3D and software) make on the display stand-in:
// front, back and the third page of triple buffering, how a frame is shown on them, and the reset
// of the screen surface record for a new display.
#pragma once
#include <cstdint>

#include "platform/plat_display.h"

struct sDisplayPages {
  sPlatSurface *front, *back, *third;
  int present_mode;      // 0 flip, 1 copy into the window, 2 onto the primary, 3 via the third page
  int page_index;        // toggled by each flip
  int drawing_to_front;  // drv_draw_to_front made the front page the target
};

// The driver's result check: stores a platform result as its last result; true when it is PLAT_OK.
using DisplayResultCheck = bool (*)(PlatResult r);

// Releases a page (if any) and clears the pointer.
void display_page_release(sPlatSurface *&page);
// Releases the three pages; a flipping chain's back page belongs to the chain.
void display_pages_release(sDisplayPages &pages);
// Makes the pages for gfx_screen_width x gfx_screen_height and gfx_screen_flags: a flipping chain
// in full screen (with a third page when triple buffering), else a primary page and a back page in
// system memory, then in video memory. `device_caps` is added to the pages the driver draws into.
// Sets the present mode, the page index and gfx_page_flipping; false (no pages) when none can be
// made.
bool display_pages_make(sDisplayPages &pages, uint32_t device_caps, DisplayResultCheck ok);
// Shows the frame by the present mode; returns the page index after a flip, 0 after a copy. While
// drawing to the front page it only waits for the vertical blank.
int32_t display_pages_present(sDisplayPages &pages, DisplayResultCheck ok);
// Empties the screen surface record for the current screen size (default palette, its lock list
// kept but emptied, no driver part) and points gfx_screen_surface at it.
void display_reset_screen_record();
