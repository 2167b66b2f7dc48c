// The session host against hostile senders on 127.0.0.1: bare connections that never create a
// player, players created after joins were disabled, player data repeated to flood the others,
// short queries that would make the host a reflector, and a host whose frames are slow.
#include <arpa/inet.h>
#include <enet/enet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/plat_session.h"
#include "tests/support/wait_until.h"

namespace {

using Clock = std::chrono::steady_clock;
const sPlatSessionOps &ops = plat_session_enet;
constexpr int REPLY = 88;  // the size of a query's answer

// A raw ENet connection to the host, as any sender can make one.
struct RawPeer {
  ENetHost *h = nullptr;
  ENetPeer *p = nullptr;
  bool connected = false, dropped = false;
  std::vector<std::vector<uint8_t>> frames;
  // Connects; with hold_ms, the host's answer to the request is left unread, and so
  // unacknowledged, that long.
  bool connect(int port, int hold_ms = 0) {
    h = enet_host_create(nullptr, 1, 1, 0, 0);
    if (!h) return false;
    ENetAddress a;
    enet_address_set_host(&a, "127.0.0.1");
    a.port = static_cast<uint16_t>(port);
    p = enet_host_connect(h, &a, 1, 0);
    if (!p) return false;
    enet_host_flush(h);
    std::this_thread::sleep_for(std::chrono::milliseconds(hold_ms));
    return until("the host to answer the connection", [&] { return connected || dropped; }) && connected;
  }
  void service() {
    ENetEvent e;
    while (h && enet_host_service(h, &e, 0) > 0) {
      if (e.type == ENET_EVENT_TYPE_CONNECT) connected = true;
      if (e.type == ENET_EVENT_TYPE_DISCONNECT) dropped = true;
      if (e.type == ENET_EVENT_TYPE_RECEIVE) {
        frames.emplace_back(e.packet->data, e.packet->data + e.packet->dataLength);
        enet_packet_destroy(e.packet);
      }
    }
  }
  void send(std::vector<uint8_t> f) {
    ENetPacket *packet = enet_packet_create(f.data(), f.size(), ENET_PACKET_FLAG_RELIABLE);
    if (enet_peer_send(p, 0, packet) != 0) enet_packet_destroy(packet);
    enet_host_flush(h);
  }
  // Services until pred holds (false, failing the test naming what, when it does not within the
  // tests' wait cap).
  template <class P>
  bool until(const char *what, P pred) {
    return wait_until(
        what,
        [&] {
          service();
          return pred();
        },
        WAIT_CAP_MS, 2);
  }
  int count(uint8_t kind) const {
    int n = 0;
    for (const auto &f : frames) n += !f.empty() && f[0] == kind;
    return n;
  }
  ~RawPeer() {
    if (h) enet_host_destroy(h);
  }
};

std::vector<uint8_t> create_frame(const char *name) {
  std::vector<uint8_t> f{'P', 0};
  for (int i = 0; i < PLAT_NAME; i++) f.push_back(i < static_cast<int>(std::strlen(name)) ? name[i] : 0);
  return f;
}

struct SessionGuard : testing::Test {
  sPlatSession *host = nullptr;
  int port = 0;
  // The game's frames: the host's session is called once a frame, every frame_ms.
  std::atomic<int> frame_ms{2};
  std::atomic<bool> stop{false};
  std::thread frames;

  void open(uint32_t flags = 0, bool run_frames = true) {
    ASSERT_EQ(enet_initialize(), 0);
    host = ops.create();
    sPlatSessionDesc d{};
    d.max_players = 15;
    d.flags = flags;
    std::snprintf(d.name, sizeof d.name, "Guarded");
    ASSERT_EQ(ops.host(host, &d, "127.0.0.1:0"), PLAT_OK);
    port = ops.port(host);
    uint32_t id = 0;
    ASSERT_EQ(ops.create_player(host, "Server", 1, &id), PLAT_OK);
    ASSERT_EQ(ops.create_player(host, "Hosty", 0, &id), PLAT_OK);
    if (run_frames)
      frames = std::thread([this] {
        while (!stop) {
          sPlatPlayer p[PLAT_MAX_PLAYERS];
          ops.players(host, p, PLAT_MAX_PLAYERS);
          std::this_thread::sleep_for(std::chrono::milliseconds(frame_ms.load()));
        }
      });
  }
  int players() {
    sPlatPlayer p[PLAT_MAX_PLAYERS];
    return ops.players(host, p, PLAT_MAX_PLAYERS);
  }
  void TearDown() override {
    stop = true;
    if (frames.joinable()) frames.join();
    if (host) ops.destroy(host);
    plat_session_player_wait_ms = 5000;
  }
};

// Sixteen bare connections fill every slot; each goes once it has created no player in time, and
// a real player then gets in.
TEST_F(SessionGuard, BareConnectionsAreDroppedAndARealPlayerJoins) {
  plat_session_player_wait_ms = 400;
  open();
  std::vector<RawPeer> bare(PLAT_MAX_PLAYERS);
  for (RawPeer &r : bare) ASSERT_TRUE(r.connect(port));
  for (RawPeer &r : bare)
    EXPECT_TRUE(r.until("the bare connection to be dropped", [&] { return r.dropped; }));
  sPlatSession *c = ops.create();
  sPlatSessionFound f{};
  std::snprintf(f.address, sizeof f.address, "127.0.0.1:%d", port);
  uint32_t id = 0;
  EXPECT_EQ(ops.join(c, &f), PLAT_OK);
  EXPECT_EQ(ops.create_player(c, "Real", 0, &id), PLAT_OK);
  // A player that is in stays, however long it is there.
  std::this_thread::sleep_for(std::chrono::milliseconds(600));
  sPlatPlayer p[PLAT_MAX_PLAYERS];
  EXPECT_EQ(ops.players(c, p, PLAT_MAX_PLAYERS), 3);
  ops.destroy(c);
}

// Connect requests from ever new ports, each sent once and never answered (the sender's ENet host
// goes at once), ten a second after a first burst that would fill every slot: real players still
// join while they arrive.
TEST_F(SessionGuard, HalfOpenConnectionsLeaveRoomForARealPlayer) {
  open();
  std::atomic<bool> done{false};
  std::atomic<int> sent{0};
  std::thread flood([&] {
    ENetAddress a;
    enet_address_set_host(&a, "127.0.0.1");
    a.port = static_cast<uint16_t>(port);
    for (int i = 0; !done; i++) {
      if (ENetHost *h = enet_host_create(nullptr, 1, 1, 0, 0)) {
        if (enet_host_connect(h, &a, 1, 0)) enet_host_flush(h);
        enet_host_destroy(h);
        sent++;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(i < 2 * PLAT_MAX_PLAYERS ? 5 : 100));
    }
  });
  // The burst is in, with time for the host to take every request.
  wait_until(
      "the first burst of requests", [&] { return sent >= 2 * PLAT_MAX_PLAYERS; }, WAIT_CAP_MS, 5);
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  std::vector<sPlatSession *> real;
  for (int i = 0; i < 3; i++) {
    sPlatSession *c = ops.create();
    real.push_back(c);
    sPlatSessionFound f{};
    std::snprintf(f.address, sizeof f.address, "127.0.0.1:%d", port);
    uint32_t id = 0;
    EXPECT_EQ(ops.join(c, &f), PLAT_OK) << "player " << i << " after " << sent << " requests";
    EXPECT_EQ(ops.create_player(c, "Real", 0, &id), PLAT_OK) << "player " << i;
  }
  done = true;
  flood.join();
  EXPECT_EQ(players(), 2 + 3);
  for (sPlatSession *c : real) ops.destroy(c);
}

// What a flood sends from each new port of its address: a bare connect request, never answered
// (the sender's ENet host goes at once), or a completed connection that never creates a player
// (the sender's host goes once the handshake is done, leaving the connection to the host).
enum class Sends { BARE, COMPLETED };
const char *flood_name(Sends kind) { return kind == Sends::BARE ? "bare requests" : "completed connections"; }

// A flood of one kind from one address, at a steady rate on a thread of its own until stopped. A
// sender that falls behind goes on from where it is rather than catching up in a burst. Handshakes
// under way are finished beside the new requests, so a host slow to answer slows no request.
struct ConnectFlood {
  std::atomic<bool> done{false};
  std::atomic<int> sent{0}, made{0};  // requests, and connections completed
  Clock::time_point start;
  std::thread thread;
  ConnectFlood(const char *from, int port, int rate, Sends kind = Sends::BARE) : start(Clock::now()) {
    thread = std::thread([this, from, port, rate, kind] {
      ENetAddress to, own;
      enet_address_set_host(&to, "127.0.0.1");
      to.port = static_cast<uint16_t>(port);
      enet_address_set_host(&own, from);
      own.port = 0;
      // Handshakes under way and when each is given up.
      std::vector<std::pair<ENetHost *, Clock::time_point>> open;
      const auto gap = std::chrono::microseconds(1000000 / rate);
      for (auto next = Clock::now(); !done; next += gap) {
        if (ENetHost *h = enet_host_create(&own, 1, 1, 0, 0)) {
          if (enet_host_connect(h, &to, 1, 0)) enet_host_flush(h);
          sent++;
          if (kind == Sends::BARE)
            enet_host_destroy(h);
          else
            open.push_back({h, Clock::now() + std::chrono::seconds(1)});
        }
        std::erase_if(open, [&](const auto &o) {
          const int state = finish(o.first);
          made += state > 0 ? 1 : 0;
          if (state == 0 && Clock::now() < o.second) return false;
          enet_host_destroy(o.first);
          return true;
        });
        if (Clock::now() > next + 10 * gap) next = Clock::now();
        std::this_thread::sleep_until(next + gap);
      }
      for (const auto &o : open) enet_host_destroy(o.first);
    });
  }
  // Runs a handshake's events: 1 once it is complete (its last acknowledgement sent), -1 when it
  // was refused, 0 while it is under way.
  static int finish(ENetHost *h) {
    ENetEvent e;
    while (enet_host_service(h, &e, 0) > 0) {
      if (e.type == ENET_EVENT_TYPE_RECEIVE) enet_packet_destroy(e.packet);
      if (e.type == ENET_EVENT_TYPE_DISCONNECT) return -1;
      if (e.type == ENET_EVENT_TYPE_CONNECT) {
        enet_host_flush(h);
        return 1;
      }
    }
    return 0;
  }
  // Requests a second so far, and connections completed a second.
  int rate(int count) const {
    const double s = std::chrono::duration<double>(Clock::now() - start).count();
    return static_cast<int>(count / (s > 0 ? s : 1));
  }
  std::string rates() const {
    return std::to_string(rate(sent)) + " requests and " + std::to_string(rate(made)) +
           " connections a second";
  }
  ~ConnectFlood() {
    done = true;
    thread.join();
  }
};

// A joined client of the session under test.
struct Client {
  sPlatSession *s = ops.create();
  uint32_t id = 0;
  ~Client() { ops.destroy(s); }
  // Joins and creates the player, each on its first call.
  ::testing::AssertionResult join(int port) {
    sPlatSessionFound f{};
    std::snprintf(f.address, sizeof f.address, "127.0.0.1:%d", port);
    if (ops.join(s, &f) != PLAT_OK) return ::testing::AssertionFailure() << "the join failed";
    if (ops.create_player(s, "Real", 0, &id) != PLAT_OK)
      return ::testing::AssertionFailure() << "the player was not created";
    return ::testing::AssertionSuccess();
  }
};

// Bare requests or completed connections from ever new ports of one address, at rates that hold
// every ENet peer many times over within a few seconds, from another address or from the players'
// own: each real player joins and creates its player at the first try while they arrive. A
// player whose machine acknowledges the host's answer late keeps its handshake meanwhile.
TEST_F(SessionGuard, ConnectFloodsFromOneAddressLeaveRoomForRealPlayers) {
  struct Case {
    Sends kind;
    const char *from;
    int rate;
    int ack_late_ms;  // 0: three players join through the session; else one raw connection this late
  };
  const Case cases[] = {
      {Sends::BARE, "127.0.0.5", 200, 0},     {Sends::BARE, "127.0.0.1", 100, 0},
      {Sends::COMPLETED, "127.0.0.5", 60, 0}, {Sends::COMPLETED, "127.0.0.5", 200, 0},
      {Sends::COMPLETED, "127.0.0.1", 60, 0}, {Sends::BARE, "127.0.0.5", 200, 1000},
  };
  for (const Case &c : cases) {
    stop = false;
    open();
    {
      ConnectFlood flood(c.from, port, c.rate, c.kind);
      const std::string what =
          std::string(flood_name(c.kind)) + " from " + c.from + " at " + std::to_string(c.rate) + " a second";
      // Two seconds of them first: connections for every peer at either rate.
      wait_until(
          "two seconds of the flood", [&] { return flood.sent >= 2 * c.rate; }, WAIT_CAP_MS, 5);
      if (c.ack_late_ms) {
        RawPeer late;
        ASSERT_TRUE(late.connect(port, c.ack_late_ms)) << what;
        // The host describes its session to a connection once its handshake is over.
        EXPECT_TRUE(late.until("the session's description", [&] { return late.count('S') == 1; }))
            << what << ": the late handshake was ended, " << flood.rates();
        late.send(create_frame("Late"));
        EXPECT_TRUE(late.until("the late player's id", [&] { return late.count('I') == 1; })) << what;
        EXPECT_EQ(players(), 2 + 1) << what;
      } else {
        std::vector<std::unique_ptr<Client>> real;
        for (int i = 0; i < 3; i++) {
          real.push_back(std::make_unique<Client>());
          EXPECT_TRUE(real.back()->join(port)) << what << ": player " << i << ", " << flood.rates();
        }
        EXPECT_EQ(players(), 2 + 3) << what;
      }
      std::printf("%s: %s measured\n", what.c_str(), flood.rates().c_str());
    }
    stop = true;
    if (frames.joinable()) frames.join();
    ops.destroy(host);
    host = nullptr;
  }
}

// Players and a connection that has not yet created its player, all on one flooding address or
// beside another, while both addresses flood for a second and a half: no player is reset. Each
// player's messages still reach the host and the host's reach it. The connection without a player
// stays too, and creates its player, unless its own address floods with completed connections:
// then it is one of that address's oldest connections without a player, and goes.
TEST_F(SessionGuard, ConnectFloodsNeverResetConnections) {
  struct Case {
    Sends own;    // from 127.0.0.1, the players' address, 100 bare requests or 60 connections a second
    Sends other;  // from 127.0.0.5, 200 a second
  };
  const Case cases[] = {
      {Sends::BARE, Sends::BARE}, {Sends::BARE, Sends::COMPLETED}, {Sends::COMPLETED, Sends::COMPLETED}};
  for (const Case &c : cases) {
    const std::string what = std::string(flood_name(c.own)) + " from the players' address, " +
                             flood_name(c.other) + " from another";
    stop = false;
    open();
    std::vector<std::unique_ptr<Client>> real;
    for (int i = 0; i < 3; i++) {
      real.push_back(std::make_unique<Client>());
      ASSERT_TRUE(real.back()->join(port)) << what << ": player " << i;
    }
    RawPeer bare;
    ASSERT_TRUE(bare.connect(port)) << what;
    {
      const int own_rate = c.own == Sends::BARE ? 100 : 60;
      ConnectFlood own("127.0.0.1", port, own_rate, c.own), other("127.0.0.5", port, 200, c.other);
      const auto pump_until_sent = [&] {
        for (auto &r : real) {
          sPlatPlayer p[PLAT_MAX_PLAYERS];
          ops.players(r->s, p, PLAT_MAX_PLAYERS);
        }
        bare.service();
        return own.sent >= own_rate * 3 / 2 && other.sent >= 300;
      };
      wait_until("a second and a half of both floods", pump_until_sent, WAIT_CAP_MS, 5);
    }
    for (size_t i = 0; i < real.size(); i++) {
      const uint32_t word = 0x51 + static_cast<uint32_t>(i);
      ASSERT_EQ(ops.send(real[i]->s, real[i]->id, PLAT_ID_SERVER, 1, &word, 4), PLAT_OK) << what;
    }
    std::vector<uint32_t> heard;
    const auto hear = [&] {
      uint32_t from = 0, to = 0, word = 0;
      int size = 4;
      while (heard.size() < real.size() && ops.receive(host, &from, &to, &word, &size) == PLAT_OK)
        heard.push_back(word);
      return heard.size() >= real.size();
    };
    wait_until("each player's message at the host", hear, WAIT_CAP_MS, 2);
    EXPECT_EQ(heard.size(), real.size()) << what << ": a player's messages no longer reach the host";
    const uint32_t hello = 0x99;
    ASSERT_EQ(ops.send(host, PLAT_ID_SERVER, PLAT_ID_ALL, 1, &hello, 4), PLAT_OK);
    for (size_t i = 0; i < real.size(); i++) {
      const bool got = wait_until(
          "the host's message at a player",
          [&] {
            uint32_t from = 0, to = 0, word = 0;
            int size = 4;
            return ops.receive(real[i]->s, &from, &to, &word, &size) == PLAT_OK && from == PLAT_ID_SERVER &&
                   word == hello;
          },
          WAIT_CAP_MS, 2);
      EXPECT_TRUE(got) << what << ": player " << i << " no longer hears the host";
    }
    if (c.own == Sends::BARE) {
      bare.send(create_frame("Late"));
      EXPECT_TRUE(bare.until("the player's id", [&] { return bare.count('I') == 1; }))
          << what << ": the connection was reset";
      EXPECT_EQ(players(), 2 + 3 + 1) << what;
    } else {
      EXPECT_TRUE(bare.until("the connection to be dropped", [&] { return bare.dropped; }))
          << what << ": the oldest connection stayed";
      EXPECT_EQ(players(), 2 + 3) << what;
    }
    real.clear();
    stop = true;
    if (frames.joinable()) frames.join();
    ops.destroy(host);
    host = nullptr;
  }
}

// Once joins are disabled, a connection made before gets its player refused.
TEST_F(SessionGuard, NoPlayerIsCreatedOnceJoinsAreDisabled) {
  open();
  RawPeer r;
  ASSERT_TRUE(r.connect(port));
  sPlatSessionDesc d{};
  ASSERT_EQ(ops.get_desc(host, &d), PLAT_OK);
  d.flags |= PLAT_SESSION_JOIN_DISABLED;
  ASSERT_EQ(ops.set_desc(host, &d), PLAT_OK);
  r.send(create_frame("Late"));
  ASSERT_TRUE(
      r.until("the answer to the player's creation", [&] { return r.count('R') + r.count('I') > 0; }));
  EXPECT_EQ(r.count('R'), 1);
  EXPECT_EQ(r.count('I'), 0);
  EXPECT_EQ(players(), 2);
}

// Player data sent again unchanged make no new player list for everybody; changed data do.
TEST_F(SessionGuard, PlayerListsGoOutOnlyWhenDataChange) {
  open();
  RawPeer watcher, sender;
  ASSERT_TRUE(watcher.connect(port));
  watcher.send(create_frame("Watch"));
  ASSERT_TRUE(sender.connect(port));
  sender.send(create_frame("Send"));
  ASSERT_TRUE(sender.until("the sender's player id", [&] { return sender.count('I') == 1; }));
  ASSERT_TRUE(watcher.until("four players at the host", [&] { return players() == 4; }));
  // The list with all four players is the last one before the data; count from there.
  ASSERT_TRUE(watcher.until("the list of the four players", [&] {
    return !watcher.frames.empty() && watcher.frames.back()[0] == 'L' && watcher.frames.back()[1] == 4;
  }));
  const int before = watcher.count('L');
  const std::vector<uint8_t> a{'D', 3, 1, 2, 3}, b{'D', 3, 1, 2, 4};
  for (int i = 0; i < 20; i++) sender.send(a);
  sender.send(b);
  // The list with b's data is the last one to come.
  auto has_b = [&] {
    for (const auto &f : watcher.frames)
      if (!f.empty() && f[0] == 'L' && std::search(f.begin(), f.end(), b.begin() + 2, b.end()) != f.end())
        return true;
    return false;
  };
  ASSERT_TRUE(watcher.until("the list with the changed data", has_b));
  EXPECT_EQ(watcher.count('L') - before, 2);
  // The host's own data likewise.
  uint32_t server = PLAT_ID_SERVER;
  const int at = watcher.count('L');
  for (int i = 0; i < 5; i++) ASSERT_EQ(ops.set_data(host, server, "ab", 2), PLAT_OK);
  ASSERT_EQ(ops.set_data(host, server, "ac", 2), PLAT_OK);
  const std::vector<uint8_t> ac{'a', 'c'};
  ASSERT_TRUE(watcher.until("the list with the host's changed data", [&] {
    return std::search(watcher.frames.back().begin(), watcher.frames.back().end(), ac.begin(), ac.end()) !=
           watcher.frames.back().end();
  }));
  EXPECT_EQ(watcher.count('L') - at, 2);
}

// A UDP socket of the test's own, for raw queries.
struct Udp {
  int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  ~Udp() { close(fd); }
  void send(int port, int size) {
    std::vector<char> q(static_cast<size_t>(size), 0);
    std::memcpy(q.data(), "KVQ1", size < 4 ? static_cast<size_t>(size) : 4);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<uint16_t>(port));
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    sendto(fd, q.data(), q.size(), 0, reinterpret_cast<sockaddr *>(&to), sizeof to);
  }
  // The next datagram's size within ms, or -1.
  int receive(int ms) {
    timeval tv{ms / 1000, (ms % 1000) * 1000};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    char buf[512];
    const ssize_t n = recv(fd, buf, sizeof buf, 0);
    return n < 0 ? -1 : static_cast<int>(n);
  }
};

// A query shorter than its answer gets none (no amplification); a padded one gets one answer of
// no more bytes than it had.
TEST_F(SessionGuard, OnlyAQueryAsLongAsTheAnswerIsAnswered) {
  open();
  Udp short_asker, asker;
  short_asker.send(port, 4);
  short_asker.send(port, REPLY - 1);
  asker.send(port, REPLY);
  EXPECT_EQ(asker.receive(WAIT_CAP_MS), REPLY);
  // The short queries went first: an answer to them would be there by now.
  EXPECT_EQ(short_asker.receive(50), -1);
}

// A source gets at most one answer per 100 ms, however many queries it sends.
TEST_F(SessionGuard, OneSourceIsAnsweredAtMostOncePer100Ms) {
  open();
  Udp u;
  // The first answer comes after this moment, the second at least 100 ms after the first.
  const auto first = Clock::now();
  for (int i = 0; i < 10; i++) u.send(port, REPLY);
  ASSERT_EQ(u.receive(WAIT_CAP_MS), REPLY);
  // Ask again every 10 ms until a second answer comes.
  int second = -1;
  wait_until(
      "a second answer",
      [&] {
        u.send(port, REPLY);
        return (second = u.receive(10)) >= 0;
      },
      WAIT_CAP_MS, 0);
  ASSERT_EQ(second, REPLY);
  EXPECT_GE(Clock::now() - first, std::chrono::milliseconds(100));
}

// The session search finds a host whose game runs slow frames (or none while it searches).
TEST_F(SessionGuard, ASlowHostIsFound) {
  struct Case {
    const char *what;
    int frame_ms;  // 0: the game does not call the session while the search waits
  };
  const Case cases[] = {{"200 ms frames", 200}, {"a frame longer than the search", 0}};
  for (const Case &c : cases) {
    stop = false;
    frame_ms = c.frame_ms;
    open(0, c.frame_ms > 0);
    sPlatSession *finder = ops.create();
    sPlatSessionFound found[4];
    const std::string address = "127.0.0.1:" + std::to_string(port);
    EXPECT_EQ(ops.find(finder, address.c_str(), found, 4), 1) << c.what;
    ops.destroy(finder);
    stop = true;
    if (frames.joinable()) frames.join();
    ops.destroy(host);
    host = nullptr;
  }
}

}  // namespace
