// The session stand-in's wire frames come from the network: any frame from a joined machine to
// the host, or from the host to a joined machine, is read within its bounds, never lets a player
// speak as another and never queues a message longer than 16384 bytes.
// Input: records {u8 direction: even to the host, odd to the player; u16 length; bytes}.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "fuzz/fuzz_support.h"
#include "platform/plat_session.h"

namespace {

const sPlatSessionOps &ops = plat_session_enet;
sPlatSession *host = nullptr, *player = nullptr;
uint32_t player_id = 0;

void pump(sPlatSession *s) {
  sPlatPlayer p[PLAT_MAX_PLAYERS];
  ops.players(s, p, PLAT_MAX_PLAYERS);
}

// One host on 127.0.0.1 with one joined player, made once.
bool open_pair() {
  if (host) return player != nullptr;
  host = ops.create();
  sPlatSessionDesc d{};
  d.max_players = 7;
  uint32_t id = 0;
  if (ops.host(host, &d, "127.0.0.1:0") != PLAT_OK) return false;
  ops.create_player(host, "Server", 1, &id);
  ops.create_player(host, "Host", 0, &id);
  sPlatSessionFound f{};
  std::snprintf(f.address, sizeof f.address, "127.0.0.1:%d", ops.port(host));
  player = ops.create();
  bool stop = false;
  std::thread t([&] {
    while (!stop) {
      pump(host);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  });
  const bool ok =
      ops.join(player, &f) == PLAT_OK && ops.create_player(player, "Fuzz", 0, &player_id) == PLAT_OK;
  stop = true;
  t.join();
  if (!ok) {
    ops.destroy(player);
    player = nullptr;
  }
  return ok;
}

void drain(sPlatSession *s, bool at_host) {
  static uint8_t buf[PLAT_MAX_MESSAGE];
  for (;;) {
    uint32_t from = 0, to = 0;
    int n = sizeof buf;
    const int r = ops.receive(s, &from, &to, buf, &n);
    if (r == PLAT_NO_MESSAGES) break;
    if (r != PLAT_OK || n > PLAT_MAX_MESSAGE) std::abort();
    // At the host everything from the player's connection carries the player's id.
    if (at_host && from != player_id && from != PLAT_ID_SYSTEM) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  fuzz_guard([&] {
    if (!open_pair()) return;
    size_t at = 0;
    while (at + 3 <= size) {
      const bool to_player = data[at] & 1;
      size_t n = static_cast<size_t>(data[at + 1] | data[at + 2] << 8);
      at += 3;
      if (n > size - at) n = size - at;
      if (to_player)
        plat_session_inject(player, 0, data + at, static_cast<int>(n));
      else
        plat_session_inject(host, 0, data + at, static_cast<int>(n));
      at += n;
    }
    drain(host, true);
    drain(player, false);
    sPlatPlayer list[PLAT_MAX_PLAYERS];
    const int count = ops.players(player, list, PLAT_MAX_PLAYERS);
    if (count < 0 || count > PLAT_MAX_PLAYERS) std::abort();
    for (int i = 0; i < count; i++)
      if (strnlen(list[i].name, PLAT_NAME) >= PLAT_NAME) std::abort();
  });
  return 0;
}
