// Fall: knock-down objects.
#include "game/trackobj/fall.h"

#include <cstring>

#include "core/base/fatal.h"
#include "core/cmdline.h"
#include "core/feedback.h"
#include "core/param.h"
#include "core/world.h"
#include "frontend/net/net.h"
#include "game/classes.h"
#include "game/trackobj/trackobj_local.h"
#include "graphics/ground.h"
#include "graphics/render.h"
#include "graphics/shape.h"
#include "graphics/texture.h"
#include "tanks/obparams.h"
#include "tanks/tank.h"

using namespace trackobj;

// ---- fall state -------------------------------------------------------------------------------
sClass *fall_class = nullptr;
// is_sign recognises signs by comparing mesh pointers with these two.
sShapeMesh *chevron_mesh = nullptr, *handsign_mesh = nullptr;
sList *fall_list = nullptr;  // created with the class

// A Fall names at most this many attached objects: the parameter text cannot name more.
constexpr int32_t FALL_ATTACHED_MAX = 64;

static sFallData *fall_data(uint32_t id) {
  return object_is_a(id, fall_class) ? static_cast<sFallData *>(object_data(id)) : nullptr;
}

// Both pointers are cleared first, and then only one is set: "handsign.sm" (any case) fills
// handsign_mesh, and any other name fills chevron_mesh.
void fall_load_sign_shape(const char *name) {
  chevron_mesh = handsign_mesh = nullptr;
  sShapeMesh *m = load_shape_mesh(name, level_root);
  if (name && strcasecmp(name, "handsign.sm") == 0)
    handsign_mesh = m;
  else
    chevron_mesh = m;
}

void fall_list_clear() {
  if (fall_list) list_clear(fall_list);
}

// Nonzero for a Fall with a shatter effect and any fall flag set. This includes FALL_RESETTABLE on
// a sign that has never been hit.
int obstacle_is_soft_fall(uint32_t obstacle) {
  const sFallData *d = fall_data(obstacle);
  return d && d->ob.shatter && d->fall_flags ? 1 : 0;
}

static bool is_sign(const sFallData *d) {
  const sShapeMesh *m = d->ob.gen.kv.world.mesh;
  return m && (m == chevron_mesh || m == handsign_mesh);
}

// A non-Fall id goes straight to the base handler. In a network session, signs read their
// parameters, are hidden and put on standard_draw_list, while other Falls are killed. The id is
// returned instead of the base result.
static int fall_read_params(uint32_t id, intptr_t block_arg, intptr_t) {
  sFallData *d = fall_data(id);
  sParamBlock *b = msg_ptr<sParamBlock>(block_arg);
  if (!d) return super_call1(obstacle_class, id, block_arg);
  if (net_in_session) {
    // A network game keeps only the signs, as scenery that cannot be hit.
    if (is_sign(d)) {
      super_call1(obstacle_class, id, block_arg);
      msg_send(id, MSG_HIDE);
      if (standard_draw_list && !list_contains(id, standard_draw_list))
        list_insert_before(id, standard_draw_list);
    } else {
      msg_send(id, MSG_HIDE);
      msg_send(id, MSG_KILL);
    }
    return static_cast<int>(id);
  }
  const int r = super_call1(obstacle_class, id, block_arg);
  d->ob.moving = 0;
  // A sign keeps its starting matrix and joins fall_list, so fall_reset can stand it up again.
  if (is_sign(d)) {
    std::memcpy(d->rest_orientation, d->ob.gen.kv.world.matrix.m, sizeof d->rest_orientation);
    d->fall_flags |= FALL_RESETTABLE;
    if (fall_list) list_insert_before(id, fall_list);
  }
  int32_t count = 0;
  // Up to 64 names are interned as symbols. Each is resolved only when this object is hit, through
  // the symbol's value.
  if (b && param_find_key(b, ":attached_object") && param_read_int(b, &count) && count > 0) {
    if (count > FALL_ATTACHED_MAX) count = FALL_ATTACHED_MAX;
    if (!d->attached) d->attached = list_new();
    for (int32_t i = 0; i < count && d->attached; i++) {
      char name[PARAM_TEXT_MAX];
      if (!param_read_word(b, name)) break;
      if (sSymbol *s = sym_intern(name)) list_insert_before(reinterpret_cast<uintptr_t>(s), d->attached);
    }
  }
  return r;
}

// Non-tanks, a moving object and one already knocked are ignored. The flags keep only
// FALL_RESETTABLE before FALL_KNOCKED is set, so old direction flags are dropped. The fall speed
// is minus a eighth of the tank's speed, negated when the tank is reversing.
static int fall_hit(uint32_t id, intptr_t tank_arg, intptr_t) {
  sFallData *d = fall_data(id);
  const uint32_t tank_id = static_cast<uint32_t>(tank_arg);
  const sTank *t = object_is_a(tank_id, class_find("Tank")) ? tank_data(tank_id) : nullptr;
  if (!d || !t || d->ob.moving || (d->fall_flags & FALL_KNOCKED)) return 0;
  d->fall_flags = (d->fall_flags & FALL_RESETTABLE) | FALL_KNOCKED;
  d->fall_speed = -(approx_len(t->kv.velocity) / 8);
  if (t->local_velocity.z < 0) {
    d->fall_speed = -d->fall_speed;
    d->fall_flags |= FALL_REVERSING;
  }
  if (!d->ob.moving) {
    obstacle_play_bash(&d->ob);
    d->ob.moving = 1;
    world_activate(id);
  }
  d->fall_flags |= FALL_SWINGING;
  d->fall_angle = 0;
  d->hitter = static_cast<int32_t>(tank_id);
  // The swing speed is the tank's local z speed shifted right by 3, clamped to fall_params
  // min_rot_speed..max_rot_speed.
  int32_t turn = wrap::abs(t->local_velocity.z) >> 3;
  if (turn < fall_params.min_rot_speed) turn = fall_params.min_rot_speed;
  if (turn > fall_params.max_rot_speed) turn = fall_params.max_rot_speed;
  d->turn_speed = turn;
  // A shattering or broken object stops its fall, but fall_update still steps its pieces. A broken
  // one also leaves the collision grid.
  if (d->ob.shatter) {
    msg_send1(id, MSG_SHATTER, tank_arg);
    d->ob.moving = 0;
  }
  if (d->ob.pieces) {
    msg_send1(id, MSG_OBSTACLE_HIT, tank_arg);
    if (!(d->ob.pieces->flags & PIECES_STILL_FALL)) d->ob.moving = 0;
    obstacle_grid_remove(d->ob.grid_cell, id);
    d->ob.grid_cell = -1;
  }
  // Every attached symbol bound to a live object, other than this one, is hit by the same tank.
  // FALL_KNOCKED is set before this loop, so a Fall that links back returns at once.
  if (d->attached) {
    for (sListNode *n = d->attached->next; n != d->attached; n = n->next) {
      const sSymbol *s = reinterpret_cast<const sSymbol *>(n->data);
      if (s->value.tag != SYM_OBJECT) continue;
      const uint32_t other = static_cast<uint32_t>(s->value.value);
      if (other != id && object_data(other)) msg_send1(other, MSG_HIT, tank_arg);
    }
  }
  if (t->is_player && d->ob.gen.kv.world.mesh) feedback_impact(d->ob.gen.kv.world.mesh->radius);
  return 0;
}

// The swing round about y until the sign's face lies across the hitter's path.
static void fall_swing(sFallData *d, int32_t t) {
  // The hitter's x axis, or (4096, 0, 0) when the hitter has no world data, is taken into the
  // sign's space, and c is its angle in the sign's xz plane. Each update turns the sign about y by
  // speed * t >> 8 in the direction given by c's range, until c is within squash_angle of 0 or of
  // 32768.
  sWorldData &w = d->ob.gen.kv.world;
  const sWorldData *h = world_data(static_cast<uint32_t>(d->hitter));
  sVector ax = h ? sVector{h->matrix.m[0], h->matrix.m[1], h->matrix.m[2]} : sVector{4096, 0, 0};
  fix_mat_tmul_vec(&ax, &ax, &w.matrix);
  const int32_t c = fix_atan2(ax.z, ax.x);
  const int32_t s = fall_params.squash_angle;
  const int32_t step = mul_sar(d->turn_speed, t, 8);
  int dir = 0;
  bool other = false;
  if (c >= 0 && c <= 16383) {
    dir = c >= s ? 1 : 0;
  } else if (c >= -32767 && c < -16383) {
    if (wrap::abs(c + 32768) >= s)
      dir = 1;
    else
      other = true;
  } else if (c > 16383 || c == -32768) {
    if (wrap::abs(c == -32768 ? 0 : c - 32768) < s)
      other = true;
    else
      dir = -1;
  } else {
    dir = -c >= s ? -1 : 0;
  }
  if (dir) {
    fix_mat_rotate_y(&w.matrix, dir * step);
    return;
  }
  // Near 32768 the sign falls the other way. land_angle is the ground slope one sign-height (mesh
  // height * 8) away along the matrix's third row, negated when exactly one of OTHER_WAY and
  // REVERSING is set; it is 0 where there is no ground.
  d->fall_flags &= ~FALL_SWINGING;
  if (other) d->fall_flags |= FALL_OTHER_WAY;
  sVector lo, hi;
  mesh_bounds(w.mesh, &lo, &hi);
  const int32_t height = (hi.y - lo.y) * 8;
  const bool flip = ((d->fall_flags & FALL_OTHER_WAY) != 0) != ((d->fall_flags & FALL_REVERSING) != 0);
  const int32_t k = flip ? -1 : 1;
  const int32_t lx = wrap::add(w.base.x, k * mul_sar(w.matrix.m[6], height, 12));
  const int32_t lz = wrap::add(w.base.z, k * mul_sar(w.matrix.m[8], height, 12));
  const int32_t g = ground_height(lx, lz);
  d->land_angle = g == GROUND_NONE ? 0 : fix_atan2(wrap::sub(w.base.y, g), height);
}

static int fall_update(uint32_t id, intptr_t, intptr_t) {
  sFallData *d = fall_data(id);
  if (!d) return 0;
  const int32_t t = dt();
  sWorldData &w = d->ob.gen.kv.world;
  if (d->ob.moving && (d->fall_flags & FALL_SWINGING)) {
    fall_swing(d, t);
  } else if (d->ob.moving) {
    // Gravity changes the speed in the direction matching REVERSING, and the angle accumulates the
    // truncated step.
    int32_t step = mul_trunc(d->fall_speed, t, 8);
    int32_t angle;
    if (d->fall_flags & FALL_REVERSING) {
      d->fall_speed = wrap::add(d->fall_speed, wrap::mul(t, fall_params.fall_gravity));
      angle = wrap::sub(d->fall_angle, step);
    } else {
      d->fall_speed = wrap::sub(d->fall_speed, wrap::mul(t, fall_params.fall_gravity));
      angle = wrap::add(d->fall_angle, step);
    }
    // The fall lands past land_angle + 16380. The last step is cut to reach the ground, and the
    // speed is reversed and scaled by fall_elas_mul >> fall_elas_shf to bounce. Below 200 the
    // object rests, and it leaves the grid and goes idle unless its pieces are broken and still
    // need steps.
    if (wrap::abs(angle) > d->land_angle + 16380) {
      const int32_t s = d->land_angle + 16384 - wrap::abs(d->fall_angle);
      step = step <= 0 ? wrap::neg(s) : s;
      d->fall_angle = -d->land_angle - 16380;
      d->fall_speed = wrap::neg(mul_sar(fall_params.fall_elas_mul, d->fall_speed, fall_params.fall_elas_shf));
      if (wrap::abs(d->fall_speed) < 200) {
        d->ob.moving = 0;
        if (!(d->ob.pieces && (d->ob.pieces->flags & PIECES_BROKEN))) {
          obstacle_grid_remove(d->ob.grid_cell, id);
          d->ob.grid_cell = -1;
          world_schedule_deactivate(id);
        }
      }
    } else {
      d->fall_angle = angle;
    }
    fix_mat_rotate_x(&w.matrix, (d->fall_flags & FALL_OTHER_WAY) ? wrap::neg(step) : step);
  }
  // Shatter and piece steps run on every update, whether or not the object is falling.
  if (d->ob.shatter && d->ob.shatter->running) msg_send(id, MSG_SHATTER3D_STEP);
  if (d->ob.pieces && (d->ob.pieces->flags & PIECES_BROKEN)) msg_send(id, MSG_SHATTER_STEP);
  return 0;
}

// Only a knocked, resting, resettable sign is reset. It gets its starting matrix back, the flags
// keep only FALL_RESETTABLE, and it re-enters the collision grid.
void fall_reset(uint32_t id) {
  sFallData *d = fall_data(id);
  if (!d || d->ob.moving || !(d->fall_flags & FALL_KNOCKED) || !(d->fall_flags & FALL_RESETTABLE)) return;
  std::memcpy(d->ob.gen.kv.world.matrix.m, d->rest_orientation, sizeof d->rest_orientation);
  d->fall_flags = FALL_RESETTABLE;
  d->fall_angle = 0;
  obstacle_grid_remove(d->ob.grid_cell, id);
  d->ob.grid_cell = obstacle_grid_add(id);
}

static int fall_free(uint32_t id, intptr_t, intptr_t) {
  if (sFallData *d = fall_data(id)) {
    if (d->attached) list_destroy(d->attached);
    d->attached = nullptr;
    if (fall_list) list_remove(id, fall_list);
  }
  return super_call(obstacle_class, id);
}

// A 14-bit two's-complement field.
static int32_t field14(uint32_t word, int shift) {
  const int32_t v = static_cast<int32_t>((word >> shift) & 0x3FFF);
  return v & 0x2000 ? v - 0x4000 : v;
}

uint32_t fall_create_from_net(const sNetFallEntry *entry) {
  if (!entry || !fall_class) return 0;
  // The name opens a file: only letters, digits, '_' and '-' are taken, so a peer cannot name a
  // path or another kind of file.
  char name[16];
  int n = 0;
  // At most 8 characters are taken, plus ".SM", which fits in 16 bytes. An empty name is rejected.
  for (; n < 8 && entry->shape[n]; n++) {
    const char c = entry->shape[n];
    const bool ok =
        (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
    if (!ok) return 0;
    name[n] = c;
  }
  if (n == 0) return 0;
  std::snprintf(name + n, sizeof name - static_cast<size_t>(n), ".SM");
  sShapeMesh *mesh = load_shape_mesh(name, level_root);
  // A shape that fails to load creates no object.
  if (!mesh) return 0;
  const uint32_t id = new_object(fall_class);
  sFallData *d = id ? fall_data(id) : nullptr;
  if (!d) return id;
  sWorldData &w = d->ob.gen.kv.world;
  w.matrix_ptr = &w.matrix;
  // Rotation words 0..3 each pack two matrix entries, low 14 bits first; the ninth entry is in
  // word 4.
  for (int i = 0; i < 4; i++) {
    w.matrix.m[2 * i] = field14(entry->rotation[i], 0);
    w.matrix.m[2 * i + 1] = field14(entry->rotation[i], 14);
  }
  w.matrix.m[8] = field14(entry->rotation[4], 0);
  w.base.x = entry->x, w.base.y = entry->y, w.base.z = entry->z;
  w.mesh = mesh;
  d->ob.net_index = entry->index;
  std::memcpy(d->ob.net_shape_name, entry->shape, sizeof d->ob.net_shape_name);
  msg_send(id, MSG_SHOW);
  w.draw_distance = static_cast<int16_t>(scenery_draw_distance[1] >> 10);
  // The network margin sets both the collision radius and the box.
  d->ob.coll_radius = entry->margin;
  obstacle_set_box(&d->ob, entry->margin);
  return id;
}

void register_fall_class() {
  fall_class = class_create_game("Fall", sizeof(sFallData), obstacle_class);
  class_add_method(fall_class, MSG_HIT, 2, fall_hit);
  class_add_method(fall_class, MSG_UPDATE, 1, fall_update);
  class_add_method(fall_class, MSG_PARAMS, 2, fall_read_params);
  class_add_method(fall_class, MSG_FREE_DATA, 1, fall_free);
  if (!fall_list) fall_list = list_new();
}
