// PENDING(network): connections, sessions, players, the lobby, the chat and the network results
// arrive with the network game; until then no connection, modem, session or player is ever
// found, every host or join fails, nothing is sent, no network game has been left, and the
// network settings' texts keep their defaults.
#include "frontend/net/frontend_needs.h"

// These definitions give the menus every network global they read, with empty results, empty
// connection, modem, session and player lists and default network settings. Every network function
// answers at once: the searches set their counts to 0, queries, hosting and joining return 0,
// resend_net_start_positions returns 1, fe_free_lobby_number hands back the number it is given,
// and the rest do nothing. Menu code can therefore call them in any order; no network state ever
// changes.
int net_game_ended, net_show_race_results, net_show_battle_results;
int net_race_result_count, net_battle_result_count;
sNetRaceEntry net_race_results[16];
sNetBattleEntry net_battle_results[16];
uint32_t net_own_id;
int net_own_index;
int net_modem_index;
net_handler_fn net_peer_handler, net_to_server_handler, net_from_server_handler, net_lost_handler;
// Rows 10 to 15 are all zeros.
const uint8_t net_lobby_colours[16][3] = {{255, 0, 0}, {255, 128, 0}, {255, 255, 0}, {128, 255, 0},
                                          {0, 255, 0}, {0, 255, 128}, {0, 255, 255}, {0, 128, 255},
                                          {0, 0, 255}, {255, 0, 255}, {0, 0, 0},     {0, 0, 0},
                                          {0, 0, 0},   {0, 0, 0},     {0, 0, 0},     {0, 0, 0}};
int net_connection_count;
char net_connection_names[8][64];
int net_modem_count;
char net_modem_names[8][128];
int net_session_count;
char net_session_names[16][64];
int net_player_count;
char net_player_names[16][16];
static sNetPlayerData player_data[16];
// i & 15 keeps any index within the 16 records: 17 reads record 1.
sNetPlayerData *net_player_data(int i) { return &player_data[i & 15]; }
char net_host_name[64];
int net_host_address_count;
uint8_t net_host_addresses[9][4];
// Both default names fit the 16-byte buffers that fe_text_capacity reports for sources 13 and 14.
char netpref_player_name[16] = "Player";
char netpref_session_name[16] = "Kravolt";
char netpref_host_address[128];
char netpref_phone_number[128];
int32_t netpref_comport, netpref_baudrate, netpref_stopbits, netpref_parity, netpref_flowcontrol;
sChatLine fe_chat_log[FE_MAX_CHAT_LINES];

uint32_t net_session_word(int) { return 0; }
void net_get_session_desc() {}
void net_set_session_desc() {}
int net_is_modem(int) { return 0; }
int net_is_tcpip(int) { return 0; }
int net_is_serial(int) { return 0; }
int net_init_connection(int) { return 0; }
void net_enum_connections() { net_connection_count = 0; }
void net_enum_sessions() { net_session_count = 0; }
void net_enum_modems(int) { net_modem_count = 0; }
void net_enum_players() { net_player_count = 0; }
int net_host_session() { return 0; }
int net_join_session(int) { return 0; }
void net_broadcast(const void *, int) {}
void net_start_game() {}
int resend_net_start_positions() { return 1; }
void pack_session_settings() {}
void unpack_session_settings() {}
void fe_class_tank_numbers(sGuiScreen *) {}
void fe_lobby_fix_numbers() {}
void enter_lobby() {}
void clear_chat_log() {}
int fe_lobby_number() { return 0; }
int fe_free_lobby_number(int number) { return number; }
void net_set_player_data(int, int) {}
void add_chat_line(const char *, const char *, int) {}
