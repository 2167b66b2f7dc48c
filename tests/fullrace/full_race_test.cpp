// A whole race on england against seven AI tanks: run A drives player 1 by a key autopilot and
// records its key rows frame by frame; run B replays them. Both reach race_end with the same
// results: three laps recorded, places 1-8 once each, AI times real or behind the player's.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "core/controls.h"
#include "game/level.h"
#include "game/race.h"
#include "game/waypoint.h"
#include "tanks/tank.h"
#include "tests/support/race_harness.h"

namespace {

constexpr int MAX_FRAMES = 30000;  // 10 minutes of game time

enum : uint8_t { KEY_LEFT = 1, KEY_RIGHT = 2, KEY_THROTTLE = 4 };

uint8_t held = 0;

void set_keys(uint8_t want) {
  const struct {
    uint8_t bit;
    int action;
  } keys[] = {{KEY_LEFT, 1}, {KEY_RIGHT, 2}, {KEY_THROTTLE, 5}};
  for (const auto &k : keys)
    if ((want ^ held) & k.bit) harness_key(controls_keys[k.action], (want & k.bit) != 0);
  held = want;
}

// Steers for the gate after the tank's current waypoint, full throttle.
uint8_t autopilot() {
  sTank *t = player_tanks[0] ? tank_data(player_tanks[0]) : nullptr;
  if (!t || !t->current_waypoint) return KEY_THROTTLE;
  sWayPoint *w = waypoint_data(t->current_waypoint);
  const uint32_t target = w && w->next[0] ? static_cast<uint32_t>(w->next[0]) : t->current_waypoint;
  sWorldData *g = world_data(target);
  const double dx = g->base.x - t->kv.world.base.x, dz = g->base.z - t->kv.world.base.z;
  const sMatrix &m = t->kv.world.matrix;
  // Positive: the target lies to the right of the tank's forward axis.
  const double cross = m.m[6] * dz - m.m[8] * dx;
  const double len = std::hypot(dx, dz) * 4096.0;
  const double side = len > 0 ? cross / len : 0;
  uint8_t keys = KEY_THROTTLE;
  if (side > 0.08) keys |= KEY_LEFT;
  if (side < -0.08) keys |= KEY_RIGHT;
  return keys;
}

struct RaceRun {
  sRaceResults results;
  std::vector<uint8_t> rows;
};

RaceRun drive(const std::vector<uint8_t> *replay) {
  RaceRun run;
  held = 0;
  harness_start();
  results_ready = 0;
  harness_start_race("england", GAME_MODE_SINGLE_RACE, 0, 1);
  int frame = 0;
  while (!results_ready && frame < MAX_FRAMES) {
    uint8_t keys = replay ? (static_cast<size_t>(frame) < replay->size() ? (*replay)[static_cast<size_t>(frame)] : 0)
                          : (level_loaded ? autopilot() : 0);
    set_keys(keys);
    run.rows.push_back(keys);
    harness_run_frames(1);
    frame++;
  }
  set_keys(0);
  run.results = race_results;
  return run;
}

TEST(FullRace, AReplayedRaceEndsWithTheSameResults) {
  const RaceRun a = drive(nullptr);
  ASSERT_EQ(results_ready, 1) << "race A did not end in " << MAX_FRAMES << " frames";
  const sRaceResults &r = a.results;
  for (int i = 0; i < 3; i++) EXPECT_NE(r.player[0].lap_ms[i], LAP_NOT_DONE_MS) << i;
  bool seen[9] = {};
  seen[r.player[0].place] = true;
  for (const sAiResult &ai : r.ai) {
    ASSERT_GE(ai.place, 1u);
    ASSERT_LE(ai.place, 8u);
    EXPECT_FALSE(seen[ai.place]) << ai.place;
    seen[ai.place] = true;
    EXPECT_TRUE(ai.time >= 100000 || ai.time > r.player[0].race_ms) << ai.time;
  }
  const RaceRun b = drive(&a.rows);
  ASSERT_EQ(results_ready, 1);
  EXPECT_EQ(std::memcmp(&a.results, &b.results, sizeof(sRaceResults)), 0);
  EXPECT_EQ(b.results.player[0].race_ms, a.results.player[0].race_ms);
  EXPECT_EQ(b.results.player[0].place, a.results.player[0].place);
}

}  // namespace
