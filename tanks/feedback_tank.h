// What force feedback reads of a tank: its two tracks' ground surfaces (SURFACE_*,
// tanks/surface_kinds.h) and its turret angle, through one reader.
#pragma once
#include <cstdint>

#include "tanks/surface_kinds.h"

struct sFeedbackTank {
  int32_t surface_left, surface_right;  // SURFACE_* under each track
  int32_t turret_angle;                 // 16-bit angle
};

// The tank with object id: 1 with *out filled, or 0 when the id is no tank.
int feedback_tank_read(uint32_t id, sFeedbackTank *out);
// Tests: the tank every id reads as (null: the real tanks again).
void feedback_tank_set_for_tests(const sFeedbackTank *tank);
