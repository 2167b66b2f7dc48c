// View projection and frustum: the projection state, its setters, the side planes found by
// bisection, and the two stand-alone vertex projectors.
#include "core/view.h"

#include <cmath>

#include "core/fix_local.h"
#include "graphics/drv.h"

// ---- projection state ------------------------------------------------------------------------
sViewport view_viewport = {0, 0, 640 * 4 - 1, 480 * 4 - 1};  // quarter pixels, inclusive
sViewCentre view_centre = {320, 240, 320 * 4 + 2, 240 * 4 + 2};
int32_t view_depth_scale = 2049;  // S, for the factor 2.0
int32_t view_depth_scale2 = 512;  // the second scale
int32_t view_project_shift = 11;  // shift projector: k + 10
int32_t view_size_class = 0;      // divide projector's size class
view_projector_fn view_projector = fix_project_shift;
sViewFrustum view_frustum;
int view_near_dist = VIEW_NEAR_DISTANCE;
int view_far_dist = 0;  // set by gfx_set_far

namespace {

// Largest slope magnitude searched (in units of 2^-24).
constexpr int32_t SLOPE_BOUND = 0x2000000;

// The quarter-pixel position of slope t (units of 2^-24) relative to the centre.
int32_t slope_offset(int32_t t) {
  int32_t step = static_cast<int32_t>((1 << 24) / (view_depth_scale > 0 ? view_depth_scale : 1));
  if (step == 0) step = 1;
  return fixw::div(t, step);
}

// Bisection of the slope whose projection lands on an edge: toward positive offsets when
// sign is 1, negative when -1. centre and edge are quarter pixels along the axis in which the
// offset grows with the slope.
int32_t find_slope(int32_t centre, int32_t edge, int sign) {
  int32_t lo = 0, hi = sign > 0 ? SLOPE_BOUND : -SLOPE_BOUND;
  int32_t accepted = 0, position = centre;
  for (int step = 0; step < 32; step++) {
    if (sign > 0 ? position >= edge : position <= edge) break;
    int32_t t = static_cast<int32_t>((static_cast<int64_t>(lo) + hi) / 2);
    int32_t x = fixw::add(centre, slope_offset(t));
    if (sign > 0 ? x > edge : x < edge) {
      hi = t;
    } else {
      lo = t;
      accepted = t;
      position = x;
    }
  }
  return accepted >> 12;
}

// The edge direction of a slope s (4.12): (s, 1) scaled to unit length, as (across, depth).
void edge_direction(int32_t s, int32_t *across, int32_t *depth) {
  float length = std::sqrt(static_cast<float>(static_cast<int64_t>(s) * s + (1 << 24)));
  *across = static_cast<int32_t>(static_cast<float>(s * 4096) / length);
  *depth = static_cast<int32_t>(16777216.0f / length);
}

// Flags of a projected vertex against the near and far limits and the viewport.
void project_flags(sProjVertex *v, int32_t divisor) {
  v->flags = 0;
  v->depth = v->camera.z >> 9;
  if (v->camera.z < fixw::shl(view_near_dist, 9)) {
    v->flags = 1;
    return;
  }
  if (view_far_dist > 0 && v->camera.z > fixw::shl(view_far_dist, 9)) v->flags |= 8;
  v->sx = view_screen_x(v->camera.x, divisor);
  v->sy = view_screen_y(v->camera.y, divisor);
  if (v->sx < view_viewport.left || v->sx > view_viewport.right) v->flags |= 2;
  if (v->sy < view_viewport.top || v->sy > view_viewport.bottom) v->flags |= 4;
}

// The model position through the current stack matrix, with its 12 extra fraction bits.
void to_camera(sProjVertex *v) {
  const sMatrix *m = fix_mat_current;
  const sVector &p = v->model;
  v->camera = {fixw::add(fixw::dot(p.x, p.y, p.z, m->m[0], m->m[3], m->m[6]), m->trans.x),
               fixw::add(fixw::dot(p.x, p.y, p.z, m->m[1], m->m[4], m->m[7]), m->trans.y),
               fixw::add(fixw::dot(p.x, p.y, p.z, m->m[2], m->m[5], m->m[8]), m->trans.z)};
}

}  // namespace

void fix_view_planes_x() {
  int32_t right = find_slope(view_centre.x4, view_viewport.right, 1);
  int32_t left = find_slope(view_centre.x4, view_viewport.left, -1);
  int32_t rx, rz, lx, lz;
  edge_direction(right, &rx, &rz);
  edge_direction(left, &lx, &lz);
  view_frustum.right = {{rx, 0, rz}, {-rz, 0, rx}};
  view_frustum.left = {{lx, 0, lz}, {lz, 0, -lx}};
}

void fix_view_planes_y() {
  // Screen y grows downward while camera y grows upward: the top edge has the positive slope.
  // Searched on the negated screen y, where the offset grows with the slope.
  int32_t top = find_slope(-view_centre.y4, -view_viewport.top, 1);
  int32_t bottom = find_slope(-view_centre.y4, -view_viewport.bottom, -1);
  int32_t ty, tz, by, bz;
  edge_direction(top, &ty, &tz);
  edge_direction(bottom, &by, &bz);
  view_frustum.top = {{0, ty, tz}, {0, -tz, ty}};
  view_frustum.bottom = {{0, by, bz}, {0, bz, -by}};
}

void fix_set_view_centre(int cx, int cy) {
  view_centre = {cx, cy, fixw::add(fixw::mul(cx, 4), 2), fixw::add(fixw::mul(cy, 4), 2)};
  fix_view_planes_x();
  fix_view_planes_y();
}

void fix_set_view_scale(float factor) {
  int32_t n = static_cast<int32_t>(factor);
  int32_t k = fix_log2(n);
  if (std::fabs(factor - static_cast<float>(1 << (k & 31))) < 0.01f) {
    view_projector = fix_project_shift;
    view_project_shift = k + 10;
  } else {
    view_projector = fix_project_div;
    int32_t g = static_cast<int32_t>(factor + 0.5f);
    view_size_class = g < 2 ? 0 : g < 3 ? 1 : g < 6 ? 2 : g < 12 ? 3 : g < 24 ? 4 : 5;
  }
  view_depth_scale = static_cast<int32_t>(factor * 1024.8);
  view_depth_scale2 = static_cast<int32_t>(factor * 256.2);
  fix_view_planes_x();
  fix_view_planes_y();
}

void fix_set_viewport(int left, int right, int top, int bottom) {
  view_viewport = {fixw::mul(left, 4), fixw::mul(top, 4), fixw::add(fixw::mul(right, 4), 3),
                   fixw::add(fixw::mul(bottom, 4), 3)};
  fix_view_planes_x();
  fix_view_planes_y();
  drv_projection_changed(view_viewport.left, view_viewport.top, view_viewport.right, view_viewport.bottom,
                         view_near_dist, view_far_dist);
}

void fix_project_div(sProjVertex *vertex) {
  to_camera(vertex);
  project_flags(vertex, view_depth_divisor(vertex->camera.z));
}

void fix_project_shift(sProjVertex *vertex) {
  to_camera(vertex);
  int32_t divisor = vertex->camera.z >> fixw::shift_count(view_project_shift);
  project_flags(vertex, divisor != 0 ? divisor : 1);
}

int32_t view_depth_divisor(int32_t z) {
  int32_t q = fixw::div(z, view_depth_scale != 0 ? view_depth_scale : 1);
  return q != 0 ? q : 1;
}

int32_t view_screen_x(int32_t x, int32_t divisor) { return fixw::add(view_centre.x4, fixw::div(x, divisor)); }

int32_t view_screen_y(int32_t y, int32_t divisor) { return fixw::sub(view_centre.y4, fixw::div(y, divisor)); }
