// A whole race on england against seven AI tanks: run A drives player 1 by the harness's
// autopilot and records its key rows frame by frame; run B replays them. Both reach race_end
// with the same results: three laps recorded, places 1-8 once each, AI times real or behind the
// player's. Player 1 rides in first person; after the line the view's eye stays outside the tank.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/controls.h"
#include "core/input.h"
#include "core/objects.h"
#include "core/view.h"
#include "game/camera.h"
#include "game/race.h"
#include "game/session.h"
#include "tanks/tank.h"
#include "tests/support/race_harness.h"

namespace {

constexpr int MAX_FRAMES = 30000;  // 10 minutes of game time

enum : uint8_t { KEY_LEFT = 1, KEY_RIGHT = 2, KEY_THROTTLE = 4 };

// Player 1's left, right and throttle slots, with their bits in a recorded row.
constexpr struct {
  uint8_t bit;
  int action;
} driving_keys[] = {{KEY_LEFT, 1}, {KEY_RIGHT, 2}, {KEY_THROTTLE, 5}};

uint8_t held = 0;

void set_keys(uint8_t want) {
  for (const auto &k : driving_keys)
    if ((want ^ held) & k.bit) harness_key(controls_keys[k.action], (want & k.bit) != 0);
  held = want;
}

// The driving keys as the game saw them in the last pass.
uint8_t keys_seen() {
  uint8_t keys = 0;
  for (const auto &k : driving_keys)
    if (key_state_table[controls_keys[k.action]]) keys |= k.bit;
  return keys;
}

struct RaceRun {
  sRaceResults results;
  std::vector<uint8_t> rows;
  // After player 1 crossed the line for the last time: the nearest the view's eye came to the
  // tank it follows (renderer units), and the frames that were measured.
  int64_t finish_eye_nearest = INT64_MAX;
  int finish_frames = 0;
};

// The eye of view 0 from player 1's tank (the takeover tank after the finish), renderer units.
int64_t eye_distance() {
  const sTank *t = player_tanks[0] ? tank_data(player_tanks[0]) : nullptr;
  if (!t) return INT64_MAX;
  const double dx = view_camera_pos[0].x - (t->kv.world.base.x >> 3),
               dy = view_camera_pos[0].y - (t->kv.world.base.y >> 3),
               dz = view_camera_pos[0].z - (t->kv.world.base.z >> 3);
  return static_cast<int64_t>(std::sqrt(dx * dx + dy * dy + dz * dz));
}

// Without a replay the harness's autopilot drives, and each pass's keys are recorded as the game
// saw them; with one, the recorded rows go in as key events, one row a pass.
RaceRun drive(const std::vector<uint8_t> *replay) {
  RaceRun run;
  held = 0;
  sHarnessConfig config;
  config.draw = false;
  harness_start(config);
  results_ready = 0;
  harness_start_race("england", GAME_MODE_SINGLE_RACE, 0, 1);
  harness_autopilot(replay == nullptr);
  const uint32_t driven = player_tanks[0];  // the takeover tank becomes player_tanks[0] at the line
  int frame = 0;
  while (!results_ready && frame < MAX_FRAMES) {
    if (replay)
      set_keys(static_cast<size_t>(frame) < replay->size() ? (*replay)[static_cast<size_t>(frame)] : 0);
    // Player 1 rides in the first-person view (the view key pressed twice): the finish view
    // must still start outside the tank.
    if (frame >= 600 && frame < 604) harness_key(controls_keys[14], frame % 2 == 0);
    harness_run_frames(1);
    run.rows.push_back(replay ? held : keys_seen());
    frame++;
    // From the finish view on (the first-person chase camera may still show the frame of the line).
    const sTank *p1 = driven ? tank_data(driven) : nullptr;
    if (p1 && p1->laps_done >= 3 && !object_is_a(viewport_cameras[0], chasecam_class)) {
      run.finish_eye_nearest = std::min(run.finish_eye_nearest, eye_distance());
      run.finish_frames++;
    }
  }
  harness_autopilot(false);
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
  // The finish camera looks at the tank from outside, though the player rode in first person:
  // the near chase view stands 9000 world units (1125 renderer units) behind it, the follow
  // camera as far in front; nowhere after the line does the eye come within the hull's reach.
  EXPECT_GT(b.finish_frames, 50);
  EXPECT_GT(b.finish_eye_nearest, 500) << "the finish camera's eye inside or against the tank";
}

}  // namespace
