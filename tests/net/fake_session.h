// A session of the network game's tests: an in-memory stand-in that lists players, keeps their
// data and the description, records every send and hands out queued messages.
#pragma once
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "platform/plat_session.h"

struct FakeMessage {
  uint32_t from, to;
  int guaranteed;
  std::vector<uint8_t> bytes;
  uint32_t type() const {
    return bytes.size() >= 4 ? bytes[0] | bytes[1] << 8 | bytes[2] << 16 | bytes[3] << 24 : 0;
  }
};

struct FakeSession {
  bool hosting = false;
  bool open = false;
  std::vector<sPlatPlayer> players;
  std::vector<std::vector<uint8_t>> data;  // by position in players
  sPlatSessionDesc desc{};
  std::deque<FakeMessage> inbox;
  std::vector<FakeMessage> sent;
  uint32_t next_id = 0x10;

  // Adds a player of another machine; its id.
  uint32_t add_player(const char *name);
  void remove_player(uint32_t id);
  void set_data(uint32_t id, uint32_t tank, uint32_t lobby, uint32_t status);
  // Queues a message to the own machine.
  void queue(uint32_t from, uint32_t to, std::vector<uint8_t> bytes);
  // The sent messages of one type.
  std::vector<FakeMessage> sent_of(uint32_t type) const;
};

extern FakeSession fake;
extern const sPlatSessionOps fake_session_ops;

// Makes this machine the host of a fresh session over the fake transport (no dedicated host);
// net_host_session's result.
int fake_host_session();

// Little-endian message bytes from words and bytes.
struct Bytes {
  std::vector<uint8_t> v;
  Bytes &u32(uint32_t x) {
    for (int i = 0; i < 4; i++) v.push_back(static_cast<uint8_t>(x >> (8 * i)));
    return *this;
  }
  Bytes &u8(uint8_t x) {
    v.push_back(x);
    return *this;
  }
  Bytes &text(const std::string &s, size_t n) {
    for (size_t i = 0; i < n; i++) v.push_back(i < s.size() ? static_cast<uint8_t>(s[i]) : 0);
    return *this;
  }
};
