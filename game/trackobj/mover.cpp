// Bounce, Spin and Mover: the obstacles that tanks knock about.
#include "game/trackobj/mover.h"

#include <cctype>
#include <cstring>

#include "core/base/fatal.h"
#include "core/feedback.h"
#include "core/param.h"
#include "core/sound.h"
#include "core/world.h"
#include "game/classes.h"
#include "game/gsound.h"
#include "game/level.h"
#include "game/session.h"
#include "game/settings.h"
#include "game/trackobj/trackobj_local.h"
#include "graphics/gfx.h"
#include "graphics/ground.h"
#include "graphics/mesh.h"
#include "graphics/render.h"
#include "graphics/shape.h"
#include "graphics/texture.h"
#include "tanks/obparams.h"
#include "tanks/tank.h"
#include "tanks/weapons/explode.h"

using namespace trackobj;

// ---- mover state --------------------------------------------------------------------------------
sClass *bounce_class = nullptr, *spin_class = nullptr, *mover_class = nullptr;
// bounce_params compares each Bounce's mesh pointer with this one and handles a match as an
// umbrella, which rides 750 units above the ground.
sShapeMesh *umbrella_mesh = nullptr;
sSprite mover_glow;

// bounce_params tests this pointer before comparing, so a null result only means that no Bounce is
// handled as an umbrella.
void bounce_load_umbrella() { umbrella_mesh = load_shape_mesh("umbrella.sm", level_root); }

// The sprite is cleared first, so every field not set below stays zero. The texture depends on
// whether RF_ADDITIVE is set, and mover_draw moves the sprite each frame.
void mover_load_glow() {
  mover_glow = {};
  mover_glow.texture = load_texture((gfx_render_flags & RF_ADDITIVE) ? "glow" : "pcglow", TEX_COMMON);
  mover_glow.kind = 1;
  mover_glow.depth_bias = -5;
  mover_glow.width = mover_glow.height = 500;
  mover_glow.u_right = mover_glow.v_bottom = 63;
  mover_glow.red = mover_glow.green = 127;
}

// ---- shared -------------------------------------------------------------------------------------

// Finds the key or its capitalised form (":elasticity" or ":Elasticity").
static bool key2(sParamBlock *b, const char *k) {
  // The exact key is tried first. The capitalised form is looked up only when it is absent, so a
  // block holding both spellings uses the lower-case one.
  if (param_find_key(b, k)) return true;
  char cap[64];
  // The 64-byte buffer cuts longer keys short. Index 1 is capitalised because index 0 is the
  // leading colon.
  std::snprintf(cap, sizeof cap, "%s", k);
  if (cap[1]) cap[1] = static_cast<char>(std::toupper(static_cast<unsigned char>(cap[1])));
  return param_find_key(b, cap) != 0;
}
template <typename T>
static void read_key(sParamBlock *b, const char *k, T *out) {
  int32_t v = 0;
  // The field keeps its earlier value when the key is missing or unreadable, which is how values
  // from the type survive. The cast narrows the value: a friction (uint8_t) of 300 is stored as
  // 44.
  if (key2(b, k) && param_read_int(b, &v)) *out = static_cast<T>(v);
}
static const sObjectType *type_of(sParamBlock *b) {
  // Null comes back when neither spelling of :type is present or the named type is unknown, and
  // the callers then keep their init defaults.
  char word[PARAM_TEXT_MAX];
  if ((param_find_key(b, ":type") || param_find_key(b, ":Type")) && param_read_word(b, word))
    return object_type_find(word);
  return nullptr;
}

// The hitting tank's record (null when the hitter is no tank).
static sTank *hitter_tank(intptr_t arg) {
  // The argument carries the hitter's object id. It is treated as a tank only after the class
  // check, so a hit from anything else makes every hit handler return at once.
  const uint32_t id = static_cast<uint32_t>(arg);
  sClass *tank = class_find("Tank");
  return object_is_a(id, tank) ? tank_data(id) : nullptr;
}

static void impact(const sTank *t, const sObstacleData *d) {
  // Feedback goes only to a player's tank and is scaled by the obstacle's mesh radius. AI tanks
  // and obstacles without a mesh give none.
  if (t && t->is_player && d->gen.kv.world.mesh) feedback_impact(d->gen.kv.world.mesh->radius);
}

// Reflects the horizontal velocity off the nearest wall face; 1 when a face was found.
static bool reflect_off_wall(const sBaseData &b, sVector &v, int32_t elasticity) {
  const int32_t pos[3] = {b.x, b.y, b.z};
  int32_t n[3];
  // The ground query gives the nearest wall face's normal; when it finds none the velocity is left
  // as it was.
  if (!ground_nearest_vertex(pos, n, 0)) return false;
  // e is the dot product of the normal's x and z with the velocity. A negative e means the object
  // is moving into the face; moving away from it or along it changes nothing and returns false.
  const int32_t e = wrap::add(mul_sar(n[0], v.x, 11), mul_sar(n[2], v.z, 11));
  if (e < 0) {
    // For a normal of length 4096, the shift of 11 doubles e, so subtracting n*e>>12 mirrors the
    // normal part of the velocity. The result is then scaled by the elasticity with a shift of 7,
    // so 128 keeps the full speed and 35 keeps about 35/128 of it.
    v.x = mul_sar(wrap::sub(v.x, mul_sar(n[0], e, 12)), elasticity, 7);
    v.z = mul_sar(wrap::sub(v.z, mul_sar(n[2], e, 12)), elasticity, 7);
    return true;
  }
  return false;
}

// ---- Bounce -------------------------------------------------------------------------------------

static sBounceData *bounce_data(uint32_t id) { return static_cast<sBounceData *>(object_data(id)); }

static int bounce_init(uint32_t id, intptr_t, intptr_t) {
  // Obstacle's init runs first. bounce_params later replaces these defaults with the values from
  // the type and the keys.
  const int r = super_call(obstacle_class, id);
  if (sBounceData *d = bounce_data(id)) {
    d->elasticity = 35, d->friction = 10, d->height_factor = 20;
    d->ob.threshold = 10, d->ob.gen.kv.solidity = 0;
  }
  return r;
}

static int bounce_params(uint32_t id, intptr_t block_arg, intptr_t) {
  // Obstacle's handler runs first, so the mesh, box and bash sound are in place. After that the
  // type sets the fields, and any keys read below override it.
  const int r = super_call1(obstacle_class, id, block_arg);
  sBounceData *d = bounce_data(id);
  sParamBlock *b = msg_ptr<sParamBlock>(block_arg);
  if (!d || !b) return r;
  if (const sObjectType *t = type_of(b)) {
    d->elasticity = t->elasticity, d->friction = t->friction,
    d->height_factor = static_cast<int8_t>(t->height_factor);
    d->ob.threshold = t->threshold, d->ob.gen.kv.solidity = t->solidity;
    d->slow_spin_mul = t->slow_spin_mul, d->slow_spin_shf = t->slow_spin_shf;
    d->hit_rtsp_xmul = t->hit_rtsp_xmul, d->hit_rtsp_xshf = t->hit_rtsp_xshf;
    d->max_deflect = t->max_deflect;
  }
  read_key(b, ":elasticity", &d->elasticity);
  read_key(b, ":friction", &d->friction);
  read_key(b, ":height_factor", &d->height_factor);
  read_key(b, ":threshold", &d->ob.threshold);
  read_key(b, ":solidity", &d->ob.gen.kv.solidity);
  read_key(b, ":slow_spin_mul", &d->slow_spin_mul);
  read_key(b, ":slow_spin_shf", &d->slow_spin_shf);
  read_key(b, ":hit_rtsp_xmul", &d->hit_rtsp_xmul);
  read_key(b, ":hit_rtsp_xshf", &d->hit_rtsp_xshf);
  int16_t deflect = 0;
  // The value is read as a short and scaled by 182 into an int16. For example, 10 gives 1820, and
  // inputs only up to 180 fit (180 × 182 = 32760).
  if (key2(b, ":max_deflect") && param_read_short(b, &deflect))
    d->max_deflect = static_cast<int16_t>(deflect * 182);
  sBaseData &base = d->ob.gen.kv.world.base;
  // The ground under the start position. Where there is none, the placed height counts as ground.
  const int32_t g = ground_height(base.x, base.z);
  d->ground_y = g == GROUND_NONE ? base.y : g;
  // On course index 5 inside the moon zone, gravity is 1 and the ground is probed every 20 frames
  // instead of every 4.
  if (course_index == 5 && tank_in_moon_zone(&base)) {
    d->low_gravity = 1, d->gravity = 1, d->probe_interval = 20;
  } else {
    d->gravity = general_params.gravity, d->probe_interval = 4;
  }
  // The umbrella is raised 750 above its placed height, and bounce_update adds the same 750 to
  // every ground probe.
  if (umbrella_mesh && d->ob.gen.kv.world.mesh == umbrella_mesh) {
    d->umbrella = 1;
    base.y = wrap::add(base.y, 750);
  }
  // The option skips a Bounce that is already in low gravity, so a moon-zone Bounce keeps gravity
  // 1. Any other Bounce gets 1*5>>1 = 2.
  if (low_gravity_option && !d->low_gravity) {
    d->low_gravity = 1, d->probe_interval = 20, d->gravity = 1 * 5 >> 1;
  }
  // It stays still until hit: bounce_update returns at once while moving is 0.
  d->ob.moving = 0;
  return r;
}

static int bounce_hit(uint32_t id, intptr_t tank_arg, intptr_t) {
  sBounceData *d = bounce_data(id);
  sTank *t = hitter_tank(tank_arg);
  if (!d || !t) return 0;
  sWorldData &w = d->ob.gen.kv.world;
  // rel is the Bounce's position relative to the tank, in the tank's frame, so rel.x tells how far
  // to the tank's side it sits.
  sVector rel = vec_wrap_sub(w.base, t->kv.world.base);
  fix_mat_tmul_vec(&rel, &rel, &t->kv.world.matrix);
  // Off-centre hits turn the launch. The angle grows with rel.x and max_deflect and has the
  // opposite sign to rel.x, so a dead-centre hit is not turned.
  const int32_t a = wrap::neg(mul_sar(d->max_deflect, rel.x, 11));
  const int32_t fwd = wrap::abs(t->local_velocity.z);
  sVector &v = d->ob.gen.kv.velocity;
  // height_factor splits the launch. v.y comes from the tank's forward speed times height_factor,
  // and v.z from its world z velocity times 128 - height_factor, both scaled by elasticity; with
  // the default of 20, 20 parts of 128 go upward.
  v.y = mul_sar(int64_t{d->height_factor} * (fwd >> 6), d->elasticity, 11);
  v.z = mul_sar(int64_t{t->kv.velocity.z >> 6} * (128 - d->height_factor), d->elasticity, 11);
  v.x = mul_sar(int64_t{t->kv.velocity.x} * (d->elasticity >> 4), 1, 6);
  fix_rotate_y(&v, &v, a);
  // The Bounce takes the tank's orientation turned by the launch angle but keeps its own
  // translation.
  const sVector keep = w.matrix.trans;
  w.matrix = t->kv.world.matrix;
  w.matrix.trans = keep;
  fix_mat_rotate_y(&w.matrix, a);
  d->airborne = 1;
  // Only a hit on a resting Bounce plays the bash sound and activates it. A hit while it is
  // already moving just relaunches it.
  if (!d->ob.moving) {
    obstacle_play_bash(&d->ob);
    d->ob.moving = 1;
    world_activate(id);
  }
  d->hit_time = 0;
  // The pitch spin is negative and grows with the launch speed, and bounce_update winds it back
  // toward zero.
  d->pitch_spin = wrap::neg(mul_sar(approx_len(v), d->hit_rtsp_xmul, d->hit_rtsp_xshf));
  // Only fast hits (forward speed over 250000) may flip the tumble direction, chosen at random.
  d->flip = fwd > 250000 ? static_cast<uint8_t>(rnd(2)) : 0;
  impact(t, &d->ob);
  return 0;
}

static int bounce_update(uint32_t id, intptr_t, intptr_t) {
  sBounceData *d = bounce_data(id);
  if (!d || !d->ob.moving) return 0;
  const int32_t t = dt();
  // hit_time counts time since the last hit, and past 20000 the Bounce is killed. It is an int16,
  // so a sum that wraps negative also kills it on the next update.
  if (d->hit_time >= 20001 || d->hit_time < 0) {
    msg_send(id, MSG_KILL);
    return 0;
  }
  d->hit_time = static_cast<int16_t>(d->hit_time + t);
  sWorldData &w = d->ob.gen.kv.world;
  sVector &v = d->ob.gen.kv.velocity;
  vec_wrap_move(w.base, vec_mul_sar(v, t, 8));
  // Each update moves pitch_spin by slow_spin_mul*dt and caps it at 0, so the spin from bounce_hit
  // stops at zero instead of reversing.
  d->pitch_spin = wrap::add(d->pitch_spin, mul_sar(d->slow_spin_mul, t, d->slow_spin_shf));
  if (d->pitch_spin > 0) d->pitch_spin = 0;
  fix_mat_rotate_x(&w.matrix, d->flip ? wrap::neg(d->pitch_spin) : d->pitch_spin);
  d->frame_count++;
  bool probe_no_ground = false;
  // The ground is sampled only every probe_interval frames, and the stored ground_y is used in
  // between. A probe that finds no ground keeps the old ground_y and arms the wall test below.
  if (d->probe_interval && d->frame_count % d->probe_interval == 0) {
    const int32_t g = ground_height(w.base.x, w.base.z);
    if (g != GROUND_NONE)
      d->ground_y = wrap::add(g, d->umbrella ? 750 : 0);
    else
      probe_no_ground = true;
  }
  if (d->airborne) {
    // On landing, the Bounce is held at ground level and v.y is reversed, scaled by elasticity.
    // Once the rebound is below elasticity × threshold (35 × 10 = 350 with the defaults), the
    // bouncing ends and it slides.
    if (w.base.y < d->ground_y) {
      w.base.y = d->ground_y;
      v.y = wrap::neg(mul_sar(d->elasticity, v.y, 7));
      if (v.y < int64_t{d->elasticity} * d->ob.threshold) v.y = 0, d->airborne = 0;
    }
  } else {
    // While sliding, it is held on the ground until the x and z velocities both fall to friction ×
    // threshold.
    w.base.y = d->ground_y;
    const int64_t rest = int64_t{d->friction} * d->ob.threshold;  // the threshold is the world file's
    if (rest >= v.x && rest >= v.z) {
      int32_t n[3];
      // Coming to rest over no ground kills the object.
      if (ground_height_normal(w.base.x, w.base.z, n) == GROUND_NONE) {
        msg_send(id, MSG_KILL);
        return 0;
      }
      // Anything but the umbrella is tilted about x to lie along the slope under it.
      if (!d->umbrella) {
        sVector ln{n[0], n[1], n[2]};
        fix_mat_tmul_vec(&ln, &ln, &w.matrix);
        fix_mat_rotate_x(&w.matrix, fix_atan2(ln.y, ln.z));
      }
      d->ob.moving = 0;
      // The object has moved since it was last placed in the grid, so it is re-entered at its
      // resting place before deactivation.
      d->ob.grid_cell = obstacle_grid_move(d->ob.grid_cell, id);
      world_schedule_deactivate(id);
      return 0;
    }
  }
  // After a probe found no ground, the Bounce is handled as being against a wall: its velocity is
  // reflected and it is turned to head along the new velocity.
  if (probe_no_ground && reflect_off_wall(w.base, v, d->elasticity)) {
    sVector lv = v;
    fix_mat_tmul_vec(&lv, &lv, &w.matrix);
    sAngles a;
    fix_vec_to_angles(&lv, &a);
    fix_mat_rotate_y(&w.matrix, -a.y);
  }
  // Gravity and friction are applied after the move, so they first show on the next update.
  v.y = wrap::sub(v.y, wrap::mul(d->gravity, t));
  v.x = wrap::sub(v.x, mul_sar(v.x, d->friction, 7));
  v.z = wrap::sub(v.z, mul_sar(v.z, d->friction, 7));
  return 0;
}

// ---- Spin ---------------------------------------------------------------------------------------

static sSpinData *spin_data(uint32_t id) { return static_cast<sSpinData *>(object_data(id)); }

static int spin_init(uint32_t id, intptr_t, intptr_t) {
  // Obstacle's init runs first, and a Mover's init reaches this one too. spin_read_keys later
  // overrides these defaults.
  const int r = super_call(obstacle_class, id);
  if (sSpinData *d = spin_data(id)) {
    d->ob.threshold = 10, d->ob.gen.kv.solidity = 20;
    d->elasticity = 70, d->friction = 25, d->y_spin_factor = 10;
    d->hit_rtsp_xmul = 1, d->hit_rtsp_xshf = 8, d->hit_rtsp_zmul = 1, d->hit_rtsp_zshf = 7;
    d->hit_rtslw_mul = 1, d->hit_rtslw_shf = 2, d->slow_spin_mul = 80, d->slow_spin_shf = 0;
    d->rot_flat_mul = 10, d->rot_flat_shf = 4, d->stop_spin_spd = 800;
  }
  return r;
}

static void spin_read_keys(sSpinData *d, sParamBlock *b) {
  // The type sets the fields first and any keys present override it, as in bounce_params.
  if (const sObjectType *t = type_of(b)) {
    d->elasticity = t->elasticity, d->friction = t->friction, d->ob.threshold = t->threshold;
    d->ob.gen.kv.solidity = t->solidity, d->y_spin_factor = t->y_spin_factor;
    d->hit_rtsp_xmul = t->hit_rtsp_xmul, d->hit_rtsp_xshf = t->hit_rtsp_xshf;
    d->hit_rtsp_zmul = t->hit_rtsp_zmul, d->hit_rtsp_zshf = t->hit_rtsp_zshf;
    d->hit_rtslw_mul = t->hit_rtslw_mul, d->hit_rtslw_shf = t->hit_rtslw_shf;
    d->slow_spin_mul = t->slow_spin_mul, d->slow_spin_shf = t->slow_spin_shf;
    d->rot_flat_mul = t->rot_flat_mul, d->rot_flat_shf = t->rot_flat_shf;
    d->stop_spin_spd = t->stop_spin_spd, d->max_deflect = t->max_deflect;
  }
  read_key(b, ":elasticity", &d->elasticity);
  read_key(b, ":friction", &d->friction);
  read_key(b, ":threshold", &d->ob.threshold);
  read_key(b, ":solidity", &d->ob.gen.kv.solidity);
  read_key(b, ":y_spin_factor", &d->y_spin_factor);
  read_key(b, ":hit_rtsp_xmul", &d->hit_rtsp_xmul);
  read_key(b, ":hit_rtsp_xshf", &d->hit_rtsp_xshf);
  read_key(b, ":hit_rtsp_zmul", &d->hit_rtsp_zmul);
  read_key(b, ":hit_rtsp_zshf", &d->hit_rtsp_zshf);
  read_key(b, ":hit_rtslw_mul", &d->hit_rtslw_mul);
  read_key(b, ":hit_rtslw_shf", &d->hit_rtslw_shf);
  read_key(b, ":slow_spin_mul", &d->slow_spin_mul);
  read_key(b, ":slow_spin_shf", &d->slow_spin_shf);
  read_key(b, ":rot_flat_mul", &d->rot_flat_mul);
  read_key(b, ":rot_flat_shf", &d->rot_flat_shf);
  read_key(b, ":stop_spin_spd", &d->stop_spin_spd);
  int32_t deflect = 0;
  // Unlike Bounce, max_deflect is an int32 multiplied with wrapping, so 10 becomes 1820 and larger
  // inputs are not cut to 16 bits.
  if (key2(b, ":max_deflect") && param_read_int(b, &deflect)) d->max_deflect = wrap::mul(deflect, 182);
}

static int spin_params(uint32_t id, intptr_t block_arg, intptr_t) {
  // Obstacle's handler runs first. The keys are then read, and the Spin waits unmoving until hit.
  const int r = super_call1(obstacle_class, id, block_arg);
  sSpinData *d = spin_data(id);
  sParamBlock *b = msg_ptr<sParamBlock>(block_arg);
  if (!d || !b) return r;
  spin_read_keys(d, b);
  d->ob.moving = 0;
  return r;
}

static void spin_react(uint32_t id, sSpinData *d, sTank *t, intptr_t tank_arg) {
  sWorldData &w = d->ob.gen.kv.world;
  // rel is the tank relative to the Spin, the opposite sense to bounce_hit, with y dropped and
  // turned into the tank's frame.
  sVector rel{wrap::sub(t->kv.world.base.x, w.base.x), 0, wrap::sub(t->kv.world.base.z, w.base.z)};
  fix_mat_tmul_vec(&rel, &rel, &t->kv.world.matrix);
  const int32_t fwd = t->local_velocity.z;
  // The heading spin grows with the tank's signed forward speed and with rel.x. A reversing tank
  // or a hit on the other side turns the Spin the other way, and a dead-centre hit gives no spin.
  d->heading_spin = mul_sar(int64_t{d->y_spin_factor} * (fwd >> 6), rel.x, 11);
  d->tumble_x = d->tumble_z = 0;
  sVector l = t->kv.velocity;
  // The tank's velocity in the Spin's own frame chooses the tumble. Motion mostly along local z
  // tips it about x (axis 0), motion mostly along x tips it about z (axis 1), and equal parts
  // leave both tumbles zero.
  fix_mat_tmul_vec(&l, &l, &w.matrix);
  const int32_t speed = wrap::abs(fwd) >> 6;
  if (wrap::abs(l.x) < wrap::abs(l.z)) {
    d->tumble_axis = 0;
    d->tumble_x = mul_sar(d->hit_rtsp_xmul, speed, d->hit_rtsp_xshf);
    if (l.z > 0) d->tumble_x = wrap::neg(d->tumble_x);
  } else if (wrap::abs(l.z) < wrap::abs(l.x)) {
    d->tumble_axis = 1;
    d->tumble_z = mul_sar(d->hit_rtsp_zmul, speed, d->hit_rtsp_zshf);
    if (l.x < 0) d->tumble_z = wrap::neg(d->tumble_z);
  }
  // For example, the defaults give k = 70 - 20 + 128 = 178, and the Spin takes k times the tank's
  // velocity with a shift of 13.
  const int32_t k = w32(int64_t{d->elasticity} - d->ob.gen.kv.solidity + 128);
  sVector &v = d->ob.gen.kv.velocity;
  v = {mul_sar(k, t->kv.velocity.x, 13), mul_sar(k, t->kv.velocity.y, 13), mul_sar(k, t->kv.velocity.z, 13)};
  fix_rotate_y(&v, &v, mul_sar(rel.x, d->max_deflect, 11));
  d->spinning = 1;
  // An object flagged OBJ_PENDING is neither activated nor given a bash sound. A Spin already
  // moving only has its motion replaced.
  if (!d->ob.moving && !(w.base.flags & OBJ_PENDING)) {
    obstacle_play_bash(&d->ob);
    d->ob.moving = 1;
    world_activate(id);
  }
  // With shatter effects, the hit is passed on as MSG_SHATTER with the tank and the Spin stops
  // moving. spin_step keeps stepping the fragments while they run.
  if (d->ob.shatter) {
    msg_send1(id, MSG_SHATTER, tank_arg);
    d->ob.moving = 0;
  }
}

static int spin_hit(uint32_t id, intptr_t tank_arg, intptr_t) {
  sSpinData *d = spin_data(id);
  sTank *t = hitter_tank(tank_arg);
  if (!d || !t) return 0;
  spin_react(id, d, t, tank_arg);
  impact(t, &d->ob);
  return 0;
}

static void spin_step(uint32_t id, sSpinData *d) {
  const int32_t t = dt();
  sWorldData &w = d->ob.gen.kv.world;
  sVector &v = d->ob.gen.kv.velocity;
  if (d->ob.moving) {
    if (d->spinning) {
      // The heading spin decays toward zero by slow_spin_mul*dt. At or below stop_spin_spd (800 by
      // default), the spinning stops.
      fix_mat_rotate_y(&w.matrix, mul_sar(t, d->heading_spin, 12));
      d->heading_spin = wrap::toward_zero(d->heading_spin, mul_sar(d->slow_spin_mul, t, d->slow_spin_shf));
      if (wrap::abs(d->heading_spin) <= d->stop_spin_spd) d->spinning = 0;
    }
    // The ground is probed every third frame; what the probe found holds until the next one.
    if (d->frame_count % 3 == 0) {
      d->no_ground = 0;
      // When there is no ground, ground_y and ground_normal keep the values of the last probe that
      // found ground.
      int32_t n[3] = {0, 4096, 0};
      const int32_t g = ground_height_normal(w.base.x, w.base.z, n);
      if (g == GROUND_NONE) {
        d->no_ground = 1;
      } else {
        d->ground_y = g;
        d->ground_normal = {n[0], n[1], n[2]};
      }
      // Meshes with a radius over 6144 also probe the four corners of their xz bounds, scaled by 8
      // and turned by the matrix. Any corner over no ground sets no_ground.
      if (w.mesh && w.mesh->radius > 6144) {
        sVector lo, hi;
        mesh_bounds(w.mesh, &lo, &hi);
        const sVector corners[4] = {{lo.x * 8, 0, lo.z * 8},
                                    {hi.x * 8, 0, lo.z * 8},
                                    {hi.x * 8, 0, hi.z * 8},
                                    {lo.x * 8, 0, hi.z * 8}};
        for (const sVector &c0 : corners) {
          sVector c = c0;
          fix_mat_mul_vec(&c, &c, &w.matrix);
          d->corner_ground = ground_height(wrap::add(c.x, w.base.x), wrap::add(c.z, w.base.z));
          if (d->corner_ground == GROUND_NONE) {
            d->no_ground = 1;
            break;
          }
        }
      }
    }
    // frame_count is a uint8_t, so at the wrap from 255 to 0 two probes run on consecutive frames.
    d->frame_count++;
    // The matrix is turned several times in each update, so it is re-orthonormalised every 10
    // frames.
    if (d->frame_count % 10 == 0) fix_mat_orthonormalise(&w.matrix);
    sVector n = d->ground_normal;
    fix_mat_tmul_vec(&n, &n, &w.matrix);
    // pitch and roll are the ground's tilt seen in the Spin's frame. Each update removes part of
    // it (rot_flat_mul >> rot_flat_shf, 10/16 by default), so the Spin eases onto the slope.
    const int32_t pitch = fix_atan2(n.y, n.z) - 16384, roll = fix_atan2(-n.x, n.y);
    fix_mat_rotate_x(&w.matrix, mul_sar(pitch, d->rot_flat_mul, d->rot_flat_shf));
    fix_mat_rotate_z(&w.matrix, wrap::neg(mul_sar(roll, d->rot_flat_mul, d->rot_flat_shf)));
    // A tumble rotates the Spin about a pivot on its mesh edge, at half its depth (axis 0) or half
    // its width (axis 1), on the side given by the tumble's sign. The rotation moves the position
    // too, and that position is written back.
    if ((d->tumble_x || d->tumble_z) && w.mesh) {
      sVector lo, hi;
      mesh_bounds(w.mesh, &lo, &hi);
      sVector pos{w.base.x, w.base.y, w.base.z};
      if (d->tumble_axis == 0) {
        const int32_t h = (hi.z - lo.z) >> 1;
        const sVector pivot{0, 0, d->tumble_x < 0 ? -h : h};
        const sAngles a{w32(int64_t{d->tumble_x} * t), 0, 0};
        fix_rotate_about(&w.matrix, &pos, &pivot, &a);
        d->tumble_x = wrap::toward_zero(d->tumble_x, mul_sar(t, d->hit_rtslw_mul, d->hit_rtslw_shf));
      } else {
        const int32_t h = (hi.x - lo.x) >> 1;
        const sVector pivot{d->tumble_z < 0 ? -h : h, 0, 0};
        const sAngles a{0, 0, w32(int64_t{d->tumble_z} * t)};
        fix_rotate_about(&w.matrix, &pos, &pivot, &a);
        d->tumble_z = wrap::toward_zero(d->tumble_z, mul_sar(t, d->hit_rtslw_mul, d->hit_rtslw_shf));
      }
      w.base.x = pos.x, w.base.y = pos.y, w.base.z = pos.z;
    }
    v.x = wrap::sub(v.x, mul_sar(v.x, d->friction, 7));
    v.z = wrap::sub(v.z, mul_sar(v.z, d->friction, 7));
    // Below the ground the Spin lands and loses vertical speed. Above it, it falls only where the
    // probe found ground.
    if (w.base.y < d->ground_y) {
      v.y = 0;
      w.base.y = d->ground_y;
    } else if (w.base.y > d->ground_y && !d->no_ground) {
      v.y = wrap::sub(v.y, wrap::mul(general_params.gravity, t));
    }
    if (d->no_ground) reflect_off_wall(w.base, v, d->elasticity);
    vec_wrap_move(w.base, vec_mul_sar(v, t, 8));
    const int64_t rest = int64_t{d->friction} * d->ob.threshold;
    // It rests only when it is not spinning, slow in x and z, exactly on the ground and exactly
    // level, so a Spin on a slope keeps easing until pitch and roll are both 0.
    if (!d->spinning && rest >= v.x && rest >= v.z && w.base.y == d->ground_y && pitch == 0 && roll == 0) {
      d->ob.moving = 0;
      world_schedule_deactivate(id);
    }
  }
  // Fragments are stepped even after the Spin stops moving.
  if (d->ob.shatter && d->ob.shatter->running) msg_send(id, MSG_SHATTER3D_STEP);
}

static int spin_update(uint32_t id, intptr_t, intptr_t) {
  if (sSpinData *d = spin_data(id)) spin_step(id, d);
  return 0;
}

// ---- Mover --------------------------------------------------------------------------------------

static sMoverData *mover_data(uint32_t id) { return static_cast<sMoverData *>(object_data(id)); }

static int mover_init(uint32_t id, intptr_t, intptr_t) {
  // Spin's init (and through it Obstacle's) runs first. The defaults match the key scalings of a
  // :dist of 10, a :speed of 5 and a :move_range of 50.
  const int r = super_call(spin_class, id);
  if (sMoverData *d = mover_data(id)) d->dist = 10240, d->speed = 1310, d->move_range = 51200;
  return r;
}

static void set_velocity(sMoverData *d) {
  // The velocity is the speed along the local z axis, so it has to be rebuilt after every turn or
  // change of speed.
  sVector v{0, 0, d->speed};
  fix_mat_mul_vec(&v, &v, &d->spin.ob.gen.kv.world.matrix);
  d->spin.ob.gen.kv.velocity = v;
}

static int mover_params(uint32_t id, intptr_t block_arg, intptr_t) {
  // Spin's params handler sets moving to 0, so it is set back to 1 at the end of this one.
  const int r = super_call1(spin_class, id, block_arg);
  sMoverData *d = mover_data(id);
  sParamBlock *b = msg_ptr<sParamBlock>(block_arg);
  if (!d || !b) return r;
  int32_t v = 0;
  // :dist and :move_range are shifted left by 10 and :speed is scaled by 262144/1000, so for
  // example 5 gives 1310.
  if (param_find_key(b, ":dist") && param_read_int(b, &v)) d->dist = wrap::shl(v, 10);
  if (param_find_key(b, ":speed") && param_read_int(b, &v)) d->speed = w32(int64_t{v} * 262144 / 1000);
  if (param_find_key(b, ":move_range") && param_read_int(b, &v)) d->move_range = wrap::shl(v, 10);
  static const struct {
    const char *key;
    uint32_t flag;
  } flags[] = {{":snap_to_track", MOVER_SNAP},
               {":collidable", MOVER_COLLIDABLE},
               {":oscillating", MOVER_OSCILLATING},
               {":flip_180", MOVER_FLIP_180},
               {":explode", MOVER_EXPLODE}};
  // Each flag is written on every params call: a missing key or any word but "true" (in any case)
  // clears it.
  for (const auto &f : flags) {
    char word[PARAM_TEXT_MAX];
    const bool on = param_find_key(b, f.key) && param_read_word(b, word) && strcasecmp(word, "true") == 0;
    d->mover_flags = on ? d->mover_flags | f.flag : d->mover_flags & ~f.flag;
  }
  // Only the presence of :lights counts: it moves the Mover from the standard draw list to the
  // special one.
  if (param_find_key(b, ":lights")) {
    if (standard_draw_list) list_remove(id, standard_draw_list);
    if (special_draw_list && !list_contains(id, special_draw_list)) list_insert_before(id, special_draw_list);
  }
  char word[PARAM_TEXT_MAX];
  if (param_find_key(b, ":beep") && param_read_word(b, word))
    d->beep_sound = gsound_load(word, GSOUND_LIST_COURSE);
  set_velocity(d);
  // This cancels the deactivation scheduled through MSG_PARAMS_DONE in Obstacle's handler. The
  // Mover is marked moving so that mover_update runs while it waits for a player.
  world_cancel_deactivate(id);
  d->spin.ob.moving = 1;
  return r;
}

static void stop_beep(sMoverData *d) {
  if (d->beep_id) sound_stop(d->beep_id);
  d->beep_id = 0;
}

static int mover_hit(uint32_t id, intptr_t tank_arg, intptr_t) {
  sMoverData *d = mover_data(id);
  sTank *t = hitter_tank(tank_arg);
  // Without :collidable, hits are ignored.
  if (!d || !t || !(d->mover_flags & MOVER_COLLIDABLE)) return 0;
  sObstacleData &ob = d->spin.ob;
  if (d->mover_flags & MOVER_EXPLODE) {
    const sVector at{ob.gen.kv.world.base.x, ob.gen.kv.world.base.y, ob.gen.kv.world.base.z};
    spawn_explosion(&at, nullptr, 0);
    gsound_play_explosion(&at);
    stop_beep(d);
    // With breakable pieces the Mover stays alive to show them. It leaves the grid so no tank hits
    // it again, and MOVER_HIT makes mover_update step the pieces.
    if (ob.pieces) {
      msg_send1(id, MSG_OBSTACLE_HIT, tank_arg);
      ob.moving = 0;
      obstacle_grid_remove(ob.grid_cell, id);
      ob.grid_cell = -1;
      d->mover_flags |= MOVER_HIT;
      if (standard_draw_list) list_remove(id, standard_draw_list);
      if (special_draw_list && !list_contains(id, special_draw_list))
        list_insert_before(id, special_draw_list);
    } else {
      // Still updated until the frame ends: not moving, it cannot start the beep again.
      ob.moving = 0;
      msg_send(id, MSG_KILL);
    }
  } else {
    // Now an ordinary Spin: it no longer travels, so its beep ends here.
    stop_beep(d);
    // spin_react finds moving already 1, so it plays no bash sound. MOVER_HIT then hands every
    // later update to spin_step.
    spin_react(id, &d->spin, t, tank_arg);
    d->mover_flags |= MOVER_HIT;
  }
  impact(t, &ob);
  return 0;
}

static int mover_update(uint32_t id, intptr_t, intptr_t) {
  sMoverData *d = mover_data(id);
  if (!d) return 0;
  sObstacleData &ob = d->spin.ob;
  sWorldData &w = ob.gen.kv.world;
  const int32_t t = dt();
  // After a hit that does not explode, only Spin physics drive the Mover.
  if (ob.moving && (d->mover_flags & MOVER_HIT)) {
    spin_step(id, &d->spin);
    return 0;
  }
  if (ob.moving && (d->mover_flags & MOVER_FINISHED)) return 0;
  // Not moving means finished or stopped by a hit, and only breaking pieces or fragments are
  // stepped.
  if (!ob.moving) {
    if ((d->mover_flags & MOVER_HIT) && ob.pieces && (ob.pieces->flags & PIECES_BROKEN))
      msg_send(id, MSG_SHATTER_STEP);
    // A hit with ":shatter" stopped the mover; its fragments fly (and end it) from here.
    if (ob.shatter && ob.shatter->running) msg_send(id, MSG_SHATTER3D_STEP);
    return 0;
  }
  const sVector pos{w.base.x, w.base.y, w.base.z};
  if (d->mover_flags & MOVER_TRAVELLING) {
    // Outside the camera's xz box (12800) the Mover freezes with its light and beep off, and it
    // carries on from the same place when it is back in view.
    if (!fix_in_camera_box_xz(&pos, 0, 12800)) {
      d->mover_flags &= ~MOVER_LIGHT;
      stop_beep(d);
      return 0;
    }
    d->mover_flags |= MOVER_LIGHT;
    const sVector &v = ob.gen.kv.velocity;
    // Only x and z move here; y changes only through the snap below.
    w.base.x = wrap::add(w.base.x, mul_sar(v.x, t, 8)), w.base.z = wrap::add(w.base.z, mul_sar(v.z, t, 8));
    // Every third frame, snapping puts the Mover on the ground and eases it level the same way
    // spin_step does.
    if ((d->mover_flags & MOVER_SNAP) && d->spin.frame_count % 3 == 0) {
      int32_t n[3];
      const int32_t g = ground_height_normal(w.base.x, w.base.z, n);
      if (g != GROUND_NONE) {
        w.base.y = g;
        sVector ln{n[0], n[1], n[2]};
        fix_mat_tmul_vec(&ln, &ln, &w.matrix);
        const int32_t pitch = fix_atan2(ln.y, ln.z) - 16384, roll = fix_atan2(-ln.x, ln.y);
        fix_mat_rotate_x(&w.matrix, mul_sar(pitch, d->spin.rot_flat_mul, d->spin.rot_flat_shf));
        fix_mat_rotate_z(&w.matrix, wrap::neg(mul_sar(roll, d->spin.rot_flat_mul, d->spin.rot_flat_shf)));
      }
    }
    d->spin.frame_count++;
    // travelled counts signed distance. For example, with dist 10240 an oscillating Mover at 10500
    // keeps the overshoot of 260, and a negated speed counts down to -dist, where dist is added
    // back.
    d->travelled = wrap::add(d->travelled, mul_sar(d->speed, t, 8));
    if (wrap::abs(d->travelled) > d->dist) {
      if (d->mover_flags & MOVER_OSCILLATING) {
        d->travelled = d->travelled > 0 ? wrap::sub(d->travelled, d->dist) : wrap::add(d->travelled, d->dist);
        // The flip turns the Mover round so that the same positive speed brings it back, while the
        // alternative negates the speed. In both cases the velocity is rebuilt.
        if (d->mover_flags & MOVER_FLIP_180)
          fix_mat_rotate_y(&w.matrix, 32760);
        else
          d->speed = wrap::neg(d->speed);
        set_velocity(d);
      } else {
        d->mover_flags = (d->mover_flags & ~MOVER_TRAVELLING) | MOVER_FINISHED;
        ob.moving = 0;
        stop_beep(d);
        world_schedule_deactivate(id);
      }
    }
    // A playing beep follows the Mover. A new looping beep starts only while it is still
    // travelling, so a Mover that just finished does not start one again.
    if (d->beep_id && sound_is_playing(d->beep_id)) {
      if (sSoundDesc *desc = sound_get_desc(d->beep_id)) desc->position = {w.base.x, w.base.y, w.base.z};
    } else if (d->beep_sound && (d->mover_flags & MOVER_TRAVELLING)) {
      sSoundDesc desc{};
      desc.sample = d->beep_sound;
      desc.flags = SOUND_LOOP | SOUND_POSITIONAL;
      desc.volume = 0xFFFF;
      desc.position = {w.base.x, w.base.y, w.base.z};
      d->beep_id = sound_play(&desc);
    }
    return 0;
  }
  // The player check runs on every fifth update, though frame_count grows on every one. A zero
  // entry counts as far away.
  if (d->spin.frame_count++ % 5 == 0) {
    for (uint32_t p : player_tanks) {
      const sWorldData *pw = p ? world_data(p) : nullptr;
      const int32_t dist =
          pw ? fix_dist_2d(wrap::sub(pw->base.x, w.base.x), wrap::sub(pw->base.z, w.base.z)) : 10240000;
      if (dist < d->move_range) {
        d->mover_flags |= MOVER_TRAVELLING | MOVER_LIGHT;
        break;
      }
    }
  }
  return 0;
}

static int mover_draw(uint32_t id, intptr_t, intptr_t) {
  sMoverData *d = mover_data(id);
  if (!d) return 0;
  // Breaking pieces take the mesh's place. Otherwise nothing is drawn until MOVER_LIGHT is set,
  // which happens once a player comes within range, and nothing is drawn while the Mover is
  // outside the camera box.
  if (obstacle_draw_pieces(id)) return 0;
  if (!(d->mover_flags & MOVER_LIGHT)) return 0;
  obstacle_draw_mesh(id);
  const sWorldData &w = d->spin.ob.gen.kv.world;
  // The glow switches sides with bit 0x20 of clock_total_cs and stays on the -500 side while the
  // race is paused.
  const int32_t s = ((clock_total_cs & 0x20) && !race_paused) ? 500 : -500;
  // The offset is in the Mover's frame, 1500 up and diagonally out, and is turned by its matrix.
  sVector off{s, 1500, s};
  fix_mat_mul_vec(&off, &off, &w.matrix);
  vec_put(mover_glow, vec_wrap_add(w.base, off));
  draw_sprite3d(&mover_glow);
  return 0;
}

// ---- registration -------------------------------------------------------------------------------

void register_bounce_class() {
  bounce_class = class_create_game("Bounce", sizeof(sBounceData), obstacle_class);
  class_add_method(bounce_class, MSG_UPDATE, 1, bounce_update);
  class_add_method(bounce_class, MSG_HIT, 2, bounce_hit);
  class_add_method(bounce_class, MSG_INIT, 1, bounce_init);
  class_add_method(bounce_class, MSG_PARAMS, 2, bounce_params);
}

void register_spin_class() {
  spin_class = class_create_game("Spin", sizeof(sSpinData), obstacle_class);
  class_add_method(spin_class, MSG_UPDATE, 1, spin_update);
  class_add_method(spin_class, MSG_HIT, 2, spin_hit);
  class_add_method(spin_class, MSG_INIT, 1, spin_init);
  class_add_method(spin_class, MSG_PARAMS, 2, spin_params);
}

void register_mover_class() {
  // spin_class is read here, so register_spin_class must run first for Mover to get Spin as its
  // parent.
  mover_class = class_create_game("Mover", sizeof(sMoverData), spin_class);
  class_add_method(mover_class, MSG_UPDATE, 1, mover_update);
  class_add_method(mover_class, MSG_HIT, 2, mover_hit);
  class_add_method(mover_class, MSG_INIT, 1, mover_init);
  class_add_method(mover_class, MSG_PARAMS, 2, mover_params);
  class_add_method(mover_class, MSG_DRAW, 1, mover_draw);
}
