// PENDING(net): a lobby application's launch connects with the lobby's settings; until then the
// program is never started by a lobby.
#include "frontend/net/net.h"

int net_lobby_launch() { return 0; }

// PENDING(net): a network game loads its course objects through the network reader, places the
// local tank from the host's start positions and waits for the other players; until then no
// session ever opens, so none of these is reached in a game and each does nothing.
int net_is_host = 0;
int net_dedicated = 0;
void reset_netobj_ids() {}
void net_reset_lists() {}
void net_clear_object_table() {}
void net_load_worldfile(const char *, sFFRoot *) {}
void net_setup_local_tank() {}
void net_reset_battle_counters() {}
void net_install_handlers() {}
void net_report_loaded() {}
void net_reset_start_counter() {}
void net_start_wait_tick() {}
void net_draw_waiting() {}
void net_check_timeouts() {}
void net_end_game_tick() {}
