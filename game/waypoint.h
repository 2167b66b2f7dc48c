// Waypoints and race progress: the course's route as WayPoint gates placed by the world file,
// linked into a circuit and numbered from the lap waypoint at course load. They answer which
// waypoint is nearest, whether a tank passed the next gate, how far along the race a position is,
// and what weather a lap has at a point of the circuit. Not drawn and never updated.
#pragma once
#include <cstdint>

#include "core/base/list.h"
#include "core/fix.h"
#include "game/kvworld.h"

// WayPoint's instance data.
struct sWayPoint {
  sKvWorldData kv;
  intptr_t next[2];  // while loading: the symbols of ":next"; after link_waypoints: ids (0 none)
  uint8_t lap;       // the start/finish line
  uint8_t hairpin;
  int16_t braking_range;        // world units (read by the AI)
  int32_t gate_size;            // world units
  int32_t width;                // world units; default 20480
  int32_t max_speed;            // default 1000000 (read by the AI)
  int32_t order;                // position on the circuit from the lap waypoint; -1 alternative branch
  uint8_t weather_kind[3];      // per lap: 0 none, 1 off, 2 rain, 3 snow, 4 lightning, 5 both
  uint8_t weather_strength[3];  // per lap: 8 light, 16 medium, 32 heavy
  uint8_t lap_to_activate;      // default 255
  uint8_t check;
};

constexpr int32_t PROGRESS_PER_WAYPOINT = 204800;
constexpr int32_t PROGRESS_PER_LAP = 10240000;
constexpr int WAYPOINT_WEATHER_LAPS = 3;
constexpr int WAYPOINT_WEATHER_SLOTS = 64;  // waypoints per lap that carry weather
constexpr int32_t WAYPOINT_WIDTH_DEFAULT = 20480;
constexpr int32_t WAYPOINT_SEARCH = 153600;     // a waypoint further off on any axis is not looked at
constexpr int32_t WAYPOINT_NEAR_MAX = 1024000;  // lengths at or beyond this never win
constexpr int32_t WAYPOINT_GATE_REACH = 51200;  // a gate is only passed this close on every axis

// The 8 x 8 grid of waypoint ids over the course.
struct sWaypointGrid {
  sList *cells[64];  // row by z, column by x (x + 8z); null before waypoint_grid_build
  int32_t origin_x, origin_z;
  int32_t shift_x, shift_z;
  int32_t cell_x, cell_z;      // 1 << shift
  int32_t radius_x, radius_z;  // search radius in cells
};

// ---- waypoint state ---------------------------------------------------------------------------------
extern sList *waypoint_list;  // every WayPoint id, in world-file order
extern sWaypointGrid waypoint_grid;
extern uint8_t lap_weather[WAYPOINT_WEATHER_LAPS][WAYPOINT_WEATHER_SLOTS];  // strength | kind bits
extern uint32_t backwards_check_waypoint;  // the wrong-way and lap check waypoint
extern int32_t backwards_check_order;
extern uint32_t backwards_check_marked;  // the waypoint with ":backwards_check", 0 none
extern uint32_t waypoint_start;          // the lap waypoint the circuit is numbered from
extern int32_t waypoint_circuit_count;   // waypoints numbered on the circuit

// The MSG_PARAMS handler (registered by register_waypoint_class, game/classes.h).
int waypoint_params(uint32_t id, intptr_t block, intptr_t);
// Course load, after the geometry: the grid from the level's ground grid; course unload: empty.
void waypoint_grid_build();
void waypoint_grid_free();
// Enters a waypoint in its grid cell and in waypoint_list.
void waypoint_grid_insert(uint32_t id);
// Course load, after the world files (not in the battle modes): links, numbers, weather.
void link_waypoints();
void build_lap_weather(uint32_t start);
// The nearest circuit waypoint to an object, or 0.
uint32_t waypoint_nearest(uint32_t object);
uint32_t waypoint_nearest_point(int32_t x, int32_t y, int32_t z);
// The successor next[i] of waypoint w when the tank (or position) has passed its gate, else 0;
// *out_lap := the successor's lap flag (0 when not passed).
uint32_t waypoint_passed_gate(uint32_t tank, uint32_t w, int i, int *out_lap);
uint32_t waypoint_point_passed_gate(const sVector *position, uint32_t w, int i, int *out_lap);
// The race progress of a position, or -1 when no waypoint is near.
int32_t race_progress(int32_t x, int32_t z, uint32_t current, int32_t laps);
// The weather byte at a progress value, or -1 past the third lap.
int32_t waypoint_weather_at(int32_t progress);
// The largest component plus a quarter of each other one.
int32_t waypoint_approx_length(const sVector *v);

inline sWayPoint *waypoint_data(uint32_t id) { return static_cast<sWayPoint *>(object_data(id)); }
