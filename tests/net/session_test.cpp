// The session stand-in in one process: a host and players on 127.0.0.1, port 0.
#include <gtest/gtest.h>
#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "platform/plat_session.h"
#include "tests/support/child.h"
#include "tests/support/wait_until.h"

namespace {

const sPlatSessionOps &ops = plat_session_enet;

struct Msg {
  uint32_t from, to;
  std::vector<uint8_t> bytes;
};

// Runs every session's events until pred holds (false, failing the test naming what, when it
// does not within the tests' wait cap).
template <typename P>
bool wait_for(const char *what, std::vector<sPlatSession *> all, P pred) {
  return wait_until(
      what,
      [&] {
        for (sPlatSession *s : all) {
          sPlatPlayer p[PLAT_MAX_PLAYERS];
          ops.players(s, p, PLAT_MAX_PLAYERS);  // pumps
        }
        return pred();
      },
      WAIT_CAP_MS, 5);
}

std::vector<Msg> drain(sPlatSession *s) {
  std::vector<Msg> out;
  for (;;) {
    uint8_t buf[PLAT_MAX_MESSAGE];
    int size = sizeof buf;
    Msg m{};
    if (ops.receive(s, &m.from, &m.to, buf, &size) != PLAT_OK) break;
    m.bytes.assign(buf, buf + size);
    out.push_back(m);
  }
  return out;
}

// Messages arrive over UDP: collect until n have come, and any that follow at once.
std::vector<Msg> collect(sPlatSession *s, size_t n, std::vector<sPlatSession *> others = {}) {
  std::vector<Msg> got;
  others.push_back(s);
  wait_for("the messages to come", others, [&] {
    for (Msg &m : drain(s)) got.push_back(m);
    return got.size() >= n;
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  for (Msg &m : drain(s)) got.push_back(m);
  return got;
}

struct SessionTest : testing::Test {
  sPlatSession *host = nullptr;
  uint32_t server_id = 0, host_player = 0;
  std::string address;
  std::vector<sPlatSession *> clients;

  void open(uint32_t max_players, uint32_t flags = 0) {
    host = ops.create();
    sPlatSessionDesc d{};
    d.max_players = max_players;
    d.flags = flags;
    d.user[0] = 0x0801;
    d.user[1] = 1;
    d.user[2] = 2;
    std::snprintf(d.name, sizeof d.name, "Test session");
    ASSERT_EQ(ops.host(host, &d, "127.0.0.1:0"), PLAT_OK);
    ASSERT_NE(ops.port(host), 0);
    address = "127.0.0.1:" + std::to_string(ops.port(host));
    ASSERT_EQ(ops.create_player(host, "Server", 1, &server_id), PLAT_OK);
    ASSERT_EQ(server_id, PLAT_ID_SERVER);
    ASSERT_EQ(ops.create_player(host, "Hosty", 0, &host_player), PLAT_OK);
  }

  // Finds the session on its address in a thread-free way: the host must answer the query while
  // the finder waits, so the query runs beside a pumping thread.
  int find(sPlatSession *s, sPlatSessionFound *out) {
    std::atomic<bool> stop = false;
    std::thread pump([&] {
      while (!stop) {
        sPlatPlayer p[PLAT_MAX_PLAYERS];
        ops.players(host, p, PLAT_MAX_PLAYERS);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
      }
    });
    const int n = ops.find(s, address.c_str(), out, 4);
    stop = true;
    pump.join();
    return n;
  }

  // A joined player (null when the join failed).
  sPlatSession *join(const char *name, uint32_t *id) {
    sPlatSession *c = ops.create();
    clients.push_back(c);
    sPlatSessionFound f{};
    std::snprintf(f.address, sizeof f.address, "%s", address.c_str());
    std::atomic<bool> stop = false;
    int joined = PLAT_FAILED, created = PLAT_FAILED;
    std::thread pump([&] {
      while (!stop) {
        sPlatPlayer p[PLAT_MAX_PLAYERS];
        ops.players(host, p, PLAT_MAX_PLAYERS);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
      }
    });
    joined = ops.join(c, &f);
    if (joined == PLAT_OK) created = ops.create_player(c, name, 0, id);
    stop = true;
    pump.join();
    return joined == PLAT_OK && created == PLAT_OK ? c : nullptr;
  }

  void TearDown() override {
    for (sPlatSession *c : clients) ops.destroy(c);
    if (host) ops.destroy(host);
  }
};

TEST_F(SessionTest, FindJoinAndPlayerData) {
  open(7);
  sPlatSession *finder = ops.create();
  clients.push_back(finder);
  sPlatSessionFound found[4];
  ASSERT_EQ(find(finder, found), 1);
  EXPECT_STREQ(found[0].name, "Test session");

  uint32_t a = 0;
  sPlatSession *ca = join("Alice the very long name", &a);
  ASSERT_NE(ca, nullptr);
  EXPECT_GT(a, PLAT_ID_SERVER);
  EXPECT_NE(a, host_player);
  // Both sides list server, host player and the new one; the name is cut to 15.
  ASSERT_TRUE(wait_for("both sides to list three players", {host, ca}, [&] {
    sPlatPlayer p[PLAT_MAX_PLAYERS];
    return ops.players(host, p, PLAT_MAX_PLAYERS) == 3 && ops.players(ca, p, PLAT_MAX_PLAYERS) == 3;
  }));
  char name[32];
  ASSERT_EQ(ops.player_name(host, a, name, sizeof name), PLAT_OK);
  EXPECT_STREQ(name, "Alice the very ");
  sPlatPlayer list[PLAT_MAX_PLAYERS];
  ASSERT_EQ(ops.players(ca, list, PLAT_MAX_PLAYERS), 3);
  for (int i = 0; i < 3; i++) EXPECT_EQ(list[i].on_host, list[i].id == a ? 0u : 1u) << i;

  // Player data replicates both ways; a player cannot publish another's.
  const uint8_t mine[12] = {5, 0, 0, 0, 3, 0, 0, 0, 1, 0, 0, 0};
  ASSERT_EQ(ops.set_data(ca, a, mine, 12), PLAT_OK);
  EXPECT_EQ(ops.set_data(ca, host_player, mine, 12), PLAT_FAILED);
  ASSERT_TRUE(wait_for("the player's data at the host", {host, ca}, [&] {
    uint8_t got[32] = {};
    return ops.get_data(host, a, got, 32) == PLAT_OK && std::memcmp(got, mine, 12) == 0;
  }));
  const uint8_t hosts[12] = {7, 0, 0, 0, 9, 0, 0, 0, 0, 0, 0, 0};
  ASSERT_EQ(ops.set_data(host, host_player, hosts, 12), PLAT_OK);
  EXPECT_TRUE(wait_for("the host's data at the player", {host, ca}, [&] {
    uint8_t got[32] = {};
    return ops.get_data(ca, host_player, got, 32) == PLAT_OK && std::memcmp(got, hosts, 12) == 0;
  }));

  // The description and its words reach the players; only the host writes it.
  sPlatSessionDesc d{};
  ASSERT_EQ(ops.get_desc(ca, &d), PLAT_OK);
  EXPECT_EQ(d.user[0], 0x0801u);
  d.user[1] = 3;
  EXPECT_EQ(ops.set_desc(ca, &d), PLAT_FAILED);
  ASSERT_EQ(ops.set_desc(host, &d), PLAT_OK);
  EXPECT_TRUE(wait_for("the new description at the player", {host, ca}, [&] {
    sPlatSessionDesc r{};
    return ops.get_desc(ca, &r) == PLAT_OK && r.user[1] == 3;
  }));
}

TEST_F(SessionTest, RoutingStampsTheSender) {
  open(7);
  uint32_t a = 0, b = 0;
  sPlatSession *ca = join("A", &a);
  sPlatSession *cb = join("B", &b);
  ASSERT_TRUE(ca && cb);
  ASSERT_TRUE(wait_for("both players to list four players", {host, ca, cb}, [&] {
    sPlatPlayer p[PLAT_MAX_PLAYERS];
    return ops.players(ca, p, PLAT_MAX_PLAYERS) == 4 && ops.players(cb, p, PLAT_MAX_PLAYERS) == 4;
  }));
  drain(host);

  // A broadcast reaches every player but the sender: the host's two players and B.
  const uint8_t hello[5] = {1, 0, 0, 0, 0};
  ASSERT_EQ(ops.send(ca, a, PLAT_ID_ALL, 0, hello, 5), PLAT_OK);
  std::vector<Msg> at_host = collect(host, 2, {ca, cb});
  ASSERT_EQ(at_host.size(), 2u);
  std::vector<uint32_t> receivers;
  for (const Msg &m : at_host) {
    EXPECT_EQ(m.from, a);
    receivers.push_back(m.to);
  }
  EXPECT_NE(std::find(receivers.begin(), receivers.end(), PLAT_ID_SERVER), receivers.end());
  EXPECT_NE(std::find(receivers.begin(), receivers.end(), host_player), receivers.end());
  std::vector<Msg> at_b = collect(cb, 1, {host, ca});
  ASSERT_EQ(at_b.size(), 1u);
  EXPECT_EQ(at_b[0].from, a);
  EXPECT_TRUE(drain(ca).empty());

  // Nobody speaks as another: not as the server player, not as B.
  EXPECT_EQ(ops.send(ca, PLAT_ID_SERVER, PLAT_ID_ALL, 0, hello, 5), PLAT_FAILED);
  EXPECT_EQ(ops.send(ca, b, PLAT_ID_ALL, 0, hello, 5), PLAT_FAILED);
  // A raw frame from A's connection is stamped with A's id whatever it says.
  const uint8_t frame[] = {'M', 1, 0, 0, 0, 4, 0, 0, 0};
  ASSERT_TRUE(plat_session_inject(host, 0, frame, sizeof frame));
  std::vector<Msg> stamped = drain(host);
  ASSERT_EQ(stamped.size(), 1u);
  EXPECT_NE(stamped[0].from, PLAT_ID_SERVER);
  EXPECT_TRUE(stamped[0].from == a || stamped[0].from == b);
  EXPECT_EQ(stamped[0].to, PLAT_ID_SERVER);

  // The server player's message to one player, guaranteed.
  ASSERT_EQ(ops.send(host, PLAT_ID_SERVER, b, 1, hello, 5), PLAT_OK);
  std::vector<Msg> to_b = collect(cb, 1, {host, ca});
  ASSERT_EQ(to_b.size(), 1u);
  EXPECT_EQ(to_b[0].from, PLAT_ID_SERVER);
  EXPECT_EQ(to_b[0].to, b);
}

TEST_F(SessionTest, SizeLimitAndPlayerLimit) {
  // Room for two players: the host's own and one more.
  open(2);
  uint32_t a = 0, b = 0;
  sPlatSession *ca = join("A", &a);
  ASSERT_NE(ca, nullptr);
  std::vector<uint8_t> big(PLAT_MAX_MESSAGE + 1, 7);
  EXPECT_EQ(ops.send(ca, a, PLAT_ID_SERVER, 1, big.data(), PLAT_MAX_MESSAGE + 1), PLAT_FAILED);
  ASSERT_EQ(ops.send(ca, a, PLAT_ID_SERVER, 1, big.data(), PLAT_MAX_MESSAGE), PLAT_OK);
  std::vector<Msg> got = collect(host, 1, {ca});
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].bytes.size(), static_cast<size_t>(PLAT_MAX_MESSAGE));
  // The session is full: a second player cannot get in, and queries no longer list it.
  EXPECT_EQ(join("B", &b), nullptr);
  sPlatSessionFound found[4];
  EXPECT_EQ(find(clients.back(), found), 0);
}

TEST_F(SessionTest, JoinDisabledIsNotListed) {
  open(7, PLAT_SESSION_JOIN_DISABLED);
  sPlatSession *finder = ops.create();
  clients.push_back(finder);
  sPlatSessionFound found[4];
  EXPECT_EQ(find(finder, found), 0);
  uint32_t a = 0;
  EXPECT_EQ(join("A", &a), nullptr);
}

TEST_F(SessionTest, HostGoingIsSessionLost) {
  open(7);
  uint32_t a = 0;
  sPlatSession *ca = join("A", &a);
  ASSERT_NE(ca, nullptr);
  drain(ca);
  ops.close(host);
  std::vector<Msg> got = collect(ca, 1);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].from, PLAT_ID_SYSTEM);
  ASSERT_EQ(got[0].bytes.size(), 4u);
  EXPECT_EQ(got[0].bytes[0], PLAT_SYS_SESSION_LOST);
  sPlatPlayer p[PLAT_MAX_PLAYERS];
  EXPECT_EQ(ops.players(ca, p, PLAT_MAX_PLAYERS), 0);
}

// A search for address in a child process inside a network namespace of its own, where no
// interface is up: whatever it sends fails and leaves nothing behind on any network. Its
// standard error; *made is false when no namespace could be made here.
std::string search_without_network(const char *address, bool *made) {
  int out[2];
  if (pipe(out) != 0) return "no pipe";
  const int status = run_in_child(
      [&] {
        close(out[0]);
        if (unshare(CLONE_NEWNET) != 0 && unshare(CLONE_NEWUSER | CLONE_NEWNET) != 0) return 2;
        dup2(out[1], 2);
        sPlatSession *s = ops.create();
        sPlatSessionFound found[4];
        const int n = ops.find(s, address, found, 4);
        ops.destroy(s);
        return n == 0 ? 0 : 1;
      },
      60000);
  close(out[1]);
  std::string text;
  char buf[512];
  for (ssize_t n; (n = read(out[0], buf, sizeof buf)) > 0;) text.append(buf, static_cast<size_t>(n));
  close(out[0]);
  *made = status != 2;
  if (status != 0 && status != 2) text += "(the search ended with status " + std::to_string(status) + ")";
  return text;
}

// A query that cannot be sent finds nothing and says where it was going and why; an empty
// address is the LAN's broadcast, as a player's search without an address is.
TEST(SessionQuery, AnUnsentQueryNamesItsDestinationAndTheReason) {
  struct Case {
    const char *address, *to;
    int error;
  };
  const Case cases[] = {
      {"", "255.255.255.255:28431", ENETUNREACH},      // the LAN search, on the default port
      {":5000", "255.255.255.255:5000", ENETUNREACH},  // the LAN search on a port of its own
      {"127.0.0.1", "127.0.0.1:28431", ENETUNREACH},   // a host, on the default port
      {"10.0.0.2:7", "10.0.0.2:7", ENETUNREACH},       // a host and port
      {"127.0.0.1:0", "127.0.0.1:0", EINVAL},          // port 0, which no datagram may go to
  };
  for (const Case &c : cases) {
    bool made = false;
    const std::string err = search_without_network(c.address, &made);
    if (!made) GTEST_SKIP() << "no network namespace can be made here";
    const std::string line =
        std::string("Kravolt: session query to ") + c.to + " not sent: " + std::strerror(c.error) + "\n";
    EXPECT_EQ(err, line) << "address \"" << c.address << "\"";
  }
}

}  // namespace
