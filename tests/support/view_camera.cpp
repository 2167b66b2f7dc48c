/*
 * Builds a level look-at rotation in fixed point scaled by 4096 and hands it, with the position,
 * to the renderer's view 0.
 */
#include "tests/support/view_camera.h"

#include <cmath>
#include <cstdint>

#include "graphics/render.h"

void view_look_at(const sVector &pos, const sVector &target) {
  double f[3] = {double(target.x) - pos.x, double(target.y) - pos.y, double(target.z) - pos.z};
  const double fl = std::sqrt(f[0] * f[0] + f[1] * f[1] + f[2] * f[2]);
  for (double &c : f) c /= fl;
  // Right is forward turned about the vertical axis, with no y part; target must not equal pos or
  // lie straight above or below it, or rl is zero.
  double r[3] = {f[2], 0, -f[0]};
  const double rl = std::sqrt(r[0] * r[0] + r[2] * r[2]);
  for (double &c : r) c /= rl;
  const double u[3] = {f[1] * r[2] - f[2] * r[1], f[2] * r[0] - f[0] * r[2], f[0] * r[1] - f[1] * r[0]};
  sMatrix m{};
  for (int k = 0; k < 3; k++) {
    // Rows are right, up and forward; looking along +z gives rows (4096,0,0), (0,4096,0),
    // (0,0,4096).
    m.m[k] = static_cast<int32_t>(std::lround(r[k] * 4096));
    m.m[3 + k] = static_cast<int32_t>(std::lround(u[k] * 4096));
    m.m[6 + k] = static_cast<int32_t>(std::lround(f[k] * 4096));
  }
  set_view_camera(0, &pos, &m);
}
