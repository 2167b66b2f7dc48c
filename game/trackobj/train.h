// Train: scenery that moves on its own while the first player is near (shuttles between two
// points, lifting platforms, a circling eagle, a Ferris wheel, a pirate ship, a yacht, a lunar
// lander). Not an obstacle: tanks pass through. Each object runs three routines of its own: a
// state step (waiting for the cue, moving, pausing), a move step chosen by its type and a draw.
#pragma once
#include <cstdint>

#include "game/kvworld.h"

struct sShapeMesh;
struct sSoundSample;
struct sTrainData;
using train_op = void (*)(uint32_t id, sTrainData *d);

constexpr uint8_t TRAIN_EAGLE = 0x01;
constexpr uint8_t TRAIN_REVERSE = 0x02;
constexpr uint8_t TRAIN_EXTRA_DIST = 0x04;

struct sTrainData {
  sGenObstData gen;
  uint8_t visible;
  uint8_t train_flags;  // TRAIN_*
  uint8_t has_propeller;
  uint8_t propeller_about_z;
  train_op state_step;
  train_op move_step;
  train_op draw_step;
  int32_t cue_range;
  sVector start;
  sVector end;
  int32_t speed;
  int32_t pause_timer;
  int32_t radius;
  int32_t angle;
  sShapeMesh *car_shape;
  sShapeMesh *base_shape;
  sMatrix base_orientation;
  int16_t propeller_speed, propeller_target;
  sMatrix propeller_orientation;
  sVector propeller_offset;
  sSoundSample *sound;
  sSoundSample *cry_sound;
  int32_t sound_id;
  int32_t pitch, pitch_speed, roll, roll_speed;
  sVector midpoint;
};

extern sClass *train_class;

// The routines, for tests and for the class's own table.
void train_wait_cue(uint32_t id, sTrainData *d);
void train_pause(uint32_t id, sTrainData *d);
void train_shuttle_step(uint32_t id, sTrainData *d);
void train_platform_step(uint32_t id, sTrainData *d);
void train_eagle_step(uint32_t id, sTrainData *d);
void train_ferris_step(uint32_t id, sTrainData *d);
void train_pirate_step(uint32_t id, sTrainData *d);
void train_yacht_step(uint32_t id, sTrainData *d);
void train_lander_launch(uint32_t id, sTrainData *d);
void train_lander_fly(uint32_t id, sTrainData *d);
