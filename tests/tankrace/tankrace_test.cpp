// Tanks on the sample course, through the race harness (the scene is not drawn): a demo race
// against the tuning targets, repeatability, other frame times, the takeover at the finish, and
// the slope and ground-edge cases.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/clock.h"
#include "core/controls.h"
#include "core/world.h"
#include "game/classes.h"
#include "game/level.h"
#include "game/mainloop.h"
#include "game/options.h"
#include "game/race.h"
#include "game/waypoint.h"
#include "platform/plat_audio.h"
#include "tanks/tank.h"
#include "tests/support/race_harness.h"
#include "tests/support/tank_stats.h"

namespace {

constexpr int64_t DEMO_RACE_MAX_FRAMES = 30000;

// Starts a race the way the menus do, seeded the same each time, without drawing the scene.
void start_race(bool demo, int frame_ms = 20) {
  static bool started = false;
  if (!started) {
    // The course load reseeds the AI's model choice: a script seed keeps it off the clock.
    // One file per process: tests run side by side.
    static const std::string script =
        std::string(KV_BINARY_DIR) + "/tankrace_seed_" + std::to_string(getpid()) + ".txt";
    std::FILE *f = std::fopen(script.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fputs("seed 7\n", f);
    std::fclose(f);
    setenv("KRAVOLT_TEST_SCRIPT", script.c_str(), 1);
    std::atexit([] { std::remove(script.c_str()); });
    // Sound mixes on demand, without a device thread that could outlive the test's exit.
    plat_audio_set_offline(1);
    sHarnessConfig config;
    config.frame_ms = frame_ms;
    harness_start(config);
    started = true;
  } else if (level_loaded) {
    leave_race();
    // Nothing is drawn between the races either (the sky of the course just left is gone).
    render_custom_hook = [] {};
    render_overlay_hook = nullptr;
  }
  harness_set_frame_ms(frame_ms);
  game_random_seed = 0;
  seed_random_fixed(1);
  demo_mode = demo ? 1 : 0;
  harness_start_race("england", GAME_MODE_SINGLE_RACE, 0, 1);
  render_custom_hook = [] {};
  render_overlay_hook = nullptr;
}

sTank *demo() { return demo_tank ? tank_data(demo_tank) : nullptr; }

// The state of every race tank folded into one number.
uint64_t race_hash() {
  uint64_t h = 1469598103934665603ull;
  auto mix = [&h](int32_t v) {
    h ^= static_cast<uint32_t>(v);
    h *= 1099511628211ull;
  };
  for (uint32_t id : race_tanks) {
    const sTank *t = id ? tank_data(id) : nullptr;
    if (!t) continue;
    for (int32_t v : {t->phys_pos.x, t->phys_pos.y, t->phys_pos.z, t->kv.velocity.x, t->kv.velocity.y,
                      t->kv.velocity.z, t->track_speed, t->yaw_speed, t->pitch_speed, t->roll_speed,
                      t->progress, static_cast<int32_t>(t->laps_done)})
      mix(v);
    for (int32_t v : t->kv.world.matrix.m) mix(v);
  }
  return h;
}

TEST(TankRace, DemoRaceMeetsTheTuningTargets) {
  start_race(true, 25);
  ASSERT_NE(demo(), nullptr);
  sTankStatsRun run;
  run.frame_ms = 25;
  harness_run_until(
      [&] {
        run.sample();
        return demo() && demo()->laps_done >= 3;
      },
      DEMO_RACE_MAX_FRAMES);
  SCOPED_TRACE(run.report());
  ASSERT_GE(demo()->laps_done, 3);
  int tanks = 0;
  for (int slot = 0; slot < TANK_STATS_SLOTS; slot++) {
    const sTankStats &s = run.tanks[slot];
    if (!s.id) continue;
    tanks++;
    EXPECT_GE(s.laps, 2) << "slot " << slot;
    const double speed = run.lap_speed(slot);
    EXPECT_GE(speed, 11.0) << "slot " << slot;
    EXPECT_LE(speed, 20.0) << "slot " << slot;
    if (s.frames_racing > 0) {
      EXPECT_LT(double(s.frames_off_road) / double(s.frames_racing), 0.05) << "slot " << slot;
    }
    EXPECT_EQ(s.stuck_on_clean_lap, 0) << "slot " << slot;
  }
  EXPECT_EQ(tanks, 8);
}

TEST(TankRace, TwoRunsGiveBitIdenticalStates) {
  start_race(true);
  harness_run_frames(1500);
  const uint64_t first = race_hash();
  start_race(true);
  harness_run_frames(1500);
  EXPECT_EQ(race_hash(), first);
}

// Frames until every AI tank has a lap (0 when one has none by max).
int frames_until_ai_lap(int max) {
  return harness_run_until(
      [] {
        for (uint32_t id : ai_tanks) {
          const sTank *t = id ? tank_data(id) : nullptr;
          if (t && t->laps_done < 2) return false;
        }
        return true;
      },
      max);
}

TEST(TankRace, AiTanksLapAtShortAndLongFrames) {
  for (int ms : {10, 100}) {
    start_race(true, ms);
    // Two crossings of the lap gate: the start and one whole lap.
    const int max = 400000 / ms;
    EXPECT_LT(frames_until_ai_lap(max), max) << ms << " ms";
  }
}

TEST(TankRace, PlayerFinishingHandsOverToTheTakeoverTank) {
  start_race(false);
  harness_run_frames(200);  // the countdown is over
  const uint32_t p1 = player_tanks[0];
  ASSERT_NE(p1, 0u);
  ASSERT_NE(shadow_ai_tank, 0u);
  sTank *t = tank_data(p1);
  ASSERT_NE(t, nullptr);
  ASSERT_EQ(t->racing, 1);
  t->laps_done = 3;
  harness_run_frames(1);
  EXPECT_EQ(player_tanks[0], shadow_ai_tank);
  EXPECT_EQ(race_tanks[0], shadow_ai_tank);
  EXPECT_EQ(t->racing, 0);
  sTank *k = tank_data(shadow_ai_tank);
  ASSERT_NE(k, nullptr);
  EXPECT_EQ(k->takeover, 1);
  EXPECT_EQ(k->is_player, 1);
  EXPECT_EQ(race_running, 0);
  // The takeover tank drives on.
  const sVector p = k->phys_pos;
  harness_run_frames(100);
  const sVector d{k->phys_pos.x - p.x, 0, k->phys_pos.z - p.z};
  EXPECT_GT(std::abs(d.x) + std::abs(d.z), 10 * 1024);
}

// ---- slopes and edges ----------------------------------------------------------------------------
// The player's tank alone on the course, put at a point facing a heading, racing, no input.
sTank *place_alone(int32_t x, int32_t z, int32_t heading) {
  for (uint32_t id : ai_tanks)
    if (id) world_schedule_deactivate(id);
  harness_run_frames(200);
  sTank *t = tank_data(player_tanks[0]);
  const sAngles a{0, heading, 0};
  fix_mat_from_angles(&t->parts[TANK_PART_BODY].matrix, &a);
  t->phys_pos = {x, 20000, z};
  t->kv.velocity = {0, 0, 0};
  t->track_speed = t->yaw_speed = t->pitch_speed = t->roll_speed = 0;
  msg_send(player_tanks[0], MSG_PLACE_TANK);
  harness_run_frames(100);  // settles on the ground
  return t;
}

// Ground distance moved in 10 s with the given key held (0 none).
double moved_in_ten_seconds(sTank *t, int vk) {
  const sVector p = t->phys_pos;
  if (vk) harness_key(vk, true);
  harness_run_frames(500);
  if (vk) harness_key(vk, false);
  const double dx = t->phys_pos.x - p.x, dz = t->phys_pos.z - p.z;
  return std::sqrt(dx * dx + dz * dz) / 1024.0;
}

// The forward distance moved in 10 s (negative: backwards).
double forward_in_ten_seconds(sTank *t) {
  const sVector p = t->phys_pos;
  harness_run_frames(500);
  sVector d{t->phys_pos.x - p.x, 0, t->phys_pos.z - p.z};
  const int32_t *m = t->kv.world.matrix.m;
  return (double(d.x) * m[6] + double(d.z) * m[8]) / 4096.0 / 1024.0;
}

constexpr int32_t SLOPE_X = 520 * 1024, SLOPE_Z = 200 * 1024;  // on the 1-in-4 grass beyond 448

TEST(TankSlope, FacingUpRollsBackFacingDownRollsOn) {
  start_race(false);
  // Heading 0xC000 faces +x, up the slope; 0x4000 faces down it.
  sTank *t = place_alone(SLOPE_X, SLOPE_Z, 0xC000);
  EXPECT_LT(forward_in_ten_seconds(t), -1.0);
  t = place_alone(SLOPE_X, SLOPE_Z, 0x4000);
  EXPECT_GT(forward_in_ten_seconds(t), 1.0);
}

TEST(TankSlope, AcrossOrBrakingItStays) {
  start_race(false);
  sTank *t = place_alone(SLOPE_X, SLOPE_Z, 0);  // facing +z, across the slope
  EXPECT_LT(moved_in_ten_seconds(t, 0), 1.0);
  // Braking from standstill: the handbrake is held from before the tank is put down.
  const int handbrake = controls_keys[15];
  ASSERT_NE(handbrake, 0);
  harness_key(handbrake, true);
  t = place_alone(SLOPE_X, SLOPE_Z, 0xC000);
  EXPECT_LT(moved_in_ten_seconds(t, 0), 1.0);
  harness_key(handbrake, false);
}

TEST(TankSlope, ATankAtTheGroundsEdgeIsTurnedBack) {
  start_race(false);
  // Near the west edge of the ground (-32 units), driving out of it.
  sTank *t = place_alone(-20 * 1024, SLOPE_Z, 0x4000);
  const int accelerate = controls_keys[5];
  ASSERT_NE(accelerate, 0);
  harness_key(accelerate, true);
  harness_run_frames(300);
  harness_key(accelerate, false);
  EXPECT_GT(t->phys_pos.x, -32 * 1024);
}

}  // namespace
