// The own tank of a network race, made on the course from the start place the host dealt: it
// stands there facing the heading it was sent (england's grid faces 270 degrees), not the tank
// definition's own.
#include <gtest/gtest.h>

#include <cstdint>

#include "core/fix.h"
#include "core/world.h"
#include "fake_session.h"
#include "frontend/net/net.h"
#include "frontend/net/net_game.h"
#include "frontend/net/net_session.h"
#include "game/classes.h"
#include "game/options.h"
#include "game/race.h"
#include "game/session.h"
#include "graphics/render.h"
#include "tanks/tank.h"
#include "tests/support/race_harness.h"

namespace {

// The heading of a matrix, 65536 to a turn: the turn about y of its forward (z) axis.
int32_t heading_of(const sMatrix &m) { return fix_atan2(m.m[2], m.m[8]) & 0xFFFF; }

TEST(NetStartTank, TheOwnTankFacesTheReceivedHeading) {
  sHarnessConfig config;
  config.draw = false;
  harness_start(config);
  demo_mode = 0;
  harness_start_race("england", GAME_MODE_SINGLE_RACE, 0, 1);
  harness_run_frames(2);
  ASSERT_NE(player_tanks[0], 0u);
  fake = FakeSession();
  net_ops = &fake_session_ops;
  net_dplay = nullptr;
  ASSERT_EQ(net_host_session(), 1);
  net_enum_players();
  const sTank *grid = tank_data(player_tanks[0]);
  const sVector at = grid->phys_pos;
  for (const int degrees : {270, 0, 90, 180, 45}) {
    SCOPED_TRACE(degrees);
    // The tank of the last case leaves the course as the course's own tank does for a demo.
    if (const uint32_t old = player_tanks[0]) {
      msg_send(old, MSG_KILL);
      world_flush_pending();
      if (special_draw_list) list_remove(old, special_draw_list);
    }
    net_own_start_pos = {at.x, at.y, at.z, {0, degrees * 182, 0}};
    net_setup_local_tank();
    const uint32_t id = player_tanks[0];
    ASSERT_NE(id, 0u);
    const sTank *t = tank_data(id);
    sMatrix want = fix_identity;
    const sAngles angles = {0, degrees * 182, 0};
    fix_angles_to_mat(&want, &angles);
    for (int i = 0; i < 9; i++) {
      EXPECT_EQ(t->kv.world.matrix.m[i], want.m[i]) << "entry " << i;
      EXPECT_EQ(t->parts[TANK_PART_BODY].matrix.m[i], want.m[i]) << "entry " << i;
    }
    EXPECT_EQ(t->phys_pos.x, at.x);
    EXPECT_EQ(t->phys_pos.z, at.z);
    EXPECT_NEAR(heading_of(t->kv.world.matrix), degrees * 182, 64);
  }
  net_close();
  net_release();
  net_ops = &plat_session_enet;
}

}  // namespace
