// View projection and frustum: the viewport, the screen centre, the projection scale derived
// from the field-of-view factor, and the four side planes of the view, recomputed whenever one
// of them changes. The shell and the screen API set them; the renderer projects and clips with them.
#pragma once
#include <cstdint>

#include "core/fix.h"

// The near distance of the projection in world units: nearer points are clipped.
constexpr int32_t VIEW_NEAR_DISTANCE = 256;

// The viewport in quarter pixels: {left x 4, top x 4, right x 4 + 3, bottom x 4 + 3}.
struct sViewport {
  int left, top, right, bottom;
};
// The screen centre in pixels and in quarter pixels (the middle of the centre pixel).
struct sViewCentre {
  int32_t x, y;
  int32_t x4, y4;
};
// One side of the view frustum: the direction of its edge ray and its inward normal (4.12).
struct sFrustumSide {
  sVector edge;
  sVector normal;
};
struct sViewFrustum {
  sFrustumSide left, right, top, bottom;
};
// A vertex of the two stand-alone projectors.
struct sProjVertex {
  uint32_t stamp;  // frame stamp (left to the caller)
  sVector model;   // position in the current stack matrix's object space
  sVector camera;  // camera-space position (12 fraction bits)
  int32_t sx, sy;  // screen position in quarter pixels
  int32_t depth;   // camera z >> 9 (world units)
  uint32_t flags;  // 1 near, 2 x outside, 4 y outside, 8 far
};
using view_projector_fn = void (*)(sProjVertex *vertex);

// ---- cameras ---------------------------------------------------------------------------------
// The renderer keeps one camera per view (set by set_view_camera); the maths' camera tests read it.
constexpr int RENDER_VIEWS = 2;
// Per view (0 and 1): the camera position in renderer units (world units >> 3).
extern sVector view_camera_pos[RENDER_VIEWS];

// ---- projection state ------------------------------------------------------------------------
extern sViewport view_viewport;
extern sViewCentre view_centre;
extern int32_t view_depth_scale;          // S: the field-of-view factor x 1024.8, truncated
extern int32_t view_depth_scale2;         // the factor x 256.2, truncated
extern int32_t view_project_shift;        // the shift projector's shift (k + 10)
extern int32_t view_size_class;           // the divide projector's size class 0..5
extern view_projector_fn view_projector;  // fix_project_shift or fix_project_div
extern sViewFrustum view_frustum;
// Near and far distances of the projection (world units), handed to the driver with the viewport.
extern int view_near_dist, view_far_dist;

// Stores the screen centre and recomputes the side planes.
void fix_set_view_centre(int cx, int cy);
// Selects the projection for the field-of-view factor and recomputes the planes.
void fix_set_view_scale(float factor);
// Stores the viewport (pixels, inclusive), recomputes the planes and tells the graphics driver.
void fix_set_viewport(int left, int right, int top, int bottom);
// Recompute the left/right and the top/bottom planes.
void fix_view_planes_x();
void fix_view_planes_y();
// Project one vertex through the current stack matrix and set its flags; the first divides by
// z / S, the second shifts z right by the projector's shift.
void fix_project_div(sProjVertex *vertex);
void fix_project_shift(sProjVertex *vertex);

// ---- projection of camera-space points (the renderer's form) ---------------------------------
// The divisor of a camera-space depth: z / S truncated toward zero, never 0 (a point at or
// behind the camera would otherwise divide by zero).
int32_t view_depth_divisor(int32_t z);
// Screen x and y in quarter pixels of a camera-space coordinate with the divisor of its depth:
// centre + x / divisor and centre - y / divisor (truncated; wraps in 32 bits).
int32_t view_screen_x(int32_t x, int32_t divisor);
int32_t view_screen_y(int32_t y, int32_t divisor);
