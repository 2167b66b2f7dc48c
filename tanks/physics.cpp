// The tank physics step: engine, gears, traction, drags, steering and weight transfer in the
// tank's own frame, the collision passes, integration and placing; and the simple step of tanks
// far from every view.
#include <algorithm>

#include "core/clock.h"
#include "core/feedback.h"
#include "game/classes.h"
#include "game/kvworld.h"
#include "game/session.h"
#include "game/settings.h"
#include "game/trackobj/crush.h"
#include "game/trackobj/lamps.h"
#include "game/trackobj/obstacle.h"
#include "game/waypoint.h"
#include "graphics/ground.h"
#include "graphics/shape.h"
#include "tanks/ground_surface.h"
#include "tanks/tank_internal.h"
#include "tanks/weapons/shield.h"
#include "tanks/weapons/sparks.h"

namespace {

// Ceiling for free_revs while the tank is not racing; tank_tick clamps them into 0 to this after
// each step's rise and fall.
constexpr int32_t FREE_REV_CEILING = 214990;
// Given to both track_speed and launch_speed on a perfect start, and the cap on forward ground
// speed while the launch runs.
constexpr int32_t LAUNCH_TARGET = 315000;
// Forward ground speed set in the tank frame at the instant of a perfect start; the launch branch
// then raises it by 512 per ms up to LAUNCH_TARGET.
constexpr int32_t LAUNCH_GROUND_SPEED = 19687;
// Used by fix_approach to pull track_speed up toward launch_speed. LAUNCH_DECAY is applied to
// launch_speed by fix_damp each step, and the launch branch of tank_tick runs for as long as
// launch_speed is non-zero.
constexpr sDamp LAUNCH_APPROACH{400, 1, 12};
constexpr sDamp LAUNCH_DECAY{75, 1, 12};
// Engine-force pairs by gear, indexed by the gear clamped to 0..4: gear 1's {1750, 10} scales by
// 1750/1024, about 1.7, and gear 4's {1, 0} leaves the force as it is.
const sMulShf gear_pair[5] = {{3, 0}, {1750, 10}, {1200, 10}, {1050, 10}, {1, 0}};
// Above this on x or z, to_local uses the big-range matrix routine; the flag it returns must reach
// to_world so both directions use the same routine.
constexpr int32_t BIG_VELOCITY = 500000;
// The frame time a turbo's power is the push of: every other step of the ground drive grows with
// the frame time, so the turbo's push does too, and a turbo gives the same speed a second at 10 ms
// frames as at 100 ms ones.
constexpr int32_t TURBO_PUSH_MS = 20;

// Any surface index outside 0..SURFACE_COUNT-1, negative ones included, reads entry 0 of
// ground_surfaces instead.
const sGroundSurface &surf(int32_t s) { return ground_surfaces[s >= 0 && s < SURFACE_COUNT ? s : 0]; }

// (v x the left track's pair + v x the right track's pair) >> 1.
template <typename Pick>
int32_t track_average(const sTank *t, int32_t v, Pick pick) {
  // pick chooses which pair of a surface is used (slide, drag or grip); with both tracks on the
  // same surface the result is that one surface's scaling of v.
  return wrap::sar(
      wrap::add(pair_scale(v, pick(surf(t->surface_left))), pair_scale(v, pick(surf(t->surface_right)))), 1);
}

// Runs at the start of both the full and the simple tick. Each step takes dt off turbo_ms and
// turbo_loss x dt off turbo_power, never below 0; when the time runs out every turbo field is
// cleared, except for a local player whose turbo_stage is not 8, whose turbo_on and remaining
// power are left as they are.
void turbo_and_warp_bookkeeping(sTank *t) {
  const int32_t dt = tank_dt();
  if (t->turbo_ms > 0) {
    t->turbo_ms = static_cast<int16_t>(t->turbo_ms - dt);
    t->turbo_power = std::max(0, wrap::sub(t->turbo_power, wrap::mul(t->turbo_loss, dt)));
    if (t->turbo_ms <= 0 && !(tank_local_player(t) && t->turbo_stage != 8)) {
      t->turbo_boost = t->turbo_ms = t->turbo_power = 0;
      t->turbo_on = 0;
    }
  }
  // On the step where no more than dt remains the warp ends: side grip goes back to
  // saved_sidegrip, the effect in warp_slot is stopped and the slot set to -1.
  if (t->warp_ms != 0) {
    if (t->warp_ms <= dt) {
      t->warp_ms = 0;
      t->sidegrip_fraction = t->saved_sidegrip;
      stop_warp_effect(t->warp_slot);
      t->warp_slot = -1;
    } else {
      t->warp_ms = static_cast<int16_t>(t->warp_ms - dt);
    }
  }
}

// Turns the world velocity into the tank's frame with the transpose of its world matrix, writing
// local_velocity; *big reports which routine was chosen.
void to_local(sTank *t, bool *big) {
  const sVector &v = t->kv.velocity;
  *big = iabs(v.x) > BIG_VELOCITY || iabs(v.z) > BIG_VELOCITY;
  if (*big)
    fix_mat_tmul_vec_big(&v, &t->local_velocity, &t->kv.world.matrix);
  else
    fix_mat_tmul_vec_s4(&v, &t->local_velocity, &t->kv.world.matrix);
}

// Turns local_velocity back into kv.velocity; big must be the flag to_local gave this step.
void to_world(sTank *t, bool big) {
  if (big)
    fix_mat_mul_vec_big(&t->local_velocity, &t->kv.velocity, &t->kv.world.matrix);
  else
    big4_rot3d(&t->local_velocity, &t->kv.velocity, &t->kv.world.matrix);
}

// Engine power into the tracks (without the gear pair when gear_scale is false).
void engine(sTank *t, bool gear_scale) {
  // Power falls with the square of track speed: track_speed 204800 gives q 50 and v 2500, so p =
  // initial_power - power_mul x 2500. While more than 2500 ms of turbo remain, turbo_power_mul and
  // turbo_boost are used instead.
  const int32_t dt = tank_dt();
  const int32_t q = wrap::sar(t->track_speed, 12);
  const int32_t v = wrap::mul(q, q);
  int32_t p;
  if (t->turbo_ms > 2500)
    p = wrap::add(wrap::sub(t->initial_power, wrap::mul(t->turbo_power_mul, v)), t->turbo_boost);
  else
    p = wrap::sub(t->initial_power, wrap::mul(t->power_mul, v));
  // The max(0, ...) keeps the clamp range valid when max_power is negative, giving p 0.
  p = clamp32(p, 0, std::max(0, t->max_power));
  // Force is (p >> 8) x (throttle >> 8) x dt >> 15, so a reversed throttle gives reverse force and
  // a zero throttle none.
  int32_t f = wrap::mul(p >> 8, wrap::sar(t->throttle, 8));
  // With all four corners off the ground the force is four times as big, so the tracks spin up
  // fast in the air.
  if (t->airborne_corners == 4)
    f = wrap::sar(wrap::mul(wrap::mul(f, dt), 4), 15);
  else
    f = wrap::sar(wrap::mul(f, dt), 15);
  if (gear_scale) f = pair_scale(f, gear_pair[std::clamp<int>(t->gear, 0, 4)]);
  t->track_speed = wrap::add(t->track_speed, f);
}

void brakes(sTank *t, bool idle_drag) {
  const int32_t dt = tank_dt();
  // Idle drag of 16 per ms applies only when the caller asks for it and the throttle is below 1024
  // either way.
  const int32_t idle = idle_drag && iabs(t->throttle) < 1024 ? 16 * dt : 0;
  // Brake loss shrinks a quarter for each airborne corner: with 2 corners off the ground it is
  // half, with all 4 it is 0.
  const int32_t b = wrap::sar(wrap::mul(wrap::mul(wrap::mul(t->max_brakes >> 23, wrap::sar(t->brake, 8)), dt),
                                        4 - t->airborne_corners),
                              2);
  const int32_t loss = wrap::add(idle, b);
  // Both branches move track_speed toward 0 by the loss and stop at 0, so braking never reverses
  // the tracks.
  if (t->track_speed > 0)
    t->track_speed = std::max(0, wrap::sub(t->track_speed, loss));
  else
    t->track_speed = std::min(0, wrap::add(t->track_speed, loss));
}

// The ground drives the tracks up to the catch-up limit g.
void ground_drives_tracks(sTank *t, int32_t g) {
  // Only pulls up tracks that lag the ground in its own direction; faster tracks are left alone.
  // Example: z 1000, track_speed 200, g 500 gives 700; with g 900 the gap 800 is below g and the
  // track snaps to 1000.
  const int32_t z = t->local_velocity.z;
  if (z > 0 && t->track_speed < z)
    t->track_speed = wrap::sub(z, t->track_speed) < g ? z : wrap::add(t->track_speed, g);
  else if (z < 0 && t->track_speed > z)
    t->track_speed = wrap::sub(t->track_speed, z) < g ? z : wrap::sub(t->track_speed, g);
}

void steering(sTank *t) {
  const int32_t dt = tank_dt();
  // The steer input scaled by max_turn, then by turn_fraction and ground_pressure; tank_tick
  // shifts ground_pressure right by 8 before calling this. The mul is skipped only when it is 1,
  // which gives the same value.
  int32_t y = wrap::sar(wrap::mul(t->steer, t->max_turn), 8);
  if (t->turn_fraction.mul != 1) y = wrap::mul(y, t->turn_fraction.mul);
  y = wrap::shr_trunc(wrap::mul(y, t->ground_pressure), wrap::shift_count(t->turn_fraction.shf));
  // Steering lowers yaw_speed by dt x y, then the sideways velocity feeds back through
  // understeer_fraction.
  t->yaw_speed = wrap::sub(t->yaw_speed, wrap::mul(dt, y));
  t->yaw_speed = wrap::add(t->yaw_speed, -pair_scale(t->local_velocity.x, t->understeer_fraction));
}

void integrate(sTank *t) {
  const int32_t dt = tank_dt();
  // The old position is kept because the collision passes predict the next position as 2 x
  // phys_pos - prev_phys_pos.
  t->prev_phys_pos = t->phys_pos;
  // Each axis moves by velocity x dt >> 14, truncated.
  t->phys_pos.x = wrap::add(t->phys_pos.x, wrap::shr_trunc(wrap::mul(t->kv.velocity.x, dt), 14));
  t->phys_pos.y = wrap::add(t->phys_pos.y, wrap::shr_trunc(wrap::mul(t->kv.velocity.y, dt), 14));
  t->phys_pos.z = wrap::add(t->phys_pos.z, wrap::shr_trunc(wrap::mul(t->kv.velocity.z, dt), 14));
}

}  // namespace

// Returns 1 if any corner is at a ground edge, else 0.
int tank_near_edge(const sTank *t) {
  for (const sTrackCorner &c : t->corners)
    if (c.state == CORNER_NEAR_EDGE) return 1;
  return 0;
}

int tank_tick(uint32_t id, intptr_t, intptr_t) {
  sTank *t = tank_data(id);
  // The two intptr_t arguments are unused and every path returns id; an id with no tank data does
  // nothing.
  if (!t) return static_cast<int>(id);
  // Tanks without full physics take tank_simple_tick and skip all of what follows.
  if (!t->physics_on) {
    tank_simple_tick(t);
    return static_cast<int>(id);
  }
  const int32_t dt = tank_dt();
  const bool local = tank_local_player(t);
  if (local) beacon_update(t);
  // tick_sign flips its sign every full step.
  t->tick_sign = -t->tick_sign;
  if (!t->racing) {
    // Revs off the race grow with rev_throttle x dt and fall 256 per ms, held within
    // 0..FREE_REV_CEILING.
    t->free_revs = wrap::add(t->free_revs, wrap::sar(wrap::mul(t->rev_throttle >> 5, dt >> 1), 1));
    t->free_revs = clamp32(wrap::sub(t->free_revs, dt * 256), 0, FREE_REV_CEILING);
  }
  // Clears the two probes' done marks before probe_ground runs for this step.
  t->track_probes[0].probed = t->track_probes[1].probed = 0;
  t->tick_spare = -1;
  turbo_and_warp_bookkeeping(t);
  if (t->shield_strength > 0) update_shield(t);
  if (t->turbo_on) update_turbo_flame(t);

  // The ground passes run before the velocity goes into the tank frame; the drag and traction
  // steps below read surface_left, surface_right and ground_pressure.
  probe_ground(t);
  tank_support_point(t);
  tank_suspension(t);

  bool big = false;
  to_local(t, &big);
  // Snapshot of the tank-frame velocity before drags and drive, so lateral_accel and forward_accel
  // below are this step's whole change.
  const sVector l0 = t->local_velocity;
  sVector &lv = t->local_velocity;

  // Sideways drag.
  int32_t s;
  // Sideways grip: a local tank that is sliding uses slide_grip with the left track's slide shift;
  // a local one not sliding uses each track's slide pair for the current weather; any other tank
  // uses the plain slide pairs.
  if (local && t->slide_active) {
    s = wrap::sar(wrap::mul(t->sideways_drag.speed, t->slide_grip),
                  wrap::shift_count(surf(t->surface_left).slide.shf));
  } else if (local) {
    const int32_t w = t->weather;
    s = track_average(t, t->sideways_drag.speed,
                      [w](const sGroundSurface &g) { return *surface_weather_slide(&g, w); });
  } else {
    s = track_average(t, t->sideways_drag.speed, [](const sGroundSurface &g) { return g.slide; });
  }
  // Grip is then scaled by sidegrip_fraction (which the warp end restores) and by ground_pressure,
  // before this step's >> 8 of ground_pressure.
  if (t->sidegrip_fraction.mul != 1) s = wrap::mul(s, t->sidegrip_fraction.mul);
  s = wrap::shr_trunc(wrap::mul(s, t->ground_pressure), wrap::shift_count(t->sidegrip_fraction.shf));
  fix_damp(&lv.x, sDamp{static_cast<int16_t>(s), t->sideways_drag.mul, t->sideways_drag.shf});
  fix_damp_linear(&lv.y, t->gravity_drag);
  {
    const int32_t d = track_average(t, t->forward_drag.speed, [](const sGroundSurface &g) { return g.drag; });
    fix_damp(&lv.z, sDamp{static_cast<int16_t>(d), t->forward_drag.mul, t->forward_drag.shf});
  }
  // Pitch and roll always get the air drag, on the ground or not.
  fix_damp(&t->pitch_speed, t->air_rotational_drag);
  fix_damp(&t->roll_speed, t->air_rotational_drag);
  {
    // Yaw drag: while sliding, slide_rot_drag scaled by the left track's grip; otherwise the two
    // tracks' grip pairs. It falls a quarter per airborne corner, to 0 with all four in the air.
    int32_t r = t->slide_active ? pair_scale(t->slide_rot_drag, surf(t->surface_left).grip)
                                : track_average(t, t->rotational_drag.speed,
                                                [](const sGroundSurface &g) { return g.grip; });
    r = wrap::sar(wrap::mul(r, 4 - t->airborne_corners), 2);
    fix_damp(&t->yaw_speed, sDamp{static_cast<int16_t>(r), t->rotational_drag.mul, t->rotational_drag.shf});
  }
  // Lateral speed after the drags, turned into a per-40 ms rate at the end of the step.
  t->slide_rate = lv.x;

  // Hill roll: coasting tanks roll down slopes (rear height minus front height).
  if (t->racing && t->throttle == 0 && t->brake == 0) {
    // Corners 1 and 3 are the rear, 0 and 2 the front: with each rear corner 200 higher than its
    // front one, diff is 400 and pair_scale(400, hill_roll) is added to forward speed.
    const int32_t diff = wrap::sub(wrap::add(t->corners[1].world.y, t->corners[3].world.y),
                                   wrap::add(t->corners[0].world.y, t->corners[2].world.y));
    lv.z = wrap::add(lv.z, pair_scale(diff, t->hill_roll));
  }

  // Track drag: air drag with all corners airborne, spin drag while wheelspin left by the previous
  // step is non-zero, else the surfaces' drag pairs.
  if (t->airborne_corners == 4)
    fix_damp_prop(&t->track_speed, t->track_air_drag);
  else if (t->wheelspin != 0)
    fix_damp_prop(&t->track_speed, t->track_spin_drag);
  else {
    const int32_t d = track_average(t, t->track_drag.speed, [](const sGroundSurface &g) { return g.drag; });
    fix_damp_prop(&t->track_speed, sDamp{static_cast<int16_t>(d), t->track_drag.mul, t->track_drag.shf});
  }

  // Fires once each time racing changes; the launch happens only on the change to racing, for a
  // player tank of plyrtank_class not under takeover that earned perfect_start.
  if (t->racing != t->was_racing) {
    t->was_racing = t->racing;
    if (t->racing && t->is_player && !t->takeover && object_class(id) == plyrtank_class &&
        reinterpret_cast<sPlyrTankData *>(t)->perfect_start) {
      t->track_speed = LAUNCH_TARGET;
      t->launch_speed = LAUNCH_TARGET;
      lv.z = LAUNCH_GROUND_SPEED;
    }
  }

  int32_t g;
  // During a launch the catch-up limit is a fixed 20000 per ms instead of catchup_traction_limit,
  // the tracks are pulled toward launch_speed, launch_speed decays, and ground speed rises by 512
  // per ms (10240 at a 20 ms frame) up to LAUNCH_TARGET.
  if (t->launch_speed != 0) {
    g = track_average(t, wrap::mul(20000, dt), [](const sGroundSurface &x) { return x.grip; });
    if (t->track_speed < t->launch_speed) fix_approach(&t->track_speed, t->launch_speed, LAUNCH_APPROACH);
    fix_damp(&t->launch_speed, LAUNCH_DECAY);
    if (lv.z < LAUNCH_TARGET) lv.z = std::min(LAUNCH_TARGET, wrap::add(lv.z, dt * 512));
  } else {
    g = track_average(t, wrap::mul(t->catchup_traction_limit, dt),
                      [](const sGroundSurface &x) { return x.grip; });
  }
  // Order matters: the ground drives the tracks first, then the gear is chosen, the engine adds
  // force with that gear's pair, brakes and idle drag take away, and the result is clamped to plus
  // or minus max_rpm.
  ground_drives_tracks(t, g);
  tank_gears(t);
  engine(t, true);
  brakes(t, true);
  t->track_speed = clamp32(t->track_speed, -t->max_rpm, t->max_rpm);

  // Excess is how far the tracks run ahead of the ground; fully airborne it is 0, so nothing
  // passes and wheelspin ends.
  const int32_t excess = t->airborne_corners == 4 ? 0 : wrap::sub(t->track_speed, lv.z);
  const bool near_edge = tank_near_edge(t);
  int32_t traction;
  // In network play near an edge a fixed 400 per ms stands in for traction_limit.
  if (network_mode() && near_edge)
    traction = track_average(t, 400 * dt, [](const sGroundSurface &x) { return x.grip; });
  else
    traction =
        track_average(t, wrap::mul(t->traction_limit, dt), [](const sGroundSurface &x) { return x.grip; });
  int32_t transfer;
  // Assist doubles what passes to the ground once excess is past traction, for a local tank in
  // championship, single or net race, under 300000 forward speed, not braking, not launching and
  // away from edges.
  const bool assisted = local &&
                        (game_mode == GAME_MODE_CHAMPIONSHIP || game_mode == GAME_MODE_SINGLE_RACE ||
                         game_mode == GAME_MODE_NET_RACE) &&
                        iabs(lv.z) < 300000 && t->brake == 0 && t->launch_speed == 0 && !near_edge;
  const int32_t limit = assisted ? wrap::mul(traction, 2) : traction;
  // Past traction in either direction, limit passes and the rest of excess becomes wheelspin;
  // inside it all of excess passes and wheelspin is 0.
  if (excess > traction)
    transfer = limit, t->wheelspin = wrap::sub(excess, limit);
  else if (excess < -traction)
    transfer = -limit, t->wheelspin = wrap::add(excess, limit);
  else
    transfer = excess, t->wheelspin = 0;
  // Example: turbo_power 3000 at dt 10 gives push 1500, at dt 20 push 3000.
  const int32_t push = wrap::mul(t->turbo_power, dt) / TURBO_PUSH_MS;
  // While racing, drive and turbo push are cut a quarter per airborne corner; off the race the
  // turbo push is not added.
  const int32_t a =
      t->racing ? wrap::sar(wrap::mul(wrap::add(transfer, push), 4 - t->airborne_corners), 2) : transfer;
  lv.z = wrap::add(lv.z, a);
  t->lateral_accel = wrap::sub(lv.x, l0.x);
  t->forward_accel = wrap::sub(lv.z, l0.z);
  // ground_pressure is reduced here, after the grip and drag uses above and before steering
  // multiplies by it.
  t->ground_pressure >>= 8;
  steering(t);
  // The weight-transfer turn is skipped while sliding and while slide_hold_ms is still positive.
  if (!t->slide_active && t->slide_hold_ms <= 0) tank_rear_weight(t);

  to_world(t, big);
  // support_lift goes on in world y, after the return from the tank frame.
  t->kv.velocity.y = wrap::add(t->kv.velocity.y, t->support_lift);

  // Snapshots around each pass measure what it changed: obstacle_impulse is the rough length of
  // the obstacle pass's change, tank_impulse and contact_impulse the full vectors of the tank and
  // edge passes.
  const sVector v1 = t->kv.velocity;
  tank_collide_obstacles(t, id);
  {
    const sVector d{wrap::sub(t->kv.velocity.x, v1.x), wrap::sub(t->kv.velocity.y, v1.y),
                    wrap::sub(t->kv.velocity.z, v1.z)};
    t->obstacle_impulse = waypoint_approx_length(&d);
  }
  const sVector v2 = t->kv.velocity;
  // A set lowest bit in flags skips tank-to-tank collision.
  if (!(t->flags & 1)) {
    if (!network_mode()) {
      tank_collide_tanks(t, id);
    } else {
      // Cleared so that a non-null value after the pass means another tank was hit; the pass's
      // change is then cut to 624/1024 for both tanks, so a change of 1024 becomes 624, with
      // tank_net_other_vx and vz read as the other tank's velocity before the pass.
      tank_net_other = nullptr;
      tank_collide_tanks(t, id);
      sVector &v = t->kv.velocity;
      v.x = wrap::add(v2.x, wrap::sar(wrap::mul(wrap::sub(v.x, v2.x), 624), 10));
      v.z = wrap::add(v2.z, wrap::sar(wrap::mul(wrap::sub(v.z, v2.z), 624), 10));
      if (tank_net_other) {
        sVector &o = tank_net_other->kv.velocity;
        o.x = wrap::add(tank_net_other_vx, wrap::sar(wrap::mul(wrap::sub(o.x, tank_net_other_vx), 624), 10));
        o.z = wrap::add(tank_net_other_vz, wrap::sar(wrap::mul(wrap::sub(o.z, tank_net_other_vz), 624), 10));
      }
    }
  }
  t->tank_impulse = {wrap::sub(t->kv.velocity.x, v2.x), wrap::sub(t->kv.velocity.y, v2.y),
                     wrap::sub(t->kv.velocity.z, v2.z)};
  // Crush objects, then ground edges, act on the velocity before it is integrated.
  tank_collide_crush(t, id);
  const sVector v3 = t->kv.velocity;
  tank_ground_edges(t);
  t->contact_impulse = {wrap::sub(t->kv.velocity.x, v3.x), wrap::sub(t->kv.velocity.y, v3.y),
                        wrap::sub(t->kv.velocity.z, v3.z)};

  // Position moves only after all collision passes; rotation, guns, turret, parts, effects and
  // shadow then follow from the new state.
  integrate(t);
  tank_update_rotation(t);
  tank_gun_springs(t);
  if (local && !split_mode()) tank_turret_sway(t);
  tank_place_parts(t);
  tank_effects_tick(t, id);
  tank_update_shadow(t);

  t->stepped = 1;
  // Accumulated values become per-40 ms rates: at dt 20 they double, at dt 80 they halve.
  t->compression_sum = wrap::mul(t->compression_sum, 40) / dt;
  t->ground_force = wrap::mul(t->ground_force, 40) / dt;
  t->slide_rate = wrap::mul(t->slide_rate, 40) / dt;
  t->wheelspin = wrap::mul(t->wheelspin, 40) / dt;
  return static_cast<int>(id);
}

void tank_rear_weight(sTank *t) {
  // Direction of travel in the ground plane; c is its sideways share with the sign flipped, so
  // straight-ahead travel gives k 0 and no turn.
  sVector d{t->local_velocity.x, 0, t->local_velocity.z};
  fix_normalise(&d);
  const int32_t c = -d.x;
  const int32_t a = iabs(t->forward_accel);
  // k grows with both the sideways share and the size of forward_accel; decelerating turns one way
  // through rearweight_fraction, accelerating the other through rearweight_accel_fraction.
  const int32_t k = wrap::shr_trunc(wrap::mul(a, c), 12);
  if (t->forward_accel < 0)
    t->yaw_speed = wrap::sub(t->yaw_speed, pair_scale(k, t->rearweight_fraction));
  else
    t->yaw_speed = wrap::add(t->yaw_speed, pair_scale(k, t->rearweight_accel_fraction));
}

void tank_collide_obstacles(sTank *t, uint32_t id) {
  // Predicted next position: the last step's move repeated from phys_pos.
  const sVector predicted = vec_wrap_sub(vec_wrap_add(t->phys_pos, t->phys_pos), t->prev_phys_pos);
  sVector hit{}, normal{};
  // 0 means no obstacle is hit, and nothing changes.
  const uint32_t ob = obstacle_grid_collide(id, &predicted, &t->phys_pos, &hit, &normal);
  if (!ob) return;
  const sVector v = t->kv.velocity;
  const sMulShf restitution{1, 1}, retention{1024, 10};
  const int32_t n[3] = {normal.x, normal.y, normal.z};
  const int32_t min_speed = obstacle_min_act_speed(ob);
  // A hit slower than the obstacle's non-zero minimum speed only bounces: no solidity blend, no
  // rumble and no MSG_HIT.
  if (min_speed && waypoint_approx_length(&t->kv.velocity) < min_speed) {
    bounce_velocity(t, &t->kv.velocity, n, &restitution, &retention, tank_local_player(t));
    return;
  }
  bounce_velocity(t, &t->kv.velocity, n, &restitution, &retention, tank_local_player(t));
  sKvWorldData *o = kvworld_data(ob);
  // Without world data the obstacle counts as fully solid (128); other values are clamped to
  // 0..128.
  const int32_t solidity = o ? clamp32(o->solidity, 0, 128) : 128;
  sVector &b = t->kv.velocity;
  // Blends bounced and pre-bounce velocity by solidity/128: 128 keeps the full bounce, 0 undoes
  // it, 64 lands halfway.
  b.x = wrap::shr_trunc(wrap::add(wrap::mul(solidity, b.x), wrap::mul(128 - solidity, v.x)), 7);
  b.y = wrap::shr_trunc(wrap::add(wrap::mul(solidity, b.y), wrap::mul(128 - solidity, v.y)), 7);
  b.z = wrap::shr_trunc(wrap::add(wrap::mul(solidity, b.z), wrap::mul(128 - solidity, v.z)), 7);
  // Rumble and shake only for a player-class tank hitting a part-solid obstacle above 200000,
  // unless the obstacle is a soft fall; shake grows by a 32nd of the obstacle mesh's radius.
  if (object_class(id) == plyrtank_class && solidity < 128 && waypoint_approx_length(&v) > 200000 &&
      !obstacle_is_soft_fall(ob)) {
    t->rumble_ms += 70;
    if (o && o->world.mesh) t->shake += o->world.mesh->radius / 32;
  }
  msg_send1(ob, MSG_HIT, static_cast<intptr_t>(id));
}

void tank_collide_crush(sTank *t, uint32_t id) {
  // crush_sort is reset each step; crush_under holds the crush object hit, or 0.
  t->crush_sort = 0;
  const sVector predicted = vec_wrap_sub(vec_wrap_add(t->phys_pos, t->phys_pos), t->prev_phys_pos);
  t->crush_under = crush_segment_hit(&t->phys_pos, &predicted);
  if (!t->crush_under) return;
  const bool local = tank_local_player(t);
  if (local) feedback_impact(10);
  const sVector v = t->kv.velocity;
  const sMulShf restitution{1, 1}, retention{1024, 10};
  sKvWorldData *o = kvworld_data(t->crush_under);
  // The contact normal of a Crush object: away from its centre, flat.
  int32_t n[3] = {0, 0, 0};
  // The normal points from the object's base to the tank in the ground plane; without world data
  // it stays zero.
  if (o) {
    sVector d{wrap::sub(t->phys_pos.x, o->world.base.x), 0, wrap::sub(t->phys_pos.z, o->world.base.z)};
    fix_normalise(&d);
    n[0] = d.x, n[2] = d.z;
  }
  bounce_velocity(t, &t->kv.velocity, n, &restitution, &retention, local);
  // Same solidity blend as for obstacles: 0 leaves the velocity as it was before the bounce.
  const int32_t solidity = o ? clamp32(o->solidity, 0, 128) : 128;
  sVector &b = t->kv.velocity;
  b.x = wrap::shr_trunc(wrap::add(wrap::mul(solidity, b.x), wrap::mul(128 - solidity, v.x)), 7);
  b.y = wrap::shr_trunc(wrap::add(wrap::mul(solidity, b.y), wrap::mul(128 - solidity, v.y)), 7);
  b.z = wrap::shr_trunc(wrap::add(wrap::mul(solidity, b.z), wrap::mul(128 - solidity, v.z)), 7);
  msg_send1(t->crush_under, MSG_CRUSH, static_cast<intptr_t>(id));
  if (!o) return;
  // Tank corners within the object's box, tested in the object's own x and z, rumble by dt each;
  // sparks come from the trailing corners, rear ones going forward and front ones reversing.
  const bool backwards = t->local_velocity.z < 0;
  for (int i = 0; i < 4; i++) {
    sVector rel = vec_wrap_sub(t->corners[i].world, {o->world.base.x, o->world.base.y, o->world.base.z});
    fix_mat_tmul_vec(&rel, &rel, &o->world.matrix);
    if (!(rel.x > o->box_min.x && rel.x < o->box_max.x && rel.z > o->box_min.z && rel.z < o->box_max.z))
      continue;
    // Sparks only for a local tank above 200000 outside split mode, and about one time in four,
    // since two random bits must both be 0.
    if (local && waypoint_approx_length(&t->kv.velocity) > 200000 && !split_mode() &&
        (game_random() & 0x30) == 0) {
      const bool front = (i == 0 || i == 2);
      if (front == backwards) emit_sparks(t, &t->corners[i], i < 2 ? 5 : 6);
    }
    t->rumble_ms += tank_dt();
  }
}

void tank_ground_edges(sTank *t) {
  const sVector v = t->kv.velocity;
  const bool local = tank_local_player(t);
  // reversed keeps a second no-ground corner from flipping the velocity back.
  bool reversed = false;
  int edge_kind = -1;
  for (int i = 0; i < 4; i++) {
    sTrackCorner &c = t->corners[i];
    if (c.state == CORNER_NO_GROUND) {
      if (!reversed) {
        t->kv.velocity.x = -t->kv.velocity.x;
        t->kv.velocity.z = -t->kv.velocity.z;
        reversed = true;
      }
    } else if (c.state == CORNER_NEAR_EDGE) {
      // Sparks kind 3 for corners 0 and 1, 4 for 2 and 3, for a local tank above 150000 outside
      // split mode.
      if (local && iabs(t->local_velocity.z) > 150000 && !split_mode()) emit_sparks(t, &c, i < 2 ? 3 : 4);
      edge_kind = c.kind;
      // A positive return is used as the strength of the edge bounce for the yaw kick below.
      const int32_t b = bounce_velocity(t, &t->kv.velocity, c.contact_normal, nullptr, nullptr, local);
      if (b > 0) {
        // Kick = (speed x 300 >> 10) x b >> 12, from the speed before this pass; speed 1024000
        // gives 300000 before the b scaling.
        const int32_t amount =
            wrap::sar(wrap::mul(wrap::sar(wrap::mul(waypoint_approx_length(&v), 300), 10), b), 12);
        // Kinds 0 and 3 turn toward negative yaw, 1 and 2 toward positive; a yaw already turning
        // the other way is reversed and cut to 300/1024 instead of getting the kick.
        if (c.kind == 0 || c.kind == 3) {
          if (t->yaw_speed > 0)
            t->yaw_speed = -wrap::sar(wrap::mul(t->yaw_speed, 300), 10);
          else
            t->yaw_speed = wrap::sub(t->yaw_speed, amount);
        } else {
          if (t->yaw_speed < 0)
            t->yaw_speed = -wrap::sar(wrap::mul(t->yaw_speed, 300), 10);
          else
            t->yaw_speed = wrap::add(t->yaw_speed, amount);
        }
      }
    }
  }
  // The last near-edge corner's kind picks the scrape point when forward speed is over 450000: x
  // -1024 for kinds 0 and 1, z +1024 for kinds 0 and 2, in the tank frame, then moved into the
  // world; 2 is sent going forward, 3 reversing.
  if (edge_kind >= 0 && iabs(t->local_velocity.z) > 450000) {
    sVector p{edge_kind < 2 ? -1024 : 1024, 0, (edge_kind == 0 || edge_kind == 2) ? 1024 : -1024};
    fix_mat_mul_vec(&p, &p, &t->kv.world.matrix);
    p = vec_wrap_add(p, {t->kv.world.base.x, t->kv.world.base.y, t->kv.world.base.z});
    tank_scrape_hit(t, t->local_velocity.z >= 0 ? 2 : 3, &p);
  }
}

void tank_turret_sway(sTank *t) {
  const int32_t dt = tank_dt();
  // One spring: speed takes the acceleration, angle is held within -2730..2730, a pull of angle
  // squared >> 15 per ms brings it toward 0 without crossing (angle 2048 gives 128 per ms), speed
  // is damped, and the moved angle is clamped again.
  auto sway = [dt](int32_t *angle, int32_t *speed, int32_t accel) {
    *speed = wrap::add(*speed, accel);
    *angle = clamp32(*angle, -2730, 2730);
    const int32_t pull = wrap::mul(wrap::mul(*angle, *angle) >> 15, dt);
    if (*angle > 0)
      *angle = std::max(0, *angle - pull);
    else if (*angle < 0)
      *angle = std::min(0, *angle + pull);
    fix_damp_prop(speed, sDamp{1, 1, 6});
    *angle = clamp32(wrap::add(*angle, *speed), -2730, 2730);
  };
  // Lateral acceleration, sign flipped, swings spring 2 with speed in 3; forward acceleration
  // swings spring 0 with speed in 1; each is scaled by 60/1024.
  sway(&t->turret_spring[2], &t->turret_spring[3], -wrap::sar(wrap::mul(t->lateral_accel, 60), 10));
  sway(&t->turret_spring[0], &t->turret_spring[1], wrap::sar(wrap::mul(t->forward_accel, 60), 10));
}

void tank_gun_springs(sTank *t) {
  sShapeMesh *gun = t->parts[TANK_PART_GUN].shape;
  // Without a gun shape neither recoil nor elevation is updated.
  if (!gun) return;
  const int32_t dt = tank_dt();
  int32_t &r = t->recoil;
  const int32_t r2 = wrap::mul(r, r);
  // The recoil spring force grows with r squared toward 0, four times stronger on the positive
  // side (>> 14) than the negative (>> 16).
  if (r <= 0)
    t->recoil_speed =
        wrap::add(t->recoil_speed, wrap::mul(static_cast<int32_t>(static_cast<uint32_t>(r2) >> 16), dt));
  else
    t->recoil_speed =
        wrap::sub(t->recoil_speed, wrap::mul(static_cast<int32_t>(static_cast<uint32_t>(r2) >> 14), dt));
  fix_damp_prop(&t->recoil_speed, sDamp{1, 1, 15});
  r = wrap::add(r, t->recoil_speed);
  // Past -500 or 200 the recoil is clamped and its speed stopped, so it does not bounce off the
  // limits.
  if (r < -500 || r > 200) r = clamp32(r, -500, 200), t->recoil_speed = 0;
  fix_damp_linear(&r, sDamp{1, 0, 0});
  int32_t &e = t->gun_elevation;
  const int32_t e2 = wrap::mul(e, e);
  // Gun elevation uses the same spring shape, with >> 15 below 0 and limits -1456..364.
  if (e <= 0)
    t->gun_elevation_speed = wrap::add(t->gun_elevation_speed,
                                       wrap::mul(static_cast<int32_t>(static_cast<uint32_t>(e2) >> 15), dt));
  else
    t->gun_elevation_speed = wrap::sub(t->gun_elevation_speed,
                                       wrap::mul(static_cast<int32_t>(static_cast<uint32_t>(e2) >> 14), dt));
  fix_damp(&t->gun_elevation_speed, sDamp{3, 1, 14});
  e = wrap::add(e, t->gun_elevation_speed);
  if (e < -1456 || e > 364) e = clamp32(e, -1456, 364), t->gun_elevation_speed = 0;
  sMeshVertex *v = shape_vertices(gun);
  // Recoil moves the gun tip vertices by r >> 3: r -400 puts each tip 50 above gun_tip_z. Indices
  // at or past the mesh's vertex_count are skipped.
  for (int i = 0; i < t->gun_tip_count; i++)
    if (t->gun_tip_vertices[i] < gun->vertex_count)
      v[t->gun_tip_vertices[i]].z = static_cast<int16_t>(t->gun_tip_z[i] - (r >> 3));
}

// Cheaper step for tanks without full physics: one corner, no probes, and no obstacle, crush or
// tank collision.
void tank_simple_tick(sTank *t) {
  const int32_t dt = tank_dt();
  turbo_and_warp_bookkeeping(t);
  if (t->shield_strength > 0) update_shield(t);

  // The ground under the tank, followed directly.
  t->support_point = {0, 0, 0};
  // Only corner 0 is placed: at the body's x and z, with y from the left track's matrix and
  // position.
  sTrackCorner &c0 = t->corners[0];
  {
    sVector w;
    const sTankPart &lt = t->parts[TANK_PART_LTRACK];
    fix_mat_mul_vec(&c0.local, &w, &lt.matrix);
    c0.world = {t->parts[TANK_PART_BODY].position.x, wrap::add(w.y, lt.position.y),
                t->parts[TANK_PART_BODY].position.z};
  }
  sGroundInfo g{};
  ground_info(c0.world.x, c0.world.z, &g);
  int32_t n[3] = {0, 4096, 0};
  int32_t height;
  // Off the ground the last height is kept and the normal stays straight up; corner 0 becomes near
  // edge if a nearest ground vertex is found, else no ground.
  if (g.height == GROUND_NONE) {
    height = t->last_ground_height;
    const int32_t pos[3] = {c0.world.x, c0.world.y, c0.world.z};
    c0.state = ground_nearest_vertex(pos, c0.contact_normal, 0) ? CORNER_NEAR_EDGE : CORNER_NO_GROUND;
  } else {
    height = g.height;
    t->last_ground_height = height;
    n[0] = g.normal[0], n[1] = g.normal[1], n[2] = g.normal[2];
    c0.state = CORNER_TOUCHING;
    t->flagged_corners = g.triangle_flag ? 2 : 0;
  }
  c0.gap = height;
  // The tank rides 1400 above the ground height.
  t->phys_pos.y = wrap::add(height, 1400);
  {
    sVector nb{n[0], n[1], n[2]};
    fix_mat_tmul_vec(&nb, &nb, &t->parts[TANK_PART_BODY].matrix);
    // The normal is taken into the body frame; the 0x4000 offset makes an upright normal give zero
    // pitch, and pitch and roll each step are clamped to plus or minus 800.
    const int32_t pitch = clamp32(fix_atan2(nb.y, nb.z) - 0x4000, -800, 800);
    const int32_t roll = clamp32(-fix_atan2(-nb.x, nb.y), -800, 800);
    fix_mat_rotate_x(&t->parts[TANK_PART_BODY].matrix, pitch);
    fix_mat_rotate_z(&t->parts[TANK_PART_BODY].matrix, roll);
  }
  // Fixed ground state replaces the probes: no airborne corners, track surfaces, and
  // ground_pressure 14500, which the >> 8 below makes 56.
  t->ground_force = 0;
  t->ground_extra_valid = 0;
  t->airborne_corners = 0;
  t->covered_probes = 0;
  t->kv.velocity.y = 0;
  t->ground_pressure = 14500;
  t->surface_left = t->surface_right = SURFACE_TRACK;

  bool big = false;
  to_local(t, &big);
  const sVector l0 = t->local_velocity;
  sVector &lv = t->local_velocity;
  {
    int32_t s = track_average(t, t->sideways_drag.speed, [](const sGroundSurface &x) { return x.slide; });
    if (t->sidegrip_fraction.mul != 1) s = wrap::mul(s, t->sidegrip_fraction.mul);
    s = wrap::shr_trunc(wrap::mul(s, t->ground_pressure), wrap::shift_count(t->sidegrip_fraction.shf));
    // Truncated to 16 bits, then tripled, so side grip is three times that of the full step.
    s = static_cast<int16_t>(s);
    fix_damp(&lv.x, sDamp{static_cast<int16_t>(s * 3), t->sideways_drag.mul, t->sideways_drag.shf});
  }
  fix_damp_linear(&lv.y, t->gravity_drag);
  {
    const int32_t d = track_average(t, t->forward_drag.speed, [](const sGroundSurface &x) { return x.drag; });
    fix_damp(&lv.z, sDamp{static_cast<int16_t>(d), t->forward_drag.mul, t->forward_drag.shf});
  }
  fix_damp(&t->pitch_speed, t->air_rotational_drag);
  fix_damp(&t->roll_speed, t->air_rotational_drag);
  if (t->airborne_corners == 4)
    fix_damp_prop(&t->yaw_speed, t->air_rotational_drag);
  else
    fix_damp(&t->yaw_speed, t->rotational_drag);
  t->slide_rate = lv.x;
  if (t->airborne_corners == 4)
    fix_damp(&t->track_speed, t->track_air_drag);
  else if (t->wheelspin != 0)
    fix_damp(&t->track_speed, t->track_spin_drag);
  else {
    const int32_t d = track_average(t, t->track_drag.speed, [](const sGroundSurface &x) { return x.drag; });
    fix_damp(&t->track_speed, sDamp{static_cast<int16_t>(d), t->track_drag.mul, t->track_drag.shf});
  }
  // Same drive as the full step without gear pairs, idle drag, launch, assist, turbo push or the
  // racing scale.
  ground_drives_tracks(t, track_average(t, wrap::mul(t->catchup_traction_limit, dt),
                                        [](const sGroundSurface &x) { return x.grip; }));
  engine(t, false);
  brakes(t, false);
  t->track_speed = clamp32(t->track_speed, -t->max_rpm, t->max_rpm);
  const int32_t excess = t->airborne_corners == 4 ? 0 : wrap::sub(t->track_speed, lv.z);
  const int32_t traction =
      track_average(t, wrap::mul(t->traction_limit, dt), [](const sGroundSurface &x) { return x.grip; });
  int32_t transfer;
  if (excess > traction)
    transfer = traction, t->wheelspin = wrap::sub(excess, traction);
  else if (excess < -traction)
    transfer = -traction, t->wheelspin = wrap::add(excess, traction);
  else
    transfer = excess, t->wheelspin = 0;
  lv.z = wrap::add(lv.z, transfer);
  t->lateral_accel = wrap::sub(lv.x, l0.x);
  t->forward_accel = wrap::sub(lv.z, l0.z);
  t->ground_pressure >>= 8;
  steering(t);

  to_world(t, big);
  t->kv.velocity.y = wrap::add(t->kv.velocity.y, t->support_lift);
  // Near an edge the AI also turns to its waypoint and the velocity gets 32 times the horizontal
  // part of the contact normal, taken in the tank frame with y zeroed; with no ground the
  // horizontal velocity is reversed.
  if (c0.state == CORNER_NEAR_EDGE) {
    bounce_velocity(t, &t->kv.velocity, c0.contact_normal, nullptr, nullptr, tank_local_player(t));
    aitank_turn_to_waypoint(t);
    sVector nn{c0.contact_normal[0], c0.contact_normal[1], c0.contact_normal[2]};
    fix_mat_tmul_vec(&nn, &nn, &t->kv.world.matrix);
    nn.y = 0;
    fix_mat_mul_vec(&nn, &nn, &t->kv.world.matrix);
    t->kv.velocity.x = wrap::add(t->kv.velocity.x, nn.x * 32);
    t->kv.velocity.z = wrap::add(t->kv.velocity.z, nn.z * 32);
  } else if (c0.state == CORNER_NO_GROUND) {
    t->kv.velocity.x = -t->kv.velocity.x;
    t->kv.velocity.z = -t->kv.velocity.z;
  }
  integrate(t);

  // Rotation: yaw, the tip-over guard and the turn about the support point, without the
  // acceleration terms.
  const int32_t fa = t->forward_accel, la = t->lateral_accel;
  // tank_update_rotation runs with both accelerations zeroed, then they are restored.
  t->forward_accel = t->lateral_accel = 0;
  tank_update_rotation(t);
  t->forward_accel = fa, t->lateral_accel = la;

  // Place: body at the physics position, drawn position raised by the springs.
  sTankPart &body = t->parts[TANK_PART_BODY];
  body.position = t->phys_pos;
  // The world matrix takes the body's rotation but keeps its own trans.
  const sVector trans = t->kv.world.matrix.trans;
  t->kv.world.matrix = body.matrix;
  int32_t sum = 0;
  // The drawn base is raised by sum >> 3, half the mean of the four scaled compressions: four
  // values of 100 give 50.
  for (const sTrackCorner &c : t->corners) sum = wrap::add(sum, pair_scale(c.compression, t->susp_to_shape));
  t->kv.world.base.x = t->phys_pos.x;
  t->kv.world.base.y = wrap::add(t->phys_pos.y, sum >> 3);
  t->kv.world.base.z = t->phys_pos.z;
  t->kv.world.matrix.trans = trans;
  t->phys_pos = body.position;

  tank_simple_effects(t);
  // Shadow: a flat quad at the ground height.
  sTankShadow &sh = t->shadow;
  sh.position = {t->phys_pos.x, c0.gap, t->phys_pos.z};
  sh.matrix = t->kv.world.matrix;
  // Only meshes with 4 or more vertices are reshaped; the quad spans the body bounds / 8 in x and
  // plus or minus a in z, where a is the largest left-track vertex z, at least 0.
  if (sh.mesh && sh.mesh->vertex_count >= 4) {
    int32_t a = 0;
    if (const sShapeMesh *lt = t->parts[TANK_PART_LTRACK].shape) {
      const sMeshVertex *v = shape_vertices(lt);
      for (int i = 0; i < lt->vertex_count; i++) a = std::max<int32_t>(a, v[i].z);
    }
    sMeshVertex *v = shape_vertices(sh.mesh);
    const int32_t xs[4] = {t->bounds_min.x / 8, t->bounds_max.x / 8, t->bounds_max.x / 8,
                           t->bounds_min.x / 8};
    const int32_t zs[4] = {-a, -a, a, a};
    for (int i = 0; i < 4; i++)
      v[i].x = static_cast<int16_t>(xs[i]), v[i].y = 0, v[i].z = static_cast<int16_t>(zs[i]);
    const int32_t sx = wrap::sub(t->bounds_max.x, t->bounds_min.x),
                  sz = wrap::sub(t->bounds_max.z, t->bounds_min.z);
    // Radius approximates half the bounds diagonal as (larger + smaller / 2) / 2: sx 800, sz 400
    // gives 500, held to 0..65535.
    const int32_t r = (std::max(sx, sz) + std::min(sx, sz) / 2) / 2;
    sh.mesh->radius = static_cast<uint16_t>(std::clamp(r, 0, 65535));
  }
}
