// A tank-state message as another player sends it: the state, the count of its shells and their
// records. The tests and the hostile peer build theirs here.
#pragma once
#include <cstdint>
#include <vector>

#include "frontend/net/net_msg.h"

inline std::vector<uint8_t> tank_state_msg(const sTankNetState &s,
                                           const std::vector<sShellNetRecord> &shells = {}) {
  std::vector<uint8_t> m(NET_TANK_STATE_MSG + NET_SHELL_RECORD_SIZE * shells.size(), 0);
  net_put32(m.data(), NETMSG_TANK_STATE);
  net_write_tank_state(m.data() + 4, &s);
  m[37] = static_cast<uint8_t>(shells.size());
  for (size_t i = 0; i < shells.size(); i++)
    net_write_shell_record(m.data() + NET_TANK_STATE_MSG + NET_SHELL_RECORD_SIZE * i, &shells[i]);
  return m;
}
