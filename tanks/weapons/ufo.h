// The Ufo: a flying saucer that abducts an object and sets it down elsewhere. A UFO shell summons
// one over the tank it hits; in a race it beams the tank up, carries it back along the route to
// a free waypoint behind and sets it down; a BckgrdOb sends one to carry a track object to a
// point; in the network battle it only holds the tank a while. It drives its victim by messages.
#pragma once
#include <cstdint>

#include "core/base/list.h"
#include "game/kvworld.h"
#include "graphics/sprite.h"

constexpr uint32_t UFO_GRAB = 1;
constexpr uint32_t UFO_CARRY = 2;
constexpr uint32_t UFO_BEAM = 4;
constexpr uint32_t UFO_HOLDING = 8;
constexpr uint32_t UFO_SET_DOWN = 0x10;
constexpr uint32_t UFO_PLAYER_VICTIM = 0x20;
constexpr int32_t UFO_START_HEIGHT = 102400;
constexpr int32_t UFO_LEAVE_HEIGHT = 102400;

using ufo_tick_fn = void (*)(uint32_t id);

// The Ufo's instance data.
struct sUfoData {
  sKvWorldData kv;  // the beam's position, matrix and mesh
  uint32_t flags;   // UFO_*
  sVector drop_point;
  int32_t rise_speed;
  sSprite saucer;  // its x, y, z are the saucer's flying position
  int32_t arrived;
  uint32_t victim;
  int16_t timer;
  int16_t flash;  // white-out 0..255 of the victim player's view
  uint8_t viewport;
  uint32_t held_waypoint;  // the waypoint the victim will be set down at, 0 none
  ufo_tick_fn tick;
  const sClass *victim_class;  // the victim's class when summoned (its id may be reused)
  uint8_t lifted;              // this Ufo has the victim lifted away
  uint8_t gone;                // sent MSG_KILL; waits for its deletion
};

// ---- Ufo state -------------------------------------------------------------------------------------
extern sClass *ufo_class;
extern sTexture *ufo_texture;    // "ufo"
extern int32_t ufo_beam_height;  // the beam mesh's height, world units (0 until the first Ufo)
extern sList *ufo_waypoints;     // waypoints the carried tanks will be set down at

// Course unload: the Ufos deleted with the course held their waypoints, whose ids the next course
// reuses; relocation must not pass over them.
void clear_ufo_waypoints();

inline sUfoData *ufo_data(uint32_t id) { return static_cast<sUfoData *>(object_data(id)); }

// 1 when another tank of the race stands within the two tanks' combined size of the victim.
int ufo_drop_blocked(uint32_t victim);
// Creates a Ufo above the victim (to carry it to the point when one is given); its id, or 0.
uint32_t spawn_ufo(uint32_t victim, const sVector *point);
// The Ufo starts its grab again.
void ufo_regrab(uint32_t ufo);
// A remote tank's owner asked its Ufo to let go of the tank and take it again (a second UFO hit
// while held): the Ufo here starts its grab again. An id that is no Ufo (any more) does nothing.
void release_ufo_victim(uint32_t ufo);
// The per-frame behaviours (race and local games; the network battle).
void ufo_tick(uint32_t id);
void ufo_battle_tick(uint32_t id);
