// The session layer of the network game: the one connection (TCP/IP over the session stand-in),
// the sessions found, hosting, joining and closing, the player list with each player's published
// data, the session words, the nine send operations and the per-pass receive dispatch to four
// handler hooks. The front end's lobby screens and the network game drive it.
#pragma once
#include <cstdint>

#include "platform/plat_session.h"

// ---- limits and words ----------------------------------------------------------------------------
constexpr int NET_MAX_CONNECTIONS = 32;
constexpr int NET_MAX_MODEMS = 8;
constexpr int NET_MAX_SESSIONS = 32;
constexpr int NET_MAX_PLAYERS = 16;
constexpr int NET_SESSION_MAX_PLAYERS = 6;
constexpr uint32_t NET_PROTOCOL_VERSION = 2;
constexpr uint32_t NET_PHASE_LOBBY = 1, NET_PHASE_RUNNING = 3, NET_PHASE_RESULTS = 4;
constexpr uint32_t NET_STATUS_LOBBY = 0, NET_STATUS_LOADED = 1, NET_STATUS_READY = 2, NET_STATUS_FINISHED = 3;
constexpr uint32_t NET_ID_SERVER = PLAT_ID_SERVER;
constexpr int NET_RECEIVE_BUFFER = 16384;

// Connection kinds (our own ids for the service providers): only TCP/IP exists here.
constexpr uint32_t NET_PROVIDER_TCPIP = 1, NET_PROVIDER_MODEM = 2, NET_PROVIDER_SERIAL = 3;

struct sNetConnection {
  uint32_t provider;
  char name[64];
};
struct sNetSession {
  char name[64];
  sPlatSessionFound found;  // where and which (the instance)
};
struct sNetPlayer {
  uint32_t id;
  char name[16];
  uint8_t data[32];  // the published sNetPlayerData in the first 12 bytes
  uint32_t on_host;  // the host's own player
};
struct sNetPlayerData {
  uint32_t tank_number;   // "tank%d.dat", 0 none chosen
  uint32_t lobby_number;  // 0-9
  uint32_t status;        // NET_STATUS_*
};

// ---- state ---------------------------------------------------------------------------------------
extern const sPlatSessionOps *net_ops;  // the session implementation (tests put a fake here)
extern sPlatSession *net_dplay;         // the session object, null before net_create
extern char net_bind_address[64];       // where a host listens: "addr[:port]", empty = default
extern sNetConnection net_connections[NET_MAX_CONNECTIONS];
extern int net_connection_count;
extern char net_modem_names[NET_MAX_MODEMS][128];
extern int net_modem_count;
extern int net_modem_index;
extern char net_host_name[256];
extern uint8_t net_host_addresses[9][4];  // the first, then up to 8 further ones
extern int net_host_address_count;        // further addresses
extern sNetSession net_sessions[NET_MAX_SESSIONS];
extern int net_session_count;
extern sNetPlayer net_players[NET_MAX_PLAYERS];
extern int net_player_count;  // players listed by the last enumeration
extern int net_own_index;
extern uint32_t net_own_id;  // the own player's id (owner of the own shells and mines)
extern int net_server_present;
extern uint32_t net_pending_words[4];
extern uint32_t net_session_words_read[4];

// ---- connections, sessions and players ------------------------------------------------------------
void net_create();
void net_enum_connections();
int net_is_tcpip(int connection);
int net_is_modem(int connection);
int net_is_serial(int connection);
int net_enum_modems(int connection);
int net_init_connection(int connection);
void net_clear_local_addresses();
void net_local_addresses();
void net_enum_sessions();
void net_set_session_words(uint32_t w1, uint32_t w2, uint32_t w3, uint32_t w4);
int net_host_session();
int net_join_session(int index);
int net_close_joins();
int net_set_session_desc();
int net_get_session_desc();
uint32_t net_session_word(int n);
int net_enum_players();
uint32_t net_player_id(int index);
int net_player_index(uint32_t id);
void net_player_name(uint32_t id, char *out);
// A listed player's published data, or null for an index outside the list.
const sNetPlayerData *net_player_data(int index);
void net_publish_player_data(const void *data, int size);

// ---- sending (results unused by the game) ----------------------------------------------------------
int net_send_to(uint32_t id, const void *data, int size);
int net_broadcast(const void *data, int size);
int net_broadcast_guaranteed(const void *data, int size);
int net_server_send_index(int index, const void *data, int size);
int net_server_send_to(uint32_t id, const void *data, int size);
int net_server_broadcast(const void *data, int size);
int net_send_server(const void *data, int size);
int net_send_server_guaranteed(const void *data, int size);
int net_send_server_word(uint32_t word);

// ---- receiving -----------------------------------------------------------------------------------
// The four hooks share one form: the sender's player index (-1 for the server player and for the
// lost notice), the message and its size (null and 0 for the lost notice). A message reaches a
// hook only after net_msg_check passed it.
using net_handler_fn = void (*)(int index, const uint8_t *msg, int size);
extern net_handler_fn net_peer_handler;         // another player to the own player
extern net_handler_fn net_to_server_handler;    // a player to the server player (host)
extern net_handler_fn net_from_server_handler;  // the server player to the own player
extern net_handler_fn net_lost_handler;         // the session was lost (clients)
void net_clear_handlers();
