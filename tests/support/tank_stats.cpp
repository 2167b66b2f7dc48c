/*
 * Collects race statistics for each tank frame by frame and formats them as a table. sample() is
 * called once per frame. It maps each slot to a tank id and resets a slot's record when that id
 * changes. It then adds up lap frames, off-road and contact ticks, top speed and stuck episodes.
 * lap_speed() and report() turn lap frames into times through frame_ms. They take speeds from the
 * waypoint lap length, which tank_stats_lap_length() recomputes from the current waypoint list on
 * every call.
 */
#include "tests/support/tank_stats.h"

#include <cmath>
#include <cstdio>

#include "core/base/list.h"
#include "game/options.h"
#include "game/session.h"
#include "game/waypoint.h"
#include "tanks/tank.h"

namespace {

uint32_t slot_id(int slot) {
  // In demo mode, slot 0 reads the demo tank instead of race_tanks[0], but only when a demo tank
  // id is set.
  if (slot == 0 && demo_mode && demo_tank) return demo_tank;
  return race_tanks[slot];
}

}  // namespace

double tank_stats_lap_length() {
  if (!waypoint_list) return 0;
  double len = 0;
  // The list is circular with a sentinel head: the walk stops when it comes back to waypoint_list.
  for (sListNode *n = waypoint_list->next; n != waypoint_list; n = n->next) {
    const sWayPoint *a = waypoint_data(static_cast<uint32_t>(n->data));
    // Waypoints with a negative order or no first successor add nothing to the length.
    if (!a || a->order < 0 || !a->next[0]) continue;
    const sWayPoint *b = waypoint_data(static_cast<uint32_t>(a->next[0]));
    if (!b) continue;
    // Only the horizontal x and z distance to the first successor counts; height is ignored.
    const double dx = b->kv.world.base.x - a->kv.world.base.x, dz = b->kv.world.base.z - a->kv.world.base.z;
    len += std::sqrt(dx * dx + dz * dz);
  }
  return len;
}

void sTankStatsRun::sample() {
  frames++;
  for (int slot = 0; slot < TANK_STATS_SLOTS; slot++) {
    const uint32_t id = slot_id(slot);
    sTank *t = id ? tank_data(id) : nullptr;
    sTankStats &s = tanks[slot];
    if (!t) continue;
    // A new id in a slot throws away everything gathered for the previous tank.
    if (s.id != id) s = sTankStats{}, s.id = id;
    s.tank_number = t->tank_number;
    // Catches up when laps_done jumps by several laps at once, giving each of those laps the same
    // frame.
    while (t->laps_done > s.laps) {
      s.lap_frames.push_back(frames);
      s.laps++;
      s.contact_this_lap = false;
    }
    // Laps are counted for every tank found; the other statistics only while racing.
    if (!t->racing) continue;
    const bool full = t->physics_on != 0;
    // Off-road and contact ticks need full physics; top speed and the stuck state are tracked
    // either way.
    if (full) {
      s.frames_racing++;
      if (t->surface_left != SURFACE_TRACK || t->surface_right != SURFACE_TRACK) s.frames_off_road++;
      if (t->tank_impulse.x || t->tank_impulse.z) s.tank_contacts++, s.contact_this_lap = true;
      for (const sTrackCorner &c : t->corners)
        if (c.state == CORNER_NEAR_EDGE) {
          s.edge_contacts++;
          break;
        }
    }
    if (t->local_velocity.z > s.top_speed) s.top_speed = t->local_velocity.z;
    bool stuck = false;
    // Slots 2 and up, and slot 0 in demo mode, are read as AI tanks; player slots otherwise never
    // count as stuck.
    if (slot >= 2 || (slot == 0 && demo_mode)) {
      const auto *a = reinterpret_cast<const sAITankData *>(t);
      stuck = (a->flags & AITANK_STUCK) != 0;
    }
    // Only the change into the stuck state counts, so a tank stuck for many frames adds one
    // recovery.
    if (stuck && !s.was_stuck) {
      s.stuck_recoveries++;
      char where[96];
      std::snprintf(where, sizeof where, " f%lld@(%d,%d)%s", static_cast<long long>(frames),
                    t->phys_pos.x / 1024, t->phys_pos.z / 1024, t->physics_on ? "" : "simple");
      s.stuck_log += where;
      if (!s.contact_this_lap) s.stuck_on_clean_lap++;
    }
    s.was_stuck = stuck;
  }
}

double sTankStatsRun::lap_speed(int slot) const {
  const sTankStats &s = tanks[slot];
  // Needs two lap marks. For example, marks at frames 500, 2000 and 3500 give 1500 frames a lap,
  // which is 30 s at 20 ms a frame.
  if (s.lap_frames.size() < 2) return 0;
  // The first completed lap includes the start; later laps are whole.
  const double frames_per_lap =
      double(s.lap_frames.back() - s.lap_frames.front()) / double(s.lap_frames.size() - 1);
  const double seconds = frames_per_lap * frame_ms / 1000.0;
  // A frame time of 0 or less gives 0 instead of dividing.
  return seconds > 0 ? tank_stats_lap_length() / 1024.0 / seconds : 0;
}

std::string sTankStatsRun::report() const {
  std::string out;
  char line[256];
  std::snprintf(line, sizeof line, "lap length %.0f units, %lld frames of %d ms\n",
                tank_stats_lap_length() / 1024.0, static_cast<long long>(frames), frame_ms);
  out += line;
  out += "slot tank laps  lap-s  units/s  off-road%  tank-hits  edge-hits  stuck(clean)  top-units/s\n";
  for (int slot = 0; slot < TANK_STATS_SLOTS; slot++) {
    const sTankStats &s = tanks[slot];
    // Slots that were never filled (id 0) are left out of the table.
    if (!s.id) continue;
    double lap_s = 0;
    // The same mean lap time as in lap_speed, repeated here for the lap-s column.
    if (s.lap_frames.size() >= 2)
      lap_s = double(s.lap_frames.back() - s.lap_frames.front()) / double(s.lap_frames.size() - 1) *
              frame_ms / 1000.0;
    // Percentage of fully simulated racing ticks with a track off the road; 0 when there were
    // none.
    const double off = s.frames_racing ? 100.0 * double(s.frames_off_road) / double(s.frames_racing) : 0;
    std::snprintf(line, sizeof line, "%4d %4d %4d %6.1f %8.1f %10.1f %10lld %10lld %8d(%d) %12.1f\n", slot,
                  s.tank_number, s.laps, lap_s, lap_speed(slot), off, static_cast<long long>(s.tank_contacts),
                  static_cast<long long>(s.edge_contacts), s.stuck_recoveries, s.stuck_on_clean_lap,
                  s.top_speed / 16.384 / 1024.0);
    out += line;
  }
  // Stuck logs follow the table, with one line for each slot that has any.
  for (int slot = 0; slot < TANK_STATS_SLOTS; slot++)
    if (!tanks[slot].stuck_log.empty())
      out += "stuck slot " + std::to_string(slot) + ":" + tanks[slot].stuck_log + "\n";
  return out;
}
