// The tank as force feedback reads it.
#include "tanks/feedback_tank.h"

#include "tanks/tank_internal.h"

namespace {
sFeedbackTank test_tank;
int test_tank_set = 0;
}  // namespace

int feedback_tank_read(uint32_t id, sFeedbackTank *out) {
  if (!out) return 0;
  if (test_tank_set) {
    *out = test_tank;
    return 1;
  }
  // Only objects of the Tank class or its subclasses carry a tank record.
  const sTank *t = object_is_a(id, tank_class) ? tank_data(id) : nullptr;
  if (!t) return 0;
  out->surface_left = t->surface_left;
  out->surface_right = t->surface_right;
  out->turret_angle = t->turret_angle;
  return 1;
}

void feedback_tank_set_for_tests(const sFeedbackTank *tank) {
  test_tank_set = tank != nullptr;
  if (tank) test_tank = *tank;
}
