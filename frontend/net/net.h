// The network game: sessions, players and the game's messages over the session stand-in.
// The main loop polls it once per pass; the shell closes and releases it on the way out.
#pragma once

// ---- session state -------------------------------------------------------------------------
extern int net_in_session;  // not 0 while a session is open
extern int netprefs_dirty;  // the network preferences changed since they were read

// Closes the open session and clears net_in_session.
void net_close();
// Releases the session interfaces (harmless when none exist).
void net_release();
// Dispatches every queued network message.
void net_receive();
// The per-frame send scheduler.
void net_update();
// Reads and writes NETPREFS.DAT.
void load_netprefs();
void save_netprefs();

// Register the proxy classes NetMine (under Mine), NetPower (Powerup), NetShell (Shell) and
// NetTank (Tank); called by register_game_classes after their parents.
void register_netmine_class();
void register_netpower_class();
void register_netshell_class();
void register_nettank_class();
// 0 when the program was not started by a lobby application; otherwise connects with the lobby's
// settings and returns non-zero (the start-up chain then skips its movies).
int net_lobby_launch();

// ---- what the pause menu uses (game/pause.cpp) ----------------------------------------------
extern int net_lobby_launched;  // the program was started by a lobby application
// Tells every player that this machine leaves the game (guaranteed delivery).
void net_send_leaving();

// ---- course loading and the race (race session) ------------------------------------------------
struct sFFRoot;
extern int net_is_host;    // this machine created the session
extern int net_dedicated;  // a host without a local player
// Course load and unload of a network game.
void reset_netobj_ids();
void net_reset_lists();
void net_clear_object_table();
void net_load_worldfile(const char *name, sFFRoot *root);
void net_setup_local_tank();
void net_reset_battle_counters();
void net_install_handlers();
void net_report_loaded();
void net_reset_start_counter();
// The network start's hooks, and the race frame's calls.
void net_start_wait_tick();
void net_draw_waiting();
void net_check_timeouts();
void net_end_game_tick();
