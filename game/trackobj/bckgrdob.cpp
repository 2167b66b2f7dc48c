// BckgrdOb (camera shakes and Ufo abductions) and Bomber (bombs from the sky, shells from a gun).
#include "game/trackobj/bckgrdob.h"

#include <cstring>

#include "core/base/fatal.h"
#include "core/param.h"
#include "core/world.h"
#include "frontend/net/net.h"
#include "game/camera.h"
#include "game/classes.h"
#include "game/gsound.h"
#include "game/session.h"
#include "game/trackobj/trackobj_local.h"
#include "graphics/render.h"
#include "graphics/shape.h"
#include "graphics/texture.h"
#include "tanks/tank.h"
#include "tanks/weapons/shell.h"
#include "tanks/weapons/ufo.h"

using namespace trackobj;

// ---- event state ---------------------------------------------------------------------------------
sClass *bckgrdob_class = nullptr, *bomber_class = nullptr;
// Filled by bckgrdob_params and emptied by bckgrdob_free, so bckgrdob_reset finds the ufo events
// without scanning every object.
sList *bckgrdob_ufo_list = nullptr;  // created with the class

// Null for any id that object_is_a rejects, so callers test one pointer; bomber_data works the
// same way.
static sBckgrdObData *bckgrdob_data(uint32_t id) {
  return object_is_a(id, bckgrdob_class) ? static_cast<sBckgrdObData *>(object_data(id)) : nullptr;
}
static sBomberData *bomber_data(uint32_t id) {
  return object_is_a(id, bomber_class) ? static_cast<sBomberData *>(object_data(id)) : nullptr;
}

// Scales the float by 1024, so 2.5 gives 2560; a result outside int32 range, or NaN (where both
// comparisons fail), gives 0.
static int32_t next_units(sParamBlock *b) {
  float f = 0;
  param_read_float(b, &f);
  const double v = static_cast<double>(f) * 1024.0;
  return v > -2147483648.0 && v < 2147483647.0 ? static_cast<int32_t>(v) : 0;
}
static int32_t next_int(sParamBlock *b, int32_t v = 0) {
  param_read_int(b, &v);
  return v;
}

// ---- BckgrdOb -----------------------------------------------------------------------------------

void bckgrdob_list_clear() {
  if (bckgrdob_ufo_list) list_clear(bckgrdob_ufo_list);
}

void bckgrdob_reset() {
  if (!bckgrdob_ufo_list) return;
  // Walks the circular list from the head's next node back to the head, which holds no event.
  for (sListNode *n = bckgrdob_ufo_list->next; n != bckgrdob_ufo_list; n = n->next) {
    const uint32_t id = static_cast<uint32_t>(n->data);
    sBckgrdObData *d = bckgrdob_data(id);
    if (!d) continue;
    d->target = 0;
    // A name that no object took stays without a target: the event only deletes itself.
    if (!d->target_symbol || d->target_symbol->value.tag != SYM_OBJECT) continue;
    const uint32_t target = static_cast<uint32_t>(d->target_symbol->value.value);
    sGenObstData *t = object_data(target) ? genobst_data(target) : nullptr;
    if (!t || target == id) continue;
    d->target = static_cast<int32_t>(target);
    // The event moves onto its target, so the camera-range trigger in bckgrdob_update is measured
    // around the target.
    sBaseData &b = d->gen.kv.world.base;
    b.x = t->kv.world.base.x, b.y = t->kv.world.base.y, b.z = t->kv.world.base.z;
    // A generic obstacle whose lap_to_add is set and later than the event's is shown at once and
    // taken off lap_list.
    if (object_is_a(target, genobst_class) && t->lap_to_add && d->gen.lap_to_add < t->lap_to_add) {
      msg_send(target, MSG_SHOW);
      if (lap_list) list_remove(target, lap_list);
    }
  }
}

static int bckgrdob_params(uint32_t id, intptr_t block_arg, intptr_t) {
  const int r = super_call1(genobst_class, id, block_arg);
  sBckgrdObData *d = bckgrdob_data(id);
  sParamBlock *b = msg_ptr<sParamBlock>(block_arg);
  if (!d || !b) return r;
  int32_t v = 0;
  // Times 1024, shifted right 3 (times 128 in effect): :inrange 100 gives 12800; the 64-bit
  // product cannot overflow before the shift.
  if (param_find_key(b, ":inrange") && param_read_int(b, &v)) d->inrange = w32(int64_t{v} * 1024 >> 3);
  if (param_find_key(b, ":ufo")) {
    d->kind = BCKGRDOB_UFO;
    // A ufo event is never drawn, and list_contains keeps it from being listed twice when its
    // parameters are read again.
    if (standard_draw_list) list_remove(id, standard_draw_list);
    if (bckgrdob_ufo_list && !list_contains(id, bckgrdob_ufo_list)) list_insert_before(id, bckgrdob_ufo_list);
    char word[PARAM_TEXT_MAX];
    if ((param_find_key(b, ":target") || param_find_key(b, ":Target")) && param_read_word(b, word))
      d->target_symbol = sym_intern(word);
    if (param_find_key(b, ":new_pos")) {
      d->new_pos.x = next_units(b), d->new_pos.y = next_units(b), d->new_pos.z = next_units(b);
    }
  }
  // Checked after :ufo, so a block with both keys ends as a shake that still sits on the ufo list.
  if (param_find_key(b, ":screen_shake")) {
    d->kind = BCKGRDOB_SHAKE;
    int16_t s = 0;
    if (param_find_key(b, ":time") && param_read_short(b, &s)) d->shake_time = static_cast<int16_t>(s * 1000);
    if (param_find_key(b, ":max_amount") && param_read_int(b, &v)) d->shake_amount = v;
  }
  return r;
}

static int bckgrdob_update(uint32_t id, intptr_t, intptr_t) {
  sBckgrdObData *d = bckgrdob_data(id);
  if (!d) return 0;
  const sBaseData &b = d->gen.kv.world.base;
  const sVector at{b.x, b.y, b.z};
  // An inrange of 0 or less never triggers; once triggered, the camera test stops running, and a
  // shake is set to view 0.
  if (!d->triggered && d->inrange > 0 && fix_in_camera_box_xz(&at, 0, d->inrange)) {
    d->triggered = 1;
    if (d->kind == BCKGRDOB_SHAKE) d->shake_view = 0;
  }
  if (!d->triggered) return 0;
  // A ufo or shake acts in the frame it triggers and then kills itself; a ufo whose target is gone
  // only dies.
  if (d->kind == BCKGRDOB_UFO) {
    if (d->target && object_data(static_cast<uint32_t>(d->target)))
      spawn_ufo(static_cast<uint32_t>(d->target), &d->new_pos);
    msg_send(id, MSG_KILL);
  } else if (d->kind == BCKGRDOB_SHAKE) {
    camera_start_shake(viewport_cameras[d->shake_view & 1], d->shake_time, d->shake_amount);
    msg_send(id, MSG_KILL);
  }
  return 0;
}

static int bckgrdob_show(uint32_t id, intptr_t, intptr_t) { return world_activate(id); }
static int bckgrdob_hide(uint32_t id, intptr_t, intptr_t) {
  world_schedule_deactivate(id);
  return 0;
}

static int bckgrdob_free(uint32_t id, intptr_t, intptr_t) {
  // Taken off the list before the superclass frees it, so bckgrdob_reset never reaches a freed id.
  if (bckgrdob_ufo_list) list_remove(id, bckgrdob_ufo_list);
  return super_call(genobst_class, id);
}

void register_bckgrdob_class() {
  bckgrdob_class = class_create_game("BckgrdOb", sizeof(sBckgrdObData), genobst_class);
  class_add_method(bckgrdob_class, MSG_UPDATE, 1, bckgrdob_update);
  class_add_method(bckgrdob_class, MSG_PARAMS, 2, bckgrdob_params);
  class_add_method(bckgrdob_class, MSG_SHOW, 1, bckgrdob_show);
  class_add_method(bckgrdob_class, MSG_HIDE, 1, bckgrdob_hide);
  class_add_method(bckgrdob_class, MSG_FREE_DATA, 1, bckgrdob_free);
  if (!bckgrdob_ufo_list) bckgrdob_ufo_list = list_new();
}

// ---- Bomber -------------------------------------------------------------------------------------

static int bomber_params(uint32_t id, intptr_t block_arg, intptr_t) {
  const int r = super_call1(genobst_class, id, block_arg);
  // A Bomber is never drawn itself, and in a network session only the host keeps it; on other
  // machines it kills itself at once.
  if (standard_draw_list) list_remove(id, standard_draw_list);
  sBomberData *d = bomber_data(id);
  sParamBlock *b = msg_ptr<sParamBlock>(block_arg);
  if (!d) return r;
  if (net_in_session && !net_is_host) {
    msg_send(id, MSG_KILL);
    return r;
  }
  const sWorldData &w = d->gen.kv.world;
  // The defaults come before the block check, so a Bomber with no parameters still fires, as a
  // size-4000 sky bomber every 2500 ms.
  d->timer = rnd(1024);
  d->size = 4000;
  d->offset = {-59392, 76800, 0};
  d->interval = 2500;
  d->bomb_colour[0] = 128, d->bomb_colour[1] = 50, d->bomb_colour[2] = 50;
  d->bomb_alpha = 1;
  if (!b) return r;
  char word[PARAM_TEXT_MAX];
  // GUN gives kind 1 and size 2000, SKY gives kind 0 and size 3000, and any other word gives kind
  // 0 and size 0; a later :size overrides all three.
  if (param_find_key(b, ":bomber_type") && param_read_word(b, word)) {
    if (std::strcmp(word, "GUN") == 0)
      d->bomber_kind = 1, d->size = 2000;
    else if (std::strcmp(word, "SKY") == 0)
      d->bomber_kind = 0, d->size = 3000;
    else
      d->bomber_kind = 0, d->size = 0;
  }
  if (param_find_key(b, ":size")) d->size = next_units(b);
  if (param_find_key(b, ":offset")) {
    d->offset.x = next_int(b), d->offset.y = next_int(b), d->offset.z = next_int(b);
  }
  // Times 182, so :x_angle 90 gives 16380, the magnitude of the angle bomber_update uses for sky
  // bombs.
  if (param_find_key(b, ":x_angle")) d->x_angle = wrap::mul(next_int(b), 182);
  if (param_find_key(b, ":trigger_type") && param_read_word(b, word) && std::strcmp(word, "BOX") == 0) {
    // The values are the centre, then the full size, each times 1024, with the size halved: centre
    // 10 and size 4 give 10240 and 2048, so the box runs from 8192 to 12288.
    const int32_t cx = next_units(b), cz = next_units(b), sx = next_units(b) / 2, sz = next_units(b) / 2;
    d->trigger = 1;
    d->box[0] = wrap::sub(cx, sx), d->box[1] = wrap::sub(cz, sz), d->box[2] = wrap::add(cx, sx),
    d->box[3] = wrap::add(cz, sz);
  }
  if (param_find_key(b, ":bomb_times")) d->interval = wrap::mul(next_int(b), 1000);
  if (param_find_key(b, ":bomb_shape") && param_read_word(b, word))
    d->bomb_shape = load_shape_mesh(word, level_root);
  if (param_find_key(b, ":bomb_tex") && param_read_word(b, word))
    d->bomb_texture = load_texture(word, TEX_LEVEL);
  if (param_find_key(b, ":bomb_col"))
    for (uint8_t &c : d->bomb_colour) c = static_cast<uint8_t>(next_int(b));
  if (param_find_key(b, ":bomb_alpha") && param_read_word(b, word))
    d->bomb_alpha = std::strcmp(word, "NONE") == 0 ? 255 : std::strcmp(word, "ADD") == 0 ? 1 : 0;
  if (param_find_key(b, ":bomb_glow_offset")) {
    d->glow_offset.x = next_int(b), d->glow_offset.y = next_int(b), d->glow_offset.z = next_int(b);
  }
  if (param_find_key(b, ":asteroid")) {
    d->asteroid = 1;
    d->offset = {-37888, 30720, 0};
  }
  // A gun's offset is turned once into the gun's own orientation; a sky bomber's offset stays in
  // world axes.
  if (d->bomber_kind == 1) fix_mat_mul_vec(&d->offset, &d->offset, &w.matrix);
  return r;
}

uint32_t bomber_make_bomb(uint32_t bomber, const sVector *position, const sVector *velocity,
                          const sMatrix *orientation, int tumble) {
  const sBomberData *d = bomber_data(bomber);
  if (!d) return 0;
  sBombSpec s{};
  s.owner = 0;
  s.kind = SHELL_KIND4;
  s.shape = d->bomb_shape;
  s.sprite_type = d->bomb_alpha == 255 ? -1 : d->bomb_alpha;
  s.texture = d->bomb_texture;
  s.width = s.height = d->size;
  s.red = d->bomb_colour[0], s.green = d->bomb_colour[1], s.blue = d->bomb_colour[2];
  s.glow_offset = d->glow_offset;
  s.position = *position;
  s.velocity = *velocity;
  s.orientation = *orientation;
  s.tumble = tumble;
  return shell_new_bomb(&s);
}

// Every player tank that exists strictly inside the box, and at least one.
static bool players_in_box(const sBomberData *d) {
  int inside = 0;
  for (uint32_t p : player_tanks) {
    const sWorldData *w = p ? world_data(p) : nullptr;
    if (!w) continue;
    // A single tank outside the box stops the bomber at once, and with no tanks at all it is also
    // off.
    if (!(d->box[0] < w->base.x && w->base.x < d->box[2] && d->box[1] < w->base.z && w->base.z < d->box[3]))
      return false;
    inside++;
  }
  return inside > 0;
}

static int bomber_update(uint32_t id, intptr_t, intptr_t) {
  sBomberData *d = bomber_data(id);
  if (!d) return 0;
  const int32_t t = dt();
  const sWorldData &w = d->gen.kv.world;
  const sVector at{w.base.x, w.base.y, w.base.z};
  const bool on = d->trigger == 1 ? players_in_box(d) : fix_in_camera_box_xz(&at, 0, 19200) != 0;
  if (!on) {
    // Reset while off, so the first shot comes on the first frame it is on again, provided dt is
    // positive.
    d->timer = 0;
    return 0;
  }
  // Counts down by dt and fires when less than one frame is left: timer 40 with dt 33 waits, then
  // at 7 it fires and reloads to interval plus rnd(2048).
  if (d->timer >= t) {
    d->timer -= t;
    return 0;
  }
  d->timer = wrap::add(d->interval, rnd(2048));
  const sVector pos = vec_wrap_add(at, d->offset);
  if (d->bomber_kind == 1) {
    sMatrix m = w.matrix;
    fix_mat_rotate_x(&m, d->x_angle);
    // The gun fires along its local z axis pitched by x_angle, and only a gun plays a sound.
    sVector v{0, 0, 5242};
    fix_mat_mul_vec(&v, &v, &m);
    bomber_make_bomb(id, &pos, &v, &m, 0);
    gsound_play_weapon(0, &at, 9);
  } else {
    // Sky bombs get their velocity along world x, half as fast for an asteroid, and an orientation
    // from angle -16380; only an asteroid tumbles.
    const sVector v = d->asteroid ? sVector{2097, 0, 0} : sVector{4194, 0, 0};
    sMatrix m = fix_identity;
    const sAngles down{-16380, 0, 0};
    fix_mat_from_angles(&m, &down);
    bomber_make_bomb(id, &pos, &v, &m, d->asteroid);
  }
  return 0;
}

void register_bomber_class() {
  bomber_class = class_create_game("Bomber", sizeof(sBomberData), genobst_class);
  class_add_method(bomber_class, MSG_UPDATE, 1, bomber_update);
  class_add_method(bomber_class, MSG_PARAMS, 2, bomber_params);
}
