// The proxies in a race on the sample course: another player's tank from its states, its shells
// from their records, its mines from the host's announcement, the host's power-ups from its object
// list and live bits.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <iterator>
#include <vector>

#include "core/clock.h"
#include "core/fix.h"
#include "core/objects.h"
#include "core/view.h"
#include "core/world.h"
#include "core/wrap_vec.h"
#include "fake_session.h"
#include "frontend/net/net.h"
#include "frontend/net/net_game.h"
#include "frontend/net/net_proxy.h"
#include "frontend/net/net_session.h"
#include "game/classes.h"
#include "game/mainloop.h"
#include "game/options.h"
#include "game/race.h"
#include "game/session.h"
#include "graphics/gfx.h"
#include "graphics/ground.h"
#include "graphics/mesh.h"
#include "graphics/particle.h"
#include "graphics/render.h"
#include "graphics/texture.h"
#include "tanks/tank.h"
#include "tanks/weapons/explode.h"
#include "tanks/weapons/mine.h"
#include "tanks/weapons/powerup.h"
#include "tanks/weapons/shell.h"
#include "tanks/weapons/shield.h"
#include "tests/net/tank_state_msg.h"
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
    ASSERT_EQ(fake_host_session(), 1);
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
    return tank_state_msg(s);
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

// The sprites of one texture that drawing the tank leaves in this frame's buffers, seen from a
// camera 8 units behind it, looking along z.
int sprites_drawn(uint32_t id, const sTexture *texture) {
  if (!texture || !texture->surface) return -1;
  const sTank *t = tank_data(id);
  const sVector cam_was = view_camera_pos[0];
  const sMatrix m_was = view_camera_matrix[0];
  view_camera_pos[0] = {t->kv.world.base.x >> 3, t->kv.world.base.y >> 3, (t->kv.world.base.z >> 3) - 1000};
  view_camera_matrix[0] = fix_identity;
  reset_depth_buckets();
  msg_send(id, MSG_DRAW);
  int n = 0;
  for (int i = 0; i < quad_count; i++) n += quad_buffer[i].texture == texture->surface;
  for (int i = 0; i < polygon_count; i++) n += polygon_buffer[i].texture == texture->surface;
  reset_depth_buckets();
  view_camera_pos[0] = cam_was;
  view_camera_matrix[0] = m_was;
  return n;
}

TEST_F(NetProxies, TheOwnersShockAndWarpShowOnItsTank) {
  const sTank *own = tank_data(player_tanks[0]);
  const int32_t x = own->phys_pos.x + 40960, z = own->phys_pos.z;
  std::vector<uint8_t> s = state(1, x, z, 0, 0);
  const int index = net_player_index(other);
  net_peer_receive(index, s.data(), static_cast<int>(s.size()));
  const uint32_t id = net_find_tank(other);
  ASSERT_NE(id, 0u);
  sTank *t = tank_data(id);
  // Its own arcs, not the local player's.
  EXPECT_EQ(t->net_slot, t->race_slot);
  const sTexture *flare = load_texture("Flare3", TEX_INGAME);
  const sTexture *glow = load_texture((gfx_render_flags & RF_ADDITIVE) ? "glow" : "pcglow", TEX_INGAME);
  ASSERT_TRUE(flare && flare->surface);
  ASSERT_TRUE(glow && glow->surface);
  auto send = [&](uint8_t seq, uint32_t flags) {
    std::vector<uint8_t> m = state(seq, x, z, 0, 0);
    uint32_t w = net_get32(m.data() + 4 + 25);
    w = (w & ~(NET_STATE_ELECTRO | NET_STATE_WARP)) | flags;
    net_put32(m.data() + 4 + 25, w);
    net_peer_receive(index, m.data(), static_cast<int>(m.size()));
    msg_send(id, MSG_UPDATE);
  };
  send(2, 0);
  const int flares_before = sprites_drawn(id, flare);
  const int streaks_before = streak_count;
  ASSERT_GE(flares_before, 0);

  // The electric arcs: four sprites, for as long as the owner's states carry the bit, in the arc
  // set of the tank's slot; there are nine sets.
  struct ArcCase {
    const char *what;
    int slot;  // -1: the tank's own
    uint32_t flags;
    int hold_ms;  // further states with the same bits, one per 100 ms frame
    int arcs;
  };
  const ArcCase arc_cases[] = {
      {"shocked", -1, NET_STATE_ELECTRO, 0, 4},
      {"shocked 8000 ms on: the owner's bit, not a clock, ends it", -1, NET_STATE_ELECTRO, 8000, 4},
      {"no longer shocked", -1, 0, 0, 0},
      {"shocked in the last set (8)", 8, NET_STATE_ELECTRO, 0, 4},
      {"shocked in a slot above 8: no arcs", 9, NET_STATE_ELECTRO, 0, 0},
      {"slot 255", 255, NET_STATE_ELECTRO, 0, 0},
  };
  const uint8_t own_slot = t->net_slot;
  uint8_t seq = 3;
  for (const ArcCase &c : arc_cases) {
    SCOPED_TRACE(c.what);
    t->net_slot = c.slot < 0 ? own_slot : static_cast<uint8_t>(c.slot);
    send(seq++, c.flags);
    bool held = true;
    game_frame_ms = 100;
    for (int ms = 0; ms < c.hold_ms; ms += 100) {
      send(seq++, c.flags);
      held = held && t->electrified == 1 && t->electrified_ms > 0;
    }
    game_frame_ms = 20;
    EXPECT_TRUE(held);
    EXPECT_EQ(t->electrified, c.flags ? 1 : 0);
    EXPECT_EQ(sprites_drawn(id, flare) - flares_before, c.arcs);
  }
  t->net_slot = own_slot;
  send(seq++, 0);
  EXPECT_EQ(t->electrified_ms, 0);

  // The warp: three arcs of three streaks and a glow at each end while the bit lasts.
  const int glows_before = sprites_drawn(id, glow);
  send(seq++, NET_STATE_WARP);
  EXPECT_NE(t->warp_ms, 0);
  EXPECT_EQ(streak_count - streaks_before, 9);
  EXPECT_EQ(sprites_drawn(id, glow) - glows_before, 6);
  game_frame_ms = 100;
  for (int i = 0; i < 80; i++) send(seq++, NET_STATE_WARP);  // 8000 ms: the warp holds
  game_frame_ms = 20;
  EXPECT_NE(t->warp_ms, 0);
  EXPECT_EQ(streak_count - streaks_before, 9);
  send(seq++, 0);
  EXPECT_EQ(t->warp_ms, 0);
  EXPECT_EQ(streak_count, streaks_before);
  EXPECT_EQ(sprites_drawn(id, glow), glows_before);

  // The turret light of lit courses takes the owner's lobby colour; a colour above 9 lights none.
  const int lit_was = tank_turret_light_course;
  const uint8_t colour_was = t->net_colour;
  tank_turret_light_course = 1;
  t->net_colour = 10;
  const int unlit = sprites_drawn(id, glow);
  const struct {
    uint8_t colour;
    int lights;
  } colours[] = {{0, 1}, {9, 1}, {10, 0}, {255, 0}};
  for (const auto &c : colours) {
    t->net_colour = c.colour;
    EXPECT_EQ(sprites_drawn(id, glow) - unlit, c.lights) << "colour " << int{c.colour};
  }
  tank_turret_light_course = lit_was;
  t->net_colour = colour_was;
}

// The own tank's state goes out every send period with a record of each own shell, as the tank
// and the shells write them: 38 bytes without shells, 25 more per shell, 438 with sixteen.
TEST_F(NetProxies, TheOwnStateCarriesTheOwnShellsAsTheyWriteThemselves) {
  ASSERT_TRUE(net_own_shells);
  const struct {
    int shells;
    size_t bytes;
  } cases[] = {{0, 38}, {1, 63}, {NET_MAX_SHELLS, 438}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.shells);
    std::vector<uint32_t> shells;
    for (int i = 0; i < c.shells; i++) {
      const uint32_t id = new_object(shell_class);
      sShellData *sh = id ? shell_data(id) : nullptr;
      ASSERT_NE(sh, nullptr);
      sh->kind = i % 6;
      sh->netobj = static_cast<uint8_t>(200 + i);
      sh->kv.world.base.x = -1000 * i;
      sh->kv.world.base.y = 7 * i;
      sh->kv.world.base.z = 16777215 - i;
      sh->kv.velocity = {-2097152 + i, 2097151 - i, i};
      sh->flags = i == 3 ? SHELL_FLASH : 0;
      list_insert_before(id, net_own_shells);
      shells.push_back(id);
    }
    fake.sent.clear();
    const uint8_t seq_before = tank_data(player_tanks[0])->net_seq;
    net_send_own_state();
    const std::vector<FakeMessage> sent = fake.sent_of(NETMSG_TANK_STATE);
    ASSERT_EQ(sent.size(), 1u);
    const std::vector<uint8_t> &m = sent[0].bytes;
    EXPECT_EQ(sent[0].to, PLAT_ID_ALL);
    EXPECT_EQ(sent[0].guaranteed, 0);
    ASSERT_EQ(m.size(), c.bytes);
    EXPECT_EQ(m[37], c.shells);
    EXPECT_TRUE(net_msg_check(m.data(), static_cast<int>(m.size())));
    // The state is the own tank's, with its next sequence number.
    sTankNetState st;
    net_read_tank_state(m.data() + 4, &st);
    EXPECT_EQ(st.sequence, static_cast<uint8_t>(seq_before + 1));
    EXPECT_EQ(st.x, tank_data(player_tanks[0])->phys_pos.x);
    for (int i = 0; i < c.shells; i++) {
      sShellNetRecord r;
      net_read_shell_record(m.data() + 38 + 25 * i, &r);
      const sShellData *sh = shell_data(shells[static_cast<size_t>(i)]);
      EXPECT_EQ(std::vector<int64_t>({r.netobj_id, r.kind, r.x, r.y, r.z, r.vx, r.vy, r.vz, r.hit}),
                std::vector<int64_t>({sh->netobj, sh->kind, sh->kv.world.base.x, sh->kv.world.base.y,
                                      sh->kv.world.base.z, sh->kv.velocity.x, sh->kv.velocity.y,
                                      sh->kv.velocity.z, i == 3 ? 1 : 0}))
          << "shell " << i;
    }
    for (uint32_t id : shells) {
      list_remove(id, net_own_shells);
      msg_send(id, MSG_KILL);
    }
    world_flush_pending();
  }
}

// A spot of the sample course whose ground 3 units around is all of one surface.
bool find_spot(int surface, int32_t *x, int32_t *z) {
  auto of = [](int32_t px, int32_t pz) {
    sGroundInfo g{};
    ground_info(px, pz, &g);
    return g.height == GROUND_NONE ? -1 : static_cast<int>(g.surface & 0xFF);
  };
  for (int32_t pz = -20 * 1024; pz < 120 * 1024; pz += 1024)
    for (int32_t px = -20 * 1024; px < 120 * 1024; px += 1024) {
      bool all = true;
      for (int dz = -3; dz <= 3 && all; dz++)
        for (int dx = -3; dx <= 3 && all; dx++) all = of(px + dx * 1024, pz + dz * 1024) == surface;
      if (all) {
        *x = px, *z = pz;
        return true;
      }
    }
  return false;
}

// The ground effects of another player's tank follow what its states say: at speed its tracks run
// and throw up grass (the road sprays only in the rain), its engine revs; dropped onto the road it
// puffs smoke as it lands. Only a local player's tank lays skid marks.
TEST_F(NetProxies, TheOwnersDrivingRaisesItsGroundEffectsHere) {
  struct Case {
    const char *what;
    int surface;
    int32_t speed;
    bool spray, smoke;
  };
  const Case cases[] = {
      {"driving on grass", SURFACE_GRASS, 200000, true, false},
      {"standing on grass", SURFACE_GRASS, 0, false, false},
      {"driving on the road", SURFACE_TRACK, 200000, false, true},
      {"standing on the road", SURFACE_TRACK, 0, false, true},
  };
  const int index = net_player_index(other);
  int32_t revs[4] = {};
  for (size_t k = 0; k < std::size(cases); k++) {
    const Case &c = cases[k];
    SCOPED_TRACE(c.what);
    int32_t x = 0, z = 0;
    ASSERT_TRUE(find_spot(c.surface, &x, &z));
    std::vector<uint8_t> s = state(1, x, z, 0, c.speed);
    net_peer_receive(index, s.data(), static_cast<int>(s.size()));
    const uint32_t id = net_find_tank(other);
    ASSERT_NE(id, 0u);
    sTank *t = tank_data(id);
    for (int f = 0; f < 30; f++) msg_send(id, MSG_UPDATE);
    EXPECT_EQ(t->surface_left, c.surface);
    EXPECT_EQ(t->spray_live > 0, c.spray);
    EXPECT_EQ(t->smoke_live > 0, c.smoke);
    EXPECT_EQ(t->mark_active[0] + t->mark_active[1], 0);
    revs[k] = t->revs;
    while (net_tank_count) net_remove_player(0);
    world_flush_pending();
  }
  EXPECT_GT(revs[0], revs[1]);
  EXPECT_GT(revs[2], revs[3]);
}

// Another player's tank that its states put into the sample course's pond at speed splashes here,
// as its owner sees it splash there, but only where this machine's camera looks.
TEST_F(NetProxies, TheOwnersTankSplashesInThePondInFrontOfTheCamera) {
  struct Case {
    const char *what;
    int surface;
    int32_t speed;
    int32_t camera_dz;  // the camera this far behind the tank (renderer units), looking along z
    bool splash;
  };
  const Case cases[] = {
      {"into the pond, in front of the camera", SURFACE_WATER, 200000, 1000, true},
      {"into the pond, behind the camera", SURFACE_WATER, 200000, -1000, false},
      {"onto grass", SURFACE_GRASS, 200000, 1000, false},
  };
  const int index = net_player_index(other);
  const sVector cam_was = view_camera_pos[0];
  const sMatrix m_was = view_camera_matrix[0];
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    int32_t x = 0, z = 0;
    ASSERT_TRUE(find_spot(c.surface, &x, &z));
    std::vector<uint8_t> s = state(1, x, z, 0, c.speed);
    net_peer_receive(index, s.data(), static_cast<int>(s.size()));
    const uint32_t id = net_find_tank(other);
    ASSERT_NE(id, 0u);
    sTank *t = tank_data(id);
    view_camera_pos[0] = {x >> 3, t->kv.world.base.y >> 3, (z >> 3) - c.camera_dz};
    view_camera_matrix[0] = fix_identity;
    int starts = 0;
    for (int f = 0; f < 30; f++) {
      const int32_t timer = t->splash_timer;
      msg_send(id, MSG_UPDATE);
      starts += t->splash_timer == 500 && timer != 500;
    }
    EXPECT_EQ(t->ground_extra_valid, c.surface == SURFACE_WATER);
    EXPECT_EQ(starts, c.splash ? 1 : 0);
    while (net_tank_count) net_remove_player(0);
    world_flush_pending();
  }
  // A tank that leaves while its drops still fly takes its splash with it: the next tank to splash
  // finds the drop set free (under the address checker, touching the gone tank fails).
  int32_t x = 0, z = 0;
  ASSERT_TRUE(find_spot(SURFACE_WATER, &x, &z));
  view_camera_pos[0] = {x >> 3, 0, (z >> 3) - 1000};
  view_camera_matrix[0] = fix_identity;
  for (int round = 0; round < 2; round++) {
    std::vector<uint8_t> s = state(1, x, z, 0, 200000);
    net_peer_receive(index, s.data(), static_cast<int>(s.size()));
    const uint32_t id = net_find_tank(other);
    ASSERT_NE(id, 0u);
    msg_send(id, MSG_UPDATE);
    EXPECT_EQ(tank_data(id)->splash_active, 1) << round;
    net_remove_player_by_id(other);
    world_flush_pending();
  }
  view_camera_pos[0] = cam_was;
  view_camera_matrix[0] = m_was;
}

// Hits that another player's tank takes here are not applied to it: each goes to its owner as one
// NETMSG_TANK_HIT of the hit's kind, with the hit record's position, direction and impact, or the
// tank's own position and upward vectors when there is no record.
TEST_F(NetProxies, HitsOnAnotherPlayersTankGoToItsOwner) {
  const sTank *own = tank_data(player_tanks[0]);
  std::vector<uint8_t> s = state(1, own->phys_pos.x + 40960, own->phys_pos.z, 0, 0);
  net_peer_receive(net_player_index(other), s.data(), static_cast<int>(s.size()));
  const uint32_t id = net_find_tank(other);
  ASSERT_NE(id, 0u);
  sTank *t = tank_data(id);
  msg_send(id, MSG_UPDATE);
  sShellHit record{};
  record.position = {t->kv.world.base.x + 512, t->kv.world.base.y + 1024, t->kv.world.base.z - 256};
  record.normal_world = {0, 0, -4096};
  record.velocity = {2048 * 5, -2048, 2048 * 300};  // impacts travel in steps of 2048
  sVector blast_point = {t->kv.world.base.x - 3000, t->kv.world.base.y, t->kv.world.base.z + 3000};
  const sVector up = {0, 4096, 0};
  enum From { RECORD, OWN, BLAST };
  struct Case {
    const char *what;
    sSymbol **message;
    intptr_t a, b;
    int kind;
    From from;
  };
  const Case cases[] = {
      {"shell", &MSG_SHELL_HIT, msg_arg(&record), 0, 0, RECORD},
      {"warp shell", &MSG_WARPER_HIT, msg_arg(&record), 0, 1, RECORD},
      {"homing missile", &MSG_HOMER_HIT, msg_arg(&record), 0, 2, RECORD},
      {"shell without a record", &MSG_SHELL_HIT, 0, 0, 0, OWN},
      {"homing missile without a record", &MSG_HOMER_HIT, 0, 0, 2, OWN},
      {"concussion blast", &MSG_BLAST, msg_arg(&blast_point), 3, 3, BLAST},
      {"blast of kind 4", &MSG_BLAST, msg_arg(&blast_point), 4, 4, BLAST},
      {"blast of another kind", &MSG_BLAST, msg_arg(&blast_point), 0, 3, BLAST},
      {"UFO shell", &MSG_UFO_HIT, 0, 0, 5, OWN},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    fake.sent.clear();
    const sVector v_before = t->kv.velocity;
    const int32_t yaw_before = t->yaw_speed;
    msg_send2(id, *c.message, c.a, c.b);
    const std::vector<FakeMessage> hits = fake.sent_of(NETMSG_TANK_HIT);
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0].to, other);
    EXPECT_EQ(hits[0].from, net_own_id);
    ASSERT_EQ(hits[0].bytes.size(), static_cast<size_t>(NET_TANK_HIT_SIZE));
    sNetTankHit h;
    net_read_tank_hit(hits[0].bytes.data(), &h);
    EXPECT_EQ(h.kind, c.kind);
    const sVector own_pos = {t->kv.world.base.x, t->kv.world.base.y, t->kv.world.base.z};
    const sVector want_pos = c.from == RECORD ? record.position : c.from == BLAST ? blast_point : own_pos;
    const sVector want_dir = c.from == RECORD ? record.normal_world : up;
    const sVector want_impact = c.from == RECORD ? record.velocity : up;
    EXPECT_EQ(std::vector<int32_t>({h.position.x, h.position.y, h.position.z, h.direction.x, h.direction.y,
                                    h.direction.z, h.impact.x, h.impact.y, h.impact.z}),
              std::vector<int32_t>({want_pos.x, want_pos.y, want_pos.z, want_dir.x, want_dir.y, want_dir.z,
                                    want_impact.x, want_impact.y, want_impact.z}));
    // Not taken here.
    EXPECT_EQ(t->kv.velocity.x, v_before.x);
    EXPECT_EQ(t->kv.velocity.z, v_before.z);
    EXPECT_EQ(t->yaw_speed, yaw_before);
  }
}

// A velocity change the host announces goes to the tank it names: the own tank's velocity, or the
// velocity last received for another player's tank (which the tank then follows); a player without a
// tank here changes nothing.
TEST_F(NetProxies, TheHostsImpulsesMoveTheTankTheyName) {
  const sTank *own_t = tank_data(player_tanks[0]);
  std::vector<uint8_t> s = state(1, own_t->phys_pos.x + 40960, own_t->phys_pos.z, 0, 0);
  net_peer_receive(net_player_index(other), s.data(), static_cast<int>(s.size()));
  const uint32_t id = net_find_tank(other);
  ASSERT_NE(id, 0u);
  sTank *t = tank_data(id);
  msg_send(id, MSG_UPDATE);
  sTank *own = tank_data(player_tanks[0]);
  struct Case {
    const char *what;
    uint32_t target;
    int32_t dvx, dvz;
    bool moves_own, moves_other;
  };
  const Case cases[] = {
      {"the own tank", net_own_id, 4000, -3000, true, false},
      {"another player's tank", other, -5000, 7000, false, true},
      {"a player with no tank here", 0x7777, 9000, 9000, false, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    const sVector own_v = own->kv.velocity;
    msg_send(id, MSG_UPDATE);
    const sVector other_v = t->kv.velocity;
    uint8_t b[16];
    net_client_receive(-1, b, net_write_impulse(b, c.target, c.dvx, c.dvz));
    EXPECT_EQ(own->kv.velocity.x - own_v.x, c.moves_own ? c.dvx : 0);
    EXPECT_EQ(own->kv.velocity.z - own_v.z, c.moves_own ? c.dvz : 0);
    // The other tank runs at the velocity last received, now changed.
    msg_send(id, MSG_UPDATE);
    EXPECT_EQ(t->kv.velocity.x - other_v.x, c.moves_other ? c.dvx : 0);
    EXPECT_EQ(t->kv.velocity.z - other_v.z, c.moves_other ? c.dvz : 0);
  }
}

// The bits of the owner's states show on its tank here, one state at a time: shield, turbo, brake
// and reverse, the pitch and roll kicks (2 and 3 both negative), and in a battle its elimination
// and its win.
TEST_F(NetProxies, TheOwnersStateBitsShowOnItsTank) {
  const sTank *own = tank_data(player_tanks[0]);
  const int32_t x = own->phys_pos.x + 40960, z = own->phys_pos.z;
  const int index = net_player_index(other);
  std::vector<uint8_t> first = state(1, x, z, 0, 0);
  net_peer_receive(index, first.data(), static_cast<int>(first.size()));
  const uint32_t id = net_find_tank(other);
  ASSERT_NE(id, 0u);
  sTank *t = tank_data(id);
  net_battle_winner = 0;
  const int shields_before = shield_count;
  struct Step {
    const char *what;
    uint32_t word25;  // bits 22-31 of the word at byte 25
    uint32_t word29;  // bits 0-3 of the word at byte 29
    int mode;
    std::function<bool(const sTank &now, const sTank &before)> shows;
  };
  const Step steps[] = {
      {"shield up", NET_STATE_SHIELD, 0, GAME_MODE_NET_RACE,
       [&](const sTank &n, const sTank &) {
         return n.shield_strength > 0 && shield_count == shields_before + 1;
       }},
      {"shield down: one shield fewer up", 0, 0, GAME_MODE_NET_RACE,
       [&](const sTank &n, const sTank &) {
         return n.shield_strength == 0 && shield_count == shields_before;
       }},
      {"turbo", NET_STATE_TURBO, 0, GAME_MODE_NET_RACE,
       [](const sTank &n, const sTank &) { return n.turbo_on == 1 && n.turbo_sent == 1; }},
      {"turbo over", 0, 0, GAME_MODE_NET_RACE, [](const sTank &n, const sTank &) { return n.turbo_on == 0; }},
      {"braking", NET_STATE_BRAKING, 0, GAME_MODE_NET_RACE,
       [](const sTank &n, const sTank &) {
         return n.brake == 1 && n.local_velocity.z >= 1000 && n.throttle == 0;
       }},
      {"reversing", NET_STATE_REVERSING, 0, GAME_MODE_NET_RACE,
       [](const sTank &n, const sTank &) { return n.brake == 0 && n.throttle == -10000; }},
      {"no kicks", 0, 0, GAME_MODE_NET_RACE,
       [](const sTank &n, const sTank &b) {
         return n.pitch_speed == b.pitch_speed && n.roll_speed == b.roll_speed;
       }},
      {"pitch kick 1", 1u << 30, 0, GAME_MODE_NET_RACE,
       [](const sTank &n, const sTank &b) { return n.pitch_speed - b.pitch_speed == 1000000; }},
      {"pitch kick 2", 2u << 30, 0, GAME_MODE_NET_RACE,
       [](const sTank &n, const sTank &b) { return n.pitch_speed - b.pitch_speed == -1000000; }},
      {"pitch kick 3", 3u << 30, 0, GAME_MODE_NET_RACE,
       [](const sTank &n, const sTank &b) { return n.pitch_speed - b.pitch_speed == -1000000; }},
      {"roll kick 1", 0, 1, GAME_MODE_NET_RACE,
       [](const sTank &n, const sTank &b) { return n.roll_speed - b.roll_speed == 1000000; }},
      {"roll kick 3", 0, 3, GAME_MODE_NET_RACE,
       [](const sTank &n, const sTank &b) { return n.roll_speed - b.roll_speed == -1000000; }},
      {"out of energy in a race: nothing", 0, 4, GAME_MODE_NET_RACE,
       [](const sTank &n, const sTank &) { return n.wasted == 0; }},
      {"out of energy in a battle: wasted", 0, 4, GAME_MODE_NET_BATTLE,
       [](const sTank &n, const sTank &) { return n.wasted == 1; }},
      {"the owner won", 0, 8, GAME_MODE_NET_BATTLE,
       [id](const sTank &, const sTank &) { return net_battle_winner == id; }},
  };
  uint8_t seq = 2;
  for (const Step &st : steps) {
    SCOPED_TRACE(st.what);
    game_mode = st.mode;
    std::vector<uint8_t> m = state(seq++, x, z, 0, 0);
    net_put32(m.data() + 4 + 25, (net_get32(m.data() + 4 + 25) & 0x003FFFFFu) | st.word25);
    net_put32(m.data() + 4 + 29, st.word29);
    const sTank before = *t;
    net_peer_receive(index, m.data(), static_cast<int>(m.size()));
    EXPECT_TRUE(st.shows(*t, before));
  }
  game_mode = GAME_MODE_SINGLE_RACE;
  net_battle_winner = 0;
}

// The attitude of a tank's body in degrees: heading of its forward axis (0 along +z, 90 along -x),
// pitch of the forward axis (nose up positive) and roll of its side axis.
struct Attitude {
  double heading, pitch, roll;
};
Attitude attitude_of(const sMatrix &m) {
  constexpr double deg = 180.0 / 3.14159265358979;
  const int32_t *a = m.m;
  return {std::atan2(-a[6], a[8]) * deg, std::atan2(a[7], std::hypot(a[6], a[8])) * deg,
          std::atan2(a[1], std::hypot(a[0], a[2])) * deg};
}

// Another player's tank: it appears facing the owner's heading, a kick tilts it, and under the
// owner's steady states it comes back to the owner's pitch, to the ground's slope across it and to
// the height it rested at. Frames run as the race loop runs them: the clock and the frame counter
// advance.
TEST_F(NetProxies, AnotherPlayersTankSettlesToItsOwnersAttitude) {
  const sTank *own = tank_data(player_tanks[0]);
  struct Kick {
    int pitch, roll;
  };
  const struct {
    const char *what;
    int32_t dx;          // the spot, this far along x from the local tank
    int32_t rise;        // the ground's rise there per 4096 along x (0: flat)
    int32_t fx, fy, fz;  // the owner's forward axis
    std::vector<Kick> kicks;
  } rows[] = {
      {"level owner, flat ground, one axis a kick", 40960, 0, -4096, 0, 0, {{1, 0}, {0, 1}, {2, 3}}},
      {"level owner, flat ground, both axes a kick", 40960, 0, -4096, 0, 0, {{1, 1}, {1, 1}, {2, 3}}},
      // Facing up and across a ramp that rises along x: nose up and leaning to its right.
      {"owner up a ramp, across it", 215040, 1024, 2851, 713, 2851, {{1, 1}, {2, 1}, {0, 3}}},
  };
  for (const auto &row : rows) {
    SCOPED_TRACE(row.what);
    const int32_t x = own->phys_pos.x + row.dx, z = own->phys_pos.z;
    // The ground about the spot is a plane of that rise.
    const int32_t ground = ground_height(x, z);
    ASSERT_NE(ground, GROUND_NONE);
    for (int dx = -4096; dx <= 4096; dx += 2048)
      for (int dz = -4096; dz <= 4096; dz += 2048)
        ASSERT_NEAR(ground_height(x + dx, z + dz), ground + row.rise * dx / 4096, 8) << dx << " " << dz;
    // What it settles to, in degrees: the owner's heading and pitch, and the ground's slope across
    // the tank (its right side axis is the forward axis turned a quarter about y).
    const double deg = 180.0 / 3.14159265358979;
    const double heading = std::atan2(-row.fx, row.fz) * deg;
    const double pitch = std::atan2(row.fy, std::hypot(row.fx, row.fz)) * deg;
    const double side = row.fz / std::hypot(row.fx, row.fz);  // x of the unit side axis
    const double roll = std::atan2(row.rise / 4096.0 * side, 1.0) * deg;

    const int index = net_player_index(other);
    uint8_t seq = 1;
    auto send = [&](Kick k) {
      sTankNetState s{};
      s.sequence = seq++;
      s.x = x;
      s.z = z;
      s.forward[0] = row.fx;
      s.forward[1] = row.fy;
      s.forward[2] = row.fz;
      s.pitch_kick = k.pitch;
      s.roll_kick = k.roll;
      std::vector<uint8_t> m = tank_state_msg(s);
      net_peer_receive(index, m.data(), static_cast<int>(m.size()));
    };
    // 20 ms frames on the clock the tank's receive times follow; states every 100 ms.
    auto frames = [&](uint32_t id, int n, const std::function<void()> &each = {}) {
      for (int i = 0; i < n; i++) {
        clock_total_ms += 20;
        clock_frame_count++;
        msg_send(id, MSG_UPDATE);
        if (each) each();
      }
    };

    // Made from a state: its first update shows the owner's heading, nose and side level.
    send({0, 0});
    const uint32_t id = net_find_tank(other);
    ASSERT_NE(id, 0u);
    const sTank *t = tank_data(id);
    frames(id, 1);
    const Attitude first = attitude_of(t->kv.world.matrix);
    EXPECT_NEAR(first.heading, heading, 2.0);
    EXPECT_NEAR(first.pitch, 0.0, 2.0);

    // Steady states for two seconds: it rests.
    for (int i = 0; i < 20; i++) {
      send({0, 0});
      frames(id, 5);
    }
    const int32_t rest_y = t->kv.world.base.y;
    const Attitude rested = attitude_of(t->kv.world.matrix);
    EXPECT_NEAR(rested.pitch, pitch, 1.0);
    EXPECT_NEAR(rested.roll, roll, 1.0);

    // A kick tilts it by at least 5 degrees within 200 ms.
    send({1, 0});
    double most = 0;
    frames(id, 10, [&] {
      const Attitude a = attitude_of(t->kv.world.matrix);
      most = std::max(most, std::max(std::fabs(a.pitch - pitch), std::fabs(a.roll - roll)));
    });
    EXPECT_GE(most, 5.0);

    // The row's kicks, then steady states: within three seconds it is back as it rested.
    for (const Kick &k : row.kicks) {
      send(k);
      frames(id, 5);
    }
    for (int i = 0; i < 30; i++) {
      send({0, 0});
      frames(id, 5);
    }
    const Attitude settled = attitude_of(t->kv.world.matrix);
    EXPECT_NEAR(settled.heading, heading, 4.0);
    EXPECT_NEAR(settled.pitch, pitch, 4.0);
    EXPECT_NEAR(settled.roll, roll, 4.0);
    EXPECT_NEAR(t->kv.world.base.y, rest_y, 102) << "0.1 unit";

    net_remove_player_by_id(other);
    world_flush_pending();
    other = fake.add_player("Rival");
    fake.set_data(other, 3, 7, 0);
    net_enum_players();
  }
}

// A tank whose owner falls silent stands still after 2000 ms; a client removes it with its player
// after 10000 ms, the host keeps it (its own time-outs drop the player).
TEST_F(NetProxies, ASilentOwnersTankFreezesAndOnAClientGoes) {
  const sTank *own = tank_data(player_tanks[0]);
  const struct {
    int host;
    bool removed;
  } cases[] = {{0, true}, {1, false}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.host ? "host" : "client");
    net_is_host = c.host;
    std::vector<uint8_t> m = state(1, own->phys_pos.x + 40960, own->phys_pos.z, 0, 50000);
    net_peer_receive(net_player_index(other), m.data(), static_cast<int>(m.size()));
    const uint32_t id = net_find_tank(other);
    ASSERT_NE(id, 0u);
    const sTank *t = tank_data(id);
    game_frame_ms = 100;
    int32_t z_at[3] = {};  // at 1900, 2000 and 5000 ms
    for (int ms = 100; ms <= 10100; ms += 100) {
      clock_total_ms += 100;
      msg_send(id, MSG_UPDATE);
      if (ms == 1900) z_at[0] = t->phys_pos.z;
      if (ms == 2000) z_at[1] = t->phys_pos.z;
      if (ms == 5000) z_at[2] = t->phys_pos.z;
    }
    EXPECT_EQ(z_at[1] - z_at[0], (50000 * 100) >> 14) << "moving until 2000 ms";
    EXPECT_EQ(z_at[2], z_at[1]) << "frozen after 2000 ms";
    world_flush_pending();
    EXPECT_EQ(net_find_tank(other) == 0, c.removed);
    EXPECT_EQ(net_tank_count, c.removed ? 0 : 1);
    game_frame_ms = 20;
    while (net_tank_count) net_remove_player(0);
    world_flush_pending();
  }
  net_is_host = 1;
}

// A frozen tank stands still, but what it shows runs on: its warp counts down.
TEST_F(NetProxies, AFrozenTanksEffectsRunOn) {
  const sTank *own = tank_data(player_tanks[0]);
  std::vector<uint8_t> m = state(1, own->phys_pos.x + 40960, own->phys_pos.z, 0, 0);
  net_peer_receive(net_player_index(other), m.data(), static_cast<int>(m.size()));
  const uint32_t id = net_find_tank(other);
  ASSERT_NE(id, 0u);
  m[4] = 2;  // the owner's next state starts its warp
  net_put32(m.data() + 4 + 25, net_get32(m.data() + 4 + 25) | NET_STATE_WARP);
  net_peer_receive(net_player_index(other), m.data(), static_cast<int>(m.size()));
  const sTank *t = tank_data(id);
  game_frame_ms = 100;
  for (int ms = 100; ms <= 2500; ms += 100) {
    clock_total_ms += 100;
    msg_send(id, MSG_UPDATE);
  }
  const sVector pos = t->phys_pos;
  const int32_t warp = t->warp_ms;
  ASSERT_GT(warp, 100);
  clock_total_ms += 100;
  msg_send(id, MSG_UPDATE);
  EXPECT_EQ(t->phys_pos.x, pos.x);
  EXPECT_EQ(t->phys_pos.z, pos.z);
  EXPECT_EQ(t->warp_ms, warp - 100);
  game_frame_ms = 20;
}

// When the tank left standing is another player's, the host tells that player it won, once a
// second, until the player answers; ten seconds into the race at the earliest.
TEST_F(NetProxies, TheHostTellsTheLastOtherTankItWonUntilItAnswers) {
  const sTank *own = tank_data(player_tanks[0]);
  std::vector<uint8_t> m = state(1, own->phys_pos.x + 40960, own->phys_pos.z, 0, 0);
  net_peer_receive(net_player_index(other), m.data(), static_cast<int>(m.size()));
  ASSERT_NE(net_find_tank(other), 0u);
  const int running = race_running;
  const int32_t clock = clock_total_ms;
  game_mode = GAME_MODE_NET_BATTLE;
  race_running = 0;  // the host's own tank is out
  net_tanks_standing = 1;
  net_battle_over_resend_ms = 0;
  game_frame_ms = 100;
  auto notices = [&] {
    int n = 0;
    for (const FakeMessage &f : fake.sent_of(NETMSG_BATTLE_RESULT)) {
      EXPECT_EQ(f.to, other);
      EXPECT_EQ(f.bytes.size(), 5u);
      EXPECT_EQ(f.bytes[4], 1);
      n++;
    }
    fake.sent.clear();
    return n;
  };
  struct Step {
    const char *what;
    int32_t clock_ms;
    int calls;    // 100 ms calls
    int notices;  // sent during them
  } steps[] = {
      {"before ten seconds of race", 10000, 5, 0},
      {"the first at once", 10001, 1, 1},
      {"none for the next 900 ms", 10001, 9, 0},
      {"again after 1000 ms", 10001, 1, 1},
      {"once a second", 10001, 30, 3},
  };
  fake.sent.clear();
  for (const Step &st : steps) {
    SCOPED_TRACE(st.what);
    clock_total_ms = st.clock_ms;
    for (int i = 0; i < st.calls; i++) net_host_check_battle_winner();
    EXPECT_EQ(notices(), st.notices);
  }
  // The player's answer counts its tank out and ends the notices.
  const uint8_t ack[4] = {9, 0, 0, 0};
  net_server_receive(net_player_index(other), ack, 4);
  for (int i = 0; i < 30; i++) net_host_check_battle_winner();
  EXPECT_EQ(notices(), 0);
  EXPECT_EQ(race_running, 0);
  clock_total_ms = clock;
  race_running = running;
  game_mode = GAME_MODE_SINGLE_RACE;
  game_frame_ms = 20;
}

// A correction runs the error off at its rate and stops exactly on the received position, in the
// frame that would overshoot it.
TEST_F(NetProxies, ACorrectionStopsOnTheReceivedPosition) {
  const sTank *own = tank_data(player_tanks[0]);
  const int32_t x = own->phys_pos.x + 40960, z = own->phys_pos.z;
  const int index = net_player_index(other);
  std::vector<uint8_t> s1 = state(1, x, z, 0, 0);
  net_peer_receive(index, s1.data(), static_cast<int>(s1.size()));
  const uint32_t id = net_find_tank(other);
  ASSERT_NE(id, 0u);
  const sTank *t = tank_data(id);
  std::vector<uint8_t> s2 = state(2, x + 4096, z, 0, 0);
  net_peer_receive(index, s2.data(), static_cast<int>(s2.size()));
  // 32768 x 16384 per ms: 40 position units a 20 ms frame, 4096 after 102.4 frames.
  for (int f = 0; f < 102; f++) msg_send(id, MSG_UPDATE);
  EXPECT_EQ(t->phys_pos.x, x + 102 * 40);
  EXPECT_EQ(t->kv.velocity.x, 32768);
  msg_send(id, MSG_UPDATE);
  EXPECT_EQ(t->phys_pos.x, x + 4096);
  EXPECT_EQ(t->kv.velocity.x, 0);
  msg_send(id, MSG_UPDATE);
  EXPECT_EQ(t->phys_pos.x, x + 4096);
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

// A course unloads its objects without killing them and hands their ids out again at once: a shell
// of the last course is forgotten with it, and the owner's first state in the next course touches
// none of the new course's objects.
TEST_F(NetProxies, AShellIsForgottenWithItsCourse) {
  const int index = net_player_index(other);
  std::vector<uint8_t> with = state(20, 0, 0, 0, 0);
  with[37] = 1;
  with.resize(NET_TANK_STATE_MSG + 25);
  const sShellNetRecord r = {4, SHELL_NORMAL, 1000, 2000, 3000, 256, 0, 0, 0};
  net_write_shell_record(with.data() + 38, &r);
  net_peer_receive(index, with.data(), static_cast<int>(with.size()));
  const uint32_t shell = net_hash_lookup(other, 4);
  ASSERT_NE(shell, 0u);
  // The next course (the same one again), loaded outside the session as the fixture's was.
  const int in_session = net_in_session;
  net_in_session = 0;
  harness_start_race("england", GAME_MODE_SINGLE_RACE, 0, 1);
  net_in_session = in_session;
  net_tank_count = 0;
  std::memcpy(saved_slots, race_tanks, sizeof race_tanks);
  for (int i = 2; i < RACE_TANK_SLOTS; i++) race_tanks[i] = 0;
  EXPECT_EQ(list_count(net_remote_shells), 0);
  // The id goes to the next object made: made until it does (ids are handed out again at once).
  sClass *plain = class_find("KvWorld");
  ASSERT_NE(plain, nullptr);
  std::vector<uint32_t> made;
  while (object_class(shell) == nullptr && made.size() < 5000) made.push_back(new_object(plain));
  const sClass *now = object_class(shell);
  ASSERT_EQ(now, plain) << "the id is in use again";
  EXPECT_EQ(net_hash_lookup(other, 4), 0u);
  // The owner's next state lists no shell.
  std::vector<uint8_t> none = state(21, 0, 0, 0, 0);
  net_peer_receive(index, none.data(), static_cast<int>(none.size()));
  world_flush_pending();
  EXPECT_EQ(object_class(shell), now);
  for (uint32_t id : made) delete_object(id);
  // And a new shell under the same id is a shell of its own.
  with[0 + 4] = 22;
  net_peer_receive(index, with.data(), static_cast<int>(with.size()));
  const uint32_t again = net_hash_lookup(other, 4);
  ASSERT_NE(again, 0u);
  EXPECT_EQ(object_class(again), class_find("NetShell"));
}

// A player who leaves takes its shells along: a flying one at once, one in its flash when the
// flash ends.
TEST_F(NetProxies, ALeavingPlayersShellsGoWithIt) {
  const int index = net_player_index(other);
  std::vector<uint8_t> m = state(20, 0, 0, 0, 0);
  m[37] = 2;
  m.resize(NET_TANK_STATE_MSG + 50);
  const sTank *own = tank_data(player_tanks[0]);
  const sShellNetRecord flying = {4, SHELL_NORMAL, 1000, 2000, 3000, 256, 0, 0, 0};
  // A concussion shell going off beside the own tank flashes its screen.
  const sShellNetRecord hit = {5, SHELL_CONC, own->phys_pos.x, own->phys_pos.y, own->phys_pos.z, 0, 0, 0, 1};
  net_write_shell_record(m.data() + 38, &flying);
  net_write_shell_record(m.data() + 63, &hit);
  net_peer_receive(index, m.data(), static_cast<int>(m.size()));
  const uint32_t a = net_hash_lookup(other, 4), b = net_hash_lookup(other, 5);
  ASSERT_NE(a, 0u);
  ASSERT_NE(b, 0u);
  m[4] = 21;  // the next state: shell 5 hits
  net_peer_receive(index, m.data(), static_cast<int>(m.size()));
  ASSERT_TRUE(shell_data(b)->flags & SHELL_FLASH);
  net_remove_player_by_id(other);
  world_flush_pending();
  EXPECT_EQ(object_class(a), nullptr);
  EXPECT_EQ(net_hash_lookup(other, 4), 0u);
  ASSERT_EQ(object_class(b), class_find("NetShell"));
  for (int f = 0; f < 200 && object_class(b); f++) {
    msg_send(b, MSG_UPDATE);
    world_flush_pending();
  }
  EXPECT_EQ(object_class(b), nullptr);
  EXPECT_EQ(list_count(net_remote_shells), 0);
}

// Dead reckoning wraps in 32 bits, as the game's integer maths does, at any velocity a peer sends.
TEST_F(NetProxies, AShellsDeadReckoningWraps) {
  const int index = net_player_index(other);
  std::vector<uint8_t> m = state(20, 0, 0, 0, 0);
  m[37] = 1;
  m.resize(NET_TANK_STATE_MSG + 25);
  const sShellNetRecord r = {4, SHELL_NORMAL, 1000, 2000, 3000, (1 << 21) - 1, 0, -(1 << 21), 0};
  net_write_shell_record(m.data() + 38, &r);
  net_peer_receive(index, m.data(), static_cast<int>(m.size()));
  const uint32_t id = net_hash_lookup(other, 4);
  ASSERT_NE(id, 0u);
  sShellData *s = shell_data(id);
  msg_send(id, MSG_UPDATE);  // the first frame stays on the record
  s->kv.world.base.x = INT32_MAX;
  s->kv.world.base.z = INT32_MIN;
  game_frame_ms = 100;
  msg_send(id, MSG_UPDATE);
  game_frame_ms = 20;
  const int32_t dx = static_cast<int32_t>((int64_t{(1 << 21) - 1} * 100) >> 8);
  const int32_t dz = static_cast<int32_t>((int64_t{-(1 << 21)} * 100) >> 8);
  EXPECT_EQ(s->kv.world.base.x,
            static_cast<int32_t>(static_cast<uint32_t>(INT32_MAX) + static_cast<uint32_t>(dx)));
  EXPECT_EQ(s->kv.world.base.z,
            static_cast<int32_t>(static_cast<uint32_t>(INT32_MIN) + static_cast<uint32_t>(dz)));
}

// A homing missile's puffs leave from behind it, wrapped as positions are. A missile whose owner
// sends no newer state, while the host still hears from it, flies on by dead reckoning and in a
// few minutes reaches an end of the range; it then trails across that end. Each row is where such
// a flight left it.
TEST_F(NetProxies, AHomingShellsTrailWrapsAtTheEndsOfTheRange) {
  struct Row {
    const char *what;
    sVector at;
  };
  const Row rows[] = {
      {"just above the bottom of the range", {INT32_MIN + 5, INT32_MIN + 5, INT32_MIN + 5}},
      {"just under the top of the range", {INT32_MAX - 5, INT32_MAX - 5, INT32_MAX - 5}},
  };
  const int index = net_player_index(other);
  uint8_t sequence = 20, netobj = 4;
  for (const Row &row : rows) {
    SCOPED_TRACE(row.what);
    std::vector<uint8_t> m = state(sequence++, 0, 0, 0, 0);
    m[37] = 1;
    m.resize(NET_TANK_STATE_MSG + 25);
    const sShellNetRecord r = {netobj, SHELL_HOMER, 1000, 2000, 3000, 0, 0, 0, 0};
    net_write_shell_record(m.data() + 38, &r);
    net_peer_receive(index, m.data(), static_cast<int>(m.size()));
    const uint32_t id = net_hash_lookup(other, netobj++);
    ASSERT_NE(id, 0u);
    sShellData *s = shell_data(id);
    s->kv.world.base.x = row.at.x, s->kv.world.base.y = row.at.y, s->kv.world.base.z = row.at.z;
    game_frame_ms = 40;  // past the 32 ms between puffs
    msg_send(id, MSG_UPDATE);
    game_frame_ms = 20;
    ASSERT_EQ(s->puff_count, 1);
    const sShellPuff &p = s->puffs[(s->next_puff + SHELL_PUFFS - 1) % SHELL_PUFFS];
    ASSERT_TRUE(p.alive);
    // 600 behind the missile, then moved by its own velocity for the frame.
    const sVector back{0, 0, -600};
    sVector o;
    fix_mat_mul_vec(&back, &o, &s->kv.world.matrix);
    const sVector drift = {static_cast<int32_t>((int64_t{p.velocity.x} * 40) >> 8),
                           static_cast<int32_t>((int64_t{p.velocity.y} * 40) >> 8),
                           static_cast<int32_t>((int64_t{p.velocity.z} * 40) >> 8)};
    const sVector want = vec_wrap_add(vec_wrap_add(row.at, o), drift);
    EXPECT_EQ(p.sprite.x, want.x);
    EXPECT_EQ(p.sprite.y, want.y);
    EXPECT_EQ(p.sprite.z, want.z);
    msg_send(id, MSG_KILL);
  }
  world_flush_pending();
}

// A battle crate comes back sooner the more players began the game, however many are left.
TEST_F(NetProxies, ABattleCratesRespawnCountsThePlayersAtTheStart) {
  const uint32_t c = fake.add_player("C"), d = fake.add_player("D");
  net_install_handlers();
  ASSERT_EQ(net_player_count, 4);
  fake.remove_player(c);
  fake.remove_player(d);
  net_enum_players();
  ASSERT_EQ(net_player_count, 2);
  const uint32_t id = new_object(powerup_class);
  ASSERT_EQ(powerup_set_kind_shape(id, POWERUP_SHIELD), 1);
  sPowerupData *p = powerup_data(id);
  p->regen_ms = 20000;
  game_mode = GAME_MODE_NET_BATTLE;
  msg_send(id, MSG_SHATTER_END);
  game_mode = GAME_MODE_SINGLE_RACE;
  EXPECT_EQ(p->respawn_ms, 20000 / 3);
  msg_send(id, MSG_KILL);
  world_flush_pending();
}

// A newer record of a known shell moves it; its hit bit sets the shell off here once, and a hit
// record for a shell already gone off changes only its position and velocity.
TEST_F(NetProxies, AShellsHitBitSetsItOffOnce) {
  const int index = net_player_index(other);
  const sShellNetRecord flying = {6, SHELL_NORMAL, 5000, 600, 7000, 512, 0, -512, 0};
  auto send = [&](uint8_t seq, const sShellNetRecord &r) {
    std::vector<uint8_t> m = state(seq, 0, 0, 0, 0);
    m[37] = 1;
    m.resize(NET_TANK_STATE_MSG + 25);
    net_write_shell_record(m.data() + 38, &r);
    net_peer_receive(index, m.data(), static_cast<int>(m.size()));
  };
  send(30, flying);
  const uint32_t id = net_hash_lookup(other, 6);
  ASSERT_NE(id, 0u);
  const sShellData *sh = shell_data(id);
  struct Step {
    const char *what;
    sShellNetRecord r;
    bool done;       // gone off afterwards
    int explosions;  // new explosions
  };
  const Step steps[] = {
      {"flying on", {6, SHELL_NORMAL, 6000, 600, 8000, 512, 0, -512, 0}, false, 0},
      {"hit", {6, SHELL_NORMAL, 6500, 650, 8500, 0, 0, 0, 1}, true, 1},
      {"hit again: position and velocity only", {6, SHELL_NORMAL, 6600, 660, 8600, 7, 8, 9, 1}, true, 0},
  };
  uint8_t seq = 31;
  for (const Step &st : steps) {
    SCOPED_TRACE(st.what);
    const int32_t flags_before = sh->flags;
    const int explosions_before = explode_count;
    send(seq++, st.r);
    EXPECT_EQ(explode_count - explosions_before, st.explosions);
    ASSERT_EQ(net_hash_lookup(other, 6), id);
    EXPECT_EQ(std::vector<int32_t>({sh->kv.world.base.x, sh->kv.world.base.y, sh->kv.world.base.z,
                                    sh->kv.velocity.x, sh->kv.velocity.y, sh->kv.velocity.z}),
              std::vector<int32_t>({st.r.x, st.r.y, st.r.z, st.r.vx, st.r.vy, st.r.vz}));
    EXPECT_EQ((sh->flags & SHELL_DONE) != 0, st.done);
    if (flags_before & SHELL_DONE) {
      EXPECT_EQ(sh->flags, flags_before);
    }
  }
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

// An own mine in a session: announced at once and every 500 ms until the host's copy comes back;
// kept while the host lists it, gone quietly 10000 ms after its last listing; one that goes off here
// is reported at once and every 500 ms until the host's word comes back.
TEST_F(NetProxies, AnOwnMineIsReportedEveryHalfSecondUntilTheHostAnswers) {
  net_in_session = 1;
  net_is_host = 0;
  game_frame_ms = 100;
  const uint32_t own = player_tanks[0];
  fake.sent.clear();
  drop_mine(own, 0, 0);
  std::vector<FakeMessage> created = fake.sent_of(NETMSG_MINE_CREATED);
  ASSERT_EQ(created.size(), 1u);
  EXPECT_EQ(created[0].to, NET_ID_SERVER);
  sNetMineRecord rec;
  net_read_mine(created[0].bytes.data(), &rec);
  EXPECT_EQ(rec.owner, net_own_id);
  const uint32_t mine = net_hash_lookup(net_own_id, rec.netobj_id);
  ASSERT_NE(mine, 0u);
  auto frames = [&](int n, uint32_t type) {
    fake.sent.clear();
    for (int i = 0; i < n; i++) msg_send(mine, MSG_UPDATE);
    return fake.sent_of(type).size();
  };
  // 2000 ms unanswered: four more announcements.
  EXPECT_EQ(frames(20, NETMSG_MINE_CREATED), 4u);
  // The host's copy comes back: confirmed, no more announcements.
  net_client_receive(-1, created[0].bytes.data(), NET_MINE_RECORD_SIZE);
  uint32_t o = 0, state = 9;
  uint8_t n = 0;
  ASSERT_EQ(mine_net_info(mine, &o, &n, &state), 1);
  EXPECT_EQ(state, static_cast<uint32_t>(MINE_NET_CONFIRMED));
  EXPECT_EQ(frames(20, NETMSG_MINE_CREATED), 0u);
  // Listed by the host now and then, it stays past 10000 ms.
  const std::vector<uint8_t> listed =
      Bytes().u32(NETMSG_MINES_LIST).u8(1).u32(net_own_id).u8(1).u8(rec.netobj_id).v;
  for (int i = 0; i < 15; i++) {
    net_client_receive(-1, listed.data(), static_cast<int>(listed.size()));
    frames(10, NETMSG_MINE_DESTROYED);
  }
  ASSERT_EQ(mine_net_info(mine, &o, &n, &state), 1);
  // It goes off here: reported at once and every 500 ms until the host's rebroadcast arrives.
  fake.sent.clear();
  mine_net_destroy(mine);
  EXPECT_EQ(fake.sent_of(NETMSG_MINE_DESTROYED).size(), 1u);
  EXPECT_EQ(frames(10, NETMSG_MINE_DESTROYED), 2u);
  uint8_t d[9];
  net_write_mine_ref(d, NETMSG_MINE_DESTROYED, net_own_id, rec.netobj_id);
  net_client_receive(-1, d, 9);
  world_flush_pending();
  EXPECT_EQ(net_hash_lookup(net_own_id, rec.netobj_id), 0u);
  EXPECT_FALSE(mine_net_info(mine, &o, &n, &state));
}

TEST_F(NetProxies, AConfirmedMineNoLongerListedGoesQuietlyAfterTenSeconds) {
  net_in_session = 1;
  net_is_host = 0;
  game_frame_ms = 100;
  drop_mine(player_tanks[0], 0, 1);
  const std::vector<FakeMessage> created = fake.sent_of(NETMSG_MINE_CREATED);
  ASSERT_FALSE(created.empty());
  sNetMineRecord rec;
  net_read_mine(created.back().bytes.data(), &rec);
  const uint32_t mine = net_hash_lookup(net_own_id, rec.netobj_id);
  ASSERT_NE(mine, 0u);
  net_client_receive(-1, created.back().bytes.data(), NET_MINE_RECORD_SIZE);
  fake.sent.clear();
  uint32_t o = 0, state = 0;
  uint8_t n = 0;
  for (int i = 0; i < 99; i++) msg_send(mine, MSG_UPDATE);
  EXPECT_EQ(mine_net_info(mine, &o, &n, &state), 1) << "9900 ms";
  msg_send(mine, MSG_UPDATE);
  world_flush_pending();
  EXPECT_FALSE(mine_net_info(mine, &o, &n, &state)) << "10000 ms";
  EXPECT_EQ(net_hash_lookup(net_own_id, rec.netobj_id), 0u);
  // Quietly: nothing was sent.
  EXPECT_TRUE(fake.sent.empty());
}

// ---- NetPower ------------------------------------------------------------------------------------
// This machine as a client of a network race: the host's power-ups arrive in its object list and
// are shown and hidden by the live bits of its world states. The course loaded as a single race of
// the first class, so the crates of electro mines, shells and warpers have no shape here.
class NetPowers : public NetProxies {
 protected:
  void SetUp() override {
    NetProxies::SetUp();
    game_mode = GAME_MODE_NET_RACE;
    net_in_session = 1;
    net_is_host = 0;
    net_object_list_received = 0;
    std::memset(net_powerups, 0, sizeof net_powerups);
    sTank *own = tank_data(player_tanks[0]);
    own->weapon = 0;
    own->ammo = 0;
  }
  void TearDown() override {
    for (uint32_t &id : net_powerups)
      if (id) msg_send(id, MSG_KILL);
    world_flush_pending();
    for (uint32_t id : net_powerups) EXPECT_EQ(id, 0u);
    net_in_session = 0;
    NetProxies::TearDown();
  }
  // An entry 30 units beside the own tank.
  sNetPowerupEntry entry(uint8_t index, uint8_t kind, int32_t dx = 30720) const {
    const sTank *own = tank_data(player_tanks[0]);
    return {own->phys_pos.x + dx, own->phys_pos.y + 20480, own->phys_pos.z, index, kind};
  }
  void object_list(const std::vector<sNetPowerupEntry> &entries) {
    std::vector<uint8_t> b(12 + NET_POWERUP_ENTRY_SIZE * entries.size() + 16);
    const int n =
        net_write_object_list(b.data(), entries.data(), static_cast<int>(entries.size()), nullptr, 0);
    ASSERT_TRUE(net_msg_check(b.data(), n));
    net_client_receive(-1, b.data(), n);
  }
  void world_state(uint32_t low, uint32_t high = 0) {
    uint8_t b[13];
    const int n = net_write_world_state(b, low, high);
    ASSERT_TRUE(net_msg_check(b, n));
    net_client_receive(-1, b, n);
  }
  static bool shown(uint32_t id) {
    const sPowerupData *d = powerup_data(id);
    return d && (d->flags & POWERUP_FALLING) && special_draw_list && list_contains(id, special_draw_list) &&
           d->obstacle.grid_cell != -1;
  }
  static bool hidden(uint32_t id) {
    const sPowerupData *d = powerup_data(id);
    return d && !(d->flags & POWERUP_FALLING) && d->obstacle.grid_cell == -1;
  }
  size_t reports(uint8_t index) const {
    size_t n = 0;
    for (const FakeMessage &m : fake.sent_of(NETMSG_POWERUP_TAKEN)) {
      EXPECT_EQ(m.to, NET_ID_SERVER);
      EXPECT_EQ(m.from, net_own_id);
      if (m.bytes.size() == 5 && m.bytes[4] == index) n++;
    }
    return n;
  }
  // One frame: every power-up's update, then the host's world state.
  void frame(uint32_t low) {
    for (uint32_t id : net_powerups)
      if (id) msg_send(id, MSG_UPDATE);
    world_state(low);
  }
};

TEST_F(NetPowers, TheObjectListMakesAProxyOfEachGoodEntry) {
  struct Case {
    const char *what;
    uint8_t index, kind;
    bool made;  // a NetPower of that kind holds the index afterwards
  };
  const Case cases[] = {
      {"mines", 0, POWERUP_MINE, true},
      {"shield at the last index", 63, POWERUP_SHIELD, true},
      {"homing missiles", 5, POWERUP_HOMER, true},
      {"the index of the mines again", 0, POWERUP_TURBO, false},
      {"electro mines: no crate in the first class", 6, POWERUP_EMINE, false},
      {"shells: no crate in a race", 7, POWERUP_SHELL, false},
      {"warper: gold only", 8, POWERUP_WARP, false},
  };
  std::vector<sNetPowerupEntry> entries;
  for (const Case &c : cases) entries.push_back(entry(c.index, c.kind));
  object_list(entries);
  EXPECT_EQ(net_object_list_received, 1);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    const uint32_t id = net_powerups[c.index];
    if (!c.made) {
      if (id) {
        EXPECT_NE(powerup_data(id)->kind, c.kind);
      }
      continue;
    }
    ASSERT_NE(id, 0u);
    EXPECT_EQ(object_class(id), class_find("NetPower"));
    const sPowerupData *d = powerup_data(id);
    EXPECT_EQ(d->kind, c.kind);
    EXPECT_EQ(d->remote, 1);
    EXPECT_EQ(d->obstacle.net_index, c.index);
    // It waits hidden at the host's spot, outside the lap groups.
    const sNetPowerupEntry e = entry(c.index, c.kind);
    EXPECT_EQ(d->obstacle.gen.kv.world.base.x, e.x);
    EXPECT_EQ(d->obstacle.gen.kv.world.base.y, e.y);
    EXPECT_EQ(d->obstacle.gen.kv.world.base.z, e.z);
    EXPECT_TRUE(hidden(id));
    EXPECT_FALSE(special_draw_list && list_contains(id, special_draw_list));
    EXPECT_FALSE(lap_list && list_contains(id, lap_list));
    EXPECT_GT(d->obstacle.gen.kv.box_max.x, d->obstacle.gen.kv.box_min.x);
  }
  int made = 0;
  for (uint32_t id : net_powerups) made += id != 0;
  EXPECT_EQ(made, 3);
  // A second object list changes nothing; nor does a direct entry beyond the table or of no kind.
  object_list({entry(9, POWERUP_CONC)});
  EXPECT_EQ(net_powerups[9], 0u);
  net_object_list_received = 0;
  const sNetPowerupEntry beyond = entry(200, POWERUP_MINE), no_kind = entry(10, 0), eleven = entry(11, 11);
  new_netpower(&beyond);
  new_netpower(&no_kind);
  new_netpower(&eleven);
  EXPECT_EQ(net_powerups[10], 0u);
  EXPECT_EQ(net_powerups[11], 0u);
  made = 0;
  for (uint32_t id : net_powerups) made += id != 0;
  EXPECT_EQ(made, 3);
  // Every proxy takes part in the race's updates, whatever lap group the crate set-up saw.
  const int group_was = powerup_lap_group;
  powerup_lap_group = 2;
  const sNetPowerupEntry late = entry(12, POWERUP_CONC);
  new_netpower(&late);
  powerup_lap_group = group_was;
  world_flush_pending();
  for (uint32_t id : net_powerups)
    if (id) {
      EXPECT_TRUE(list_contains(id, world_active_list)) << id;
    }
  ASSERT_NE(net_powerups[12], 0u);
  // Killing a proxy frees its index.
  const uint32_t homer = net_powerups[5];
  msg_send(homer, MSG_KILL);
  world_flush_pending();
  EXPECT_EQ(net_powerups[5], 0u);
}

TEST_F(NetPowers, TheHostsLiveBitsShowAndHideTheProxies) {
  object_list({entry(1, POWERUP_MINE), entry(33, POWERUP_TURBO, -30720)});
  const uint32_t low = net_powerups[1], high = net_powerups[33];
  ASSERT_NE(low, 0u);
  ASSERT_NE(high, 0u);
  // Each step: the two words of the world state and what each proxy is afterwards.
  struct Step {
    const char *what;
    uint32_t low_word, high_word;
    bool low_shown, high_shown;
  };
  const Step steps[] = {
      {"nothing live", 0, 0, false, false},
      {"bit 1 of the low word", 1u << 1, 0, true, false},
      {"bit 1 of the high word is index 33", 1u << 1, 1u << 1, true, true},
      {"live again: nothing changes", 1u << 1, 1u << 1, true, true},
      {"other bits name no proxy", ~0u, ~0u, true, true},
      {"index 1 taken by another player", 0, 1u << 1, false, true},
      {"hidden stays hidden", 0, 1u << 1, false, true},
      {"both gone", 0, 0, false, false},
      {"index 1 back", 1u << 1, 0, true, false},
  };
  for (const Step &s : steps) {
    SCOPED_TRACE(s.what);
    world_state(s.low_word, s.high_word);
    EXPECT_EQ(shown(low), s.low_shown);
    EXPECT_EQ(hidden(low), !s.low_shown);
    EXPECT_EQ(shown(high), s.high_shown);
    EXPECT_EQ(hidden(high), !s.high_shown);
  }
  // A proxy shown again drops from the host's spot under its parachute, as the host's crate does.
  const sPowerupData *d = powerup_data(low);
  EXPECT_EQ(d->obstacle.gen.kv.world.base.y, entry(1, POWERUP_MINE).y);
  EXPECT_EQ(d->flags, POWERUP_FALLING);
  msg_send(low, MSG_UPDATE);
  EXPECT_LT(d->obstacle.gen.kv.world.base.y, entry(1, POWERUP_MINE).y);
  // Live bits never make this machine report anything.
  EXPECT_EQ(reports(1), 0u);
  EXPECT_EQ(reports(33), 0u);
}

TEST_F(NetPowers, ALocalPickUpIsReportedUntilTheHostHearsIt) {
  object_list({entry(4, POWERUP_HOMER)});
  const uint32_t id = net_powerups[4];
  ASSERT_NE(id, 0u);
  world_state(1u << 4);
  ASSERT_TRUE(shown(id));
  game_frame_ms = 100;
  const uint32_t own = player_tanks[0];
  msg_send1(id, MSG_HIT, static_cast<intptr_t>(own));
  EXPECT_EQ(tank_data(own)->weapon, POWERUP_HOMER);
  EXPECT_TRUE(hidden(id));
  EXPECT_EQ(reports(4), 1u);
  // A second touch of the crate already taken is not reported again.
  msg_send1(id, MSG_HIT, static_cast<intptr_t>(own));
  EXPECT_EQ(reports(4), 1u);
  // The host still says live: the crate stays hidden 5000 ms and the pick-up is reported again
  // once more than 1000 ms have passed since the last report.
  struct Mark {
    int ms;          // frame time since the pick-up
    size_t reports;  // reports sent by then
    bool shown;
  };
  const Mark marks[] = {{1000, 1, false}, {1100, 2, false}, {2100, 2, false}, {2200, 3, false},
                        {4400, 5, false}, {4900, 5, false}, {5000, 5, true},  {6000, 5, true}};
  int ms = 0;
  for (const Mark &m : marks) {
    while (ms < m.ms) {
      ms += 100;
      frame(1u << 4);
    }
    SCOPED_TRACE(m.ms);
    EXPECT_EQ(reports(4), m.reports);
    EXPECT_EQ(shown(id), m.shown);
  }
}

TEST_F(NetPowers, AnAnsweredPickUpIsNotReportedAgain) {
  object_list({entry(2, POWERUP_SHIELD)});
  const uint32_t id = net_powerups[2];
  ASSERT_NE(id, 0u);
  world_state(1u << 2);
  game_frame_ms = 100;
  msg_send1(id, MSG_HIT, static_cast<intptr_t>(player_tanks[0]));
  ASSERT_EQ(reports(2), 1u);
  // The host has taken its crate off the track: no more reports, and the proxy stays hidden
  // until the host's crate is back.
  for (int i = 0; i < 60; i++) frame(0);
  EXPECT_EQ(reports(2), 1u);
  EXPECT_TRUE(hidden(id));
  frame(1u << 2);
  EXPECT_TRUE(shown(id));
  EXPECT_EQ(reports(2), 1u);
  // Taken again; the host answers at once and puts a new crate out 2000 ms later, as a crowded
  // battle does: the new crate shows and is not reported as taken.
  msg_send1(id, MSG_HIT, static_cast<intptr_t>(player_tanks[0]));
  ASSERT_EQ(reports(2), 2u);
  frame(0);
  for (int i = 0; i < 19; i++) frame(0);
  frame(1u << 2);
  EXPECT_TRUE(shown(id));
  for (int i = 0; i < 30; i++) frame(1u << 2);
  EXPECT_EQ(reports(2), 2u);
}

// The host's world state, as the host builds it from its crates on the track, shows and hides a
// client's proxies: one process plays the host first, then the client.
TEST_F(NetPowers, TheHostsWorldStateReachesTheClientsProxies) {
  net_is_host = 1;
  std::vector<uint32_t> crates;
  if (lap_list)
    for (sListNode *n = lap_list->next; n != lap_list && crates.size() < 2; n = n->next)
      if (object_class(static_cast<uint32_t>(n->data)) == powerup_class)
        crates.push_back(static_cast<uint32_t>(n->data));
  ASSERT_EQ(crates.size(), 2u) << "the sample course has crates";
  if (!net_powerup_list) net_powerup_list = list_new();
  const uint8_t indexes[2] = {0, 33};
  int32_t saved_flags[2];
  uint8_t saved_index[2];
  for (int i = 0; i < 2; i++) {
    sPowerupData *d = powerup_data(crates[static_cast<size_t>(i)]);
    saved_flags[i] = d->flags;
    saved_index[i] = d->obstacle.net_index;
    d->obstacle.net_index = indexes[i];
    list_insert_before(crates[static_cast<size_t>(i)], net_powerup_list);
  }
  // Each row: which host crates are on the track, and the world state that says so.
  struct Row {
    bool live[2];
    std::vector<uint8_t> want;
  };
  const Row rows[] = {
      {{true, false}, Bytes().u32(6).u32(1).u32(0).u8(0).v},
      {{true, true}, Bytes().u32(6).u32(1).u32(2).u8(0).v},
      {{false, true}, Bytes().u32(6).u32(0).u32(2).u8(0).v},
  };
  std::vector<std::vector<uint8_t>> sent;
  for (const Row &r : rows) {
    for (int i = 0; i < 2; i++)
      powerup_data(crates[static_cast<size_t>(i)])->flags = r.live[i] ? POWERUP_FALLING : 0;
    fake.sent.clear();
    net_send_all_states();
    const std::vector<FakeMessage> m = fake.sent_of(NETMSG_WORLD_STATE);
    ASSERT_EQ(m.size(), 1u);
    EXPECT_EQ(m[0].from, NET_ID_SERVER);
    EXPECT_EQ(m[0].to, PLAT_ID_ALL);
    EXPECT_EQ(m[0].bytes, r.want);
    sent.push_back(m[0].bytes);
  }
  for (int i = 0; i < 2; i++) {
    sPowerupData *d = powerup_data(crates[static_cast<size_t>(i)]);
    d->flags = saved_flags[i];
    d->obstacle.net_index = saved_index[i];
    list_remove(crates[static_cast<size_t>(i)], net_powerup_list);
  }

  // The client: its proxies of the two crates follow those messages through its receive dispatch.
  net_is_host = 0;
  object_list({entry(0, POWERUP_MINE), entry(33, POWERUP_HOMER, -30720)});
  net_install_handlers();
  for (size_t k = 0; k < std::size(rows); k++) {
    SCOPED_TRACE(k);
    fake.queue(NET_ID_SERVER, net_own_id, sent[k]);
    net_receive();
    EXPECT_EQ(shown(net_powerups[0]), rows[k].live[0]);
    EXPECT_EQ(shown(net_powerups[33]), rows[k].live[1]);
  }
  net_clear_handlers();
}

TEST_F(NetPowers, TheHostTakesItsCrateOffTheTrackWhenAPlayerReportsIt) {
  // The host's side: a crate of the course, on the track, under index 7.
  net_is_host = 1;
  uint32_t crate = 0;
  if (lap_list)
    for (sListNode *n = lap_list->next; n != lap_list && !crate; n = n->next)
      if (object_class(static_cast<uint32_t>(n->data)) == powerup_class)
        crate = static_cast<uint32_t>(n->data);
  ASSERT_NE(crate, 0u) << "the sample course has crates";
  sPowerupData *d = powerup_data(crate);
  const int32_t saved_flags = d->flags;
  const uint32_t saved_entry = net_powerups[7];
  d->flags = POWERUP_FALLING;
  net_powerups[7] = crate;
  const uint8_t wrong[5] = {NETMSG_POWERUP_TAKEN, 0, 0, 0, 6};
  net_server_receive(net_player_index(other), wrong, 5);
  EXPECT_EQ(d->flags, POWERUP_FALLING);
  const uint8_t right[5] = {NETMSG_POWERUP_TAKEN, 0, 0, 0, 7};
  net_server_receive(net_player_index(other), right, 5);
  EXPECT_FALSE(d->flags & POWERUP_FALLING);
  EXPECT_TRUE(d->flags & POWERUP_SETTLED);
  net_powerups[7] = saved_entry;
  d->flags = saved_flags;
}

// The host's crates may stand anywhere in the world's range. Each row is an object-list entry
// near an end of it, off the ground unless it says otherwise: the crate's hang, its rest height,
// its fall and its parachute's sinking wrap as positions do. A row may first move the crate to
// where a fall round the whole range would have left it.
TEST_F(NetPowers, ACrateAtTheEndsOfTheRangeFallsAndLandsWrapped) {
  constexpr int32_t top = INT32_MAX, bottom = INT32_MIN;
  const sTank *own = tank_data(player_tanks[0]);
  const int32_t tx = own->phys_pos.x, tz = own->phys_pos.z;
  ASSERT_NE(ground_height(tx, tz), GROUND_NONE);
  ASSERT_EQ(ground_height(top, top), GROUND_NONE);
  ASSERT_EQ(ground_height(bottom, bottom), GROUND_NONE);
  const int32_t fall = static_cast<int32_t>((int64_t{-1310} * game_frame_ms) >> 8);
  const int32_t sink = static_cast<int32_t>((int64_t{-1310} * game_frame_ms) >> 10);
  uint32_t live = 0;
  // A proxy of the entry, shown by the host's live bit; it waits at the host's spot until then.
  auto make = [&](uint8_t index, int32_t x, int32_t y, int32_t z) -> uint32_t {
    net_object_list_received = 0;
    object_list({{x, y, z, index, POWERUP_MINE}});
    const uint32_t id = net_powerups[index];
    if (!id) return 0;
    EXPECT_EQ(powerup_data(id)->obstacle.gen.kv.world.base.y, y);
    live |= 1u << index;
    world_state(live);
    return shown(id) ? id : 0;
  };
  // Off the ground a crate lands at once, its rest height above the host's spot.
  const uint32_t first = make(0, top, 0, top);
  ASSERT_NE(first, 0u);
  msg_send(first, MSG_UPDATE);
  ASSERT_TRUE(powerup_data(first)->flags & POWERUP_LANDED);
  const int32_t rest = powerup_data(first)->obstacle.gen.kv.world.base.y;
  ASSERT_GT(rest, 0);
  struct Row {
    const char *what;
    int32_t x, y, z;
    bool moved;  // the crate was moved to moved_y first
    int32_t moved_y;
    int32_t want_y;  // after one frame
    bool landed;
  };
  const Row rows[] = {
      {"over the track at the top: it hangs there and falls", tx, top, tz, false, 0, wrap::add(top, fall),
       false},
      {"at the top: its rest height wraps past the top, and it falls", top, top, top, false, 0,
       wrap::add(top, fall), false},
      {"at the bottom: it lands at once, and its parachute sinks past the bottom", bottom, bottom, bottom,
       false, 0, bottom + rest, true},
      {"just under the top, fallen round the range to just above the bottom: it falls on past it", top,
       top - rest + 1, top, true, bottom + 1, wrap::add(bottom + 1, fall), false},
  };
  uint8_t index = 1;
  for (const Row &r : rows) {
    SCOPED_TRACE(r.what);
    const uint32_t id = make(index++, r.x, r.y, r.z);
    ASSERT_NE(id, 0u);
    sPowerupData *d = powerup_data(id);
    sBaseData &b = d->obstacle.gen.kv.world.base;
    if (r.moved) b.y = r.moved_y;
    msg_send(id, MSG_UPDATE);
    EXPECT_EQ(b.y, r.want_y);
    EXPECT_EQ((d->flags & POWERUP_LANDED) != 0, r.landed);
    if (!r.landed) continue;
    // The parachute sinks from the landing place until the crate settles.
    int frames = 0;
    while (!(d->flags & POWERUP_SETTLED) && frames < 100) {
      msg_send(id, MSG_UPDATE);
      frames++;
    }
    ASSERT_TRUE(d->flags & POWERUP_SETTLED);
    EXPECT_EQ(d->chute_pos.y, wrap::add(r.want_y, wrap::mul(frames, sink)));
    EXPECT_EQ(b.y, r.want_y);
  }
}

// A crate taken here where it hangs near an end of the range: its sparkle starts at the crate and
// is laid out about it, wrapped as positions are, for as long as it runs.
TEST_F(NetPowers, TheSparkleOfACrateTakenAtTheEndsOfTheRangeWraps) {
  constexpr int32_t top = INT32_MAX, bottom = INT32_MIN;
  sTank *own = tank_data(player_tanks[0]);
  own->kv.velocity = {0, 0, 0};  // the sparkle stays where the crate was
  struct Row {
    const char *what;
    int32_t x, y, z;
  };
  const Row rows[] = {
      {"over the track at the top", own->phys_pos.x, top, own->phys_pos.z},
      {"at the top", top, top, top},
      {"at the bottom", bottom, bottom, bottom},
  };
  uint8_t index = 0;
  uint32_t live = 0;
  for (const Row &r : rows) {
    SCOPED_TRACE(r.what);
    net_object_list_received = 0;
    object_list({{r.x, r.y, r.z, index, POWERUP_HOMER}});
    const uint32_t id = net_powerups[index];
    ASSERT_NE(id, 0u);
    live |= 1u << index++;
    world_state(live);
    ASSERT_TRUE(shown(id));
    clock_frame_count++;
    own->weapon = 0;
    msg_send1(id, MSG_HIT, static_cast<intptr_t>(player_tanks[0]));
    EXPECT_EQ(own->weapon, POWERUP_HOMER);
    sPickupFx *fx = nullptr;
    for (sPickupFx &s : pickup_fx)
      if (s.active && s.tank == own && s.start_frame == clock_frame_count) fx = &s;
    ASSERT_NE(fx, nullptr);
    pickup_fx_create(own);
    for (int f = 0; f < 20 && fx->active; f++) {
      clock_frame_count++;
      pickup_fx_tick(own);
      EXPECT_EQ(fx->position.x, r.x);
      EXPECT_EQ(fx->position.y, r.y);
      EXPECT_EQ(fx->position.z, r.z);
    }
  }
  stop_pickup_fx(own);
}

}  // namespace
