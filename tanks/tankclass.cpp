// The Tank class: registration, set-up, parameters, freeing, turbo, firing and the reactions to
// shells, blasts and mines.
#include <algorithm>
#include <cstring>

#include "core/clock.h"
#include "core/feedback.h"
#include "core/world.h"
#include "frontend/net/net.h"
#include "game/classes.h"
#include "game/kvworld.h"
#include "game/race.h"
#include "game/session.h"
#include "game/waypoint.h"
#include "graphics/render.h"
#include "graphics/shape.h"
#include "tanks/obparams.h"
#include "tanks/tank.h"
#include "tanks/tank_internal.h"

// Registers the Tank class's message handlers under the KvWorld class and implements the handlers
// for reset, parameter reading, placing, freeing, turbo, firing and the reactions to shells,
// warps, homers, blasts and mines. The hit reactions share a pattern: they read the message's
// pointer, change the angular speeds and velocity, take battle energy in a running network battle,
// set hit_events in a network session and set a shake amount on player tanks. Shell hits count
// hits per face on the body or turret and dent a local player's private mesh copies, using the
// per-quadrant vertices that tank_find_dent_vertices picks from the loaded meshes beforehand.
sClass *tank_class = nullptr;

namespace {

// The MSG_SPARE_17 handler: it returns 1 for any tank.
int return_true(uint32_t, intptr_t, intptr_t) { return 1; }

// A random kick of random sign and size 20000 + (0..32767).
int32_t random_kick() {
  // Bit 5 picks the sign and is also the lowest bit of the size: r = 0x20 gives size 20000 + 1 and
  // the kick -20001.
  const uint32_t r = game_random();
  const int32_t size = 20000 + static_cast<int32_t>((r >> 5) & 0x7FFF);
  return (r & 0x20) ? -size : size;
}

void set_shake(sTank *t, int32_t amount) {
  // Player 1's slot counts only when the tank is not the takeover tank; any other tank keeps its
  // shake unchanged.
  const bool p1 = player_tanks[0] && tank_data(player_tanks[0]) == t && !t->takeover;
  const bool p2 = player_tanks[1] && tank_data(player_tanks[1]) == t;
  if (p1 || p2) t->shake = amount;
}

// The velocity / 64 in the tank's frame gets add_x on its x, back to the world and x 64.
void push_sideways(sTank *t, int32_t add_x) {
  // The velocity is shifted down by 6 before the two fixed-point rotations and multiplied back
  // after, so each component loses its low 6 bits: vx = 100 comes back as 64 when add_x is 0 and
  // the matrix is the identity.
  sVector v{wrap::sar(t->kv.velocity.x, 6), wrap::sar(t->kv.velocity.y, 6), wrap::sar(t->kv.velocity.z, 6)};
  fix_mat_tmul_vec(&v, &v, &t->kv.world.matrix);
  v.x = wrap::add(v.x, add_x);
  fix_mat_mul_vec(&v, &v, &t->kv.world.matrix);
  t->kv.velocity = {v.x * 64, v.y * 64, v.z * 64};
}

void battle_hit(sTank *t, int32_t loss) {
  // Only in a network battle while the race runs; energy stops at 0, so 3000 energy hit for 4000
  // becomes 0, and then the energy bar is updated.
  if (game_mode != GAME_MODE_NET_BATTLE || !race_running) return;
  t->battle_energy = std::max(0, wrap::sub(t->battle_energy, loss));
  plyrtank_energy_hit(t);
}

void dent(sTank *t, int part, const sVector *point, uint8_t *dented, const uint8_t *vertex) {
  sTankPart &p = t->parts[part];
  // Only a part with its own private copy (copy_handle set) is dented, so a shared mesh is never
  // changed.
  if (!p.shape || !p.copy_handle) return;
  sVector rel = vec_wrap_sub(*point, p.position);
  fix_mat_tmul_vec(&rel, &rel, &p.matrix);
  // Quadrant in the part's frame: x > 0 adds 1 and z <= 0 adds 2, the same split that find_dents
  // used to pick vertex[q].
  const int q = (rel.x > 0 ? 1 : 0) + (rel.z > 0 ? 0 : 2);
  // Each quadrant is dented at most once until its dented flag is cleared.
  if (dented[q]) return;
  dented[q] = 1;
  if (vertex[q] >= p.shape->vertex_count) return;
  sMeshVertex &v = shape_vertices(p.shape)[vertex[q]];
  if (part == TANK_PART_BODY) {
    // Factors are in 4096ths: x = 1000 on the body becomes 1000 x 3500 >> 12 = 854.
    v.x = static_cast<int16_t>((v.x * 3500) >> 12);
    v.z = static_cast<int16_t>((v.z * 2500) >> 12);
  } else {
    v.x = static_cast<int16_t>((v.x * 3000) >> 12);
    // The y factor follows the sign of z before z is scaled on the next line.
    v.y = static_cast<int16_t>((v.y * (v.z <= 0 ? 1200 : 2200)) >> 12);
    v.z = static_cast<int16_t>((v.z * 3900) >> 12);
  }
  // Only the faces around the moved vertex have their normals recomputed.
  mesh_face_normals(p.shape, vertex[q]);
}

void find_dents(const sShapeMesh *mesh, uint8_t *out) {
  // Quadrants with no vertex, and every quadrant of a null mesh, keep vertex 0.
  for (int q = 0; q < 4; q++) out[q] = 0;
  if (!mesh) return;
  const sMeshVertex *v = shape_vertices(mesh);
  int32_t best[4] = {-1, -1, -1, -1};
  for (int i = 0; i < mesh->vertex_count; i++) {
    const int q = (v[i].x > 0 ? 1 : 0) + (v[i].z > 0 ? 0 : 2);
    const int32_t out_by = std::abs(v[i].x) + std::abs(v[i].z);
    // The vertex farthest out by |x| + |z| wins its quadrant; on a tie the first one found stays.
    if (out_by > best[q]) best[q] = out_by, out[q] = static_cast<uint8_t>(i);
  }
}

}  // namespace

// A tank is drawn in every frame: the renderer leaves other shapes out when its records run short,
// and holds the records a tank's meshes can take until it has drawn.
static int tank_kept_records(uint32_t id) {
  // -1 for objects not of the Tank class, 0 for a tank with no data.
  if (!object_is_a(id, tank_class)) return -1;
  const sTank *t = tank_data(id);
  return t ? tank_draw_records(t) : 0;
}

// The second argument of each class_add_method is the handler's argument count as registered (1 to
// 3).
void register_tank_class() {
  // KvWorld's record, found by name when its global is not kept.
  sClass *parent = kvworld_class ? kvworld_class : class_find("KvWorld");
  tank_class = class_create_game("Tank", static_cast<int32_t>(sizeof(sTank)), parent);
  class_add_method(tank_class, MSG_UPDATE, 1, tank_tick);
  class_add_method(tank_class, MSG_DRAW, 1, tank_draw);
  // The renderer asks this hook how many records to hold back for each tank before it runs short.
  render_kept_records_hook = tank_kept_records;
  class_add_method(tank_class, MSG_INIT, 1, tank_reset);
  class_add_method(tank_class, MSG_LOAD_TANK, 2, load_tank);
  class_add_method(tank_class, MSG_FIRE, 1, tank_fire);
  class_add_method(tank_class, MSG_PLACE_TANK, 1, tank_place);
  class_add_method(tank_class, MSG_FREE_DATA, 1, tank_free);
  class_add_method(tank_class, MSG_SPARE_17, 1, return_true);
  class_add_method(tank_class, MSG_TURBO, 1, tank_turbo_boost);
  class_add_method(tank_class, MSG_PARAMS, 2, tank_read_params);
  class_add_method(tank_class, MSG_SET_HELD, 2, tank_set_held);
  class_add_method(tank_class, MSG_SHELL_HIT, 2, tank_hit_by_shell);
  class_add_method(tank_class, MSG_WARPER_HIT, 2, tank_warp_hit);
  class_add_method(tank_class, MSG_HOMER_HIT, 2, tank_homer_hit);
  class_add_method(tank_class, MSG_BLAST, 3, tank_blast_near);
  class_add_method(tank_class, MSG_MINE_BLAST, 2, tank_mine_blast);
  class_add_method(tank_class, MSG_RELOCATE, 2, tank_relocate);
  class_add_method(tank_class, MSG_SET_COLLIDABLE, 2, tank_set_collidable);
  class_add_method(tank_class, MSG_SET_ACTIVE, 2, tank_set_active);
  class_add_method(tank_class, MSG_TOGGLE_LIFTED, 1, tank_toggle_lifted);
}

int tank_reset(uint32_t id, intptr_t, intptr_t) {
  // The parent's init runs first; the fields below then clear the driving, spring, turbo, recoil
  // and lap state that a reused tank could still hold.
  super_call(tank_class->parent, id);
  sTank *t = tank_data(id);
  if (!t) return static_cast<int>(id);
  t->stepped = 0;
  t->kv.solidity = 0;
  t->phys_pos = {0, 0, 0};
  t->throttle = t->brake = t->steer = t->wheelspin = t->track_speed = 0;
  t->turret_angle = 0;
  t->pitch_speed = t->yaw_speed = t->roll_speed = 0;
  t->slide_rate = t->lateral_accel = t->forward_accel = t->support_lift = 0;
  t->pitch_torque = t->roll_torque = 0;
  t->support_point = t->local_velocity = {0, 0, 0};
  t->ground_force = t->ground_pressure = 0;
  t->kv.velocity = {0, 0, 0};
  for (int i = 0; i < 4; i++) {
    // Corner kind is the corner's index 0..3.
    t->corners[i].kind = i;
    t->corners[i].compression = t->corners[i].compression_speed = 0;
  }
  t->turbo_boost = 0;
  t->recoil = t->recoil_speed = 0;
  t->kv.world.matrix = fix_identity;
  // matrix_ptr points at the tank's own world matrix, so whoever reads it through the pointer sees
  // each later change.
  t->kv.world.matrix_ptr = &t->kv.world.matrix;
  for (sTankPart &p : t->parts) p.position = {0, 0, 0}, p.matrix = fix_identity;
  t->kv.world.sort_pos = -16;
  t->physics_on = 1;
  t->laps_recorded = 0;
  t->lap_time = 0;
  for (sLapRecord &l : t->laps) l.minutes = l.seconds = l.hundredths = 0;
  t->waypoints_passed = 0;
  t->launch_speed = 0;
  t->turret_moving = 0;
  t->tick_sign = 1;
  t->was_racing = t->racing;
  t->warp_slot = -1;
  return static_cast<int>(id);
}

int tank_read_params(uint32_t id, intptr_t block, intptr_t) {
  super_call1(tank_class->parent, id, block);
  sTank *t = tank_data(id);
  if (!t) return 0;
  // After the parent reads the block, the physics position starts at the world base and the body
  // part takes the world matrix.
  t->phys_pos = {t->kv.world.base.x, t->kv.world.base.y, t->kv.world.base.z};
  t->parts[TANK_PART_BODY].matrix = t->kv.world.matrix;
  // The tank is moved from the standard draw list to the special one.
  if (special_draw_list) list_add_unique(id, special_draw_list);
  if (standard_draw_list) list_remove(id, standard_draw_list);
  return 0;
}

int tank_place(uint32_t id, intptr_t, intptr_t) {
  if (sTank *t = tank_data(id)) tank_place_parts(t);
  return static_cast<int>(id);
}

void tank_free_copies(sTank *t) {
  // The takeover tank took player 1's Tank part by assignment: its copies and shadow are player
  // 1's, which frees them. Freeing them twice would hand one block of the pool out twice.
  if (t->takeover) return;
  for (int i : {TANK_PART_BODY, TANK_PART_TURRET, TANK_PART_GUN}) {
    sTankPart &p = t->parts[i];
    // Only a part holding a private copy is freed and its shape cleared; copy_handle is zeroed
    // either way, so a second call frees nothing.
    if (p.shape && p.copy_handle) {
      free_shape_mesh(p.shape, p.copy_handle);
      p.shape = nullptr;
    }
    p.copy_handle = 0;
  }
  if (t->shadow.mesh) free_shape_mesh(t->shadow.mesh, t->shadow.copy_handle);
  t->shadow.mesh = nullptr;
  t->shadow.copy_handle = 0;
}

int tank_free(uint32_t id, intptr_t, intptr_t) {
  if (sTank *t = tank_data(id)) {
    // The tank's effects and mesh copies go before the parent's free handler runs.
    tank_effects_release(t);
    tank_free_copies(t);
  }
  return super_call(tank_class->parent, id);
}

int tank_turbo_boost(uint32_t id, intptr_t, intptr_t) {
  sTank *t = tank_data(id);
  if (!t) return static_cast<int>(id);
  // Boost adds turbo_amount up to 500000: 480000 plus 50000 gives 500000.
  t->turbo_boost = std::min(wrap::add(t->turbo_boost, t->turbo_amount), 500000);
  t->turbo_ms = 5000;
  // Power and loss rate come from the player turbo parameters only for a PlyrTank; every other
  // class takes the AI ones.
  if (object_class(id) == plyrtank_class) {
    t->turbo_power = turbo_params.plyrturbo;
    t->turbo_loss = turbo_params.plyrlossrate;
  } else {
    t->turbo_power = turbo_params.aiturbo;
    t->turbo_loss = turbo_params.ailossrate;
  }
  return static_cast<int>(id);
}

int tank_fire(uint32_t id, intptr_t, intptr_t) {
  sTank *t = tank_data(id);
  // No shot while the cooldown is above 0.
  if (!t || t->fire_cooldown > 0) return static_cast<int>(id);
  // A weapon that fires kicks the recoil and gun springs and sets the longer cooldown, 1000
  // against 300 for a failed try; the AI shield reaction follows in both cases.
  if (plyrtank_use_weapon(id, t)) {
    t->recoil_speed -= 600;
    t->gun_elevation_speed -= 900;
    t->fire_cooldown = 1000;
  } else {
    t->fire_cooldown = 300;
  }
  aitank_shield_reaction(id);
  return static_cast<int>(id);
}

int tank_hit_by_shell(uint32_t id, intptr_t arg, intptr_t) {
  sTank *t = tank_data(id);
  const sShellHit *h = msg_ptr<const sShellHit>(arg);
  if (!t || !h) return static_cast<int>(id);
  // Weapons 1, 2, 7 and 8 keep their cooldown; any other weapon waits at least 900.
  if (!(t->weapon == 1 || t->weapon == 2 || t->weapon == 7 || t->weapon == 8))
    t->fire_cooldown = std::max(t->fire_cooldown, 900);
  sVector d{-h->velocity.x, -h->velocity.y, -h->velocity.z};
  fix_normalise(&d);
  // Dot of the reversed, normalised shell velocity and the contact normal in 12-bit fixed point:
  // head-on, d = (0,0,4096) against normal (0,0,4096) gives 4096 x 4096 >> 12 = 4096, and k =
  // pair_scale(819200, spin).
  const int32_t impact = wrap::shr_trunc(wrap::mul(d.x, h->normal.x), 12) +
                         wrap::shr_trunc(wrap::mul(d.y, h->normal.y), 12) +
                         wrap::shr_trunc(wrap::mul(d.z, h->normal.z), 12);
  const int32_t k = pair_scale(wrap::mul(impact, 200), h->spin);
  int32_t lever = 0;
  int face = -1;
  const bool events = net_in_session != 0;
  // Only the first non-zero axis of the normal counts, x before y before z; x hits roll the tank,
  // z hits pitch it, y hits only choose face 2 or 3 and leave lever 0.
  if (h->normal.x != 0) {
    lever = h->normal.x < 0 ? -h->lever.z : h->lever.z;
    if (h->normal.x < 0) {
      if (t->physics_on) t->roll_speed = wrap::add(t->roll_speed, k);
      face = 1;
      if (events) t->hit_events[1] = 1;
    } else {
      if (t->physics_on) t->roll_speed = wrap::sub(t->roll_speed, k);
      face = 0;
      if (events) t->hit_events[1] = 2;
    }
  } else if (h->normal.y != 0) {
    face = h->normal.y > 0 ? 2 : 3;
  } else if (h->normal.z != 0) {
    lever = h->lever.x;
    if (h->normal.z < 0) {
      if (t->physics_on) t->pitch_speed = wrap::sub(t->pitch_speed, k);
      face = 5;
      if (events) t->hit_events[0] = 2;
    } else {
      lever = -lever;
      if (t->physics_on) t->pitch_speed = wrap::add(t->pitch_speed, k);
      face = 4;
      if (events) t->hit_events[0] = 1;
    }
  }
  // The lever arm chosen above turns into yaw through the shell's yaw pair.
  t->yaw_speed = wrap::add(t->yaw_speed, pair_scale(wrap::mul(lever, 110), h->yaw));
  // The slow applies in a network race, when age_ms is past no_slow_dist, or to a local player's
  // tank.
  if (game_mode == GAME_MODE_NET_RACE || h->age_ms > shell_hit_params.no_slow_dist || tank_local_player(t)) {
    t->kv.velocity.x = pair_scale(t->kv.velocity.x, h->slow);
    t->kv.velocity.y = pair_scale(t->kv.velocity.y, h->slow);
    t->kv.velocity.z = pair_scale(t->kv.velocity.z, h->slow);
  }
  if (game_mode == GAME_MODE_SPLIT_RACE) {
    // Without a player tank's catch-up factor the fixed share applies.
    const int32_t f = 900;
    // 900/1024 more: vx = 10240 becomes 9000.
    t->kv.velocity = {wrap::sar(wrap::mul(t->kv.velocity.x, f), 10),
                      wrap::sar(wrap::mul(t->kv.velocity.y, f), 10),
                      wrap::sar(wrap::mul(t->kv.velocity.z, f), 10)};
  }
  {
    sVector sv;
    // The shell velocity in the tank's frame; its sideways x, scaled by the push pair, pushes the
    // tank sideways.
    fix_mat_tmul_vec(&h->velocity, &sv, &t->kv.world.matrix);
    push_sideways(t, pair_scale(sv.x, h->push));
  }
  // Battle energy lost by shell kind; other kinds lose none.
  battle_hit(t, h->kind == SHELL_NORMAL  ? 4000
                : h->kind == SHELL_HOMER ? 10000
                : h->kind == SHELL_WARP  ? 3000
                                         : 0);
  if (face >= 0) {
    // A hit more than 1024 up the lever counts on the turret, else on the body.
    const bool turret = h->lever.y > 1024;
    sTankPart &p = t->parts[turret ? TANK_PART_TURRET : TANK_PART_BODY];
    // Each face counts up to 10 hits; from 7 hits a face becoming the most hit is remembered with
    // its count, and from 2 hits a local player's part is dented at the hit point.
    if (p.hits[face] < 10) {
      p.hits[face]++;
      uint8_t &mx = turret ? t->turret_hits_max : t->body_hits_max;
      uint8_t &mf = turret ? t->turret_hit_face : t->body_hit_face;
      if (p.hits[face] >= 7 && p.hits[face] > mx) mx = p.hits[face], mf = static_cast<uint8_t>(face);
      if (p.hits[face] >= 2 && tank_local_player(t)) {
        if (turret)
          tank_dent_turret(t, &h->point_world);
        else
          tank_dent_body(t, &h->point_world);
      }
    }
  }
  set_shake(t, 128);
  if (tank_local_player(t)) feedback_shake(h->kind, 0);
  return static_cast<int>(id);
}

int tank_homer_hit(uint32_t id, intptr_t arg, intptr_t) { return tank_hit_by_shell(id, arg, 0); }

int tank_warp_hit(uint32_t id, intptr_t arg, intptr_t) {
  // The full shell reaction comes first; a non-player tank then gets its side grip set to 1 >> 30
  // and, when the shell is old enough, a second slow on top of the first.
  tank_hit_by_shell(id, arg, 0);
  sTank *t = tank_data(id);
  const sShellHit *h = msg_ptr<const sShellHit>(arg);
  if (!t || !h) return static_cast<int>(id);
  if (!t->is_player) {
    t->sidegrip_fraction = {1, 30};
    if (h->age_ms > shell_hit_params.no_slow_dist) {
      t->kv.velocity.x = pair_scale(t->kv.velocity.x, h->slow);
      t->kv.velocity.y = pair_scale(t->kv.velocity.y, h->slow);
      t->kv.velocity.z = pair_scale(t->kv.velocity.z, h->slow);
    }
  } else {
    // One more shift halves what the player's side-grip pair gives.
    t->sidegrip_fraction.shf = static_cast<int16_t>(t->sidegrip_fraction.shf + 1);
  }
  start_warp_effect(t);
  t->warp_ms = 6000;
  return static_cast<int>(id);
}

int tank_blast_near(uint32_t id, intptr_t point_arg, intptr_t kind) {
  sTank *t = tank_data(id);
  const sVector *p = msg_ptr<const sVector>(point_arg);
  if (!t || !p) return static_cast<int>(id);
  sVector d = vec_wrap_sub(t->phys_pos, *p);
  const int32_t dist = waypoint_approx_length(&d);
  int32_t s;
  // Kind 1 strength falls in bands then by dist / 512: at 10240 it is 60 - 20 = 40, costing 40 x
  // 128 = 5120 energy; other kinds reach only under 7168, with 25 - dist / 512.
  if (kind == 1) {
    s = (dist < 5120 ? 80 : dist < 20480 ? 60 : 40) - dist / 512;
  } else {
    if (dist >= 7168) return static_cast<int>(id);
    s = 25 - dist / 512;
  }
  if (s < 0) return static_cast<int>(id);
  battle_hit(t, s * 128);
  fix_normalise(&d);
  // d points from the blast to the tank, so the push is away from it, scaled by the strength.
  t->kv.velocity = {t->kv.velocity.x + d.x * s, t->kv.velocity.y + d.y * s, t->kv.velocity.z + d.z * s};
  t->yaw_speed = wrap::add(t->yaw_speed, wrap::mul(s, random_kick()));
  int32_t roll = 0, pitch = 0;
  // Without physics roll and pitch stay 0, so a session records both events as 2.
  if (t->physics_on) {
    roll = wrap::mul(s, random_kick()) / 2;
    pitch = wrap::mul(s, random_kick()) / 2;
    t->roll_speed = wrap::add(t->roll_speed, roll);
    t->pitch_speed = wrap::add(t->pitch_speed, pitch);
  }
  if (net_in_session) {
    t->hit_events[0] = pitch > 0 ? 1 : 2;
    t->hit_events[1] = roll > 0 ? 1 : 2;
  }
  set_shake(t, 300);
  if (tank_local_player(t)) feedback_shake(1, 0);
  return static_cast<int>(id);
}

int tank_mine_blast(uint32_t id, intptr_t mine_arg, intptr_t) {
  sTank *t = tank_data(id);
  const sVector *m = msg_ptr<const sVector>(mine_arg);
  if (!t || !m) return 0;
  const sVector posn{t->kv.world.base.x, t->kv.world.base.y, t->kv.world.base.z};
  // v is the mine seen from the tank, in the tank's frame; w is the tank from the mine, four
  // times, turned into the frame below.
  sVector v = vec_wrap_sub(*m, posn);
  sVector w{wrap::mul(wrap::sub(posn.x, m->x), 4), wrap::mul(wrap::sub(posn.y, m->y), 4),
            wrap::mul(wrap::sub(posn.z, m->z), 4)};
  fix_mat_tmul_vec(&v, &v, &t->kv.world.matrix);
  t->roll_speed = wrap::sub(t->roll_speed, wrap::mul(v.x, 700));
  // The roll keeps its sign with its size held between 800000 and 1200000; a roll of exactly 0
  // becomes -800000.
  if (iabs(t->roll_speed) < 800000)
    t->roll_speed = t->roll_speed > 0 ? 800000 : -800000;
  else if (iabs(t->roll_speed) > 1200000)
    t->roll_speed = t->roll_speed > 0 ? 1200000 : -1200000;
  if (net_in_session) t->hit_events[1] = t->roll_speed > 0 ? 1 : 2;
  t->pitch_speed = wrap::add(t->pitch_speed, wrap::mul(v.z, 200));
  if (net_in_session && iabs(v.z) > 250) t->hit_events[0] = v.z > 0 ? 1 : 2;
  // Yaw kicks 150000 one way when v.x and v.z differ in sign, the other way when they match;
  // either being 0 gives none.
  if (v.x != 0 && v.z != 0) t->yaw_speed += ((v.x < 0) != (v.z < 0)) ? 150000 : -150000;
  // Speed drops to 850/1024.
  t->kv.velocity = {wrap::shr_trunc(wrap::mul(t->kv.velocity.x, 850), 10),
                    wrap::shr_trunc(wrap::mul(t->kv.velocity.y, 850), 10),
                    wrap::shr_trunc(wrap::mul(t->kv.velocity.z, 850), 10)};
  fix_mat_tmul_vec(&w, &w, &t->kv.world.matrix);
  // The sideways push is at least 4000 either way; w.x = 0 pushes by -4000.
  if (iabs(w.x) < 8000) w.x = w.x > 0 ? 8000 : -8000;
  push_sideways(t, w.x / 2);
  battle_hit(t, 5000);
  set_shake(t, 200);
  // Unlike the other handlers this returns the battle energy left, not the id.
  return t->battle_energy;
}

void tank_dent_body(sTank *t, const sVector *point) {
  dent(t, TANK_PART_BODY, point, t->body_dented, t->body_dent_vertex);
}
void tank_dent_turret(sTank *t, const sVector *point) {
  dent(t, TANK_PART_TURRET, point, t->turret_dented, t->turret_dent_vertex);
}
void tank_find_dent_vertices(sTank *t) {
  // Must run on the loaded meshes before any dent, since dent reads the vertices chosen here.
  find_dents(t->parts[TANK_PART_BODY].shape, t->body_dent_vertex);
  find_dents(t->parts[TANK_PART_TURRET].shape, t->turret_dent_vertex);
}
