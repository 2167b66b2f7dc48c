// The running network game: the start (positions dealt by the host, loading, the wait for every
// player), the host's referee tables and answers, the player side (states, proxies, the server's
// announcements, hits), the end (reports, results, time-outs, leaving) and the lobby's handlers.
// Every timer here is a countdown or an accumulator fed with game_frame_ms.
#pragma once
#include <cstdint>

#include "frontend/net/net_msg.h"
#include "frontend/net/net_session.h"

struct sGuiScreen;

// ---- start ---------------------------------------------------------------------------------------
constexpr int NET_MAX_START_POSITIONS = 16;
struct sNetStartPos {
  uint32_t in_use;
  int32_t x, y, z;
  int32_t angles[3];
};
extern sNetStartPos net_start_positions[NET_MAX_START_POSITIONS];
extern int net_start_position_count;
extern int net_start_slot[NET_MAX_PLAYERS];
extern int net_start_acked[NET_MAX_PLAYERS];
extern int net_start_resend_ms[NET_MAX_PLAYERS];
extern int net_start_wait_ms;
extern int net_all_loaded;
extern int net_object_list_resend_ms;
extern int net_host_wait_ms;
extern int net_client_wait_ms;
extern int net_object_list_received;
// The start position the host sent this machine: position units and three angles.
struct sNetOwnStartPos {
  int32_t x, y, z;
  int32_t angles[3];
};
extern sNetOwnStartPos net_own_start_pos;
extern sNetPlayerData net_own_player_data;

int net_start_game();
void read_net_start_positions();
// Reads the positions of the current mode from a start-positions file's text (what
// read_net_start_positions does with the file; the name is for its messages).
void net_parse_start_positions(const char *text, int size, const char *file_name);
void assign_net_start_positions();
int resend_net_start_positions();
void net_mark_start_ack(int index);
void net_reset_end_state();

// ---- host ----------------------------------------------------------------------------------------
extern uint32_t net_player_states[NET_MAX_PLAYERS];
extern int net_silence_ms[NET_MAX_PLAYERS];
extern int net_player_state_count;
extern sNetRaceEntry net_race_results[NET_MAX_RESULTS];
extern int net_race_result_count;
extern sNetBattleEntry net_battle_results[NET_MAX_RESULTS];
extern int net_battle_result_count;
extern int net_tanks_standing;
extern int net_battle_over_resend_ms;
constexpr int NET_MINE_LISTS = 16;
struct sNetServerMineList {
  uint32_t owner;  // 0 = free
  sList *mines;    // sNetMineRecord copies (17-byte messages), by pointer
};
extern sNetServerMineList net_server_mine_lists[NET_MINE_LISTS];

void net_server_receive(int index, const uint8_t *msg, int size);
void net_store_player_state(int index);
void net_reset_silence_timer(int index);
void net_host_race_finished(int index, const uint8_t *msg);
void net_host_player_out(int index);
void net_host_battle_over_ack(int index);
void net_host_powerup_taken(const uint8_t *msg);
sList *find_server_mines_list(uint32_t owner);
void net_host_mine_created(const uint8_t *msg);
void net_host_mine_destroyed(const uint8_t *msg);
void net_host_mine_query(int index, const uint8_t *msg);
void net_send_all_states();
void net_send_mines_list();
void net_send_object_list();
void net_host_check_battle_winner();
void net_remove_state_entry(int i);
void net_send_impulse_all(uint32_t target, const sVector *change);
void net_apply_impulse(const uint8_t *msg);
uint32_t net_find_tank(uint32_t player);

// ---- player side ---------------------------------------------------------------------------------
extern uint32_t net_tank_players[NET_MAX_PLAYERS];
extern uint32_t net_tank_objects[NET_MAX_PLAYERS];
extern int net_tank_count;
extern int net_server_silence_ms;
extern int net_send_accum_ms;
extern int net_send_period_count;
constexpr int NET_SEND_PERIOD_MS = 100;

void net_send_own_state();
void net_client_receive(int index, const uint8_t *msg, int size);
void net_peer_receive(int index, const uint8_t *msg, int size);
// The players that said they leave the course being played: a state of theirs that still comes
// (late, or from a peer that goes on sending) makes no tank again, and they are listed no more
// while their connections end. Forgotten with each course and each new session.
void net_forget_left_players();
int net_player_has_left(uint32_t id);
int net_update_remote_tank(uint32_t id, const uint8_t *state);
void net_update_remote_shells(uint32_t id, int n, const uint8_t *records);
void net_check_listed_mine(uint32_t owner, uint8_t id);
void net_send_powerup_taken(uint8_t index);
void net_send_tank_hit(uint32_t owner, const sVector *position, const sVector *direction,
                       const sVector *impact, int kind);
// Whether a state's sequence byte s follows the last applied one (the byte wraps).
int net_sequence_newer(uint8_t s, uint8_t last);

// ---- end -----------------------------------------------------------------------------------------
extern int net_finish_resend_ms;
extern int net_out_resend_ms;
extern int net_results_resend_ms;
extern int net_results_phase;  // the results phase has begun (the HUD holds the finish view until then)
extern int net_results_done;
extern int net_dedicated_end_ms;
extern int net_game_ended, net_show_race_results, net_show_battle_results;

void net_host_check_results();
void net_adjust_race_results();
void net_send_results();
void net_host_results_tick();
void net_finish_tick();
void net_leave_game(int show);
void net_session_lost(int index, const uint8_t *msg, int size);
void net_remove_player_by_id(uint32_t id);
void net_remove_player_by_object(uint32_t object);
void net_remove_player(int slot);
void net_end_dedicated();

// ---- lobby ---------------------------------------------------------------------------------------
constexpr int FE_MAX_CHAT_LINES = 10;
struct sChatLine {
  uint8_t prefix_length;
  uint8_t lobby_number;
  char text[64];
};
extern sChatLine fe_chat_log[FE_MAX_CHAT_LINES];
// The players' colours by lobby number 0-9 (10-15 black, for readers that mask with 15).
extern const uint8_t net_lobby_colours[16][3];
// The chat line's width in pixels (the menus' character map; tests may measure otherwise).
extern int (*net_chat_text_width)(const char *text);
// The tank number of the selected item of the current kind-14 session screen, or 0.
extern int (*net_selected_tank_number)();

void enter_lobby();
int fe_lobby_number();
int fe_free_lobby_number(int wanted);
void net_set_player_data(int tank_number, int lobby_number);
void clear_chat_log();
void add_chat_line(const char *name, const char *text, int index);
void fe_lobby_peer_receive(int index, const uint8_t *msg, int size);
void fe_lobby_client_receive(int index, const uint8_t *msg, int size);
void fe_lobby_host_receive(int index, const uint8_t *msg, int size);
void fe_lobby_fix_numbers();
// Renumbers the screen's tank items into the session's vehicle class (1-5 bronze, 6-10 silver,
// 11-15 gold).
void fe_class_tank_numbers(sGuiScreen *screen);
void fe_send_player_number(int index, uint32_t number);
void pack_session_settings();
// 0 when session word 1 names no valid class or course (a failed join), else 1.
int unpack_session_settings();
