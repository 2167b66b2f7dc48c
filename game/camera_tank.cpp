// The tank values the cameras read.
#include "game/camera_local.h"
#include "tanks/tank.h"

void camera_tank_phys_pos(uint32_t tank, sVector *out) {
  const sTank *t = tank_data(tank);
  *out = t ? t->phys_pos : sVector{0, 0, 0};
}

int camera_tank_turbo_on(uint32_t tank) {
  const sTank *t = tank_data(tank);
  return t && t->turbo_on;
}
