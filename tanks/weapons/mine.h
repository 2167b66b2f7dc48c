// Mines: Obstacles that a tank lays under itself in rows of three. A mine stays harmless while
// its layer keeps touching it, arms on the first later contact and goes off under the next tank
// that touches it (an electro mine also shocks it). At most 30 own mines lie at once; they age
// out after 20 s (60 s, with a bang, in a network game, where the host confirms each one).
#pragma once
#include <cstdint>

#include "core/base/list.h"
#include "game/trackobj/obstacle.h"

constexpr int32_t MINE_NET_UNCONFIRMED = 0;
constexpr int32_t MINE_NET_CONFIRMED = 1;
constexpr int32_t MINE_NET_DESTROYED = 2;
constexpr int MINE_LIVE_MAX = 30;
constexpr int32_t MINE_MULTI_MS = 250;
constexpr int32_t MINE_AGE_MS = 20000;
constexpr int32_t MINE_NET_AGE_MS = 60000;

// The Mine's instance data.
struct sMineData {
  sObstacleData obstacle;
  uint32_t owner;  // the tank that laid it
  int32_t electro;
  uint8_t multi_count;
  uint8_t multi;
  uint8_t armed;
  int32_t created_frame;
  int32_t last_touch_frame;
  int32_t timer_ms;  // the multi drop's timer, then the mine's age
  uint8_t netobj;
  uint32_t net_owner;
  int32_t remote;
  int32_t net_state;  // MINE_NET_*
  int32_t resend_ms;
  int32_t confirm_ms;
};

// ---- mine state ----------------------------------------------------------------------------------
extern sClass *mine_class;
extern sList *live_mines;  // own mines in play, oldest first
extern int live_mine_count;
extern uint32_t mine_arc_tanks[2];  // the shocked tank showing arcs: [0] an AI's, [1] a player's

inline sMineData *mine_data(uint32_t id) { return static_cast<sMineData *>(object_data(id)); }

// Lays a mine under the tank (multi 1: a row of three).
void drop_mine(uint32_t tank, int multi, int electro);
// Turns the mine to lie on the ground under it.
void mine_align_to_ground(sMineData *mine);
// A networked mine goes: hidden, announced, kept until the host's broadcast (mine_net_destroy);
// or set off here because another machine reported it (mine_explode).
void mine_net_destroy(uint32_t id);
void mine_explode(uint32_t id);
// Course unload: no own mine in play.
void clear_mines_list();
