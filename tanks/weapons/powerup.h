// Power-up crates: Obstacles that hang unseen until their tank comes within range, drop under a
// parachute, land, shed the chute and spin until a tank touches them; the tank gets the crate's
// weapon, the crate shatters, and a sparkle flies from it to the tank. Lap groups give each lap
// of a race its own crates; in network games the host owns them and they respawn.
#pragma once
#include <cstdint>

#include "core/base/list.h"
#include "game/trackobj/obstacle.h"

struct sTank;
struct sShapeMesh;

constexpr int32_t POWERUP_FALLING = 1;
constexpr int32_t POWERUP_BLINK = 2;
constexpr int32_t POWERUP_LANDED = 4;
constexpr int32_t POWERUP_SETTLED = 8;
constexpr int POWERUP_NET_MAX = 64;  // crates a host lists
constexpr int PICKUP_FX_SLOTS = 2;
constexpr int PICKUP_SPARKLES = 10;

// The Powerup's instance data.
struct sPowerupData {
  sObstacleData obstacle;
  int32_t flags;  // POWERUP_FALLING ...
  int32_t kind;   // POWERUP_*
  int32_t respawn_ms;
  int32_t regen_ms;  // -1 outside the network modes
  sVector start_pos;
  sMatrix start_matrix;
  int32_t fall_range;
  sVector chute_pos;
  sMatrix chute_matrix;
  int32_t tumble[3];
  sVector ground_normal;
  int32_t ground_y;
  int32_t blink_ms;
  int32_t blink_count;
  sVector net_start;
  int32_t remote;
  uint8_t target_place;
};

struct sPowerupKind {
  char shape[15];
  sShapeMesh *mesh;
};

// One pick-up sparkle: ten sparkles and ten glows flying from a crate to its tank.
struct sPickupFx {
  int32_t active;
  uint8_t viewport[2];
  sTank *tank;
  int32_t start_frame;
  int32_t intensity;
  sVector position;
  int32_t speed;
  int32_t sizes[3];  // spread, sparkle and glow sizes
  int32_t sparkles[PICKUP_SPARKLES];
  int32_t glows[PICKUP_SPARKLES];
};

// ---- power-up state ------------------------------------------------------------------------------
extern sClass *powerup_class;
extern sPowerupKind powerup_kinds[11];
extern int powerup_lap_group;
extern sList *net_powerup_list;
extern int net_powerup_count;
extern uint32_t net_powerups[POWERUP_NET_MAX];
extern sPickupFx pickup_fx[PICKUP_FX_SLOTS];

inline sPowerupData *powerup_data(uint32_t id) { return static_cast<sPowerupData *>(object_data(id)); }

// Course load: the crate shapes; the lap group; the host's crate list.
void load_powerup_shapes();
void powerup_reset_lap_group();
void powerup_reset_list();
// Course unload: every Powerup forgotten.
void powerup_list_clear();
// A network proxy crate of the kind (1..10 with a shape); 0 when it cannot be one (then it is
// removed).
int powerup_set_kind_shape(uint32_t id, int kind);
// Network race: the race place the crate serves, by the number of remote players.
void powerup_pick_target_place(uint32_t id);
int powerup_target_place(int32_t r, int remote_count);
// Course load: no sparkle; the sparkle textures and table. The sparkle starts at a pick-up.
void init_pickup_fx();
void pickup_fx_start(uint32_t crate, sTank *tank);
// The pick-up sparkle that follows a tank: its step, its creation frame, and freeing its slots.
void pickup_fx_tick(sTank *tank);
void pickup_fx_create(sTank *tank);
void stop_pickup_fx(sTank *tank);
// Moves the sparkle slots that follow one tank to another (the takeover tank).
void pickup_fx_move(sTank *from, sTank *to);
// Puts a power-up crate back at its start place.
void powerup_respawn(uint32_t id);
