#include "platform/plat_session_reference.h"

#include <enet/enet.h>

#include <atomic>
#include <chrono>
#include <thread>

struct sPlatEnetEcho {
  ENetHost *server = nullptr, *client = nullptr;
  ENetPeer *peer = nullptr;
  std::atomic<bool> stop{false};
  std::thread thread;
};

sPlatEnetEcho *plat_enet_echo_open() {
  // A function-local static, so enet_initialize runs once per process; if it fails, every later
  // open returns null.
  static const bool ready = enet_initialize() == 0;
  if (!ready) return nullptr;
  auto *e = new sPlatEnetEcho;
  ENetAddress a{};
  enet_address_set_host(&a, "127.0.0.1");
  a.port = 0;
  e->server = enet_host_create(&a, 4, 1, 0, 0);
  e->client = enet_host_create(nullptr, 1, 1, 0, 0);
  if (!e->server || !e->client) {
    plat_enet_echo_close(e);
    return nullptr;
  }
  ENetAddress to = a;
  to.port = e->server->address.port;
  e->peer = enet_host_connect(e->client, &to, 1, 0);
  e->thread = std::thread([e] {
    ENetEvent ev;
    while (!e->stop) {
      while (enet_host_service(e->server, &ev, 0) > 0) {
        if (ev.type != ENET_EVENT_TYPE_RECEIVE) continue;
        ENetPacket *back =
            enet_packet_create(ev.packet->data, ev.packet->dataLength, ENET_PACKET_FLAG_UNSEQUENCED);
        enet_peer_send(ev.peer, 0, back);
        // Flushing at once sends the echo now instead of at the thread's next service call.
        enet_host_flush(e->server);
        enet_packet_destroy(ev.packet);
      }
      std::this_thread::yield();
    }
  });
  ENetEvent ev;
  const auto start = std::chrono::steady_clock::now();
  bool connected = false;
  while (!connected && std::chrono::steady_clock::now() - start < std::chrono::seconds(2))
    if (enet_host_service(e->client, &ev, 5) > 0 && ev.type == ENET_EVENT_TYPE_CONNECT) connected = true;
  if (!connected) {
    plat_enet_echo_close(e);
    return nullptr;
  }
  return e;
}

bool plat_enet_echo_round_trip(sPlatEnetEcho *e, const void *data, int size) {
  ENetPacket *p = enet_packet_create(data, static_cast<size_t>(size), ENET_PACKET_FLAG_UNSEQUENCED);
  enet_peer_send(e->peer, 0, p);
  enet_host_flush(e->client);
  const auto start = std::chrono::steady_clock::now();
  ENetEvent ev;
  while (std::chrono::steady_clock::now() - start < std::chrono::seconds(1)) {
    // Any received packet ends the wait; its contents are not compared with what was sent.
    while (enet_host_service(e->client, &ev, 0) > 0)
      if (ev.type == ENET_EVENT_TYPE_RECEIVE) {
        enet_packet_destroy(ev.packet);
        return true;
      }
    std::this_thread::yield();
  }
  return false;
}

void plat_enet_echo_close(sPlatEnetEcho *e) {
  if (!e) return;
  e->stop = true;
  // The thread still services e->server, so it must be joined before either host is destroyed.
  if (e->thread.joinable()) e->thread.join();
  if (e->client) enet_host_destroy(e->client);
  if (e->server) enet_host_destroy(e->server);
  delete e;
}
