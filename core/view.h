// View projection and frustum: the screen centre, the projection scale and the clip planes
// that the renderer projects with.
#pragma once

// Stores the screen centre and recomputes the side planes.
void fix_set_view_centre(int cx, int cy);
// Selects the projection for the field-of-view factor and recomputes the planes.
void fix_set_view_scale(float factor);
