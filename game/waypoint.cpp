// Waypoints and race progress.
#include "game/waypoint.h"

#include <strings.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/base/fatal.h"
#include "core/base/wrap.h"
#include "core/param.h"
#include "core/sym.h"
#include "game/classes.h"
#include "graphics/bsm.h"
#include "graphics/render.h"

// ---- waypoint state ---------------------------------------------------------------------------------
sList *waypoint_list = nullptr;
// Cells stay null until waypoint_grid_build runs, and every lookup checks cells[0] before it
// touches the grid.
sWaypointGrid waypoint_grid;
// Filled by build_lap_weather and read by waypoint_weather_at, indexed by lap and then by circuit
// order.
uint8_t lap_weather[WAYPOINT_WEATHER_LAPS][WAYPOINT_WEATHER_SLOTS];
// Resolved by link_waypoints, either from backwards_check_marked or as the waypoint halfway round
// the circuit.
uint32_t backwards_check_waypoint = 0;
int32_t backwards_check_order = 0;
// Set while params are read. If several waypoints carry ":backwards_check", the last one read
// wins.
uint32_t backwards_check_marked = 0;
uint32_t waypoint_start = 0;
int32_t waypoint_circuit_count = 0;

namespace {

// Stays null until register_waypoint_class runs, so before that as_waypoint rejects every id.
sClass *waypoint_class = nullptr;

// The waypoint data of an id that really is a WayPoint (links come from world-file names and may
// name any object).
sWayPoint *as_waypoint(uint32_t id) {
  if (!id || !waypoint_class || object_class(id) != waypoint_class) return nullptr;
  return waypoint_data(id);
}

// Waypoints in the list: every walk along the links stops after this many steps, so a broken
// circuit (open, looping past its start) never hangs.
int waypoint_count() { return waypoint_list ? list_count(waypoint_list) : 0; }

// Only gives an id after link_waypoints has turned the symbols in next[] into ids. Anything that
// is not a waypoint yields 0, which ends every walk.
uint32_t next_of(uint32_t id, int i) {
  sWayPoint *w = as_waypoint(id);
  return w ? static_cast<uint32_t>(w->next[i]) : 0;
}

// The difference is taken in 64 bits so that far-apart values cannot overflow. Example: origin 0
// and shift 17 put x = 300000 in cell 2 (2 << 17 = 262144). Points before the origin give negative
// cells, which the callers reject.
int32_t cell_of(int32_t v, int32_t origin, int32_t shift) {
  int64_t d = static_cast<int64_t>(v) - origin;
  return static_cast<int32_t>(d >> shift);
}

// Calls fn(id, data) for every circuit waypoint in the grid cells around (x, z).
template <typename Fn>
void for_each_near(int32_t x, int32_t z, Fn fn) {
  const sWaypointGrid &g = waypoint_grid;
  // With no grid built, nothing is visited.
  if (!g.cells[0]) return;
  const int32_t row = cell_of(z, g.origin_z, g.shift_z), col = cell_of(x, g.origin_x, g.shift_x);
  // Scans a (2 * radius + 1)-square block of cells around the point, clipped to the 8 x 8 grid.
  for (int32_t r = row - g.radius_z; r <= row + g.radius_z; r++) {
    if (r < 0 || r > 7) continue;
    for (int32_t c = col - g.radius_x; c <= col + g.radius_x; c++) {
      if (c < 0 || c > 7) continue;
      sList *cell = g.cells[c + 8 * r];
      for (sListNode *n = cell->next; n != cell; n = n->next) {
        const auto id = static_cast<uint32_t>(n->data);
        sWayPoint *w = as_waypoint(id);
        // Waypoints on an alternative branch (order -1) are never offered.
        if (w && w->order != -1) fn(id, w);
      }
    }
  }
}

// The result follows the weather_kind encoding: 1 for "off" up to 5, and 0 for an unknown word.
int read_kind(const char *word) {
  static const char *const kinds[] = {"off", "rain", "snow", "lightning", "rain_and_lightning"};
  for (int k = 0; k < 5; k++)
    if (strcasecmp(word, kinds[k]) == 0) return k + 1;
  return 0;
}

// An unknown strength word gives 0, which leaves only the kind bits in the weather byte.
int read_strength(const char *word) {
  if (strcasecmp(word, "light") == 0) return 8;
  if (strcasecmp(word, "medium") == 0) return 16;
  if (strcasecmp(word, "heavy") == 0) return 32;
  return 0;
}

// ":weather_n kind strength"; an unrecognised kind leaves the lap without weather.
void waypoint_read_weather(sParamBlock *block, sWayPoint *w, int lap) {
  char key[24];
  // Laps are stored from 0 but keyed from 1: lap 0 reads ":weather_1".
  std::snprintf(key, sizeof key, ":weather_%d", lap + 1);
  if (!param_find_key(block, key)) return;
  char kind[PARAM_TEXT_MAX], strength[PARAM_TEXT_MAX];
  param_read_word(block, kind);
  param_read_word(block, strength);
  w->weather_kind[lap] = static_cast<uint8_t>(read_kind(kind));
  w->weather_strength[lap] = static_cast<uint8_t>(read_strength(strength));
}

}  // namespace

int waypoint_params(uint32_t id, intptr_t block_arg, intptr_t) {
  // The parent handler runs first, so whatever it reads from the block is in place before this
  // handler reads its own keys and inserts the waypoint.
  super_call1(kvworld_class, id, block_arg);
  sWayPoint *w = waypoint_data(id);
  auto *block = msg_ptr<sParamBlock>(block_arg);
  if (!w) return static_cast<int>(id);
  // Defaults apply whether or not a block was given.
  w->width = WAYPOINT_WIDTH_DEFAULT;
  w->max_speed = 1000000;
  w->lap_to_activate = 255;
  if (block) {
    char token[PARAM_TEXT_MAX];
    if (param_find_key(block, ":next")) {
      // At most two successors; further names are read past and dropped.
      int n = 0;
      // Names are kept as interned symbols. link_waypoints turns them into ids once every world
      // file has loaded.
      for (;;) {
        int more = param_next_token(block, token);
        if (token[0] == ')' || token[0] == ':' || token[0] == ' ' || token[0] == 0) break;
        if (n < 2) w->next[n++] = reinterpret_cast<intptr_t>(sym_intern(token));
        if (!more) break;
      }
    }
    for (int lap = 0; lap < 3; lap++) waypoint_read_weather(block, w, lap);
    int32_t v = 0;
    float f = 0;
    if (param_find_key(block, ":lap")) w->lap = 1;
    if (param_find_key(block, ":hairpin")) w->hairpin = 1;
    // The width is given in units of 1024. ":width 20" gives 20 << 10 = 20480, the same as the
    // default.
    if (param_find_key(block, ":width") && param_read_int(block, &v))
      w->width = static_cast<int32_t>(static_cast<uint32_t>(v) << 10);
    // A size beyond the 32-bit range reads as 0 rather than overflowing the conversion.
    if (param_find_key(block, ":gate_size") && param_read_float(block, &f))
      w->gate_size = f >= -2147483648.0f && f < 2147483648.0f
                         ? static_cast<int32_t>(static_cast<uint32_t>(static_cast<int32_t>(f)) << 10)
                         : 0;
    if (param_find_key(block, ":max_speed") && param_read_int(block, &v)) w->max_speed = v;
    // The shifted value is kept in 16 bits, so 31 is the largest value that survives unchanged (31
    // << 10 = 31744).
    if (param_find_key(block, ":braking_range") && param_read_int(block, &v))
      w->braking_range = static_cast<int16_t>(static_cast<uint32_t>(v) << 10);
    // The file counts laps from 1 and the field from 0. Without the key the field stays 255.
    if (param_find_key(block, ":lap_to_activate") && param_read_int(block, &v))
      w->lap_to_activate = static_cast<uint8_t>(v - 1);
    if (param_find_key(block, ":check") && param_read_int(block, &v)) w->check = static_cast<uint8_t>(v);
    if (param_find_key(block, ":backwards_check")) backwards_check_marked = id;
  }
  // The position used for the grid cell is the one held when params are read.
  waypoint_grid_insert(id);
  // Neither drawn nor updated.
  w->kv.world.mesh = nullptr;
  // The mesh is dropped and the object leaves the draw list and is scheduled to deactivate, so it
  // only serves as data for the queries.
  if (standard_draw_list) list_remove(id, standard_draw_list);
  world_schedule_deactivate(id);
  return static_cast<int>(id);
}

void register_waypoint_class() {
  // WayPoint derives from the kvworld class, which is also the class waypoint_params hands the
  // block to first.
  waypoint_class = class_create_game("WayPoint", sizeof(sWayPoint), kvworld_class);
  class_add_method(waypoint_class, MSG_PARAMS, 2, waypoint_params);
  waypoint_list = list_new();
}

// ---- grid ---------------------------------------------------------------------------------------------

void waypoint_grid_build() {
  // Any earlier grid's cells are released before new ones are made.
  waypoint_grid_free();
  sWaypointGrid &g = waypoint_grid;
  if (sGroundGrid *gg = ground_grid()) {
    // The ground grid is in renderer units (world units / 8).
    g.origin_x = static_cast<int32_t>(static_cast<uint32_t>(gg->origin_x) << 3);
    g.origin_z = static_cast<int32_t>(static_cast<uint32_t>(gg->origin_z) << 3);
    g.shift_x = (gg->shift_x & 31) + 3;
    g.shift_z = (gg->shift_z & 31) + 3;
  } else {
    g.origin_x = g.origin_z = 0;
    // Without a ground grid the 8 x 8 cells of 131072 cover 0 to 1048576 on x and z.
    g.shift_x = g.shift_z = 17;
  }
  // The cap keeps 1 << shift inside int32.
  if (g.shift_x > 30) g.shift_x = 30;
  if (g.shift_z > 30) g.shift_z = 30;
  g.cell_x = 1 << g.shift_x;
  g.cell_z = 1 << g.shift_z;
  g.radius_x = 1;
  while (static_cast<int64_t>(g.radius_x) * g.cell_x < WAYPOINT_SEARCH) g.radius_x++;
  g.radius_z = 1;
  while (static_cast<int64_t>(g.radius_z) * g.cell_z < WAYPOINT_SEARCH) g.radius_z++;
  // One list per cell, 64 in all.
  for (sList *&cell : g.cells) cell = list_new();
}

void waypoint_grid_free() {
  for (sList *&cell : waypoint_grid.cells) {
    // Nulling the pointers makes later lookups and inserts see no grid.
    list_destroy(cell);
    cell = nullptr;
  }
}

void waypoint_grid_insert(uint32_t id) {
  sWayPoint *w = waypoint_data(id);
  const sWaypointGrid &g = waypoint_grid;
  // A waypoint outside the 8 x 8 grid still joins waypoint_list but no cell, so the
  // nearest-waypoint and progress queries never find it.
  if (w && g.cells[0]) {
    const int32_t col = cell_of(w->kv.world.base.x, g.origin_x, g.shift_x);
    const int32_t row = cell_of(w->kv.world.base.z, g.origin_z, g.shift_z);
    if (col >= 0 && col <= 7 && row >= 0 && row <= 7) list_push_front(id, g.cells[col + 8 * row]);
  }
  // Inserting before the head appends, which keeps world-file order. The start choice below
  // depends on that order.
  if (waypoint_list) list_insert_before(id, waypoint_list);
}

// ---- linking ------------------------------------------------------------------------------------------

void link_waypoints() {
  waypoint_start = 0;
  waypoint_circuit_count = 0;
  backwards_check_waypoint = 0;
  backwards_check_order = 0;
  std::memset(lap_weather, 0, sizeof lap_weather);
  if (!waypoint_list) return;
  // Bounds every walk along next[], so a circuit that never returns to its start still ends.
  const int count = waypoint_count();
  // successors collects every id named as a successor, merges every id named more than once, and
  // branches every waypoint with a second successor. All three are freed at the end.
  sList *successors = list_new(), *merges = list_new(), *branches = list_new();
  // Names become ids: only a name bound to a waypoint links.
  for (sListNode *n = waypoint_list->next; n != waypoint_list; n = n->next) {
    const auto id = static_cast<uint32_t>(n->data);
    sWayPoint *w = as_waypoint(id);
    if (!w) continue;
    w->order = 0;
    for (int i = 0; i < 2; i++) {
      // next[i] still holds a symbol pointer here. It is rewritten in place into an object id, or
      // 0 when the symbol is unbound or names a non-waypoint.
      auto *s = reinterpret_cast<sSymbol *>(w->next[i]);
      uint32_t target = 0;
      if (s && s->value.tag == SYM_OBJECT) target = static_cast<uint32_t>(s->value.value);
      if (!as_waypoint(target)) target = 0;
      w->next[i] = target;
      if (!target) continue;
      // A second link to the same target marks it as the point where two routes join.
      if (list_contains(target, successors))
        list_add_unique(target, merges);
      else
        list_insert_before(target, successors);
    }
    if (w->next[1]) list_insert_before(id, branches);
  }
  // Alternative branches: from each branch's second successor up to the merge point.
  for (sListNode *n = branches->next; n != branches; n = n->next) {
    // Walks from the second successor along next[0], marking each step -1 up to the merge, an end
    // of the links, or count steps.
    uint32_t id = next_of(static_cast<uint32_t>(n->data), 1);
    for (int steps = 0; id && steps < count && !list_contains(id, merges); steps++) {
      as_waypoint(id)->order = -1;
      id = next_of(id, 0);
    }
  }
  // The start: the last lap waypoint on the circuit.
  for (sListNode *n = waypoint_list->next; n != waypoint_list; n = n->next) {
    sWayPoint *w = as_waypoint(static_cast<uint32_t>(n->data));
    // The last lap waypoint in list order wins among those not on an alternative branch.
    if (w && w->lap && w->order != -1) waypoint_start = static_cast<uint32_t>(n->data);
  }
  int32_t numbered = 0;
  if (waypoint_start) {
    uint32_t id = waypoint_start;
    // Numbers along next[0] from the start. Branch waypoints keep -1, and waypoints never reached
    // keep the 0 set above.
    do {
      sWayPoint *w = as_waypoint(id);
      if (w->order != -1) w->order = numbered++;
      id = next_of(id, 0);
    } while (id && id != waypoint_start && numbered < count);
  }
  waypoint_circuit_count = numbered;
  // The marked waypoint's order is taken as it stands, even -1 or 0.
  if (backwards_check_marked && as_waypoint(backwards_check_marked)) {
    backwards_check_waypoint = backwards_check_marked;
    backwards_check_order = as_waypoint(backwards_check_marked)->order;
  } else {
    // Example: 20 numbered waypoints make order 10 the check. The numbered > 0 test keeps an
    // order-0 waypoint from being picked when nothing was numbered.
    backwards_check_order = numbered / 2;
    for (sListNode *n = waypoint_list->next; n != waypoint_list; n = n->next) {
      sWayPoint *w = as_waypoint(static_cast<uint32_t>(n->data));
      if (w && w->order == backwards_check_order && numbered > 0) {
        // Only a waypoint the numbering reached counts.
        backwards_check_waypoint = static_cast<uint32_t>(n->data);
        break;
      }
    }
  }
  if (waypoint_start) build_lap_weather(waypoint_start);
  list_destroy(successors);
  list_destroy(merges);
  list_destroy(branches);
}

void build_lap_weather(uint32_t start) {
  // Kinds 2 to 5 add bits[kind] to the strength. Heavy (32) with kind 2 gives the byte 33. Kinds 0
  // and 1 add nothing.
  static const uint8_t bits[6] = {0, 0, 1, 2, 4, 5};
  const int count = waypoint_count();
  // b is not reset between laps, so a lap starts with the weather the previous lap ended on until
  // some waypoint changes it.
  uint8_t b = 0;
  for (int lap = 0; lap < WAYPOINT_WEATHER_LAPS; lap++) {
    uint32_t id = start;
    int32_t last = 0;
    for (int steps = 0; id && steps < count; steps++) {
      sWayPoint *w = as_waypoint(id);
      if (!w) break;
      const uint8_t kind = w->weather_kind[lap];
      // Kind 1 clears the weather. Kind 0 keeps whatever was last set.
      if (kind == 1)
        b = 0;
      else if (kind >= 2 && kind <= 5)
        b = static_cast<uint8_t>(w->weather_strength[lap] | bits[kind]);
      // A circuit longer than the table carries weather for its first 64 waypoints only.
      if (w->order >= 0 && w->order < WAYPOINT_WEATHER_SLOTS) lap_weather[lap][w->order] = b;
      if (w->order >= 0) last = w->order;
      id = next_of(id, 0);
      if (id == start) break;
    }
    // Fills from the last numbered slot to the end of the table, so progress past the final
    // waypoint reads the lap's closing weather.
    for (int32_t o = last < 0 ? 0 : last; o < WAYPOINT_WEATHER_SLOTS; o++) lap_weather[lap][o] = b;
  }
}

// ---- questions ------------------------------------------------------------------------------------------

int32_t waypoint_approx_length(const sVector *v) {
  // Example: (100, 40, 20) gives 100 + 10 + 5 = 115, against a true length of about 110.
  int64_t a = wrap::abs64(v->x), b = wrap::abs64(v->y), c = wrap::abs64(v->z);
  int64_t big = a, r1 = b, r2 = c;
  if (b > big) big = b, r1 = a, r2 = c;
  if (c > big) big = c, r1 = a, r2 = b;
  int64_t len = big + r1 / 4 + r2 / 4;
  // Clamped so that three large components cannot overflow the result.
  return len > INT32_MAX ? INT32_MAX : static_cast<int32_t>(len);
}

uint32_t waypoint_nearest_point(int32_t x, int32_t y, int32_t z) {
  uint32_t best = 0;
  // Only lengths below WAYPOINT_NEAR_MAX can win. On ties the first waypoint found is kept.
  int32_t best_len = WAYPOINT_NEAR_MAX;
  for_each_near(x, z, [&](uint32_t id, sWayPoint *w) {
    const sBaseData &p = w->kv.world.base;
    const int64_t dx = static_cast<int64_t>(p.x) - x, dy = static_cast<int64_t>(p.y) - y,
                  dz = static_cast<int64_t>(p.z) - z;
    // The per-axis limit also keeps each difference inside int32 for the vector below.
    if (wrap::abs64(dx) >= WAYPOINT_SEARCH || wrap::abs64(dy) >= WAYPOINT_SEARCH ||
        wrap::abs64(dz) >= WAYPOINT_SEARCH)
      return;
    sVector d = {static_cast<int32_t>(dx), static_cast<int32_t>(dy), static_cast<int32_t>(dz)};
    const int32_t len = waypoint_approx_length(&d);
    if (len < best_len) best_len = len, best = id;
  });
  return best;
}

uint32_t waypoint_nearest(uint32_t object) {
  sWorldData *o = world_data(object);
  if (!o) return 0;
  return waypoint_nearest_point(o->base.x, o->base.y, o->base.z);
}

uint32_t waypoint_point_passed_gate(const sVector *position, uint32_t w, int i, int *out_lap) {
  if (out_lap) *out_lap = 0;
  // Only next[0] and next[1] exist.
  if (!position || i < 0 || i > 1) return 0;
  const uint32_t s = next_of(w, i);
  sWayPoint *sw = as_waypoint(s);
  if (!sw) return 0;
  const sBaseData &p = sw->kv.world.base;
  const int64_t dx = static_cast<int64_t>(position->x) - p.x, dy = static_cast<int64_t>(position->y) - p.y,
                dz = static_cast<int64_t>(position->z) - p.z;
  // A cheap box test, before the matrix work.
  if (wrap::abs64(dx) >= WAYPOINT_GATE_REACH || wrap::abs64(dy) >= WAYPOINT_GATE_REACH ||
      wrap::abs64(dz) >= WAYPOINT_GATE_REACH)
    return 0;
  sVector d = {static_cast<int32_t>(dx), static_cast<int32_t>(dy), static_cast<int32_t>(dz)}, local;
  // The offset is taken through the successor's matrix. The resulting z and x are then read as the
  // distance beyond the gate and across it.
  fix_mat_tmul_vec(&d, &local, &sw->kv.world.matrix);
  if (local.z <= 0) return 0;  // not beyond the gate
  // With the default width 20480, the position must be within 10239 of the centre line.
  if (wrap::abs64(local.x) >= sw->width / 2) return 0;
  if (out_lap) *out_lap = sw->lap;
  return s;
}

uint32_t waypoint_passed_gate(uint32_t tank, uint32_t w, int i, int *out_lap) {
  if (out_lap) *out_lap = 0;
  sWorldData *t = world_data(tank);
  if (!t) return 0;
  sVector p = {t->base.x, t->base.y, t->base.z};
  return waypoint_point_passed_gate(&p, w, i, out_lap);
}

int32_t race_progress(int32_t x, int32_t z, uint32_t current, int32_t laps) {
  sWayPoint *cur = as_waypoint(current);
  const int32_t cur_order = cur ? cur->order : -1;
  const uint32_t cur_next = cur ? static_cast<uint32_t>(cur->next[0]) : 0;
  uint32_t best = 0;
  int64_t best_d = WAYPOINT_NEAR_MAX;
  // Picks the nearest waypoint whose gate is still ahead of the point, measured with max plus the
  // rounded-up half of min. The offset (300, 100) measures 350.
  for_each_near(x, z, [&](uint32_t id, sWayPoint *w) {
    const sWorldData &wd = w->kv.world;
    const int64_t dx = static_cast<int64_t>(x) - wd.base.x, dz = static_cast<int64_t>(z) - wd.base.z;
    if (wrap::abs64(dx) >= WAYPOINT_SEARCH || wrap::abs64(dz) >= WAYPOINT_SEARCH) return;
    // Only waypoints whose gate the point has not reached yet.
    if (wd.matrix.m[6] * dx + wd.matrix.m[8] * dz >= 0) return;
    if (w->hairpin && w->order != cur_order + 1) {
      // A hairpin's gate also counts for the far side of the bend: only points near its centre
      // line may choose it. The sideways axis is 4.12, so the product is scaled back to units.
      const int64_t side = (wd.matrix.m[0] * dx + wd.matrix.m[2] * dz) / 4096;
      if (wrap::abs64(side) >= w->width / 2) return;
    }
    const int64_t ax = wrap::abs64(dx), az = wrap::abs64(dz);
    const int64_t big = ax > az ? ax : az, small = ax > az ? az : ax;
    const int64_t d = big + (small - small / 2);
    if (d < best_d) best_d = d, best = id;
  });
  sWayPoint *bw = as_waypoint(best);
  // No candidate near means the progress is unknown.
  if (!bw) return -1;
  int64_t v;
  if (bw->lap) {
    // Example: laps 1 at distance 1000 gives 2 * 10240000 - 1000 = 20479000. A lap gate other than
    // the current waypoint's successor counts one lap less.
    v = (static_cast<int64_t>(laps) + 1) * PROGRESS_PER_LAP - best_d;
    if (best != cur_next) v -= PROGRESS_PER_LAP;
  } else {
    // 50 * PROGRESS_PER_WAYPOINT equals PROGRESS_PER_LAP, so each lap spans 50 waypoint slots.
    // Example: laps 1, order 3, distance 2000 gives 53 * 204800 - 2000 = 10852400.
    v = (static_cast<int64_t>(laps) * 50 + bw->order) * PROGRESS_PER_WAYPOINT - best_d;
    // A waypoint more than two past the current one is put a lap back.
    if (bw->order > cur_order + 2) v -= PROGRESS_PER_LAP;
  }
  // Only the low 32 bits are kept.
  return static_cast<int32_t>(static_cast<uint32_t>(v));
}

int32_t waypoint_weather_at(int32_t progress) {
  // Read unsigned, so a progress of -1 becomes a huge value whose lap is past 2, and the result is
  // -1.
  const auto v = static_cast<uint32_t>(progress);
  const uint32_t lap = v / PROGRESS_PER_LAP;
  if (lap > 2) return -1;
  // Example: 10854400 is lap 1 with remainder 614400, which is slot 3. Slots 50 to 63 are never
  // read this way.
  return lap_weather[lap][(v % PROGRESS_PER_LAP) / PROGRESS_PER_WAYPOINT];
}
