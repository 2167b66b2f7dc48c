// Received network messages are outside input: any datagrams, from any listed player, to the own
// player or the server player, or from the server player, must reach the lobby's or the game's
// handlers on a host or a client without a crash, an overrun or a peer-made fatal error.
// Input: byte 0 picks host or client, lobby or game handlers, and a session the client can join or
// not; then the records of net_fuzz_session.h.
#include "frontend/fe.h"
#include "frontend/net/net.h"
#include "frontend/net/net_game.h"
#include "frontend/net/net_session.h"
#include "fuzz/fuzz_support.h"
#include "fuzz/net_fuzz_session.h"
#include "game/level.h"
#include "game/mainloop.h"
#include "game/session.h"

using namespace fuzz_net;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  fuzz_guard([&] {
    level_loaded = 0;
    net_ops = &ops;
    inbox.clear();
    const uint8_t mode = size ? data[0] : 0;
    hosting = mode & 1;
    net_is_host = hosting;
    net_dedicated = hosting && (mode & 4);
    game_mode = (mode & 8) ? GAME_MODE_NET_BATTLE : GAME_MODE_NET_RACE;
    desc_fill = (mode & 16) ? 0xFF : 0;
    open_session();
    if (mode & 2) {
      net_install_handlers();
    } else {
      enter_lobby();
    }
    size_t at = 1;
    uint8_t route = 0;
    Message m;
    while (next_record(data, size, at, &route, &m)) deliver(m);
    while (!inbox.empty() && net_in_session) net_receive();
    net_close();
    net_release();
    net_ops = &plat_session_enet;
    net_is_host = net_dedicated = 0;
    frame_hook = nullptr;
  });
  return 0;
}
