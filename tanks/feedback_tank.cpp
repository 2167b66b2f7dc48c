// What force feedback reads of a tank.
#include "tanks/feedback_tank.h"

#include "core/objects.h"
#include "tanks/tank.h"

namespace {
sFeedbackTank test_tank;
int test_tank_set;

// 1 when the object is a Tank or one of its subclasses.
int is_tank(uint32_t id) {
  sObject *h = object_header(id);
  if (!h || !h->data || !tank_class) return 0;
  for (const sClass *c = h->cls; c; c = c->parent)
    if (c == tank_class) return 1;
  return 0;
}
}  // namespace

int feedback_tank_read(uint32_t id, sFeedbackTank *out) {
  if (!out) return 0;
  if (test_tank_set) {
    *out = test_tank;
    return 1;
  }
  if (!is_tank(id)) return 0;
  const sTank *t = tank_data(id);
  out->surface_left = t->surface_left;
  out->surface_right = t->surface_right;
  out->turret_angle = t->turret_angle;
  return 1;
}

void feedback_tank_set_for_tests(const sFeedbackTank *tank) {
  test_tank_set = tank != nullptr;
  if (tank) test_tank = *tank;
}
