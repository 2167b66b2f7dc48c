// Shared by the network fuzz targets: a fake session transport whose receive hands out queued
// datagrams, with four other listed players besides the server player, and the reader of the
// targets' input records into that queue.
// Records: {u8 route: 0 peer, 1 to the server player, 2 from the server player, 3 system (bits
// above 1 left to the target); u8 sender 0-3; u16 length; bytes}.
#pragma once
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <vector>

#include "frontend/net/net.h"
#include "frontend/net/net_session.h"

namespace fuzz_net {

struct Message {
  uint32_t from, to;
  std::vector<uint8_t> bytes;
};
inline std::deque<Message> inbox;
inline bool hosting = false;
inline const uint32_t ids[4] = {0x10, 0x11, 0x12, 0x13};  // 0x10 the own player on a host

inline sPlatSession *self() { return reinterpret_cast<sPlatSession *>(&inbox); }
inline sPlatSession *f_create() { return self(); }
inline void f_destroy(sPlatSession *) {}
inline int f_find(sPlatSession *, const char *, sPlatSessionFound *out, int) {
  std::memset(out, 0, sizeof *out);
  return 1;
}
inline int f_host(sPlatSession *, const sPlatSessionDesc *, const char *) { return PLAT_OK; }
inline int f_join(sPlatSession *, const sPlatSessionFound *) { return PLAT_OK; }
inline void f_close(sPlatSession *) {}
inline int f_port(sPlatSession *) { return 1; }
inline int f_create_player(sPlatSession *, const char *, int server, uint32_t *id) {
  *id = server ? PLAT_ID_SERVER : hosting ? ids[0] : ids[1];
  return PLAT_OK;
}
inline int f_players(sPlatSession *, sPlatPlayer *out, int max) {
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
inline int f_get_data(sPlatSession *, uint32_t id, void *buf, int size) {
  // Published data are outside input too: numbers beyond every range.
  std::memset(buf, static_cast<int>(id * 37u), static_cast<size_t>(size));
  return PLAT_OK;
}
inline int f_set_data(sPlatSession *, uint32_t, const void *, int) { return PLAT_OK; }
inline int f_player_name(sPlatSession *, uint32_t, char *out, int size) {
  std::memset(out, 'N', static_cast<size_t>(size));  // not terminated: the reader cuts it
  return PLAT_OK;
}
inline int f_set_desc(sPlatSession *, const sPlatSessionDesc *) { return PLAT_OK; }
// The session description's every byte: 0 is a session this program plays (class 0, course 0),
// 0xFF one whose class and course are beyond the tables (the join fails).
inline uint8_t desc_fill = 0;
inline int f_get_desc(sPlatSession *, sPlatSessionDesc *d) {
  std::memset(d, desc_fill, sizeof *d);
  return PLAT_OK;
}
inline int f_send(sPlatSession *, uint32_t, uint32_t, int, const void *, int) { return PLAT_OK; }
inline int f_receive(sPlatSession *, uint32_t *from, uint32_t *to, void *buf, int *size) {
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
inline const sPlatSessionOps ops = {
    f_create,  f_destroy,  f_find,     f_host,        f_join,     f_close,    f_port, f_create_player,
    f_players, f_get_data, f_set_data, f_player_name, f_set_desc, f_get_desc, f_send, f_receive};

// The message of one record, from byte `at` of the input; `at` moves past it. False when no
// whole record head is left.
inline bool next_record(const uint8_t *data, size_t size, size_t &at, uint8_t *route_byte, Message *m) {
  if (at + 4 > size) return false;
  *route_byte = data[at];
  const uint8_t route = data[at] & 3, sender = data[at + 1] & 3;
  size_t n = static_cast<size_t>(data[at + 2] | data[at + 3] << 8);
  at += 4;
  if (n > size - at) n = size - at;
  m->from = route == 2 ? PLAT_ID_SERVER : route == 3 ? PLAT_ID_SYSTEM : ids[sender];
  m->to = route == 1 ? PLAT_ID_SERVER : net_own_id;
  m->bytes.assign(data + at, data + at + n);
  at += n;
  return true;
}

// Queues a message as the stand-in would: it drops anything longer than a receive buffer.
inline void deliver(const Message &m) {
  if (m.bytes.size() <= static_cast<size_t>(PLAT_MAX_MESSAGE)) inbox.push_back(m);
}

// Opens the session on the fake transport, as host (`hosting`) or as a player joining the one
// listed session, with the network object tables empty.
inline void open_session() {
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
}

}  // namespace fuzz_net
