// PENDING(projection): the view projection and frustum arrive with the scene renderer; until
// then the centre and scale are accepted and nothing is projected, and fix_set_viewport stores
// the viewport in quarter pixels and tells the driver without computing the frustum planes (the
// near distance stays 0).
#include "core/view.h"
#include "graphics/drv.h"

sViewport view_viewport = {0, 0, 640 * 4 - 1, 480 * 4 - 1};
int view_near_dist = 0;
int view_far_dist = 0;

void fix_set_view_centre(int, int) {}
void fix_set_view_scale(float) {}

void fix_set_viewport(int left, int right, int top, int bottom) {
  view_viewport = {left * 4, top * 4, right * 4 + 3, bottom * 4 + 3};
  drv_projection_changed(view_viewport.left, view_viewport.top, view_viewport.right, view_viewport.bottom,
                         view_near_dist, view_far_dist);
}
