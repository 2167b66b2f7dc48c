// NetTank: another player's tank on this machine. It follows the states its owner sends ten times a
// second: dead reckoning from the last received position and velocity, its own position steered
// back to the received one at a bounded rate, the heading and turret turned toward the received
// ones, the owner's visible effects mirrored; hits it takes here go to its owner.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "core/base/fatal.h"
#include "core/base/wrap.h"
#include "core/clock.h"
#include "core/objects.h"
#include "core/sound.h"
#include "core/world.h"
#include "core/wrap_vec.h"
#include "frontend/net/net.h"
#include "frontend/net/net_game.h"
#include "frontend/net/net_proxy.h"
#include "game/classes.h"
#include "game/gsound.h"
#include "game/hud.h"
#include "game/mainloop.h"
#include "game/options.h"
#include "game/session.h"
#include "game/waypoint.h"
#include "graphics/ground.h"
#include "graphics/render.h"
#include "tanks/tank.h"
#include "tanks/tank_internal.h"
#include "tanks/weapons/shield.h"
#include "tanks/weapons/ufo.h"

namespace {

struct sNetTankData {
  uint32_t prev_receive_ms, last_receive_ms;
  sVector received_velocity;
  sVector received_position;
  sVector correction;  // position units x 16384 per ms
  int16_t turret_target;
  int32_t prev_turret_target;
  int32_t turret_rate;   // angle x 64 per ms
  int32_t turret_catch;  // angle x 64 per ms
  uint32_t race_slot;
  uint32_t owner;
  char owner_name[16];
  uint32_t ufo_release_ms;
  uint32_t ufo;            // the Ufo the owner's last grab made here
  int32_t received_pitch;  // the pitch of the received forward axis (angle)
};

struct sNetTank {
  sTank tank;
  sNetTankData net;
};

sClass *nettank_class = nullptr;

// An electro shock lasts this long on the tank that was hit.
constexpr int16_t ELECTRO_SHOWN_MS = 6000;

sNetTank *nettank(uint32_t id) {
  if (!nettank_class || object_class(id) != nettank_class) return nullptr;
  return static_cast<sNetTank *>(object_data(id));
}

// v x ms >> 14 without overflow.
int32_t step(int32_t v, int32_t ms) { return static_cast<int32_t>((static_cast<int64_t>(v) * ms) >> 14); }

int valid_tank_number(uint32_t n) {
  const uint32_t first = static_cast<uint32_t>(vehicle_class) * 5 + 1;
  return n >= first && n <= first + 4 ? static_cast<int>(n) : static_cast<int>(first);
}

// The pitch of a forward axis: the angle its height makes with the level (nose up positive).
int32_t forward_pitch(int32_t x, int32_t y, int32_t z) { return fix_atan2(y, fix_dist_2d(x, z)); }

// Only the owner's turning and pitching reach this machine, and its own suspension would leave
// a standing tank tilted for good after a kick: each frame the body pitches toward the owner's
// and rolls toward level on the ground under it, turning its error away within about half a
// second, as the heading does.
void nettank_settle(sNetTank *n, int32_t dt) {
  sTank &t = n->tank;
  sMatrix &body = t.parts[TANK_PART_BODY].matrix;
  const int32_t *m = body.m;
  const int32_t pitch = forward_pitch(m[6], m[7], m[8]);
  const int32_t roll = fix_atan2(m[1], fix_dist_2d(m[0], m[2]));
  // The ground's slope across the tank, from its heights half a track width to either side.
  int32_t ground_roll = 0;
  const int32_t half = std::max(t.track_extent.x / 2, 512);
  const int32_t side = fix_dist_2d(m[0], m[2]);
  if (side > 0) {
    const int32_t dx = static_cast<int32_t>(static_cast<int64_t>(m[0]) * half / side);
    const int32_t dz = static_cast<int32_t>(static_cast<int64_t>(m[2]) * half / side);
    const int32_t right = ground_height(wrap::add(t.phys_pos.x, dx), wrap::add(t.phys_pos.z, dz));
    const int32_t left = ground_height(wrap::sub(t.phys_pos.x, dx), wrap::sub(t.phys_pos.z, dz));
    if (right != GROUND_NONE && left != GROUND_NONE)
      ground_roll = fix_atan2(wrap::sub(right, left), 2 * half);
  }
  const auto turn = [dt](int32_t error) {
    return static_cast<int32_t>(static_cast<int64_t>(normalise_angle_diff(error)) * std::min(dt, 500) / 500);
  };
  const sAngles a{turn(n->net.received_pitch - pitch), 0, turn(roll - ground_roll)};
  if (a.x || a.z) fix_rotate_about(&body, &t.parts[TANK_PART_BODY].position, &t.support_point, &a);
  // Nor does its height, and its springs carry it at whatever height a landing leaves: its first
  // landing, from above the ground, presses them full, as every tank's start does, but after a
  // kick it comes down softly on slack springs and stays that much higher. So while it stands on
  // all four corners its weight sinks it onto springs pressed full, at the same rate.
  int64_t slack = 0;
  for (const sTrackCorner &c : t.corners) {
    if (c.state != CORNER_PRESSED && c.state != CORNER_TOUCHING) return;
    slack += static_cast<int64_t>(t.susp_max) - c.compression;
  }
  const int64_t sink = (slack / 4) >> wrap::shift_count(t.susp_to_shape.shf);
  if (sink > 0) t.phys_pos.y = wrap::sub(t.phys_pos.y, static_cast<int32_t>(sink * std::min(dt, 500) / 500));
}

int nettank_read_state(uint32_t id, intptr_t a, intptr_t);
// The effects and sounds of a NetTank, run every frame, frozen or not.
void nettank_effects_and_sound(uint32_t id, sNetTank *n) {
  sTank &t = n->tank;
  const int32_t dt = game_frame_ms;
  if (t.shield_strength > 0) update_shield(&t);
  if (t.turbo_on) update_turbo_flame(&t);
  tank_effects_tick(&t, id);
  if (t.warp_ms != 0) {
    const int32_t *x = t.kv.world.matrix.m;
    t.local_velocity.x = static_cast<int32_t>(((static_cast<int64_t>(t.kv.velocity.x >> 4) * x[0]) +
                                               (static_cast<int64_t>(t.kv.velocity.y >> 4) * x[1]) +
                                               (static_cast<int64_t>(t.kv.velocity.z >> 4) * x[2])) >>
                                              8);
    t.warp_ms = static_cast<int16_t>(t.warp_ms - dt > 1 ? t.warp_ms - dt : 1);
  }
  if (t.wasted) {
    if (t.engine_sound) {
      sound_stop(t.engine_sound);
      t.engine_sound = 0;
    }
    gsound_stop_tank_loops(id);
  } else {
    t.turret_moving = n->net.turret_rate != 0;
    tank_sound_update(id);
  }
}

int nettank_update(uint32_t id, intptr_t, intptr_t);
void forward_hit(uint32_t id, const sShellHit *hit, int kind);
int hit_shell(uint32_t id, intptr_t a, intptr_t) {
  forward_hit(id, msg_ptr<sShellHit>(a), 0);
  return 0;
}
int hit_warper(uint32_t id, intptr_t a, intptr_t) {
  forward_hit(id, msg_ptr<sShellHit>(a), 1);
  return 0;
}
int hit_homer(uint32_t id, intptr_t a, intptr_t) {
  forward_hit(id, msg_ptr<sShellHit>(a), 2);
  return 0;
}
int hit_blast(uint32_t id, intptr_t point, intptr_t kind) {
  sNetTank *n = nettank(id);
  const sVector *p = msg_ptr<sVector>(point);
  if (!n || !p) return 0;
  const sVector up = {0, 4096, 0};
  net_send_tank_hit(n->net.owner, p, &up, &up, kind == 4 ? 4 : 3);
  return 0;
}
int hit_ufo(uint32_t id, intptr_t, intptr_t) {
  forward_hit(id, nullptr, 5);
  return 0;
}

void forward_hit(uint32_t id, const sShellHit *hit, int kind) {
  sNetTank *n = nettank(id);
  if (!n) return;
  if (hit && kind != 5) {
    net_send_tank_hit(n->net.owner, &hit->position, &hit->normal_world, &hit->velocity, kind);
    return;
  }
  const sVector pos = {n->tank.kv.world.base.x, n->tank.kv.world.base.y, n->tank.kv.world.base.z};
  const sVector up = {0, 4096, 0};
  net_send_tank_hit(n->net.owner, &pos, &up, &up, kind);
}

}  // namespace

int32_t normalise_angle_diff(int32_t d) {
  while (d > 32760) d -= 65520;
  while (d < -32760) d += 65520;
  return d;
}

int32_t nettank_correction_rate(int32_t diff) {
  if (diff == 0) return 0;
  const int64_t d = diff;
  if ((d < 0 ? -d : d) <= 2048) return diff > 0 ? 16384 : -16384;
  const int64_t r = d * 8;  // diff x 16384 / 2048
  return static_cast<int32_t>(r > INT32_MAX ? INT32_MAX : r < INT32_MIN ? INT32_MIN : r);
}

int32_t nettank_turret_catch_up(int32_t n) {
  if (n > 1820 || n < -1820) return ((n * 10920 / 1000) * 64) / 1820;
  return n > 0 ? 698 : -698;
}

void nettank_set_correction(uint32_t id) {
  sNetTank *n = nettank(id);
  if (!n) return;
  n->net.correction.x = nettank_correction_rate(wrap::sub(n->net.received_position.x, n->tank.phys_pos.x));
  n->net.correction.z = nettank_correction_rate(wrap::sub(n->net.received_position.z, n->tank.phys_pos.z));
}

void nettank_add_velocity(uint32_t id, int32_t dvx, int32_t dvz) {
  sNetTank *n = nettank(id);
  if (!n) return;
  n->net.received_velocity.x = wrap::add(n->net.received_velocity.x, dvx);
  n->net.received_velocity.z = wrap::add(n->net.received_velocity.z, dvz);
  nettank_set_correction(id);
}

void register_nettank_class() {
  sClass *parent = class_parent("NetTank", "Tank");
  const int32_t size = parent->instance_size > static_cast<int32_t>(sizeof(sTank))
                           ? parent->instance_size + static_cast<int32_t>(sizeof(sNetTankData))
                           : static_cast<int32_t>(sizeof(sNetTank));
  nettank_class = class_create_game("NetTank", size, parent);
  class_add_method(nettank_class, MSG_UPDATE, 1, nettank_update);
  class_add_method(nettank_class, MSG_NET_READ, 2, nettank_read_state);
  class_add_method(nettank_class, MSG_SHELL_HIT, 2, hit_shell);
  class_add_method(nettank_class, MSG_WARPER_HIT, 2, hit_warper);
  class_add_method(nettank_class, MSG_HOMER_HIT, 2, hit_homer);
  class_add_method(nettank_class, MSG_BLAST, 3, hit_blast);
  class_add_method(nettank_class, MSG_UFO_HIT, 1, hit_ufo);
}

int nettank_is(uint32_t id) { return nettank(id) != nullptr; }

const char *nettank_owner_name(uint32_t id) {
  const sNetTank *n = id ? nettank(id) : nullptr;
  return n ? n->net.owner_name : nullptr;
}

uint32_t new_nettank(int index, const uint8_t *state) {
  if (!nettank_class) return 0;
  const uint32_t id = new_object(nettank_class);
  sNetTank *n = id ? nettank(id) : nullptr;
  if (!n) fatal_error("Failed to create NetTank");
  sTank &t = n->tank;
  sTankNetState s;
  net_read_tank_state(state, &s);
  t.kv.world.mesh = nullptr;
  t.phys_pos.x = s.x;
  t.phys_pos.z = s.z;
  t.phys_pos.y = wrap::add(ground_height(s.x, s.z), 2048);
  t.kv.world.base.x = t.phys_pos.x;
  t.kv.world.base.y = t.phys_pos.y;
  t.kv.world.base.z = t.phys_pos.z;
  n->net.received_velocity = {s.vx, 0, s.vz};
  n->net.received_position = {s.x, 0, s.z};
  // The tank's placing copies the body's orientation over the object's: both face the heading.
  t.kv.world.matrix = fix_identity;
  fix_mat_rotate_y(&t.kv.world.matrix, fix_atan2(-s.forward[0], s.forward[2]));
  t.parts[TANK_PART_BODY].matrix = t.kv.world.matrix;
  n->net.received_pitch = forward_pitch(s.forward[0], s.forward[1], s.forward[2]);
  if (special_draw_list) list_add_unique(id, special_draw_list);
  if (standard_draw_list) list_remove(id, standard_draw_list);
  world_activate(id);
  n->net.owner = net_player_id(index);
  const sNetPlayerData *d = net_player_data(index);
  const int number = valid_tank_number(d->tank_number & 0xFF);
  char file[32];
  std::snprintf(file, sizeof file, "tank%d.dat", number);
  msg_send1(id, MSG_LOAD_TANK, msg_arg(file));
  t.tank_number = static_cast<uint8_t>(number);
  n->net.prev_receive_ms = n->net.last_receive_ms = static_cast<uint32_t>(clock_total_ms);
  if (waypoint_list)
    for (sListNode *w = waypoint_list->next; w != waypoint_list; w = w->next)
      if (const sWayPoint *wp = waypoint_data(static_cast<uint32_t>(w->data)); wp && wp->lap) {
        t.current_waypoint = static_cast<uint32_t>(w->data);
        break;
      }
  int slot = -1;
  for (int i = 2; i < RACE_TANK_SLOTS && slot < 0; i++)
    if (race_tanks[i] == 0) slot = i;
  if (slot < 0) fatal_error("Too many tanks in tanks array - new_nettank()");
  race_tanks[slot] = id;
  t.race_slot = static_cast<uint8_t>(slot);
  // The effects that a race keeps per slot (the electric arcs) take the race slot, so no two
  // tanks of this machine share them.
  t.net_slot = static_cast<uint8_t>(slot);
  n->net.race_slot = static_cast<uint32_t>(slot);
  net_player_name(n->net.owner, n->net.owner_name);
  t.net_colour = static_cast<uint8_t>(d->lobby_number <= 9 ? d->lobby_number : 0);
  t.net_seq = s.sequence;
  // The new tank is placed by its own first update; the local tank stays where it is.
  return id;
}

namespace {

int nettank_read_state(uint32_t id, intptr_t a, intptr_t) {
  sNetTank *n = nettank(id);
  const auto *buffer = msg_ptr<const uint8_t>(a);
  if (!n || !buffer) return 0;
  sTank &t = n->tank;
  sTankNetState s;
  net_read_tank_state(buffer, &s);
  n->net.prev_receive_ms = n->net.last_receive_ms;
  n->net.last_receive_ms = static_cast<uint32_t>(clock_total_ms);
  const int32_t elapsed = static_cast<int32_t>(n->net.last_receive_ms - n->net.prev_receive_ms);
  n->net.received_velocity = {s.vx, 0, s.vz};
  n->net.received_position = {s.x, 0, s.z};
  nettank_set_correction(id);
  // Heading: the received forward axis in the tank's own frame gives the error to turn away.
  const sVector forward = {s.forward[0], s.forward[1], s.forward[2]};
  sVector local;
  fix_mat_tmul_vec(&forward, &local, &t.kv.world.matrix);
  const int32_t d = fix_atan2(-local.x, local.z);
  n->net.received_pitch = forward_pitch(forward.x, forward.y, forward.z);
  t.yaw_speed = wrap::add(static_cast<int32_t>(static_cast<int64_t>(d) * 16384 / 500), s.yaw_speed);
  // Turret.
  const int32_t target = static_cast<int16_t>(static_cast<uint32_t>(s.turret) * 256u);
  n->net.turret_rate = 0;
  n->net.turret_catch = 0;
  if (target != n->net.prev_turret_target && elapsed != 0)
    n->net.turret_rate = normalise_angle_diff(target - n->net.prev_turret_target) * 64 / elapsed;
  n->net.turret_target = static_cast<int16_t>(target);
  if (t.turret_angle != target)
    n->net.turret_catch = nettank_turret_catch_up(normalise_angle_diff(target - t.turret_angle));
  n->net.prev_turret_target = target;
  // Driving.
  if (s.flags & NET_STATE_BRAKING) {
    t.brake = 1;
    if (t.local_velocity.z < 1000 && t.local_velocity.z > -1000)
      t.local_velocity.z = t.local_velocity.z < 0 ? -1000 : 1000;
  } else {
    t.brake = 0;
  }
  t.throttle = (s.flags & NET_STATE_REVERSING) ? -10000 : 0;
  // Effects.
  if ((s.flags & NET_STATE_SHIELD) && t.shield_strength <= 0) {
    raise_shield(id);
  } else if (!(s.flags & NET_STATE_SHIELD) && t.shield_strength > 0) {
    // Ends the shield as its own fading end does, so the count of raised shields comes down too.
    t.shield_strength = 0;
    t.ufo_held = 0;
    if (shield_count > 0) shield_count--;
  }
  if ((s.flags & NET_STATE_TURBO) && !t.turbo_on) {
    start_turbo(id);
    const sVector p = {t.kv.world.base.x, t.kv.world.base.y, t.kv.world.base.z};
    gsound_play_weapon(0, &p, 7);
    t.turbo_sent = 1;
  } else if (!(s.flags & NET_STATE_TURBO) && t.turbo_on) {
    t.turbo_on = 0;
  }
  // The owner's electro shock shows here for as long as its states say so: the clock that ends a
  // shock of this machine's is kept full, so only a state without the bit ends this one.
  if (s.flags & NET_STATE_ELECTRO) {
    if (!t.electrified) {
      t.electrified = 1;
      t.saved_turret_z = static_cast<int16_t>(t.parts[TANK_PART_TURRET].node.z);
    }
    t.electrified_ms = ELECTRO_SHOWN_MS;
  } else if (t.electrified) {
    t.electrified = 0;
    t.electrified_ms = 0;
    t.parts[TANK_PART_TURRET].node.z = t.saved_turret_z;
  }
  if ((s.flags & NET_STATE_WARP) && t.warp_ms == 0) {
    start_warp_effect(&t);
    t.warp_ms = 6000;
  } else if (!(s.flags & NET_STATE_WARP) && t.warp_ms != 0) {
    t.warp_ms = 0;
    stop_warp_effect(t.warp_slot);
    t.warp_slot = -1;
  }
  if (s.flags & NET_STATE_UFO) {
    if (!t.holding_ufo) {
      // The Ufo of the last grab, while it is still about, takes the tank again: one made for
      // each state that sets the bit again would pile up as fast as states come.
      const sUfoData *last = object_is_a(n->net.ufo, ufo_class) ? ufo_data(n->net.ufo) : nullptr;
      if (last && last->victim == id && !last->gone) {
        ufo_regrab(n->net.ufo);
        t.holding_ufo = n->net.ufo;
      } else {
        t.holding_ufo = n->net.ufo = spawn_ufo(id, 0);
      }
    } else if ((s.flags & NET_STATE_UFO_RELEASE) &&
               static_cast<uint32_t>(clock_total_ms) - n->net.ufo_release_ms > 1000) {
      n->net.ufo_release_ms = static_cast<uint32_t>(clock_total_ms);
      release_ufo_victim(t.holding_ufo);
    }
  } else {
    t.holding_ufo = 0;
  }
  if (s.pitch_kick == 1) t.pitch_speed = wrap::add(t.pitch_speed, 1000000);
  if (s.pitch_kick == 2) t.pitch_speed = wrap::sub(t.pitch_speed, 1000000);
  if (s.roll_kick == 1) t.roll_speed = wrap::add(t.roll_speed, 1000000);
  if (s.roll_kick == 2) t.roll_speed = wrap::sub(t.roll_speed, 1000000);
  if (game_mode == GAME_MODE_NET_BATTLE && !t.wasted && s.out_of_energy) {
    tank_set_wasted(&t);
    hud_add_wasted(id);
  }
  if (s.battle_won) net_battle_winner = id;
  return 0;
}

int nettank_update(uint32_t id, intptr_t, intptr_t) {
  sNetTank *n = nettank(id);
  if (!n) return 0;
  sTank &t = n->tank;
  const int32_t dt = game_frame_ms;
  if (game_mode == GAME_MODE_NET_BATTLE && t.wasted) tank_death(id);
  const uint32_t age = static_cast<uint32_t>(clock_total_ms) - n->net.last_receive_ms;
  if (age > 2000) {
    // Frozen: it neither moves nor turns, but its effects and sounds run on.
    if (!net_is_host && age > 10000) {
      net_remove_player_by_object(id);
      return 0;
    }
    nettank_effects_and_sound(id, n);
    return 0;
  }
  // The tracks run at the received speed along the tank's heading: the engine revs, sounds and
  // sprays by it.
  const int32_t *m = t.kv.world.matrix.m;
  t.track_speed = static_cast<int32_t>(((static_cast<int64_t>(n->net.received_velocity.x >> 8) * m[6]) +
                                        (static_cast<int64_t>(n->net.received_velocity.z >> 8) * m[8])) >>
                                       4);
  tank_proxy_tick(&t);
  // Dead reckoning.
  n->net.received_position.x = wrap::add(n->net.received_position.x, step(n->net.received_velocity.x, dt));
  n->net.received_position.z = wrap::add(n->net.received_position.z, step(n->net.received_velocity.z, dt));
  t.prev_phys_pos = t.phys_pos;
  vec_wrap_move(t.phys_pos, sVector{step(n->net.received_velocity.x, dt), step(t.kv.velocity.y, dt),
                                    step(n->net.received_velocity.z, dt)});
  // Correction toward the received position, stopping on it.
  auto correct = [dt](int32_t &pos, int32_t &rate, int32_t received) {
    if (rate == 0) return;
    pos = wrap::add(pos, step(rate, dt));
    if ((rate > 0 && pos >= received) || (rate < 0 && pos <= received)) {
      pos = received;
      rate = 0;
    }
  };
  correct(t.phys_pos.x, n->net.correction.x, n->net.received_position.x);
  correct(t.phys_pos.z, n->net.correction.z, n->net.received_position.z);
  tank_update_rotation(&t);
  nettank_settle(n, dt);
  msg_send(id, MSG_PLACE_TANK);
  t.kv.velocity.x = wrap::add(n->net.correction.x, n->net.received_velocity.x);
  t.kv.velocity.z = wrap::add(n->net.correction.z, n->net.received_velocity.z);
  for (const sTrackCorner &c : t.corners)
    if (c.state == CORNER_NEAR_EDGE)
      bounce_velocity(&t, &n->net.received_velocity, c.contact_normal, nullptr, nullptr, 0);
  if (net_is_host && !t.wasted) {
    const int32_t vx = t.kv.velocity.x, vz = t.kv.velocity.z;
    tank_collide_tanks(&t, id);
    const sVector change = {wrap::mul(wrap::sub(t.kv.velocity.x, vx), 400) >> 10, 0,
                            wrap::mul(wrap::sub(t.kv.velocity.z, vz), 400) >> 10};
    if (change.x || change.z) net_send_impulse_all(n->net.owner, &change);
  }
  tank_update_shadow(&t);
  // Turret.
  const int32_t before = normalise_angle_diff(n->net.turret_target - t.turret_angle);
  n->net.turret_target = static_cast<int16_t>(n->net.turret_target + ((n->net.turret_rate * dt) >> 6));
  t.turret_angle =
      static_cast<int16_t>(t.turret_angle + (((n->net.turret_rate + n->net.turret_catch) * dt) >> 6));
  const int32_t after = normalise_angle_diff(n->net.turret_target - t.turret_angle);
  if (!((before > 0 && after > 0) || (before < 0 && after < 0))) {
    n->net.turret_catch = 0;
    t.turret_angle = n->net.turret_target;
  }
  // Race progress.
  if (game_mode != GAME_MODE_NET_BATTLE && t.current_waypoint) {
    int lap = 0;
    if (const uint32_t next = waypoint_passed_gate(id, t.current_waypoint, 0, &lap)) {
      if (lap) t.laps_done++;
      t.current_waypoint = next;
    }
    t.progress = race_progress(t.kv.world.base.x, t.kv.world.base.z, t.current_waypoint, t.laps_done);
    const sWayPoint *w = waypoint_data(t.current_waypoint);
    const int32_t in_lap = wrap::sub(t.progress, wrap::mul(t.laps_done, PROGRESS_PER_LAP));
    if (w && backwards_check_waypoint && w->order > backwards_check_order && in_lap > 0 &&
        in_lap < (backwards_check_order - 1) * PROGRESS_PER_WAYPOINT)
      t.current_waypoint = backwards_check_waypoint;
  }
  nettank_effects_and_sound(id, n);
  return 0;
}

}  // namespace
