// PENDING(race): course loading fills the players' tanks; until it arrives no course loads and
// both stay 0 (no tank), as after unloading a course.
#include "game/level.h"

uint32_t player_tanks[2] = {0, 0};
