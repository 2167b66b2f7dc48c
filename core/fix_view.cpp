// Fixed-point maths: the distance test against a view's camera (positions in renderer units).
#include "core/fix.h"
#include "core/fix_local.h"
#include "core/view.h"

int fix_in_camera_box_xz(const sVector *position, int view, int32_t d) {
  // Only views 0 and 1 have a camera.
  if (view < 0 || view > 1) return 0;
  sVector p = {fixw::sar(position->x, 3), fixw::sar(position->y, 3), fixw::sar(position->z, 3)};
  return fix_in_box_xz(&p, &view_camera_pos[view], d);
}
