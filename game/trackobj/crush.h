// Closer and Crush. A Closer is a gate or barrier arm that swings shut about its z axis when the
// first player comes near; a Crush is a crushable object (a parked car) that tanks drive onto,
// pressing its mesh down, with police lights that break and a siren that winds down.
#pragma once
#include <cstdint>

#include "game/trackobj/obstacle.h"

constexpr uint32_t CLOSER_SHUT = 0x01;
constexpr uint32_t CLOSER_REBOUNDING = 0x02;
constexpr uint32_t CLOSER_CLOSING = 0x04;

struct sCloserData;
using closer_step = void (*)(uint32_t id, sCloserData *d);

struct sCloserData {
  sObstacleData ob;
  int32_t swing_speed;
  uint32_t closer_flags;   // CLOSER_*
  closer_step state_step;  // closer_wait, closer_swing or closer_fragments
};

struct sPoliceLight {
  sVector local;  // whole world units as read
  sVector world;
  uint8_t state;  // 0 dark, 1 lit, 2 broken flash, 3 out
  uint8_t red, green, blue;
  int32_t timer;  // ms
};

constexpr uint8_t CRUSH_DRIFT = 0x04;
constexpr uint8_t CRUSH_NEG_X = 0x01;
constexpr uint8_t CRUSH_NEG_Z = 0x02;

struct sCrushData {
  sObstacleData ob;
  int32_t last_crusher;
  int32_t crush_limit;   // lowest vertex height, shape units
  int32_t crush_amount;  // sinking rate
  int32_t max_height;    // cap of the edge factor
  int32_t orig_box[4];   // min x, max x, min z, max z before enlargement
  uint8_t crushed, held, lights_broken;
  int32_t light_count;
  int32_t lights_size;
  sPoliceLight *lights;
  int32_t ground_y;
  uint8_t *vertex_flags;  // CRUSH_* per vertex
  int32_t vertex_flags_size;
  int32_t horiz_amount;
  int32_t crunch_timer;
  uint32_t mesh_copy_size;  // private shape copy (":multi_crush"), 0 none
  int32_t siren_id;
  sSoundSample *siren_sound;
  int32_t siren_rate;
};

// ---- closer and crush state ---------------------------------------------------------------------
extern sClass *closer_class, *crush_class;
extern sList *crush_list;  // the shown Crush objects
extern sSprite police_light_sprite;

void closer_wait(uint32_t id, sCloserData *d);
void closer_swing(uint32_t id, sCloserData *d);
void closer_fragments(uint32_t id, sCloserData *d);

// The Crush object the segment runs into (0 none), with the hit point and normal; skip is not
// tested. The two-point form is the tank's.
uint32_t crush_segment_hit(uint32_t skip, const sVector *start, const sVector *end, sVector *hit,
                           sVector *normal);
uint32_t crush_segment_hit(const sVector *from, const sVector *to);
// The height to add under a tank corner standing on the object; breaks the lights under it.
int32_t crush_height_at(uint32_t crush, const sVector *point);
// Course load: the police light sprite; unload: the list emptied.
void crush_load_glow();
void crush_list_clear();
