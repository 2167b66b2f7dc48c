// Frame rendering and the draw lists: a whole frame drawn from the draw lists with the view
// camera, or a custom frame drawn by render_custom_hook; both end with render_overlay_hook.
#pragma once
#include "core/fix.h"

// Renders the 3-D scene of the current state, then the overlay.
void render_frame();
// Renders through render_custom_hook, then the overlay.
void render_custom_frame();
// Start-up of the scene renderer: empty draw lists.
void reset_draw_lists();

// Per view (0 and 1): the camera position in renderer units (world units >> 3).
extern sVector view_camera_pos[2];
