// Explosions: short-lived Explode objects with an animated fireball, rising smoke, and by kind
// a shock ring, a burst of light rays or a shower of debris cut from the hit tank's hull. Shells,
// mines, wasted tanks and moving obstacles make them through spawn_explosion; at most 15 live.
#pragma once
#include <cstdint>

#include "game/kvworld.h"
#include "graphics/sprite.h"

struct sShellHit;

constexpr int EXPLODE_MAX_LIVE = 15;
constexpr int EXPLODE_SMOKE_PUFFS = 10;
constexpr int EXPLODE_DEBRIS_CHIPS = 15;
constexpr int EXPLODE_FX_SLOTS = 2;  // per pool (rings, lights), and in use at once across both
constexpr int EXPLODE_FX_QUADS = 12;

// A smoke puff of an explosion.
struct sExplodePuff {
  sSprite sprite;
  int32_t vx, vy, vz;
  int32_t rise;  // extra upward speed, falls to 0
  int32_t spin;
  uint8_t live;
};

// A debris chip.
struct sDebrisChip {
  sVector position;
  sVector velocity;
  int16_t width, height;
  int32_t spin;
  int16_t angle;
};

// The Explode's instance data.
struct sExplodeData {
  sKvWorldData kv;  // its velocity is the fireball's drift
  int16_t live_slot;
  sSprite fireball;
  int32_t frame_timer;
  int32_t spin;
  uint8_t fireball_on;
  sExplodePuff smoke[EXPLODE_SMOKE_PUFFS];
  sVector attach_offset;
  int32_t smoke_timer;
  uint32_t source;  // the object the smoke follows, 0 none
  uint8_t smoke_count;
  int32_t ring;   // ring slot, -1 none
  int32_t light;  // light slot, -1 none
  uint32_t debris_source;
  sDebrisChip debris[EXPLODE_DEBRIS_CHIPS];
  sTexture *debris_texture;
  uint8_t debris_rect[4];  // left, top, right, bottom
  int32_t debris_phase;
  uint8_t debris_count;
};

struct sExplodeLive {
  uint32_t id;  // 0 free
  int32_t frame;
};

struct sExplodeRing {
  int32_t radius, max_radius;
  int32_t particles[EXPLODE_FX_QUADS];
  sVector centre;
  uint32_t owner;
  uint8_t big;
};

struct sExplodeRay {
  int32_t particle, length, half_width, angle;
};

struct sExplodeLight {
  int32_t life;
  sExplodeRay rays[EXPLODE_FX_QUADS];
  sVector centre;
  uint32_t owner;
  uint8_t size;
  int32_t type;  // 1, 2, 3
  int32_t flare_angle;
};

// A pool of two slots; a stamp of 0 marks a free slot.
struct sExplodePool {
  int32_t stamp[EXPLODE_FX_SLOTS];
  int32_t count;
  int32_t next_free;  // -1 full
};

// ---- explosion state ---------------------------------------------------------------------------
extern sClass *explode_class;
extern sExplodeLive explode_live[EXPLODE_MAX_LIVE];
extern int explode_count;  // live explosions
extern sExplodePool explode_ring_pool;
extern sExplodeRing explode_rings[EXPLODE_FX_SLOTS];
extern int explode_fx_in_use;  // ring and light slots in use together, at most 2

inline sExplodeData *explode_data(uint32_t id) { return static_cast<sExplodeData *>(object_data(id)); }

// An explosion of the kind (0..7) at the position, with the hit record or null (then it has no
// source, no debris and its smoke rises from below the point).
void spawn_explosion(const sVector *position, const sShellHit *hit, int kind);
// Course load: the ring, light and flare templates; both pools emptied.
void explode_load_textures();
// Course load: no live explosion.
void explode_reset();
// The ring and light slots (tests and the explosion itself).
int explode_ring_new(uint32_t owner, const sVector *centre, int32_t max_radius, int big);
int explode_light_new(uint32_t owner, const sVector *centre, int type);
void explode_ring_free(int slot);
void explode_light_free(int slot);
