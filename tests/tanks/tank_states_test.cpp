// Tank state tables: the wrong-way warning of a player's tank, step by step, and the switch of
// a tank's drawing between its part models and its distance model by depth in front of the
// camera.
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>

#include "core/fix.h"
#include "core/view.h"
#include "game/level.h"
#include "game/mainloop.h"
#include "graphics/render.h"
#include "tanks/tank.h"
#include "tanks/tank_internal.h"
#include "tests/support/race_harness.h"

namespace {

// ---- wrong way ----------------------------------------------------------------------------------
struct WrongWayCase {
  const char *what;
  uint8_t state;
  int16_t timer;
  int32_t progress;  // against a last progress of 1000
  int32_t dt;
  uint8_t want_state;
  int16_t want_timer;
};

const WrongWayCase wrong_way_cases[] = {
    {"right way stays right", 0, 0, 1001, 20, 0, 0},
    {"standing still is not wrong", 0, 0, 1000, 20, 0, 0},
    {"a drop raises suspicion", 0, 0, 999, 20, 1, 175},
    {"suspicion ends when progress holds", 1, 175, 1000, 20, 0, 175},
    {"suspicion ends when progress grows", 1, 100, 1200, 20, 0, 100},
    {"suspicion counts down", 1, 175, 999, 20, 1, 155},
    {"suspicion counts down to one", 1, 21, 999, 20, 1, 1},
    {"suspicion runs out: wrong way", 1, 20, 999, 20, 2, 50},
    {"suspicion runs out at a long frame", 1, 90, 500, 100, 2, 50},
    {"warning holds while timing, going back", 2, 50, 999, 20, 2, 30},
    {"warning holds while timing, going right", 2, 50, 1001, 20, 2, 30},
    {"warning renewed while still going back", 2, 20, 999, 20, 2, 50},
    {"warning ends going right", 2, 20, 1001, 20, 0, 20},
    {"warning ends standing still", 2, 10, 1000, 20, 0, 10},
};

// Failures name the case rather than dump its bytes.
void PrintTo(const WrongWayCase &c, std::ostream *os) { *os << c.what; }

class WrongWay : public ::testing::TestWithParam<WrongWayCase> {};

TEST_P(WrongWay, OneTestMovesTheStateAsTheTableSays) {
  const WrongWayCase &c = GetParam();
  sPlyrTankData p{};
  p.wrong_way_state = c.state;
  p.wrong_way_timer = c.timer;
  p.last_progress = 1000;
  plyrtank_wrong_way_step(&p, c.progress, c.dt);
  EXPECT_EQ(p.wrong_way_state, c.want_state) << c.what;
  EXPECT_EQ(p.wrong_way_timer, c.want_timer) << c.what;
}

INSTANTIATE_TEST_SUITE_P(Table, WrongWay, ::testing::ValuesIn(wrong_way_cases));

// A run of tests as the tick makes them (last progress follows the progress): backwards for a
// while, then forwards again, through suspicion and the warning back to the right way.
TEST(WrongWayRun, BackwardsThenForwardsGoesThroughEveryStateAndBack) {
  struct Step {
    int32_t progress;
    uint8_t state;
    int16_t timer;
  };
  const Step steps[] = {
      {5000, 0, 0},  {4900, 1, 175}, {4800, 1, 135}, {4700, 1, 95},  {4600, 1, 55},
      {4500, 1, 15}, {4400, 2, 50},  {4300, 2, 10},  {4200, 2, 50},  {4300, 2, 10},
      {4400, 0, 10}, {4500, 0, 10},  {4400, 1, 175}, {4500, 0, 175},
  };
  sPlyrTankData p{};
  p.last_progress = 5000;
  for (const Step &s : steps) {
    plyrtank_wrong_way_step(&p, s.progress, 40);
    p.last_progress = s.progress;
    EXPECT_EQ(p.wrong_way_state, s.state) << "at progress " << s.progress;
    EXPECT_EQ(p.wrong_way_timer, s.timer) << "at progress " << s.progress;
  }
}

// ---- near and far drawing -----------------------------------------------------------------------
// The near drawing scrolls the track textures (outside split screen) as it draws the part models;
// the distance model leaves them. Depth is measured from the camera along its forward axis, in
// eighths of world units scaled by the axis (4096) and >> 9: a camera dz behind the tank gives
// depth dz x 8.
struct DrawCase {
  const char *what;
  int32_t dz;  // camera behind the tank along z, in eighth units
  uint8_t physics_on;
  bool near;
};

const DrawCase draw_cases[] = {
    {"close by", 1000, 1, true},
    {"just inside (66552)", 8319, 1, true},
    {"just outside (66560)", 8320, 1, false},
    {"far away", 20000, 1, false},
    {"close by, simple (no physics)", 1000, 0, false},
    {"just behind the camera (-5120)", -640, 1, true},
    {"further behind (-5128): not drawn at all", -641, 1, false},
};

// One game start for the whole table (each test runs in a process of its own).
TEST(TankDrawDistance, NearDrawsThePartsFarTheDistanceModel) {
  sHarnessConfig config;
  config.seed = 7;
  config.draw = false;
  harness_start(config);
  harness_start_race("england", GAME_MODE_SINGLE_RACE, 0, 1);
  render_custom_hook = [] {};
  render_overlay_hook = nullptr;
  harness_run_frames(5);
  ASSERT_EQ(split_screen, 0);
  uint32_t id = 0;
  for (uint32_t a : ai_tanks)
    if (a) id = a;
  ASSERT_NE(id, 0u);
  sTank *t = tank_data(id);
  ASSERT_NE(t, nullptr);
  ASSERT_NE(t->distance_node.shape, nullptr);  // the sample tank sets carry a distance model
  for (const DrawCase &c : draw_cases) {
    const uint8_t physics_was = t->physics_on;
    t->physics_on = c.physics_on;
    t->track_speed = 100000;
    t->yaw_speed = 0;
    t->slide_active = 0;
    const sVector p8{t->kv.world.base.x >> 3, t->kv.world.base.y >> 3, t->kv.world.base.z >> 3};
    const sVector cam_was = view_camera_pos[0];
    const sMatrix m_was = view_camera_matrix[0];
    view_camera_pos[0] = {p8.x, p8.y, p8.z - c.dz};
    view_camera_matrix[0] = fix_identity;
    const int32_t before = t->track_scroll[0];
    tank_draw(id, 0, 0);
    const bool scrolled = t->track_scroll[0] != before;
    view_camera_pos[0] = cam_was;
    view_camera_matrix[0] = m_was;
    t->physics_on = physics_was;
    EXPECT_EQ(scrolled, c.near) << c.what;
  }
}

}  // namespace
