// A peer's flood of well-formed messages through net_receive on a host racing on the sample
// course: tank states with the most shell records a state may carry, states and leavings in turn,
// mines and shells that share ids, and messages of every kind with random fields. Whatever they
// say, the host keeps what one peer's objects hold bounded and races on.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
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
#include "tanks/weapons/mine.h"
#include "tanks/weapons/shell.h"
#include "tests/net/fake_session.h"
#include "tests/net/mine_shell_msg.h"
#include "tests/net/random_msg.h"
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

// What the host sends as the server to all players and what its own player sends to the server
// reach it again, as the session delivers them: its mines' announcements and queries.
void relay_own_messages() {
  for (FakeMessage &m : fake.sent)
    if (m.from == NET_ID_SERVER || m.to == NET_ID_SERVER) fake.queue(m.from, m.to, std::move(m.bytes));
  fake.sent.clear();
}

struct FloodTest : testing::Test {
  Flood flood{0};
  bool draw = false;  // frames drawn through the device, so the renderer's buffers fill too
  void SetUp() override {
    fatal_trap_install();
    sHarnessConfig config;
    config.frame_ms = FRAME_MS;
    config.draw = draw;
    harness_start(config);
    if (IsSkipped()) return;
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
  // The host's frames become those of the wait for the players to load, before the race runs.
  static void host_waits_for_the_start() {
    frame_hook = net_start_wait_tick;
    render_custom_hook = net_draw_waiting;
    render_overlay_hook = nullptr;
    net_all_loaded = 0;
    net_host_wait_ms = 0;
  }
  void TearDown() override {
    net_close();
    net_release();
    net_ops = &plat_session_enet;
    net_is_host = 0;
    fatal_trap_remove();
  }
};

// While the host waits for the players to load (no race frame runs, but what is killed is
// deleted as the wait goes on), states whose records bring four new shell ids each time: the
// peer's shells stay within their bound, the ones it lists among them, and once the race runs
// the host goes on racing with them.
TEST_F(FloodTest, NewShellIdsWhileWaitingForTheStart) {
  host_waits_for_the_start();
  // 3000 states in 6 s of waiting, 500 a second: once the peer's shells reach their bound, the
  // rest of the flood takes no more of the pool.
  flood.run(100, 10, 4);
  const size_t budget = pool_budget_left();
  EXPECT_LE(live_objects("NetShell"), NET_MAX_PEER_SHELLS);
  EXPECT_GE(live_objects("NetShell"), NET_MAX_SHELLS);
  flood.run(200, 10, 4);
  EXPECT_EQ(frame_hook, net_start_wait_tick);
  EXPECT_LE(live_objects("NetShell"), NET_MAX_PEER_SHELLS);
  EXPECT_GE(live_objects("NetShell"), NET_MAX_SHELLS);
  EXPECT_EQ(netshell_count(flood.peer), live_objects("NetShell"));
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

// While the host waits for the players to load, the peer's tank state and its leaving, again and
// again at 2,000 messages a second: the leaving takes its tank away, and it is deleted while the
// host waits; a player that said it leaves gets no tank again from its later states. The pool
// stays as it was and the race runs on.
TEST_F(FloodTest, StatesAndLeavingsWhileWaitingForTheStart) {
  host_waits_for_the_start();
  const sClass *nettank = class_find("NetTank");
  uint8_t leaving[5];
  net_write_byte(leaving, NETMSG_LEAVING, 0);
  // The first pair: the state makes the tank, the leaving kills it, and by the next pass it is
  // deleted.
  fake.queue(flood.peer, net_own_id, flood.state(0));
  harness_run_frames(1);
  const uint32_t tank = net_find_tank(flood.peer);
  ASSERT_NE(tank, 0u);
  fake.queue(flood.peer, net_own_id, std::vector<uint8_t>(leaving, leaving + 5));
  harness_run_frames(2);
  EXPECT_EQ(net_find_tank(flood.peer), 0u);
  EXPECT_NE(object_class(tank), nettank) << "the leaver's tank was not deleted while the host waits";
  fake.queue(flood.peer, net_own_id, flood.state(0));
  harness_run_frames(1);
  EXPECT_EQ(net_find_tank(flood.peer), 0u) << "a state after the leaving made a tank again";
  auto pairs = [&](int frames) {
    for (int f = 0; f < frames; f++) {
      for (int i = 0; i < 20; i++) {
        fake.queue(flood.peer, net_own_id, flood.state(0));
        fake.queue(flood.peer, net_own_id, std::vector<uint8_t>(leaving, leaving + 5));
      }
      harness_run_frames(1);
      EXPECT_EQ(live_objects("NetTank"), 0);
    }
  };
  ASSERT_EQ(fatal_text_of([&] { pairs(50); }), "");
  const size_t budget = pool_budget_left();
  ASSERT_EQ(fatal_text_of([&] { pairs(100); }), "");  // 3,000 pairs in all
  EXPECT_EQ(frame_hook, net_start_wait_tick);
  EXPECT_EQ(pool_budget_left(), budget) << "the flood went on carving the pool";
  frame_hook = race_frame;
  render_custom_hook = nullptr;
  render_overlay_hook = hud_draw;
  ASSERT_EQ(fatal_text_of([&] { pairs(50); }), "");
  EXPECT_EQ(frame_hook, race_frame);
}

struct FloodDrawTest : FloodTest {
  FloodDrawTest() { draw = true; }
};

// During the race, drawn, at 2,000 messages a second: the peer announces its mine of id X just
// ahead of the host's tank, then lists a shell of id X in its state, for X = 0..254 over and over.
// The shell record never takes the mine's id entry: every NetMine stays named by its entry, the
// peer's mines stay within their bound, the pool holds out and the frames are drawn.
TEST_F(FloodDrawTest, MinesAndShellsSharingIds) {
  const sTank *own = tank_data(player_tanks[0]);
  const sClass *netmine = class_find("NetMine");
  int x = 0;
  auto run = [&](int frames) {
    for (int f = 0; f < frames; f++) {
      for (int i = 0; i < 20; i++, x = (x + 1) % 255) {
        fake.queue(flood.peer, NET_ID_SERVER, mine_of_id(flood.peer, x, own->phys_pos.x, own->phys_pos.z));
        fake.queue(
            flood.peer, PLAT_ID_ALL,
            state_with_shell_of_id(++flood.sequence, x, own->phys_pos.x, own->phys_pos.y, own->phys_pos.z));
      }
      harness_run_frames(1);
      relay_own_messages();
    }
  };
  ASSERT_EQ(fatal_text_of([&] { run(300); }), "");
  const size_t budget = pool_budget_left();
  ASSERT_EQ(fatal_text_of([&] { run(300); }), "");
  EXPECT_EQ(frame_hook, race_frame);
  EXPECT_LE(netmine_count(flood.peer), NET_MAX_PEER_MINES);
  EXPECT_LE(live_objects("NetMine"), NET_MAX_PEER_MINES);
  EXPECT_GT(live_objects("NetMine"), 0);
  EXPECT_LE(netshell_count(flood.peer), NET_MAX_PEER_SHELLS);
  EXPECT_GE(pool_budget_left() + 4096, budget) << "the flood went on carving the pool";
  int orphans = 0;
  for (uint32_t id = 1; id < 65536; id++) {
    if (object_class(id) != netmine) continue;
    uint32_t owner = 0, state = 0;
    uint8_t n = 0;
    if (mine_net_info(id, &owner, &n, &state) && net_hash_lookup(owner, n) != id) orphans++;
  }
  EXPECT_EQ(orphans, 0) << "NetMines that no id entry names";
}

// Messages of all 22 kinds with random fields, at 2,000 a second from the start wait through
// the race, the owners they name mostly the peer and the host (the first seed without the
// peer's leavings, which end its tank's states here): the peer's objects stay within their
// bounds, the pool holds out and the frames are drawn.
TEST_F(FloodDrawTest, RandomMessagesOfEveryKind) {
  for (const uint32_t seed : {1u, 2u}) {
    SCOPED_TRACE(seed);
    std::mt19937 rng(seed);
    const std::vector<uint32_t> ids = {flood.peer, net_own_id};
    auto run = [&](int frames) {
      for (int f = 0; f < frames; f++) {
        for (int i = 0; i < 40; i++) {
          std::vector<uint8_t> m = random_net_msg(rng, ids);
          while (seed == 1 && net_get32(m.data()) == NETMSG_LEAVING) m = random_net_msg(rng, ids);
          fake.queue(flood.peer, rng() % 2 ? NET_ID_SERVER : PLAT_ID_ALL, std::move(m));
        }
        harness_run_frames(1);
        relay_own_messages();
        if (!net_in_session) return;
      }
    };
    host_waits_for_the_start();
    ASSERT_EQ(fatal_text_of([&] { run(100); }), "");
    frame_hook = race_frame;
    render_custom_hook = nullptr;
    render_overlay_hook = hud_draw;
    ASSERT_EQ(fatal_text_of([&] { run(400); }), "");
    EXPECT_TRUE(net_in_session);
    EXPECT_LE(netmine_count(flood.peer), NET_MAX_PEER_MINES);
    EXPECT_LE(netshell_count(flood.peer), NET_MAX_PEER_SHELLS);
    EXPECT_LE(live_objects("NetTank"), 1);
    EXPECT_LE(live_objects("Ufo"), 2);
    EXPECT_GT(pool_budget_left(), 0u);
  }
}

}  // namespace
