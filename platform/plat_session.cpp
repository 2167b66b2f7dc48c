// The network-session stand-in over ENet. The host keeps the truth (players, their data, the
// session description) and replicates it to every joined machine; joined machines talk only to
// the host, which stamps each message with the sender's player id and relays it. Session queries
// are raw datagrams that the hosting ENet socket intercepts.
// A hosting session has a thread of its own that services the socket whenever it has something,
// so that queries are answered, connections kept and messages relayed however long the game's
// frames take; every operation and that thread hold the session's lock.
#include "platform/plat_session.h"

#include <enet/enet.h>
#include <ifaddrs.h>
#include <netinet/in.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// ---- wire frames -------------------------------------------------------------------------------
// Every ENet packet starts with one kind byte; numbers are little-endian.
// joined -> host: 'P' {u8 0; char name[16]} create my player
//                 'D' {u8 n; n bytes, n <= 32} my player's data
//                 'M' {u32 to; payload} a message (the host stamps the sender)
// host -> joined: 'I' {u32 id} your player; 'R' refused (session full)
//                 'L' {u8 n; n x {u32 id; u8 bits (1 server, 2 host's); char name[16]; u8 len;
//                       u8 data[32]}}
//                 'S' {u32 flags; u32 max; u32 user[4]; char name[64]}
//                 'M' {u32 from; u32 to; payload}
// Queries: "KVQ1" and zeros up to the reply's size (a query shorter than the reply is not
// answered, so that nobody gets more bytes sent to a forged source than they sent) -> "KVR1"
// {u32 flags; u32 max; u32 players; u64 instance; char name[64]}; one source gets at most one
// reply per QUERY_GAP_MS.
constexpr uint8_t F_CREATE = 'P', F_DATA = 'D', F_MESSAGE = 'M', F_ID = 'I', F_REFUSED = 'R', F_PLAYERS = 'L',
                  F_DESC = 'S';
constexpr int PLAYER_RECORD = 4 + 1 + PLAT_NAME + 1 + PLAT_PLAYER_DATA;
constexpr int DESC_FRAME = 1 + 4 * 6 + PLAT_SESSION_NAME;
constexpr int REPLY_SIZE = 4 + 4 * 3 + 8 + PLAT_SESSION_NAME;
constexpr int QUERY_SIZE = REPLY_SIZE;
constexpr uint32_t QUERY_GAP_MS = 100;
constexpr size_t QUERY_SOURCES = 1024;   // sources remembered within QUERY_GAP_MS; more get no reply
constexpr int WAIT_MS = 2000;            // joining and creating a player wait this long for the host
constexpr int SERVICE_MS = 20;           // the service thread looks at its stop flag this often
constexpr uint32_t HALF_OPEN_MS = 2000;  // a handshake not finished by then loses its peer
// Handshakes under way from one address at most; a connect request beyond them ends the oldest.
// A handshake takes one round trip: one address sending requests at R a second leaves each of its
// handshakes this many / R seconds (at 25 a second, 1.28 s).
constexpr int HANDSHAKES_PER_ADDRESS = 32;
// Connections from one address that have not created their player yet at most; one more ends the
// oldest of them. One address completing connections at R a second leaves each of them this many
// / R seconds to create its player (at 60 a second, 0.8 s: a round trip and more).
constexpr int PLAYERLESS_PER_ADDRESS = 48;
// ENet peers beyond the player slots, so that one address's handshakes and connections without a
// player leave room for another's.
constexpr int SPARE_PEERS = 2 * (HANDSHAKES_PER_ADDRESS + PLAYERLESS_PER_ADDRESS);

uint32_t get32(const uint8_t *p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}
void put32(std::vector<uint8_t> &v, uint32_t x) {
  for (int i = 0; i < 4; i++) v.push_back(static_cast<uint8_t>(x >> (8 * i)));
}
void put_text(std::vector<uint8_t> &v, const char *text, int n) {
  int len = 0;
  while (len < n - 1 && text[len]) len++;
  for (int i = 0; i < n; i++) v.push_back(i < len ? static_cast<uint8_t>(text[i]) : 0);
}
// Copies a received fixed text field, always terminated.
void get_text(char *out, const uint8_t *p, int n) {
  std::memcpy(out, p, static_cast<size_t>(n));
  out[n - 1] = 0;
}
void copy_text(char *out, const char *in, int n) {
  int i = 0;
  for (; in && i + 1 < n && in[i]; i++) out[i] = in[i];
  if (n > 0) out[i] = 0;
}
uint32_t now_ms() {
  using namespace std::chrono;
  return static_cast<uint32_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

struct Player {
  uint32_t id = 0;
  uint32_t is_server = 0;
  uint32_t on_host = 0;
  char name[PLAT_NAME] = {};
  uint8_t data[PLAT_PLAYER_DATA] = {};
  uint8_t data_len = 0;
  bool local = false;        // created on this machine
  ENetPeer *peer = nullptr;  // host: the connection that owns it
};

struct Queued {
  uint32_t from, to;
  std::vector<uint8_t> bytes;
};

// Host: a connection that has not created its player yet, and when it came.
struct Pending {
  ENetPeer *peer;
  uint32_t since;
};

// Host: one peer's handshake under way (ENet's connect id tells a new one from the last), when
// it was first seen and its place in the order the handshakes came.
struct HalfOpen {
  bool seen = false;
  uint32_t connect_id = 0;
  uint32_t since = 0;
  uint64_t order = 0;
};

struct Session {
  std::recursive_mutex lock;
  std::thread service;  // hosting: services the socket between the game's calls
  std::atomic<bool> stop{false};
  std::vector<Pending> pending;
  std::vector<HalfOpen> half_open;                      // by peer of host->peers
  uint64_t handshakes = 0;                              // handshakes seen so far
  std::vector<std::pair<uint32_t, uint32_t>> answered;  // query sources (address, ms) lately answered
  ENetHost *host = nullptr;
  bool hosting = false;
  ENetPeer *server = nullptr;  // joined: the host's connection
  bool joined = false;         // joined: the host's description has arrived
  std::vector<Player> players;
  sPlatSessionDesc desc{};
  std::deque<Queued> queue;
  uint32_t next_id = 0x10;
  uint64_t instance = 0;
  // Joined: the answer to a player creation (0 waiting, 1 given, -1 refused).
  int create_answer = 0;
  uint32_t created_id = 0;
};

Session *cast(sPlatSession *s) { return reinterpret_cast<Session *>(s); }
using Guard = std::lock_guard<std::recursive_mutex>;

bool enet_ready() {
  static int state = 0;
  if (state == 0) {
    state = enet_initialize() == 0 ? 1 : -1;
    if (state == 1) std::atexit(enet_deinitialize);
  }
  return state == 1;
}

// Hosting sessions, for the query interceptor (ENet's host has no user pointer).
std::vector<Session *> hosting_sessions;
std::mutex hosting_lock;

Player *find_player(Session *s, uint32_t id) {
  for (Player &p : s->players)
    if (p.id == id) return &p;
  return nullptr;
}
Player *player_of_peer(Session *s, ENetPeer *peer) {
  for (Player &p : s->players)
    if (p.peer == peer && peer) return &p;
  return nullptr;
}
int client_players(const Session *s) {
  int n = 0;
  for (const Player &p : s->players) n += p.is_server ? 0 : 1;
  return n;
}

void send_frame(Session *s, ENetPeer *peer, const std::vector<uint8_t> &f, bool reliable) {
  ENetPacket *packet = enet_packet_create(
      f.data(), f.size(), reliable ? ENET_PACKET_FLAG_RELIABLE : ENET_PACKET_FLAG_UNSEQUENCED);
  if (!packet) return;
  if (enet_peer_send(peer, 0, packet) != 0) enet_packet_destroy(packet);
  enet_host_flush(s->host);
}

std::vector<uint8_t> players_frame(const Session *s) {
  std::vector<uint8_t> f{F_PLAYERS, static_cast<uint8_t>(s->players.size())};
  for (const Player &p : s->players) {
    put32(f, p.id);
    f.push_back(static_cast<uint8_t>(p.is_server | p.on_host << 1));
    put_text(f, p.name, PLAT_NAME);
    f.push_back(p.data_len);
    f.insert(f.end(), p.data, p.data + PLAT_PLAYER_DATA);
  }
  return f;
}
std::vector<uint8_t> desc_frame(const Session *s) {
  std::vector<uint8_t> f{F_DESC};
  put32(f, s->desc.flags);
  put32(f, s->desc.max_players);
  for (uint32_t w : s->desc.user) put32(f, w);
  put_text(f, s->desc.name, PLAT_SESSION_NAME);
  return f;
}
void broadcast_state(Session *s, bool players, bool desc) {
  for (size_t i = 0; i < s->host->peerCount; i++) {
    ENetPeer *peer = &s->host->peers[i];
    if (peer->state != ENET_PEER_STATE_CONNECTED) continue;
    if (desc) send_frame(s, peer, desc_frame(s), true);
    if (players) send_frame(s, peer, players_frame(s), true);
  }
}

void enqueue(Session *s, uint32_t from, uint32_t to, const uint8_t *data, size_t size) {
  s->queue.push_back({from, to, std::vector<uint8_t>(data, data + size)});
}

// Host: delivers a message from 'from' to a player, or to every player but the sender.
void route(Session *s, uint32_t from, uint32_t to, const uint8_t *data, size_t size, bool reliable) {
  if (size > static_cast<size_t>(PLAT_MAX_MESSAGE)) return;
  auto deliver = [&](const Player &p) {
    if (p.local) {
      enqueue(s, from, p.id, data, size);
    } else if (p.peer) {
      std::vector<uint8_t> f{F_MESSAGE};
      put32(f, from);
      put32(f, p.id);
      f.insert(f.end(), data, data + size);
      send_frame(s, p.peer, f, reliable);
    }
  };
  if (to == PLAT_ID_ALL) {
    for (const Player &p : s->players)
      if (p.id != from) deliver(p);
  } else if (const Player *p = find_player(s, to)) {
    deliver(*p);
  }
}

// Host: a frame from a joined machine.
void host_frame(Session *s, ENetPeer *peer, const uint8_t *f, size_t n, bool reliable) {
  if (n < 1) return;
  Player *owner = player_of_peer(s, peer);
  switch (f[0]) {
    case F_CREATE: {
      if (n != 2 + PLAT_NAME) return;
      if (owner) {  // one player per machine: repeat its id
        std::vector<uint8_t> a{F_ID};
        put32(a, owner->id);
        send_frame(s, peer, a, true);
        return;
      }
      if ((s->desc.flags & PLAT_SESSION_JOIN_DISABLED) ||
          (s->desc.max_players && client_players(s) >= static_cast<int>(s->desc.max_players)) ||
          static_cast<int>(s->players.size()) >= PLAT_MAX_PLAYERS) {
        send_frame(s, peer, {F_REFUSED}, true);
        return;
      }
      Player p;
      p.id = s->next_id++;
      get_text(p.name, f + 2, PLAT_NAME);
      p.peer = peer;
      s->players.push_back(p);
      std::vector<uint8_t> a{F_ID};
      put32(a, p.id);
      send_frame(s, peer, a, true);
      broadcast_state(s, true, false);
      return;
    }
    case F_DATA: {
      if (!owner || n < 2 || f[1] > PLAT_PLAYER_DATA || n != 2u + f[1]) return;
      // The list carries the data: it goes out again only when they changed.
      if (owner->data_len == f[1] && std::memcmp(owner->data, f + 2, f[1]) == 0) return;
      std::memset(owner->data, 0, sizeof owner->data);
      std::memcpy(owner->data, f + 2, f[1]);
      owner->data_len = f[1];
      broadcast_state(s, true, false);
      return;
    }
    case F_MESSAGE:
      // The sender is the connection's player, whatever the frame might claim.
      if (!owner || n < 5) return;
      route(s, owner->id, get32(f + 1), f + 5, n - 5, reliable);
      return;
    default: return;
  }
}

// Joined: a frame from the host.
void client_frame(Session *s, const uint8_t *f, size_t n) {
  if (n < 1) return;
  switch (f[0]) {
    case F_ID:
      if (n == 5 && get32(f + 1) > PLAT_ID_SERVER) {
        s->created_id = get32(f + 1);
        s->create_answer = 1;
      }
      return;
    case F_REFUSED:
      if (n == 1) s->create_answer = -1;
      return;
    case F_PLAYERS: {
      if (n < 2 || f[1] > PLAT_MAX_PLAYERS || n != 2u + static_cast<size_t>(f[1]) * PLAYER_RECORD) return;
      std::vector<Player> list;
      for (int i = 0; i < f[1]; i++) {
        const uint8_t *r = f + 2 + i * PLAYER_RECORD;
        Player p;
        p.id = get32(r);
        p.is_server = r[4] & 1;
        p.on_host = (r[4] >> 1) & 1;
        get_text(p.name, r + 5, PLAT_NAME);
        p.data_len = r[5 + PLAT_NAME] <= PLAT_PLAYER_DATA ? r[5 + PLAT_NAME] : PLAT_PLAYER_DATA;
        std::memcpy(p.data, r + 6 + PLAT_NAME, PLAT_PLAYER_DATA);
        p.local = s->create_answer == 1 && p.id == s->created_id;
        list.push_back(p);
      }
      s->players = list;
      return;
    }
    case F_DESC:
      if (n != DESC_FRAME) return;
      s->desc.flags = get32(f + 1);
      s->desc.max_players = get32(f + 5);
      for (int i = 0; i < 4; i++) s->desc.user[i] = get32(f + 9 + 4 * i);
      get_text(s->desc.name, f + 25, PLAT_SESSION_NAME);
      s->joined = true;
      return;
    case F_MESSAGE:
      if (n < 9 || n - 9 > static_cast<size_t>(PLAT_MAX_MESSAGE)) return;
      enqueue(s, get32(f + 1), get32(f + 5), f + 9, n - 9);
      return;
    default: return;
  }
}

void lost(Session *s) {
  uint8_t m[4] = {PLAT_SYS_SESSION_LOST, 0, 0, 0};
  uint32_t own = 0;
  for (const Player &p : s->players)
    if (p.local) own = p.id;
  enqueue(s, PLAT_ID_SYSTEM, own, m, sizeof m);
  s->players.clear();
  s->server = nullptr;
  s->joined = false;
}

// Host: a connect request takes an ENet peer until its handshake ends, and ENet itself gives up
// on one only after a time-out of seconds, so requests from ever new ports would hold every peer.
// A handshake is under way while the host waits for the acknowledgement of its answer; once that
// has come the connection is never touched here.
// Notes the handshakes under way in the order they came, and resets those not finished within
// HALF_OPEN_MS; returns the number of free peers.
size_t note_handshakes(Session *s) {
  ENetHost *h = s->host;
  if (s->half_open.size() != h->peerCount) s->half_open.assign(h->peerCount, HalfOpen{});
  const uint32_t now = now_ms();
  size_t idle = 0;
  for (size_t i = 0; i < h->peerCount; i++) {
    ENetPeer *p = &h->peers[i];
    HalfOpen &o = s->half_open[i];
    if (p->state != ENET_PEER_STATE_ACKNOWLEDGING_CONNECT) {
      o.seen = false;
      idle += p->state == ENET_PEER_STATE_DISCONNECTED ? 1 : 0;
      continue;
    }
    if (!o.seen || o.connect_id != p->connectID) o = {true, p->connectID, now, s->handshakes++};
    if (now - o.since >= HALF_OPEN_MS) {
      enet_peer_reset(p);
      o.seen = false;
      idle++;
    }
  }
  return idle;
}

// Resets the oldest handshake under way, of one address or of any (from null); false when none.
bool end_oldest_handshake(Session *s, const ENetAddress *from) {
  ENetHost *h = s->host;
  size_t oldest = h->peerCount;
  for (size_t i = 0; i < h->peerCount; i++) {
    const ENetPeer &p = h->peers[i];
    if (!s->half_open[i].seen || (from && p.address.host != from->host)) continue;
    if (oldest == h->peerCount || s->half_open[i].order < s->half_open[oldest].order) oldest = i;
  }
  if (oldest == h->peerCount) return false;
  enet_peer_reset(&h->peers[oldest]);
  s->half_open[oldest].seen = false;
  return true;
}

// Before ENet takes a connect request from 'from': its address keeps fewer than
// HANDSHAKES_PER_ADDRESS handshakes under way besides it, the oldest of that address making room,
// and the request finds a free peer, the oldest handshake of any address making room when none is.
// So one address's flood holds a bounded share of the peers and ends no other address's handshake
// while a peer is free, and each of its own handshakes lasts as long as that address's next
// HANDSHAKES_PER_ADDRESS requests take to come. A request repeated (ENet sends it again while the
// answer is slow to come) makes no new peer, as ENet knows it by its port and connect id, and so
// makes no room.
void make_room_for_connect(Session *s, const ENetAddress &from, uint32_t connect_id) {
  ENetHost *h = s->host;
  size_t idle = note_handshakes(s);
  int of_address = 0;
  for (size_t i = 0; i < h->peerCount; i++) {
    const ENetPeer &p = h->peers[i];
    if (p.state == ENET_PEER_STATE_DISCONNECTED || p.address.host != from.host) continue;
    if (p.address.port == from.port && p.connectID == connect_id) return;
    of_address += s->half_open[i].seen ? 1 : 0;
  }
  for (; of_address >= HANDSHAKES_PER_ADDRESS; of_address--) {
    end_oldest_handshake(s, &from);
    idle++;
  }
  if (idle == 0) end_oldest_handshake(s, nullptr);
}

// Host: before a new connection of an address waits for its player, the oldest of that address's
// connections without a player goes when it has PLAYERLESS_PER_ADDRESS of them, so that one
// address's connections that never create a player hold a bounded share of the peers.
void make_room_for_player(Session *s, const ENetPeer *peer) {
  auto playerless = [&](const Pending &p) {
    return p.peer->address.host == peer->address.host && !player_of_peer(s, p.peer);
  };
  if (std::count_if(s->pending.begin(), s->pending.end(), playerless) < PLAYERLESS_PER_ADDRESS) return;
  const auto oldest = std::find_if(s->pending.begin(), s->pending.end(), playerless);
  enet_peer_disconnect_now(oldest->peer, 0);
  s->pending.erase(oldest);
}

// Runs ENet's events without waiting, or waits up to wait_ms for the first one.
void pump(Session *s, uint32_t wait_ms = 0) {
  if (!s->host) return;
  ENetEvent e;
  while (enet_host_service(s->host, &e, wait_ms) > 0) {
    wait_ms = 0;
    switch (e.type) {
      case ENET_EVENT_TYPE_CONNECT:
        if (s->hosting) {
          const bool full = s->desc.max_players && client_players(s) >= static_cast<int>(s->desc.max_players);
          if ((s->desc.flags & PLAT_SESSION_JOIN_DISABLED) || full) {
            enet_peer_disconnect(e.peer, 0);
          } else {
            make_room_for_player(s, e.peer);
            s->pending.push_back({e.peer, now_ms()});
            send_frame(s, e.peer, desc_frame(s), true);
            send_frame(s, e.peer, players_frame(s), true);
          }
        }
        break;
      case ENET_EVENT_TYPE_RECEIVE: {
        const bool reliable = (e.packet->flags & ENET_PACKET_FLAG_RELIABLE) != 0;
        if (s->hosting)
          host_frame(s, e.peer, e.packet->data, e.packet->dataLength, reliable);
        else
          client_frame(s, e.packet->data, e.packet->dataLength);
        enet_packet_destroy(e.packet);
        break;
      }
      case ENET_EVENT_TYPE_DISCONNECT:
        if (s->hosting) {
          std::erase_if(s->pending, [&](const Pending &p) { return p.peer == e.peer; });
          for (size_t i = 0; i < s->players.size(); i++)
            if (s->players[i].peer == e.peer) {
              s->players.erase(s->players.begin() + static_cast<long>(i));
              broadcast_state(s, true, false);
              break;
            }
        } else if (e.peer == s->server) {
          lost(s);
        }
        break;
      case ENET_EVENT_TYPE_NONE: break;
    }
  }
  // A connection holds one of the few slots: one that has not created its player in time goes,
  // so that bare connections cannot keep real players out.
  if (s->hosting) {
    const uint32_t now = now_ms();
    std::erase_if(s->pending, [&](const Pending &p) {
      if (player_of_peer(s, p.peer)) return true;
      if (now - p.since < static_cast<uint32_t>(plat_session_player_wait_ms)) return false;
      enet_peer_disconnect_now(p.peer, 0);
      return true;
    });
    note_handshakes(s);
  }
}

// The hosting session's thread: waits for the socket to have something, then runs its events.
void service(Session *s) {
  while (!s->stop) {
    enet_uint32 cond = ENET_SOCKET_WAIT_RECEIVE;
    enet_socket_wait(s->host->socket, &cond, SERVICE_MS);
    Guard g(s->lock);
    pump(s);
  }
}

void stop_service(Session *s) {
  if (!s->service.joinable()) return;
  s->stop = true;
  s->service.join();
  s->stop = false;
}

bool parse_address(const char *text, ENetAddress *a, bool any_host) {
  char host[128];
  copy_text(host, text, sizeof host);
  a->host = ENET_HOST_ANY;
  a->port = PLAT_SESSION_PORT;
  if (char *colon = std::strrchr(host, ':')) {
    *colon = 0;
    char *end = nullptr;
    const long port = std::strtol(colon + 1, &end, 10);
    if (!*(colon + 1) || *end || port < 0 || port > 65535) return false;
    a->port = static_cast<uint16_t>(port);
  }
  if (!host[0]) {
    if (!any_host) a->host = ENET_HOST_BROADCAST;
    return true;
  }
  return enet_address_set_host(a, host) == 0;
}

// True when a query from this address may be answered now (and notes the answer).
bool may_answer(Session *s, uint32_t address) {
  const uint32_t now = now_ms();
  std::erase_if(s->answered, [&](const auto &a) { return now - a.second >= QUERY_GAP_MS; });
  for (const auto &a : s->answered)
    if (a.first == address) return false;
  if (s->answered.size() >= QUERY_SOURCES) return false;
  s->answered.push_back({address, now});
  return true;
}

// True when the datagram just received is a connect request as ENet reads one (addressed to no
// peer yet, uncompressed as this host has no decompressor, its first command a whole connect
// command), with the request's connect id as ENet keeps it.
bool connect_request(const ENetHost *host, uint32_t *connect_id) {
  const size_t n = host->receivedDataLength;
  const uint8_t *d = host->receivedData;
  if (n < 2) return false;
  const uint32_t header = static_cast<uint32_t>(d[0]) << 8 | d[1];
  if ((header & ENET_PROTOCOL_HEADER_FLAG_COMPRESSED) ||
      (header & ~static_cast<uint32_t>(ENET_PROTOCOL_HEADER_FLAG_MASK | ENET_PROTOCOL_HEADER_SESSION_MASK)) !=
          ENET_PROTOCOL_MAXIMUM_PEER_ID)
    return false;
  const size_t at = (header & ENET_PROTOCOL_HEADER_FLAG_SENT_TIME) ? 4 : 2;
  ENetProtocolConnect c;
  if (n < at + sizeof c) return false;
  std::memcpy(&c, d + at, sizeof c);
  if ((c.header.command & ENET_PROTOCOL_COMMAND_MASK) != ENET_PROTOCOL_COMMAND_CONNECT) return false;
  *connect_id = c.connectID;
  return true;
}

// Sees every datagram before ENet does (always on the thread that services the host, holding its
// session's lock): answers session queries, and makes room before a connect request.
int intercept(ENetHost *host, ENetEvent *) {
  const bool query = host->receivedDataLength >= 4 && std::memcmp(host->receivedData, "KVQ1", 4) == 0;
  if (!query) {
    uint32_t connect_id = 0;
    if (!connect_request(host, &connect_id)) return 0;
    std::lock_guard<std::mutex> g(hosting_lock);
    for (Session *s : hosting_sessions)
      if (s->host == host) make_room_for_connect(s, host->receivedAddress, connect_id);
    return 0;
  }
  if (host->receivedDataLength < static_cast<size_t>(QUERY_SIZE)) return 1;
  std::lock_guard<std::mutex> g(hosting_lock);
  for (Session *s : hosting_sessions) {
    if (s->host != host || !may_answer(s, host->receivedAddress.host)) continue;
    std::vector<uint8_t> r{'K', 'V', 'R', '1'};
    put32(r, s->desc.flags);
    put32(r, s->desc.max_players);
    put32(r, static_cast<uint32_t>(client_players(s)));
    put32(r, static_cast<uint32_t>(s->instance));
    put32(r, static_cast<uint32_t>(s->instance >> 32));
    put_text(r, s->desc.name, PLAT_SESSION_NAME);
    ENetBuffer b{r.data(), r.size()};
    enet_socket_send(host->socket, &host->receivedAddress, &b, 1);
  }
  return 1;
}

// ---- the operations ------------------------------------------------------------------------------

sPlatSession *op_create() { return reinterpret_cast<sPlatSession *>(new Session); }

void op_close(sPlatSession *ps) {
  Session *s = cast(ps);
  stop_service(s);
  Guard g(s->lock);
  if (!s->host) return;
  // Messages already sent go before the farewell: each peer is disconnected once its queues are
  // empty, waiting at most a second for the acknowledgements; whoever is left goes at once.
  int open = 0;
  for (size_t i = 0; i < s->host->peerCount; i++)
    if (s->host->peers[i].state == ENET_PEER_STATE_CONNECTED) {
      enet_peer_disconnect_later(&s->host->peers[i], 0);
      open++;
    }
  const uint32_t until = now_ms() + 1000;
  ENetEvent e;
  while (open > 0 && static_cast<int32_t>(until - now_ms()) > 0)
    if (enet_host_service(s->host, &e, 20) > 0) {
      if (e.type == ENET_EVENT_TYPE_DISCONNECT) open--;
      if (e.type == ENET_EVENT_TYPE_RECEIVE) enet_packet_destroy(e.packet);
    }
  for (size_t i = 0; i < s->host->peerCount; i++)
    if (s->host->peers[i].state != ENET_PEER_STATE_DISCONNECTED)
      enet_peer_disconnect_now(&s->host->peers[i], 0);
  enet_host_flush(s->host);
  {
    std::lock_guard<std::mutex> h(hosting_lock);
    std::erase(hosting_sessions, s);
  }
  enet_host_destroy(s->host);
  s->host = nullptr;
  s->server = nullptr;
  s->hosting = s->joined = false;
  s->players.clear();
  s->queue.clear();
  s->pending.clear();
  s->half_open.clear();
  s->answered.clear();
  s->create_answer = 0;
}

void op_destroy(sPlatSession *ps) {
  op_close(ps);
  delete cast(ps);
}

int op_find(sPlatSession *, const char *address, sPlatSessionFound *out, int max) {
  if (!enet_ready()) return 0;
  ENetAddress to;
  if (!parse_address(address ? address : "", &to, false)) return 0;
  const bool broadcast = to.host == ENET_HOST_BROADCAST;
  ENetSocket sock = enet_socket_create(ENET_SOCKET_TYPE_DATAGRAM);
  if (sock == ENET_SOCKET_NULL) return 0;
  enet_socket_set_option(sock, ENET_SOCKOPT_NONBLOCK, 1);
  if (broadcast) enet_socket_set_option(sock, ENET_SOCKOPT_BROADCAST, 1);
  char query[QUERY_SIZE] = {'K', 'V', 'Q', '1'};
  ENetBuffer q{query, sizeof query};
  int count = 0;
  if (enet_socket_send(sock, &to, &q, 1) >= 0) {
    const uint32_t start = now_ms();
    for (;;) {
      const uint32_t spent = now_ms() - start;
      if (spent >= static_cast<uint32_t>(PLAT_QUERY_MS)) break;
      enet_uint32 cond = ENET_SOCKET_WAIT_RECEIVE;
      if (enet_socket_wait(sock, &cond, PLAT_QUERY_MS - spent) < 0 || !(cond & ENET_SOCKET_WAIT_RECEIVE))
        break;
      uint8_t r[256];
      ENetBuffer b{r, sizeof r};
      ENetAddress from;
      const int n = enet_socket_receive(sock, &from, &b, 1);
      if (n != REPLY_SIZE || std::memcmp(r, "KVR1", 4) != 0) continue;
      const uint32_t flags = get32(r + 4), room = get32(r + 8), have = get32(r + 12);
      const uint64_t instance = get32(r + 16) | static_cast<uint64_t>(get32(r + 20)) << 32;
      if ((flags & PLAT_SESSION_JOIN_DISABLED) || (room && have >= room)) continue;
      bool seen = false;
      for (int i = 0; i < count; i++) seen = seen || out[i].instance == instance;
      if (seen || count >= max) continue;
      sPlatSessionFound &f = out[count++];
      get_text(f.name, r + 24, PLAT_SESSION_NAME);
      char ip[40] = "?";
      enet_address_get_host_ip(&from, ip, sizeof ip);
      std::snprintf(f.address, sizeof f.address, "%s:%u", ip, from.port);
      f.instance = instance;
      if (!broadcast) break;  // one host answers a directed query
    }
  } else {
    // A query that cannot leave (no route to the address, no network at all) finds nothing; the
    // reason goes to standard error, so that an empty list is not taken for an empty network.
    const int error = errno;
    char ip[40] = "?";
    enet_address_get_host_ip(&to, ip, sizeof ip);
    std::fprintf(stderr, "Kravolt: session query to %s:%u not sent: %s\n", ip, to.port, std::strerror(error));
  }
  enet_socket_destroy(sock);
  return count;
}

int op_host(sPlatSession *ps, const sPlatSessionDesc *desc, const char *bind) {
  Session *s = cast(ps);
  op_close(ps);
  Guard g(s->lock);
  if (!enet_ready()) return PLAT_FAILED;
  ENetAddress a;
  if (!parse_address(bind ? bind : "", &a, true)) return PLAT_FAILED;
  // More peers than players, so that handshakes and connections without a player have room beside
  // the players.
  s->host = enet_host_create(&a, PLAT_MAX_PLAYERS + SPARE_PEERS, 1, 0, 0);
  if (!s->host) return PLAT_FAILED;
  s->host->intercept = intercept;
  s->hosting = true;
  s->desc = *desc;
  s->desc.name[PLAT_SESSION_NAME - 1] = 0;
  s->instance = (static_cast<uint64_t>(now_ms()) << 32) ^ static_cast<uint64_t>(getpid()) ^
                reinterpret_cast<uintptr_t>(s);
  s->next_id = 0x10;
  {
    std::lock_guard<std::mutex> h(hosting_lock);
    hosting_sessions.push_back(s);
  }
  s->service = std::thread(service, s);
  return PLAT_OK;
}

int op_join(sPlatSession *ps, const sPlatSessionFound *which) {
  Session *s = cast(ps);
  op_close(ps);
  Guard g(s->lock);
  if (!enet_ready()) return PLAT_FAILED;
  ENetAddress a;
  if (!parse_address(which->address, &a, false) || a.host == ENET_HOST_BROADCAST) return PLAT_FAILED;
  s->host = enet_host_create(nullptr, 1, 1, 0, 0);
  if (!s->host) return PLAT_FAILED;
  s->server = enet_host_connect(s->host, &a, 1, 0);
  if (!s->server) {
    op_close(ps);
    return PLAT_FAILED;
  }
  const uint32_t start = now_ms();
  while (!s->joined && s->server && now_ms() - start < static_cast<uint32_t>(WAIT_MS)) pump(s, 10);
  if (!s->joined) {
    op_close(ps);
    return PLAT_FAILED;
  }
  s->queue.clear();  // a refusal's loss notice is not news
  return PLAT_OK;
}

int op_port(sPlatSession *ps) {
  Session *s = cast(ps);
  Guard g(s->lock);
  return s->host && s->hosting ? s->host->address.port : 0;
}

int op_create_player(sPlatSession *ps, const char *name, int server, uint32_t *id) {
  Session *s = cast(ps);
  Guard g(s->lock);
  if (!s->host) return PLAT_FAILED;
  if (s->hosting) {
    if (server && find_player(s, PLAT_ID_SERVER)) return PLAT_FAILED;
    if (!server && static_cast<int>(s->players.size()) >= PLAT_MAX_PLAYERS) return PLAT_FAILED;
    Player p;
    p.id = server ? PLAT_ID_SERVER : s->next_id++;
    p.is_server = server ? 1 : 0;
    p.on_host = 1;
    copy_text(p.name, name, PLAT_NAME);
    p.local = true;
    s->players.push_back(p);
    *id = p.id;
    broadcast_state(s, true, false);
    return PLAT_OK;
  }
  if (server || !s->server || s->create_answer == 1) return PLAT_FAILED;
  std::vector<uint8_t> f{F_CREATE, 0};
  put_text(f, name ? name : "", PLAT_NAME);
  s->create_answer = 0;
  send_frame(s, s->server, f, true);
  const uint32_t start = now_ms();
  while (s->create_answer == 0 && s->server && now_ms() - start < static_cast<uint32_t>(WAIT_MS)) pump(s, 10);
  if (s->create_answer != 1) {
    s->create_answer = 0;
    return PLAT_FAILED;
  }
  // The host's new list follows the id; wait for the own entry so that it is listed at once.
  while (!find_player(s, s->created_id) && s->server && now_ms() - start < static_cast<uint32_t>(WAIT_MS))
    pump(s, 10);
  if (Player *p = find_player(s, s->created_id)) p->local = true;
  *id = s->created_id;
  return PLAT_OK;
}

int op_players(sPlatSession *ps, sPlatPlayer *out, int max) {
  Session *s = cast(ps);
  Guard g(s->lock);
  pump(s);
  int n = 0;
  for (const Player &p : s->players) {
    if (n >= max) break;
    out[n].id = p.id;
    out[n].is_server = p.is_server;
    out[n].on_host = p.on_host;
    copy_text(out[n].name, p.name, PLAT_NAME);
    n++;
  }
  return n;
}

int op_get_data(sPlatSession *ps, uint32_t id, void *buf, int size) {
  Session *s = cast(ps);
  Guard g(s->lock);
  const Player *p = find_player(s, id);
  if (!p || size < 0) return PLAT_FAILED;
  std::memcpy(buf, p->data, static_cast<size_t>(size < PLAT_PLAYER_DATA ? size : PLAT_PLAYER_DATA));
  return PLAT_OK;
}

int op_set_data(sPlatSession *ps, uint32_t id, const void *data, int size) {
  Session *s = cast(ps);
  Guard g(s->lock);
  Player *p = find_player(s, id);
  if (!p || !p->local || size < 0 || size > PLAT_PLAYER_DATA) return PLAT_FAILED;
  const bool same =
      p->data_len == size && (size == 0 || std::memcmp(p->data, data, static_cast<size_t>(size)) == 0);
  std::memset(p->data, 0, sizeof p->data);
  if (size > 0) std::memcpy(p->data, data, static_cast<size_t>(size));
  p->data_len = static_cast<uint8_t>(size);
  if (s->hosting) {
    if (!same) broadcast_state(s, true, false);
  } else if (s->server) {
    std::vector<uint8_t> f{F_DATA, static_cast<uint8_t>(size)};
    f.insert(f.end(), p->data, p->data + size);
    send_frame(s, s->server, f, true);
  }
  return PLAT_OK;
}

int op_player_name(sPlatSession *ps, uint32_t id, char *out, int size) {
  Guard g(cast(ps)->lock);
  const Player *p = find_player(cast(ps), id);
  if (!p || size <= 0) return PLAT_FAILED;
  copy_text(out, p->name, size);
  return PLAT_OK;
}

int op_set_desc(sPlatSession *ps, const sPlatSessionDesc *desc) {
  Session *s = cast(ps);
  Guard g(s->lock);
  if (!s->hosting) return PLAT_FAILED;
  s->desc = *desc;
  s->desc.name[PLAT_SESSION_NAME - 1] = 0;
  broadcast_state(s, false, true);
  return PLAT_OK;
}

int op_get_desc(sPlatSession *ps, sPlatSessionDesc *desc) {
  Session *s = cast(ps);
  Guard g(s->lock);
  pump(s);
  if (!s->host || (!s->hosting && !s->joined)) return PLAT_FAILED;
  *desc = s->desc;
  return PLAT_OK;
}

int op_send(sPlatSession *ps, uint32_t from, uint32_t to, int guaranteed, const void *data, int size) {
  Session *s = cast(ps);
  Guard g(s->lock);
  if (!s->host || size < 0 || size > PLAT_MAX_MESSAGE) return PLAT_FAILED;
  const Player *p = find_player(s, from);
  if (!p || !p->local) return PLAT_FAILED;  // nobody speaks as another
  const auto *bytes = static_cast<const uint8_t *>(data);
  if (s->hosting) {
    route(s, from, to, bytes, static_cast<size_t>(size), guaranteed != 0);
    return PLAT_OK;
  }
  if (!s->server) return PLAT_FAILED;
  std::vector<uint8_t> f{F_MESSAGE};
  put32(f, to);
  f.insert(f.end(), bytes, bytes + size);
  send_frame(s, s->server, f, guaranteed != 0);
  return PLAT_OK;
}

int op_receive(sPlatSession *ps, uint32_t *from, uint32_t *to, void *buf, int *size) {
  Session *s = cast(ps);
  Guard g(s->lock);
  pump(s);
  if (s->queue.empty()) return PLAT_NO_MESSAGES;
  Queued &q = s->queue.front();
  const int n = static_cast<int>(q.bytes.size());
  if (n > *size) {
    *size = n;
    return PLAT_BUFFER_TOO_SMALL;
  }
  *from = q.from;
  *to = q.to;
  if (n > 0) std::memcpy(buf, q.bytes.data(), q.bytes.size());  // an empty message is a message too
  *size = n;
  s->queue.pop_front();
  return PLAT_OK;
}

}  // namespace

int plat_session_player_wait_ms = 5000;

const sPlatSessionOps plat_session_enet = {
    op_create,  op_destroy,  op_find,     op_host,        op_join,     op_close,    op_port, op_create_player,
    op_players, op_get_data, op_set_data, op_player_name, op_set_desc, op_get_desc, op_send, op_receive,
};

bool plat_host_name(char *out, int size) {
  char name[256];
  if (gethostname(name, sizeof name) != 0) return false;
  name[sizeof name - 1] = 0;
  copy_text(out, name, size);
  return true;
}

int plat_host_addresses(uint8_t (*out)[4], int max) {
  ifaddrs *list = nullptr;
  if (getifaddrs(&list) != 0) return 0;
  int n = 0;
  for (ifaddrs *i = list; i && n < max; i = i->ifa_next) {
    if (!i->ifa_addr || i->ifa_addr->sa_family != AF_INET) continue;
    const auto *in = reinterpret_cast<const sockaddr_in *>(i->ifa_addr);
    const auto *b = reinterpret_cast<const uint8_t *>(&in->sin_addr.s_addr);
    if (b[0] == 127) continue;
    std::memcpy(out[n++], b, 4);
  }
  freeifaddrs(list);
  return n;
}

bool plat_session_inject(sPlatSession *ps, int peer, const void *frame, int size) {
  Session *s = cast(ps);
  Guard g(s->lock);
  if (!s->host || size < 0) return false;
  const auto *f = static_cast<const uint8_t *>(frame);
  if (!s->hosting) {
    client_frame(s, f, static_cast<size_t>(size));
    return true;
  }
  int seen = 0;
  for (size_t i = 0; i < s->host->peerCount; i++) {
    ENetPeer *p = &s->host->peers[i];
    if (p->state != ENET_PEER_STATE_CONNECTED) continue;
    if (seen++ == peer) {
      host_frame(s, p, f, static_cast<size_t>(size), true);
      return true;
    }
  }
  return false;
}
