// A peer's flood of well-formed tank states, each with the most shell records a state may carry,
// through net_receive on a host racing on the sample course: whatever the records say, the host
// keeps what one peer's shells hold bounded and races on.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "core/base/pool.h"
#include "core/objects.h"
#include "core/world.h"
#include "frontend/net/net.h"
#include "frontend/net/net_game.h"
#include "frontend/net/net_proxy.h"
#include "frontend/net/net_session.h"
#include "game/camera.h"
#include "game/classes.h"
#include "game/hud.h"
#include "game/mainloop.h"
#include "game/options.h"
#include "game/race.h"
#include "game/session.h"
#include "tanks/tank.h"
#include "tanks/weapons/shell.h"
#include "tests/net/fake_session.h"
#include "tests/net/tank_state_msg.h"
#include "tests/support/fatal_trap.h"
#include "tests/support/race_harness.h"

namespace {

constexpr int FRAME_MS = 20;

// The flood: states of one peer, a newer sequence each, sixteen shell records each.
struct Flood {
  uint32_t peer;
  uint8_t sequence = 0;
  int sent = 0;
  // The tank's owner in a Ufo's grab on every other state, and its tank jumping about near the
  // host's own tank, over its start line, from state to state.
  bool ufo_and_jumps = false;
  // One state whose records name the ids first, first + 1, ... (wrapping within 0..254); shells
  // of several kinds around the host's own tank, some with the hit bit.
  std::vector<uint8_t> state(int first) {
    const sTank *own = tank_data(player_tanks[0]);
    sTankNetState s{};
    s.sequence = ++sequence;
    s.x = own->phys_pos.x + 81920;
    s.z = own->phys_pos.z;
    s.forward[2] = 4096;
    if (ufo_and_jumps) {
      s.x = own->phys_pos.x + (sent * 1237 % 8192) - 4096;
      s.z = own->phys_pos.z + (sent * 3571 % 65536) - 32768;
      s.vx = sent * 7919 % 20000 - 10000;
      s.vz = sent * 6007 % 20000 - 10000;
      s.flags = sent % 2 ? NET_STATE_UFO : 0;
    }
    std::vector<sShellNetRecord> shells(NET_MAX_SHELLS);
    for (int i = 0; i < NET_MAX_SHELLS; i++) {
      const int id = (first + i) % 255;
      sShellNetRecord &r = shells[i];
      r.netobj_id = static_cast<uint8_t>(id);
      r.kind = id % SHELL_KINDS;
      r.x = own->phys_pos.x + 4096 * (id % 16) - 32768;
      r.y = own->phys_pos.y + 2048;
      r.z = own->phys_pos.z + 4096 * (id / 16 % 16) - 32768;
      r.vx = 512;
      r.vz = -512;
      r.hit = (sequence + id) % 3 == 0;
    }
    return tank_state_msg(s, shells);
  }
  // Queues per_frame states and runs one pass of the main loop, frames times; the records' first
  // id moves by shift ids a state (0: the same sixteen ids every time).
  void run(int frames, int per_frame, int shift) {
    for (int f = 0; f < frames; f++) {
      for (int i = 0; i < per_frame; i++, sent++) fake.queue(peer, net_own_id, state(sent * shift));
      harness_run_frames(1);
    }
  }
};

// Objects of a class alive in the object table.
int live_objects(const char *class_name) {
  const sClass *cls = class_find(class_name);
  int n = 0;
  for (uint32_t id = 1; id < 65536; id++) n += cls && object_class(id) == cls;
  return n;
}

struct FloodTest : testing::Test {
  Flood flood{0};
  void SetUp() override {
    fatal_trap_install();
    sHarnessConfig config;
    config.frame_ms = FRAME_MS;
    config.draw = false;
    harness_start(config);
    demo_mode = 0;
    harness_start_race("england", GAME_MODE_SINGLE_RACE, 0, 1);
    harness_run_frames(2);
    ASSERT_NE(player_tanks[0], 0u);
    // The race becomes a network race hosted here, with one other player: the flooding peer.
    ASSERT_EQ(fake_host_session(), 1);
    flood.peer = fake.add_player("Flood");
    net_enum_players();
    reset_netobj_ids();
    net_reset_lists();
    net_install_handlers();
    for (int i = 2; i < RACE_TANK_SLOTS; i++) race_tanks[i] = 0;
  }
  void TearDown() override {
    net_close();
    net_release();
    net_ops = &plat_session_enet;
    net_is_host = 0;
    fatal_trap_remove();
  }
};

// While the host waits for the players to load (nothing deletes objects then), states whose
// records bring four new shell ids each time: the peer's shells stay within their bound, and
// once the race runs the host goes on racing with them.
TEST_F(FloodTest, NewShellIdsWhileWaitingForTheStart) {
  frame_hook = net_start_wait_tick;
  render_custom_hook = net_draw_waiting;
  render_overlay_hook = nullptr;
  net_all_loaded = 0;
  net_host_wait_ms = 0;
  // 3000 states in 6 s of waiting, 500 a second: once the peer's shells reach their bound, the
  // rest of the flood takes no more of the pool.
  flood.run(100, 10, 4);
  const size_t budget = pool_budget_left();
  EXPECT_EQ(live_objects("NetShell"), NET_MAX_PEER_SHELLS);
  flood.run(200, 10, 4);
  EXPECT_EQ(frame_hook, net_start_wait_tick);
  EXPECT_EQ(live_objects("NetShell"), NET_MAX_PEER_SHELLS);
  EXPECT_EQ(netshell_count(flood.peer), NET_MAX_PEER_SHELLS);
  EXPECT_EQ(pool_budget_left(), budget) << "the flood went on carving the pool";
  frame_hook = race_frame;
  render_custom_hook = nullptr;
  render_overlay_hook = hud_draw;
  flood.run(100, 10, 4);
  EXPECT_LE(live_objects("NetShell"), NET_MAX_PEER_SHELLS);
  // A second at an honest rate, ten states of the same shells: once the flashes of the shells
  // it no longer lists are over, the peer's shells are those sixteen.
  for (int i = 0; i < 10; i++) {
    flood.run(1, 1, 0);
    harness_run_frames(4);
  }
  EXPECT_EQ(netshell_count(flood.peer), NET_MAX_SHELLS);
  const int first = 0;
  for (int i = 0; i < NET_MAX_SHELLS; i++)
    EXPECT_EQ(object_class(net_hash_lookup(flood.peer, static_cast<uint8_t>((first + i) % 255))),
              class_find("NetShell"));
}

// The flood's end had the bound not held: the pool runs dry and the network table's next node is
// a fatal error, whose exit callbacks tidy the whole game up (every surface freed, the Direct3D
// driver's textures released) on the race that runs through the null driver. The error keeps its
// text, and the tidy-up touches no freed memory (the sanitizer build would stop here).
TEST_F(FloodTest, AFatalErrorWithThePoolUsedUpTidiesUp) {
  while (pool_alloc(8)) {
  }
  EXPECT_EQ(fatal_text_of([&] { net_hash_insert(flood.peer, 1, 254); }), "Network table node: out of memory");
}

// During the race, 630 states a second for ten seconds of race, the same sixteen shell ids in
// each, the owner's tank in a Ufo's grab on every other state and jumping about near the host's
// own tank: the grab is one Ufo however often the states repeat it, the pool holds out, and a
// camera that the race makes afterwards has its data.
TEST_F(FloodTest, FixedShellIdsDuringTheRace) {
  flood.ufo_and_jumps = true;
  flood.run(500, 13, 0);
  EXPECT_LE(live_objects("Ufo"), 2);
  EXPECT_LE(live_objects("NetShell"), NET_MAX_PEER_SHELLS);
  EXPECT_GT(pool_budget_left(), 0u);
  // The start camera has handed over; the finish's camera comes the same way.
  create_chase_camera(player_tanks[0], 0, viewport_cameras[0]);
  const uint32_t cam = viewport_cameras[0];
  EXPECT_TRUE(object_is_a(cam, class_find("Chasecam")));
  ASSERT_NE(object_data(cam), nullptr) << "the camera the race is drawn through has no data";
  flood.run(50, 13, 0);
}

// A peer whose tank has crossed its start line as often as states can make it (its lap count at
// the end of its range) still has its race progress counted, in the wrapping arithmetic of the
// progress itself.
TEST_F(FloodTest, ATankWithTheMostLapsCountsItsProgress) {
  flood.run(1, 1, 0);
  const uint32_t tank = net_find_tank(flood.peer);
  ASSERT_NE(tank, 0u);
  sTank *t = tank_data(tank);
  ASSERT_NE(t->current_waypoint, 0u);
  for (const int16_t laps : {int16_t{INT16_MAX}, int16_t{INT16_MIN}, int16_t{-351}}) {
    t->laps_done = laps;
    msg_send(tank, MSG_UPDATE);
  }
}

}  // namespace
