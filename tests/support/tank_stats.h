// Per-tank statistics of a race run through the race harness: lap times, the share of ticks with
// a track off the road, contacts with tanks and ground edges, stuck recoveries and top speed.
// tools/tune_tanks prints them; the tank race tests check them against the tuning targets.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

constexpr int TANK_STATS_SLOTS = 9;  // race slots (player 1, player 2, AI tanks)

struct sTankStats {
  uint32_t id = 0;
  int tank_number = 0;
  std::vector<int64_t> lap_frames;  // frame at which each lap was completed
  int64_t frames_racing = 0;        // ticks while racing and simulated in full
  int64_t frames_off_road = 0;      // of those, ticks with a track off the road
  int64_t tank_contacts = 0;        // ticks with a tank-to-tank velocity change
  int64_t edge_contacts = 0;        // ticks with a corner near a ground edge
  int stuck_recoveries = 0;         // times the AI backed out
  int stuck_on_clean_lap = 0;       // recoveries on a lap without tank contact
  int32_t top_speed = 0;            // largest forward speed
  int laps = 0;
  bool contact_this_lap = false;
  bool was_stuck = false;
};

// Collects once per frame (call after each pass). The demo tank takes slot 0 in demo mode.
struct sTankStatsRun {
  sTankStats tanks[TANK_STATS_SLOTS];
  int64_t frames = 0;
  int frame_ms = 20;
  void sample();
  // Mean speed of a tank's completed laps in units per second (lap length from the race progress
  // scale), 0 without a lap.
  double lap_speed(int slot) const;
  // A table of the statistics.
  std::string report() const;
};

// The length of one lap of the loaded course in world units (from the waypoints).
double tank_stats_lap_length();
