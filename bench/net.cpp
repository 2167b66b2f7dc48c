// The session stand-in's round trip: a 38-byte tank state from a joined player to the server
// player, answered by the host's to-server handler through the game's own receive dispatch, beside
// a bare ENet echo of the same 38 bytes, both on 127.0.0.1 with the far side serviced by its own
// thread. BM_RoundTripVersusEnet times both in one loop and reports microseconds per round trip
// and the ratio (ours / ENet's). A round trip whose answer never comes (after a second's wait) is
// counted in lost and sent again: only answered round trips are timed.
#include "frontend/net/net.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>

#include "frontend/net/net_msg.h"
#include "frontend/net/net_prefs.h"
#include "frontend/net/net_session.h"
#include "platform/plat_session.h"
#include "platform/plat_session_reference.h"

namespace {

void echo_to_sender(int index, const uint8_t *msg, int size) { net_server_send_index(index, msg, size); }

struct Host {
  std::atomic<bool> stop{false}, enumerate{false};
  std::thread thread;
  bool open() {
    net_ops = &plat_session_enet;
    std::snprintf(net_bind_address, sizeof net_bind_address, "127.0.0.1:0");
    net_is_host = 1;
    net_dedicated = 0;
    net_set_session_words(1, NET_PHASE_LOBBY, NET_PROTOCOL_VERSION, 0);
    if (!net_host_session()) return false;
    net_to_server_handler = echo_to_sender;
    thread = std::thread([this] {
      while (!stop) {
        if (enumerate.exchange(false)) net_enum_players();
        net_receive();
        std::this_thread::yield();
      }
    });
    return true;
  }
  void close() {
    stop = true;
    if (thread.joinable()) thread.join();
    net_close();
    net_release();
  }
};

void BM_RoundTripVersusEnet(benchmark::State &state) {
  Host host;
  if (!host.open()) {
    state.SkipWithError("no session");
    return;
  }
  const sPlatSessionOps &ops = plat_session_enet;
  sPlatSession *player = ops.create();
  sPlatSessionFound f{};
  std::snprintf(f.address, sizeof f.address, "127.0.0.1:%d", ops.port(net_dplay));
  uint32_t id = 0;
  sPlatEnetEcho *echo = plat_enet_echo_open();
  if (ops.join(player, &f) != PLAT_OK || ops.create_player(player, "Bench", 0, &id) != PLAT_OK || !echo) {
    state.SkipWithError("no join");
    ops.destroy(player);
    plat_enet_echo_close(echo);
    host.close();
    return;
  }
  host.enumerate = true;
  uint8_t msg[NET_TANK_STATE_MSG] = {};
  net_put32(msg, NETMSG_TANK_STATE);
  auto ours = [&] {
    ops.send(player, id, PLAT_ID_SERVER, 0, msg, sizeof msg);
    const auto start = std::chrono::steady_clock::now();
    uint8_t buf[PLAT_MAX_MESSAGE];
    while (std::chrono::steady_clock::now() - start < std::chrono::seconds(1)) {
      uint32_t from = 0, to = 0;
      int n = sizeof buf;
      if (ops.receive(player, &from, &to, buf, &n) == PLAT_OK && from == PLAT_ID_SERVER) return true;
      std::this_thread::yield();
    }
    return false;
  };
  // Until the host lists the player its messages go unanswered.
  while (!ours()) {
  }
  double ours_s = 0, enet_s = 0;
  int64_t lost = 0;
  // Seconds of one answered round trip; a lost one is sent again, its wait not counted. -1 when
  // ten in a row went unanswered.
  auto answered = [&lost](auto &&trip) {
    for (int tries = 0; tries < 10; tries++) {
      const auto t0 = std::chrono::steady_clock::now();
      const bool ok = trip();
      const auto t1 = std::chrono::steady_clock::now();
      if (ok) return std::chrono::duration<double>(t1 - t0).count();
      lost++;
    }
    return -1.0;
  };
  for (auto _ : state) {
    const double a = answered(ours);
    const double b = answered([&] { return plat_enet_echo_round_trip(echo, msg, sizeof msg); });
    if (a < 0 || b < 0) {
      state.SkipWithError("the far side stopped answering");
      break;
    }
    ours_s += a;
    enet_s += b;
    state.SetIterationTime(a + b);
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["ours_us"] = ours_s / n * 1e6;
  state.counters["enet_us"] = enet_s / n * 1e6;
  state.counters["ratio"] = enet_s > 0 ? ours_s / enet_s : 0;
  state.counters["lost"] = static_cast<double>(lost);
  ops.destroy(player);
  plat_enet_echo_close(echo);
  host.close();
}
BENCHMARK(BM_RoundTripVersusEnet)->Iterations(3000)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
