// Lamps, the swamp beacon, Smoker and Noisy.
#include "game/trackobj/lamps.h"

#include "core/base/fatal.h"
#include "core/base/ff.h"
#include "core/base/stream.h"
#include "core/param.h"
#include "core/sound.h"
#include "core/world.h"
#include "game/classes.h"
#include "game/gsound.h"
#include "game/level.h"
#include "game/session.h"
#include "game/trackobj/obstacle.h"
#include "game/trackobj/trackobj_local.h"
#include "graphics/gfx.h"
#include "graphics/mesh.h"
#include "graphics/render.h"
#include "graphics/shape.h"
#include "graphics/texture.h"

using namespace trackobj;

// ---- dressing state ------------------------------------------------------------------------------
sClass *lamps_class = nullptr, *smoker_class = nullptr, *noisy_class = nullptr;
// Entries up to the Lamps object's count are live; both update steps write visible here and both
// draw steps read it.
sLamp lamp_table[LAMPS_MAX];           // the lamps of the course's one Lamps object
// Filled by noisy_params; entries up to the Noisy object's count are used.
sNoisyEntry noisy_table[NOISY_ZONES];  // the zones of the course's Noisy object

namespace {

// Loaded by beacon_init on course 2 only; null elsewhere.
sShapeMesh *beacon_mesh = nullptr;

}  // namespace

sMatrix beacon_orientation = fix_identity;
uint8_t beacon_enabled = 0, beacon_visible = 0;
sSprite smoke_sprite;
// Moves one step per jitter call and wraps at 10.
int smoke_jitter_pos = 0;  // shared by every smoker, never reset

static const sVector beacon_position = {-463278, 58000, 126986};
// Each digit 0 to 9 appears once, so jitter always returns 0 to 9.
static const int32_t smoke_jitter_values[10] = {6, 8, 3, 5, 9, 1, 4, 2, 0, 7};

// Example: at position 9 it returns 7 and the position wraps to 0.
static int32_t jitter() {
  const int32_t v = smoke_jitter_values[smoke_jitter_pos];
  smoke_jitter_pos = (smoke_jitter_pos + 1) % 10;
  return v;
}

static sTexture *glow_texture(int kind) {
  return load_texture((gfx_render_flags & RF_ADDITIVE) ? "glow" : "pcglow", kind);
}

// ---- Lamps --------------------------------------------------------------------------------------

static sLampsData *lamps_data(uint32_t id) {
  return object_is_a(id, lamps_class) ? static_cast<sLampsData *>(object_data(id)) : nullptr;
}

// A file value times 1024, in fixed units: 1.5 gives 1536; a result outside int32, or NaN, whose
// comparisons fail, gives 0.
static int32_t read_units(sFFStream *s) {
  float f = 0;
  ff_read_float(s, &f);
  const double v = static_cast<double>(f) * 1024.0;
  return v > -2147483648.0 && v < 2147483647.0 ? static_cast<int32_t>(v) : 0;
}

// Each lamp is three coordinates, red, green, blue and type; type 2 adds on time, off time and
// starting phase. Lamps beyond max are still read, so the stream stays in step.
int lamps_read(sFFStream *s, sLamp *table, int max) {
  int32_t count = 0;
  if (!s || !ff_read_int(s, &count) || count <= 0) return 0;
  int taken = 0;
  for (int32_t i = 0; i < count; i++) {
    sLamp l{};
    float first = 0;
    // Only this first read is checked; the other fields keep 0 when their reads fail.
    if (!ff_read_float(s, &first)) break;  // the file ends before its count
    const double fx = static_cast<double>(first) * 1024.0;
    l.x = fx > -2147483648.0 && fx < 2147483647.0 ? static_cast<int32_t>(fx) : 0;
    l.y = read_units(s), l.z = read_units(s);
    int32_t v[4] = {0, 0, 0, 0};
    for (int32_t &c : v) ff_read_int(s, &c);
    l.red = static_cast<uint8_t>(v[0]), l.green = static_cast<uint8_t>(v[1]),
    l.blue = static_cast<uint8_t>(v[2]);
    l.type = static_cast<uint8_t>(v[3]);
    // The timer stays 0 from the zeroed lamp, so the first update at once loads a phase length and
    // toggles lit.
    if (l.type == 2) {
      int32_t on = 0, off = 0, phase = 0;
      ff_read_int(s, &on), ff_read_int(s, &off), ff_read_int(s, &phase);
      l.on_time = static_cast<int16_t>(on), l.off_time = static_cast<int16_t>(off);
      l.lit = static_cast<uint8_t>(phase);
    }
    if (taken < max) table[taken++] = l;
    // The end of file after a lamp stops the loop even when the count promised more.
    if (ff_feof(s)) break;
  }
  return taken;
}

// Each lamp draws a copy of the Lamps object's glow sprite, with its own position and colour.
static void draw_lamp(const sLampsData *d, const sLamp &l) {
  sSprite s = d->glow;
  s.x = l.x, s.y = l.y, s.z = l.z;
  s.red = l.red, s.green = l.green, s.blue = l.blue;
  draw_sprite3d(&s);
}

// Lamps outside the 102400 box around view 0 are hidden; steady lamps show, type 2 lamps show
// while lit, all other types stay hidden.
void lamps_update_single(uint32_t id, sLampsData *d) {
  if (!my_eighth_frame(id)) return;
  const int32_t t = dt();
  for (int i = 0; i < d->count; i++) {
    sLamp &l = lamp_table[i];
    const sVector p{l.x, l.y, l.z};
    if (!fix_in_camera_box_xz(&p, 0, 102400)) {
      l.visible = 0;
      continue;
    }
    if (l.type == 0) {
      l.visible = 1;
    } else if (l.type == 2) {
      l.visible = l.lit;
      // Visible is set before the toggle, so the change shows at the next update; for example lit
      // 1, off time 300, timer 20 and t 33 give timer 300 and lit 0.
      if (t >= l.timer) {
        l.timer = l.lit ? l.off_time : l.on_time;
        l.lit ^= 1;
      } else {
        l.timer = static_cast<int16_t>(l.timer - t);
      }
    } else {
      l.visible = 0;
    }
  }
}

// Bit 0 for view 0, bit 1 for view 1, for every type; blinking is not stepped in this mode.
static void lamps_update_split(uint32_t id, sLampsData *d) {
  if (!my_eighth_frame(id)) return;
  for (int i = 0; i < d->count; i++) {
    sLamp &l = lamp_table[i];
    const sVector p{l.x, l.y, l.z};
    l.visible = static_cast<uint8_t>((fix_in_camera_box_xz(&p, 0, 102400) ? 1 : 0) |
                                     (fix_in_camera_box_xz(&p, 1, 102400) ? 2 : 0));
  }
}

static void lamps_draw_single(uint32_t, sLampsData *d) {
  for (int i = 0; i < d->count; i++)
    if (lamp_table[i].visible) draw_lamp(d, lamp_table[i]);
}

// The view being drawn: the renderer draws view 0 in this game.
static int lamps_drawing_view = 0;

// With lamps_drawing_view at 0, bit 0 is the one tested.
static void lamps_draw_split(uint32_t, sLampsData *d) {
  const uint8_t bit = lamps_drawing_view == 1 ? 2 : 1;
  for (int i = 0; i < d->count; i++)
    if (lamp_table[i].visible & bit) draw_lamp(d, lamp_table[i]);
}

// Loads the shared table, clears visibility so nothing stale draws before the first update, sets
// up the glow template, and moves the object from the standard to the special draw list.
static int lamps_params(uint32_t id, intptr_t block, intptr_t) {
  const int r = super_call1(kvworld_class, id, block);
  sLampsData *d = lamps_data(id);
  if (!d) return r;
  d->count = 0;
  // Without lamps.dat the course has no lamps.
  if (sFFStream *s = ff_fopen(level_root, "lamps.dat", "r")) {
    d->count = lamps_read(s, lamp_table, LAMPS_MAX);
    ff_fclose(s);
  }
  for (int i = 0; i < d->count; i++) lamp_table[i].visible = 0;
  d->glow = {};
  d->glow.texture = glow_texture(TEX_INGAME);
  d->glow.kind = 1;
  d->glow.depth_bias = -10;
  d->glow.width = d->glow.height = 1024;
  d->glow.u_right = d->glow.v_bottom = 63;
  if (standard_draw_list) list_remove(id, standard_draw_list);
  if (special_draw_list && !list_contains(id, special_draw_list)) list_insert_before(id, special_draw_list);
  // The split choice is made once, here; later changes of mode do not switch the steps.
  const bool split = split_mode();
  d->update_step = split ? lamps_update_split : lamps_update_single;
  d->draw_step = split ? lamps_draw_split : lamps_draw_single;
  return r;
}

static int lamps_update(uint32_t id, intptr_t, intptr_t) {
  sLampsData *d = lamps_data(id);
  if (d && d->update_step) d->update_step(id, d);
  return 0;
}

static int lamps_draw(uint32_t id, intptr_t, intptr_t) {
  sLampsData *d = lamps_data(id);
  if (d && d->draw_step) d->draw_step(id, d);
  return 0;
}

void register_lamps_class() {
  lamps_class = class_create_game("Lamps", sizeof(sLampsData), kvworld_class);
  class_add_method(lamps_class, MSG_PARAMS, 2, lamps_params);
  class_add_method(lamps_class, MSG_UPDATE, 1, lamps_update);
  class_add_method(lamps_class, MSG_DRAW, 1, lamps_draw);
}

// ---- the beacon ---------------------------------------------------------------------------------

void beacon_clear_state() { beacon_enabled = beacon_visible = 0; }

// Only course 2 gets the beacon, and only when its shape loads.
void beacon_init() {
  beacon_orientation = fix_identity;
  beacon_visible = 0;
  if (course_index == 2) {
    beacon_mesh = load_shape_mesh("light.sm", level_root);
    if (beacon_mesh) beacon_mesh->far_distance = 19200;
    beacon_enabled = beacon_mesh != nullptr;
  } else {
    beacon_mesh = nullptr;
    beacon_enabled = 0;
  }
}

void beacon_update(sTank *) {
  // Outside the 19200 box around view 0 the beacon neither turns nor draws.
  if (!beacon_enabled || !fix_in_camera_box_xz(&beacon_position, 0, 19200)) {
    beacon_visible = 0;
    return;
  }
  fix_mat_rotate_y(&beacon_orientation, mul_sar(4193, dt(), 8));
  // Every 32nd frame the matrix is made orthonormal again, so small errors from the repeated
  // rotations cannot skew it.
  if ((clock_frame_count & 31) == 0) fix_mat_orthonormalise(&beacon_orientation);
  beacon_visible = 1;
}

void beacon_draw(sTank *) {
  if (!beacon_visible || !beacon_mesh) return;
  set_mesh_blend(1);
  draw_mesh(beacon_mesh, &beacon_position, &beacon_orientation);
}

// ---- Smoker -------------------------------------------------------------------------------------

static sSmokerData *smoker_data(uint32_t id) {
  return object_is_a(id, smoker_class) ? static_cast<sSmokerData *>(object_data(id)) : nullptr;
}

// One template shared by every Smoker; the texture follows the additive render flag, like the lamp
// glow.
void smoker_load_glow() {
  smoke_sprite = {};
  smoke_sprite.texture = load_texture((gfx_render_flags & RF_ADDITIVE) ? "smoke2" : "pcsmoke", TEX_INGAME);
  smoke_sprite.u_left = smoke_sprite.v_top = 1;
  smoke_sprite.u_right = smoke_sprite.v_bottom = 63;
}

// All puffs start dead at the chimney; :white and :billow are set only when a parameter block is
// given.
static int smoker_params(uint32_t id, intptr_t block_arg, intptr_t) {
  const int r = super_call1(kvworld_class, id, block_arg);
  sSmokerData *d = smoker_data(id);
  sParamBlock *b = msg_ptr<sParamBlock>(block_arg);
  if (!d) return r;
  const sBaseData &base = d->kv.world.base;
  for (sSmokePuffLocal &p : d->puffs) {
    p.live = 0;
    p.position = {base.x, base.y, base.z};
  }
  if (b) {
    d->white = param_find_key(b, ":white") ? 1 : 0;
    d->billow = param_find_key(b, ":billow") ? 1 : 0;
  }
  if (standard_draw_list) list_remove(id, standard_draw_list);
  if (special_draw_list && !list_contains(id, special_draw_list)) list_insert_before(id, special_draw_list);
  return r;
}

static int smoker_update(uint32_t id, intptr_t, intptr_t) {
  sSmokerData *d = smoker_data(id);
  if (!d) return 0;
  const int32_t t = dt();
  const sBaseData &base = d->kv.world.base;
  const sVector at{base.x, base.y, base.z};
  d->visible = fix_in_camera_box_xz(&at, 0, 19200) ? 1 : 0;
  // Away from the camera nothing ages or emits, so puffs stay as they were until it returns.
  if (!d->visible) return 0;
  sSmokePuffLocal *dead = nullptr;
  for (sSmokePuffLocal &p : d->puffs) {
    if (!p.live) {
      dead = &p;
      continue;
    }
    // Brightness falls by t shifted right by 4 each update: t 33 takes 2; once brightness is below
    // that step the puff dies.
    if (p.brightness >= (t >> 4)) {
      p.brightness = static_cast<uint8_t>(p.brightness - (t >> 4));
      const int32_t turn = p.spin * t;
      p.angle = static_cast<int16_t>(p.spin_direction ? p.angle + turn : p.angle - turn);
      p.width += (t >> 2) + jitter();
      p.height += (t >> 2) + jitter();
      vec_wrap_move(p.position,
                    sVector{wrap::sub(wrap::mul(p.vx, t), jitter()), wrap::add(wrap::mul(p.vy, t), jitter()),
                            wrap::sub(wrap::mul(p.vz, t), jitter())});
    } else {
      p.live = 0;
      dead = &p;
    }
  }
  // At most one puff is born per update, into the last dead slot found, and only after the emit
  // timer runs out.
  if (d->emit_timer >= t) {
    d->emit_timer -= t;
  } else if (dead) {
    sSmokePuffLocal &p = *dead;
    // Puffs start within a few hundred units of the chimney, wherever in the world it stands.
    p.position =
        vec_wrap_add(base, sVector{jitter() * 128 - 576, jitter() * 128 - 576, jitter() * 128 - 576});
    p.vx = -1;
    // A billowing puff rises at 0 to 2; otherwise always at 2.
    p.vy = d->billow ? jitter() / 4 : 2;
    p.vz = -1;
    p.live = 1;
    p.spin_direction = static_cast<uint8_t>(jitter() & 1);
    p.spin = static_cast<int16_t>(jitter() * 2);
    p.angle = static_cast<int16_t>(jitter() << 11);
    // Brightness starts at 110 to 128, size at 400 to 544, and the next puff comes after 150 to
    // 159.
    p.brightness = static_cast<uint8_t>((jitter() + 55) * 2);
    p.width = (jitter() + 25) << 4;
    p.height = (jitter() + 25) << 4;
    d->emit_timer = jitter() + 150;
  }
  return 0;
}

static int smoker_draw(uint32_t id, intptr_t, intptr_t) {
  sSmokerData *d = smoker_data(id);
  if (!d || !d->visible) return 0;
  for (const sSmokePuffLocal &p : d->puffs) {
    if (!p.live) continue;
    sSprite s = smoke_sprite;
    // The white flag picks the sprite kind, and brightness sets all three colour channels as a
    // grey.
    s.kind = d->white;
    s.red = s.green = s.blue = p.brightness;
    s.width = p.width, s.height = p.height;
    s.angle = static_cast<uint16_t>(p.angle);
    s.x = p.position.x, s.y = p.position.y, s.z = p.position.z;
    draw_sprite3d(&s);
  }
  return 0;
}

void register_smoker_class() {
  smoker_class = class_create_game("Smoker", sizeof(sSmokerData), kvworld_class);
  class_add_method(smoker_class, MSG_DRAW, 1, smoker_draw);
  class_add_method(smoker_class, MSG_UPDATE, 1, smoker_update);
  class_add_method(smoker_class, MSG_PARAMS, 2, smoker_params);
}

// ---- Noisy --------------------------------------------------------------------------------------

static sNoisyData *noisy_data(uint32_t id) {
  return object_is_a(id, noisy_class) ? static_cast<sNoisyData *>(object_data(id)) : nullptr;
}

// :sound_list gives a count, then for each zone a sound name and four floats x, y, z and range,
// each times 1024; a missing name ends the list, and at most NOISY_ZONES are kept.
static int noisy_params(uint32_t id, intptr_t block_arg, intptr_t) {
  const int r = super_call1(kvworld_class, id, block_arg);
  sNoisyData *d = noisy_data(id);
  sParamBlock *b = msg_ptr<sParamBlock>(block_arg);
  if (!d) return r;
  d->count = 0;
  int32_t count = 0;
  if (b && param_find_key(b, ":sound_list") && param_read_int(b, &count) && count > 0) {
    for (int32_t i = 0; i < count && i < NOISY_ZONES; i++) {
      char name[PARAM_TEXT_MAX];
      if (!param_read_word(b, name)) break;
      float f[4] = {0, 0, 0, 0};
      for (float &v : f) param_read_float(b, &v);
      sNoisyEntry &e = noisy_table[i];
      auto units = [](float v) {
        const double u = static_cast<double>(v) * 1024.0;
        return u > -2147483648.0 && u < 2147483647.0 ? static_cast<int32_t>(u) : 0;
      };
      e.x = units(f[0]), e.y = units(f[1]), e.z = units(f[2]), e.range = units(f[3]);
      e.sound = gsound_load(name, GSOUND_LIST_COURSE);
      d->count = i + 1;
    }
  }
  // No zone is current until the first update finds the camera inside one.
  d->current = -1;
  if (standard_draw_list) list_remove(id, standard_draw_list);
  return r;
}

// The range divided by 8 is the box size passed to the camera test: range 8192 gives 1024.
static bool camera_in_zone(const sNoisyEntry &e) {
  const sVector p{e.x, e.y, e.z};
  return fix_in_camera_box_xz(&p, 0, e.range >> 3) != 0;
}

static int noisy_update(uint32_t id, intptr_t, intptr_t) {
  sNoisyData *d = noisy_data(id);
  // Runs only while bit 2 of frame count XOR id is clear: four frames of every eight, phased by
  // the id.
  if (!d || ((static_cast<uint32_t>(clock_frame_count) ^ id) & 4)) return 0;
  // While a zone is current, only that zone is checked; leaving it stops the loop, and another
  // zone can start at a later update.
  if (d->current >= 0) {
    if (!camera_in_zone(noisy_table[d->current])) {
      if (d->sound_id) sound_stop(d->sound_id);
      d->sound_id = 0;
      d->current = -1;
    }
    return 0;
  }
  for (int i = 0; i < d->count; i++) {
    const sNoisyEntry &e = noisy_table[i];
    if (!camera_in_zone(e)) continue;
    // The first zone holding the camera becomes current even without a sound, which blocks the
    // other zones until the camera leaves it.
    d->current = i;
    if (e.sound) {
      sSoundDesc desc{};
      desc.sample = e.sound;
      desc.flags = SOUND_LOOP | SOUND_POSITIONAL;
      desc.volume = 0xFFFF;
      desc.position = {e.x, e.y, e.z};
      d->sound_id = sound_play(&desc);
    }
    break;
  }
  return 0;
}

void register_noisy_class() {
  noisy_class = class_create_game("Noisy", sizeof(sNoisyData), kvworld_class);
  class_add_method(noisy_class, MSG_PARAMS, 2, noisy_params);
  class_add_method(noisy_class, MSG_UPDATE, 1, noisy_update);
}
