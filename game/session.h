// The session: the game mode and tank numbers the menus choose before a race, and the ids of the
// race's tanks (players and computer tanks) that the race, the HUD, the cameras and the network
// game look up.
#pragma once
#include <cstdint>

// ---- game modes -----------------------------------------------------------------------------
constexpr int GAME_MODE_CHAMPIONSHIP = 0;
constexpr int GAME_MODE_SINGLE_RACE = 1;
constexpr int GAME_MODE_SPLIT_BATTLE = 2;
constexpr int GAME_MODE_SPLIT_RACE = 3;
constexpr int GAME_MODE_NET_BATTLE = 4;
constexpr int GAME_MODE_NET_RACE = 5;

// ---- session choices (set by the menus before a race) ----------------------------------------
extern int game_mode;       // GAME_MODE_*; a single race until the menus choose
extern int tank_number_p1;  // tank numbers 1-15 of players 1 and 2 (5 x class + 1..5)
extern int tank_number_p2;
// The two network modes; the two split-screen modes (which draw smaller effects).
inline bool network_mode() { return game_mode == GAME_MODE_NET_BATTLE || game_mode == GAME_MODE_NET_RACE; }
inline bool split_mode() { return game_mode == GAME_MODE_SPLIT_BATTLE || game_mode == GAME_MODE_SPLIT_RACE; }

// ---- the race's objects (ids, 0 = none) -------------------------------------------------------
constexpr int RACE_TANK_SLOTS = 9;
extern uint32_t player_tanks[2];
extern uint32_t ai_tanks[7];
extern int ai_tank_count;                     // AITanks the tank world file created
extern uint32_t race_tanks[RACE_TANK_SLOTS];  // player 1, player 2, then the AI tanks
extern uint32_t demo_tank;                    // the AI tank that drives a demo race
