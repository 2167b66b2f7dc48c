// Waypoints and race progress on the sample courses and on small circuits written for the test.
#include "game/waypoint.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include "core/base/ff.h"
#include "core/objects.h"
#include "core/sym.h"
#include "core/worldfile.h"
#include "game/level.h"
#include "game/race.h"
#include "game/session.h"
#include "graphics/bsm.h"
#include "graphics/texture.h"
#include "tests/support/fatal_trap.h"
#include "tests/support/race_harness.h"
#include "tools/sample/sample.h"

namespace {

int32_t world(double units) { return static_cast<int32_t>(std::lround(units * 1024)); }

// The waypoint named by the world file, or 0.
uint32_t named(const std::string &name) {
  sSymbol *s = sym_lookup(&sym_table, name.c_str());
  return s && s->value.tag == SYM_OBJECT ? static_cast<uint32_t>(s->value.value) : 0;
}

// Loads a circuit written for the test over england's ground, as course loading would.
void load_circuit(const std::vector<std::string> &lines) {
  unload_level();
  backwards_check_marked = 0;
  set_level_root("levels\\england");
  ASSERT_NE(load_bsm("england.BSM", nullptr), nullptr);
  waypoint_grid_build();
  std::ofstream(harness_dir() + "/levels/england/wptest.DAT") << "VUVED 5\n";
  std::ofstream f(harness_dir() + "/levels/england/wptest.DAT", std::ios::app);
  for (const std::string &l : lines) f << l << "\n";
  f << "Paths\n";
  f.close();
  ASSERT_EQ(fatal_text_of([] { load_worldfile(level_root, "wptest.DAT", nullptr); }), "");
  link_waypoints();
}

std::string wp(const std::string &name, double x, double z, int heading, const std::string &params) {
  char text[256];
  std::snprintf(text, sizeof text, "WayPoint %s %.2f 0 %.2f 0 %d 0 nil ( %s )", name.c_str(), x, z, heading,
                params.c_str());
  return text;
}

class WaypointTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {}
  void SetUp() override { harness_start(); }
};

// A tank's walk along england's centre line: the gates are passed in order, laps counted at the
// lap gate, progress rises all the way, and every start of the grid is nearest the lap gate.
TEST_F(WaypointTest, EnglandsCentreLineIsWalkedGateByGate) {
  harness_start_race("england", GAME_MODE_SINGLE_RACE, 0, 1);
  const std::vector<sample_course_gate> gates = sample_england_gates();
  ASSERT_EQ(waypoint_circuit_count, static_cast<int32_t>(gates.size()));
  ASSERT_EQ(waypoint_start, named("wp0"));
  EXPECT_EQ(backwards_check_order, static_cast<int32_t>(gates.size() / 2));
  for (const sample_world_object &o : sample_england_tanks(false).objects)
    EXPECT_EQ(waypoint_nearest_point(world(o.x), 0, world(o.z)), named("wp0")) << o.x << ", " << o.z;

  // The centre line from the back of the grid, three times round and over the line.
  const double S = SAMPLE_PLAN_SIDE;
  const double path[][2] = {{260, 0}, {S, 0}, {S, S}, {0, S}, {0, 0}, {260, 0}};
  uint32_t cur = waypoint_nearest_point(world(260), 0, 0);
  int laps = 0, passed = 0;
  // On the grid the current waypoint is the lap gate itself: progress is just below 0.
  int32_t last = race_progress(world(260), 0, cur, 0);
  EXPECT_EQ(last, -world(60));
  std::vector<uint32_t> order;
  for (int lap = 0; lap < 3; lap++)
    for (int side = 0; side < 5; side++)
      for (double t = 0; t < 1; t += 0.002) {
        const double x = path[side][0] + (path[side + 1][0] - path[side][0]) * t;
        const double z = path[side][1] + (path[side + 1][1] - path[side][1]) * t;
        const sVector p = {world(x), 0, world(z)};
        int lap_flag = 0;
        if (const uint32_t next = waypoint_point_passed_gate(&p, cur, 0, &lap_flag)) {
          order.push_back(next);
          cur = next;
          laps += lap_flag;
          passed++;
        }
        const int32_t v = race_progress(p.x, p.z, cur, laps);
        ASSERT_GT(v, -PROGRESS_PER_WAYPOINT) << x << ", " << z;
        EXPECT_GE(v, last - 2048) << "progress fell at " << x << ", " << z;
        last = v > last ? v : last;
      }
  // The walk ends on the grid, before the line: the third crossing is the finish just ahead.
  EXPECT_EQ(laps, 2);
  int lap_flag = 0;
  const sVector finish = {world(321), 0, 0};
  EXPECT_EQ(waypoint_point_passed_gate(&finish, cur, 0, &lap_flag), named("wp0"));
  EXPECT_EQ(lap_flag, 1);
  ASSERT_GE(order.size(), gates.size());
  for (size_t i = 0; i < order.size(); i++)
    EXPECT_EQ(order[i], named("wp" + std::to_string((i + 1) % gates.size()))) << i;
}

TEST_F(WaypointTest, ABranchIsLeftOutOfTheNumbering) {
  // A -> B and C; B and C lead to D; D closes the loop to A.
  load_circuit({wp("A", 0, 0, 270, ":next B C :lap :width 30"), wp("B", 60, 0, 270, ":next D"),
                wp("C", 60, 40, 270, ":next D"), wp("D", 120, 0, 270, ":next E"),
                wp("E", 120, 100, 0, ":next A")});
  EXPECT_EQ(waypoint_data(named("A"))->order, 0);
  EXPECT_EQ(waypoint_data(named("B"))->order, 1);
  EXPECT_EQ(waypoint_data(named("C"))->order, -1);
  EXPECT_EQ(waypoint_data(named("D"))->order, 2);
  EXPECT_EQ(waypoint_circuit_count, 4);
  // A point just before C's gate never chooses it: B wins (order 1, the larger offset 40 plus
  // half the smaller 5), though C is nearer.
  EXPECT_EQ(race_progress(world(55), world(40), named("A"), 0), PROGRESS_PER_WAYPOINT - world(42.5));
  EXPECT_NE(waypoint_nearest_point(world(60), 0, world(40)), named("C"));
}

TEST_F(WaypointTest, TwentyWaypointsCheckBackwardsAtTheTenth) {
  std::vector<std::string> lines;
  for (int i = 0; i < 20; i++) {
    const double a = i * 2 * M_PI / 20;
    lines.push_back(wp("w" + std::to_string(i), 200 + 120 * std::cos(a), 200 + 120 * std::sin(a), 0,
                       ":next w" + std::to_string((i + 1) % 20) + (i == 0 ? " :lap" : "")));
  }
  load_circuit(lines);
  EXPECT_EQ(waypoint_circuit_count, 20);
  EXPECT_EQ(backwards_check_order, 10);
  EXPECT_EQ(backwards_check_waypoint, named("w10"));
}

TEST_F(WaypointTest, LapWeatherCarriesOnAlongTheCircuit) {
  std::vector<std::string> lines;
  for (int i = 0; i < 12; i++) {
    std::string p = ":next w" + std::to_string((i + 1) % 12);
    if (i == 0) p += " :lap";
    if (i == 5) p += " :weather_1 rain heavy :weather_2 Snow light";
    if (i == 10) p += " :weather_1 off x";
    lines.push_back(wp("w" + std::to_string(i), i * 20.0, 0, 270, p));
  }
  load_circuit(lines);
  for (int o = 0; o < 64; o++) {
    const int lap0 = o < 5 ? 0 : o < 10 ? 33 : 0;
    EXPECT_EQ(lap_weather[0][o], lap0) << o;
  }
  // Lap 2 carries lap 1's last value until its first weather waypoint.
  EXPECT_EQ(lap_weather[1][0], 0);
  EXPECT_EQ(lap_weather[1][5], 8 | 2);
  EXPECT_EQ(lap_weather[1][63], 8 | 2);
  EXPECT_EQ(lap_weather[2][0], 8 | 2);
  EXPECT_EQ(waypoint_weather_at(PROGRESS_PER_LAP + 6 * PROGRESS_PER_WAYPOINT), 8 | 2);
  EXPECT_EQ(waypoint_weather_at(3 * PROGRESS_PER_LAP), -1);
  EXPECT_EQ(waypoint_weather_at(-1), -1);
}

struct BadCircuit {
  const char *what;
  std::vector<std::string> lines;
  int32_t count;  // waypoints numbered
};

TEST_F(WaypointTest, BrokenCircuitsStopAfterTheWaypointCount) {
  std::vector<std::string> many;
  for (int i = 0; i < 80; i++)
    many.push_back(wp("m" + std::to_string(i), 10 + (i % 40) * 10.0, i < 40 ? 10 : 300, 270,
                      ":next m" + std::to_string((i + 1) % 80) + (i == 0 ? " :lap" : "")));
  const BadCircuit cases[] = {
      {"no lap waypoint", {wp("a", 0, 0, 270, ":next b"), wp("b", 50, 0, 270, ":next a")}, 0},
      {"open chain", {wp("a", 0, 0, 270, ":next b :lap"), wp("b", 50, 0, 270, ":next nowhere")}, 2},
      {"loop missing the start",
       {wp("a", 0, 0, 270, ":next b :lap"), wp("b", 50, 0, 270, ":next c"), wp("c", 100, 0, 270, ":next b")},
       3},
      {"third :next",
       {wp("a", 0, 0, 270, ":next b c d :lap"), wp("b", 50, 0, 270, ":next a"),
        wp("c", 50, 30, 270, ":next a"), wp("d", 50, 60, 270, ":next a")},
       2},
      {"a name bound to no waypoint", {wp("a", 0, 0, 270, ":next chimney1 :lap")}, 1},
      {"over 64 waypoints", many, 80},
  };
  for (const BadCircuit &c : cases) {
    SCOPED_TRACE(c.what);
    load_circuit(c.lines);
    EXPECT_EQ(waypoint_circuit_count, c.count);
    // Questions about any point stay answered without a hang or overrun.
    for (int x = -20; x < 420; x += 37) {
      race_progress(world(x), world(10), waypoint_start, 0);
      waypoint_nearest_point(world(x), 0, world(10));
    }
  }
}

TEST_F(WaypointTest, GateEdges) {
  load_circuit(
      {wp("a", 100, 100, 270, ":lap :next b :width 30"), wp("b", 200, 100, 270, ":next a :width 30")});
  const uint32_t a = named("a"), b = named("b");
  int lap = -1;
  const struct {
    const char *what;
    double x, z;
    uint32_t want;
  } cases[] = {
      {"just beyond the gate", 200.1, 100, b},
      {"on the gate plane", 200, 100, 0},
      {"before the gate", 199, 100, 0},
      {"beyond, at the edge of the width", 201, 115, 0},
      {"beyond, inside the width", 201, 114.9, b},
      {"too far beyond", 250, 100, 0},
  };
  for (const auto &c : cases) {
    const sVector p = {world(c.x), 0, world(c.z)};
    EXPECT_EQ(waypoint_point_passed_gate(&p, a, 0, &lap), c.want) << c.what;
  }
  const sVector p = {world(100.5), 0, world(100)};
  EXPECT_EQ(waypoint_point_passed_gate(&p, b, 0, &lap), a);
  EXPECT_EQ(lap, 1);
  // Behind the lap waypoint on lap 0, with the current waypoint the one before the line.
  const int32_t v = race_progress(world(90), world(100), b, 0);
  EXPECT_EQ(v, PROGRESS_PER_LAP - world(10));
  // A point on a gate's plane is not behind it: the next gate ahead is chosen.
  load_circuit({wp("p", 100, 100, 270, ":lap :next q :width 30"), wp("q", 200, 100, 270, ":next r :width 30"),
                wp("r", 300, 100, 270, ":next p :width 30")});
  const struct {
    const char *what;
    double x;
    int32_t want;
  } plane[] = {
      {"just before q's gate: q", 199.5, PROGRESS_PER_WAYPOINT - world(0.5)},
      {"on q's gate plane: r", 200, 2 * PROGRESS_PER_WAYPOINT - world(100)},
  };
  for (const auto &c : plane)
    EXPECT_EQ(race_progress(world(c.x), world(100), named("p"), 0), c.want) << c.what;
}

// ":gate_size" is a decimal number truncated to a whole one, times 1024 in 32 bits; a number
// beyond the 32-bit range reads as 0 (the sanitizers watch the conversion).
TEST_F(WaypointTest, GateSizeIsTheWholeNumberInWorldUnits) {
  const struct {
    const char *text;
    int32_t want;
  } cases[] = {
      {"12", 12 * 1024},
      {"2.75", 2 * 1024},
      {"-2.75", -2 * 1024},
      {"2097151", 2097151 * 1024},
      {"2147483520", -131072},  // the largest float below 2^31: times 1024, it wraps
      {"-2147483648", 0},       // the lowest integer: times 1024, it wraps to 0
      {"2147483648", 0},
      {"3000000000", 0},
      {"-3000000000", 0},
      {"1e39", 0},  // beyond the float range
      {"-1e39", 0},
  };
  std::vector<std::string> lines;
  for (size_t i = 0; i < std::size(cases); i++)
    lines.push_back(wp("g" + std::to_string(i), 100, 100, 270, std::string(":gate_size ") + cases[i].text));
  load_circuit(lines);
  for (size_t i = 0; i < std::size(cases); i++) {
    const uint32_t id = named("g" + std::to_string(i));
    ASSERT_NE(id, 0u) << cases[i].text;
    EXPECT_EQ(waypoint_data(id)->gate_size, cases[i].want) << cases[i].text;
  }
}

TEST_F(WaypointTest, ApproximateLength) {
  const sVector cases[] = {{100, 0, 0}, {0, -100, 40}, {40, 40, -400}, {INT32_MIN, 0, 0}};
  const int32_t want[] = {100, 110, 420, INT32_MAX};
  for (size_t i = 0; i < 4; i++) EXPECT_EQ(waypoint_approx_length(&cases[i]), want[i]) << i;
}

}  // namespace
