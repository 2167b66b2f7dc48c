// Frame rendering and the draw lists: a whole frame drawn from the draw lists with the view
// camera, or a custom frame drawn by render_custom_hook; both end with render_overlay_hook.
#pragma once

// Renders the 3-D scene of the current state, then the overlay.
void render_frame();
// Renders through render_custom_hook, then the overlay.
void render_custom_frame();
// Start-up of the scene renderer: empty draw lists.
void reset_draw_lists();
