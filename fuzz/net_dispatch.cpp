// Received network messages are outside input: any datagrams, from any listed player, to the own
// player or the server player, or from the server player, must reach the lobby's or the game's
// handlers on a host or a client without a crash, an overrun or a peer-made fatal error.
// Input: byte 0 picks host or client and lobby or game handlers; then records
// {u8 route: 0 peer, 1 to the server player, 2 from the server player, 3 system; u8 sender 0-3;
//  u16 length; bytes}.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <vector>

#include "frontend/fe.h"
#include "frontend/net/net.h"
#include "frontend/net/net_game.h"
#include "frontend/net/net_session.h"
#include "fuzz/fuzz_support.h"
#include "game/level.h"
#include "game/mainloop.h"

namespace {

struct Message {
  uint32_t from, to;
  std::vector<uint8_t> bytes;
};
std::deque<Message> inbox;
bool hosting = false;
const uint32_t ids[4] = {0x10, 0x11, 0x12, 0x13};  // 0x10 the own player on a host

sPlatSession *self() { return reinterpret_cast<sPlatSession *>(&inbox); }
sPlatSession *f_create() { return self(); }
void f_destroy(sPlatSession *) {}
int f_find(sPlatSession *, const char *, sPlatSessionFound *out, int) {
  std::memset(out, 0, sizeof *out);
  return 1;
}
int f_host(sPlatSession *, const sPlatSessionDesc *, const char *) { return PLAT_OK; }
int f_join(sPlatSession *, const sPlatSessionFound *) { return PLAT_OK; }
void f_close(sPlatSession *) {}
int f_port(sPlatSession *) { return 1; }
int f_create_player(sPlatSession *, const char *, int server, uint32_t *id) {
  *id = server ? PLAT_ID_SERVER : hosting ? ids[0] : ids[1];
  return PLAT_OK;
}
int f_players(sPlatSession *, sPlatPlayer *out, int max) {
  int n = 0;
  const uint32_t all[5] = {PLAT_ID_SERVER, ids[0], ids[1], ids[2], ids[3]};
  for (uint32_t id : all) {
    if (n >= max) break;
    out[n] = {};
    out[n].id = id;
    out[n].is_server = id == PLAT_ID_SERVER;
    out[n].on_host = id == PLAT_ID_SERVER || id == ids[0];
    std::memcpy(out[n].name, "Player", 7);
    n++;
  }
  return n;
}
int f_get_data(sPlatSession *, uint32_t id, void *buf, int size) {
  // Published data are outside input too: numbers beyond every range.
  std::memset(buf, static_cast<int>(id * 37u), static_cast<size_t>(size));
  return PLAT_OK;
}
int f_set_data(sPlatSession *, uint32_t, const void *, int) { return PLAT_OK; }
int f_player_name(sPlatSession *, uint32_t, char *out, int size) {
  std::memset(out, 'N', static_cast<size_t>(size));  // not terminated: the reader cuts it
  return PLAT_OK;
}
int f_set_desc(sPlatSession *, const sPlatSessionDesc *) { return PLAT_OK; }
int f_get_desc(sPlatSession *, sPlatSessionDesc *d) {
  std::memset(d, 0xFF, sizeof *d);
  return PLAT_OK;
}
int f_send(sPlatSession *, uint32_t, uint32_t, int, const void *, int) { return PLAT_OK; }
int f_receive(sPlatSession *, uint32_t *from, uint32_t *to, void *buf, int *size) {
  if (inbox.empty()) return PLAT_NO_MESSAGES;
  const Message &m = inbox.front();
  if (static_cast<int>(m.bytes.size()) > *size) std::abort();  // the stand-in never queues these
  *from = m.from;
  *to = m.to;
  if (!m.bytes.empty()) std::memcpy(buf, m.bytes.data(), m.bytes.size());
  *size = static_cast<int>(m.bytes.size());
  inbox.pop_front();
  return PLAT_OK;
}
const sPlatSessionOps ops = {f_create,   f_destroy,       f_find,    f_host,     f_join,     f_close,
                             f_port,     f_create_player, f_players, f_get_data, f_set_data, f_player_name,
                             f_set_desc, f_get_desc,      f_send,    f_receive};

}  // namespace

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
    if (hosting) {
      net_host_session();
    } else {
      net_create();
      net_enum_sessions();
      net_join_session(0);
    }
    reset_netobj_ids();
    net_reset_lists();
    net_clear_object_table();
    if (mode & 2) {
      net_install_handlers();
    } else {
      enter_lobby();
    }
    size_t at = 1;
    while (at + 4 <= size) {
      const uint8_t route = data[at] & 3, sender = data[at + 1] & 3;
      size_t n = static_cast<size_t>(data[at + 2] | data[at + 3] << 8);
      at += 4;
      if (n > size - at) n = size - at;
      Message m{route == 2   ? PLAT_ID_SERVER
                : route == 3 ? PLAT_ID_SYSTEM
                             : ids[sender],
                route == 1 ? PLAT_ID_SERVER : net_own_id, std::vector<uint8_t>(data + at, data + at + n)};
      // The stand-in drops anything longer than a receive buffer.
      if (n <= static_cast<size_t>(PLAT_MAX_MESSAGE)) inbox.push_back(m);
      at += n;
    }
    while (!inbox.empty() && net_in_session) net_receive();
    net_close();
    net_release();
    net_ops = &plat_session_enet;
    net_is_host = net_dedicated = 0;
    frame_hook = nullptr;
  });
  return 0;
}
