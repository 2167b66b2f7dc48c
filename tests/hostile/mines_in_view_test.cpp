// Mines in view on england's grid, drawn through the device: the own 30 with the bunched and
// damaged tanks, a flock of chickens and one of birds; the mines of four machines; and six other
// players' mines at their bound, which come through the network handlers. The frame's 5,000
// triangle records hold the first two whole; the third leaves the farthest shapes out, never a
// tank, and never ends the game. Each test prints the records its frames used.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "core/objects.h"
#include "core/world.h"
#include "frontend/net/net.h"
#include "frontend/net/net_game.h"
#include "frontend/net/net_proxy.h"
#include "frontend/net/net_session.h"
#include "game/classes.h"
#include "game/mainloop.h"
#include "game/race.h"
#include "game/session.h"
#include "game/trackobj/flock.h"
#include "graphics/ground.h"
#include "graphics/mesh.h"
#include "graphics/render.h"
#include "tanks/tank.h"
#include "tanks/tank_internal.h"
#include "tanks/weapons/mine.h"
#include "tests/net/fake_session.h"
#include "tests/net/tank_state_msg.h"
#include "tests/support/fatal_trap.h"
#include "tests/support/race_harness.h"
#include "tests/support/view_camera.h"

namespace {

// What one frame's drawing of each tank took: its records, and the takes refused to it.
struct TankDraw {
  int records = 0, refused = 0;
};
std::map<uint32_t, TankDraw> tank_draws;
std::map<const sClass *, msg_handler> tank_draw_handlers;
int tank_draw_depth = 0;

// Stands in for the tank classes' MSG_DRAW and notes what each tank's drawing took. A parent's
// handler reached by a super-call is the Tank class's own.
int noting_tank_draw(uint32_t id, intptr_t a, intptr_t b) {
  const msg_handler own =
      tank_draw_depth ? tank_draw_handlers[class_find("Tank")] : tank_draw_handlers[object_class(id)];
  const int records = polygon_count, refused = polygon_refused;
  tank_draw_depth++;
  const int r = own ? own(id, a, b) : 0;
  tank_draw_depth--;
  if (tank_draw_depth == 0) {
    TankDraw &d = tank_draws[id];
    d.records += polygon_count - records;
    d.refused += polygon_refused - refused;
  }
  return r;
}

void note_tank_draws() {
  int index = 0;
  while (index < MSG_INDEX_TABLE && msg_index_message[index] != MSG_DRAW) index++;
  ASSERT_LT(index, MSG_INDEX_TABLE);
  for (const char *name : {"Tank", "AITank", "PlyrTank", "NetTank"}) {
    sClass *cls = class_find(name);
    ASSERT_NE(cls, nullptr) << name;
    ASSERT_LT(index, cls->method_capacity) << name;
    tank_draw_handlers[cls] = cls->methods[index];
    class_add_method(cls, MSG_DRAW, 1, noting_tank_draw);
  }
}

void restore_tank_draws() {
  for (const auto &[cls, handler] : tank_draw_handlers)
    class_add_method(const_cast<sClass *>(cls), MSG_DRAW, 1, handler);
  tank_draw_handlers.clear();
}

std::vector<uint32_t> objects_of(const char *class_name) {
  const sClass *cls = class_find(class_name);
  std::vector<uint32_t> ids;
  for (uint32_t id = 1; cls && id < 65536; id++)
    if (object_is_a(id, cls)) ids.push_back(id);
  return ids;
}

// The tanks that the special draw list holds (the renderer draws those).
size_t listed_tanks() {
  size_t n = 0;
  for (sListNode *p = special_draw_list->next; p != special_draw_list; p = p->next)
    n += object_is_a(static_cast<uint32_t>(p->data), class_find("Tank"));
  return n;
}

// The camera depth (world units) of a world position, as the renderer sorts shapes.
int32_t camera_depth(const sVector &p) {
  const sVector &c = view_camera_pos[0];
  const int32_t *f = &view_camera_matrix[0].m[6];
  const int64_t d =
      int64_t{(p.x >> 3) - c.x} * f[0] + int64_t{(p.y >> 3) - c.y} * f[1] + int64_t{(p.z >> 3) - c.z} * f[2];
  return static_cast<int32_t>(d >> 9);
}

struct MinesInView : testing::Test {
  std::vector<uint32_t> peers;
  uint8_t sequence = 0;
  int frames = 0, most_records = 0, most_left_out = 0;
  bool online = false;

  void SetUp() override {
    fatal_trap_install();
    sHarnessConfig config;
    config.draw = true;
    harness_start(config);
    if (IsSkipped()) return;
    demo_mode = 0;
    harness_start_race("england", GAME_MODE_SINGLE_RACE, 0, 1);
    harness_run_frames(2);
    ASSERT_NE(player_tanks[0], 0u);
    ASSERT_EQ(listed_tanks(), 8u) << "the grid's eight tanks";
    note_tank_draws();
  }
  void TearDown() override {
    restore_tank_draws();
    if (online) {
      net_close();
      net_release();
      net_ops = &plat_session_enet;
      net_is_host = 0;
    }
    fatal_trap_remove();
  }
  // The race becomes a network race hosted here, with n other players.
  void go_online(int n) {
    ASSERT_EQ(fake_host_session(), 1);
    online = true;
    for (int i = 0; i < n; i++) peers.push_back(fake.add_player(("Peer" + std::to_string(i)).c_str()));
    net_enum_players();
    reset_netobj_ids();
    net_reset_lists();
    net_install_handlers();
    for (int i = 2; i < RACE_TANK_SLOTS; i++) race_tanks[i] = 0;
  }
  // A point beside (right) and ahead of the own tank on its grid place, in units, on the ground.
  static sVector ahead(double right, double fwd, double up = 0) {
    const sTank *t = tank_data(player_tanks[0]);
    const int32_t *m = t->kv.world.matrix.m;
    const int32_t x = t->phys_pos.x + static_cast<int32_t>(std::lround((right * m[0] + fwd * m[6]) / 4));
    const int32_t z = t->phys_pos.z + static_cast<int32_t>(std::lround((right * m[2] + fwd * m[8]) / 4));
    return {x, ground_height(x, z) + static_cast<int32_t>(up * 1024), z};
  }
  // The seven other tanks of the grid bunched ahead of the own one, in two rows, 3 and 5.5 units
  // ahead.
  static void place_tanks() {
    int k = 0;
    for (uint32_t id : objects_of("AITank")) {
      sTank *t = tank_data(id);
      if (!list_contains(id, special_draw_list) || k >= 7) continue;
      t->phys_pos = ahead(-4.5 + 3.0 * (k % 4), 3 + 2.5 * (k / 4), 1);
      t->kv.velocity = {0, 0, 0};
      t->track_speed = t->yaw_speed = t->pitch_speed = t->roll_speed = 0;
      msg_send(id, MSG_PLACE_TANK);
      k++;
    }
  }
  // The own tank lays n mines ahead of it, rows of six from 11.5 units on.
  static void lay_own_mines(int n) {
    place_tanks();
    sTank *t = tank_data(player_tanks[0]);
    const sVector at = t->phys_pos;
    for (int i = 0; i < n; i++) {
      t->phys_pos = ahead(-3.75 + 1.5 * (i % 6), 11.5 + 0.75 * (i / 6));
      drop_mine(player_tanks[0], 0, i % 2);
      t->phys_pos = at;
    }
  }
  // Every peer announces n mines farther ahead, from 15 units on, and puts its tank 8 units
  // ahead; the host's own broadcasts reach it again, which makes the NetMines and NetTanks.
  void peers_lay_mines(int n) {
    for (size_t k = 0; k < peers.size(); k++)
      for (int i = 0; i < n; i++) {
        const sVector p = ahead(-4.5 + 9.0 * (i % 10) / 9 + 0.15 * static_cast<double>(k),
                                15 + 0.7 * (i / 10) + 0.11 * static_cast<double>(k));
        const sNetMineRecord m = {peers[k], static_cast<uint8_t>(i), p.x, p.z, i % 2};
        uint8_t b[NET_MINE_RECORD_SIZE];
        fake.queue(peers[k], NET_ID_SERVER, std::vector<uint8_t>(b, b + net_write_mine(b, &m)));
      }
    send_peer_states();
    for (int i = 0; i < 3; i++) {
      harness_run_frames(1);
      relay_own_messages();
    }
    for (uint32_t peer : peers) EXPECT_EQ(netmine_count(peer), n);
    EXPECT_EQ(objects_of("NetTank").size(), peers.size());
  }
  void send_peer_states() {
    sequence++;
    for (size_t k = 0; k < peers.size(); k++) {
      sTankNetState s{};
      s.sequence = sequence;
      const sVector p = ahead(-6 + 2.4 * static_cast<double>(k), 8);
      s.x = p.x;
      s.z = p.z;
      const sTank *t = tank_data(player_tanks[0]);
      for (int c = 0; c < 3; c++) s.forward[c] = t->kv.world.matrix.m[6 + c];
      fake.queue(peers[k], PLAT_ID_ALL, tank_state_msg(s));
    }
  }
  static void relay_own_messages() {
    for (FakeMessage &m : fake.sent)
      if (m.from == NET_ID_SERVER || m.to == NET_ID_SERVER) fake.queue(m.from, m.to, std::move(m.bytes));
    fake.sent.clear();
  }
  // The view of the next frame: from behind the own tank and above it, down the grid, as the
  // chase camera sees it (the start camera would swing round the grid).
  static void chase_view() { view_look_at(ahead(0, -6, 3), ahead(0, 10, 0)); }
  // Every tank fully damaged, the chickens and the birds ahead among the mines.
  static void stage() {
    for (uint32_t id : objects_of("Tank"))
      for (sTankPart &part : tank_data(id)->parts)
        for (uint8_t &h : part.hits) h = 4;
    for (uint32_t id : objects_of("Flock")) {
      auto *d = static_cast<sFlockData *>(object_data(id));
      const bool chickens = d->kind == FLOCK_CHICKENS;
      for (int i = 0; i < FLOCK_ANIMALS; i++)
        d->animals[i].position =
            ahead(-3 + 0.85 * i, chickens ? 8 + 0.5 * i : 12 + 0.5 * i, chickens ? 0 : 2);
    }
  }
  // Draws n frames, staged, and notes what they used.
  void draw_frames(int n) {
    for (int i = 0; i < n; i++) {
      stage();
      if (online) send_peer_states();
      chase_view();
      tank_draws.clear();
      harness_run_frames(1);
      if (online) relay_own_messages();
      frames++;
      most_records = std::max(most_records, polygon_count);
      most_left_out = std::max(most_left_out, mesh_shapes_left_out);
      for (const auto &[id, d] : tank_draws) {
        EXPECT_EQ(d.refused, 0) << "tank " << id << " lost faces";
        EXPECT_GT(d.records, 0) << "tank " << id << " not drawn";
        EXPECT_LE(d.records, tank_draw_records(tank_data(id))) << "tank " << id << " took more than was held";
      }
    }
  }
  void report(const char *what) {
    std::printf("%s: at most %d triangle records a frame, %d shapes left out (%d frames)\n", what,
                most_records, most_left_out, frames);
    RecordProperty("records", most_records);
    RecordProperty("left_out", most_left_out);
  }
};

// The own 30 mines, the eight tanks bunched on the grid and fully damaged, the eight chickens and
// the eight birds, all in view: every shape is drawn, with room to spare.
TEST_F(MinesInView, TheLocalWorstCaseIsDrawnWhole) {
  ASSERT_EQ(objects_of("Flock").size(), 2u);
  lay_own_mines(MINE_LIVE_MAX);
  ASSERT_EQ(live_mine_count, MINE_LIVE_MAX);
  ASSERT_EQ(fatal_text_of([&] { draw_frames(5); }), "");
  EXPECT_EQ(most_left_out, 0);
  EXPECT_GE(mesh_waiting_shapes_drawn, MINE_LIVE_MAX + 2 * FLOCK_ANIMALS);
  EXPECT_EQ(tank_draws.size(), 8u);
  EXPECT_EQ(listed_tanks(), 8u);
  report("local worst case");
}

// Four machines' mines, 120, with the tanks, chickens and birds: all drawn whole, none left out.
TEST_F(MinesInView, FourMachinesMinesAreDrawnWhole) {
  go_online(3);
  lay_own_mines(MINE_LIVE_MAX);
  ASSERT_EQ(fatal_text_of([&] { peers_lay_mines(MINE_LIVE_MAX); }), "");
  ASSERT_EQ(fatal_text_of([&] { draw_frames(5); }), "");
  EXPECT_EQ(most_left_out, 0);
  EXPECT_EQ(polygon_refused, 0);
  EXPECT_GE(mesh_waiting_shapes_drawn, 4 * MINE_LIVE_MAX + 2 * FLOCK_ANIMALS) << "not every mine was in view";
  EXPECT_EQ(tank_draws.size(), 8u + 3u);
  EXPECT_EQ(listed_tanks(), 8u + 3u);
  report("four machines' 120 mines");
}

// Six other players each at their bound of mines beside the own 30, through the network handlers:
// the frames are drawn and the game goes on; every tank is drawn whole, the nearest mines (the
// own) are drawn, and what is left out lies beyond every shape drawn.
TEST_F(MinesInView, SixPeersAtTheirBoundLeaveOutOnlyTheFarthest) {
  go_online(6);
  lay_own_mines(MINE_LIVE_MAX);
  ASSERT_EQ(fatal_text_of([&] { peers_lay_mines(NET_MAX_PEER_MINES); }), "");
  ASSERT_EQ(fatal_text_of([&] { draw_frames(5); }), "");
  EXPECT_EQ(frame_hook, race_frame);
  EXPECT_EQ(tank_draws.size(), 8u + 6u);
  EXPECT_EQ(listed_tanks(), 8u + 6u);
  EXPECT_GT(mesh_shapes_left_out, 0) << "the frame held every shape: the test shows nothing";
  EXPECT_LE(mesh_waiting_drawn_depth, mesh_left_out_depth) << "a nearer shape was left out";
  ASSERT_EQ(live_mine_count, MINE_LIVE_MAX);
  for (sListNode *p = live_mines->next; p != live_mines; p = p->next) {
    const sWorldData *w = world_data(static_cast<uint32_t>(p->data));
    EXPECT_LT(camera_depth({w->base.x, w->base.y, w->base.z}), mesh_left_out_depth) << "own mine " << p->data;
  }
  report("six peers' 360 mines beside the own 30");
}

}  // namespace
