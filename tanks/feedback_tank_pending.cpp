// PENDING(tanks): the reader looks the id up in the object table and reads the tank's record;
// until the tank class arrives there is no tank, unless a test sets one.
#include "tanks/feedback_tank.h"

namespace {
sFeedbackTank test_tank;
int test_tank_set;
}  // namespace

int feedback_tank_read(uint32_t, sFeedbackTank *out) {
  if (!test_tank_set || !out) return 0;
  *out = test_tank;
  return 1;
}

void feedback_tank_set_for_tests(const sFeedbackTank *tank) {
  test_tank_set = tank != nullptr;
  if (tank) test_tank = *tank;
}
