// The player's tank: controls into throttle, brake, steering, turret and weapons; laps, the
// wrong-way watch, weather and the moon sky by position, network catch-up and battle energy;
// the weapon use of every tank and the packed network state.
#include <algorithm>
#include <cstring>

#include "core/clock.h"
#include "core/controls.h"
#include "core/feedback.h"
#include "core/input.h"
#include "core/param.h"
#include "core/world.h"
#include "frontend/net/net.h"
#include "game/camera.h"
#include "game/classes.h"
#include "game/gsound.h"
#include "game/hud.h"
#include "game/kvworld.h"
#include "game/level.h"
#include "game/options.h"
#include "game/pause.h"
#include "game/race.h"
#include "game/session.h"
#include "game/settings.h"
#include "game/trackobj/fall.h"
#include "game/trackobj/storm.h"
#include "game/waypoint.h"
#include "graphics/render.h"
#include "graphics/sky.h"
#include "tanks/ground_surface.h"
#include "tanks/tank.h"
#include "tanks/tank_internal.h"
#include "tanks/weapons/mine.h"
#include "tanks/weapons/powerup.h"
#include "tanks/weapons/shell.h"
#include "tanks/weapons/shield.h"
#include "tanks/weapons/ufo.h"

// Runs one player's tank each update and makes it a subclass of the tank class.
// register_plyrtank_class binds the message handlers. On each update, plyrtank_tick first handles
// a finished race or a lost battle. It then runs driving or not_racing to set throttle, brake and
// steer. After that it updates progress, the wrong-way test, catch-up, weather and sky, and last
// passes control to the tank class. The turret timers, the analog-steer flag and the sky tables
// are globals shared by both players and both viewports, so init resets the turret state of both
// slots. Energy, weapon and packing helpers work on any sTank; plyrtank_record finds the player
// record when one exists.
sClass *plyrtank_class = nullptr;
// One flag shared by both players. It is set whenever the joystick steering axis reads non-zero,
// and while it is set steer follows 2 * axis. A digital left or right press clears it, so the keys
// take over again.
int analog_steer_active = 0;
// Indexed by player_index & 1. It drops by dt on every driving tick, and the turret keys only act
// once it is below zero. It is set to 600 when centring starts, so the keys are ignored for about
// 600 ms.
int32_t turret_lock_ms[2];
// Set when both turret keys are held together while the turret is off centre and not electrified.
// It is cleared on the tick the angle reaches or crosses zero.
int turret_centring[2];

namespace {

int turret_left_pressed = 0, turret_right_pressed = 0;  // this tick's turret keys

}  // namespace

// 1 while the moon copy is in background_table on course 5, 0 while the normal copy is. This lets
// the swap copy the table only when the zone changes.
int moon_sky_shown = 0;
// Both backups must be non-null before any swap happens; each holds SKY_PANELS entries that are
// copied whole.
sBackground *normal_sky_backup = nullptr;
sBackground *moon_sky_backup = nullptr;

// The leader gets its base traction and power back. Any other tank is boosted by its gap to lead,
// divided by a number that shrinks as place grows. For example, place 3, lead 100000 and progress
// 36000 give div 4 and d 16000. Then extra_t = min(16000>>6, 500) = 250 when dt <= 70, and extra_p
// = 16000<<4 = 256000.
void plyrtank_catch_up_step(sPlyrTankData *p, int32_t lead, int32_t dt) {
  sTank *t = &p->tank;
  if (t->place == 1) {
    t->traction_limit = p->base_traction_limit;
    t->initial_power = p->base_initial_power;
    return;
  }
  // When there is no leader progress, or the tank is not behind, it returns and leaves the current
  // values as they are.
  if (lead <= 0) return;
  // A divisor of 0 (seventh place) counts as 1.
  const int32_t div = std::max(1, 7 - static_cast<int32_t>(t->place));
  const int32_t d = (lead - t->progress) / div;
  if (d <= 0) return;
  const int32_t extra_t = std::min(d >> 6, dt <= 70 ? 500 : 50);
  const int32_t extra_p = std::min(wrap::shl(d, 4), 900000);
  t->traction_limit = p->base_traction_limit + extra_t;
  // Flooring extra_p at zero keeps power from going below base.
  t->initial_power = p->base_initial_power + std::max(0, extra_p);
}

// One wrong-way test (every eighth frame of a racing tank): a drop in progress raises suspicion;
// suspicion held for 175 ms of tests becomes the warning, which stays at least 50 ms and ends
// when the progress no longer falls.
void plyrtank_wrong_way_step(sPlyrTankData *p, int32_t progress, int32_t dt) {
  // State 0 is idle, 1 is suspicion with a countdown, and any other value is the warning. For
  // example, with dt 40 per test the timer goes 175, 135, 95, 55, 15, and then the warning starts
  // because 15 is not above 40.
  switch (p->wrong_way_state) {
    case 0:
      if (progress < p->last_progress) p->wrong_way_state = 1, p->wrong_way_timer = 175;
      break;
    case 1:
      if (progress >= p->last_progress)
        p->wrong_way_state = 0;
      else if (p->wrong_way_timer > dt)
        p->wrong_way_timer = static_cast<int16_t>(p->wrong_way_timer - dt);
      else
        p->wrong_way_state = 2, p->wrong_way_timer = 50;
      break;
    // Once the 50 ms minimum has run out, a further fall in progress restarts it; otherwise the
    // warning ends.
    default:
      if (p->wrong_way_timer > dt)
        p->wrong_way_timer = static_cast<int16_t>(p->wrong_way_timer - dt);
      else if (progress < p->last_progress)
        p->wrong_way_timer = 50;
      else
        p->wrong_way_state = 0;
      break;
  }
}

namespace {

// These values index controls_keys and controls_buttons directly.
constexpr int ACT_LEFT = 1, ACT_RIGHT = 2, ACT_ACCEL = 5, ACT_BRAKE = 6, ACT_TURRET_LEFT = 10,
              ACT_TURRET_RIGHT = 11, ACT_FIRE = 12, ACT_HANDBRAKE = 15;
constexpr sDamp TURRET_DAMP{1, 1, 7};

// Only player 0's controls are read; any other player gets false. A zero entry in either table
// means unbound. Joystick buttons count only when use_joystick is set.
bool action_down(const sTank *t, int action) {
  if (t->player_index != 0) return false;
  const int slot = action;
  if (controls_keys[slot] && input_key_state(controls_keys[slot])) return true;
  if (controls_config.use_joystick && controls_buttons[slot] && input_key_state(controls_buttons[slot]))
    return true;
  return false;
}

bool joystick_ready(const sTank *t) { return controls_config.joystick_ready[t->player_index & 1] != 0; }

// Local z velocity. Its sign decides forward versus reversing in the control code.
int32_t forward_speed(const sTank *t) { return t->local_velocity.z; }

// Weather by the position on the circuit (or the battle arena's rule); first: the first frame.
void weather_step(sTank *t, uint32_t id, bool first, int viewport) {
  // The test runs once every 16 frames per tank, staggered by id through XOR. For example, id 5
  // runs when the frame count's low four bits equal 5. The first frame always runs.
  if (!first && ((id ^ static_cast<uint32_t>(clock_frame_count)) & 15) != 0) return;
  int32_t w;
  // In the battle arena only course 10, with vehicle_class not 2 and no covered probes, gets 17.
  // By the bits below, 17 gives kind 1 at 100.
  if (game_mode == GAME_MODE_SPLIT_BATTLE)
    w = (course_index == 10 && vehicle_class != 2 && t->covered_probes == 0) ? 17 : 0;
  else
    w = waypoint_weather_at(first ? 0 : t->progress);
  // -1 leaves the weather as it is. An unchanged value is skipped except on the first frame.
  if (w == -1 || (w == t->weather && !first)) return;
  // The reset argument is 1 only when the previous weather was 0.
  const int reset = t->weather == 0 ? 1 : 0;
  // Bit 1 is tested before bit 2, so it wins when both are set. 0x10 and 0x20 pick the larger
  // amounts. For example, w = 0x12 gives kind 2 at 200.
  if (w & 1)
    set_weather(viewport, 1, (w & 0x10) ? 100 : (w & 0x20) ? 200 : 50, reset);
  else if (w & 2)
    set_weather(viewport, 2, (w & 0x10) ? 200 : (w & 0x20) ? 300 : 75, reset);
  else
    set_weather(viewport, 0, 50, reset);
  // Clearing bit 4 calls storm_reset once, only if a storm was on.
  if (w & 4)
    storm_on = 1;
  else if (storm_on)
    storm_reset(), storm_on = 0;
  t->weather = w;
}

// Walks lap_list and shows objects whose lap_to_add equals laps_done, or hides those whose
// lap_to_remove does. An object inside either camera's 19200 xz box is queued on a pending list
// instead of being messaged now.
void lap_objects_show(sTank *t, bool arena) {
  if (!lap_list) return;
  for (sListNode *n = lap_list->next; n != lap_list; n = n->next) {
    const uint32_t o = static_cast<uint32_t>(n->data);
    sGenObstData *g = genobst_data(o);
    if (!g) continue;
    const sVector p{g->kv.world.base.x, g->kv.world.base.y, g->kv.world.base.z};
    const bool near =
        fix_in_camera_box_xz(&p, 0, 19200) || (split_screen && fix_in_camera_box_xz(&p, 1, 19200));
    // In arena mode, powerups are only respawned once outside the 9600 box of both cameras, and
    // are never shown or hidden here.
    if (arena && object_class(o) == class_find("Powerup")) {
      if (!fix_in_camera_box_xz(&p, 0, 9600) && !fix_in_camera_box_xz(&p, 1, 9600)) powerup_respawn(o);
      continue;
    }
    if (g->lap_to_add == t->laps_done) {
      if (near)
        list_insert_before(o, lap_show_pending);
      else
        msg_send(o, MSG_SHOW);
    } else if (g->lap_to_remove == t->laps_done) {
      if (near)
        list_insert_before(o, lap_hide_pending);
      else
        msg_send(o, MSG_HIDE);
    }
  }
}

// Called every tick. It sends the message to each queued object once no camera's 19200 box holds
// it, then unlinks it. The next node is saved first because unlinking changes n. Objects without
// kvworld data stay queued.
void pending_lap_objects(sList *list, sSymbol *message) {
  if (!list) return;
  for (sListNode *n = list->next; n != list;) {
    sListNode *next = n->next;
    const uint32_t o = static_cast<uint32_t>(n->data);
    const sKvWorldData *k = kvworld_data(o);
    if (k) {
      const sVector p{k->world.base.x, k->world.base.y, k->world.base.z};
      const bool near =
          fix_in_camera_box_xz(&p, 0, 19200) || (player_tanks[1] && fix_in_camera_box_xz(&p, 1, 19200));
      if (!near) {
        msg_send(o, message);
        list_unlink(n);
      }
    }
    n = next;
  }
}

// Fall objects outside every active camera's 19200 box are reset; near ones are left alone.
void stand_up_far_falls() {
  if (!fall_list) return;
  for (sListNode *n = fall_list->next; n != fall_list; n = n->next) {
    const uint32_t o = static_cast<uint32_t>(n->data);
    const sKvWorldData *k = kvworld_data(o);
    if (!k) continue;
    const sVector p{k->world.base.x, k->world.base.y, k->world.base.z};
    if (!fix_in_camera_box_xz(&p, 0, 19200) && !(split_screen && fix_in_camera_box_xz(&p, 1, 19200)))
      fall_reset(o);
  }
}

// The eye sits at (0, 1900, -1000) in the body's frame. It is rotated by the body matrix, moved to
// the body position, and then the view matrix is pitched by -2184 about x.
void in_tank_view(sTank *t) {
  const sTankPart &b = t->parts[TANK_PART_BODY];
  sVector eye{0, 1900, -1000};
  fix_mat_mul_vec(&eye, &eye, &b.matrix);
  eye = vec_wrap_add(eye, b.position);
  sMatrix m = b.matrix;
  fix_mat_rotate_x(&m, -2184);
  set_view_camera(0, &eye, &m);
}

// Turns this tick's controls into throttle, brake and steer. It then counts gates and laps, moves
// the turret, fires, and runs the power slide. The handbrake is applied last so that it overrides
// the pedals.
void driving(sPlyrTankData *p, uint32_t id) {
  sTank *t = &p->tank;
  const int32_t dt = tank_dt();
  const int pl = t->player_index & 1;
  const bool handbrake = t->player_index == 0 && action_down(t, ACT_HANDBRAKE);
  const int32_t fwd = forward_speed(t);
  // In joystick mode, steer = a3 - a1 and s = -(a1 + a3). For example, a1 = a3 = -1000 gives s =
  // 2000 and steer 0. Moving forward, that gives throttle 2000; moving backward, it gives brake
  // 2000. If s is not positive while moving forward, it brakes with -s; otherwise throttle is the
  // negative s.
  if (joystick_ready(t) && option_words[0]) {
    const int32_t a1 = controls_config.axis_values[1], a3 = controls_config.axis_values[3];
    t->steer = a3 - a1;
    const int32_t s = -(a1 + a3);
    t->throttle = t->brake = 0;
    if (s > 0)
      (fwd < 0 ? t->brake : t->throttle) = s;
    else if (fwd > 0)
      t->brake = -s;
    else
      t->throttle = s;
  } else {
    // The tank counts as reversing when moving backward, or when stopped with the brake key held.
    // The pedals then swap roles, so the brake key drives backward at -800 per ms.
    const bool reversing = fwd < 0 || (fwd == 0 && action_down(t, ACT_BRAKE));
    const int accel_key = reversing ? ACT_BRAKE : ACT_ACCEL, brake_key = reversing ? ACT_ACCEL : ACT_BRAKE;
    const int32_t rate = reversing ? -800 : 800;
    const bool accel_down = action_down(t, accel_key), brake_down = action_down(t, brake_key);
    // For example, at dt 20 the throttle climbs 16000 per tick and reaches 0xFFFF in about five
    // ticks. A released pedal falls back to zero at 720 per ms.
    if (accel_down)
      t->throttle = wrap::add(t->throttle, rate * dt);
    else
      t->throttle = wrap::toward_zero(t->throttle, 720 * dt);
    if (brake_down)
      t->brake = wrap::add(t->brake, 70 * dt);
    else
      t->brake = wrap::toward_zero(t->brake, 720 * dt);
    // The throttle axis is read only when neither pedal key is down. Moving forward, v >= 0 brakes
    // with 2v and v < 0 gives throttle -2v. Stopped, throttle is -2v. Moving backward, v > 0 gives
    // negative throttle and v < 0 brakes.
    if (controls_config.throttle_axis && joystick_ready(t) && !accel_down && !brake_down) {
      const int32_t v = controls_axis_value(pl, 3);
      if (v != 0) {
        if (fwd > 0)
          (v >= 0 ? t->brake : t->throttle) = v >= 0 ? 2 * v : -2 * v;
        else if (fwd == 0)
          t->throttle = -2 * v;
        else if (v > 0)
          t->throttle = -2 * v;
        else
          t->brake = -2 * v;
      }
    }
    // Key steering adds 800 per ms and cancels analog mode. With no key and no analog mode, steer
    // returns toward zero at 700 per ms.
    const int32_t v = controls_axis_value(pl, 0);
    if (joystick_ready(t) && v != 0) analog_steer_active = 1;
    if (analog_steer_active) t->steer = 2 * v;
    if (action_down(t, ACT_LEFT))
      t->steer -= 800 * dt, analog_steer_active = 0;
    else if (action_down(t, ACT_RIGHT))
      t->steer += 800 * dt, analog_steer_active = 0;
    else if (!analog_steer_active)
      t->steer = wrap::toward_zero(t->steer, 700 * dt);
  }
  // Throttle and steer are signed; brake is never negative.
  t->throttle = clamp32(t->throttle, -0xFFFF, 0xFFFF);
  t->brake = clamp32(t->brake, 0, 0xFFFF);
  t->steer = clamp32(t->steer, -0xFFFF, 0xFFFF);

  if (game_mode != GAME_MODE_SPLIT_BATTLE && game_mode != GAME_MODE_NET_BATTLE) {
    int lap = 0;
    const uint32_t w = waypoint_passed_gate(id, t->current_waypoint, 0, &lap);
    if (w) {
      t->current_waypoint = w;
      t->waypoints_passed++;
      if (lap) {
        // The HUD, finish and lap-object work runs only while laps_done equals laps_recorded;
        // otherwise the lap is counted silently.
        if (t->laps_done == t->laps_recorded) {
          hud_finished_lap(id);
          t->laps_done++;
          sTank *other = player_tanks[1 - pl] ? tank_data(player_tanks[1 - pl]) : nullptr;
          // In a split race, the tank that completes its third lap second gets final place 2.
          if (game_mode == GAME_MODE_SPLIT_RACE && t->laps_done == 3)
            t->final_place = (other && other->laps_done >= 3) ? 2 : 1;
          if (game_mode == GAME_MODE_NET_RACE && t->laps_done == 3) net_send_race_finished();
          // In split screen, only the tank strictly ahead on laps changes the lap objects, so the
          // trailing tank does not repeat the change.
          const bool leads = !split_screen || !other || t->laps_done > other->laps_done;
          if (leads) {
            lap_objects_show(t, game_mode == GAME_MODE_NET_RACE && course_index > 7);
            stand_up_far_falls();
          }
        } else {
          t->laps_done++;
        }
      }
    }
  }
  // Both queues are drained every racing tick, battle modes included.
  pending_lap_objects(lap_show_pending, MSG_SHOW);
  pending_lap_objects(lap_hide_pending, MSG_HIDE);
  if (free_camera) in_tank_view(t);

  // Turret.
  turret_lock_ms[pl] -= dt;
  turret_left_pressed = turret_right_pressed = 0;
  if (action_down(t, ACT_TURRET_LEFT) && turret_lock_ms[pl] < 0)
    t->turret_speed += 22 * dt, turret_left_pressed = 1;
  if (action_down(t, ACT_TURRET_RIGHT) && turret_lock_ms[pl] < 0)
    t->turret_speed -= 22 * dt, turret_right_pressed = 1;
  // Pressing both turret keys at once starts centring and locks the keys for 600 ms.
  if (turret_left_pressed && turret_right_pressed && !turret_centring[pl] && t->turret_angle != 0 &&
      t->electrified_ms <= 0) {
    turret_centring[pl] = 1;
    turret_lock_ms[pl] = 600;
  }
  // While centring, speed is pushed toward the centre at 44 per ms. For example, angle 300, speed
  // -2000 and dt 32 give after = 300 + (-64000>>6) = -700. The sign changes, so the angle snaps to
  // 0 and centring ends.
  if (turret_centring[pl]) {
    if (t->turret_angle < 0)
      t->turret_speed += 44 * dt;
    else if (t->turret_angle > 0)
      t->turret_speed -= 44 * dt;
    fix_damp(&t->turret_speed, TURRET_DAMP);
    const int32_t before = t->turret_angle;
    const int32_t after = before + ((t->turret_speed * dt) >> 6);
    if (before == 0 || (before < 0) != (after < 0) || after == 0) {
      t->turret_angle = 0;
      t->turret_speed = 0;
      turret_centring[pl] = 0;
    } else {
      t->turret_angle = static_cast<int16_t>(after);
    }
  } else {
    fix_damp(&t->turret_speed, TURRET_DAMP);
    // The int16_t cast wraps the turret angle.
    t->turret_angle = static_cast<int16_t>(t->turret_angle + ((t->turret_speed * dt) >> 6));
  }
  t->turret_moving = t->turret_speed != 0;

  // MSG_FIRE is sent on every tick the key is held; this class routes it to tank_fire.
  if (action_down(t, ACT_FIRE)) msg_send(id, MSG_FIRE);
  if (t->slide_hold_ms > 0) t->slide_hold_ms = std::max(0, t->slide_hold_ms - dt);

  // Power slide.
  if (t->warp_ms == 0) {
    // Sliding needs the handbrake, a forward speed magnitude above 250000, and no warp. Grip falls
    // 2 per ms down to 0. On the first tick, max_turn is saved and raised to 310.
    if (handbrake && iabs(forward_speed(t)) > 250000) {
      t->slide_grip = static_cast<int16_t>(std::max(0, t->slide_grip - 2 * dt));
      t->slide_rot_drag = static_cast<int16_t>(game_mode == GAME_MODE_NET_BATTLE ? 400
                                               : game_mode == GAME_MODE_NET_RACE ? 200
                                                                                 : 0);
      if (!t->slide_active) {
        t->saved_max_turn = static_cast<int16_t>(t->max_turn);
        t->max_turn = 310;
        t->slide_active = 1;
      }
    } else if (t->slide_active) {
      plyrtank_slide_recover(t);
    }
  } else if (t->slide_active) {
    t->slide_rot_drag = t->rotational_drag.speed;
    t->slide_grip =
        ground_surfaces[t->surface_left >= 0 && t->surface_left < 10 ? t->surface_left : 0].slide.mul;
    t->max_turn = t->saved_max_turn;
    t->slide_active = 0;
  }
  // This comes after all the pedal code, so the handbrake always replaces this tick's throttle and
  // brake.
  if (handbrake)
    t->brake = 40000, t->throttle = 0, t->handbrake_held = 1;
  else
    t->handbrake_held = 0;
}

// In a network battle, the tank is held with full brake, and recovers from a slide once its energy
// is gone. Start-light phase 4 ignores input. Otherwise the pedals rev the engine.
void not_racing(sPlyrTankData *p) {
  sTank *t = &p->tank;
  const int32_t dt = tank_dt();
  if (game_mode == GAME_MODE_NET_BATTLE) {
    t->brake = 0x10000, t->throttle = 0, t->steer = 0;
    if (t->battle_energy <= 0) plyrtank_slide_recover(t);
    return;
  }
  if (start_light_phase == 4) return;
  const bool accel = action_down(t, ACT_ACCEL);
  if (accel) {
    t->rev_throttle += 800 * dt;
    // Pressing in phase 1 marks an early throttle. Pressing in phase 2 without that mark earns the
    // perfect start.
    if (start_light_phase == 1) p->early_throttle = 1;
    if (start_light_phase == 2 && !p->early_throttle) p->perfect_start = 1;
  } else {
    t->rev_throttle = wrap::toward_zero(t->rev_throttle, 720 * dt);
    // Releasing during phases 1 or 2 clears the early mark, unless a joystick is ready.
    if ((start_light_phase == 1 || start_light_phase == 2) && !joystick_ready(t)) p->early_throttle = 0;
  }
  const bool brake = action_down(t, ACT_BRAKE);
  if (brake)
    t->brake = wrap::add(t->brake, 70 * dt);
  else
    t->brake = wrap::toward_zero(t->brake, 720 * dt);
  if (!accel && !brake && controls_config.throttle_axis && joystick_ready(t)) {
    const int32_t v = controls_axis_value(t->player_index & 1, 3);
    if (v != 0) {
      t->rev_throttle = -2 * v;
      // An axis value below -0x4000 counts as a press for the start rules; a smaller negative
      // value counts as a release.
      if (v < -0x4000) {
        if (start_light_phase == 1) p->early_throttle = 1;
        if (start_light_phase == 2 && !p->early_throttle) p->perfect_start = 1;
      } else if (v < 0 && (start_light_phase == 1 || start_light_phase == 2)) {
        p->early_throttle = 0;
      }
    }
  }
  // A positive axis gives a negative rev value, which this clamp turns to 0.
  t->rev_throttle = clamp32(t->rev_throttle, 0, 0xFFFF);
  t->brake = clamp32(t->brake, 0, 0xFFFF);
}

int plyrtank_tick(uint32_t id, intptr_t, intptr_t) {
  auto *p = static_cast<sPlyrTankData *>(object_data(id));
  if (!p) return static_cast<int>(id);
  sTank *t = &p->tank;
  const bool first = !t->stepped;
  if (game_mode == GAME_MODE_NET_BATTLE && t->wasted) tank_death(id);
  // A finished race stops everything except in split race, where the other player may still be
  // driving. The player can be handed to the shadow AI only once, on the tick racing is cleared.
  if (t->laps_done >= 3 && game_mode != GAME_MODE_NET_BATTLE) {
    if (game_mode != GAME_MODE_SPLIT_RACE) race_running = 0;
    bool took_over = false;
    if (t->racing) {
      if ((game_mode == GAME_MODE_CHAMPIONSHIP || game_mode == GAME_MODE_SINGLE_RACE) && shadow_ai_tank &&
          player_tanks[0] == id) {
        ai_take_over();
        fincam_start(shadow_ai_tank, t->player_index);
        took_over = true;
      } else {
        fincam_start(id, t->player_index);
      }
      t->racing = 0;
    }
    // Full brake is applied only while the speed magnitude is at least 1000.
    t->brake = iabs(forward_speed(t)) >= 1000 ? 0xFFFF : 0;
    t->throttle = 0;
    t->steer = 0;
    plyrtank_slide_recover(t);
    // The tank class update is skipped only on the hand-over tick.
    if (!took_over) super_call(tank_class, id);
    tank_sound_update(id);
    return static_cast<int>(id);
  }
  // Running out of energy in split battle ends the round with finish cameras for both players. In
  // a network battle the tank reports itself out and is wasted.
  if (game_mode == GAME_MODE_SPLIT_BATTLE && t->battle_energy < 1 && race_running) {
    race_running = 0;
    fincam_start(id, t->player_index);
    const uint32_t other = player_tanks[1 - (t->player_index & 1)];
    if (other) fincam_start(other, 1 - (t->player_index & 1));
  } else if (game_mode == GAME_MODE_NET_BATTLE && t->battle_energy <= 0 && race_running) {
    net_send_player_out();
    race_running = 0;
    tank_set_wasted(t);
  }
  if (!race_running) t->racing = 0;
  if (t->racing)
    driving(p, id);
  else
    not_racing(p);

  // Outside battles, progress is recomputed. If the current waypoint is ordered past the check
  // waypoint but the lap progress lies between 0 and (order - 1) waypoints, the current waypoint
  // goes back to the check one. For example, with order 3 that range is below 2 *
  // PROGRESS_PER_WAYPOINT.
  if (game_mode != GAME_MODE_SPLIT_BATTLE && game_mode != GAME_MODE_NET_BATTLE) {
    t->progress = race_progress(t->kv.world.base.x, t->kv.world.base.z, t->current_waypoint, t->laps_done);
    const sWayPoint *cur = waypoint_data(t->current_waypoint);
    const sWayPoint *chk = backwards_check_waypoint ? waypoint_data(backwards_check_waypoint) : nullptr;
    if (cur && chk && cur->order > chk->order) {
      const int32_t within = t->progress - t->laps_done * PROGRESS_PER_LAP;
      if (within > 0 && within < chk->order * PROGRESS_PER_WAYPOINT - PROGRESS_PER_WAYPOINT)
        t->current_waypoint = backwards_check_waypoint;
    }
  }
  // The test runs every eighth frame, staggered by id.
  if (t->racing && ((id ^ static_cast<uint32_t>(clock_frame_count)) & 7) == 0)
    plyrtank_wrong_way_step(p, t->progress, tank_dt());
  // This is updated every tick, so each test compares against the previous frame's progress, not
  // the previous test's.
  p->last_progress = t->progress;

  if (game_mode == GAME_MODE_NET_RACE && ketchup_mode) {
    int32_t lead = 0;
    // The leader is the best progress among race_tanks from slot 2 upward; slots 0 and 1 are not
    // searched.
    for (int s = 2; s < RACE_TANK_SLOTS; s++)
      if (race_tanks[s])
        if (const sTank *o = tank_data(race_tanks[s])) lead = std::max(lead, o->progress);
    plyrtank_catch_up_step(p, lead, tank_dt());
  }
  weather_step(t, id, first, t->player_index & 1);
  // The sky swap happens only on course 5 with both backups present. The table is copied only when
  // the zone differs from moon_sky_shown.
  if (course_index == 5 && moon_sky_backup && normal_sky_backup) {
    if (tank_in_moon_sky_zone(&t->kv.world.base) && moon_sky_shown != 1) {
      std::memcpy(background_table, moon_sky_backup, sizeof(sBackground) * SKY_PANELS);
      moon_sky_shown = 1;
    } else if (!tank_in_moon_sky_zone(&t->kv.world.base) && moon_sky_shown) {
      std::memcpy(background_table, normal_sky_backup, sizeof(sBackground) * SKY_PANELS);
      moon_sky_shown = 0;
    }
  }
  if (free_camera) in_tank_view(t);
  // Both timers count down by dt and stop at 0.
  if (t->rumble_ms > 0) t->rumble_ms = std::max(0, t->rumble_ms - tank_dt());
  if (t->shake > 0) t->shake = std::max(0, t->shake - tank_dt());
  // The tank class update runs after all of this tick's controls are set.
  super_call(tank_class, id);
  tank_sound_update(id);
  return static_cast<int>(id);
}

// The base class initialises first, then the player fields. Both turret slots are reset, so
// creating either player's tank clears the other's turret state too.
int plyrtank_init(uint32_t id, intptr_t, intptr_t) {
  super_call(tank_class, id);
  auto *p = static_cast<sPlyrTankData *>(object_data(id));
  if (!p) return static_cast<int>(id);
  p->tank.is_player = 1;
  p->wrong_way_state = 0;
  p->energy_bar = 175;
  for (int i = 0; i < 2; i++) turret_lock_ms[i] = 0, turret_centring[i] = 0;
  turret_left_pressed = turret_right_pressed = 0;
  return static_cast<int>(id);
}

// Only a :player value of 0 or 1 registers the tank. It then fills its player_tanks slot, loads
// its tank file, sets the number, places it and creates its start camera. Any other value, or a
// missing key, returns 0 with none of this done.
int plyrtank_read_params(uint32_t id, intptr_t block, intptr_t) {
  sTank *t = tank_data(id);
  if (t && game_mode == GAME_MODE_SPLIT_BATTLE) t->battle_energy = PLYRTANK_FULL_ENERGY;
  super_call1(tank_class, id, block);
  auto *b = msg_ptr<sParamBlock>(block);
  if (!t || !b || !param_find_key(b, ":player")) return 0;
  int32_t v = -1;
  param_read_int(b, &v);
  if (v != 0 && v != 1) return 0;
  t->player_index = static_cast<uint8_t>(v);
  player_tanks[v] = id;
  msg_send1(id, MSG_LOAD_TANK, msg_arg(v == 0 ? tank_file_p1 : tank_file_p2));
  t->tank_number = static_cast<uint8_t>(v == 0 ? tank_number_p1 : tank_number_p2);
  msg_send(id, MSG_PLACE_TANK);
  startcam_create(id, v);
  return 0;
}

int plyrtank_free(uint32_t id, intptr_t, intptr_t) { return super_call(tank_class, id); }
int plyrtank_fire(uint32_t id, intptr_t, intptr_t) { return tank_fire(id, 0, 0); }

// A tank already holding a UFO marks a release with the current time and regrabs it; otherwise it
// spawns one to hold.
int plyrtank_ufo_hit(uint32_t id, intptr_t, intptr_t) {
  sTank *t = tank_data(id);
  if (!t) return static_cast<int>(id);
  if (t->holding_ufo) {
    t->ufo_release_sent = 1;
    t->ufo_release_ms = static_cast<uint32_t>(clock_total_ms);
    ufo_regrab(t->holding_ufo);
  } else {
    t->holding_ufo = spawn_ufo(id, 0);
  }
  return static_cast<int>(id);
}

}  // namespace

void plyrtank_weather_step(sTank *t, uint32_t id, bool first, int viewport) {
  weather_step(t, id, first, viewport);
}

// Each call moves grip up 2 per ms toward the surface value, never down. It moves rotational drag
// toward rotational_drag.speed by dt/4, and max_turn down 4 per ms to the saved value. For
// example, at dt 40 that is +80, ±10 and -160. Once all three arrive the slide ends, and a network
// battle then starts a 2000 ms hold.
void plyrtank_slide_recover(sTank *t) {
  const int32_t dt = tank_dt();
  const int32_t grip =
      ground_surfaces[t->surface_left >= 0 && t->surface_left < 10 ? t->surface_left : 0].slide.mul;
  t->slide_grip =
      static_cast<int16_t>(t->slide_grip < grip ? std::min(grip, t->slide_grip + 2 * dt) : t->slide_grip);
  const int32_t rd = t->rotational_drag.speed;
  if (t->slide_rot_drag < rd)
    t->slide_rot_drag = static_cast<int16_t>(std::min(rd, t->slide_rot_drag + dt / 4));
  else if (t->slide_rot_drag > rd)
    t->slide_rot_drag = static_cast<int16_t>(std::max(rd, t->slide_rot_drag - dt / 4));
  if (t->max_turn > t->saved_max_turn)
    t->max_turn = std::max<int32_t>(t->saved_max_turn, t->max_turn - 4 * dt);
  if (t->slide_grip >= grip && t->slide_rot_drag == rd && t->max_turn <= t->saved_max_turn &&
      t->slide_active) {
    t->slide_active = 0;
    if (game_mode == GAME_MODE_NET_BATTLE) t->slide_hold_ms = 2000;
  }
}

// Must run after tank_class exists, since it is the parent and the target of every super_call.
void register_plyrtank_class() {
  plyrtank_class = class_create_game("PlyrTank", static_cast<int32_t>(sizeof(sPlyrTankData)), tank_class);
  class_add_method(plyrtank_class, MSG_UPDATE, 1, plyrtank_tick);
  class_add_method(plyrtank_class, MSG_INIT, 1, plyrtank_init);
  class_add_method(plyrtank_class, MSG_PARAMS, 2, plyrtank_read_params);
  class_add_method(plyrtank_class, MSG_FREE_DATA, 1, plyrtank_free);
  class_add_method(plyrtank_class, MSG_FIRE, 1, plyrtank_fire);
  class_add_method(plyrtank_class, MSG_NET_WRITE, 2, plyrtank_write_net_state);
  class_add_method(plyrtank_class, MSG_UFO_HIT, 1, plyrtank_ufo_hit);
}

// Returns 0 when the object or its tank data cannot be made. Removing and then pushing leaves a
// single entry at the front of the special draw list, and the tank is taken off the standard list.
uint32_t new_plyrtank(int player_index) {
  const uint32_t id = new_object(plyrtank_class);
  sTank *t = id ? tank_data(id) : nullptr;
  if (!t) return 0;
  t->phys_pos = {0, 0, 0};
  t->player_index = static_cast<uint8_t>(player_index);
  if (game_mode == GAME_MODE_NET_BATTLE) t->battle_energy = PLYRTANK_FULL_ENERGY;
  if (special_draw_list) list_remove(id, special_draw_list);
  if (special_draw_list) list_push_front(id, special_draw_list);
  if (standard_draw_list) list_remove(id, standard_draw_list);
  world_activate(id);
  return id;
}

namespace {

// The player-tank record of a tank, or null when the tank is not a PlyrTank: an AI tank that
// drives for a player (the demo, a take-over) has is_player set but no such record.
sPlyrTankData *plyrtank_record(sTank *t) {
  // Only tanks in player_tanks can match. The class chain is walked upward, so subclasses of
  // PlyrTank also match.
  for (uint32_t id : player_tanks) {
    if (!id || tank_data(id) != t) continue;
    for (const sClass *c = object_class(id); c; c = c->parent)
      if (c == plyrtank_class) return reinterpret_cast<sPlyrTankData *>(t);
  }
  return nullptr;
}

}  // namespace

// Starts a flash of 220, then recomputes the bar.
void plyrtank_energy_hit(sTank *t) {
  sPlyrTankData *p = plyrtank_record(t);
  if (!p) return;
  p->energy_flash = 220;
  plyrtank_energy_bar(t);
}

// The bar changes only at or below half energy, scaling 0 to half into 0 to 175. For example, a
// quarter of full gives 175 / 2 = 87. Above half it keeps its last value, which starts at 175 from
// init.
void plyrtank_energy_bar(sTank *t) {
  sPlyrTankData *p = plyrtank_record(t);
  if (!p) return;
  if (t->battle_energy <= PLYRTANK_FULL_ENERGY / 2)
    p->energy_bar = static_cast<int16_t>(std::max(0, t->battle_energy) * 175 / (PLYRTANK_FULL_ENERGY / 2));
}

// In network mode with net_option_flag set, the plain shell makes no sound and, outside
// championship and single race, does not fire. Mines, turbo and shield use ammo but return 0, so
// they give no feedback bump. When ammo reaches 0 the weapon falls back to POWERUP_NONE.
int plyrtank_use_weapon(uint32_t id, sTank *t) {
  const bool net = network_mode();
  if (!(net && t->weapon == POWERUP_NONE && net_option_flag)) {
    const sVector p{t->kv.world.base.x, t->kv.world.base.y, t->kv.world.base.z};
    gsound_play_weapon(id, &p, t->weapon);
  }
  int fired = 0;
  switch (t->weapon) {
    case POWERUP_NONE:
      if (game_mode == GAME_MODE_CHAMPIONSHIP || game_mode == GAME_MODE_SINGLE_RACE || !net_option_flag) {
        fire_shell(id, SHELL_NORMAL);
        t->last_shot_kind = 0;
        fired = 1;
      }
      break;
    case POWERUP_MINE: drop_mine(id, 1, 0); break;
    case POWERUP_EMINE: drop_mine(id, 1, 1); break;
    case POWERUP_HOMER: fire_shell(id, SHELL_HOMER), t->last_shot_kind = 3, fired = 1; break;
    case POWERUP_UFO: fire_shell(id, SHELL_UFO), t->last_shot_kind = 4, fired = 1; break;
    case POWERUP_CONC: fire_shell(id, SHELL_CONC), t->last_shot_kind = 5, fired = 1; break;
    case POWERUP_TURBO: start_turbo(id); break;
    case POWERUP_SHIELD: raise_shield(id); break;
    case POWERUP_SHELL: fire_shell(id, SHELL_NORMAL), t->last_shot_kind = 9, fired = 1; break;
    case POWERUP_WARP: fire_shell(id, SHELL_WARP), t->last_shot_kind = 10, fired = 1; break;
    default: return 0;  // the question mark and unknown kinds stay held
  }
  if (t->weapon != POWERUP_NONE && t->ammo > 0) t->ammo--;  // never below 0
  if (t->is_player && fired) feedback_bump(t->weapon);
  if (t->ammo == 0) t->weapon = POWERUP_NONE;
  return fired;
}

int plyrtank_write_net_state(uint32_t id, intptr_t buffer, intptr_t) {
  sTank *t = tank_data(id);
  auto *b = msg_ptr<uint8_t>(buffer);
  if (t && b) tank_pack_net_state(t, b);
  return static_cast<int>(id);
}

// Writes little-endian words at byte offsets 0, 1, 5, 9, 13, 17, 21, 25 and 29, so the buffer
// needs at least 33 bytes. field keeps the bits outside each mask as they were in the buffer.
void tank_pack_net_state(sTank *t, uint8_t *b) {
  auto get = [b](int at) {
    return static_cast<uint32_t>(b[at]) | static_cast<uint32_t>(b[at + 1]) << 8 |
           static_cast<uint32_t>(b[at + 2]) << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
  };
  auto put = [b](int at, uint32_t v) {
    for (int i = 0; i < 4; i++) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
  };
  // Sets the masked bits of the word at 'at' from v, keeping the others.
  auto field = [&](int at, uint32_t mask, uint32_t v) { put(at, (get(at) & ~mask) | (v & mask)); };
  // The sequence counter wraps at 256.
  t->net_seq = (t->net_seq + 1) & 0xFF;
  b[0] = static_cast<uint8_t>(t->net_seq);
  field(1, 0x1FFFFFF, static_cast<uint32_t>(t->phys_pos.x));
  field(5, 0x1FFFFFF, static_cast<uint32_t>(t->phys_pos.z));
  field(9, 0xFFFFFFF, static_cast<uint32_t>(t->kv.velocity.x));
  field(13, 0xFFFFFFF, static_cast<uint32_t>(t->kv.velocity.z));
  field(17, 0xFFFFFFF, static_cast<uint32_t>(t->yaw_speed));
  const int32_t *m = t->kv.world.matrix.m;
  // Two 14-bit matrix entries share this word; the 8 bits from the turret angle go into the next
  // word at bit 14.
  field(21, 0xFFFFFFF, (static_cast<uint32_t>(m[6]) & 0x3FFF) | (static_cast<uint32_t>(m[7]) & 0x3FFF) << 14);
  uint32_t w = static_cast<uint32_t>(m[8]) & 0x3FFF;
  w |= (static_cast<uint32_t>(t->turret_angle >> 8) & 0xFF) << 14;
  // The braking flag needs a speed magnitude of at least 1000, matching the finished-race brake
  // rule.
  if (t->brake != 0 && iabs(t->local_velocity.z) >= 1000) w |= 1u << 22;
  if (t->throttle < 0 && t->brake == 0) w |= 1u << 23;
  if (t->shield_strength > 0) w |= 1u << 24;
  if (t->electrified) w |= 1u << 25;
  if (t->warp_ms != 0) w |= 1u << 26;
  if (t->turbo_on) w |= 1u << 27;
  if (t->holding_ufo != 0) w |= 1u << 28;
  // The release flag set by the UFO hit is sent for 500 ms and then cleared. Unsigned subtraction
  // keeps this working across clock wrap.
  if (t->ufo_release_sent && static_cast<uint32_t>(clock_total_ms) - t->ufo_release_ms > 500)
    t->ufo_release_sent = 0;
  if (t->ufo_release_sent) w |= 1u << 29;
  w |= (static_cast<uint32_t>(t->hit_events[0]) & 3) << 30;
  put(25, w);
  uint32_t last = (static_cast<uint32_t>(t->hit_events[1]) & 3);
  if (game_mode == GAME_MODE_NET_BATTLE && t->battle_energy <= 0) last |= 4;
  if (net_battle_state == 2) last |= 8;
  field(29, 0xF, last);
  // Hit events are cleared after packing, so each one goes out in only one packet.
  t->hit_events[0] = t->hit_events[1] = 0;
}
