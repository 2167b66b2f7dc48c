// A message of any of the 22 kinds with random fields, of a size and layout that the receive gate
// (net_msg_check) lets through; the player ids that messages name (owners of mines, the target of
// an impulse) are mostly of those given. The flood tests and the hostile peer build theirs here.
#pragma once
#include <cstdint>
#include <random>
#include <vector>

#include "frontend/net/net_msg.h"

// Sizes and fills the body case by case, then writes the type word at byte 0 last. Random bytes
// stay random except where a case pins a count, kind, range or terminator.
inline std::vector<uint8_t> random_net_msg(std::mt19937 &rng, const std::vector<uint32_t> &ids) {
  auto below = [&rng](uint32_t n) { return static_cast<uint32_t>(rng() % n); };
  // Returns any 32-bit value when ids is empty, or on one draw in four. Otherwise it returns one
  // of the given ids, chosen uniformly.
  auto player = [&]() -> uint32_t { return ids.empty() || below(4) == 0 ? rng() : ids[below(ids.size())]; };
  auto fill = [&](std::vector<uint8_t> &m) {
    // Starts at byte 4 so the type word stays zero until it is written at the end.
    for (size_t i = 4; i < m.size(); i++) m[i] = static_cast<uint8_t>(rng());
  };
  // Names of 0-15 characters, ended within their 16 bytes.
  auto name = [&](uint8_t *p) { p[below(16)] = 0; };
  // below(22) gives 0-21, so type runs 1-22; any of those with no case of its own falls to default
  // and is just its 4-byte type.
  const uint32_t type = 1 + below(22);
  std::vector<uint8_t> m;
  switch (type) {
    case NETMSG_CHAT:
      m.resize(5 + below(80));
      fill(m);
      // Every body byte but the last is 1-255, so the closing zero is the only one. Sizes of 5-84
      // give texts of 0-79 characters.
      for (size_t i = 4; i + 1 < m.size(); i++) m[i] = static_cast<uint8_t>(1 + below(255));
      m.back() = 0;
      break;
    case NETMSG_PLAYER_NUMBER:
      m.resize(8);
      net_put32(m.data() + 4, below(10));
      break;
    case NETMSG_START_POS: m.resize(28), fill(m); break;
    case NETMSG_START_POS_ACK:
    case NETMSG_PLAYER_OUT:
    case NETMSG_BATTLE_OVER_ACK: m.resize(4); break;
    case NETMSG_TANK_STATE: {
      // Stores the shell count 0..NET_MAX_SHELLS at byte 37, and sizes the message to hold exactly
      // that many records after the state.
      const int n = static_cast<int>(below(NET_MAX_SHELLS + 1));
      m.resize(NET_TANK_STATE_MSG + NET_SHELL_RECORD_SIZE * n);
      fill(m);
      m[37] = static_cast<uint8_t>(n);
      for (int i = 0; i < n; i++) {
        uint8_t &kind = m[38 + NET_SHELL_RECORD_SIZE * i + 1];
        // Keeps the record's upper five bits random and puts a kind of 0-5 in the low three.
        kind = static_cast<uint8_t>((kind & ~7) | below(6));
      }
      for (int at : {13, 17}) {
        // Draws v evenly from -NET_MAX_TANK_SPEED to +NET_MAX_TANK_SPEED: a draw of 0 gives -max
        // and 2*max gives +max. Its two's-complement low 28 bits replace the word's, and the top
        // four stay random.
        const int32_t v = static_cast<int32_t>(below(2 * NET_MAX_TANK_SPEED + 1)) - NET_MAX_TANK_SPEED;
        net_put32(m.data() + at,
                  (net_get32(m.data() + at) & 0xF0000000u) | (static_cast<uint32_t>(v) & 0x0FFFFFFFu));
      }
      break;
    }
    case NETMSG_WORLD_STATE: m.resize(13), fill(m), m[12] = 0; break;
    case NETMSG_RACE_FINISHED: m.resize(8), fill(m); break;
    case NETMSG_RACE_PLACE: m.resize(5), m[4] = static_cast<uint8_t>(1 + below(16)); break;
    case NETMSG_BATTLE_RESULT:
    case NETMSG_LEAVING: m.resize(5), m[4] = static_cast<uint8_t>(below(2)); break;
    case NETMSG_RACE_RESULTS:
    case NETMSG_BATTLE_RESULTS: {
      m.resize(NET_RESULTS_MSG);
      fill(m);
      // The message is always NET_RESULTS_MSG long, but only the first n entries,
      // 0..NET_MAX_RESULTS, get their fields bounded. A race entry has its name at 4, a battle
      // entry a 0/1 word first and its name at 8.
      const uint32_t n = below(NET_MAX_RESULTS + 1);
      net_put32(m.data() + 4, n);
      for (uint32_t i = 0; i < n; i++) {
        uint8_t *e = m.data() + 8 + NET_RACE_ENTRY_SIZE * i;
        if (type == NETMSG_RACE_RESULTS) {
          name(e + 4);
          e[20] = static_cast<uint8_t>(below(16));
          e[21] = static_cast<uint8_t>(below(10));
        } else {
          net_put32(e + 4, below(2));
          name(e + 8);
          e[24] = static_cast<uint8_t>(below(16));
          e[25] = static_cast<uint8_t>(below(10));
        }
      }
      break;
    }
    case NETMSG_OBJECT_LIST: {
      // Makes 0-19 powerup entries with the word at 8 zeroed. Each entry gets a slot below
      // NET_MAX_NET_POWERUPS at 12 and a value of 1-10 at 13.
      const uint32_t np = below(20);
      m.resize(12 + NET_POWERUP_ENTRY_SIZE * np);
      fill(m);
      net_put32(m.data() + 4, np);
      net_put32(m.data() + 8, 0);
      for (uint32_t i = 0; i < np; i++) {
        uint8_t *q = m.data() + 12 + NET_POWERUP_ENTRY_SIZE * i;
        q[12] = static_cast<uint8_t>(below(NET_MAX_NET_POWERUPS));
        q[13] = static_cast<uint8_t>(1 + below(10));
      }
      break;
    }
    case NETMSG_POWERUP_TAKEN: m.resize(5), m[4] = static_cast<uint8_t>(below(NET_MAX_NET_POWERUPS)); break;
    case NETMSG_MINE_CREATED:
      m.resize(NET_MINE_RECORD_SIZE), fill(m), net_put32(m.data() + 4, player());
      break;
    case NETMSG_MINE_DESTROYED:
    case NETMSG_MINE_QUERY: m.resize(9), fill(m), net_put32(m.data() + 4, player()); break;
    case NETMSG_MINES_LIST: {
      // Grows by appending: 0-3 blocks, each a low-byte-first owner, a count of 0-39, then that
      // many bytes of 0-254. For example, blocks of 3 and 0 entries make 5 + 8 + 5 = 18 bytes.
      m.resize(5);
      const int blocks = static_cast<int>(below(4));
      m[4] = static_cast<uint8_t>(blocks);
      for (int b = 0; b < blocks; b++) {
        const int n = static_cast<int>(below(40));
        const uint32_t owner = player();
        for (int i = 0; i < 4; i++) m.push_back(static_cast<uint8_t>(owner >> (8 * i)));
        m.push_back(static_cast<uint8_t>(n));
        for (int i = 0; i < n; i++) m.push_back(static_cast<uint8_t>(below(255)));
      }
      break;
    }
    case NETMSG_TANK_HIT: m.resize(NET_TANK_HIT_SIZE), fill(m), m[28] = static_cast<uint8_t>(below(6)); break;
    case NETMSG_TANK_IMPULSE: m.resize(16), fill(m), net_put32(m.data() + 4, player()); break;
    default: m.resize(4); break;
  }
  net_put32(m.data(), type);
  return m;
}
