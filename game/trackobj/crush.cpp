// Closer (gates that swing shut) and Crush (crushable cars with police lights and a siren).
#include "game/trackobj/crush.h"

#include <cstring>

#include "core/base/fatal.h"
#include "core/base/pool.h"
#include "core/feedback.h"
#include "core/param.h"
#include "core/sound.h"
#include "core/world.h"
#include "game/classes.h"
#include "game/gsound.h"
#include "game/session.h"
#include "game/trackobj/trackobj_local.h"
#include "graphics/gfx.h"
#include "graphics/ground.h"
#include "graphics/mesh.h"
#include "graphics/render.h"
#include "graphics/shape.h"
#include "graphics/texture.h"
#include "tanks/tank.h"

using namespace trackobj;

// ---- closer and crush state ---------------------------------------------------------------------
sClass *closer_class = nullptr, *crush_class = nullptr;
sList *crush_list = nullptr;  // created with the class
sSprite police_light_sprite;

// A Crush carries at most this many police lights: the parameter text cannot describe more.
constexpr int32_t POLICE_LIGHTS_MAX = 32;

// Arguments carry an object id in an intptr_t. This returns the tank's data only when that id is a
// Tank and null for anything else, so every caller must test the result.
static sTank *tank_of(intptr_t arg) {
  const uint32_t id = static_cast<uint32_t>(arg);
  return object_is_a(id, class_find("Tank")) ? tank_data(id) : nullptr;
}

// ---- Closer -------------------------------------------------------------------------------------

static sCloserData *closer_data(uint32_t id) {
  return object_is_a(id, closer_class) ? static_cast<sCloserData *>(object_data(id)) : nullptr;
}

// Runs only on this object's eighth frames, so the proximity test is spread out. If there is no
// first player tank, nothing changes. Once that tank's base lies within the 40960 xz box around
// the closer's base, the next update starts the swing.
void closer_wait(uint32_t id, sCloserData *d) {
  if (!my_eighth_frame(id)) return;
  const sWorldData *p = player_tanks[0] ? world_data(player_tanks[0]) : nullptr;
  if (!p) return;
  const sBaseData &b = d->ob.gen.kv.world.base;
  const sVector a{p->base.x, p->base.y, p->base.z}, c{b.x, b.y, b.z};
  if (fix_in_box_xz(&a, &c, 40960)) d->state_step = closer_swing;
}

// Swings the closer about z toward angle 0, the shut position, as a spring with bounces. a is the
// speed change for this frame: at t = 16 ms, a = 16 * 1820 >> 8 = 113. While closing, the speed
// grows by a. Otherwise the speed shrinks by a until it would drop below a, and then the closer
// reverses into closing with speed a minus the old speed. left is the angle still to turn, so a
// step that would overshoot 0 is clamped to land exactly on it.
void closer_swing(uint32_t id, sCloserData *d) {
  // A shut closer stays still until closer_hit clears CLOSER_SHUT.
  if (d->closer_flags & CLOSER_SHUT) return;
  const int32_t t = dt();
  const int32_t a = mul_sar(t, 1820, 8);
  sMatrix &m = d->ob.gen.kv.world.matrix;
  sAngles ang{0, 0, 0};
  fix_mat_to_angles(&m, &ang);
  int32_t r = ang.z;
  while (r > 32760) r -= 65520;
  while (r < -32759) r += 65520;
  const int32_t left = -r;
  if (d->closer_flags & CLOSER_CLOSING) {
    d->swing_speed += a;
  } else if (d->swing_speed < a) {
    d->closer_flags |= CLOSER_CLOSING;
    d->swing_speed = a - d->swing_speed;
  } else {
    d->swing_speed -= a;
  }
  const int32_t step = mul_sar(d->swing_speed, t, 8);
  int32_t turn = -step;
  // r > 0 here, so the turn is negative. On arrival, a speed quartered to at most 1820 (speed <=
  // 7283) shuts it. A faster arrival clears both motion flags, so it bounces past 0 with turn =
  // +step until the speed runs out and closing starts again.
  if ((d->closer_flags & CLOSER_CLOSING) && left < 0) {
    if (wrap::abs(left) < step) {
      turn = left;
      if ((d->swing_speed >> 2) <= 1820) {
        d->closer_flags |= CLOSER_SHUT;
        world_schedule_deactivate(id);
      } else {
        d->closer_flags &= ~(CLOSER_CLOSING | CLOSER_REBOUNDING);
        d->swing_speed >>= 2;
      }
    }
  } else if (d->closer_flags & CLOSER_CLOSING) {
    turn = step;
    if (left < step) {
      turn = left;
      if (d->swing_speed < 4) {
        d->closer_flags |= CLOSER_SHUT;
        world_schedule_deactivate(id);
      } else {
        d->closer_flags = (d->closer_flags & ~CLOSER_CLOSING) | CLOSER_REBOUNDING;
        d->swing_speed >>= 2;
      }
    }
  } else {
    turn = (d->closer_flags & CLOSER_REBOUNDING) ? -step : step;
  }
  fix_mat_rotate_z(&m, turn);
  // Each frame adds a small fixed-point rotation, so the matrix is re-orthonormalised to keep
  // rounding from building up in it.
  fix_mat_orthonormalise(&m);
}

// Once shattered, each update only advances the 3D fragments.
void closer_fragments(uint32_t id, sCloserData *) { msg_send(id, MSG_SHATTER3D_STEP); }

// A null state_step leaves the closer idle.
static int closer_update(uint32_t id, intptr_t, intptr_t) {
  sCloserData *d = closer_data(id);
  if (d && d->state_step) d->state_step(id, d);
  return 0;
}

// After the base reads its parameters, the closer restarts in the closing state at speed 1820 with
// SHUT and REBOUNDING cleared. Any pending deactivation is cancelled so updates keep arriving, and
// it waits for the player.
static int closer_params(uint32_t id, intptr_t block, intptr_t) {
  const int r = super_call1(obstacle_class, id, block);
  if (sCloserData *d = closer_data(id)) {
    d->swing_speed = 1820;
    d->closer_flags = CLOSER_CLOSING;
    world_cancel_deactivate(id);
    d->state_step = closer_wait;
  }
  return r;
}

static int closer_hit(uint32_t id, intptr_t tank_arg, intptr_t) {
  sCloserData *d = closer_data(id);
  if (!d) return 0;
  if (d->closer_flags & CLOSER_SHUT) {
    // Knocked open: it rebounds from the shut position at its starting speed and swings shut again.
    d->closer_flags = (d->closer_flags & ~(CLOSER_SHUT | CLOSER_CLOSING)) | CLOSER_REBOUNDING;
    d->swing_speed = 1820;
    d->state_step = closer_swing;
    // Shutting scheduled a deactivation, so the object must be woken for closer_swing to run.
    world_activate(id);
  }
  if (d->ob.shatter) {
    msg_send1(id, MSG_SHATTER, tank_arg);
    // This replaces any swing, including one started just above, so a shattering closer only steps
    // its fragments.
    d->state_step = closer_fragments;
  }
  const sTank *t = tank_of(tank_arg);
  // Impact feedback is given only to a player tank and is scaled by the mesh radius.
  if (t && t->is_player && d->ob.gen.kv.world.mesh) feedback_impact(d->ob.gen.kv.world.mesh->radius);
  return 0;
}

void register_closer_class() {
  closer_class = class_create_game("Closer", sizeof(sCloserData), obstacle_class);
  class_add_method(closer_class, MSG_UPDATE, 1, closer_update);
  class_add_method(closer_class, MSG_PARAMS, 2, closer_params);
  class_add_method(closer_class, MSG_HIT, 2, closer_hit);
}

// ---- Crush --------------------------------------------------------------------------------------

static sCrushData *crush_data(uint32_t id) {
  return object_is_a(id, crush_class) ? static_cast<sCrushData *>(object_data(id)) : nullptr;
}

// Builds the template that crush_draw copies for every light, so it must run before any Crush is
// drawn. An additive renderer gets the "glow" texture and others get "pcglow". Lit lights draw at
// 1024 and breaking ones at 3000.
void crush_load_glow() {
  police_light_sprite = {};
  police_light_sprite.texture =
      load_texture((gfx_render_flags & RF_ADDITIVE) ? "glow" : "pcglow", TEX_INGAME);
  police_light_sprite.width = police_light_sprite.height = 1024;
  police_light_sprite.kind = 1;
  police_light_sprite.u_right = police_light_sprite.v_bottom = 63;
  police_light_sprite.depth_bias = -30;
}

void crush_list_clear() {
  if (crush_list) list_clear(crush_list);
}

// Defaults used when the parameter block leaves a key out. Note that crush_limit is in shape
// units, so 50 equals a ":crush_limit" of 400.
static int crush_init(uint32_t id, intptr_t, intptr_t) {
  const int r = super_call(obstacle_class, id);
  if (sCrushData *d = static_cast<sCrushData *>(object_data(id))) {
    d->ob.gen.kv.solidity = 8;
    d->crush_limit = 50, d->crush_amount = 1, d->max_height = 45000, d->horiz_amount = 1;
  }
  return r;
}

// Only a mesh recorded in mesh_copy_size is freed and its pointer cleared; a mesh without a size
// is left alone. The size is zeroed afterwards, so a second call does nothing.
static void free_private_shape(sCrushData *d) {
  if (d->mesh_copy_size && d->ob.gen.kv.world.mesh)
    free_shape_mesh(d->ob.gen.kv.world.mesh, d->mesh_copy_size);
  if (d->mesh_copy_size) d->ob.gen.kv.world.mesh = nullptr;
  d->mesh_copy_size = 0;
}

static int crush_params(uint32_t id, intptr_t block_arg, intptr_t) {
  const int r = super_call1(obstacle_class, id, block_arg);
  sCrushData *d = crush_data(id);
  sParamBlock *b = msg_ptr<sParamBlock>(block_arg);
  if (!d || !b) return r;
  sWorldData &w = d->ob.gen.kv.world;
  int32_t v = 0;
  char word[PARAM_TEXT_MAX];
  // The value is shifted right by 3 into the shape units the vertex heights use, e.g. 400 becomes
  // 50.
  if (param_find_key(b, ":crush_limit") && param_read_int(b, &v)) d->crush_limit = v >> 3;
  if (param_find_key(b, ":multi_crush") && param_read_word(b, word)) {
    uint32_t size = 0;
    // crush_crush writes vertex heights into w.mesh, and the returned mesh replaces the current
    // one, whose own copy is freed first. A returned size of 0 is stored as MESH_STATIC_COPY, so
    // mesh_copy_size stays nonzero and free_private_shape still treats the mesh as owned.
    if (sShapeMesh *copy = obstacle_copy_mesh(word, &size)) {
      free_private_shape(d);
      w.mesh = copy;
      d->mesh_copy_size = size ? size : MESH_STATIC_COPY;
      obstacle_set_box(&d->ob, 1536);
    }
  }
  // This key is read after ":multi_crush", so the far distance lands on the mesh that is actually
  // drawn.
  if (param_find_key(b, ":vis_dist") && param_read_int(b, &v)) {
    w.draw_distance = static_cast<int16_t>(v);
    if (w.mesh) w.mesh->far_distance = static_cast<uint16_t>(v);
  }
  if (param_find_key(b, ":crush_amount") && param_read_int(b, &v)) d->crush_amount = v;
  if (param_find_key(b, ":horiz_amount") && param_read_int(b, &v)) d->horiz_amount = wrap::shift_count(v);
  // The count is clamped to 1..32. Each light reads six ints: red, green, blue, then the local x,
  // y and z. Values that are missing stay 0. If the allocation fails, light_count becomes 0 and
  // the rest of the light setup is skipped.
  if (param_find_key(b, ":police_glow") && param_read_int(b, &v) && v > 0) {
    const int32_t n = v > POLICE_LIGHTS_MAX ? POLICE_LIGHTS_MAX : v;
    d->lights_size = n * static_cast<int32_t>(sizeof(sPoliceLight));
    d->lights = static_cast<sPoliceLight *>(pool_alloc_zeroed(static_cast<size_t>(d->lights_size)));
    d->light_count = d->lights ? n : 0;
    for (int32_t i = 0; i < d->light_count; i++) {
      sPoliceLight &l = d->lights[i];
      int32_t c[6] = {0, 0, 0, 0, 0, 0};
      for (int32_t &x : c) param_read_int(b, &x);
      l.red = static_cast<uint8_t>(c[0]), l.green = static_cast<uint8_t>(c[1]),
      l.blue = static_cast<uint8_t>(c[2]);
      l.local = {c[3], c[4], c[5]};
    }
    // The siren starts at a rate of 22050. crush_update lowers that rate once the lights break.
    if (d->light_count && param_find_key(b, ":siren")) {
      d->siren_sound = gsound_load("pig", GSOUND_LIST_COURSE);
      d->siren_rate = 22050;
    }
    // A lit Crush with lap_to_add 0 stays active so its lights keep blinking.
    if (d->light_count && d->ob.gen.lap_to_add == 0) world_cancel_deactivate(id);
  }
  if (param_find_key(b, ":max_height") && param_read_int(b, &v))
    d->max_height = v < 0 ? 0 : v > 65535 ? 65535 : v;
  sKvWorldData &kv = d->ob.gen.kv;
  // The unenlarged box is kept for crush_height_at's clamp. The x and z extents are then scaled by
  // 1300/1024 in 64-bit arithmetic, e.g. a min x of -1024 becomes -1300.
  d->orig_box[0] = kv.box_min.x, d->orig_box[1] = kv.box_max.x;
  d->orig_box[2] = kv.box_min.z, d->orig_box[3] = kv.box_max.z;
  kv.box_min.x = w32(int64_t{kv.box_min.x} * 1300 / 1024),
  kv.box_max.x = w32(int64_t{kv.box_max.x} * 1300 / 1024);
  kv.box_min.z = w32(int64_t{kv.box_min.z} * 1300 / 1024),
  kv.box_max.z = w32(int64_t{kv.box_max.z} * 1300 / 1024);
  const int32_t g = ground_height(w.base.x, w.base.z);
  d->ground_y = g == GROUND_NONE ? w.base.y : g;
  // Allocated only once, with its size rounded by obstacle_pow2. About half the vertices drift
  // sideways when crushed, each with a random sign in x and z.
  if (w.mesh && !d->vertex_flags) {
    d->vertex_flags_size = obstacle_pow2(w.mesh->vertex_count);
    d->vertex_flags = static_cast<uint8_t *>(pool_alloc_zeroed(static_cast<size_t>(d->vertex_flags_size)));
    if (d->vertex_flags)
      for (int i = 0; i < w.mesh->vertex_count; i++) {
        uint8_t f = 0;
        if (rnd(2)) {
          f = CRUSH_DRIFT;
          if (rnd(2)) f |= CRUSH_NEG_X;
          if (rnd(2)) f |= CRUSH_NEG_Z;
        }
        d->vertex_flags[i] = f;
      }
  }
  // Each light's world position is its local offset rotated by the matrix and added to the base. A
  // random start state and a timer of 0..511 ms keep the lights from blinking in step.
  for (int32_t i = 0; i < d->light_count; i++) {
    sPoliceLight &l = d->lights[i];
    sVector p = l.local;
    fix_mat_mul_vec(&p, &p, &w.matrix);
    l.world = vec_wrap_add(p, w.base);
    l.state = static_cast<uint8_t>(rnd(2));
    l.timer = rnd(512);
  }
  return r;
}

// The tank's base is taken into object space and shifted right by 3 into shape units. Vertices
// within 255 of that point in both x and z, and still above crush_limit, sink by crush_amount *
// (min(y >> 5, 14) + 1) * ms >> 6. Example: with crush_amount 1, y = 200 and ms = 16, the factor
// is 7 and the drop is 112 >> 6 = 1. Heights stop at crush_limit.
static int crush_crush(uint32_t id, intptr_t tank_arg, intptr_t) {
  sCrushData *d = crush_data(id);
  sTank *t = tank_of(tank_arg);
  if (!d || !t) return 0;
  sWorldData &w = d->ob.gen.kv.world;
  d->crushed = 1;
  d->last_crusher = static_cast<int32_t>(tank_arg);
  const int32_t ms = dt();
  bool crushing = false;
  if (w.mesh) {
    sVector p = vec_wrap_sub(t->kv.world.base, w.base);
    fix_mat_tmul_vec(&p, &p, &w.matrix);
    p = {p.x >> 3, p.y >> 3, p.z >> 3};
    sMeshVertex *verts = shape_vertices(w.mesh);
    for (int i = 0; i < w.mesh->vertex_count; i++) {
      sMeshVertex &v = verts[i];
      if (v.x - p.x < -255 || v.x - p.x > 255 || v.z - p.z < -255 || v.z - p.z > 255) continue;
      if (v.y <= d->crush_limit) continue;
      int32_t e = v.y >> 5;
      if (e < 0) e = 0;
      int32_t h = wrap::sub(v.y, mul_sar(int64_t{d->crush_amount} * ((e < 14 ? e : 14) + 1), ms, 6));
      // crushing stays true only while some vertex is still above the limit, and this gates the
      // crunch sound.
      if (h > d->crush_limit)
        crushing = true;
      else
        h = d->crush_limit;
      v.y = static_cast<int16_t>(h);
      const uint8_t f = d->vertex_flags && i < d->vertex_flags_size ? d->vertex_flags[i] : 0;
      // A drifting vertex moves ms shifted right by horiz_amount on each axis, in the directions
      // chosen by its flags.
      if (f & CRUSH_DRIFT) {
        const int32_t s = ms >> wrap::shift_count(d->horiz_amount);
        v.x = static_cast<int16_t>(v.x + ((f & CRUSH_NEG_X) ? -s : s));
        v.z = static_cast<int16_t>(v.z + ((f & CRUSH_NEG_Z) ? -s : s));
      }
    }
  }
  t->crush_sort = w.sort_pos;
  // The timer counts down and clamps at 0. A crunch plays only while vertices are still sinking,
  // at a frequency of 20000..24095, and then waits another 400..911 ms.
  if (d->ob.bash_sound) {
    d->crunch_timer -= ms;
    if (d->crunch_timer < 0) d->crunch_timer = 0;
    if (d->crunch_timer == 0 && crushing) {
      sSoundDesc desc{};
      desc.sample = d->ob.bash_sound;
      desc.flags = SOUND_POSITIONAL | SOUND_VELOCITY | SOUND_FREQUENCY;
      desc.volume = 0xFFFF;
      desc.position = {w.base.x, w.base.y, w.base.z};
      desc.frequency = static_cast<uint16_t>(20000 + rnd(4096));
      sound_play(&desc);
      d->crunch_timer = 400 + rnd(512);
    }
  }
  return 0;
}

// q is the point in object space in unscaled units; p is q in shape units, clamped to the original
// box so a point outside samples the mesh edge. h is the highest vertex within 127 of p in x and
// z, or 0 when none is that close.
int32_t crush_height_at(uint32_t crush, const sVector *point) {
  sCrushData *d = crush_data(crush);
  if (!d || !point) return 0;
  const sWorldData &w = d->ob.gen.kv.world;
  sVector q = vec_wrap_sub(*point, w.base);
  fix_mat_tmul_vec(&q, &q, &w.matrix);
  sVector p{q.x >> 3, q.y >> 3, q.z >> 3};
  p.x = std::clamp(p.x, std::min(d->orig_box[0], d->orig_box[1]), std::max(d->orig_box[0], d->orig_box[1]));
  p.z = std::clamp(p.z, std::min(d->orig_box[2], d->orig_box[3]), std::max(d->orig_box[2], d->orig_box[3]));
  int32_t h = 0;
  if (w.mesh) {
    const sMeshVertex *verts = shape_vertices(w.mesh);
    bool any = false;
    for (int i = 0; i < w.mesh->vertex_count; i++) {
      const sMeshVertex &v = verts[i];
      if (v.x - p.x < -127 || v.x - p.x > 127 || v.z - p.z < -127 || v.z - p.z > 127) continue;
      if (!any || v.y > h) h = v.y;
      any = true;
    }
  }
  // A light in state 0 or 1 whose local x and z are within 750 of q breaks once: it turns grey
  // (127) and lights_broken starts the siren wind-down.
  for (int32_t i = 0; i < d->light_count; i++) {
    sPoliceLight &l = d->lights[i];
    if (l.state > 1) continue;
    const int32_t dx = wrap::sub(l.local.x, q.x), dz = wrap::sub(l.local.z, q.z);
    if (dx > -750 && dx < 750 && dz > -750 && dz < 750) {
      l.state = 2;
      l.red = l.green = l.blue = 127;
      d->lights_broken = 1;
    }
  }
  // The height fades in from the enlarged box edge. near is the distance to the nearest edge, f =
  // near * 10 capped at max_height, and the result is f * h * 8 >> 16, rounded toward zero.
  // Example: near 1000 and h 100 give 10000 * 800 >> 16 = 122. With max_height 45000 the height is
  // full from near 4500, where h 100 gives 549.
  const sKvWorldData &kv = d->ob.gen.kv;
  int64_t near = std::min({int64_t{q.x} - kv.box_min.x, int64_t{kv.box_max.x} - q.x,
                           int64_t{q.z} - kv.box_min.z, int64_t{kv.box_max.z} - q.z});
  if (near < 0) near = 0;
  int64_t f = near * 10;
  if (f > d->max_height) f = d->max_height;
  const int64_t r = f * h * 8;
  return w32(r < 0 ? -((-r) >> 16) : r >> 16);
}

// Only objects in crush_list are tested, so hidden Crush objects are never hit.
uint32_t crush_segment_hit(uint32_t skip, const sVector *start, const sVector *end, sVector *hit,
                           sVector *normal) {
  return obstacle_scan_collide(crush_list, skip, start, end, hit, normal);
}

// skip is 0, and the hit point and normal are thrown away.
uint32_t crush_segment_hit(const sVector *from, const sVector *to) {
  sVector hit{}, normal{};
  return crush_segment_hit(0, from, to, &hit, &normal);
}

static int crush_update(uint32_t id, intptr_t, intptr_t) {
  sCrushData *d = crush_data(id);
  if (!d) return 0;
  const int32_t t = dt();
  const sWorldData &w = d->ob.gen.kv.world;
  const sVector at{w.base.x, w.base.y, w.base.z};
  // The siren sounds only while siren_rate is nonzero and the object is within 10240 of the camera
  // box. A siren that is already playing only gets its frequency updated; otherwise a looping
  // positional sound is started. Out of range, it is stopped.
  if (d->siren_rate && fix_in_camera_box_xz(&at, 0, 10240)) {
    if (d->siren_id && sound_is_playing(d->siren_id)) {
      if (sSoundDesc *desc = sound_get_desc(d->siren_id))
        desc->frequency = static_cast<uint16_t>(d->siren_rate);
    } else if (d->siren_sound) {
      sSoundDesc desc{};
      desc.sample = d->siren_sound;
      desc.flags = SOUND_LOOP | SOUND_POSITIONAL | SOUND_FREQUENCY;
      desc.volume = 0xFFFF;
      desc.position = at;
      desc.frequency = static_cast<uint16_t>(d->siren_rate);
      d->siren_id = sound_play(&desc);
    }
  } else if (d->siren_id) {
    sound_stop(d->siren_id);
    d->siren_id = 0;
  }
  // Once the lights break, the rate drops by 8 per ms; from 22050, reaching 11025 takes about 1378
  // ms. The rate is then zeroed, which keeps the siren off for good.
  if (d->lights_broken && d->siren_rate > 11025) {
    d->siren_rate -= 8 * t;
    if (d->siren_rate <= 11025) {
      if (d->siren_id) sound_stop(d->siren_id);
      d->siren_id = 0;
      d->siren_rate = 0;
    }
  }
  // Working lights toggle every 500 ms: with timer 10 and t 16, the light flips and the timer
  // becomes 510 - 16 = 494. A broken light fades every channel by t, using red as the gauge, and
  // goes out (state 3) once t reaches red. From 127 at 16 ms that takes 8 updates.
  bool all_out = d->light_count > 0;
  for (int32_t i = 0; i < d->light_count; i++) {
    sPoliceLight &l = d->lights[i];
    if (l.state <= 1) {
      if (t >= l.timer) {
        l.state ^= 1;
        l.timer += 500;
      }
      l.timer -= t;
    } else if (l.state == 2) {
      if (t < l.red) {
        l.red = static_cast<uint8_t>(l.red - t), l.green = static_cast<uint8_t>(l.green - t);
        l.blue = static_cast<uint8_t>(l.blue - t);
      } else {
        l.state = 3;
      }
    }
    if (l.state != 3) all_out = false;
  }
  // Once every light is out and the siren is done, the lights are freed and the object stops
  // updating. all_out starts false when there are no lights, so a Crush without lights never gets
  // here.
  if (all_out && d->siren_rate == 0) {
    pool_free(d->lights, static_cast<size_t>(d->lights_size));
    d->lights = nullptr;
    d->light_count = 0;
    world_schedule_deactivate(id);
  }
  return 0;
}

static int crush_draw(uint32_t id, intptr_t, intptr_t) {
  sCrushData *d = crush_data(id);
  if (!d) return 0;
  // set_mesh_blend(1) is applied only to a held Crush, before its mesh is drawn.
  if (d->held) set_mesh_blend(1);
  obstacle_draw_mesh(id);
  for (int32_t i = 0; i < d->light_count; i++) {
    const sPoliceLight &l = d->lights[i];
    // Only lit and breaking lights are drawn.
    if (l.state != 1 && l.state != 2) continue;
    sSprite s = police_light_sprite;
    s.x = l.world.x, s.y = l.world.y, s.z = l.world.z;
    s.red = l.red, s.green = l.green, s.blue = l.blue;
    if (l.state == 2) s.width = s.height = 3000;
    draw_sprite3d(&s);
  }
  return 0;
}

// The contains tests keep shown objects from being added twice. A Crush with lights is activated
// so its blinking and siren run.
static int crush_show(uint32_t id, intptr_t, intptr_t) {
  sCrushData *d = crush_data(id);
  if (crush_list && !list_contains(id, crush_list)) list_insert_before(id, crush_list);
  if (special_draw_list && !list_contains(id, special_draw_list)) list_insert_before(id, special_draw_list);
  if (d && d->light_count) world_activate(id);
  return 0;
}

static int crush_hide(uint32_t id, intptr_t, intptr_t) {
  sCrushData *d = crush_data(id);
  if (crush_list) list_remove(id, crush_list);
  if (special_draw_list) list_remove(id, special_draw_list);
  if (d && d->light_count) world_schedule_deactivate(id);
  return 0;
}

static int crush_set_held(uint32_t id, intptr_t on, intptr_t) {
  // Any value other than exactly 1 clears held.
  if (sCrushData *d = crush_data(id)) d->held = on == 1;
  return 0;
}

// The private mesh, vertex flags and lights are released and their pointers nulled before the base
// frees the rest.
static int crush_free(uint32_t id, intptr_t, intptr_t) {
  if (sCrushData *d = crush_data(id)) {
    free_private_shape(d);
    if (d->vertex_flags) pool_free(d->vertex_flags, static_cast<size_t>(d->vertex_flags_size));
    if (d->lights) pool_free(d->lights, static_cast<size_t>(d->lights_size));
    d->vertex_flags = nullptr;
    d->lights = nullptr;
    d->light_count = 0;
  }
  if (crush_list) list_remove(id, crush_list);
  return super_call(obstacle_class, id);
}

void register_crush_class() {
  crush_class = class_create_game("Crush", sizeof(sCrushData), obstacle_class);
  class_add_method(crush_class, MSG_INIT, 1, crush_init);
  class_add_method(crush_class, MSG_PARAMS, 2, crush_params);
  class_add_method(crush_class, MSG_FREE_DATA, 1, crush_free);
  class_add_method(crush_class, MSG_CRUSH, 2, crush_crush);
  class_add_method(crush_class, MSG_DRAW, 1, crush_draw);
  class_add_method(crush_class, MSG_SHOW, 1, crush_show);
  class_add_method(crush_class, MSG_HIDE, 1, crush_hide);
  class_add_method(crush_class, MSG_SET_HELD, 2, crush_set_held);
  class_add_method(crush_class, MSG_UPDATE, 1, crush_update);
  // The list is created once, however many times the class is registered.
  if (!crush_list) crush_list = list_new();
}
