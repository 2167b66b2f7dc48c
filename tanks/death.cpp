// Tank death, the course zones, the Ufo grab protocol and the initial race progress.
#include "core/base/list.h"
#include "core/clock.h"
#include "core/world.h"
#include "game/options.h"
#include "game/race.h"
#include "game/session.h"
#include "game/trackobj/storm.h"
#include "game/waypoint.h"
#include "graphics/render.h"
#include "tanks/tank_internal.h"
#include "tanks/weapons/explode.h"
#include "tanks/weapons/powerup.h"
#include "tanks/weapons/ufo.h"

namespace {

// Bounds are inclusive on both axes, and height is not tested.
bool in_box(const sBaseData *object, int32_t x0, int32_t x1, int32_t z0, int32_t z1) {
  const int32_t x = object->x, z = object->z;
  return x >= x0 && x <= x1 && z >= z0 && z <= z1;
}

// For AI tanks the steering and rails waypoints are set to the same start, through the same
// pointer read as sAITankData.
void set_route_start(uint32_t id, uint32_t wp) {
  sTank *t = tank_data(id);
  if (!t) return;
  t->current_waypoint = wp;
  if (object_class(id) == aitank_class) {
    auto *a = reinterpret_cast<sAITankData *>(t);
    a->steer_waypoint = a->rails_waypoint = wp;
  }
}

}  // namespace

int tank_in_moon_zone(const sBaseData *object) { return in_box(object, 305023, 529362, -309162, -32532); }
// The moon box widened by 2000 on every side.
int tank_in_moon_sky_zone(const sBaseData *object) { return in_box(object, 303023, 531362, -311162, -30532); }
int tank_in_icerink_zone(const sBaseData *object) { return in_box(object, -281569, -212817, 22472, 89804); }

void tank_stop_effects(sTank *t) {
  // The warp stop runs only while warp_ms is nonzero. The slot is then reset to -1.
  if (t->warp_ms != 0) {
    t->warp_ms = 0;
    stop_warp_effect(t->warp_slot);
    t->warp_slot = -1;
  }
  stop_pickup_fx(t);
  wet_reflections_free(t);
}

void tank_set_wasted(sTank *t) {
  t->wasted = 1;
  // tank_death measures its delays from this time.
  t->death_time = static_cast<uint32_t>(clock_total_ms);
  t->death_delay = 500;
  tank_stop_effects(t);
}

// Runs in two stages. More than 500 ms after death, the wreck explodes once: one main blast, then
// four at lever offsets of ±2000 in x and z. The tank then leaves the special draw list and its
// race slot. Later, for player_tanks[0] only and once only, more than 11500 ms after death,
// tv_after_death is set. The unsigned difference stays right across a clock wrap.
void tank_death(uint32_t id) {
  sTank *t = tank_data(id);
  if (!t) return;
  const uint32_t since = static_cast<uint32_t>(clock_total_ms) - t->death_time;
  if (!t->exploded) {
    if (since <= 500) return;
    const sVector p{t->kv.world.base.x, t->kv.world.base.y, t->kv.world.base.z};
    sShellHit h{};
    h.tank = static_cast<int32_t>(id);
    // Shell kind 0, so that the wreck's explosions show their fireballs; the debris flies from
    // the wreck in a random flat direction.
    h.kind = 0;
    h.point_world = p;
    const int32_t a = game_random16();
    h.velocity = {fix_sin(a), 0, fix_cos(a)};
    spawn_explosion(&p, &h, 1);
    const int32_t xs[4] = {2000, -2000, -2000, 2000}, zs[4] = {2000, -2000, 2000, -2000};
    for (int i = 0; i < 4; i++) {
      // For a non-negative random value the height offset runs from -250 to 249.
      const int32_t r = game_random16() % 500 - 250;
      h.lever = {xs[i], r, zs[i]};
      spawn_explosion(&p, &h, 0);
    }
    if (special_draw_list) list_remove(id, special_draw_list);
    if (t->race_slot < RACE_TANK_SLOTS) race_tanks[t->race_slot] = 0;
    t->exploded = 1;
    return;
  }
  if (player_tanks[0] == id && !t->end_sent && since > 11500) {
    t->end_sent = 1;
    tv_after_death = 1;
  }
}

int tank_set_held(uint32_t id, intptr_t flag, intptr_t) {
  // Flag 1 means held, and any other value clears it. Each of these setters returns the id it was
  // given.
  if (sTank *t = tank_data(id)) t->ufo_held = flag == 1 ? 1 : 0;
  return static_cast<int>(id);
}

int tank_set_collidable(uint32_t id, intptr_t flag, intptr_t) {
  if (sTank *t = tank_data(id)) {
    // Flag 1 clears bit 0, which makes the tank collidable again, because find_tank_contact skips
    // tanks with that bit set.
    if (flag == 1)
      t->flags &= static_cast<uint8_t>(~1u);
    else
      t->flags |= 1;
  }
  return static_cast<int>(id);
}

int tank_set_active(uint32_t id, intptr_t flag, intptr_t) {
  if (flag == 1)
    world_activate(id);
  else
    world_schedule_deactivate(id);
  return static_cast<int>(id);
}

int tank_toggle_lifted(uint32_t id, intptr_t, intptr_t) {
  if (sTank *t = tank_data(id)) t->racing = static_cast<uint8_t>(1 - t->racing);
  return static_cast<int>(id);
}

// Steps back around the circular waypoint list, wrapping past its head and taking one from
// waypoints_passed for each step. It stops at a circuit waypoint (order not -1) that no Ufo uses.
// If a whole round finds none, it restores waypoints_passed, so with 5 nodes it goes -5 then +5,
// and the tank stays at its start.
int tank_relocate(uint32_t id, intptr_t, intptr_t) {
  sTank *t = tank_data(id);
  if (!t) return 0;
  const uint32_t start = t->current_waypoint;
  uint32_t target = start;
  sListNode *node = nullptr;
  if (waypoint_list)
    for (sListNode *n = waypoint_list->next; n != waypoint_list; n = n->next)
      if (n->data == start) node = n;
  if (node) {
    // Walk back to a circuit waypoint no Ufo is using; one round at most (then stay put, as
    // when the waypoint is not in the list).
    const int32_t count = list_count(waypoint_list);
    sListNode *n = node;
    bool found = false;
    for (int32_t step = 0; step < count; step++) {
      n = n->prev == waypoint_list ? waypoint_list->prev : n->prev;
      const uint32_t w = static_cast<uint32_t>(n->data);
      t->waypoints_passed--;
      const sWayPoint *wd = waypoint_data(w);
      if (wd && wd->order != -1 && !(ufo_waypoints && list_contains(w, ufo_waypoints))) {
        target = w;
        found = true;
        break;
      }
    }
    if (found) {
      t->current_waypoint = target;
      const sWayPoint *a = waypoint_data(start), *b = waypoint_data(target);
      // Stepping back over the lap line (start order below target order) takes one lap off.
      if (a && b && a->order < b->order) t->laps_done--;
    } else {
      t->waypoints_passed += count;
      target = start;
    }
  }
  const sWayPoint *w = waypoint_data(target);
  if (!w) return t->phys_pos.y;
  const sBaseData &wb = w->kv.world.base;
  // The tank is placed 6144 above the waypoint, but the waypoint's own height is returned.
  t->phys_pos = {wb.x, wb.y + 6144, wb.z};
  const sWayPoint *s = waypoint_data(start);
  if (s && target != start) {
    sVector d{wrap::sub(s->kv.world.base.x, wb.x), wrap::sub(s->kv.world.base.y, wb.y),
              wrap::sub(s->kv.world.base.z, wb.z)};
    fix_mat_tmul_vec(&d, &d, &t->parts[TANK_PART_BODY].matrix);
    while (iabs(d.x) > 0x8000 || iabs(d.y) > 0x8000 || iabs(d.z) > 0x8000) d = {d.x / 2, d.y / 2, d.z / 2};
    fix_mat_rotate_y(&t->parts[TANK_PART_BODY].matrix, -fix_atan2(d.x, d.z));
  }
  tank_place_parts(t);
  // Controls, velocity and spin are all cleared, so the tank restarts at rest.
  t->throttle = t->brake = t->steer = 0;
  t->kv.velocity = {0, 0, 0};
  t->wheelspin = t->track_speed = 0;
  t->pitch_speed = t->yaw_speed = t->roll_speed = 0;
  t->slide_rate = 0;
  return wb.y;
}

void init_race_progress() {
  // A net race sets only player_tanks[0], to the first lap waypoint in list order, and stops.
  if (game_mode == GAME_MODE_NET_RACE) {
    if (!waypoint_list || !player_tanks[0]) return;
    for (sListNode *n = waypoint_list->next; n != waypoint_list; n = n->next) {
      const sWayPoint *w = waypoint_data(static_cast<uint32_t>(n->data));
      if (w && w->lap) {
        if (sTank *t = tank_data(player_tanks[0])) t->current_waypoint = static_cast<uint32_t>(n->data);
        break;
      }
    }
    return;
  }
  for (int slot = 0; slot < RACE_TANK_SLOTS; slot++) {
    const uint32_t id = race_tanks[slot];
    sTank *t = id ? tank_data(id) : nullptr;
    if (!t) continue;
    const uint32_t wp = waypoint_nearest(id);
    // Slots 0 and 1 take only the nearest waypoint. Other slots also get a route start and an
    // initial progress value.
    if (slot < 2) {
      t->current_waypoint = wp;
    } else {
      set_route_start(id, wp);
      t->progress = race_progress(t->kv.world.base.x, t->kv.world.base.z, wp, t->laps_done);
    }
  }
  if (demo_mode && demo_tank) set_route_start(demo_tank, waypoint_nearest(demo_tank));
}
