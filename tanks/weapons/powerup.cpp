// Power-up crates: reading, waiting, falling, landing, the pick-up, the respawn of network games,
// the target place of a network race, and the pick-up sparkle.
#include "tanks/weapons/powerup.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/base/fatal.h"
#include "core/clock.h"
#include "core/feedback.h"
#include "core/param.h"
#include "frontend/net/net.h"
#include "game/classes.h"
#include "game/gsound.h"
#include "game/level.h"
#include "game/mainloop.h"
#include "game/options.h"
#include "game/session.h"
#include "game/trackobj/obstacle.h"
#include "graphics/gfx.h"
#include "graphics/ground.h"
#include "graphics/mesh.h"
#include "graphics/particle.h"
#include "graphics/render.h"
#include "graphics/shape.h"
#include "graphics/texture.h"
#include "tanks/obparams.h"
#include "tanks/tank.h"
#include "tanks/tank_local.h"
#include "tanks/weapons/weapons_local.h"

using weapons::step;

// ---- power-up state ------------------------------------------------------------------------------
sClass *powerup_class = nullptr;
// Indexed by crate kind, 1 to 10. Kind 0 means the shape matched no crate, and that entry is never
// filled.
sPowerupKind powerup_kinds[11];
// The group the next world-file crate joins. It is raised by :incr_lap_for_next and set back to 1
// by powerup_reset_lap_group.
int powerup_lap_group = 1;
sList *net_powerup_list = nullptr;
int net_powerup_count = 0;
// Only the host fills this, and each crate's obstacle.net_index is its slot here.
uint32_t net_powerups[POWERUP_NET_MAX];
// Slots are reused oldest first, by start_frame, in pickup_fx_start.
sPickupFx pickup_fx[PICKUP_FX_SLOTS];

namespace {

// Kinds 0 and 6 have no crate shape. load_powerup_shapes skips them, so their mesh stays null and
// kind_of_mesh can never return them.
constexpr const char *KIND_SHAPES[11] = {nullptr,      "cmine.sm",  "cemine.sm", "chomer.sm",
                                         "cufo.sm",    "cconc.sm",  nullptr,     "cturbo.sm",
                                         "cshield.sm", "cshell.sm", "cwarp.sm"};
// Only the low two bits of an entry are read, giving a hang tilt of 8 to 11 degrees.
constexpr uint8_t TILT[32] = {153, 36,  51,  246, 152, 138, 59,  94, 64,  114, 41,  67,  109, 232, 90,  156,
                              75,  181, 175, 66,  196, 150, 253, 55, 129, 236, 254, 224, 18,  20,  102, 0};
int tilt_index = 0;
int32_t para_offset = -1;  // the parachute's height above the crate (from the first crate)
int32_t rest_height = -1;  // the crate's height above the ground when landed (likewise)

constexpr int32_t FALL_RATE = -1310;
constexpr int32_t SPIN_RATE = 4659;
// A landed crate toggles its chute blink every 30 ms, and the eleventh toggle settles it, about
// 330 ms in all.
constexpr int32_t BLINK_MS = 30;

sTexture *sparkle_texture = nullptr, *sparkle_glow_texture = nullptr;
struct SparkleStart {
  int32_t angle, speed, drift;
};
SparkleStart sparkle_table[PICKUP_SPARKLES];

sShapeMesh *para_shape() { return ingame_meshes[0]; }

// A fall range read from the files (units of 1024), kept to what 32 bits hold once shifted up.
int32_t fall_range_units(int64_t n) {
  // LIMIT is 2097151, so the largest result is 2097151 × 1024 = 2147482624, which still fits in 32
  // bits. The default 130 becomes 133120.
  constexpr int64_t LIMIT = INT32_MAX >> 10;
  return static_cast<int32_t>(std::clamp(n, -LIMIT, LIMIT) * 1024);
}

// A world-file angle in degrees as a 16-bit angle; a value beyond any turn keeps its place on the
// circle, one that is no number gives 0.
int32_t angle_of_degrees(float degrees) {
  const float a = degrees * ANGLE_PER_DEGREE;
  if (!std::isfinite(a)) return 0;
  // fmod keeps the sign, so a negative angle stays negative and within one turn.
  return static_cast<int32_t>(std::fmod(a, 65536.0f));
}

sVector position_of(const sPowerupData *d) {
  const sBaseData &b = d->obstacle.gen.kv.world.base;
  return {b.x, b.y, b.z};
}

// Out of the lap list and deleted (deletion takes it out of the active list too).
void remove_crate(uint32_t id) {
  if (lap_list) list_remove(id, lap_list);
  msg_send(id, MSG_KILL);
}

void grid_out(uint32_t id, sPowerupData *d) {
  obstacle_grid_remove(d->obstacle.grid_cell, id);
  // A grid_cell of -1 marks the crate as out of the obstacle grid.
  d->obstacle.grid_cell = -1;
}

// The crate's kind from its shape, or 0 when its shape is none of the crates.
int kind_of_mesh(const sShapeMesh *mesh) {
  if (!mesh) return 0;
  for (int k = 1; k < 11; k++)
    if (powerup_kinds[k].mesh == mesh) return k;
  return 0;
}

// The set-up shared by world-file crates and network proxies; 0 when the crate was removed.
int powerup_set_type(uint32_t id, sParamBlock *block) {
  sPowerupData *d = powerup_data(id);
  if (!d) return 0;
  sWorldData &w = d->obstacle.gen.kv.world;
  d->kind = kind_of_mesh(w.mesh);
  if (d->kind == 0) {
    remove_crate(id);
    return 0;
  }
  // 1. The shatter of the crate's own shape.
  if (sShatterFx *s = obstacle_alloc_shatter(id)) {
    std::snprintf(s->mesh_name, sizeof s->mesh_name, "%s", powerup_kinds[d->kind].shape);
    s->gravity = 75;
    s->bounce = {500, 10};
    s->friction = {800, 10};
    s->push = {150, 8};
    s->vel = {1, 10};
    s->rotvel = {5, 18};
  }
  if (rest_height < 0) {
    // The rest height is twice the mesh radius, and the parachute sits at the top of the bounds
    // scaled by 8.
    rest_height = w.mesh->radius * 2;
    sVector lo, hi;
    mesh_bounds(w.mesh, &lo, &hi);
    para_offset = hi.y * 8;
  }
  // 2. The trigger range; the crate hangs 20 units up, tilted.
  const int cls = std::clamp(vehicle_class, 0, 2);
  int64_t range = int64_t{powerup_params.fall_range_xtra[cls]} + 130;
  if (course_index == 7) range += powerup_params.circuit_fall_xtra;
  d->fall_range = fall_range_units(range);
  // The crate is lifted 20480 to hang. The ground fallback below subtracts the same amount back.
  w.base.y = wrap::add(w.base.y, 20480);
  const int32_t t = ((TILT[tilt_index] & 3) + 8) * ANGLE_PER_DEGREE;
  tilt_index = tilt_index >= 30 ? 0 : tilt_index + 1;
  sAngles a{t, 0, t};
  fix_mat_from_angles(&w.matrix, &a);
  w.matrix.trans = {0, 0, 0};
  w.matrix_ptr = &w.matrix;
  // 3. Its own range.
  int32_t n = 0;
  // A crate's own range replaces the default rather than adding to it: n plus the class extra,
  // with no circuit extra. For example, n = 50 with an extra of 20 gives 70 × 1024 = 71680.
  if (block && param_find_key(block, ":fall_range") && param_read_int(block, &n))
    d->fall_range = fall_range_units(int64_t{n} + powerup_params.fall_range_xtra[cls]);
  // 4. Respawn delays of the network modes. Every crate remembers where it waits, so that one
  // that comes back after its shatter comes back to its own place.
  if (network_mode()) {
    d->regen_ms = regen_delays[cls][d->kind];
    if (d->obstacle.shatter) d->obstacle.shatter->keep_shape = 1;
  } else {
    // A regen_ms of -1 means no respawn countdown; wait_for_trigger skips the countdown for it.
    d->regen_ms = -1;
  }
  // 5. Ground, lap groups, sound, keys.
  const int32_t g = ground_height(w.base.x, w.base.z);
  d->ground_y = g == GROUND_NONE ? wrap::sub(w.base.y, 20480) : g;
  if (lap_list && !list_contains(id, lap_list)) list_insert_before(id, lap_list);
  sGenObstData &gen = d->obstacle.gen;
  // Groups 2 and 3 start hidden and get lap_to_add one below their group. Any other group starts
  // shown. Every crate gets lap_to_remove equal to its group.
  if (powerup_lap_group == 2 || powerup_lap_group == 3) {
    gen.lap_to_add = static_cast<int16_t>(powerup_lap_group - 1);
    gen.lap_to_remove = static_cast<int16_t>(powerup_lap_group);
    msg_send(id, MSG_HIDE);
  } else {
    msg_send(id, MSG_SHOW);
    gen.lap_to_remove = static_cast<int16_t>(powerup_lap_group);
  }
  d->obstacle.bash_sound = gsound_load("wood2", GSOUND_LIST_COURSE);
  // The group is raised after this crate is placed, so the crate carrying the key stays in the old
  // group and the crates read after it join the next.
  if (block && param_find_key(block, ":incr_lap_for_next")) powerup_lap_group++;
  float f[3];
  // An :aspect with all three angles replaces the random tilt. With fewer, the tilt stays.
  if (block && param_find_key(block, ":aspect") && param_read_float(block, &f[0]) &&
      param_read_float(block, &f[1]) && param_read_float(block, &f[2])) {
    sAngles asp{angle_of_degrees(f[0]), angle_of_degrees(f[1]), angle_of_degrees(f[2])};
    fix_mat_from_angles(&w.matrix, &asp);
    w.matrix.trans = {0, 0, 0};
  }
  // Saved after the lift and any aspect, so a crate that respawns comes back hanging in the same
  // pose.
  d->start_pos = position_of(d);
  d->start_matrix = w.matrix;
  // 6. Crates this game does without.
  if ((d->kind == POWERUP_SHELL && !net_option_flag) || (net_in_session && !net_is_host) ||
      (d->kind == POWERUP_UFO && game_mode == GAME_MODE_NET_RACE)) {
    if (!d->remote) {
      remove_crate(id);
      return 0;
    }
  }
  // The host numbers at most POWERUP_NET_MAX crates for the network. Crates beyond that get no net
  // slot.
  if (net_in_session && net_is_host && net_powerup_count < POWERUP_NET_MAX) {
    if (net_powerup_list) list_insert_before(id, net_powerup_list);
    d->obstacle.net_index = static_cast<uint8_t>(net_powerup_count);
    net_powerups[net_powerup_count++] = id;
    d->net_start = position_of(d);
  }
  // 7. Seen from near only.
  w.draw_distance = 150;
  return 1;
}

// The base obstacle reads first, so the mesh and position are in place for powerup_set_type. That
// result is ignored, because a removed crate has already been killed.
int powerup_read_params(uint32_t id, intptr_t block_arg, intptr_t) {
  const int r = super_call1(obstacle_class, id, block_arg);
  powerup_set_type(id, msg_ptr<sParamBlock>(block_arg));
  return r;
}

// The tank whose approach drops the crate.
bool triggered_by(const sPowerupData *d, const sTank *t) {
  // A square test on x and z that ignores height, with wrapped differences. With a range of
  // 133120, a tank 100000 away on x and 50000 on z triggers the crate.
  if (!t) return false;
  const sVector p = position_of(d);
  return wrap::abs(wrap::sub(t->phys_pos.x, p.x)) < d->fall_range &&
         wrap::abs(wrap::sub(t->phys_pos.z, p.z)) < d->fall_range;
}

bool wait_for_trigger(uint32_t id, sPowerupData *d) {
  // Remote proxies never start their own fall.
  if (d->remote) return false;
  // While a respawn delay is running, the crate only counts down.
  if (d->regen_ms != -1 && d->respawn_ms > 0) {
    d->respawn_ms -= game_frame_ms;
    return false;
  }
  bool go = false;
  if (game_mode == GAME_MODE_NET_BATTLE) {
    for (uint32_t o : race_tanks) go |= triggered_by(d, weapons::live_tank(o));
  } else if (game_mode == GAME_MODE_NET_RACE) {
    for (uint32_t o : race_tanks) {
      sTank *t = weapons::live_tank(o);
      if (!t) continue;
      // A tank's place is 1 plus the number of other tanks with more progress, so tied tanks share
      // a place. With progress 5, 9 and 9, both 9s are place 1 and the 5 is place 3. Only a tank
      // in the crate's target place can drop it.
      int place = 1;
      for (uint32_t q : race_tanks)
        if (sTank *u = q != o ? weapons::live_tank(q) : nullptr; u && u->progress > t->progress) place++;
      if (place == d->target_place) go |= triggered_by(d, t);
    }
  } else {
    go = triggered_by(d, weapons::live_tank(demo_mode ? demo_tank : player_tanks[0]));
  }
  if (!go) return false;
  // The falling crate joins the special draw list, where its chute is drawn, and is re-entered in
  // the obstacle grid at its current place.
  d->flags |= POWERUP_FALLING;
  if (special_draw_list && !list_contains(id, special_draw_list)) list_insert_before(id, special_draw_list);
  obstacle_grid_remove(d->obstacle.grid_cell, id);
  d->obstacle.grid_cell = obstacle_grid_add(id);
  return true;
}

int32_t clamp_turn(int32_t a, int32_t limit) { return std::clamp(a, -limit, limit); }

// Steps a crate through its stages, one per call. While waiting, it runs a pending shatter or
// waits for its trigger. Falling, it sinks and rocks. Once landed, it straightens, spins and
// blinks the chute away. Once settled, it only spins near the camera.
int powerup_tick(uint32_t id, intptr_t, intptr_t) {
  sPowerupData *d = powerup_data(id);
  if (!d) return 0;
  const int32_t dt = game_frame_ms;
  sWorldData &w = d->obstacle.gen.kv.world;
  if (!(d->flags & POWERUP_FALLING)) {
    if (d->obstacle.shatter && d->obstacle.shatter->running) {
      msg_send(id, MSG_SHATTER3D_STEP);
      return 0;
    }
    wait_for_trigger(id, d);
    return 0;
  }
  if (!(d->flags & POWERUP_LANDED)) {
    // A crate of the host's may hang anywhere in the world's range: its rest height and its fall
    // wrap as positions do.
    const int32_t rest_y = wrap::add(d->ground_y, rest_height);
    if (w.base.y > rest_y) {
      w.base.y = wrap::add(w.base.y, step(FALL_RATE, dt));
      // Rocking under the chute.
      const int32_t rx = w.matrix.m[3] > 0 ? -dt / 2 : dt / 2;
      const int32_t rz = w.matrix.m[5] > 0 ? dt / 2 : -dt / 2;
      d->tumble[0] += rx, d->tumble[2] += rz;
      fix_mat_rotate_x(&w.matrix, rx * 8);
      fix_mat_rotate_z(&w.matrix, rz * 8);
    } else {
      w.base.y = rest_y;
      // The landing pose is kept so the chute can sink and blink from where the crate stopped,
      // while the crate itself straightens.
      d->chute_pos = position_of(d);
      d->chute_matrix = w.matrix;
      d->flags |= POWERUP_LANDED;
      int32_t n[3] = {0, FIX_ONE, 0};
      const int32_t g = ground_height_normal(w.base.x, w.base.z, n);
      if (g != GROUND_NONE) d->ground_y = g;
      d->ground_normal = {n[0], n[1], n[2]};
    }
    return 0;
  }
  if (!(d->flags & POWERUP_SETTLED)) {
    // Straighten to the ground, spin, let the chute sink and blink away.
    sVector local;
    fix_mat_tmul_vec(&d->ground_normal, &local, &w.matrix);
    // Each axis turns at most 16 × dt per frame (528 at dt = 33) toward the ground normal seen in
    // the crate's frame, so the crate eases onto slopes.
    const int32_t ax = clamp_turn(fix_atan2(local.z, local.y), 16 * dt);
    const int32_t az = clamp_turn(-fix_atan2(local.x, local.y), 16 * dt);
    fix_mat_rotate_x(&w.matrix, ax);
    fix_mat_rotate_z(&w.matrix, az);
    fix_mat_rotate_y(&w.matrix, step(SPIN_RATE, dt));
    d->chute_pos.y = wrap::add(d->chute_pos.y, step(FALL_RATE, dt, 10));
    fix_mat_rotate_x(&d->chute_matrix, dt);
    fix_mat_rotate_z(&d->chute_matrix, dt);
    d->blink_ms += dt;
    if (d->blink_ms >= BLINK_MS) {
      d->blink_ms = 0;
      d->flags ^= POWERUP_BLINK;
      if (++d->blink_count >= 11) d->flags |= POWERUP_SETTLED;
    }
    return 0;
  }
  const sVector p = position_of(d);
  // A settled crate spins only inside the camera's xz box, 19200 for the usual draw distance of
  // 150.
  if (fix_in_camera_box_xz(&p, 0, static_cast<int32_t>(w.draw_distance) << 7))
    fix_mat_rotate_y(&w.matrix, step(SPIN_RATE, dt));
  // The matrix is re-orthonormalised once every 256 frames, offset by the id so crates do not all
  // do it in the same frame.
  if (((static_cast<uint32_t>(clock_frame_count) + id) & 255) == 0) fix_mat_orthonormalise(&w.matrix);
  return 0;
}

// Only a crate that is falling (in the air or landed) can be taken. A second hit in the same frame
// finds FALLING already cleared.
int powerup_picked_up(uint32_t id, intptr_t tank_arg, intptr_t) {
  sPowerupData *d = powerup_data(id);
  const uint32_t tank = static_cast<uint32_t>(tank_arg);
  sTank *t = weapons::live_tank(tank);
  if (!d || !t || !(d->flags & POWERUP_FALLING)) return 0;
  const int amount = powerup_params.amounts[d->kind];
  if (t->weapon == d->kind) {
    // The same weapon adds ammo up to 3: holding 2 mines with an amount of 2 gives min(3, 4) = 3.
    // A shell crate sets its amount outright, and a different weapon replaces the old one.
    t->ammo = static_cast<uint8_t>(d->kind == POWERUP_SHELL ? amount : std::min(3, t->ammo + amount));
  } else {
    t->weapon = d->kind;
    t->ammo = static_cast<uint8_t>(amount);
  }
  grid_out(id, d);
  msg_send1(id, MSG_SHATTER, static_cast<intptr_t>(tank));
  d->flags &= ~POWERUP_FALLING;
  // Taken in mid-air, the crate records its pose, so the chute stays where the crate was.
  if (!(d->flags & POWERUP_LANDED)) {
    d->flags |= POWERUP_LANDED;
    d->chute_pos = position_of(d);
    d->chute_matrix = d->obstacle.gen.kv.world.matrix;
  }
  obstacle_play_bash(&d->obstacle);
  if (t->is_player && !t->takeover) {
    gsound_play_pickup(tank);
    feedback_impact(1000);
  }
  pickup_fx_start(id, t);
  if (d->kind == POWERUP_MINE || d->kind == POWERUP_EMINE || d->kind == POWERUP_TURBO ||
      d->kind == POWERUP_SHIELD)
    t->fire_cooldown = std::min(t->fire_cooldown, 300);
  // A crate whose shatter cannot run ends here, as its shatter would have ended it.
  if (!d->obstacle.shatter || !d->obstacle.shatter->running) {
    // Single races and championships kill the crate. Other modes end its shatter, which puts it
    // back at its start to respawn.
    if (game_mode == GAME_MODE_CHAMPIONSHIP || game_mode == GAME_MODE_SINGLE_RACE)
      msg_send(id, MSG_KILL);
    else
      msg_send(id, MSG_SHATTER_END);
  }
  return 0;
}

// Before a shatter changes the shared mesh, copies its vertices (8 bytes each) and face normals
// (three int16s, 6 bytes per face) into the shatter buffers. This happens only when the buffers
// are large enough. powerup_shatter_end copies them back.
int powerup_keep_shape(uint32_t id, intptr_t, intptr_t) {
  sPowerupData *d = powerup_data(id);
  if (!d || !d->obstacle.shatter || !d->obstacle.shatter->mesh) return 0;
  obstacle_alloc_shatter_buffers(id);
  sShatterFx *s = d->obstacle.shatter;
  const sShapeMesh *m = s->mesh;
  if (s->vertex_buffer && s->vertex_buffer_size >= m->vertex_count * 8)
    std::memcpy(s->vertex_buffer, shape_vertices(m), static_cast<size_t>(m->vertex_count) * 8);
  if (s->face_buffer && s->face_buffer_size >= m->face_count * 6) {
    auto *out = static_cast<int16_t *>(s->face_buffer);
    const sMeshFace *f = shape_faces(m);
    for (int i = 0; i < m->face_count; i++)
      for (int k = 0; k < 3; k++) out[i * 3 + k] = f[i].normal[k];
  }
  return 0;
}

int powerup_shatter_end(uint32_t id, intptr_t, intptr_t) {
  sPowerupData *d = powerup_data(id);
  if (!d) return 0;
  sWorldData &w = d->obstacle.gen.kv.world;
  if (sShatterFx *s = d->obstacle.shatter; s && s->mesh) {
    sShapeMesh *m = s->mesh;
    // The copy back happens only when the buffers were loaded and are large enough. Faces are
    // unhidden in every case.
    if (s->loaded && s->vertex_buffer && s->vertex_buffer_size >= m->vertex_count * 8)
      std::memcpy(shape_vertices(m), s->vertex_buffer, static_cast<size_t>(m->vertex_count) * 8);
    sMeshFace *f = shape_faces(m);
    const auto *normals = static_cast<const int16_t *>(s->face_buffer);
    for (int i = 0; i < m->face_count; i++) {
      f[i].flags &= static_cast<uint16_t>(~FACE_HIDDEN);
      if (s->loaded && normals && s->face_buffer_size >= m->face_count * 6)
        for (int k = 0; k < 3; k++) f[i].normal[k] = normals[i * 3 + k];
    }
    s->running = 0;
  }
  w.mesh = powerup_kinds[d->kind].mesh;
  if (special_draw_list) list_remove(id, special_draw_list);
  grid_out(id, d);
  // Reset to regen_ms, which is -1 outside network modes, where it is never counted down.
  d->respawn_ms = d->regen_ms;
  if (game_mode == GAME_MODE_NET_BATTLE && net_start_player_count > 2)
    d->respawn_ms = std::max(3000, d->regen_ms / std::min(net_start_player_count - 1, 4));
  w.base.x = d->start_pos.x, w.base.y = d->start_pos.y, w.base.z = d->start_pos.z;
  w.matrix = d->start_matrix;
  d->flags &= ~(POWERUP_LANDED | POWERUP_SETTLED | POWERUP_BLINK | POWERUP_FALLING);
  d->blink_ms = d->blink_count = 0;
  d->tumble[0] = d->tumble[1] = d->tumble[2] = 0;
  return 0;
}

int powerup_show(uint32_t id, intptr_t, intptr_t) {
  world_activate(id);
  return 0;
}

int powerup_hide(uint32_t id, intptr_t, intptr_t) {
  if (special_draw_list) list_remove(id, special_draw_list);
  if (sPowerupData *d = powerup_data(id)) grid_out(id, d);
  // Hiding also drops the crate from the special draw list and the grid, and asks for it to be
  // deactivated later rather than at once.
  world_schedule_deactivate(id);
  return 0;
}

int powerup_params_done(uint32_t, intptr_t, intptr_t) { return 0; }

int powerup_use_ingame_root(uint32_t, intptr_t, intptr_t) {
  world_shape_root = ingame_root;
  return 0;
}

int powerup_net_taken(uint32_t id, intptr_t, intptr_t) {
  // Taken on another machine: the crate shatters with tank 0 and is marked settled. No weapon,
  // sound, sparkle or chute pose is handled here.
  sPowerupData *d = powerup_data(id);
  if (!d || !(d->flags & POWERUP_FALLING)) return 0;
  grid_out(id, d);
  msg_send1(id, MSG_SHATTER, 0);
  d->flags &= ~POWERUP_FALLING;
  d->flags |= POWERUP_SETTLED;
  return 0;
}

void draw_para(const sVector &at, const sMatrix &m) {
  if (!para_shape()) return;
  // The chute sits para_offset above the crate along the crate's own up axis, so it tilts with the
  // crate.
  sVector up{0, para_offset, 0}, o;
  fix_mat_mul_vec(&up, &o, &m);
  const sVector p = vec_wrap_add(at, o);
  draw_mesh(para_shape(), &p, &m);
}

int powerup_draw(uint32_t id, intptr_t, intptr_t) {
  sPowerupData *d = powerup_data(id);
  if (!d) return 0;
  const sWorldData &w = d->obstacle.gen.kv.world;
  obstacle_draw_mesh(id);
  if (!(d->flags & POWERUP_LANDED)) {
    draw_para(position_of(d), w.matrix);
  } else if (!(d->flags & POWERUP_SETTLED) && (d->flags & POWERUP_BLINK)) {
    set_mesh_blend(0);
    draw_para(d->chute_pos, d->chute_matrix);
  }
  return 0;
}

// ---- the pick-up sparkle ---------------------------------------------------------------------------

void fx_free(sPickupFx &s) {
  for (int i = 0; i < PICKUP_SPARKLES; i++) {
    if (s.sparkles[i] >= 0) free_particle(s.sparkles[i]);
    if (s.glows[i] >= 0) free_particle(s.glows[i]);
    // -1 marks a slot with no particle.
    s.sparkles[i] = s.glows[i] = -1;
  }
  s.active = 0;
  s.tank = nullptr;
}

// The sparkle's palette: each sparkle walks its ten steps, white-hot to a red ember, over the
// effect's life, a step further along than the sparkle before it.
constexpr uint8_t SPARKLE_PALETTE[10][3] = {{255, 255, 255}, {255, 255, 200}, {255, 240, 140}, {255, 220, 90},
                                            {255, 190, 60},  {255, 160, 40},  {250, 120, 30},  {235, 90, 20},
                                            {210, 60, 15},   {180, 40, 10}};

// Which of the ten steps a sparkle shows: the life spent so far, in tenths, plus its own offset.
int sparkle_step(const sPickupFx &s, int sparkle) {
  // The effect's spent life, from 0 to 9. Intensity 0x10000 gives 0, 0x8000 gives 327680 / 65537 =
  // 4, and 0 gives 9. Dividing by 0x10001 keeps it below 10.
  const int spent = (0x10000 - std::clamp(s.intensity, 0, 0x10000)) * 10 / 0x10001;
  return (spent + sparkle) % 10;
}

struct Rgb {
  int r, g, b;
};

// A palette step scaled by the intensity: full intensity (0x10000) gives half the palette colour.
Rgb sparkle_colour(const sPickupFx &s, int sparkle) {
  const uint8_t *c = SPARKLE_PALETTE[sparkle_step(s, sparkle)];
  // For example, 255 at full intensity gives 255 × 65536 >> 17 = 127.
  const int64_t k = std::max(0, s.intensity);
  return {static_cast<int>((c[0] * k) >> 17), static_cast<int>((c[1] * k) >> 17),
          static_cast<int>((c[2] * k) >> 17)};
}

// A camera-facing quad of half size h at p, in view 0's plane. The taken crate, and so p, may
// stand anywhere in the world's range: the corners wrap as positions do.
void fx_quad(int index, const sVector &p, int32_t h, sTexture *tex, Rgb colour) {
  // A sparkle or glow with no particle (-1) is skipped.
  if (index < 0) return;
  const sMatrix &m = view_camera_matrix[0];
  sParticle q{};
  q.texture = tex;
  q.blend = 1;
  q.red = static_cast<uint8_t>(std::clamp(colour.r, 0, 255));
  q.green = static_cast<uint8_t>(std::clamp(colour.g, 0, 255));
  q.blue = static_cast<uint8_t>(std::clamp(colour.b, 0, 255));
  const int sx[4] = {-1, 1, 1, -1}, sy[4] = {-1, -1, 1, 1};
  const uint8_t uv[4][2] = {{0, 0}, {63, 0}, {63, 63}, {0, 63}};
  for (int k = 0; k < 4; k++) {
    const int64_t a = int64_t{sx[k]} * h, b = int64_t{sy[k]} * h;
    // Each corner steps h along the camera's first two matrix columns (entries 0–2 and 3–5), with
    // >> 12 scaling the matrix entries. The quad therefore faces the camera.
    q.corners[k] = vec_wrap_add(p, sVector{static_cast<int32_t>((a * m.m[0] + b * m.m[3]) >> 12),
                                           static_cast<int32_t>((a * m.m[1] + b * m.m[4]) >> 12),
                                           static_cast<int32_t>((a * m.m[2] + b * m.m[5]) >> 12)});
    q.uv[k][0] = uv[k][0], q.uv[k][1] = uv[k][1];
  }
  set_particle(index, &q);
}

void fx_place(sPickupFx &s) {
  for (int i = 0; i < PICKUP_SPARKLES; i++) {
    const SparkleStart &k = sparkle_table[i];
    // Each sparkle sits on a circle of radius sizes[0] plus its own drift around the effect, in
    // the camera's plane. As intensity falls, angle a shrinks by intensity / 64, from 1024 at the
    // start.
    const int32_t r = s.sizes[0] + k.drift;
    const int32_t a = k.angle + s.intensity / 64;
    const sMatrix &m = view_camera_matrix[0];
    const int64_t dx = int64_t{fix_cos(a)} * r >> 12, dy = int64_t{fix_sin(a)} * r >> 12;
    const sVector p =
        vec_wrap_add(s.position, sVector{static_cast<int32_t>((dx * m.m[0] + dy * m.m[3]) >> 12),
                                         static_cast<int32_t>((dx * m.m[1] + dy * m.m[4]) >> 12),
                                         static_cast<int32_t>((dx * m.m[2] + dy * m.m[5]) >> 12)});
    const Rgb c = sparkle_colour(s, i);
    fx_quad(s.sparkles[i], p, s.sizes[1], sparkle_texture, c);
    fx_quad(s.glows[i], p, s.sizes[2], sparkle_glow_texture, {c.r / 2, c.g / 2, c.b / 2});
  }
}

}  // namespace

// Takes the slot with the oldest start_frame; never-used slots hold 0 there. Particles are not
// made here but by pickup_fx_create in the same frame. Only a human tank's effect (not a takeover)
// follows it, with a speed of its velocity length >> 6.
void pickup_fx_start(uint32_t crate, sTank *t) {
  sPowerupData *d = powerup_data(crate);
  if (!d || !t) return;
  int slot = 0;
  for (int i = 1; i < PICKUP_FX_SLOTS; i++)
    if (pickup_fx[i].start_frame < pickup_fx[slot].start_frame) slot = i;
  sPickupFx &s = pickup_fx[slot];
  fx_free(s);
  s.active = 1;
  s.tank = t;
  s.start_frame = clock_frame_count;
  s.position = position_of(d);
  s.intensity = 0x10000;
  s.viewport[0] = s.viewport[1] = 0;
  s.speed = 0;
  if (t->is_player && !t->takeover) {
    s.viewport[t->player_index & 1] = 1;
    sVector v = t->kv.velocity;
    s.speed = static_cast<int32_t>(approx_length(&v)) >> 6;
  }
  s.sizes[0] = 1500, s.sizes[1] = 100, s.sizes[2] = 100;
}

void pickup_fx_create(sTank *t) {
  for (auto &s : pickup_fx) {
    // Only an effect started this frame for this tank, and not yet given particles, gets them.
    if (!s.active || s.tank != t || s.start_frame != clock_frame_count || s.sparkles[0] >= 0) continue;
    sParticle q{};
    q.blend = 1;
    for (auto &v : q.corners) v = s.position;
    for (int i = 0; i < PICKUP_SPARKLES; i++) {
      q.texture = sparkle_texture;
      s.sparkles[i] = add_particle(&q);
      q.texture = sparkle_glow_texture;
      s.glows[i] = add_particle(&q);
    }
    fx_place(s);
  }
}

void pickup_fx_tick(sTank *t) {
  const int32_t dt = game_frame_ms;
  for (auto &s : pickup_fx) {
    // Effects started this frame are left to pickup_fx_create.
    if (!s.active || s.tank != t || s.start_frame == clock_frame_count) continue;
    if (s.viewport[0] || s.viewport[1]) {
      sVector d = vec_wrap_sub(t->kv.world.base, s.position);
      const int32_t len = static_cast<int32_t>(approx_length(&d));
      // A followed effect moves toward the tank by speed × dt, never past it, and its speed falls
      // by 128 per ms.
      const int32_t move = std::min(len, s.speed * dt);
      if (len > 0) {
        vec_wrap_move(s.position, sVector{static_cast<int32_t>(int64_t{d.x} * move / len),
                                          static_cast<int32_t>(int64_t{d.y} * move / len),
                                          static_cast<int32_t>(int64_t{d.z} * move / len)});
      }
      s.speed = std::max(0, s.speed - 128 * dt);
    }
    // The spread widens while the sparkles and their glows swell; both outgrow 25600 near the
    // end of the effect's 341 ms, and the glows go, leaving the faint sparkles to fade alone.
    s.sizes[0] += 20 * dt;
    s.sizes[1] += 80 * dt;
    s.sizes[2] += 96 * dt;
    if (s.sizes[1] > 25600 && s.sizes[2] > 25600)
      for (auto &g : s.glows) {
        if (g >= 0) free_particle(g);
        g = -1;
      }
    // 0x10000 / 192 gives the effect about 341 ms.
    s.intensity -= 192 * dt;
    if (s.intensity <= 0) {
      fx_free(s);
      continue;
    }
    fx_place(s);
  }
}

void stop_pickup_fx(sTank *t) {
  for (auto &s : pickup_fx)
    if (s.active && s.tank == t) fx_free(s);
}

void pickup_fx_move(sTank *from, sTank *to) {
  for (auto &s : pickup_fx)
    if (s.active && s.tank == from) s.tank = to;
}

void init_pickup_fx() {
  // The particle table is emptied by course loading, so the slots are simply forgotten.
  for (auto &s : pickup_fx) {
    s = sPickupFx{};
    for (int i = 0; i < PICKUP_SPARKLES; i++) s.sparkles[i] = s.glows[i] = -1;
  }
  // Start angles step by 6553 around the 16-bit circle, speeds run from 40 to 99 and drifts from 0
  // to 699.
  for (int i = 0; i < PICKUP_SPARKLES; i++)
    sparkle_table[i] = {i * 6553, 40 + (i * 37) % 60, (i * 211) % 700};
  sparkle_texture = load_texture("flare3", TEX_INGAME);
  // Additive rendering picks a different glow texture.
  sparkle_glow_texture = load_texture((gfx_render_flags & RF_ADDITIVE) ? "glow" : "pcglow", TEX_INGAME);
}

// ---- interface -------------------------------------------------------------------------------------

void load_powerup_shapes() {
  // Every kind is cleared first. A kind skipped for this class or mode keeps a null mesh, so
  // powerup_set_kind_shape refuses it.
  for (int k = 1; k < 11; k++) {
    powerup_kinds[k] = sPowerupKind{};
    const char *name = KIND_SHAPES[k];
    if (!name) continue;
    // Some crates belong to some classes and modes only.
    if (k == POWERUP_EMINE && vehicle_class == 0) continue;
    if (k == POWERUP_WARP && vehicle_class != 2) continue;
    if (k == POWERUP_SHELL && game_mode < GAME_MODE_SPLIT_BATTLE) continue;
    std::snprintf(powerup_kinds[k].shape, sizeof powerup_kinds[k].shape, "%s", name);
    powerup_kinds[k].mesh = load_shape_mesh(name, ingame_root);
  }
  // Cleared so the first crate set up afterwards measures the rest height and chute offset again.
  rest_height = para_offset = -1;
  tilt_index = 0;
}

void powerup_reset_lap_group() { powerup_lap_group = 1; }

void powerup_reset_list() {
  net_powerup_count = 0;
  if (!net_powerup_list) net_powerup_list = list_new();
}

void powerup_list_clear() {
  if (net_powerup_list) list_clear(net_powerup_list);
  net_powerup_count = 0;
}

int powerup_set_kind_shape(uint32_t id, int kind) {
  // A kind outside 1–10, or one with no loaded mesh, is refused; if the id is a crate, it is
  // removed.
  if (kind < 1 || kind > 10 || !powerup_kinds[kind].mesh || !object_is_a(id, powerup_class)) {
    if (object_is_a(id, powerup_class)) remove_crate(id);
    return 0;
  }
  powerup_data(id)->obstacle.gen.kv.world.mesh = powerup_kinds[kind].mesh;
  return powerup_set_type(id, nullptr);
}

// Puts the crate back at its start pose with no fall or landing flags, and draws a new target
// place. The respawn countdown is left as it is.
void powerup_respawn(uint32_t id) {
  if (!object_is_a(id, powerup_class)) return;
  sPowerupData *d = powerup_data(id);
  d->blink_ms = d->blink_count = 0;
  d->tumble[0] = d->tumble[1] = d->tumble[2] = 0;
  sWorldData &w = d->obstacle.gen.kv.world;
  w.base.x = d->start_pos.x, w.base.y = d->start_pos.y, w.base.z = d->start_pos.z;
  w.matrix = d->start_matrix;
  d->flags &= ~(POWERUP_FALLING | POWERUP_LANDED | POWERUP_SETTLED);
  if (special_draw_list) list_remove(id, special_draw_list);
  grid_out(id, d);
  powerup_pick_target_place(id);
}

int powerup_target_place(int32_t r, int remote_count) {
  static const int8_t THRESHOLDS[6][6] = {{0, -1, -1, -1, -1, -1}, {0, 3, -1, -1, -1, -1},
                                          {0, 3, 13, -1, -1, -1},  {0, 3, 10, 20, -1, -1},
                                          {0, 2, 6, 12, 21, -1},   {0, 2, 4, 8, 14, 22}};
  // More remote players than the table knows take its last row.
  const int n = std::clamp(remote_count, 0, 5);
  // With r from 0 to 31, the place is the last column of the row whose threshold is at most r; -1
  // columns never qualify. With 3 remote players, r = 15 passes 0, 3 and 10, giving place 3, while
  // r = 2 gives place 1.
  int place = 1;
  for (int k = 0; k < 6; k++)
    if (THRESHOLDS[n][k] >= 0 && THRESHOLDS[n][k] <= r) place = k + 1;
  return place;
}

void powerup_pick_target_place(uint32_t id) {
  if (net_dedicated || !object_is_a(id, powerup_class)) return;
  // The low five bits of a random number give r from 0 to 31.
  powerup_data(id)->target_place =
      static_cast<uint8_t>(powerup_target_place(game_random16() & 31, net_remote_count));
}

void register_powerup_class() {
  powerup_class = class_create_game("Powerup", sizeof(sPowerupData), obstacle_class);
  class_add_method(powerup_class, MSG_UPDATE, 1, powerup_tick);
  class_add_method(powerup_class, MSG_PARAMS, 2, powerup_read_params);
  class_add_method(powerup_class, MSG_DRAW, 1, powerup_draw);
  class_add_method(powerup_class, MSG_HIT, 2, powerup_picked_up);
  class_add_method(powerup_class, MSG_BEFORE_READ, 1, powerup_use_ingame_root);
  class_add_method(powerup_class, MSG_SHOW, 1, powerup_show);
  class_add_method(powerup_class, MSG_HIDE, 1, powerup_hide);
  class_add_method(powerup_class, MSG_PARAMS_DONE, 1, powerup_params_done);
  class_add_method(powerup_class, MSG_KEEP_SHAPE, 1, powerup_keep_shape);
  class_add_method(powerup_class, MSG_SHATTER_END, 1, powerup_shatter_end);
  class_add_method(powerup_class, MSG_NET_TAKEN, 1, powerup_net_taken);
  // Every kind stays empty until load_powerup_shapes fills it.
  for (auto &k : powerup_kinds) k = sPowerupKind{};
}
