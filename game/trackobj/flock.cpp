// Flock: birds, bats and chickens that scatter before the first player.
#include "game/trackobj/flock.h"

#include "core/base/fatal.h"
#include "core/param.h"
#include "core/sound.h"
#include "core/world.h"
#include "game/classes.h"
#include "game/gsound.h"
#include "game/session.h"
#include "game/trackobj/obstacle.h"
#include "game/trackobj/trackobj_local.h"
#include "graphics/ground.h"
#include "graphics/mesh.h"
#include "graphics/render.h"
#include "graphics/shape.h"
#include "graphics/texture.h"

using namespace trackobj;

// Set by register_flock_class; flock_data tests every id against it, so each method quietly does
// nothing for an id of another class.
sClass *flock_class = nullptr;
// The shared chicken shape whose radius a flock has doubled, and the radius it left. A shape
// loaded afresh (a later course, perhaps at the same address) has its own radius and is doubled.
static const sShapeMesh *chicken_doubled = nullptr;
// flock_params skips the doubling only when both the shape pointer and this stored radius match.
static uint16_t chicken_doubled_radius = 0;

// Null when the id is not a Flock; every caller checks for null before touching the data.
static sFlockData *flock_data(uint32_t id) {
  return object_is_a(id, flock_class) ? static_cast<sFlockData *>(object_data(id)) : nullptr;
}

int flock_hide(uint32_t id, intptr_t, intptr_t) {
  if (special_draw_list) list_remove(id, special_draw_list);
  world_schedule_deactivate(id);
  return 0;
}

// The list_contains test keeps a repeated show from entering the id in the draw list twice;
// flock_hide undoes both steps.
static int flock_show(uint32_t id, intptr_t, intptr_t) {
  if (special_draw_list && !list_contains(id, special_draw_list)) list_insert_before(id, special_draw_list);
  world_activate(id);
  return 0;
}

// The vertices with the smallest and the largest x.
static void wing_tips(sShapeMesh *m, sMeshVertex **lo, sMeshVertex **hi) {
  *lo = *hi = nullptr;
  // With no mesh or no vertices both tips stay null, and flap then leaves the shape alone.
  if (!m || !m->vertex_count) return;
  sMeshVertex *v = shape_vertices(m);
  *lo = *hi = &v[0];
  // Strict comparisons keep the first vertex of a tie: x values 3, -5, -5, 9 give lo at index 1
  // and hi at index 3.
  for (int i = 1; i < m->vertex_count; i++) {
    if (v[i].x < (*lo)->x) *lo = &v[i];
    if (v[i].x > (*hi)->x) *hi = &v[i];
  }
}

// Animals 0 to 3 use the second copy and 4 to 7 the first; the two copies start flapping in
// opposite directions, so the halves of the flock beat out of step.
static void draw_flyers(uint32_t, sFlockData *d) {
  const sWorldData &w = d->gen.kv.world;
  for (int i = 0; i < FLOCK_ANIMALS; i++) {
    sShapeMesh *m = i < 4 ? d->second_shape : w.mesh;
    // When the second copy could not be made, those four animals are not drawn.
    if (!m) continue;
    mesh_depth_bias = w.sort_pos;
    draw_mesh(m, &d->animals[i].position, &d->animals[i].orientation);
  }
}

static void draw_walkers(uint32_t, sFlockData *d) {
  const sWorldData &w = d->gen.kv.world;
  if (!w.mesh) return;
  for (const sFlockAnimal &a : d->animals) {
    mesh_depth_bias = w.sort_pos;
    draw_mesh(w.mesh, &a.position, &a.orientation);
  }
}

// Taken off the draw list before the kill so it is not drawn again; flock_free removes it as well.
static void end_flock(uint32_t id) {
  if (special_draw_list) list_remove(id, special_draw_list);
  msg_send(id, MSG_KILL);
}

// The direction from a player at the far end of the world's range may not normalise (its length
// wraps): the velocities made from it wrap as the positions do.
static void launch_flyers(sFlockData *d, sVector dir) {
  // The direction is flattened first, so the climb comes only from the fixed upward 2048 of the
  // target velocity.
  dir.y = 0;
  fix_normalise(&dir);
  d->target_velocity = {wrap::mul(dir.x, 2), 2048, wrap::mul(dir.z, 2)};
  // One second of fleeing before flock_fly picks a fly-off direction; animals whose rnd(3) is not
  // 0 stay grounded, and flock_fly frees them later with the same test.
  d->timer = 1000;
  for (sFlockAnimal &a : d->animals)
    if (rnd(3) == 0) a.grounded = 0;
}

static void launch_walkers(sFlockData *d, sVector dir) {
  // Three seconds of running, after which flock_run deletes the flock; each chicken starts with
  // the flat direction plus its own rnd(512) upward hop.
  d->timer = 3000;
  dir.y = 0;
  fix_normalise(&dir);
  for (sFlockAnimal &a : d->animals) a.velocity = {dir.x, rnd(512), dir.z};
}

// Checked only on this object's eighth frames and only against player_tanks[0]; the range test
// uses x and z, so height is ignored.
void flock_wait(uint32_t id, sFlockData *d) {
  if (!my_eighth_frame(id)) return;
  const sWorldData *p = player_tanks[0] ? world_data(player_tanks[0]) : nullptr;
  if (!p) return;
  const sBaseData &b = d->gen.kv.world.base;
  const sVector pp{p->base.x, p->base.y, p->base.z}, at{b.x, b.y, b.z};
  if (!fix_in_box_xz(&pp, &at, d->activate_range)) return;
  d->phase = 0;
  // Points from the player to the flock; bats get it negated and fly toward the tank.
  const sVector away{wrap::sub(at.x, pp.x), 0, wrap::sub(at.z, pp.z)};
  if (d->kind == FLOCK_BATS) {
    d->state_step = flock_fly;
    launch_flyers(d, {wrap::neg(away.x), 0, wrap::neg(away.z)});
  } else if (d->kind == FLOCK_CHICKENS) {
    d->state_step = flock_run;
    launch_walkers(d, away);
  } else {
    d->state_step = flock_fly;
    launch_flyers(d, away);
  }
  // The take-off sound plays once, at the flock's base position.
  if (d->take_off_sound) {
    sSoundDesc desc{};
    desc.sample = d->take_off_sound;
    desc.flags = SOUND_POSITIONAL;
    desc.volume = 0xFFFF;
    desc.position = at;
    sound_play(&desc);
  }
}

// Moves v toward target by at most rate without overshooting: v 100, target 130, rate 50 gives
// 130, not 150.
static int32_t approach(int32_t v, int32_t target, int32_t rate) {
  if (v < target) return v + rate > target ? target : v + rate;
  if (v > target) return v - rate < target ? target : v - rate;
  return v;
}

// Both tips take a's new height, so the wings move together; the height bounces between -50 and 50
// at 2 per ms: y 45 rising with t 5 reaches 55, is clamped to 50 and turns down.
static void flap(sMeshVertex *a, sMeshVertex *b, uint8_t &up, int32_t t) {
  if (!a || !b) return;
  int32_t y = a->y;
  if (up) {
    y += 2 * t;
    if (y > 50) y = 50, up = 0;
  } else {
    y -= 2 * t;
    if (y < -50) y = -50, up = 1;
  }
  a->y = b->y = static_cast<int16_t>(y);
}

// Phase 0 ends when the launch timer runs out: a new target of length 8192 with random pitch and
// yaw is set, every animal takes off, and three seconds later phase 1 deletes the flock.
void flock_fly(uint32_t id, sFlockData *d) {
  const int32_t t = dt();
  if (d->timer <= t) {
    if (d->phase == 1) {
      end_flock(id);
      return;
    }
    d->phase = 1;
    d->timer = 3000;
    sVector v{0, 0, 8192};
    fix_rotate_x(&v, &v, rnd_range(-1024, 1023));
    fix_rotate_y(&v, &v, game_random16());
    d->target_velocity = v;
    for (sFlockAnimal &a : d->animals) a.grounded = 0;
  } else {
    d->timer -= t;
  }
  for (sFlockAnimal &a : d->animals) {
    // A grounded animal does not move this frame; it only gets its chance to take off.
    if (a.grounded) {
      if (rnd(3) == 0) a.grounded = 0;
      continue;
    }
    a.velocity.x = approach(a.velocity.x, d->target_velocity.x, a.steering);
    a.velocity.y = approach(a.velocity.y, d->target_velocity.y, a.steering);
    a.velocity.z = approach(a.velocity.z, d->target_velocity.z, a.steering);
    vec_wrap_move(a.position, vec_mul_sar(a.velocity, t, 8));
    sAngles ang;
    // Orientation follows the velocity, so each animal faces the way it flies.
    fix_vec_to_angles(&a.velocity, &ang);
    fix_mat_from_angles(&a.orientation, &ang);
  }
  // The wings flap once per frame for each copy, not once per animal, since all four animals of a
  // copy share its vertices.
  flap(d->wing_tip_a, d->wing_tip_b, d->flap_a, t);
  flap(d->wing_tip_c, d->wing_tip_d, d->flap_b, t);
}

void flock_run(uint32_t id, sFlockData *d) {
  const int32_t t = dt();
  if (d->timer <= t) {
    end_flock(id);
    return;
  }
  d->timer -= t;
  for (sFlockAnimal &a : d->animals) {
    sVector &v = a.velocity;
    // Only on frames where rnd(8) is 0: a chicken on or falling toward the ground usually hops up
    // with a small sideways nudge; otherwise it gets a larger change of course.
    if (rnd(8) == 0) {
      if (rnd(4) != 0 && v.y <= 0) {
        v.y += rnd(2048);
        v.x = wrap::add(v.x, rnd_range(-64, 63)), v.z = wrap::add(v.z, rnd_range(-64, 63));
      } else {
        v.y = wrap::add(v.y, rnd(128));
        v.x = wrap::add(v.x, rnd_range(-1024, 1023)), v.z = wrap::add(v.z, rnd_range(-1024, 1023));
      }
    }
    // Gravity, scaled by the frame time.
    v.y = wrap::sub(v.y, mul_sar(t, 1000, 8));
    a.position.x = wrap::add(a.position.x, mul_sar(v.x, t, 8));
    a.position.y = wrap::add(a.position.y, mul_sar(v.y, t, 8));
    // Landing clamps the chicken to the flock's ground height and stops its fall.
    if (a.position.y < d->ground_y) {
      a.position.y = d->ground_y;
      v.y = 0;
    }
    a.position.z = wrap::add(a.position.z, mul_sar(v.z, t, 8));
    // Yaw only, taken from the horizontal velocity, so chickens stay upright whatever their
    // vertical speed.
    const sAngles ang{0, fix_atan2(wrap::neg(v.x), v.z) - 16380, 0};
    fix_mat_from_angles(&a.orientation, &ang);
  }
}

// The superclass reads its parameters first; defaults are set before the optional keys override
// them.
static int flock_params(uint32_t id, intptr_t block_arg, intptr_t) {
  const int r = super_call1(genobst_class, id, block_arg);
  sFlockData *d = flock_data(id);
  sParamBlock *b = msg_ptr<sParamBlock>(block_arg);
  if (!d) return r;
  sWorldData &w = d->gen.kv.world;
  d->activate_range = 20480;
  d->manu = 68;
  d->kind = FLOCK_BIRDS;
  char word[PARAM_TEXT_MAX];
  int32_t v = 0;
  if (b) {
    // The value is shifted left by 10: :activate_range 20 gives 20480, the default.
    if (param_find_key(b, ":activate_range") && param_read_int(b, &v)) d->activate_range = wrap::shl(v, 10);
    if (param_find_key(b, ":manu") && param_read_int(b, &v)) d->manu = static_cast<uint16_t>(v);
    if (param_find_key(b, ":take_off_sound") && param_read_word(b, word))
      d->take_off_sound = gsound_load(word, GSOUND_LIST_COURSE);
    if (param_find_key(b, ":bat")) d->kind = FLOCK_BATS;
    // Checked after :bat, so a block naming both makes chickens.
    if (param_find_key(b, ":chicken")) d->kind = FLOCK_CHICKENS;
  }
  if (d->kind == FLOCK_CHICKENS) {
    // Chickens draw the course's loaded shape itself and set no copy size, so flock_free never
    // frees it.
    w.mesh = load_shape_mesh("chicken.sm", level_root);
    d->draw_step = draw_walkers;
  } else {
    const char *shape = d->kind == FLOCK_BATS ? "batty.sm" : "birdy2.sm";
    uint32_t size = 0, size2 = 0;
    w.mesh = obstacle_copy_mesh(shape, &size);
    // The second copy is made only if the first succeeded.
    d->second_shape = w.mesh ? obstacle_copy_mesh(shape, &size2) : nullptr;
    d->shape_copy_size = size;
    d->draw_step = draw_flyers;
    // Tips are found once, in each private copy, and flap later moves exactly those vertices.
    wing_tips(w.mesh, &d->wing_tip_a, &d->wing_tip_b);
    wing_tips(d->second_shape, &d->wing_tip_c, &d->wing_tip_d);
  }
  for (sShapeMesh *m : {w.mesh, d->second_shape})
    if (m) {
      // Flyers own their copies; every chicken flock shares the course's one chicken shape,
      // whose radius is doubled by the first flock only.
      const bool shared = d->kind == FLOCK_CHICKENS;
      // Example: the first chicken flock doubles a radius of 300 to 600 and records 600; the next
      // one finds the same shape at 600 and leaves it.
      if (!shared || m != chicken_doubled || m->radius != chicken_doubled_radius) {
        m->radius = static_cast<uint16_t>(m->radius * 2);
        if (shared) chicken_doubled = m, chicken_doubled_radius = m->radius;
      }
      m->far_distance = static_cast<uint16_t>(w.draw_distance);
    }
  // Where the ground has no height, the base height is used, and the base is moved to the chosen
  // height.
  const int32_t g = ground_height(w.base.x, w.base.z);
  d->ground_y = g == GROUND_NONE ? w.base.y : g;
  w.base.y = d->ground_y;
  // Animals start in an 8192-unit square around the base, 250 above the ground, with random yaw,
  // grounded.
  for (sFlockAnimal &a : d->animals) {
    a.position = {wrap::add(w.base.x, rnd_range(-4096, 4095)), wrap::add(d->ground_y, 250),
                  wrap::add(w.base.z, rnd_range(-4096, 4095))};
    const sAngles ang{0, game_random16(), 0};
    fix_mat_from_angles(&a.orientation, &ang);
    a.velocity = {0, 0, 0};
    a.steering = d->manu + rnd(64);
    a.grounded = 1;
  }
  // The two copies start in opposite flap directions.
  d->flap_a = 0, d->flap_b = 1;
  d->state_step = flock_wait;
  return r;
}

static int flock_update(uint32_t id, intptr_t, intptr_t) {
  sFlockData *d = flock_data(id);
  if (d && d->state_step) d->state_step(id, d);
  return 0;
}

static int flock_draw(uint32_t id, intptr_t, intptr_t) {
  sFlockData *d = flock_data(id);
  if (d && d->draw_step) d->draw_step(id, d);
  return 0;
}

// Only flyers own shape copies, so only a nonzero copy size frees meshes; the superclass frees its
// part last.
static int flock_free(uint32_t id, intptr_t, intptr_t) {
  // However it went, a deleted flock is drawn no more.
  if (special_draw_list) list_remove(id, special_draw_list);
  if (sFlockData *d = flock_data(id)) {
    if (d->shape_copy_size) {
      if (d->gen.kv.world.mesh) free_shape_mesh(d->gen.kv.world.mesh, d->shape_copy_size);
      if (d->second_shape) free_shape_mesh(d->second_shape, d->shape_copy_size);
      d->gen.kv.world.mesh = d->second_shape = nullptr;
    }
  }
  return super_call(genobst_class, id);
}

void register_flock_class() {
  flock_class = class_create_game("Flock", sizeof(sFlockData), genobst_class);
  class_add_method(flock_class, MSG_UPDATE, 1, flock_update);
  class_add_method(flock_class, MSG_PARAMS, 2, flock_params);
  class_add_method(flock_class, MSG_DRAW, 1, flock_draw);
  class_add_method(flock_class, MSG_FREE_DATA, 1, flock_free);
  class_add_method(flock_class, MSG_SHOW, 1, flock_show);
  class_add_method(flock_class, MSG_HIDE, 1, flock_hide);
}
