// The network-session stand-in (DirectPlay's sessions, players and messages) over ENet on UDP.
// Star-shaped: players connect to the hosting machine, which relays every message, stamps its
// sender and hands out player ids; the network game drives it through the operations table below,
// which tests may replace with a fake of their own.
#pragma once
#include <cstdint>

// ---- fixed ids and limits ------------------------------------------------------------------------
constexpr uint32_t PLAT_ID_SYSTEM = 0;            // sender of system messages
constexpr uint32_t PLAT_ID_ALL = 0;               // receiver: every player but the sender
constexpr uint32_t PLAT_ID_SERVER = 1;            // the server player, owned by the host only
constexpr uint32_t PLAT_SYS_SESSION_LOST = 0x31;  // system message: the host has gone
constexpr int PLAT_MAX_MESSAGE = 16384;           // longer messages are dropped
constexpr int PLAT_MAX_PLAYERS = 16;              // players listed, the server player included
constexpr int PLAT_PLAYER_DATA = 32;              // bytes of published data per player
constexpr int PLAT_NAME = 16;                     // player names: 15 characters and a NUL
constexpr int PLAT_SESSION_NAME = 64;             // session names: 63 characters and a NUL
constexpr uint16_t PLAT_SESSION_PORT = 28431;     // default port of "host[:port]"
constexpr int PLAT_QUERY_MS = 500;                // a session query waits at most this long
// A host drops a connection that has created no player this long after it came (tests lower it).
extern int plat_session_player_wait_ms;

// Session flags.
constexpr uint32_t PLAT_SESSION_JOIN_DISABLED = 1;

// Results.
constexpr int PLAT_OK = 0;
constexpr int PLAT_NO_MESSAGES = 1;
constexpr int PLAT_FAILED = -1;
constexpr int PLAT_BUFFER_TOO_SMALL = -2;

// The session description: flags, room, the four user words and the name.
struct sPlatSessionDesc {
  uint32_t flags;
  uint32_t max_players;  // players besides the server player; 0 = no limit
  uint32_t user[4];
  char name[PLAT_SESSION_NAME];
};

// A session found by a query.
struct sPlatSessionFound {
  char name[PLAT_SESSION_NAME];
  char address[64];  // "a.b.c.d:port" of the host
  uint64_t instance;
};

// One listed player.
struct sPlatPlayer {
  uint32_t id;
  uint32_t is_server;
  uint32_t on_host;  // created on the hosting machine (the server player and the host's own)
  char name[PLAT_NAME];
};

struct sPlatSession;

// The operations; every one takes the session object made by 'create'.
struct sPlatSessionOps {
  sPlatSession *(*create)();
  void (*destroy)(sPlatSession *s);
  // Queries "host[:port]" (empty: the LAN's broadcast) for sessions; fills at most max entries and
  // returns their number. Full and join-disabled sessions are left out. A host answers a query
  // however busy the game is (its socket is serviced between the game's calls). A query that
  // cannot be sent finds nothing and says so on standard error ("session query to a.b.c.d:port
  // not sent: reason").
  int (*find)(sPlatSession *s, const char *address, sPlatSessionFound *out, int max);
  // Opens a new session bound to "addr[:port]" (null or empty: every interface, default port;
  // port 0: any free one). PLAT_OK or PLAT_FAILED.
  int (*host)(sPlatSession *s, const sPlatSessionDesc *desc, const char *bind);
  // Joins a found session. PLAT_OK or PLAT_FAILED.
  int (*join)(sPlatSession *s, const sPlatSessionFound *which);
  // Leaves or ends the session (the host's players see it lost).
  void (*close)(sPlatSession *s);
  // The bound port of a hosting session (0 when none).
  int (*port)(sPlatSession *s);
  // Creates a local player (the server player only on the host); PLAT_OK with its id.
  int (*create_player)(sPlatSession *s, const char *name, int server, uint32_t *id);
  // The current players, server player included; returns their number (at most max).
  int (*players)(sPlatSession *s, sPlatPlayer *out, int max);
  // A player's published data into buf (size bytes, the rest untouched); PLAT_OK or PLAT_FAILED.
  int (*get_data)(sPlatSession *s, uint32_t id, void *buf, int size);
  // Publishes a local player's data (at most PLAT_PLAYER_DATA bytes).
  int (*set_data)(sPlatSession *s, uint32_t id, const void *data, int size);
  // A player's name (NUL-terminated within size); PLAT_OK or PLAT_FAILED.
  int (*player_name)(sPlatSession *s, uint32_t id, char *out, int size);
  // The session description: the host writes it, everybody reads the last replicated copy.
  int (*set_desc)(sPlatSession *s, const sPlatSessionDesc *desc);
  int (*get_desc)(sPlatSession *s, sPlatSessionDesc *desc);
  // Sends a message from a local player to a player, PLAT_ID_ALL or PLAT_ID_SERVER.
  int (*send)(sPlatSession *s, uint32_t from, uint32_t to, int guaranteed, const void *data, int size);
  // Takes the oldest queued message: PLAT_OK with sender, receiver and size, PLAT_NO_MESSAGES, or
  // PLAT_BUFFER_TOO_SMALL (size set to what it needs, the message kept).
  int (*receive)(sPlatSession *s, uint32_t *from, uint32_t *to, void *buf, int *size);
};

// The ENet implementation.
extern const sPlatSessionOps plat_session_enet;

// Local machine: its host name (false when unknown) and up to max IPv4 addresses (4 bytes each,
// network order, loopback left out); returns their number.
bool plat_host_name(char *out, int size);
int plat_host_addresses(uint8_t (*out)[4], int max);

// Test hooks: feeds one raw frame to a hosting session as if the connected peer 'peer' (0 first)
// had sent it, or to a joined session as if the host had; false when there is no such peer.
bool plat_session_inject(sPlatSession *s, int peer, const void *frame, int size);
