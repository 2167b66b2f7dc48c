// Bounce, Spin and Mover: obstacles that react physically when a tank drives into them. A Bounce
// (cones, boxes) is knocked into the air, tumbles and settles; a Spin (barrels, signs) is pushed,
// spun or tipped over and slides to rest; a Mover is a Spin that drives by itself once a player
// comes near, and explodes or turns into an ordinary Spin when hit.
#pragma once
#include <cstdint>

#include "game/trackobj/obstacle.h"

struct sBounceData {
  sObstacleData ob;
  int32_t pitch_spin;
  int16_t max_deflect;
  int16_t hit_rtsp_xmul, hit_rtsp_xshf;
  int16_t slow_spin_mul, slow_spin_shf;
  int16_t elasticity;
  int32_t ground_y;
  uint8_t friction;
  int8_t height_factor;
  uint16_t frame_count;
  int16_t hit_time;
  uint8_t airborne, flip, low_gravity;
  int32_t gravity;
  uint8_t probe_interval;
  uint8_t umbrella;
};

struct sSpinData {
  sObstacleData ob;
  int32_t spinning;
  int32_t max_deflect;
  int16_t elasticity;
  uint8_t friction;
  uint8_t frame_count;
  int32_t tumble_axis;
  int32_t ground_y;
  int32_t corner_ground;
  sVector ground_normal;
  int32_t tumble_x, heading_spin, tumble_z;
  int16_t y_spin_factor;
  int16_t hit_rtsp_xmul, hit_rtsp_xshf, hit_rtsp_zmul, hit_rtsp_zshf;
  int16_t hit_rtslw_mul, hit_rtslw_shf;
  int16_t slow_spin_mul, slow_spin_shf;
  int16_t rot_flat_mul, rot_flat_shf;
  int16_t stop_spin_spd;
  uint8_t no_ground;  // the last ground probe found no ground under the centre or a corner
};

constexpr uint32_t MOVER_TRAVELLING = 0x01;
constexpr uint32_t MOVER_FINISHED = 0x02;
constexpr uint32_t MOVER_COLLIDABLE = 0x04;
constexpr uint32_t MOVER_SNAP = 0x08;
constexpr uint32_t MOVER_OSCILLATING = 0x10;
constexpr uint32_t MOVER_FLIP_180 = 0x20;
constexpr uint32_t MOVER_HIT = 0x40;
constexpr uint32_t MOVER_EXPLODE = 0x80;
constexpr uint32_t MOVER_LIGHT = 0x100;

struct sMoverData {
  sSpinData spin;
  uint32_t mover_flags;
  int32_t dist;
  int32_t travelled;
  int32_t speed;
  int32_t move_range;
  sSoundSample *beep_sound;
  int32_t beep_id;
};

// ---- mover state --------------------------------------------------------------------------------
extern sClass *bounce_class, *spin_class, *mover_class;
extern sShapeMesh *umbrella_mesh;  // "umbrella.sm" on course index 4
extern sSprite mover_glow;         // the Mover's flashing light

// Course load: the umbrella shape (course index 4) and the glow sprite.
void bounce_load_umbrella();
void mover_load_glow();
