// Train: scripted moving scenery cued by the first player.
#include "game/trackobj/train.h"

#include <cmath>

#include "core/base/fatal.h"
#include "core/param.h"
#include "core/sound.h"
#include "core/world.h"
#include "game/classes.h"
#include "game/gsound.h"
#include "game/session.h"
#include "game/trackobj/flock.h"
#include "game/trackobj/obstacle.h"
#include "game/trackobj/trackobj_local.h"
#include "graphics/mesh.h"
#include "graphics/render.h"
#include "graphics/shape.h"
#include "graphics/texture.h"

using namespace trackobj;

sClass *train_class = nullptr;

// The pause after a shuttle reaches its end, or after a platform turns round.
constexpr int32_t TRAIN_PAUSE_MS = 5000;

// Returns null for an id of any other class. Every handler checks for this before it uses the
// data.
static sTrainData *train_data(uint32_t id) {
  return object_is_a(id, train_class) ? static_cast<sTrainData *>(object_data(id)) : nullptr;
}
static sBaseData &base_of(sTrainData *d) { return d->gen.kv.world.base; }

static void train_draw(uint32_t id, sTrainData *) { obstacle_draw_mesh(id); }

// The propeller is a second mesh, car_shape. It is placed at propeller_offset, turned by the
// object's matrix, and drawn with its own spinning orientation at the object's draw distance and
// sort position.
static void train_draw_propeller(uint32_t id, sTrainData *d) {
  obstacle_draw_mesh(id);
  if (!d->car_shape) return;
  const sWorldData &w = d->gen.kv.world;
  sVector off = d->propeller_offset;
  fix_mat_mul_vec(&off, &off, &w.matrix);
  const sVector p = vec_wrap_add(w.base, off);
  set_mesh_blend(0);
  d->car_shape->far_distance = static_cast<uint16_t>(w.draw_distance);
  mesh_depth_bias = w.sort_pos;
  draw_mesh(d->car_shape, &p, &d->propeller_orientation);
}

// The base is drawn 20 behind the wheel's sort position and the four cars 20 in front. The cars
// sit a quarter turn apart on the radius (the sin and cos products are shifted down 12). They use
// base_orientation, so they stay level while the wheel's matrix turns.
static void train_draw_ferris(uint32_t id, sTrainData *d) {
  obstacle_draw_mesh(id);
  const sWorldData &w = d->gen.kv.world;
  const sVector at{w.base.x, w.base.y, w.base.z};
  if (d->base_shape) {
    d->base_shape->far_distance = static_cast<uint16_t>(w.draw_distance);
    mesh_depth_bias = w.sort_pos - 20;
    draw_mesh(d->base_shape, &at, &d->base_orientation);
  }
  if (!d->car_shape) return;
  for (int k = 0; k < 4; k++) {
    const int32_t a = (d->angle + k * 16384) & 0xFFFF;
    sVector off{mul_sar(d->radius, fix_sin(a), 12), mul_sar(d->radius, fix_cos(a), 12), 0};
    fix_mat_mul_vec(&off, &off, &w.matrix);
    const sVector p = vec_wrap_add(at, off);
    d->car_shape->far_distance = static_cast<uint16_t>(w.draw_distance);
    mesh_depth_bias = w.sort_pos + 20;
    draw_mesh(d->car_shape, &p, &d->base_orientation);
  }
}

static void stop_sound(sTrainData *d) {
  if (d->sound_id) sound_stop(d->sound_id);
  d->sound_id = 0;
}

// Starts the looping positional sound only when there is a sample and no sound of this object is
// already playing.
static void play_loop(sTrainData *d) {
  if (!d->sound || (d->sound_id && sound_is_playing(d->sound_id))) return;
  sSoundDesc desc{};
  desc.sample = d->sound;
  desc.flags = SOUND_LOOP | SOUND_POSITIONAL | SOUND_VELOCITY;
  desc.volume = 0xFFFF;
  const sBaseData &b = base_of(d);
  desc.position = {b.x, b.y, b.z};
  desc.velocity = d->gen.kv.velocity;
  d->sound_id = sound_play(&desc);
}

// Moves a playing sound with the object and keeps its velocity current.
static void sound_follow(sTrainData *d) {
  if (!d->sound_id) return;
  if (sSoundDesc *desc = sound_get_desc(d->sound_id)) {
    const sBaseData &b = base_of(d);
    desc->position = {b.x, b.y, b.z};
    desc->velocity = d->gen.kv.velocity;
  }
}

// Player 1 within the cue range of the object (or of the run's midpoint).
static bool cued(sTrainData *d) {
  const sWorldData *p = player_tanks[0] ? world_data(player_tanks[0]) : nullptr;
  if (!p) return false;
  const sBaseData &b = base_of(d);
  const sVector at = (d->train_flags & TRAIN_EXTRA_DIST) ? d->midpoint : sVector{b.x, b.y, b.z};
  const sVector pp{p->base.x, p->base.y, p->base.z};
  // The check is a box in x and z around the point, with no height test.
  return fix_in_box_xz(&pp, &at, d->cue_range) != 0;
}

// Out of cue range: back to waiting, unseen.
static bool lost_cue(sTrainData *d) {
  if (cued(d)) return false;
  d->visible = 0;
  d->state_step = train_wait_cue;
  return true;
}

// The cue is checked on only one frame in eight for each id, so the start can lag by up to eight
// frames.
void train_wait_cue(uint32_t id, sTrainData *d) {
  if (!my_eighth_frame(id) || !cued(d)) return;
  d->visible = 1;
  d->state_step = d->move_step;
  play_loop(d);
}

void train_pause(uint32_t, sTrainData *d) {
  const int32_t t = dt();
  // When the pause ends, the object goes back to waiting for the cue, not straight to moving, so
  // it moves again only if player 1 is still in range.
  if (t >= d->pause_timer) {
    d->state_step = train_wait_cue;
    d->pause_timer = 0;
  } else {
    d->pause_timer -= t;
  }
}

static void start_pause(sTrainData *d) {
  d->pause_timer = TRAIN_PAUSE_MS;
  d->state_step = train_pause;
}

static void shuttle_velocity(sTrainData *d) {
  sVector dir{wrap::sub(d->end.x, d->start.x), 0, wrap::sub(d->end.z, d->start.z)};
  fix_normalise(&dir);
  // The direction from start to end in x and z, normalised and multiplied by speed.
  d->gen.kv.velocity = {w32(int64_t{dir.x} * d->speed), 0, w32(int64_t{dir.z} * d->speed)};
}

static void train_propeller_step(sTrainData *d) {
  if (!d->has_propeller) return;
  const int32_t t = dt();
  const int32_t a = w32(int64_t{d->propeller_speed} * t);
  if (d->propeller_about_z)
    fix_mat_rotate_z(&d->propeller_orientation, a);
  else
    fix_mat_rotate_x(&d->propeller_orientation, a);
  // The spin speed moves toward its target by t>>3 per step; t=16 gives 2. On reaching the target,
  // a new target of 144..399 is chosen.
  const int32_t step = t >> 3;
  int32_t s = d->propeller_speed;
  if (s < d->propeller_target)
    s = std::min<int32_t>(s + step, d->propeller_target);
  else if (s > d->propeller_target)
    s = std::max<int32_t>(s - step, d->propeller_target);
  d->propeller_speed = static_cast<int16_t>(s);
  if (s == d->propeller_target) d->propeller_target = static_cast<int16_t>(144 + rnd(256));
  fix_mat_orthonormalise(&d->propeller_orientation);
}

void train_shuttle_step(uint32_t, sTrainData *d) {
  if (lost_cue(d)) {
    stop_sound(d);
    return;
  }
  const int32_t t = dt();
  sBaseData &b = base_of(d);
  const sVector &v = d->gen.kv.velocity;
  // Position advances by velocity times t, shifted down 8. For example, v.x=4096 with t=16 moves
  // 256.
  b.x = wrap::add(b.x, mul_sar(v.x, t, 8)), b.z = wrap::add(b.z, mul_sar(v.z, t, 8));
  train_propeller_step(d);
  sound_follow(d);
  // An end counts as passed on an axis only while moving along that axis. An axis with zero
  // velocity never counts.
  const bool past_x = (v.x > 0 && b.x > d->end.x) || (v.x < 0 && b.x < d->end.x);
  const bool past_z = (v.z > 0 && b.z > d->end.z) || (v.z < 0 && b.z < d->end.z);
  if (!past_x && !past_z) return;
  // On an even chance the object jumps back to its start and runs the same way again. Otherwise it
  // turns round: the ends are swapped, the velocity is recomputed, and it is rotated 32760 about
  // y. Either way it is hidden, silenced and paused.
  if (rnd(2)) {
    b.x = d->start.x, b.y = d->start.y, b.z = d->start.z;
  } else {
    std::swap(d->start, d->end);
    shuttle_velocity(d);
    fix_mat_rotate_y(&d->gen.kv.world.matrix, 32760);
    fix_mat_orthonormalise(&d->gen.kv.world.matrix);
  }
  d->visible = 0;
  stop_sound(d);
  start_pause(d);
}

void train_platform_step(uint32_t, sTrainData *d) {
  if (lost_cue(d)) return;
  const int32_t t = dt();
  sBaseData &b = base_of(d);
  sVector &v = d->gen.kv.velocity;
  b.y = wrap::add(b.y, mul_sar(v.y, t, 8));
  // The platform spins about y by t each step while it rises or falls.
  fix_mat_rotate_y(&d->gen.kv.world.matrix, t);
  if ((v.y >= 0 && b.y > d->end.y) || (v.y < 0 && b.y < d->end.y)) {
    std::swap(d->start, d->end);
    // The sign of the speed follows the new direction, from the swapped start toward the swapped
    // end.
    v.y = d->end.y > d->start.y ? d->speed : wrap::neg(d->speed);
    start_pause(d);
  }
}

static bool renormalise_frame(uint32_t id) {
  // True on the frames where the low three bits of the frame count and the id differ, which is
  // seven frames of every eight.
  return ((static_cast<uint32_t>(clock_frame_count) ^ id) & 7) != 0;
}

void train_eagle_step(uint32_t, sTrainData *d) {
  if (lost_cue(d)) return;
  const int32_t t = dt();
  // The angle advances by speed times t, shifted down 10, around a circle of the given radius
  // centred on start. The facing is set along the direction of travel, turned by 32760 unless the
  // object is reversed.
  const int32_t step = mul_sar(d->speed, t, 10);
  d->angle =
      ((d->train_flags & TRAIN_REVERSE) ? wrap::sub(d->angle, step) : wrap::add(d->angle, step)) & 0xFFFF;
  sBaseData &b = base_of(d);
  b.x = wrap::add(d->start.x, mul_sar(d->radius, fix_cos(d->angle), 12));
  b.z = wrap::add(d->start.z, mul_sar(d->radius, fix_sin(d->angle), 12));
  const sAngles a{0, (d->train_flags & TRAIN_REVERSE) ? d->angle : d->angle - 32760, 0};
  fix_mat_from_angles(&d->gen.kv.world.matrix, &a);
  if (d->sound_id && sound_is_playing(d->sound_id)) {
    if (sSoundDesc *desc = sound_get_desc(d->sound_id)) desc->position = {b.x, b.y, b.z};
  } else if (d->cry_sound && rnd(64) == 0) {
    sSoundDesc desc{};
    desc.sample = d->cry_sound;
    desc.flags = SOUND_POSITIONAL;
    desc.volume = static_cast<uint16_t>(32767 + rnd(32768));
    desc.position = {b.x, b.y, b.z};
    d->sound_id = sound_play(&desc);
  }
}

void train_ferris_step(uint32_t id, sTrainData *d) {
  if (lost_cue(d)) return;
  const int32_t t = dt();
  d->angle = (d->angle + t) & 0xFFFF;
  fix_mat_rotate_z(&d->gen.kv.world.matrix, t);
  if (renormalise_frame(id)) fix_mat_orthonormalise(&d->gen.kv.world.matrix);
}

void train_pirate_step(uint32_t id, sTrainData *d) {
  if (lost_cue(d)) return;
  const int32_t t = dt();
  const int32_t step = mul_sar(d->speed, t, 8);
  d->angle = wrap::add(d->angle, step);
  fix_mat_rotate_z(&d->gen.kv.world.matrix, step);
  // The swing slows in proportion to the angle (angle times t, shifted down 10), so the ship
  // swings back and forth around angle 0.
  d->speed = wrap::sub(d->speed, mul_sar(d->angle, t, 10));
  if (renormalise_frame(id)) fix_mat_orthonormalise(&d->gen.kv.world.matrix);
}

void train_yacht_step(uint32_t id, sTrainData *d) {
  if (lost_cue(d)) return;
  const int32_t t = dt();
  sBaseData &b = base_of(d);
  // Height, pitch and roll each act as a spring: speed is pulled back toward start.y, 0 and 0 in
  // proportion to how far they are off.
  d->speed = wrap::sub(d->speed, mul_sar(wrap::sub(b.y, d->start.y), t, 8));
  b.y = wrap::add(b.y, mul_sar(t, d->speed, 8));
  d->pitch_speed = wrap::sub(d->pitch_speed, mul_sar(t, d->pitch, 8));
  d->roll_speed = wrap::sub(d->roll_speed, mul_sar(t, d->roll, 8));
  const int32_t px = mul_sar(t, d->pitch_speed, 8), rz = mul_sar(t, d->roll_speed, 8);
  fix_mat_rotate_x(&d->gen.kv.world.matrix, px);
  d->pitch = wrap::add(d->pitch, px);
  fix_mat_rotate_z(&d->gen.kv.world.matrix, rz);
  d->roll = wrap::add(d->roll, rz);
  if (renormalise_frame(id)) fix_mat_orthonormalise(&d->gen.kv.world.matrix);
}

// The lander flies toward the point above where player 1 is heading, accelerating along the
// direction from its launch place to that point.
void train_lander_launch(uint32_t, sTrainData *d) {
  if (lost_cue(d)) return;
  const sKvWorldData *p = player_tanks[0] ? kvworld_data(player_tanks[0]) : nullptr;
  if (!p) return;
  const sVector aim = vec_wrap_add(
      p->world.base, sVector{mul_sar(p->velocity.x, 200, 14), 10240, mul_sar(p->velocity.z, 200, 14)});
  d->cue_range = 51200;
  const sBaseData &b = base_of(d);
  sVector dir = vec_wrap_sub(aim, b);
  fix_normalise(&dir);
  // From here start holds the unit direction of acceleration, not a position.
  d->start = dir;
  d->gen.kv.velocity = {0, 0, 0};
  d->state_step = train_lander_fly;
}

void train_lander_fly(uint32_t id, sTrainData *d) {
  const int32_t t = dt();
  // Once out of cue range the lander is removed from the special draw list, hidden and sent
  // MSG_KILL.
  if (!cued(d)) {
    if (special_draw_list) list_remove(id, special_draw_list);
    d->visible = 0;
    msg_send(id, MSG_KILL);
    return;
  }
  sVector &v = d->gen.kv.velocity;
  // Velocity grows by direction times t, shifted down 8. Position then moves by velocity times t,
  // shifted down 8.
  vec_wrap_move(v, vec_mul_sar(d->start, t, 8));
  vec_wrap_move(base_of(d), vec_mul_sar(v, t, 8));
}

// ---- handlers -----------------------------------------------------------------------------------

static bool key_either(sParamBlock *b, const char *a, const char *c) {
  return param_find_key(b, a) || param_find_key(b, c);
}
static int32_t next_int(sParamBlock *b) {
  // Returns 0 unless param_read_int stores a value.
  int32_t v = 0;
  param_read_int(b, &v);
  return v;
}
static int32_t next_units(sParamBlock *b) {
  float f = 0;
  param_read_float(b, &f);
  // Units are multiplied by 1024, so 2.5 gives 2560. A result outside the int32 range gives 0.
  const double v = static_cast<double>(f) * 1024.0;
  return v > -2147483648.0 && v < 2147483647.0 ? static_cast<int32_t>(v) : 0;
}

static int train_params(uint32_t id, intptr_t block_arg, intptr_t) {
  // The parent class reads its parameters first. Its result is returned even when the data is
  // missing.
  const int r = super_call1(genobst_class, id, block_arg);
  sTrainData *d = train_data(id);
  sParamBlock *b = msg_ptr<sParamBlock>(block_arg);
  if (!d) return r;
  sWorldData &w = d->gen.kv.world;
  d->speed = 3;
  d->cue_range = 163840;
  d->move_step = train_shuttle_step;
  d->draw_step = train_draw;
  d->start = d->end = {w.base.x, w.base.y, w.base.z};
  char word[PARAM_TEXT_MAX];
  bool shuttle = true;
  if (b) {
    if (param_find_key(b, ":Sound") && param_read_word(b, word))
      d->sound = gsound_load(word, GSOUND_LIST_COURSE);
    if (key_either(b, ":Speed", ":speed")) d->speed = next_int(b);
    // The object kind is the first key found among Eagle, Ferris_Wheel, Pirate_Ship, Yacht and
    // Lunar_lander. Anything else is a shuttle.
    if (param_find_key(b, ":Eagle")) {
      shuttle = false;
      d->train_flags |= TRAIN_EAGLE;
      if (w.mesh) w.mesh->radius = 10240;
      if (key_either(b, ":radius", ":Radius")) {
        const int32_t v = next_int(b);
        d->radius = wrap::shl(v, 10);
        // A zero radius or speed would divide by zero: the speed then stays as it is.
        const double lap = static_cast<double>(v) * 2048.0 * 3.141593;
        if (v != 0 && d->speed != 0) {
          // The speed becomes angle units per step from the old speed and the lap length (v times
          // 2048 times pi). For example, v=10 and speed 3 give a lap of 64339.5, then
          // 65535/(64339.5/3) = 3.06, which is stored as 3.
          const double s = 65535.0 / (lap / d->speed);
          if (s > -2147483648.0 && s < 2147483647.0) d->speed = static_cast<int32_t>(s);
        }
        d->angle = 0;
        d->cry_sound = gsound_load("eagle", GSOUND_LIST_COURSE);
      }
      if (key_either(b, ":Reverse", ":reverse")) d->train_flags |= TRAIN_REVERSE;
      d->move_step = train_eagle_step;
    } else if (param_find_key(b, ":Ferris_Wheel")) {
      shuttle = false;
      if (param_find_key(b, ":Car") && param_read_word(b, word))
        d->car_shape = load_shape_mesh(word, level_root);
      if (param_find_key(b, ":Base") && param_read_word(b, word))
        d->base_shape = load_shape_mesh(word, level_root);
      if (key_either(b, ":radius", ":Radius")) d->radius = wrap::shl(next_int(b), 10);
      d->base_orientation = w.matrix;
      // Cancels the object's y heading, computed from the matrix the same way as the storm's
      // heading.
      fix_mat_rotate_y(&d->base_orientation, -fix_atan2(-w.matrix.m[6], w.matrix.m[8]));
      d->move_step = train_ferris_step;
      d->draw_step = train_draw_ferris;
    } else if (param_find_key(b, ":Pirate_Ship")) {
      shuttle = false;
      d->angle = 0;
      d->speed = wrap::mul(d->speed, 182);
      d->move_step = train_pirate_step;
    } else if (param_find_key(b, ":Yacht")) {
      shuttle = false;
      // Each of speed, pitch speed and roll speed starts at plus or minus 500..800.
      auto r58 = [] { return (rnd(2) ? 1 : -1) * (5 + rnd(4)) * 100; };
      d->speed = r58(), d->pitch_speed = r58(), d->roll_speed = r58();
      d->move_step = train_yacht_step;
    } else if (param_find_key(b, ":Lunar_lander")) {
      shuttle = false;
      d->visible = 1;
      // The lander is shown at once. train_show skips it because it is added to the special draw
      // list here.
      if (special_draw_list && !list_contains(id, special_draw_list))
        list_insert_before(id, special_draw_list);
      d->move_step = train_lander_launch;
    }
    if (d->move_step == train_yacht_step || (d->train_flags & TRAIN_EAGLE))
      d->start = {w.base.x, w.base.y, w.base.z};
    if (shuttle) {
      if (key_either(b, ":Start_pos", ":start_pos")) {
        d->start.x = next_units(b), d->start.y = next_units(b), d->start.z = next_units(b);
        w.base.x = d->start.x, w.base.y = d->start.y, w.base.z = d->start.z;
      }
      if (key_either(b, ":End_pos", ":end_pos")) {
        d->end.x = next_units(b), d->end.y = next_units(b), d->end.z = next_units(b);
      }
      if (param_find_key(b, ":extra_dist")) {
        // The run is lengthened by half its length at each end, and cueing moves to the midpoint.
        // For example, start x 0 and end x 20480 give a half of 10240, a midpoint of 10240, a run
        // from -10240 to 30720, and 20480 added to the cue range.
        const sVector half{wrap::sub(d->end.x, d->start.x) / 2, 0, wrap::sub(d->end.z, d->start.z) / 2};
        d->midpoint = {wrap::add(d->start.x, half.x), d->start.y, wrap::add(d->start.z, half.z)};
        d->start.x = wrap::sub(d->start.x, half.x), d->start.z = wrap::sub(d->start.z, half.z);
        d->end.x = wrap::add(d->end.x, half.x), d->end.z = wrap::add(d->end.z, half.z);
        w.base.x = d->start.x, w.base.z = d->start.z;
        d->cue_range = wrap::add(d->cue_range, wrap::mul(2, approx_len(half)));
        d->train_flags |= TRAIN_EXTRA_DIST;
      }
      if (param_find_key(b, ":Obs_Plat")) {
        // The platform moves only in y, toward the end.
        d->gen.kv.velocity = {0, d->end.y > d->start.y ? d->speed : wrap::neg(d->speed), 0};
        d->move_step = train_platform_step;
      } else {
        shuttle_velocity(d);
      }
      if (param_find_key(b, ":Propeller") && param_read_word(b, word)) {
        d->car_shape = load_shape_mesh(word, level_root);
        d->propeller_offset.x = next_int(b), d->propeller_offset.y = next_int(b),
        d->propeller_offset.z = next_int(b);
        d->has_propeller = 1;
        d->propeller_speed = 400;
        d->propeller_target = static_cast<int16_t>(144 + rnd(256));
        d->propeller_orientation = w.matrix;
        if (param_find_key(b, ":RotZ")) d->propeller_about_z = 1;
        d->draw_step = train_draw_propeller;
      }
    }
    // Whole units are shifted up 10. The lander replaces this with 51200 when it launches.
    if (key_either(b, ":Cue_range", ":cue_range")) d->cue_range = wrap::shl(next_int(b), 10);
  }
  if (w.mesh) w.mesh->far_distance = static_cast<uint16_t>(w.draw_distance);
  d->state_step = train_wait_cue;
  // Trains leave the standard draw list. train_show puts them in the special one.
  if (standard_draw_list) list_remove(id, standard_draw_list);
  return r;
}

static int train_update(uint32_t id, intptr_t, intptr_t) {
  sTrainData *d = train_data(id);
  if (d && d->state_step) d->state_step(id, d);
  return 0;
}

static int train_draw_dispatch(uint32_t id, intptr_t, intptr_t) {
  sTrainData *d = train_data(id);
  // Drawing happens only while visible, which the cue handling switches on and off.
  if (d && d->visible && d->draw_step) d->draw_step(id, d);
  return 0;
}

static int train_show(uint32_t id, intptr_t, intptr_t) {
  sTrainData *d = train_data(id);
  if (d && d->move_step != train_lander_launch && special_draw_list && !list_contains(id, special_draw_list))
    list_insert_before(id, special_draw_list);
  world_activate(id);
  return 0;
}

static int train_free(uint32_t id, intptr_t, intptr_t) {
  if (sTrainData *d = train_data(id)) stop_sound(d);
  // However it went, a deleted object is drawn no more.
  if (special_draw_list) list_remove(id, special_draw_list);
  return super_call(genobst_class, id);
}

void register_train_class() {
  train_class = class_create_game("Train", sizeof(sTrainData), genobst_class);
  class_add_method(train_class, MSG_UPDATE, 1, train_update);
  class_add_method(train_class, MSG_PARAMS, 2, train_params);
  class_add_method(train_class, MSG_DRAW, 1, train_draw_dispatch);
  class_add_method(train_class, MSG_SHOW, 1, train_show);
  // Hiding reuses the flock handler.
  class_add_method(train_class, MSG_HIDE, 1, flock_hide);
  class_add_method(train_class, MSG_FREE_DATA, 1, train_free);
}
