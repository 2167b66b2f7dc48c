// What the menus use of the network game that is not built yet: sessions, connections, players,
// the lobby and its chat, the network results and the network settings' texts. Declared here
// until the network game's own headers hold them.
#pragma once
#include <cstdint>

#include "frontend/net/net.h"

struct sGuiScreen;

// ---- results of a left network game ----------------------------------------------------------
struct sNetRaceEntry {
  uint32_t player_id;
  char name[16];
  uint8_t tank_number, lobby_number;
  uint32_t total_ms;
};
struct sNetBattleEntry {
  uint32_t player_id;
  uint32_t lasted;
  char name[16];
  uint8_t tank_number, lobby_number;
};
extern int net_game_ended, net_show_race_results, net_show_battle_results;
extern int net_race_result_count, net_battle_result_count;
extern sNetRaceEntry net_race_results[16];
extern sNetBattleEntry net_battle_results[16];
extern uint32_t net_own_id;
extern int net_own_index;

// ---- session state -------------------------------------------------------------------------------
// net_lobby_launched, net_is_host and net_dedicated: frontend/net/net.h.
extern int net_option_flag;  // power-ups in a network game (declared for the tanks too)
extern int net_modem_index;
using net_handler_fn = void (*)(uint32_t from, uint32_t to, const void *data, int size);
extern net_handler_fn net_peer_handler, net_to_server_handler, net_from_server_handler, net_lost_handler;
extern const uint8_t net_lobby_colours[16][3];

// ---- lists -----------------------------------------------------------------------------------
extern int net_connection_count;
extern char net_connection_names[8][64];
extern int net_modem_count;
extern char net_modem_names[8][128];
extern int net_session_count;
extern char net_session_names[16][64];
struct sNetPlayerData {
  uint32_t tank_number, lobby_number, status;
};
extern int net_player_count;
extern char net_player_names[16][16];
sNetPlayerData *net_player_data(int i);
extern char net_host_name[64];
extern int net_host_address_count;
extern uint8_t net_host_addresses[9][4];

// ---- network settings texts ----------------------------------------------------------------------
extern char netpref_player_name[16], netpref_session_name[16];
extern char netpref_host_address[128], netpref_phone_number[128];
extern int32_t netpref_comport, netpref_baudrate, netpref_stopbits, netpref_parity, netpref_flowcontrol;

// ---- chat log --------------------------------------------------------------------------------------
constexpr int FE_MAX_CHAT_LINES = 10;
struct sChatLine {
  uint8_t prefix_length, lobby_number;
  char text[64];
};
extern sChatLine fe_chat_log[FE_MAX_CHAT_LINES];

// ---- operations ----------------------------------------------------------------------------------
uint32_t net_session_word(int n);
void net_get_session_desc();
void net_set_session_desc();
int net_is_modem(int connection);
int net_is_tcpip(int connection);
int net_is_serial(int connection);
int net_init_connection(int connection);
void net_enum_connections();
void net_enum_sessions();
void net_enum_modems(int connection);
void net_enum_players();
int net_host_session();
int net_join_session(int index);
void net_broadcast(const void *data, int size);
void net_start_game();
int resend_net_start_positions();
void pack_session_settings();
void unpack_session_settings();
void fe_class_tank_numbers(sGuiScreen *screen);
void fe_lobby_fix_numbers();
void enter_lobby();
void clear_chat_log();
int fe_lobby_number();
int fe_free_lobby_number(int number);
void net_set_player_data(int tank_number, int lobby_number);
void add_chat_line(const char *name, const char *text, int index);
