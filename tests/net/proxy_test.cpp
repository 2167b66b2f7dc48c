// The proxies in a race on the sample course: another player's tank from its states, its shells
// from their records, its mines from the host's announcement.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/clock.h"
#include "core/objects.h"
#include "core/world.h"
#include "fake_session.h"
#include "frontend/net/net.h"
#include "frontend/net/net_game.h"
#include "frontend/net/net_proxy.h"
#include "frontend/net/net_session.h"
#include "game/classes.h"
#include "game/level.h"
#include "game/mainloop.h"
#include "game/options.h"
#include "game/race.h"
#include "graphics/render.h"
#include "tanks/mine.h"
#include "tanks/shell.h"
#include "tanks/tank.h"
#include "tests/support/race_harness.h"

namespace {

bool race_loaded = false;

class NetProxies : public testing::Test {
 protected:
  uint32_t other = 0;
  uint32_t saved_slots[RACE_TANK_SLOTS] = {};
  void SetUp() override {
    // The race starts with the first test, so that its copy of the installation is named after
    // that test and parallel programs do not share one.
    if (!race_loaded) {
      race_loaded = true;
      harness_start();
      demo_mode = 0;
      harness_start_race("england", GAME_MODE_SINGLE_RACE, 0, 1);
      harness_run_frames(2);
    }
    ASSERT_NE(player_tanks[0], 0u);
    // Other players' tanks take the slots a network race leaves free.
    std::memcpy(saved_slots, race_tanks, sizeof race_tanks);
    for (int i = 2; i < RACE_TANK_SLOTS; i++) race_tanks[i] = 0;
    game_frame_ms = 20;
    // A session of the fake transport: this machine and one other player, their tables fresh.
    fake = FakeSession();
    net_ops = &fake_session_ops;
    net_dplay = nullptr;
    net_is_host = 1;
    net_dedicated = 0;
    ASSERT_EQ(net_host_session(), 1);
    other = fake.add_player("Rival");
    fake.set_data(other, 3, 7, 0);
    net_enum_players();
    reset_netobj_ids();
    net_reset_lists();
    net_tank_count = 0;
  }
  void TearDown() override {
    while (net_tank_count) net_remove_player(0);
    world_flush_pending();
    net_close();
    net_release();
    net_ops = &plat_session_enet;
    net_is_host = 0;
    game_mode = GAME_MODE_SINGLE_RACE;
    std::memcpy(race_tanks, saved_slots, sizeof race_tanks);
  }
  std::vector<uint8_t> state(uint8_t seq, int32_t x, int32_t z, int32_t vx, int32_t vz) {
    sTankNetState s{};
    s.sequence = seq;
    s.x = x;
    s.z = z;
    s.vx = vx;
    s.vz = vz;
    s.forward[2] = 4096;
    std::vector<uint8_t> b(NET_TANK_STATE_MSG, 0);
    net_put32(b.data(), NETMSG_TANK_STATE);
    net_write_tank_state(b.data() + 4, &s);
    return b;
  }
};

TEST_F(NetProxies, AnotherPlayersTankFollowsItsStates) {
  const sTank *own = tank_data(player_tanks[0]);
  const sVector own_before = own->phys_pos;
  const int32_t x = own->phys_pos.x + 40960, z = own->phys_pos.z;
  std::vector<uint8_t> s1 = state(10, x, z, 0, 0);
  const int index = net_player_index(other);
  net_peer_receive(index, s1.data(), static_cast<int>(s1.size()));
  ASSERT_EQ(net_tank_count, 1);
  EXPECT_EQ(net_remote_count, 1);
  EXPECT_EQ(net_tanks_standing, 1);
  const uint32_t id = net_find_tank(other);
  ASSERT_NE(id, 0u);
  EXPECT_TRUE(nettank_is(id));
  EXPECT_STREQ(nettank_owner_name(id), "Rival");
  sTank *t = tank_data(id);
  EXPECT_EQ(t->phys_pos.x, x);
  EXPECT_EQ(t->tank_number, 3);
  EXPECT_EQ(t->net_colour, 7);
  EXPECT_TRUE(special_draw_list && list_contains(id, special_draw_list));
  EXPECT_GE(t->race_slot, 2);
  // The new tank does not move the local one.
  EXPECT_EQ(own->phys_pos.x, own_before.x);

  // A newer state 4096 units ahead: the tank runs the error off toward it, 32768 per ms x 16384.
  std::vector<uint8_t> s2 = state(11, x + 4096, z, 0, 0);
  net_peer_receive(index, s2.data(), static_cast<int>(s2.size()));
  std::vector<uint8_t> late = state(9, x - 100000, z, 0, 0);
  net_peer_receive(index, late.data(), static_cast<int>(late.size()));  // older: dropped
  for (int i = 0; i < 10; i++) msg_send(id, MSG_UPDATE);
  EXPECT_GT(t->phys_pos.x, x);
  EXPECT_LE(t->phys_pos.x, x + 4096);

  // Removing the player takes the tank out of the race.
  net_remove_player_by_id(other);
  EXPECT_EQ(net_tank_count, 0);
  EXPECT_EQ(net_tanks_standing, 0);
  for (uint32_t r : race_tanks) EXPECT_NE(r, id);
  world_flush_pending();
}

TEST_F(NetProxies, ShellsFollowTheirOwnersList) {
  std::vector<uint8_t> s = state(20, 0, 0, 0, 0);
  const sShellNetRecord r1 = {4, SHELL_NORMAL, 1000, 2000, 3000, 256, 0, 0, 0};
  const sShellNetRecord r2 = {5, SHELL_HOMER, 1000, 2000, 3000, 0, 0, 256, 0};
  std::vector<uint8_t> with = s;
  with[37] = 2;
  with.resize(NET_TANK_STATE_MSG + 50);
  net_write_shell_record(with.data() + 38, &r1);
  net_write_shell_record(with.data() + 63, &r2);
  const int index = net_player_index(other);
  net_peer_receive(index, with.data(), static_cast<int>(with.size()));
  const uint32_t a = net_hash_lookup(other, 4), b = net_hash_lookup(other, 5);
  ASSERT_NE(a, 0u);
  ASSERT_NE(b, 0u);
  EXPECT_EQ(list_count(net_remote_shells), 2);
  EXPECT_EQ(shell_data(a)->remote, 1);
  // The first frame keeps the received position, the next moves on.
  msg_send(a, MSG_UPDATE);
  EXPECT_EQ(shell_data(a)->kv.world.base.x, 1000);
  msg_send(a, MSG_UPDATE);
  EXPECT_EQ(shell_data(a)->kv.world.base.x, 1000 + 20);
  // The next state lists only shell 5: shell 4 goes, 5 stays.
  std::vector<uint8_t> next = state(21, 0, 0, 0, 0);
  next[37] = 1;
  next.resize(NET_TANK_STATE_MSG + 25);
  net_write_shell_record(next.data() + 38, &r2);
  net_peer_receive(index, next.data(), static_cast<int>(next.size()));
  world_flush_pending();
  EXPECT_EQ(net_hash_lookup(other, 4), 0u);
  EXPECT_EQ(net_hash_lookup(other, 5), b);
  EXPECT_EQ(list_count(net_remote_shells), 1);
  // A state without shells retires the last.
  std::vector<uint8_t> none = state(22, 0, 0, 0, 0);
  net_peer_receive(index, none.data(), static_cast<int>(none.size()));
  world_flush_pending();
  EXPECT_EQ(list_count(net_remote_shells), 0);
}

TEST_F(NetProxies, MinesComeAndGoByTheHostsWord) {
  net_in_session = 1;
  net_is_host = 0;  // the host's own player leaves mines to the client side's rules too
  const sTank *own = tank_data(player_tanks[0]);
  const sNetMineRecord m = {other, 9, own->phys_pos.x + 200000, own->phys_pos.z, 1};
  uint8_t rec[17];
  net_write_mine(rec, &m);
  net_client_receive(-1, rec, 17);
  const uint32_t id = net_hash_lookup(other, 9);
  ASSERT_NE(id, 0u);
  uint32_t owner = 0, state = 0;
  uint8_t netobj = 0;
  ASSERT_EQ(mine_net_info(id, &owner, &netobj, &state), 1);
  EXPECT_EQ(owner, other);
  EXPECT_EQ(netobj, 9);
  EXPECT_EQ(state, 1u);
  EXPECT_EQ(mine_data(id)->electro, 1);
  // Announced again: nothing new.
  net_client_receive(-1, rec, 17);
  EXPECT_EQ(net_hash_lookup(other, 9), id);
  // A destroyed report for something that is no mine is dropped; for the mine it goes off here.
  const uint32_t tank_id = player_tanks[0];
  net_hash_insert(other, tank_id, 10);
  uint8_t d[9];
  net_write_mine_ref(d, NETMSG_MINE_DESTROYED, other, 10);
  net_client_receive(-1, d, 9);
  EXPECT_EQ(net_hash_lookup(other, 10), tank_id);
  net_write_mine_ref(d, NETMSG_MINE_DESTROYED, other, 9);
  net_client_receive(-1, d, 9);
  EXPECT_EQ(net_hash_lookup(other, 9), 0u);
  world_flush_pending();
}

}  // namespace
