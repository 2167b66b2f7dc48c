// A peer's mine and shell that share an id: its mine of id x announced just ahead of the host's
// tank, and its tank state listing a shell of the same id there. The flood tests and the hostile
// peer build theirs here.
#pragma once
#include <cstdint>
#include <vector>

#include "frontend/net/net_msg.h"
#include "tests/net/tank_state_msg.h"

// The NETMSG_MINE_CREATED of the owner's mine of id x (0..254), beside and ahead of the host's
// tank at (host_x, host_z): plain and electro in turn.
inline std::vector<uint8_t> mine_of_id(uint32_t owner, int x, int32_t host_x, int32_t host_z) {
  const sNetMineRecord m = {owner, static_cast<uint8_t>(x), host_x + 8192 * (x % 3 - 1),
                            host_z + 4096 + 1024 * (x % 12), x % 2};
  uint8_t b[NET_MINE_RECORD_SIZE];
  return std::vector<uint8_t>(b, b + net_write_mine(b, &m));
}

// A tank state of the given sequence, its tank 80 units off the host's, listing one shell of id x
// two units over the host's height host_y, 8 units ahead of it.
inline std::vector<uint8_t> state_with_shell_of_id(uint8_t sequence, int x, int32_t host_x, int32_t host_y,
                                                   int32_t host_z) {
  sTankNetState s{};
  s.sequence = sequence;
  s.x = host_x + 81920;
  s.z = host_z;
  s.forward[2] = 4096;
  sShellNetRecord r{};
  r.netobj_id = static_cast<uint8_t>(x);
  r.x = host_x;
  r.y = host_y + 2048;
  r.z = host_z + 8192;
  return tank_state_msg(s, {r});
}
