// View projection and frustum: the screen centre, the projection scale and the clip planes
// that the renderer projects with.
#pragma once

// Stores the screen centre and recomputes the side planes.
void fix_set_view_centre(int cx, int cy);
// Selects the projection for the field-of-view factor and recomputes the planes.
void fix_set_view_scale(float factor);

// The viewport in quarter pixels: {left x 4, top x 4, right x 4 + 3, bottom x 4 + 3}.
struct sViewport {
  int left, top, right, bottom;
};
extern sViewport view_viewport;
// Near and far distances of the projection, handed to the driver with the viewport.
extern int view_near_dist, view_far_dist;
// Stores the viewport (pixels, inclusive), recomputes the planes and tells the graphics driver.
void fix_set_viewport(int left, int right, int top, int bottom);
