// The computer's tanks: activity by distance from the view (full, simplified, on rails), the
// waypoint route with a look-ahead point, speed by profile with catch-up and de-bunching, getting
// unstuck, confusion after hits, awareness, aiming and firing; the demo and takeover tanks.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "core/base/fatal.h"
#include "core/clock.h"
#include "core/world.h"
#include "game/camera.h"
#include "game/classes.h"
#include "game/gsound.h"
#include "game/hud.h"
#include "game/kvworld.h"
#include "game/level.h"
#include "game/options.h"
#include "game/race.h"
#include "game/session.h"
#include "game/settings.h"
#include "game/waypoint.h"
#include "graphics/render.h"
#include "tanks/aiprofile.h"
#include "tanks/obparams.h"
#include "tanks/tank.h"
#include "tanks/tank_internal.h"
#include "tanks/weapons/mine.h"
#include "tanks/weapons/powerup.h"

// Null until register_aitank_class runs; aitank_turn_to_waypoint does nothing while it is null.
sClass *aitank_class = nullptr;
// Indexed [model 0..3][copy 0..1]; 1 marks a copy already given out. aitank_reset_models clears it
// and pick_model fills it.
int ai_model_slots[4][2];
// Counts the models chosen since the last reset; pick_model uses it, clamped to 6, as the row of
// ai_model_table.
int ai_models_created = 0;

namespace {

// Indexed by vehicle class: a tank waking drops a mine when its draw modulo this is 0, so one time
// in 7 for class 0.
const int mine_chance[3] = {7, 5, 4};
// Cumulative percentage thresholds per [class][models created][model]. The first entry above a
// 0..99 draw names the model. For example, class 0, row 0, draw 87: 85 is not above 87 but 90 is,
// so model 1 is chosen.
const uint8_t ai_model_table[3][7][4] = {{{85, 90, 95, 100},
                                          {80, 90, 95, 100},
                                          {70, 90, 95, 100},
                                          {60, 80, 90, 100},
                                          {50, 70, 80, 100},
                                          {40, 70, 80, 100},
                                          {20, 60, 80, 100}},
                                         {{1, 2, 5, 100},
                                          {3, 6, 10, 100},
                                          {10, 20, 30, 100},
                                          {10, 20, 40, 100},
                                          {10, 30, 50, 100},
                                          {10, 30, 60, 100},
                                          {40, 70, 90, 100}},
                                         {{1, 96, 98, 100},
                                          {2, 92, 95, 100},
                                          {10, 80, 95, 100},
                                          {10, 70, 80, 100},
                                          {10, 60, 70, 100},
                                          {20, 60, 90, 100},
                                          {30, 50, 90, 100}}};
constexpr sDamp TURRET_DAMP{1, 1, 7};

sAITankData *ai(uint32_t id) { return static_cast<sAITankData *>(object_data(id)); }
// Clamped to 0..2 so it can index the per-class tables.
int cls() { return std::clamp(vehicle_class, 0, 2); }
// The championship slot as an index: no slot (-1) counts as the first.
int slot() { return std::clamp(championship_slot, 0, 5); }
// The z component of the velocity in the tank's own frame.
int32_t forward_speed(const sTank *t) { return t->local_velocity.z; }
const sVector &position(const sTank *t) { return t->phys_pos; }

// The angle of a world point seen in the tank's frame (x, z halved until both fit).
int32_t angle_to(const sTank *t, const sVector *p) {
  // Flattened to the ground plane, then turned into the tank's frame.
  sVector d{p->x - position(t).x, 0, p->z - position(t).z};
  fix_mat_tmul_vec(&d, &d, &t->kv.world.matrix);
  while (iabs(d.x) >= 0x8000 || iabs(d.z) >= 0x8000) d.x /= 2, d.z /= 2;
  return fix_atan2(d.x, d.z);
}

// Returns the id of successor i, or 0 for a waypoint with no data or an i outside 0..1. Callers
// treat 0 as having no target.
uint32_t successor(uint32_t w, int i) {
  const sWayPoint *d = waypoint_data(w);
  if (!d || i < 0 || i > 1) return 0;
  return static_cast<uint32_t>(d->next[i]);
}

// A waypoint with no data gives the origin.
const sVector wp_pos(uint32_t w) {
  const sWayPoint *d = waypoint_data(w);
  return d ? sVector{d->kv.world.base.x, d->kv.world.base.y, d->kv.world.base.z} : sVector{0, 0, 0};
}

// With no player 1 tank the place is 8, which makes catch_up change nothing because its pp <= 4
// test fails.
int player1_place() {
  const sTank *p = player_tanks[0] ? tank_data(player_tanks[0]) : nullptr;
  return p ? p->place : 8;
}

// The catch-up slowing of the rails and throttle speeds.
int32_t catch_up(const sTank *t, int32_t s) {
  const int pp = player1_place();
  // Only the tank exactly one place ahead of player 1 is slowed, and only while player 1 is 2nd to
  // 4th (place is at least 1, so pp is 2..4).
  if (pp <= 4 && t->place == pp - 1 && t->place < 4) {
    const sMulShf sc = aitank_params.speed_scaler[cls()][slot()];
    // The scaler is applied 4 - place times: three times for the leader when player 1 is 2nd, once
    // for 3rd when player 1 is 4th.
    for (int i = 0; i < 4 - t->place; i++) s = pair_scale(s, sc);
  }
  return s;
}

// Returns an index into next[]; a waypoint with a single successor gives 0. At a fork, the first
// successor whose lap_to_activate is not 255 decides: it is taken when it matches laps_done (or is
// 2 with laps_done of 3 or more), and otherwise the other one is taken. If both are 255, the
// choice is random.
int choose_successor(sTank *t, uint32_t w) {
  const sWayPoint *d = waypoint_data(w);
  if (!d || !d->next[1]) return 0;
  for (int i = 0; i < 2; i++) {
    const sWayPoint *s = waypoint_data(static_cast<uint32_t>(d->next[i]));
    if (!s || s->lap_to_activate == 255) continue;
    if (t->laps_done == s->lap_to_activate || (s->lap_to_activate == 2 && t->laps_done >= 3)) return i;
    return 1 - i;
  }
  return static_cast<int>(game_random16() % 2);
}

// On rails the velocity points straight at the rails target at the profile's rails speed, and the
// body and world rotation are turned to face it. The position itself is advanced in aitank_tick.
void move_on_rails(sAITankData *a) {
  sTank *t = &a->tank;
  const uint32_t target = successor(a->rails_waypoint, a->rails_successor);
  if (!target || !a->profile) return;
  sVector d{wrap::sub(wp_pos(target).x, t->kv.world.base.x), wrap::sub(wp_pos(target).y, t->kv.world.base.y),
            wrap::sub(wp_pos(target).z, t->kv.world.base.z)};
  fix_normalise(&d);
  int32_t s = a->profile->on_rails_speed[slot()];
  // Demo tanks run 30000 slower once 200 frames have passed.
  if (demo_mode && clock_frame_count > 200) s -= 30000;
  s = catch_up(t, s);
  if (course_index == 5 && tank_in_moon_zone(&t->kv.world.base))
    s = pair_scale(s, {static_cast<int16_t>(aitank_params.moon_slow_mul),
                       static_cast<int16_t>(aitank_params.moon_slow_shf)});
  if (course_index == 2 && tank_in_icerink_zone(&t->kv.world.base))
    s = pair_scale(s, {static_cast<int16_t>(aitank_params.icerink_slow_mul),
                       static_cast<int16_t>(aitank_params.icerink_slow_shf)});
  // Low gravity takes six eighths of the speed: 80000 becomes 60000.
  if (low_gravity_option) s = s * 6 >> 3;
  t->kv.velocity = {d.x * (s >> 12), d.y * (s >> 12), d.z * (s >> 12)};
  sVector v = t->kv.velocity;
  fix_mat_tmul_vec(&v, &v, &t->parts[TANK_PART_BODY].matrix);
  while (iabs(v.x) > 0x8000 || iabs(v.y) > 0x8000 || iabs(v.z) > 0x8000) v = {v.x / 2, v.y / 2, v.z / 2};
  fix_mat_rotate_y(&t->parts[TANK_PART_BODY].matrix, -fix_atan2(v.x, v.z));
  t->kv.world.matrix.m[0] = t->parts[TANK_PART_BODY].matrix.m[0];
  // Copies the first nine entries (the rotation) from the body matrix into the world matrix.
  for (int i = 0; i < 9; i++) t->kv.world.matrix.m[i] = t->parts[TANK_PART_BODY].matrix.m[i];
}

// The profile can be shared by every tank of the same model number, so the scaled rails speed is
// written in only for this tank's move_on_rails call and is put back straight after. nearest 1
// uses the accel factors, 2 the slow ones.
void rails_debunch(sAITankData *a) {
  if (!a->profile) return;
  int32_t &s = a->profile->on_rails_speed[slot()];
  const int32_t saved = s;
  if (a->nearest == 1)
    s = wrap::sar(wrap::mul(s, aitank_params.debunch_accel_mul),
                  wrap::shift_count(aitank_params.debunch_accel_shf));
  else if (a->nearest == 2)
    s = wrap::sar(wrap::mul(s, aitank_params.debunch_slow_mul),
                  wrap::shift_count(aitank_params.debunch_slow_shf));
  move_on_rails(a);
  s = saved;
}

// nearest comes from aitank_find_nearest_tank; 0 means no AI tank was close.
void rails_aim(sAITankData *a) {
  if (a->nearest)
    rails_debunch(a);
  else
    move_on_rails(a);
}

// Back from rails: both successors are reset and the turret is centred. The physics position and
// the look-ahead point take the world position, and steering resumes from the rails waypoint. The
// world rotation is taken from the body matrix while its translation is kept.
void leave_rails(sAITankData *a) {
  sTank *t = &a->tank;
  a->flags &= ~(AITANK_ON_RAILS | AITANK_RAILS_MODE);
  a->rails_successor = a->steer_successor = 0;
  t->turret_angle = 0;
  t->phys_pos = {t->kv.world.base.x, t->kv.world.base.y, t->kv.world.base.z};
  t->parts[TANK_PART_BODY].position = t->phys_pos;
  a->look_ahead_point = t->phys_pos;
  a->steer_waypoint = a->rails_waypoint;
  const sVector trans = t->kv.world.matrix.trans;
  t->kv.world.matrix = t->parts[TANK_PART_BODY].matrix;
  t->kv.world.matrix.trans = trans;
}

void wake_mine(sAITankData *a, uint32_t id) {
  sTank *t = &a->tank;
  // The draw is made before the frame check, so it is used up even in the first 500 frames.
  const uint32_t r = game_random16();
  if (clock_frame_count < 500) return;
  if (r % mine_chance[cls()] != 0 || t->last_shot_kind == 1) return;
  if (t->recoil != 0) return;
  // On course 6, a second draw with bit 0x10 set skips the drop, but last_shot_kind is still set
  // to 1, so this tank's next wake drops no mine either.
  if (!(course_index == 6 && (game_random() & 0x10))) drop_mine(id, 1, (r & 7) == 0 && cls() != 0);
  t->last_shot_kind = 1;
}

// There are three zones by distance from the camera. Within the 8320 box the tank gets full
// physics. Within the 19200 box it runs with physics off but stays off rails. Beyond that it rides
// on rails.
void update_activity(sAITankData *a, uint32_t id) {
  sTank *t = &a->tank;
  const sVector p{t->kv.world.base.x, t->kv.world.base.y, t->kv.world.base.z};
  if (fix_in_camera_box_xz(&p, 0, 8320)) {
    if (!t->physics_on) {
      // Only in TV camera mode can a tank jump straight from rails to full physics here; otherwise
      // it has already left rails in the middle zone.
      if (tv_camera_mode && (a->flags & AITANK_ON_RAILS)) leave_rails(a);
      t->physics_on = 1;
      wake_mine(a, id);
      tank_place_parts(t);
      a->flags |= AITANK_WOKE;
    }
    a->flags &= ~AITANK_ON_RAILS;
    return;
  }
  t->physics_on = 0;
  if (fix_in_camera_box_xz(&p, 0, 19200)) {
    if (a->flags & AITANK_RAILS_MODE) {
      leave_rails(a);
      wake_mine(a, id);
    } else if (a->flags & AITANK_WOKE) {
      // AITANK_WOKE makes this happen once per exit from the inner box: loops and the shield sound
      // stop, and outside demo mode the powerup is lost.
      a->flags &= ~AITANK_WOKE;
      gsound_stop_shield(id);
      gsound_stop_tank_loops(id);
      if (!demo_mode) t->weapon = POWERUP_NONE;
    }
    return;
  }
  a->flags |= AITANK_ON_RAILS;
  // On the first frame on rails, the rails route takes over from the steering route and aims at
  // once.
  if (!(a->flags & AITANK_RAILS_MODE)) {
    a->rails_waypoint = a->steer_waypoint;
    a->flags |= AITANK_RAILS_MODE;
    a->rails_successor = a->steer_successor = 0;
    rails_aim(a);
  }
  // Rails tanks lose turbo, warp (restoring the saved side grip) and shield.
  t->turbo_on = 0;
  if (t->warp_ms) {
    t->warp_ms = 0;
    t->sidegrip_fraction = t->saved_sidegrip;
    stop_warp_effect(t->warp_slot);
    t->warp_slot = -1;
  }
  if (t->shield_strength > 0) t->shield_strength = 0, t->ufo_held = 0;
  t->turbo_boost = t->turbo_ms = t->turbo_power = 0;
}

// The demo tank always accelerates. Otherwise the tank brakes when it is inside the next gate's
// braking_range faster than that gate's max_speed. Else it accelerates up to the profile speed
// (less 50000 in demo, slowed by catch_up) and coasts above it, unless it has turbo or is the
// takeover tank. gate_distance is the value steer left on the previous frame.
void throttle(sAITankData *a) {
  sTank *t = &a->tank;
  const sAIProfile *pr = a->profile;
  const uint32_t g = successor(a->rails_waypoint, a->rails_successor);
  const sWayPoint *gw = waypoint_data(g);
  const int32_t fwd = forward_speed(t);
  if (t == tank_data(demo_tank) && demo_mode) {
    t->brake = 0;
    t->throttle = pr ? pr->accel : 0;
  } else if (gw && a->gate_distance < gw->braking_range && fwd > gw->max_speed) {
    t->throttle = 0;
    t->brake = pr ? pr->braking_power : 0;
  } else {
    int32_t v = pr ? pr->max_speed[slot()] : 0;
    if (demo_mode) v -= 50000;
    v = catch_up(t, v);
    if (fwd > v && t->turbo_ms <= 0 && !t->takeover) {
      t->throttle = 0;
    } else {
      t->throttle = pr ? pr->accel : 0;
      // A tank with physics off gets its throttle scaled by the class's crap_dmodel factors.
      if (!t->physics_on)
        t->throttle = wrap::sar(wrap::mul(t->throttle, aitank_params.crap_dmodel_mul[cls()]),
                                wrap::shift_count(aitank_params.crap_dmodel_shf[cls()]));
    }
    t->brake = 0;
  }
  const int32_t dt = tank_dt();
  // Distance covered is summed as forward speed times dt >> 14. Every 1500 ms, a total under 3072
  // marks the tank stuck. A negative stuck_ms, as set by unstick and aitank_blast, delays the next
  // check.
  a->stuck_distance = wrap::add(a->stuck_distance, wrap::sar(wrap::mul(fwd, dt), 14));
  a->stuck_ms += dt;
  if (a->stuck_ms > 1500) {
    if (iabs(a->stuck_distance) < 3072) a->flags |= AITANK_STUCK;
    a->stuck_ms = a->stuck_distance = 0;
  }
}

// Scans bands from the last to the first and scales a by the first band whose range is below
// |value|. With ranges rising by index, the largest range under |value| wins. If no band matches,
// steer, the current value, is returned unchanged.
int32_t band_search(const sSteerBand *bands, int n, int32_t value, int32_t steer, int32_t a) {
  for (int i = n - 1; i >= 0; i--)
    if (bands[i].range < iabs(value))
      return wrap::sar(wrap::mul(a, bands[i].mul), wrap::shift_count(bands[i].shf));
  return steer;
}

void steer(sAITankData *a) {
  sTank *t = &a->tank;
  const int32_t la = a->profile ? a->profile->look_ahead : 0;
  // The look-ahead point is the position plus velocity times look_ahead >> 14, and it is kept up
  // to date even while stuck.
  a->look_ahead_point = {position(t).x + wrap::sar(wrap::mul(t->kv.velocity.x, la), 14),
                         position(t).y + wrap::sar(wrap::mul(t->kv.velocity.y, la), 14),
                         position(t).z + wrap::sar(wrap::mul(t->kv.velocity.z, la), 14)};
  if (a->flags & AITANK_STUCK) return;
  const uint32_t gid = successor(a->steer_waypoint, a->steer_successor);
  const sWayPoint *g = waypoint_data(gid);
  if (!g || !a->profile) return;
  const sAIProfile &pr = *a->profile;
  const sMatrix &gm = g->kv.world.matrix;
  sVector rel{wrap::sub(a->look_ahead_point.x, g->kv.world.base.x), 0,
              wrap::sub(a->look_ahead_point.z, g->kv.world.base.z)};
  // rel is the look-ahead point in the gate's frame, flattened, so its z is the distance along the
  // gate's axis and its x is the offset across it.
  fix_mat_tmul_vec(&rel, &rel, &gm);
  rel.y = 0;
  a->gate_distance = waypoint_approx_length(&rel);
  // The velocity is divided by 64 and then turned into the gate's frame.
  sVector u{t->kv.velocity.x >> 6, 0, t->kv.velocity.z >> 6};
  fix_mat_tmul_vec(&u, &u, &gm);
  // o is where the look-ahead point's path along the velocity crosses the gate line: rel.x -
  // u.x*rel.z/u.z. For rel (100, 200) and u (1, 4) that is 100 - 50 = 50. With no motion along the
  // gate's axis, rel.x is used.
  const int32_t o = u.z ? wrap::sub(rel.x, static_cast<int32_t>(int64_t{u.x} * rel.z / u.z)) : rel.x;
  // A tank that will cross the gate already aims at the gate after it.
  if (t->physics_on && iabs(o) <= g->gate_size) {
    const uint32_t nid = successor(gid, choose_successor(t, gid));
    if (!nid) return;
    sVector np = wp_pos(nid);
    sVector d{wrap::sub(np.x, a->look_ahead_point.x), 0, wrap::sub(np.z, a->look_ahead_point.z)};
    fix_mat_tmul_vec(&d, &d, &t->kv.world.matrix);
    while (iabs(d.x) >= 0x8000 || iabs(d.z) >= 0x8000) d.x /= 2, d.z /= 2;
    const int32_t ang = fix_atan2(d.x, d.z);
    t->steer = band_search(pr.igstrrange_fac, 4, a->gate_distance, t->steer, ang);
    return;
  }
  // Otherwise the tank aims at the edge of the gate on the side of o, and at half that offset with
  // full physics. With gate_size 2000 and o > 0, a full-physics tank aims 1000 across and a
  // simplified one 2000; o of 0 takes the negative side.
  int32_t lateral = o > 0 ? g->gate_size : -g->gate_size;
  if (t->physics_on) lateral /= 2;
  sVector off{lateral, 0, 0};
  fix_mat_mul_vec(&off, &off, &gm);
  sVector d{wrap::sub(wrap::add(g->kv.world.base.x, off.x), a->look_ahead_point.x), 0,
            wrap::sub(wrap::add(g->kv.world.base.z, off.z), a->look_ahead_point.z)};
  fix_mat_tmul_vec(&d, &d, &t->kv.world.matrix);
  while (iabs(d.x) >= 0x8000 || iabs(d.z) >= 0x8000) d.x /= 2, d.z /= 2;
  const int32_t ang = fix_atan2(d.x, d.z);
  int32_t s = band_search(pr.steerrange_fac, 4, a->gate_distance, t->steer, ang);
  // The range-band steer is then scaled again by the band of the forward speed.
  for (int i = 8; i >= 0; i--)
    if (pr.steerspeed_fac[i].range < iabs(forward_speed(t))) {
      s = wrap::sar(wrap::mul(s, pr.steerspeed_fac[i].mul), wrap::shift_count(pr.steerspeed_fac[i].shf));
      break;
    }
  t->steer = s;
}

// The phases are timed against rt = reverse_time. Up to 5/8 rt the tank reverses, steering at the
// rails waypoint mirrored through itself (2p - w). It reverses until rt, then drives forward until
// 2rt, in both cases steering at the next rails gate. With rt 1600 that is 0-1000 ms, 1000-1600 ms
// and 1600-3200 ms.
void unstick(sAITankData *a) {
  sTank *t = &a->tank;
  const int32_t rt = aitank_params.reverse_time;
  a->recovery_ms += tank_dt();
  if (a->recovery_ms < 5 * rt / 8) {
    t->throttle = -0xFFFF;
    const sVector w = wp_pos(a->rails_waypoint);
    const sVector away{wrap::sub(wrap::mul(2, position(t).x), w.x), 0,
                       wrap::sub(wrap::mul(2, position(t).z), w.z)};
    // Multiplied by 16 for a sharp turn; aitank_tick clamps it to ±0xFFFF.
    t->steer = 16 * angle_to(t, &away);
    return;
  }
  t->throttle = a->recovery_ms < rt ? -0x10000 : 0x10000;
  const sVector g = wp_pos(successor(a->rails_waypoint, a->rails_successor));
  t->steer = 16 * angle_to(t, &g);
  if (a->recovery_ms > 2 * rt) {
    a->recovery_ms = 0;
    a->flags &= ~AITANK_STUCK;
    a->stuck_distance = 0;
    // -3500 gives 5000 ms before the next stuck check instead of 1500.
    a->stuck_ms = -3500;
  }
}

// Runs after throttle, steer and weapons, so it overrides their throttle. With a tank close by
// (nearest 1) it accelerates fully only while under the accel-scaled max speed. With nearest 2 it
// cuts the throttle above the slow-scaled speed.
void debunch(sAITankData *a) {
  sTank *t = &a->tank;
  if (!a->profile) return;
  const int32_t v = a->profile->max_speed[slot()];
  if (a->nearest == 1) {
    const int32_t lim = wrap::sar(wrap::mul(v, aitank_params.debunch_accel_mul),
                                  wrap::shift_count(aitank_params.debunch_accel_shf));
    t->throttle = forward_speed(t) < lim ? 0xFFFF : 0;
  } else if (a->nearest == 2) {
    const int32_t lim = wrap::sar(wrap::mul(v, aitank_params.debunch_slow_mul),
                                  wrap::shift_count(aitank_params.debunch_slow_shf));
    if (forward_speed(t) > lim) t->throttle = 0;
  }
}

// For the demo tank, each object on lap_list that is outside the 19200 camera box is shown or
// hidden by the lap it names.
void demo_lap_objects(sTank *t) {
  if (!lap_list) return;
  for (sListNode *n = lap_list->next; n != lap_list; n = n->next) {
    const uint32_t o = static_cast<uint32_t>(n->data);
    const sGenObstData *g = genobst_data(o);
    if (!g) continue;
    const sVector p{g->kv.world.base.x, g->kv.world.base.y, g->kv.world.base.z};
    if (fix_in_camera_box_xz(&p, 0, 19200)) continue;
    if (g->lap_to_add == t->laps_done)
      msg_send(o, MSG_SHOW);
    else if (g->lap_to_remove == t->laps_done)
      msg_send(o, MSG_HIDE);
  }
}

// Three waypoint trackers move on their own. The steering waypoint moves when the look-ahead point
// passes a gate (off rails only). current_waypoint moves when the tank itself passes, and counts
// laps. The rails waypoint moves when the tank passes the rails gate, and re-aims a rails tank.
void follow_route(sAITankData *a, uint32_t id) {
  sTank *t = &a->tank;
  int lap = 0;
  if (!(a->flags & AITANK_ON_RAILS)) {
    const uint32_t s =
        waypoint_point_passed_gate(&a->look_ahead_point, a->steer_waypoint, a->steer_successor, &lap);
    if (s) {
      a->steer_waypoint = s;
      a->steer_successor = choose_successor(t, s);
    }
  }
  const uint32_t w = waypoint_passed_gate(id, t->current_waypoint, 0, &lap);
  if (w) {
    t->current_waypoint = w;
    t->waypoints_passed++;
    if (lap) {
      // The HUD hears of a lap only while laps_done matches laps_recorded; in every case laps_done
      // stops at 3.
      if (t->laps_done == t->laps_recorded) {
        if (t->laps_done < 3) t->laps_done++;
        hud_finished_lap(id);
        if (demo_mode && id == demo_tank) demo_lap_objects(t);
      } else if (t->laps_done < 3) {
        t->laps_done++;
      }
    }
  }
  int x = 0;
  const uint32_t r = waypoint_passed_gate(id, a->rails_waypoint, a->rails_successor, &x);
  if (r) {
    a->rails_waypoint = r;
    a->rails_successor = choose_successor(t, r);
    if (a->flags & AITANK_ON_RAILS) rails_aim(a);
  }
  // Recomputed each frame; aitank_tick ranks places by this value.
  t->progress = race_progress(t->kv.world.base.x, t->kv.world.base.z, t->current_waypoint, t->laps_done);
}

void warn_player() {
  if (demo_mode || !player_tanks[0]) return;
  sTank *p = tank_data(player_tanks[0]);
  // The warning flag is set through the player tank's data layout; a takeover player gets none.
  if (p && !p->takeover) reinterpret_cast<sPlyrTankData *>(p)->warning = 1;
}

// For example, min 500 and range 300 give 500..799; a range of 0 or less gives min.
int32_t view_draw(int32_t min, int32_t range) {
  return min + (range > 0 ? static_cast<int32_t>(game_random16() % range) : 0);
}

void ai_fire(sAITankData *a, uint32_t id) {
  sTank *t = &a->tank;
  a->aim_ms = a->warn_ms = 0;
  const uint32_t r = game_random16();
  // The sign comes from bit 0 of the same draw, so odd table entries are always negated and even
  // ones never.
  a->aim_offset = aitank_params.shell_miss_error[cls()][r % 8];
  if (r & 1) a->aim_offset = -a->aim_offset;
  const sAIProfile *pr = a->profile;
  if (pr) {
    const sTank *p1 = player_tanks[0] ? tank_data(player_tanks[0]) : nullptr;
    // The next wait before firing: the demo tank uses the front window. A tank behind player 1
    // uses the behind window. Any other uses the front window plus 1000 ms on course 6.
    if (id == demo_tank)
      a->view_time = view_draw(pr->turret_view_time_min, a->view_range);
    else if (p1 && t->progress < p1->progress)
      a->view_time = view_draw(pr->turr_viewtime_min_behind, a->view_range_behind);
    else
      a->view_time = view_draw(pr->turret_view_time_min, a->view_range) + (course_index == 6 ? 1000 : 0);
  }
  tank_fire(id, 0, 0);
}

// The turret turns toward the bearing plus offset by at most turret_speed per call. While it
// points off the bearing by turret_view_angle or more, aim time drains. Otherwise aim time builds,
// and once it passes view_time the tank may fire, if it is within offset plus turret_error_angle
// and the cooldown is over.
void aim_at_target(sAITankData *a, uint32_t id, int32_t offset) {
  sTank *t = &a->tank;
  const sTank *target = tank_data(a->target);
  if (!target || !a->profile) return;
  const sAIProfile &pr = *a->profile;
  const int32_t dt = tank_dt();
  const int32_t b = angle_to(t, &target->phys_pos);
  // The int16 casts wrap angles: 30000 + 5000 becomes -30536.
  const int32_t goal = static_cast<int16_t>(b + offset);
  const int32_t diff = static_cast<int16_t>(goal - t->turret_angle);
  const int32_t step = std::min(iabs(diff), iabs(pr.turret_speed));
  t->turret_angle = static_cast<int16_t>(t->turret_angle + (diff < 0 ? -step : step));
  t->turret_moving = step != 0;
  int32_t n = static_cast<int16_t>(t->turret_angle - b);
  // Keeps n away from -32768 before iabs.
  n = std::clamp(n, -32759, 32760);
  if (iabs(n) >= pr.turret_view_angle) {
    a->aim_ms = std::max(0, a->aim_ms - dt);
    a->warn_ms = 0;
    return;
  }
  a->aim_ms += dt;
  if (a->aim_ms <= a->view_time) return;
  if (iabs(n) >= iabs(offset) + pr.turret_error_angle || t->fire_cooldown > 0) {
    a->warn_ms = 0;
    return;
  }
  // w says whether player 1 is warned first. That happens when player 1 is the target and either
  // the turret has no powerup and player 1 sits in a strip 2048 wide and 40960 ahead of it, or the
  // turret holds a homer or conc.
  bool w = false;
  if (a->target == player_tanks[0]) {
    if (t->weapon == POWERUP_NONE) {
      sVector rel{wrap::sub(target->phys_pos.x, t->phys_pos.x), 0,
                  wrap::sub(target->phys_pos.z, t->phys_pos.z)};
      fix_mat_tmul_vec(&rel, &rel, &t->parts[TANK_PART_TURRET].matrix);
      w = iabs(rel.x) < 2048 && rel.z > 0 && rel.z < 40960;
    } else {
      w = t->weapon == POWERUP_HOMER || t->weapon == POWERUP_CONC;
    }
  }
  // With no warning running and none needed, it fires at once. Otherwise warn_ms counts up, the
  // player is warned each frame, and the shot comes after turret_warn_time.
  if (a->warn_ms == 0 && !w) {
    ai_fire(a, id);
    return;
  }
  if (a->warn_ms == 0 || w) {
    a->warn_ms += dt;
    if (a->warn_ms > pr.turret_warn_time)
      ai_fire(a, id);
    else
      warn_player();
  }
}

// Box half-sizes for picking a target; aim uses the same figures for keeping one.
int32_t weapon_range(int weapon) {
  switch (weapon) {
    case POWERUP_NONE:
    case POWERUP_UFO:
    case POWERUP_WARP: return 40960;
    case POWERUP_HOMER: return 71680;
    case POWERUP_CONC: return 61440;
    default: return 51200;
  }
}

// Any tank but this one, except AI tanks riding on rails.
bool target_candidate(const sTank *self, uint32_t other) {
  if (!other) return false;
  const sTank *o = tank_data(other);
  if (!o || o == self) return false;
  if (object_class(other) == aitank_class &&
      (static_cast<const sAITankData *>(object_data(other))->flags & AITANK_ON_RAILS))
    return false;
  return true;
}

// Takes the closest candidate inside the weapon's box by 2D distance, AI tanks first, then
// players. On equal distances the first found is kept, and with none in range the target is 0.
void pick_target(sAITankData *a) {
  sTank *t = &a->tank;
  const int32_t range = weapon_range(t->weapon);
  int32_t best = INT32_MAX;
  a->target = 0;
  auto consider = [&](uint32_t o) {
    if (!target_candidate(t, o)) return;
    const sTank *ot = tank_data(o);
    if (!fix_in_box_xz(&ot->phys_pos, &t->phys_pos, range)) return;
    const int32_t d =
        fix_dist_2d(wrap::sub(ot->phys_pos.x, t->phys_pos.x), wrap::sub(ot->phys_pos.z, t->phys_pos.z));
    if (d < best) best = d, a->target = o;
  };
  for (uint32_t o : ai_tanks) consider(o);
  for (uint32_t o : player_tanks) consider(o);
}

void aim(sAITankData *a, uint32_t id) {
  sTank *t = &a->tank;
  const sAIProfile *pr = a->profile;
  if (!pr) return;
  if (a->awareness < pr->awareness_threshold) {
    a->target = 0;
    return;
  }
  // With no target yet, the turret swings back toward 0 by turret_speed while a new target is
  // sought.
  if (!a->target) {
    pick_target(a);
    const int32_t step = std::min(iabs(t->turret_angle), iabs(pr->turret_speed));
    t->turret_angle = static_cast<int16_t>(t->turret_angle + (t->turret_angle > 0 ? -step : step));
    return;
  }
  const sTank *target = tank_data(a->target);
  int32_t range = 0, offset = 0;
  switch (t->weapon) {
    case POWERUP_NONE:
    case POWERUP_UFO:
    case POWERUP_WARP: range = 40960, offset = a->aim_offset; break;
    // Homer and conc aim at fixed offsets rather than the drawn miss.
    case POWERUP_HOMER: range = 71680, offset = 3640; break;
    case POWERUP_CONC: range = 61440, offset = 5460; break;
    // Other weapons keep their target but do not aim.
    default: return;
  }
  if (!target || !fix_in_box_xz(&target->phys_pos, &t->phys_pos, range)) {
    a->target = 0;
    return;
  }
  aim_at_target(a, id, offset);
}

void update_awareness(sAITankData *a, uint32_t id) {
  sTank *t = &a->tank;
  const sAIProfile *pr = a->profile;
  // Runs only on frames where bit 2 of id ^ frame is clear, so 4 frames in 8, staggered by id.
  if (!pr || ((id ^ static_cast<uint32_t>(clock_frame_count)) & 4) != 0) return;
  const int32_t range = pr->awareness_inrange;
  const int32_t dt = tank_dt();
  bool any = false;
  auto consider = [&](uint32_t o) {
    if (!target_candidate(t, o) || range <= 0) return;
    const sTank *ot = tank_data(o);
    if (!fix_in_box_xz(&ot->phys_pos, &t->phys_pos, range)) return;
    any = true;
    const int32_t d = std::min(range, fix_dist_2d(wrap::sub(ot->phys_pos.x, t->phys_pos.x),
                                                  wrap::sub(ot->phys_pos.z, t->phys_pos.z)));
    int32_t gain = pr->awareness_max_mul * 4;
    const int32_t ahead =
        wrap::dot(t->kv.world.matrix.m[6], 0, t->kv.world.matrix.m[8],
                  wrap::sub(t->phys_pos.x, ot->phys_pos.x), 0, wrap::sub(t->phys_pos.z, ot->phys_pos.z));
    // When the dot product of the world matrix's entries 6 and 8 with self-minus-other is
    // negative, the gain is scaled by the infront factors.
    if (ahead < 0) gain = wrap::sar(wrap::mul(gain, pr->infront_mul), wrap::shift_count(pr->infront_shf));
    // Each tank in range adds gain times dt scaled by closeness, capped at the threshold. With
    // range 10240, d 2560 and dt 20, the factor is 7680*20/10240 = 15.
    a->awareness = std::min(
        pr->awareness_threshold,
        wrap::add(a->awareness, wrap::mul(gain, static_cast<int32_t>(int64_t{range - d} * dt / range))));
  };
  for (uint32_t o : ai_tanks) consider(o);
  for (uint32_t o : player_tanks) consider(o);
  // With no tank in range, awareness falls by awareness_lower_mul*dt*4, down to 0.
  if (!any) a->awareness = std::max(0, a->awareness - pr->awareness_lower_mul * dt * 4);
}

// While warn_ms is 0, holding time builds only while not busy steering. After 5000 ms, or at once
// when busy, warn_ms starts at dt. Then each call warns the player, and the weapon fires after
// turret_warn_time.
void mine_drop(sAITankData *a, uint32_t id) {
  const int32_t dt = tank_dt();
  const bool busy = a->flags & AITANK_BUSY_STEERING;
  if (a->warn_ms == 0) {
    if (!busy) {
      a->mine_hold_ms += dt;
      if (a->mine_hold_ms <= 5000) return;
    }
    a->warn_ms = dt;
    return;
  }
  a->warn_ms += dt;
  warn_player();
  if (a->profile && a->warn_ms > a->profile->turret_warn_time) ai_fire(a, id);
}

void shield_check(sAITankData *a, uint32_t id) {
  // Fires the shield at 7/8 of the threshold: 8000 gives 7000.
  if (a->profile && a->awareness >= a->profile->awareness_threshold * 7 / 8) ai_fire(a, id);
}

void weapons(sAITankData *a, uint32_t id) {
  sTank *t = &a->tank;
  // The demo tank never counts as busy steering.
  const bool busy = a->profile && iabs(t->steer) > a->profile->busy_steering_thresh && id != demo_tank;
  if (busy)
    a->flags |= AITANK_BUSY_STEERING;
  else
    a->flags &= ~AITANK_BUSY_STEERING;
  update_awareness(a, id);
  switch (t->weapon) {
    case POWERUP_MINE:
    case POWERUP_EMINE: mine_drop(a, id); break;
    case POWERUP_TURBO: ai_fire(a, id); break;
    case POWERUP_SHIELD: shield_check(a, id); break;
    default: aim(a, id); break;
  }
}

void apply_profile_overrides(sAITankData *a) {
  sTank *t = &a->tank;
  const sAIProfile *p = a->profile;
  if (!p) return;
  // Zero values keep the tank file's figures, and a non-zero side grip pair also brings the
  // pressure pair.
  if (p->sidegrip_fract.mul || p->sidegrip_fract.shf) {
    t->sidegrip_fraction = p->sidegrip_fract;
    t->pressure_fraction = p->pressure_fract;
  }
  if (p->init_weight) t->initial_weight = p->init_weight;
  if (p->init_pressure) t->initial_pressure = p->init_pressure;
}

void route_setup(sAITankData *a) {
  sTank *t = &a->tank;
  a->steer_waypoint = a->rails_waypoint = t->current_waypoint;
  a->look_ahead_point = t->phys_pos;
  if (a->profile) {
    a->view_range = a->profile->turret_view_time_max - a->profile->turret_view_time_min;
    a->view_range_behind = a->profile->turr_viewtime_max_behind - a->profile->turr_viewtime_min_behind;
    a->view_time = view_draw(a->profile->turret_view_time_min, a->view_range);
  }
  // Only the size of the miss is drawn here; its sign is drawn when the tank fires.
  a->aim_offset = aitank_params.shell_miss_error[cls()][game_random16() % 8];
}

int aitank_tick(uint32_t id, intptr_t, intptr_t) {
  sAITankData *a = ai(id);
  if (!a) return static_cast<int>(id);
  sTank *t = &a->tank;
  const int32_t dt = tank_dt();
  const bool is_demo = demo_mode && id == demo_tank;
  const bool first_step = !t->stepped;
  // A demo tank that has finished 3 laps ends the race, starts the finish camera once, and brakes
  // while its speed is 1000 or more.
  if (is_demo && t->laps_done >= 3) {
    race_running = 0;
    if (t->racing) {
      fincam_start(id, 0);
      t->racing = 0;
    }
    t->brake = iabs(forward_speed(t)) >= 1000 ? 0xFFFF : 0;
    t->throttle = 0;
    t->steer = 0;
  }
  auto activity = [&]() {
    if (id == demo_tank && demo_mode) {
      t->physics_on = 1;
      a->flags = (a->flags & ~AITANK_ON_RAILS) | AITANK_WOKE;
    } else {
      update_activity(a, id);
    }
  };
  if (t->racing) {
    int place = 1;
    // Place is 1 plus the number of race tanks with more progress, so tanks with equal progress
    // share a place.
    for (uint32_t o : race_tanks)
      if (o && o != id)
        if (const sTank *ot = tank_data(o))
          if (ot->progress > t->progress) place++;
    t->place = static_cast<uint8_t>(place);
    activity();
    if (a->flags & AITANK_ON_RAILS) {
      // On rails the position moves by velocity times dt >> 14.
      t->kv.world.base.x = wrap::add(t->kv.world.base.x, wrap::sar(wrap::mul(t->kv.velocity.x, dt), 14));
      t->kv.world.base.y = wrap::add(t->kv.world.base.y, wrap::sar(wrap::mul(t->kv.velocity.y, dt), 14));
      t->kv.world.base.z = wrap::add(t->kv.world.base.z, wrap::sar(wrap::mul(t->kv.velocity.z, dt), 14));
      t->phys_pos = {t->kv.world.base.x, t->kv.world.base.y, t->kv.world.base.z};
    } else {
      super_call(tank_class, id);
      t->contact_sound = 0;
      if (a->flags & AITANK_STUCK) {
        unstick(a);
      } else if (a->pause_ms != 0) {
        t->throttle = 0;
        a->pause_ms = std::max(0, a->pause_ms - dt);
      } else {
        throttle(a);
        steer(a);
        // Tested before the clamp below, so 180000 can be exceeded. Past 50 ms of it, throttle is
        // cut and the tank brakes.
        if (iabs(t->steer) > 180000) {
          a->oversteer_ms += dt;
          if (a->oversteer_ms > 50) t->throttle = 0, t->brake = 10000;
        } else {
          a->oversteer_ms = 0;
        }
      }
      // Only a full-physics tank that is not the takeover tank uses weapons.
      if (!t->takeover && t->physics_on) weapons(a, id);
      t->throttle = clamp32(t->throttle, -0xFFFF, 0xFFFF);
      t->brake = clamp32(t->brake, 0, 0xFFFF);
      t->steer = clamp32(t->steer, -0xFFFF, 0xFFFF);
      // Above 5000 the contact sound is flagged and the meter drops by a random 0..4095; otherwise
      // it drains by dt/4, and it never goes below 0.
      if (t->contact_meter > 5000) {
        t->contact_sound = 1;
        t->contact_meter -= game_random16() & 0xFFF;
      } else {
        t->contact_meter -= dt / 4;
      }
      t->contact_meter = std::max(0, t->contact_meter);
    }
    // Off rails, debunch runs every frame. On rails it runs once after each
    // aitank_find_nearest_tank, which sets AITANK_NEAREST_DONE.
    if (!(a->flags & AITANK_ON_RAILS)) {
      debunch(a);
    } else if (a->flags & AITANK_NEAREST_DONE) {
      rails_debunch(a);
      a->flags &= ~AITANK_NEAREST_DONE;
    }
    follow_route(a, id);
  } else {
    activity();
    if (!(a->flags & AITANK_ON_RAILS)) super_call(tank_class, id);
  }
  // The player tank's weather rule, for view 0 with the demo tank's progress.
  if (is_demo) plyrtank_weather_step(t, id, first_step, 0);
  if (t->electrified_ms > 0) {
    // While electrified the turret spins by turret_speed*dt >> 6, and the speed is damped each
    // frame.
    t->turret_angle = static_cast<int16_t>(t->turret_angle + ((t->turret_speed * dt) >> 6));
    fix_damp(&t->turret_speed, TURRET_DAMP);
  }
  tank_sound_update(id);
  return static_cast<int>(id);
}

int aitank_init(uint32_t id, intptr_t, intptr_t) {
  super_call(tank_class, id);
  if (sAITankData *a = ai(id)) {
    a->tank.is_player = 0;
    a->flags |= AITANK_WOKE;
  }
  return static_cast<int>(id);
}

// Makes up to 100 draws, each reading the row for the models created so far. The first model whose
// threshold is above the draw takes its free copy; if both copies are taken, it draws again.
// Failing that, it takes the first free copy in order, and with none free, model 3 copy 1.
void pick_model(int *number, int *copy) {
  int chosen = -1;
  for (int draw = 0; draw < 100 && chosen < 0; draw++) {
    const int r = race_random() % 100;
    const int row = std::clamp(ai_models_created, 0, 6);
    for (int m = 0; m < 4; m++)
      if (ai_model_table[cls()][row][m] > r) {
        if (!ai_model_slots[m][0])
          chosen = m, *copy = 0;
        else if (!ai_model_slots[m][1])
          chosen = m, *copy = 1;
        break;
      }
  }
  if (chosen < 0)
    for (int m = 0; m < 4 && chosen < 0; m++)
      for (int k = 0; k < 2; k++)
        if (!ai_model_slots[m][k]) {
          chosen = m, *copy = k;
          break;
        }
  if (chosen < 0) chosen = 3, *copy = 1;  // every copy taken: the last model again
  ai_model_slots[chosen][*copy] = 1;
  *number = 5 * cls() + chosen + 1;
  ai_models_created++;
}

int aitank_read_params(uint32_t id, intptr_t block, intptr_t) {
  super_call1(tank_class, id, block);
  sAITankData *a = ai(id);
  if (!a) return 0;
  // Six AI tanks at most; a seventh stops the game.
  if (ai_tank_count >= 7) fatal_error("Too many AI tanks");
  int n = 1, k = 0;
  pick_model(&n, &k);
  a->tank.tank_number = static_cast<uint8_t>(n);
  a->tank.ai_model = static_cast<uint8_t>(k);
  char name[32];
  std::snprintf(name, sizeof name, "tank%d.dat", n);
  // The model's tank file is loaded before the profile and route are set up.
  msg_send1(id, MSG_LOAD_TANK, msg_arg(name));
  a->profile = &ai_profiles[std::clamp(n - 1, 0, AI_PROFILE_COUNT - 1)];
  ai_tanks[ai_tank_count++] = id;
  apply_profile_overrides(a);
  route_setup(a);
  return 0;
}

int aitank_draw(uint32_t id, intptr_t, intptr_t) {
  sAITankData *a = ai(id);
  if (!a || (a->flags & AITANK_ON_RAILS)) return static_cast<int>(id);
  return tank_draw(id, 0, 0);
}

int aitank_shell_hit(uint32_t id, intptr_t hit, intptr_t) {
  super_call1(tank_class, id, hit);
  if (sAITankData *a = ai(id); a && a->profile) {
    // Also handles MSG_WARPER_HIT. The confusion pause is set, and half of it is added to the
    // contact meter.
    a->pause_ms = a->profile->confusion_time_shell;
    a->tank.contact_meter += a->pause_ms / 2;
  }
  return static_cast<int>(id);
}

int aitank_homer_hit(uint32_t id, intptr_t hit, intptr_t) {
  if (sAITankData *a = ai(id); a && a->profile) {
    a->pause_ms = a->profile->confusion_time_homer;
    a->tank.contact_meter += a->pause_ms / 2;
  }
  msg_send1(id, MSG_SHELL_HIT, hit);
  return static_cast<int>(id);
}

int aitank_blast(uint32_t id, intptr_t point, intptr_t kind) {
  super_call2(tank_class, id, point, kind);
  if (sAITankData *a = ai(id); a && a->profile) {
    // Kind 4 halves the confusion time. A stuck_ms of -3000 keeps a blast from counting as being
    // stuck.
    a->pause_ms = kind == 4 ? a->profile->confusion_time_conc / 2 : a->profile->confusion_time_conc;
    a->stuck_ms = -3000;
    a->tank.contact_meter += a->pause_ms / 2;
  }
  return static_cast<int>(id);
}

}  // namespace

void aitank_pick_model(int *number, int *copy) { pick_model(number, copy); }
// Each of these entry points does nothing for an id without AI data.
void aitank_update_activity(uint32_t id) {
  if (sAITankData *a = ai(id)) update_activity(a, id);
}
void aitank_throttle(uint32_t id) {
  if (sAITankData *a = ai(id)) throttle(a);
}
void aitank_unstick(uint32_t id) {
  if (sAITankData *a = ai(id)) unstick(a);
}

void register_aitank_class() {
  aitank_class = class_create_game("AITank", static_cast<int32_t>(sizeof(sAITankData)), tank_class);
  class_add_method(aitank_class, MSG_UPDATE, 1, aitank_tick);
  class_add_method(aitank_class, MSG_INIT, 1, aitank_init);
  class_add_method(aitank_class, MSG_PARAMS, 2, aitank_read_params);
  class_add_method(aitank_class, MSG_DRAW, 1, aitank_draw);
  class_add_method(aitank_class, MSG_SHELL_HIT, 2, aitank_shell_hit);
  class_add_method(aitank_class, MSG_HOMER_HIT, 2, aitank_homer_hit);
  class_add_method(aitank_class, MSG_BLAST, 3, aitank_blast);
  class_add_method(aitank_class, MSG_WARPER_HIT, 2, aitank_shell_hit);
  // Zeroes every profile, so profiles must be loaded after this runs.
  std::memset(ai_profiles, 0, sizeof ai_profiles);
}

void aitank_reset_models() {
  std::memset(ai_model_slots, 0, sizeof ai_model_slots);
  ai_models_created = 0;
  // Player 1's model is taken; model 4 (the fifth tank) stands for model vehicle_class.
  int m = (((tank_number_p1 - 1) % 5) + 5) % 5;
  if (m == 4) m = cls();
  ai_model_slots[m][0] = 1;
  // The seed is reset along with the slots.
  seed_random();
}

// The takeover tank starts with the first profile of the class and player 1's collision shape, and
// player 1's max_turn is saved. It is activated and at once scheduled to deactivate until
// ai_take_over cancels that.
void new_takeover_aitank() {
  const uint32_t id = new_object(aitank_class);
  sAITankData *a = id ? ai(id) : nullptr;
  shadow_ai_tank = id;
  if (!a) return;
  a->tank.takeover = 1;
  a->profile = &ai_profiles[5 * cls()];
  if (sTank *p1 = player_tanks[0] ? tank_data(player_tanks[0]) : nullptr) {
    a->tank.kv.solidity = p1->kv.solidity;
    a->tank.kv.box_min = p1->kv.box_min;
    a->tank.kv.box_max = p1->kv.box_max;
    p1->saved_max_turn = static_cast<int16_t>(p1->max_turn);
  }
  world_activate(id);
  world_schedule_deactivate(id);
}

void ai_take_over() {
  sAITankData *a = shadow_ai_tank ? ai(shadow_ai_tank) : nullptr;
  sTank *p1 = player_tanks[0] ? tank_data(player_tanks[0]) : nullptr;
  if (!a || !p1) return;
  sTank &t = a->tank;
  // The whole tank is copied from player 1, then the world head is restored so the object's own
  // identity stays.
  const sKvWorldData head = t.kv;
  t = *p1;  // the Tank part by assignment; the meshes are shared
  t.kv = head;
  a->steer_waypoint = a->rails_waypoint = t.current_waypoint;
  // Pointed back at this tank's own matrix.
  t.kv.world.matrix_ptr = &t.kv.world.matrix;
  t.takeover = 1;
  t.is_player = 1;
  // Position only: the head's name and list flags stay the takeover tank's own.
  t.kv.world.base.x = p1->kv.world.base.x;
  t.kv.world.base.y = p1->kv.world.base.y;
  t.kv.world.base.z = p1->kv.world.base.z;
  t.kv.velocity = p1->kv.velocity;
  t.kv.world.matrix = p1->kv.world.matrix;
  t.kv.world.mesh = p1->kv.world.mesh;
  t.slide_active = 0;
  t.max_turn = p1->saved_max_turn;
  tank_effects_move(p1, &t);
  pickup_fx_move(p1, &t);
  // The takeover tank takes player 1's place in the special draw list, its activation,
  // player_tanks[0] and race_tanks[0], then updates at once.
  if (special_draw_list) list_remove(player_tanks[0], special_draw_list);
  world_schedule_deactivate(player_tanks[0]);
  if (special_draw_list) list_add_unique(shadow_ai_tank, special_draw_list);
  world_cancel_deactivate(shadow_ai_tank);
  player_tanks[0] = race_tanks[0] = shadow_ai_tank;
  msg_send(shadow_ai_tank, MSG_UPDATE);
  ai_takeover_pending = 1;
}

uint32_t new_demo_aitank(const sVector *start) {
  const uint32_t id = new_object(aitank_class);
  sAITankData *a = id ? ai(id) : nullptr;
  if (!a) return 0;
  sTank &t = a->tank;
  // The mesh is cleared before the demo tank file is loaded.
  t.kv.world.mesh = nullptr;
  t.kv.world.base.x = start->x, t.kv.world.base.y = start->y, t.kv.world.base.z = start->z;
  t.phys_pos = *start;
  t.is_player = 1;
  player_tanks[0] = id;
  if (special_draw_list) list_add_unique(id, special_draw_list);
  if (standard_draw_list) list_remove(id, standard_draw_list);
  world_activate(id);
  msg_send1(id, MSG_LOAD_TANK, msg_arg(demo_tank_file));
  a->profile = &ai_profiles[0];
  t.tank_number = 1;
  if (course_index == 2) {
    const sAngles ang{0, 40404, 0};
    fix_mat_from_angles(&t.parts[TANK_PART_BODY].matrix, &ang);
  }
  apply_profile_overrides(a);
  route_setup(a);
  return id;
}

void aitank_rails_warmup() {
  // During the first 200 frames, rails tanks run at frame/200 of their rails speed: at frame 50
  // they run at a quarter. The shared profile value is restored after each move.
  if (clock_frame_count >= 200) return;
  for (uint32_t id : ai_tanks) {
    sAITankData *a = id ? ai(id) : nullptr;
    if (!a || !(a->flags & AITANK_ON_RAILS) || !a->profile) continue;
    int32_t &s = a->profile->on_rails_speed[slot()];
    const int32_t saved = s;
    s = static_cast<int32_t>(int64_t{s} * clock_frame_count / 200);
    move_on_rails(a);
    s = saved;
  }
}

// Finds the closest other AI tank inside the debunch_dist box. nearest is 1 or 2 by the sign of
// the dot product with the world matrix's entries 6 and 8, or 0 with none near.
// AITANK_NEAREST_DONE lets aitank_tick apply rails debunching once.
void aitank_find_nearest_tank(uint32_t id) {
  sAITankData *a = ai(id);
  if (!a) return;
  const sTank &t = a->tank;
  int32_t best = INT32_MAX;
  a->nearest = 0;
  for (uint32_t o : ai_tanks) {
    if (!o || o == id) continue;
    const sTank *ot = tank_data(o);
    if (!ot || !fix_in_box_xz(&ot->phys_pos, &t.phys_pos, aitank_params.debunch_dist)) continue;
    const int32_t d =
        fix_dist_2d(wrap::sub(ot->phys_pos.x, t.phys_pos.x), wrap::sub(ot->phys_pos.z, t.phys_pos.z));
    if (d >= best) continue;
    best = d;
    const int32_t ahead =
        wrap::dot(t.kv.world.matrix.m[6], 0, t.kv.world.matrix.m[8], wrap::sub(t.phys_pos.x, ot->phys_pos.x),
                  0, wrap::sub(t.phys_pos.z, ot->phys_pos.z));
    a->nearest = ahead > 0 ? 1 : 2;
  }
  a->flags |= AITANK_NEAREST_DONE;
}

void aitank_shield_reaction(uint32_t id) {
  const sTank *f = tank_data(id);
  if (!f) return;
  for (uint32_t o : ai_tanks) {
    sAITankData *a = o && o != id ? ai(o) : nullptr;
    if (!a || (a->flags & AITANK_ON_RAILS) || a->tank.weapon != POWERUP_SHIELD) continue;
    // Every AI tank holding a shield and not on rails, within the 76800 box of the firing tank,
    // may fire its shield in answer.
    if (fix_in_box_xz(&a->tank.phys_pos, &f->phys_pos, 76800)) shield_check(a, o);
  }
}

void aitank_notice_explosion(const sVector *point, uint32_t source) {
  for (uint32_t o : ai_tanks) {
    sAITankData *a = o && o != source ? ai(o) : nullptr;
    if (!a || (a->flags & AITANK_ON_RAILS) || !a->profile) continue;
    const int32_t maxd = a->profile->awareness_expl_maxdist;
    // A range of 0 gives nothing to notice (and nothing to divide by).
    if (maxd <= 0 || !fix_in_box_xz(&a->tank.phys_pos, point, maxd)) continue;
    const int32_t d = std::min(
        maxd, fix_dist_2d(wrap::sub(a->tank.phys_pos.x, point->x), wrap::sub(a->tank.phys_pos.z, point->z)));
    // The gain is ((maxd - d) >> 12) * awareness_expl_max / maxd, shifted back left 12. With maxd
    // 40960, d 8192 and max 20480, that is 8*20480/40960 = 4, giving 16384, capped at the
    // threshold.
    const int32_t gain =
        static_cast<int32_t>(int64_t{(maxd - d) >> 12} * a->profile->awareness_expl_max / maxd) << 12;
    a->awareness = std::min(a->profile->awareness_threshold, a->awareness + gain);
  }
}

void aitank_turn_to_waypoint(sTank *t) {
  if (!t || !aitank_class) return;
  // t must be the tank inside an sAITankData, since its address is read as the AI data.
  auto *a = reinterpret_cast<sAITankData *>(t);
  const sVector g = wp_pos(successor(a->steer_waypoint, a->steer_successor));
  sVector d{wrap::sub(g.x, t->phys_pos.x), 0, wrap::sub(g.z, t->phys_pos.z)};
  fix_mat_tmul_vec(&d, &d, &t->parts[TANK_PART_BODY].matrix);
  while (iabs(d.x) >= 0x8000 || iabs(d.z) >= 0x8000) d.x /= 2, d.z /= 2;
  // Turns the body to face the next steering gate.
  fix_mat_rotate_y(&t->parts[TANK_PART_BODY].matrix, -fix_atan2(d.x, d.z));
}
