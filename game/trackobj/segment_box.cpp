// The segment-against-box test of the obstacle and tank collisions (all in the box's frame).
#include <algorithm>

#include "core/base/wrap.h"
#include "game/trackobj/obstacle.h"
#include "game/waypoint.h"

// Tests a segment against an axis-aligned box. A start inside the box returns 2 with hit set to
// the start and the normal left untouched. Otherwise, for each axis where the start lies outside,
// t is the distance to the near plane along the normalised direction, which the >> 12 below
// undoes; the largest t picks the face. The test fails when t is negative, when the hit lies over
// 2 units outside the box, or when the segment is shorter than t. For example, start (-100, 0, 0),
// end (100, 0, 0) and a box of -10..10 give t 90, hit (-10, 0, 0) and normal (-4096, 0, 0).
int segment_box_intersect(const sVector *start, const sVector *end, const sVector *min, const sVector *max,
                          sVector *hit, sVector *normal) {
  sVector d{wrap::sub(end->x, start->x), wrap::sub(end->y, start->y), wrap::sub(end->z, start->z)};
  fix_normalise(&d);
  const int32_t s[3] = {start->x, start->y, start->z};
  const int32_t lo[3] = {min->x, min->y, min->z}, hi[3] = {max->x, max->y, max->z};
  const int32_t dd[3] = {d.x, d.y, d.z};
  int side[3];  // -1 low plane, +1 high plane, 0 inside
  bool inside = true;
  for (int i = 0; i < 3; i++) {
    side[i] = s[i] < lo[i] ? -1 : s[i] > hi[i] ? 1 : 0;
    if (side[i]) inside = false;
  }
  if (inside) {
    *hit = *start;
    return 2;
  }
  int32_t best = INT32_MIN;
  int axis = 0;
  for (int i = 0; i < 3; i++) {
    int32_t t = -4096;
    if (side[i] && dd[i]) {
      const int64_t plane = side[i] < 0 ? lo[i] : hi[i];
      const int64_t q = ((plane - s[i]) * 4096) / dd[i];
      t = static_cast<int32_t>(std::clamp<int64_t>(q, INT32_MIN, INT32_MAX));
    }
    if (t > best) best = t, axis = i;
  }
  if (best < 0) return 0;
  int32_t h[3];
  for (int i = 0; i < 3; i++) {
    h[i] = static_cast<int32_t>(s[i] + ((int64_t{dd[i]} * best) >> 12));
    if (int64_t{h[i]} < int64_t{lo[i]} - 2 || int64_t{h[i]} > int64_t{hi[i]} + 2)
      return 0;  // a box may reach the int limits
  }
  const sVector seg{wrap::sub(end->x, start->x), wrap::sub(end->y, start->y), wrap::sub(end->z, start->z)};
  if (waypoint_approx_length(&seg) < best) return 0;
  *hit = {h[0], h[1], h[2]};
  int32_t nv[3] = {0, 0, 0};
  nv[axis] = side[axis] < 0 ? -4096 : 4096;
  *normal = {nv[0], nv[1], nv[2]};
  return 1;
}
