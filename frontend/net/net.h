// The network game as the rest of the game sees it: the session flags, the per-pass receive and
// send calls of the main loop, course loading's network steps, the race frame's end-of-game calls,
// the reports of the own tank, network ids of shells and mines, and the proxy classes.
// The session layer is frontend/net/net_session.h, the messages frontend/net/net_msg.h.
#pragma once
#include <cstdint>

#include "core/base/list.h"

struct sFFRoot;
struct sTank;

// ---- session state -------------------------------------------------------------------------
extern int net_in_session;          // not 0 while a session is open
extern int net_is_host;             // this machine created the session
extern int net_dedicated;           // a host without a local player
extern int net_lobby_launched;      // the program was started by a lobby application (never here)
extern int netprefs_dirty;          // the network preferences changed since they were read
extern int net_start_player_count;  // players in the game when its course loaded (kept while
                                    // players leave)
extern int net_remote_count;        // other players' tanks (NetTank) present
extern int net_option_flag;         // the session option: no plain shells
extern int net_battle_state;        // NET_BATTLE_*
extern uint32_t net_battle_winner;  // the winning tank's object id (the HUD names it)

constexpr int NET_BATTLE_PLAYING = 0, NET_BATTLE_OUT = 1, NET_BATTLE_OVER = 2;

// Closes the open session and clears net_in_session.
int net_close();
// Releases the session object (harmless when none exists).
void net_release();
// Dispatches every queued network message (once per main-loop pass while in a session).
void net_receive();
// The per-pass send schedule (after the frame hook while in a session).
void net_update();
// Reads and writes NETPREFS.DAT. A save gives 0, or -1 when nothing was written (the old file
// stays); a failed save is told to the player (the menus' message box, or standard error once
// the game is closing).
void load_netprefs();
int save_netprefs();
// 0: the program was not started by a lobby application (no lobby program exists here).
int net_lobby_launch();

// The player name of another player's tank (NetTank), or null for any other object.
const char *nettank_owner_name(uint32_t tank);

// ---- proxy classes (register_game_classes, after their parents) ---------------------------------
void register_netmine_class();
void register_netpower_class();
void register_netshell_class();
void register_nettank_class();

// ---- course loading and the race ------------------------------------------------------------------
void reset_netobj_ids();
void net_reset_lists();
void net_clear_object_table();  // empties net_powerups (course load)
int net_load_worldfile(const char *name, sFFRoot *root);
void net_setup_local_tank();
void net_reset_battle_counters();  // results phase, done flag and race result count := 0
void net_install_handlers();
void net_report_loaded();
void net_reset_start_counter();  // the host's "every player has loaded" := 0
void net_start_wait_tick();
void net_draw_waiting();
void net_check_timeouts();
void net_end_game_tick();
void net_dedicated_tick();
void net_draw_dedicated();
// The pause menu's quit: tells every player that this machine leaves (guaranteed).
void net_send_leaving();
// The own tank's reports: its third lap done (race), its battle energy gone (battle).
void net_send_race_finished();
void net_send_player_out();

// ---- network ids of shells and mines ----------------------------------------------------------------
// A free id (0-254) for a new own networked object, entered under the own player; fatal when none.
uint8_t register_local_netobj(uint32_t object);
uint8_t alloc_netobj_id();
void free_netobj_id(uint32_t id);
void net_hash_insert(uint32_t player, uint32_t object, uint8_t netobj_id);
void net_hash_remove(uint32_t player, uint8_t netobj_id);
uint32_t net_hash_lookup(uint32_t player, uint8_t netobj_id);
// The own published shells (their records go with every tank state) and the other players'.
extern sList *net_own_shells;
extern sList *net_remote_shells;

// ---- networked power-ups (the weapons keep them: tanks/weapons/powerup.h) -------------------------------
// net_powerup_list: the host's networked Powerups; net_powerups: power-up index (0-63) -> object
// id, on the host its Powerups, on a client the NetPowers of the host's object list.

// ---- mines --------------------------------------------------------------------------------------
void net_send_mine_created(uint8_t netobj_id, int32_t x, int32_t z, int electro);
void net_send_mine_destroyed(uint8_t netobj_id, uint32_t owner);
