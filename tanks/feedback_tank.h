// What force feedback reads of a tank: its two tracks' ground surfaces and its turret angle,
// through one reader, with the ground surface kinds it compares them with.
#pragma once
#include <cstdint>

// ---- ground surfaces (the level geometry's surface word) ---------------------------------------
constexpr int SURFACE_NONE = 0;
constexpr int SURFACE_TRACK = 1;
constexpr int SURFACE_GRASS = 2;
constexpr int SURFACE_WATER = 3;
constexpr int SURFACE_GRAVEL = 4;
constexpr int SURFACE_SAND = 5;
constexpr int SURFACE_ICE = 6;
constexpr int SURFACE_CATTLE_GRID = 7;
constexpr int SURFACE_SNOW = 8;

struct sFeedbackTank {
  int32_t surface_left, surface_right;  // SURFACE_* under each track
  int32_t turret_angle;                 // 16-bit angle
};

// The tank with object id: 1 with *out filled, or 0 when the id is no tank.
int feedback_tank_read(uint32_t id, sFeedbackTank *out);
// Tests: the tank every id reads as (null: none).
void feedback_tank_set_for_tests(const sFeedbackTank *tank);
