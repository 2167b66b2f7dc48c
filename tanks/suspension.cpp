// Suspension, ground probes and gears: the four corner springs, the track probes, the engine's
// gears and revs, the body's rotation with the tip-over guard, the placing of the model parts,
// the shadow quad and the reduced step of network proxies.
#include <algorithm>

#include "core/clock.h"
#include "core/feedback.h"
#include "frontend/net/net.h"
#include "game/level.h"
#include "game/mainloop.h"
#include "game/settings.h"
#include "game/trackobj/crush.h"
#include "graphics/ground.h"
#include "graphics/shape.h"
#include "tanks/ground_surface.h"
#include "tanks/obparams.h"
#include "tanks/tank_internal.h"
#include "tanks/weapons/mine.h"

namespace {

// Runs a tank's ground contact and suspension each tick. probe_ground samples the ground under the
// four track corners and sorts each into a contact state, and tank_support_point picks a pivot
// from the corners that touch. tank_suspension and corner_spring turn those contacts into spring
// compression, body torques and lift, and tank_update_rotation applies the torques with a tip-over
// guard. tank_gears derives gear and damped revs from track speed, while tank_place_parts and
// tank_update_shadow place the model parts and shadow from the body matrix and compressions.
// tank_proxy_tick chains these steps for network proxies.
const int32_t gear_band[5] = {215000, 165000, 135000, 125000, 110000};
const int32_t gear_offset[5] = {0, 60000, 90000, 120000, 140000};
constexpr sDamp REV_DAMP{400, 1, 10};
constexpr sMulShf ELECTRO_NOISE{3, 9};

// Any word outside 0..SURFACE_COUNT-1, negative ones included, becomes SURFACE_NONE, so the result
// stays within the range used to index ground_surfaces.
int surface_of(int32_t word) { return word >= 0 && word < SURFACE_COUNT ? word : SURFACE_NONE; }

// World position of a point given in a track part's frame.
void track_point(const sTank *t, int track, const sVector *local, sVector *out) {
  // Track 0 is the left track part and 1 the right; the local point is rotated by that part's
  // matrix, then offset by its position with wrapping adds.
  const sTankPart &p = t->parts[TANK_PART_LTRACK + track];
  fix_mat_mul_vec(local, out, &p.matrix);
  out->x = wrap::add(out->x, p.position.x);
  out->y = wrap::add(out->y, p.position.y);
  out->z = wrap::add(out->z, p.position.z);
}

// The thresholds sit at plus and minus 75 around the ground: a gap of -100 is pressed, a gap of 0
// or 74 is touching, and 75 or more is airborne.
int contact_state(int32_t gap) {
  return gap < -75 ? CORNER_PRESSED : gap < 75 ? CORNER_TOUCHING : CORNER_AIRBORNE;
}

}  // namespace

// Every step of this file advances by the frame's length in milliseconds, so rates scale with
// frame time.
int32_t tank_dt() { return game_frame_ms; }

void probe_ground(sTank *t) {
  const int32_t dt = tank_dt();
  // With option word 4 set, the local player's tank reads every probed surface as SURFACE_TRACK.
  const bool boost = option_words[4] && tank_local_player(t);
  // The counters are zeroed before the corner loop adds to them; ground_extra keeps its old
  // values, but ground_extra_valid marks them stale until a corner with flag 0x10 refills them.
  t->ground_extra_valid = 0;
  t->airborne_corners = 0;
  t->flagged_corners = 0;
  t->covered_probes = 0;
  t->ground_pressure = 0;
  int filtered = 0;
  for (int i = 0; i < 4; i++) {
    sTrackCorner &c = t->corners[i];
    // Corners 0 and 1 use track part 0 and corners 2 and 3 use part 1, hence i >> 1.
    track_point(t, i >> 1, &c.local, &c.world);
    sGroundInfo g{};
    ground_info(c.world.x, c.world.z, &g);
    // With no ground, the old gap is kept in gap_copy and the corner adds to no count; after the
    // loop it may still become CORNER_NEAR_EDGE.
    if (g.height == GROUND_NONE) {
      c.state = CORNER_NO_GROUND;
      c.gap_copy = c.gap;
      c.surface = SURFACE_NONE;
      c.ground_flags = 0;
      continue;
    }
    c.surface = boost ? SURFACE_TRACK : surface_of(g.surface);
    c.ground_height = g.height;
    c.ground_flags = g.surface_flags;
    int32_t h = g.height;
    // The low 16 bits of the position noise minus 127 give a signed offset, scaled by the
    // surface's bump pair and again while electrified; an object being crushed adds its own
    // height.
    const int32_t noise = static_cast<int32_t>(fix_position_noise(&c.world) & 0xFFFF) - 127;
    h = wrap::add(h, pair_scale(noise, ground_surfaces[c.surface].bump));
    if (t->electrified_ms > 0) h = wrap::add(h, pair_scale(noise, ELECTRO_NOISE));
    if (t->crush_under) h = wrap::add(h, crush_height_at(t->crush_under, &c.world));
    if (c.ground_flags & 0x04) filtered++;
    if (g.triangle_flag) t->flagged_corners++;
    if (c.ground_flags & 0x2000) t->covered_probes++;
    if (c.ground_flags & 0x10) {
      for (int k = 0; k < 4; k++) t->ground_extra[k] = g.values[k];
      t->ground_extra_valid = 1;
    }
    // A positive gap means the corner is above the bumped ground.
    c.gap = wrap::sub(c.world.y, h);
    c.gap_copy = c.gap;
    c.state = static_cast<int16_t>(contact_state(c.gap));
    if (c.state == CORNER_AIRBORNE) t->airborne_corners++;
    // Each pressed or touching corner adds initial_pressure, plus initial_weight + compression
    // scaled by pressure_fraction when that sum is positive.
    if (c.state == CORNER_PRESSED || c.state == CORNER_TOUCHING) {
      const int32_t p = wrap::add(t->initial_weight, c.compression);
      if (p > 0) t->ground_pressure = wrap::add(t->ground_pressure, pair_scale(p, t->pressure_fraction));
      t->ground_pressure = wrap::add(t->ground_pressure, t->initial_pressure);
    }
  }
  if (t->electrified_ms > 0) {
    // While the electrified timer runs, the turret gets random spin, recoil and elevation speeds
    // are kicked every fourth frame, and the turret node jumps by plus or minus 200 in z on
    // alternate frames.
    t->electrified_ms = static_cast<int16_t>(t->electrified_ms - dt);
    t->turret_speed += game_random16() % 4000 - 2000;
    if ((clock_frame_count & 3) == 0) {
      t->recoil_speed -= 100;
      t->gun_elevation_speed -= 900;
    }
    t->parts[TANK_PART_TURRET].node.z += (clock_frame_count & 1) ? 200 : -200;
    // On expiry the turret node's z is restored from saved_turret_z, undoing the alternating
    // jitter.
    if (t->electrified_ms <= 0) {
      t->parts[TANK_PART_TURRET].node.z = t->saved_turret_z;
      // A tank still showing its arcs gives its arc slot back.
      uint32_t &arcs = mine_arc_tanks[t->is_player ? 1 : 0];
      if (t->electrified && arcs && tank_data(arcs) == t) arcs = 0;
      t->electrified = 0;
    }
  }
  // This mode goes to ground_nearest_vertex: 2 when all four corners carried flag 0x04, 1 when
  // none did, and 0 for a mix.
  const int mode = filtered == 4 ? 2 : filtered == 0 ? 1 : 0;
  // When corners 0 and 2 agree, both tracks take that surface; otherwise each track's centre probe
  // decides, which also marks that probe done for this tick.
  if (t->corners[0].surface == t->corners[2].surface) {
    t->surface_left = t->surface_right = t->corners[0].surface;
  } else {
    t->surface_left = probe_track(t, 0);
    t->surface_right = probe_track(t, 1);
  }
  for (sTrackCorner &c : t->corners) {
    if (c.state != CORNER_NO_GROUND) continue;
    const int32_t pos[3] = {c.world.x, c.world.y, c.world.z};
    // A corner with no ground but a face nearby becomes CORNER_NEAR_EDGE and keeps that face's
    // normal in contact_normal.
    if (ground_nearest_vertex(pos, c.contact_normal, mode)) c.state = CORNER_NEAR_EDGE;
  }
  if (tank_local_player(t)) feedback_surface();
}

// Sets probed, so corner_spring does not probe the same track again this tick; the caller must
// clear it before the next tick.
int probe_track(sTank *t, int track) {
  sTrackProbe &p = t->track_probes[track];
  track_point(t, track, &p.local, &p.world);
  p.probed = 1;
  sGroundInfo g{};
  ground_info(p.world.x, p.world.z, &g);
  if (g.height == GROUND_NONE) {
    p.state = CORNER_NO_GROUND;
    return SURFACE_NONE;
  }
  p.state = contact_state(wrap::sub(p.world.y, g.height));
  if (option_words[4] && tank_local_player(t)) return SURFACE_TRACK;
  return surface_of(g.surface);
}

// With only corner 1 touching, l and b hold, so the pivot is (bounds_min.x, bounds_min.y,
// bounds_min.z); when both sides or neither touch, x stays 0.
void tank_support_point(sTank *t) {
  auto touches = [t](int i) {
    return t->corners[i].state == CORNER_PRESSED || t->corners[i].state == CORNER_TOUCHING;
  };
  const bool l = touches(0) || touches(1), r = touches(2) || touches(3);
  const bool f = touches(0) || touches(2), b = touches(1) || touches(3);
  t->support_point.y = (l || r || f || b) ? t->bounds_min.y : 0;
  t->support_point.x = (l && !r) ? t->bounds_min.x : (r && !l) ? t->bounds_max.x : 0;
  t->support_point.z = (b && !f) ? t->bounds_min.z : (f && !b) ? t->bounds_max.z : 0;
}

void tank_suspension(sTank *t) {
  const int32_t dt = tank_dt();
  t->pitch_torque = t->roll_torque = 0;
  t->ground_force = 0;
  t->compression_sum = 0;
  // Low gravity applies on course 5 inside the moon zone, or with the low-gravity option outside a
  // network session; the option also halves the moon value.
  const bool moon =
      (course_index == 5 && tank_in_moon_zone(&t->kv.world.base)) || (low_gravity_option && !net_in_session);
  // The gravity step is -75 << 16 per frame millisecond; moon gravity first scales 75 << 16 by the
  // player's or the AI's pair.
  int32_t gravity = wrap::mul(-75 * 65536, dt);
  if (moon) {
    const sMulShf p = tank_local_player(t) ? sMulShf{moon_params.moongrav_mul, moon_params.moongrav_shf}
                                           : sMulShf{moon_params.aimoongrav_mul, moon_params.aimoongrav_shf};
    int32_t g = wrap::sar(wrap::mul(75 * 65536, p.mul), wrap::shift_count(p.shf));
    if (low_gravity_option && !net_in_session) g >>= 1;
    gravity = wrap::mul(-g, dt);
  }
  int32_t bottom = 0, last_bottom = 0;
  const int shf = wrap::shift_count(t->susp_to_shape.shf);
  for (int i = 0; i < 4; i++) {
    sTrackCorner &c = t->corners[i];
    int32_t f = 0;
    if (c.state == CORNER_AIRBORNE) f = gravity;
    if (c.state == CORNER_PRESSED) {
      // d is the depth below the pressed threshold: a gap of -200 gives d = 125, shifted into
      // spring units for the compression.
      const int32_t d = wrap::sub(-75, c.gap);
      c.compression = wrap::add(c.compression, wrap::shl(d, shf));
      // Compression past susp_max means bottoming out: the excess is shifted back to ground units
      // and clipped, and the largest and last excess are kept for the lift after the loop.
      if (c.compression > t->susp_max) {
        const int32_t excess = wrap::sar(wrap::sub(c.compression, t->susp_max), shf);
        if (excess > 0) {
          bottom = std::max(bottom, excess);
          last_bottom = excess;
        }
        c.compression = t->susp_max;
      }
      // The ground push grows by 10240 per unit of depth, with depth capped at 400.
      f = wrap::add(f, wrap::mul(std::min(d, 400), 10240));
      t->ground_force = wrap::add(t->ground_force, f);
    }
    // Every corner runs its spring, including those with f = 0, so their compression relaxes.
    corner_spring(t, i >> 1, &c, f);
    t->compression_sum = wrap::add(t->compression_sum, c.compression);
  }
  apply_spring_torque(t);
  // On bottoming out, the lift is kept non-negative, a falling velocity is halved, and the physics
  // position rises by the last excess plus 1.
  if (bottom > 0) {
    t->support_lift = std::max(t->support_lift, 0);
    if (t->kv.velocity.y < 0) t->kv.velocity.y = wrap::shr_trunc(t->kv.velocity.y, 1);
    t->phys_pos.y = wrap::add(t->phys_pos.y, last_bottom + 1);
  }
  if (t->fire_cooldown > 0) t->fire_cooldown -= dt;
}

// Force f feeds the compression speed through the upward or downward pair. The squared,
// pre-shifted compression pushes back, with the stiff spring when compressed and the easy one when
// extended. After drag and clamping, the corner's kind decides the sign of its torque share when
// the output is positive or its track probe is airborne.
int32_t corner_spring(sTank *t, int track, sTrackCorner *c, int32_t f) {
  const int32_t dt = tank_dt();
  if (f > 0)
    c->compression_speed = wrap::add(c->compression_speed, pair_scale_u(f, t->force_to_susp));
  else if (f < 0)
    c->compression_speed = wrap::add(c->compression_speed, pair_scale_u(f, t->down_force_to_susp));
  else
    c->spring_output = 0;
  const int32_t k = wrap::sar(c->compression, wrap::shift_count(t->spring_pre_shift));
  const int32_t k2 = wrap::mul(k, k);
  if (c->compression > 0)
    c->compression_speed = wrap::sub(c->compression_speed, wrap::mul(pair_scale_u(k2, t->spring), dt));
  else
    c->compression_speed = wrap::add(c->compression_speed, wrap::mul(pair_scale_u(k2, t->easy_spring), dt));
  fix_damp_prop(&c->compression_speed, t->susp_speed_drag);
  c->compression = wrap::add(c->compression, c->compression_speed);
  fix_damp_linear(&c->compression, t->susp_drag);
  // The lower bound takes the smaller of susp_min and susp_max, so the clamp range is never
  // inverted.
  c->compression = clamp32(c->compression, std::min(t->susp_min, t->susp_max), t->susp_max);
  int32_t o;
  if (f > 0) {
    o = pair_scale_u(c->compression, t->susp_to_force);
    c->spring_output = wrap::sar(o, 14);
  } else {
    o = f;
    c->spring_output = wrap::sar(f, 14);
    // With no upward force, the track's centre probe is taken if it has not been this tick, since
    // the torque test below reads its state.
    if (!t->track_probes[track].probed) probe_track(t, track);
  }
  const int32_t q = pair_scale_u(o, t->susp_to_rot);
  if (q > 0 || t->track_probes[track].state == CORNER_AIRBORNE) {
    const int32_t qq = wrap::sar(q, 9);
    switch (c->kind) {
      case 0: t->pitch_torque -= qq, t->roll_torque -= qq; break;
      case 1: t->pitch_torque += qq, t->roll_torque -= qq; break;
      case 2: t->pitch_torque -= qq, t->roll_torque += qq; break;
      default: t->pitch_torque += qq, t->roll_torque += qq; break;
    }
  }
  return o;
}

// Gives the smaller-magnitude argument when both share a sign, else 0: (300, 500) gives 300,
// (-300, 500) gives 0, and a 0 argument gives 0.
int32_t same_sign_min(int32_t a, int32_t b) {
  if (a == 0 || b == 0 || ((a < 0) != (b < 0))) return 0;
  return iabs(a) < iabs(b) ? a : b;
}

void apply_spring_torque(sTank *t) {
  t->pitch_speed = wrap::sub(t->pitch_speed, t->pitch_torque);
  t->roll_speed = wrap::sub(t->roll_speed, t->roll_torque);
  const int32_t o0 = t->corners[0].spring_output, o1 = t->corners[1].spring_output;
  const int32_t o2 = t->corners[2].spring_output, o3 = t->corners[3].spring_output;
  // Lift counts only where both halves of a pairing push the same way, and then only the weaker
  // push, so a one-sided push gives no lift.
  t->support_lift = wrap::add(same_sign_min(o0 + o2, o3 + o1), same_sign_min(o0 + o1, o3 + o2));
}

// Each gear's band is subtracted while the speed exceeds it. For 400000: minus 215000 leaves
// 185000 (gear 1), minus 165000 leaves 20000 (gear 2), so the target is 20000 + 90000 = 110000. In
// gear 4 the loop keeps removing 110000.
void tank_gears(sTank *t) {
  int gear = 0;
  int32_t s = iabs(t->track_speed);
  while (s > gear_band[gear] && gear < 5) {
    s -= gear_band[gear];
    if (gear < 4) gear++;
  }
  t->gear = static_cast<int8_t>(gear);
  const int32_t target = s + gear_offset[gear];
  int32_t diff = wrap::sub(t->revs, target);
  // Revs approach the target through damping of the difference rather than jumping to it.
  fix_damp(&diff, REV_DAMP);
  t->revs = wrap::add(target, diff);
}

void tank_update_rotation(sTank *t) {
  const int32_t dt = tank_dt();
  t->pitch_speed = wrap::add(t->pitch_speed, pair_scale(t->forward_accel, t->accel_to_rot));
  t->roll_speed = wrap::sub(t->roll_speed, pair_scale(t->lateral_accel, t->steer_to_rot));
  sMatrix &body = t->parts[TANK_PART_BODY].matrix;
  // Yaw turns the body matrix by yaw_speed * dt >> 14.
  fix_mat_rotate_y(&body, wrap::sar(wrap::mul(t->yaw_speed, dt), 14));
  const int32_t *m = t->kv.world.matrix.m;
  {
    // Tip-over guard: when this angle from m[1] exceeds 12740, a roll speed of the sign being
    // tested is reflected at a quarter strength, then pushed 5000 the other way.
    const int32_t a = fix_atan2(iabs(m[1]), fix_dist_2d(iabs(m[0]), iabs(m[2])));
    if (a > 12740) {
      if (m[1] >= 0) {
        if (t->roll_speed < 0) t->roll_speed = -t->roll_speed / 4;
        t->roll_speed += 5000;
      } else {
        if (t->roll_speed > 0) t->roll_speed = -t->roll_speed / 4;
        t->roll_speed -= 5000;
      }
    }
  }
  {
    // The same guard for pitch uses m[7] against m[6] and m[8], with a <= 0 sign test.
    const int32_t a = fix_atan2(iabs(m[7]), fix_dist_2d(iabs(m[6]), iabs(m[8])));
    if (a > 12740) {
      if (m[7] <= 0) {
        if (t->pitch_speed < 0) t->pitch_speed = -t->pitch_speed / 4;
        t->pitch_speed += 5000;
      } else {
        if (t->pitch_speed > 0) t->pitch_speed = -t->pitch_speed / 4;
        t->pitch_speed -= 5000;
      }
    }
  }
  const sAngles ang{wrap::shr_trunc(wrap::mul(t->pitch_speed, dt), 14), 0,
                    wrap::shr_trunc(wrap::mul(t->roll_speed, dt), 14)};
  fix_rotate_about(&body, &t->parts[TANK_PART_BODY].position, &t->support_point, &ang);
  // Every turn rounds the axes a little off square, and over a race that adds up to several
  // per cent: the velocity, turned into the body's frame and back every tick, would then grow by
  // as much each tick, far beyond the drags in the air at short frame times.
  if (clock_frame_count % 10 == 0) fix_mat_square_up(&body);
}

void tank_place_parts(sTank *t) {
  sTankPart *parts = t->parts;
  sTankPart &body = parts[TANK_PART_BODY];
  body.position = t->phys_pos;
  sMatrix &om = t->kv.world.matrix;
  const sVector trans = om.trans;
  om = body.matrix;
  om.trans = trans;
  t->kv.world.matrix_ptr = &t->kv.world.matrix;
  int32_t wobble = 0;
  // The bob height indexes the sine table by (ms & 0x1FF) * 32 and scales the value by 3/128.
  if (t->warp_ms != 0)
    wobble = (fix_sine[(t->warp_ms & 0x1FF) * 32] * 3) >> 7;
  else if (tank_bob_option && !net_in_session)
    wobble = (fix_sine[(clock_total_ms & 0x1FF) * 32] * 3) >> 7;
  body.position.y = wrap::add(body.position.y, wobble);
  const int shf = wrap::shift_count(t->susp_to_shape.shf);
  for (int track = 0; track < 2; track++) {
    sTankPart &p = parts[TANK_PART_LTRACK + track];
    // A track's two corner compressions, in shape units, set its height by their mean and its tilt
    // by their difference over track_extent.z; the wobble is taken back out so the tracks do not
    // bob with the body.
    const int32_t e = wrap::shr_trunc(t->corners[track * 2].compression, shf);
    const int32_t g = wrap::shr_trunc(t->corners[track * 2 + 1].compression, shf);
    const int32_t tilt = fix_atan2(iabs(e - g), t->track_extent.z);
    p.matrix = body.matrix;
    const sVector local{p.node.x, p.node.y + (e + g) / 2 - wobble, p.node.z};
    fix_mat_mul_vec(&local, &p.position, &body.matrix);
    p.position = vec_wrap_add(p.position, body.position);
    fix_mat_rotate_x(&p.matrix, e < g ? -tilt : tilt);
  }
  // Recoil scale by the last shot: kind 3 gives about three quarters, kind 5 the full recoil, and
  // any other kind half.
  int rshift = 1, rmul = 1;
  if (t->last_shot_kind == 3)
    rshift = 2, rmul = 3;
  else if (t->last_shot_kind == 5)
    rshift = 0, rmul = 1;
  t->recoil_shift = static_cast<uint8_t>(rshift);
  t->recoil_mul = static_cast<uint8_t>(rmul);
  sTankPart &tur = parts[TANK_PART_TURRET];
  fix_mat_mul_vec(&tur.node, &tur.position, &body.matrix);
  {
    sVector r{0, 0, (t->recoil >> rshift) * rmul};
    fix_rotate_y(&r, &r, t->turret_angle);
    fix_mat_mul_vec(&r, &r, &om);
    tur.position = vec_wrap_add(vec_wrap_add(tur.position, body.position), r);
  }
  tur.matrix = body.matrix;
  fix_mat_rotate_y(&tur.matrix, t->turret_angle);
  sTankPart &gun = parts[TANK_PART_GUN];
  gun.matrix = tur.matrix;
  {
    sVector point{gun.node.x, gun.node.y, gun.node.z + t->recoil};
    const sVector offset{0, 0, -1024};
    const sAngles ang{-t->gun_elevation, 0, 0};
    // The rotation works on a copy of the node, so point stays unrotated for the position below.
    sVector scratch = point;
    fix_rotate_about(&gun.matrix, &scratch, &offset, &ang);
    fix_mat_mul_vec(&point, &gun.position, &tur.matrix);
    gun.position = vec_wrap_add(gun.position, tur.position);
  }
  for (int i : {TANK_PART_UNDER, TANK_PART_END, TANK_PART_FBOTTOM}) {
    sTankPart &p = parts[i];
    p.matrix = body.matrix;
    fix_mat_mul_vec(&p.node, &p.position, &body.matrix);
    p.position = vec_wrap_add(p.position, body.position);
  }
  int32_t sum = 0;
  // The drawn base rises by the sum of the scaled compressions >> 3: four corners of 80 give 320,
  // so it rises by 40.
  for (const sTrackCorner &c : t->corners) sum = wrap::add(sum, pair_scale(c.compression, t->susp_to_shape));
  sBaseData &b = t->kv.world.base;
  b.x = t->phys_pos.x;
  b.y = wrap::add(t->phys_pos.y, sum >> 3);
  b.z = t->phys_pos.z;
  om.trans = {b.x, b.y, b.z};
  t->phys_pos = body.position;
}

void tank_update_shadow(sTank *t) {
  sTankShadow &s = t->shadow;
  s.position = t->phys_pos;
  s.matrix = fix_identity;
  if (!s.mesh || s.mesh->vertex_count < 4) return;
  sMeshVertex *v = shape_vertices(s.mesh);
  const int order[4] = {1, 3, 2, 0};
  int32_t largest = 0;
  for (int i = 0; i < 4; i++) {
    const sTrackCorner &c = t->corners[order[i]];
    // Shadow vertices are each corner's ground point (world.y minus gap), relative to
    // prev_phys_pos and divided by 8, taken in corner order 1, 3, 2, 0.
    const int32_t x = wrap::sub(c.world.x, t->prev_phys_pos.x) / 8;
    const int32_t y = wrap::sub(wrap::sub(c.world.y, c.gap), t->prev_phys_pos.y) / 8;
    const int32_t z = wrap::sub(c.world.z, t->prev_phys_pos.z) / 8;
    v[i].x = static_cast<int16_t>(x), v[i].y = static_cast<int16_t>(y), v[i].z = static_cast<int16_t>(z);
    s.corners[i] = {x, y, z};
    largest = std::max(largest, iabs(x) + iabs(y) + iabs(z));
  }
  // The radius is the largest x+y+z magnitude >> 4, plus 1/32 of that: 3200 gives 200 and then
  // 206.
  int32_t r = largest >> 4;
  r += r / 32;
  s.mesh->radius = static_cast<uint16_t>(std::clamp(r, 0, 65535));
}

void tank_proxy_tick(sTank *t) {
  // The probed flags are cleared first so each track can be probed afresh this tick.
  t->track_probes[0].probed = t->track_probes[1].probed = 0;
  probe_ground(t);
  tank_support_point(t);
  tank_suspension(t);
  fix_damp(&t->pitch_speed, t->air_rotational_drag);
  fix_damp(&t->roll_speed, t->air_rotational_drag);
  fix_damp_linear(&t->kv.velocity.y, t->gravity_drag);
  t->kv.velocity.y = wrap::add(t->kv.velocity.y, t->support_lift);
  tank_gears(t);
  t->stepped = 1;
}
