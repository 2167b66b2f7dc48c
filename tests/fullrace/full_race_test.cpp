// A whole race on england against seven AI tanks: run A drives player 1 by a key autopilot and
// records its key rows frame by frame; run B replays them. Both reach race_end with the same
// results: three laps recorded, places 1-8 once each, AI times real or behind the player's.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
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
  // Positive: the target lies to the left of the tank's forward axis (x right, z forward, seen
  // from above).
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
  sHarnessConfig config;
  config.draw = false;
  harness_start(config);
  results_ready = 0;
  harness_start_race("england", GAME_MODE_SINGLE_RACE, 0, 1);
  int frame = 0;
  while (!results_ready && frame < MAX_FRAMES) {
    uint8_t keys =
        replay ? (static_cast<size_t>(frame) < replay->size() ? (*replay)[static_cast<size_t>(frame)] : 0)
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

// Run A in a child process, so that each run is the first race of its process: run A's
// results and key rows come back through a file.
bool run_a_in_child(const std::string &file) {
  const pid_t child = fork();
  if (child < 0) return false;
  if (child == 0) {
    const RaceRun a = drive(nullptr);
    std::FILE *f = std::fopen(file.c_str(), "wb");
    const int ready = results_ready;
    const size_t n = a.rows.size();
    bool ok = f && std::fwrite(&ready, sizeof ready, 1, f) == 1 &&
              std::fwrite(&a.results, sizeof a.results, 1, f) == 1 && std::fwrite(&n, sizeof n, 1, f) == 1 &&
              std::fwrite(a.rows.data(), 1, n, f) == n;
    if (f) ok &= std::fclose(f) == 0;
    _exit(ok ? 0 : 1);
  }
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST(FullRace, AReplayedRaceEndsWithTheSameResults) {
  const std::string file = std::string(KV_BINARY_DIR) + "/fullrace_a_" + std::to_string(getpid()) + ".bin";
  ASSERT_TRUE(run_a_in_child(file));
  RaceRun a;
  int ready = 0;
  size_t n = 0;
  std::FILE *f = std::fopen(file.c_str(), "rb");
  ASSERT_NE(f, nullptr);
  ASSERT_EQ(std::fread(&ready, sizeof ready, 1, f), 1u);
  ASSERT_EQ(std::fread(&a.results, sizeof a.results, 1, f), 1u);
  ASSERT_EQ(std::fread(&n, sizeof n, 1, f), 1u);
  a.rows.resize(n);
  ASSERT_EQ(std::fread(a.rows.data(), 1, n, f), n);
  std::fclose(f);
  std::remove(file.c_str());
  ASSERT_EQ(ready, 1) << "race A did not end in " << MAX_FRAMES << " frames";
  const sRaceResults &r = a.results;
  for (int i = 0; i < 3; i++) EXPECT_NE(r.player[0].lap_ms[i], LAP_NOT_DONE_MS) << i;
  bool seen[9] = {};
  ASSERT_GE(r.player[0].place, 1u);
  ASSERT_LE(r.player[0].place, 8u);
  seen[r.player[0].place] = true;
  for (const sAiResult &ai : r.ai) {
    ASSERT_GE(ai.place, 1u);
    ASSERT_LE(ai.place, 8u);
    EXPECT_FALSE(seen[ai.place]) << ai.place;
    seen[ai.place] = true;
  }
  const RaceRun b = drive(&a.rows);
  ASSERT_EQ(results_ready, 1);
  EXPECT_EQ(b.results.player[0].race_ms, r.player[0].race_ms);
  EXPECT_EQ(b.results.player[0].place, r.player[0].place);
  for (int i = 0; i < 7; i++) {
    EXPECT_EQ(b.results.ai[i].time, r.ai[i].time) << i;
    EXPECT_EQ(b.results.ai[i].place, r.ai[i].place) << i;
  }
  EXPECT_EQ(std::memcmp(&a.results, &b.results, sizeof(sRaceResults)), 0);
}

}  // namespace
