// The message gate against tank states no honest peer sends: a ground velocity far beyond any
// tank's top speed is dropped before a handler reads it.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "frontend/net/net_msg.h"
#include "tests/net/tank_state_msg.h"

namespace {

std::vector<uint8_t> state_with(int32_t vx, int32_t vz) {
  sTankNetState s{};
  s.vx = vx;
  s.vz = vz;
  s.forward[2] = 4096;
  return tank_state_msg(s);
}

TEST(MessageGate, TankStatesBeyondAnyTankSpeedAreDropped) {
  constexpr int32_t max = NET_MAX_TANK_SPEED, ends = (1 << 27) - 1;
  struct Case {
    int32_t vx, vz;
    bool ok;
  };
  const Case cases[] = {
      {0, 0, true},        {900000, -900000, true}, {max, -max, true},    {-max, max, true},
      {max + 1, 0, false}, {0, max + 1, false},     {-max - 1, 0, false}, {0, -max - 1, false},
      {ends, 0, false},    {0, -ends - 1, false},   {ends, ends, false},
  };
  for (const Case &c : cases) {
    const std::vector<uint8_t> m = state_with(c.vx, c.vz);
    EXPECT_EQ(net_msg_check(m.data(), static_cast<int>(m.size())), c.ok) << c.vx << " " << c.vz;
  }
}

}  // namespace
