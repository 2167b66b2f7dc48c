// Flock: eight birds, bats or chickens on the track side that scatter when the first player comes
// near (birds away from the tank, bats toward it, chickens hop and run), fly off in one random
// direction and delete themselves. Birds and bats flap by moving two wing-tip vertices of their
// two private shape copies. Drawn by MSG_DRAW; no collisions.
#pragma once
#include <cstdint>

#include "game/kvworld.h"

struct sShapeMesh;
struct sMeshVertex;
struct sSoundSample;
struct sFlockData;
using flock_op = void (*)(uint32_t id, sFlockData *d);

constexpr int FLOCK_ANIMALS = 8;
constexpr int32_t FLOCK_BIRDS = 1, FLOCK_BATS = 2, FLOCK_CHICKENS = 3;

struct sFlockAnimal {
  sVector position;
  sVector velocity;
  int32_t steering;
  int32_t grounded;  // 1 until it takes off
  sMatrix orientation;
};

struct sFlockData {
  sGenObstData gen;
  sFlockAnimal animals[FLOCK_ANIMALS];
  int32_t phase;  // flyers: 0 fleeing, 1 flying off
  int32_t timer;  // ms left in the phase
  sVector target_velocity;
  int32_t ground_y;
  sMeshVertex *wing_tip_a, *wing_tip_b;  // first copy: smallest and largest x
  sMeshVertex *wing_tip_c, *wing_tip_d;  // second copy
  sShapeMesh *second_shape;
  uint32_t shape_copy_size;  // 0 for chickens
  int32_t activate_range;
  uint16_t manu;
  uint8_t flap_a, flap_b;  // 1 up, 0 down
  int32_t kind;            // FLOCK_*
  sSoundSample *take_off_sound;
  flock_op state_step;  // flock_wait, flock_fly or flock_run
  flock_op draw_step;
};

extern sClass *flock_class;

void flock_wait(uint32_t id, sFlockData *d);
void flock_fly(uint32_t id, sFlockData *d);
void flock_run(uint32_t id, sFlockData *d);
// MSG_HIDE of Flock and Train: out of the special draw list, deactivation scheduled.
int flock_hide(uint32_t id, intptr_t, intptr_t);
