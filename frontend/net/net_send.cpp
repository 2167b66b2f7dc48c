// The nine send operations and the per-pass receive dispatch.
#include "core/base/fatal.h"
#include "frontend/net/net.h"
#include "frontend/net/net_msg.h"
#include "frontend/net/net_session.h"

// Every send goes through one helper that gives up while there is no session object and otherwise
// hands the sender id, target and guaranteed flag to the session ops; the public senders differ
// only in those three values. net_receive drains every queued message each pass into one shared
// buffer, keeps system messages from the hooks, drops any that fail net_msg_check, and routes the
// rest by sender and target to one of the hooks that callers set after net_clear_handlers. A lost
// session, or no server player present, ends in the client's lost hook when one is set, else in
// net_close.
net_handler_fn net_peer_handler = nullptr;
net_handler_fn net_to_server_handler = nullptr;
net_handler_fn net_from_server_handler = nullptr;
net_handler_fn net_lost_handler = nullptr;

// Each received message is read here and handed to a hook by pointer, valid during the call.
static uint8_t net_receive_buffer[NET_RECEIVE_BUFFER];

void net_clear_handlers() {
  net_peer_handler = net_to_server_handler = net_from_server_handler = net_lost_handler = nullptr;
}

// Returns PLAT_FAILED while net_dplay is null, else whatever the session ops return.
static int send(uint32_t from, uint32_t to, int guaranteed, const void *data, int size) {
  if (!net_dplay) return PLAT_FAILED;
  return net_ops->send(net_dplay, from, to, guaranteed, data, size);
}

int net_send_to(uint32_t id, const void *data, int size) { return send(net_own_id, id, 0, data, size); }
int net_broadcast(const void *data, int size) { return send(net_own_id, PLAT_ID_ALL, 0, data, size); }
int net_broadcast_guaranteed(const void *data, int size) {
  return send(net_own_id, PLAT_ID_ALL, 1, data, size);
}
// The index becomes an id through net_player_id; sending as NET_ID_SERVER makes the receiver route
// the message to its from-server hook.
int net_server_send_index(int index, const void *data, int size) {
  return send(NET_ID_SERVER, net_player_id(index), 0, data, size);
}
int net_server_send_to(uint32_t id, const void *data, int size) {
  return send(NET_ID_SERVER, id, 0, data, size);
}
int net_server_broadcast(const void *data, int size) {
  return send(NET_ID_SERVER, PLAT_ID_ALL, 0, data, size);
}
int net_send_server(const void *data, int size) { return send(net_own_id, NET_ID_SERVER, 0, data, size); }
int net_send_server_guaranteed(const void *data, int size) {
  return send(net_own_id, NET_ID_SERVER, 1, data, size);
}
// The word goes out as the 4 bytes net_put32 writes.
int net_send_server_word(uint32_t word) {
  uint8_t b[4];
  net_put32(b, word);
  return send(net_own_id, NET_ID_SERVER, 0, b, 4);
}

void net_receive() {
  int lost = 0;
  for (;;) {
    if (!net_dplay) break;
    uint32_t from = 0, to = 0;
    // In and out: the buffer's capacity going in, the message's length coming out.
    int size = NET_RECEIVE_BUFFER;
    const int r = net_ops->receive(net_dplay, &from, &to, net_receive_buffer, &size);
    if (r == PLAT_NO_MESSAGES) break;
    // The stand-in drops every message longer than the buffer, so no peer reaches this.
    if (r != PLAT_OK) fatal_error("Receive error: %d", r);
    // Only a system message of at least 4 bytes holding the session-lost word counts; draining
    // goes on so queued messages still reach their hooks first.
    if (from == PLAT_ID_SYSTEM) {
      if (size >= 4 && net_get32(net_receive_buffer) == PLAT_SYS_SESSION_LOST) lost = 1;
      continue;
    }
    // Outside input: a message that fails its layout never reaches a handler.
    if (!net_msg_check(net_receive_buffer, size)) continue;
    if (from == NET_ID_SERVER) {
      if (net_from_server_handler) net_from_server_handler(-1, net_receive_buffer, size);
      continue;
    }
    int index = -1;
    // Later matching entries win; a sender missing from the last enumeration is dropped below.
    for (int i = 0; i < net_player_count; i++)
      if (net_players[i].id == from) index = i;
    if (index < 0) continue;  // not listed (yet)
    if (to == NET_ID_SERVER) {
      if (net_to_server_handler) net_to_server_handler(index, net_receive_buffer, size);
    } else if (net_peer_handler) {
      net_peer_handler(index, net_receive_buffer, size);
    }
  }
  // Checked after the queue is empty; a host, or a client without a lost hook, closes the session
  // outright.
  if (!net_server_present) lost = 1;
  if (!lost) return;
  if (!net_is_host && net_lost_handler) {
    net_lost_handler(-1, nullptr, 0);
    return;
  }
  net_close();
}
