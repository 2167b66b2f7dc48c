// Ambient dressing near the camera: Lamps (a course's street and warning lights from lamps.dat,
// steady or blinking), the rotating beacon of "swamp", Smoker (smoke puffs from a chimney) and
// Noisy (a looping sound while the camera is inside one of its zones). None collides.
#pragma once
#include <cstdint>

#include "game/kvworld.h"
#include "graphics/sprite.h"

struct sFFStream;
struct sShapeMesh;
struct sSoundSample;
struct sTank;

constexpr int LAMPS_MAX = 34;
constexpr int NOISY_ZONES = 4;
constexpr int SMOKE_PUFFS = 16;

struct sLamp {
  int32_t x, y, z;
  uint8_t red, green, blue;
  uint8_t visible;  // bit 0 view 0, bit 1 view 1
  uint8_t type;     // 0 steady, 1 never in the one-view modes, 2 blinking
  uint8_t lit;
  int16_t timer;
  int16_t on_time, off_time;
};

struct sLampsData;
using lamps_op = void (*)(uint32_t id, sLampsData *d);
struct sLampsData {
  sKvWorldData kv;
  int32_t count;
  sSprite glow;
  lamps_op draw_step;
  lamps_op update_step;
};

struct sSmokePuffLocal {
  int16_t spin;
  int32_t vx, vy, vz;
  int32_t width, height;
  int16_t angle;
  sVector position;
  uint8_t live;
  uint8_t spin_direction;
  uint8_t brightness;
};

struct sSmokerData {
  sKvWorldData kv;
  sSmokePuffLocal puffs[SMOKE_PUFFS];
  int32_t emit_timer;
  uint8_t visible;
  uint8_t billow;
  int32_t white;  // sprite type of the puffs
};

struct sNoisyEntry {
  int32_t x, y, z;
  int32_t range;
  sSoundSample *sound;
};

struct sNoisyData {
  sKvWorldData kv;
  int32_t count;
  int32_t current;  // -1 none
  int32_t sound_id;
};

// ---- dressing state ------------------------------------------------------------------------------
extern sClass *lamps_class, *smoker_class, *noisy_class;
extern sLamp lamp_table[LAMPS_MAX];
extern sNoisyEntry noisy_table[NOISY_ZONES];
extern sMatrix beacon_orientation;
extern uint8_t beacon_enabled, beacon_visible;
extern sSprite smoke_sprite;
extern int smoke_jitter_pos;

// Reads lamps.dat into the table: the count taken (entries beyond the table are skipped), 0 for
// a missing or malformed count.
int lamps_read(sFFStream *stream, sLamp *table, int max);
// The one-view lamp step (every eighth frame of the object): steady lamps near view 0 shown,
// blinking lamps counting their phases down by the game frame time.
void lamps_update_single(uint32_t id, sLampsData *d);
// Course load: the beacon's state cleared, its shape on "swamp", the smoke sprite.
void beacon_clear_state();
void beacon_init();
void smoker_load_glow();
// The player tank's step and the tank effects' drawing.
void beacon_update(sTank *tank);
void beacon_draw(sTank *tank);
