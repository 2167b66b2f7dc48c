// The two ways an obstacle breaks apart: shattering its mesh into flying triangles (":shatter")
// and breaking into separately defined pieces (":shatter3d", ":shatter3dvfp"), with the keys
// that set them up, their per-frame steps, their drawing and their freeing.
#include <cstring>

#include "core/base/pool.h"
#include "core/param.h"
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
#include "tanks/tank.h"

using namespace trackobj;

// A pieces effect has at most this many pieces: the parameter text cannot name more.
constexpr int32_t PIECES_MAX = 128;
// The record's mesh_name holds 16 bytes, so a name of at most 15 characters fits with its
// terminator.
constexpr int SHATTER_NAME_MAX = 15;

// Doubles from 2 until it reaches n, stopping at 1 << 30 so the shift cannot overflow. For
// example, n = 24 gives 32, n = 32 gives 32, and any n of 2 or less gives 2. An n above 1 << 30
// gives 1 << 30, which is then below n.
int32_t obstacle_pow2(int32_t n) {
  int32_t p = 2;
  while (p < n && p < (1 << 30)) p <<= 1;
  return p;
}

// Applies a multiplier and shift pair through mul_sar, with the shift count passed through
// wrap::shift_count first. With the default bounce {500, 10}, v = -1000 becomes -1000 * 500 >> 10,
// roughly -488.
static int32_t scale(int32_t v, sMulShf m) { return mul_sar(v, m.mul, wrap::shift_count(m.shf)); }

// ---- records ------------------------------------------------------------------------------------

sShatterFx *obstacle_alloc_shatter(uint32_t id) {
  sObstacleData *d = obstacle_data(id);
  if (!d) return nullptr;
  // The record is made zeroed only on the first call, and later calls return the same one; a
  // failed pool allocation returns null.
  if (!d->shatter) d->shatter = static_cast<sShatterFx *>(pool_alloc_zeroed(sizeof(sShatterFx)));
  return d->shatter;
}

void obstacle_alloc_shatter_buffers(uint32_t id) {
  sObstacleData *d = obstacle_data(id);
  // Does nothing until a mesh copy exists. Each buffer is sized from the copy's counts (8 bytes
  // per vertex, 6 per face), rounded up to a power of two. A buffer is made only when absent, so
  // calling again keeps the existing buffers.
  if (!d || !d->shatter || !d->shatter->mesh) return;
  sShatterFx *s = d->shatter;
  if (!s->vertex_buffer) {
    s->vertex_buffer_size = obstacle_pow2(s->mesh->vertex_count * 8);
    s->vertex_buffer = pool_alloc_zeroed(static_cast<size_t>(s->vertex_buffer_size));
  }
  if (!s->face_buffer) {
    s->face_buffer_size = obstacle_pow2(s->mesh->face_count * 6);
    s->face_buffer = pool_alloc_zeroed(static_cast<size_t>(s->face_buffer_size));
  }
}

// Releases the buffers and the mesh copy but keeps the record with its fragments, name and tuning,
// so a later shatter can load a fresh copy.
void obstacle_free_shatter(uint32_t id) {
  sObstacleData *d = obstacle_data(id);
  if (!d || !d->shatter) return;
  sShatterFx *s = d->shatter;
  if (s->vertex_buffer) pool_free(s->vertex_buffer, static_cast<size_t>(s->vertex_buffer_size));
  if (s->face_buffer) pool_free(s->face_buffer, static_cast<size_t>(s->face_buffer_size));
  s->vertex_buffer = s->face_buffer = nullptr;
  if (s->mesh) {
    // The world mesh is cleared when it points at the copy, so the object does not keep drawing
    // the freed mesh.
    if (d->gen.kv.world.mesh == s->mesh) d->gen.kv.world.mesh = nullptr;
    free_shape_mesh(s->mesh, s->mesh_size);
    s->mesh = nullptr;
  }
}

// Frees every part of both records and then the records themselves, nulling the pointers so that a
// second call does nothing; d must not be null. Each pool_free gets the size that was stored at
// allocation.
void obstacle_free_effects(sObstacleData *d) {
  if (sShatterFx *s = d->shatter) {
    if (s->vertex_buffer) pool_free(s->vertex_buffer, static_cast<size_t>(s->vertex_buffer_size));
    if (s->face_buffer) pool_free(s->face_buffer, static_cast<size_t>(s->face_buffer_size));
    if (s->mesh) {
      if (d->gen.kv.world.mesh == s->mesh) d->gen.kv.world.mesh = nullptr;
      free_shape_mesh(s->mesh, s->mesh_size);
    }
    if (s->fragments) pool_free(s->fragments, static_cast<size_t>(s->fragments_size));
    pool_free(s, sizeof(sShatterFx));
    d->shatter = nullptr;
  }
  if (sPieceFx *p = d->pieces) {
    if (p->pieces) pool_free(p->pieces, static_cast<size_t>(p->pieces_size));
    if (p->sprite) pool_free(p->sprite, sizeof(sSprite));
    if (p->anim) pool_free(p->anim, sizeof(sAnimSprite));
    pool_free(p, sizeof(sPieceFx));
    d->pieces = nullptr;
  }
}

// ---- keys ---------------------------------------------------------------------------------------

static bool key(sParamBlock *b, const char *k) { return param_find_key(b, k) != 0; }
// The fallback is what comes back when param_read_int leaves the value untouched; read_piece_keys
// relies on this for a missing count.
static int32_t next_int(sParamBlock *b, int32_t fallback = 0) {
  int32_t v = fallback;
  param_read_int(b, &v);
  return v;
}
static float next_float(sParamBlock *b) {
  float f = 0;
  param_read_float(b, &f);
  return f;
}
// Converts a parameter float to world units at 1024 per unit, so 1.5 gives 1536. NaN and values
// beyond the int32 range fail the comparison and give 0.
static int32_t float_units(float f) {
  const double v = static_cast<double>(f) * 1024.0;
  if (!(v > -2147483648.0 && v < 2147483647.0)) return 0;
  return static_cast<int32_t>(v);
}

static void read_shatter_keys(uint32_t id, sParamBlock *b) {
  char word[PARAM_TEXT_MAX];
  // Either spelling of the key works, but only when a word follows it; otherwise the object gets
  // no shatter record.
  if (!((key(b, ":shatter") || key(b, ":Shatter")) && param_read_word(b, word))) return;
  // A name that does not fit the record names no mesh: no effect.
  if (std::strlen(word) > SHATTER_NAME_MAX) return;
  sShatterFx *s = obstacle_alloc_shatter(id);
  if (!s) return;
  std::memcpy(s->mesh_name, word, std::strlen(word) + 1);
  // Defaults go in first so that each optional key below overrides just its own value.
  s->gravity = 150;
  s->bounce = {500, 10};
  s->friction = {800, 10};
  s->push = {150, 10};
  s->vel = {1, 13};
  s->rotvel = {1, 16};
  if (key(b, ":shat_gravity")) param_read_int(b, &s->gravity);
  if (key(b, ":shat_bounce")) fix_read_mul_shf(b, &s->bounce);
  if (key(b, ":shat_friction")) fix_read_mul_shf(b, &s->friction);
  if (key(b, ":shat_push")) fix_read_mul_shf(b, &s->push);
  if (key(b, ":shat_vel")) fix_read_mul_shf(b, &s->vel);
  if (key(b, ":shat_rotvel")) fix_read_mul_shf(b, &s->rotvel);
}

// A random orientation from three random angles.
static void random_orientation(sMatrix *m) {
  const sAngles a{game_random16(), game_random16(), game_random16()};
  fix_mat_from_angles(m, &a);
}

static void read_piece_keys(uint32_t id, sParamBlock *b) {
  sObstacleData *d = obstacle_data(id);
  // Mesh pieces take priority: when both keys are present, only :shatter3d is read.
  const bool meshes = key(b, ":shatter3d");
  const bool sprites = !meshes && key(b, ":shatter3dvfp");
  if (!meshes && !sprites) return;
  char texture[PARAM_TEXT_MAX] = "";
  int32_t sprite_size = 0;
  // Sprite pieces read the texture name and one size, used as both width and height, before the
  // count.
  if (sprites) {
    param_read_word(b, texture);
    sprite_size = next_int(b);
  }
  // The fallback -1 makes a missing count look negative, so no record is made; a count of 0 still
  // makes an empty record.
  const int32_t count = next_int(b, -1);
  if (count < 0) return;  // no count, or a negative one: no pieces
  // Counts above PIECES_MAX are cut to it.
  const int32_t n = count > PIECES_MAX ? PIECES_MAX : count;
  auto *fx = static_cast<sPieceFx *>(pool_alloc_zeroed(sizeof(sPieceFx)));
  if (!fx) return;
  d->pieces = fx;
  fx->count = static_cast<int16_t>(n);
  // The array size is rounded to a power of two and stored, because obstacle_free_effects must
  // give pool_free the same size.
  fx->pieces_size = obstacle_pow2(n * static_cast<int32_t>(sizeof(sPiece)));
  fx->pieces = static_cast<sPiece *>(pool_alloc_zeroed(static_cast<size_t>(fx->pieces_size)));
  // A failed array allocation leaves the record with count 0, so every loop over the pieces is
  // skipped.
  if (!fx->pieces) fx->count = 0;
  fx->gravity = 4096;
  fx->friction = 2048;
  const sBaseData &base = d->gen.kv.world.base;
  if (sprites) {
    fx->flags |= PIECES_SPRITES;
    fx->sprite = static_cast<sSprite *>(pool_alloc_zeroed(sizeof(sSprite)));
    if (fx->sprite) {
      *fx->sprite = {};
      fx->sprite->texture = load_texture(texture, TEX_LEVEL);
      // Kind -1 draws opaque, as the animation below does. The texture coordinates 0 to 31 span a
      // 32-texel square, and red, green and blue are each 127.
      fx->sprite->kind = -1;
      fx->sprite->width = fx->sprite->height = sprite_size;
      fx->sprite->u_right = fx->sprite->v_bottom = 31;
      fx->sprite->red = fx->sprite->green = fx->sprite->blue = 127;
    }
  }
  // For each piece the text gives, in order, a shape name (mesh pieces only), then kick and spin.
  // A missing shape leaves mesh null, so that piece is not drawn and lands at track_y.
  for (int32_t i = 0; i < fx->count; i++) {
    sPiece &p = fx->pieces[i];
    if (meshes) {
      char shape[PARAM_TEXT_MAX];
      if (param_read_word(b, shape)) p.mesh = load_shape_mesh(shape, nullptr);
    }
    p.kick = static_cast<int16_t>(next_int(b));
    p.spin = static_cast<int16_t>(next_int(b));
    p.position = {base.x, base.y, base.z};
    p.last_pitch = -1;
    // Sprite pieces turn only about y, so they get a random facing and a y spin. Mesh pieces get a
    // random orientation and spin on all three axes, each in -128..127.
    if (sprites) {
      p.sprite_angle = game_random16();
      p.spin_y = rnd_range(-128, 127);
    } else {
      random_orientation(&p.orientation);
      p.spin_x = rnd_range(-128, 127), p.spin_y = rnd_range(-128, 127), p.spin_z = rnd_range(-128, 127);
    }
  }
  if (key(b, ":still_fall")) fx->flags |= PIECES_STILL_FALL;
  if (key(b, ":bang")) fx->flags |= PIECES_BANG;
  if (key(b, ":slower_explode")) fx->flags |= PIECES_SLOWER;
  if (key(b, ":kick")) fx->flags |= PIECES_KICK;
  // The animation reads two words, texture and blend mode, then five numbers: sheet size, cell
  // size, start size, loops wanted and growth.
  if (key(b, ":anim")) {
    char tex[PARAM_TEXT_MAX] = "", mode[PARAM_TEXT_MAX] = "";
    param_read_word(b, tex);
    param_read_word(b, mode);
    auto *a = static_cast<sAnimSprite *>(pool_alloc_zeroed(sizeof(sAnimSprite)));
    if (a) {
      a->sheet_size = static_cast<int16_t>(next_int(b));
      a->cell_size = static_cast<int16_t>(next_int(b));
      a->start_size = next_int(b);
      a->loops_wanted = static_cast<int16_t>(next_int(b));
      a->growth = static_cast<int16_t>(next_int(b));
      a->sprite.texture = load_texture(tex, TEX_INGAME);
      // Other mode words draw opaque, as "NONE" does.
      a->sprite.kind = std::strcmp(mode, "SUB") == 0 ? 0 : std::strcmp(mode, "ADD") == 0 ? 1 : -1;
      a->sprite.x = base.x, a->sprite.y = base.y, a->sprite.z = base.z;
      // The zeroed record puts the first cell at the sheet's top left.
      a->sprite.u_right = a->sprite.v_bottom = static_cast<uint8_t>(a->cell_size);
      a->sprite.red = a->sprite.green = a->sprite.blue = 255;
      fx->anim = a;
    }
  }
  // Each piece takes three float offsets from the object's base in world units, replacing its
  // earlier position. Pieces at height 0 stand and are set up to tip; the rest take the object's
  // orientation and no spin.
  if (key(b, ":zelths")) {
    fx->flags |= PIECES_ZELTHS;
    for (int32_t i = 0; i < fx->count; i++) {
      sPiece &p = fx->pieces[i];
      const int32_t ox = float_units(next_float(b)), oy = float_units(next_float(b)),
                    oz = float_units(next_float(b));
      p.position = vec_wrap_add(base, sVector{ox, oy, oz});
      p.velocity = {0, 0, 0};
      p.spin_y = p.spin_z = 0;
      p.last_pitch = -1;
      if (oy == 0) {
        p.flags |= PIECE_STANDING;
        // A standing piece is turned by 32760 minus the heading of its offset. Its spin_x of 8000
        // rotates it about x while it tips in obstacle_pieces_step.
        const sAngles a{0, 32760 - fix_atan2(ox, oz), 0};
        fix_mat_from_angles(&p.orientation, &a);
        p.spin_x = 8000;
      } else {
        p.orientation = d->gen.kv.world.matrix;
        p.spin_x = 0;
      }
    }
  }
  if (key(b, ":shat3d_grav")) param_read_int(b, &fx->gravity);
  if (key(b, ":shat3d_offset")) {
    const int32_t x = next_int(b), y = next_int(b), z = next_int(b);
    // The offset is given in whole units and shifted left by 10, so 2 becomes 2048.
    fx->offset = {wrap::shl(x, 10), wrap::shl(y, 10), wrap::shl(z, 10)};
  }
  if (key(b, ":shat3d_fric")) param_read_int(b, &fx->friction);
  if (key(b, ":bounce_dir")) {
    // Degrees become angle units at 182 per degree, then wrap into -32759..32760. For example, 90
    // gives 16380, and 270 gives 49140, which wraps to -16380.
    int32_t a = wrap::mul(next_int(b), 182);
    a = w32(((int64_t{a} + 32759) % 65520 + 65520) % 65520 - 32759);
    fx->bounce_dir = a;
    fx->flags |= PIECES_BOUNCE_DIR;
  }
  // The landing height comes from :track_height when given. Otherwise it is the ground height at
  // the base, or the base's own y where there is no ground.
  int32_t h = 0;
  if (key(b, ":track_height") && param_read_int(b, &h)) {
    fx->track_y = h;
  } else {
    const int32_t g = ground_height(base.x, base.z);
    fx->track_y = g == GROUND_NONE ? base.y : g;
  }
}

void obstacle_read_break_keys(uint32_t id, sParamBlock *block) {
  // Both effects may be set up for one object; each reader returns early when its own keys are
  // absent.
  if (!obstacle_data(id) || !block) return;
  read_shatter_keys(id, block);
  read_piece_keys(id, block);
}

// ---- pieces -------------------------------------------------------------------------------------

static sVector velocity_of(uint32_t id) {
  // A zero id, or an object without world data, counts as a hitter that does not move.
  const sKvWorldData *k = id ? kvworld_data(id) : nullptr;
  return k ? k->velocity : sVector{0, 0, 0};
}

static void turn(sVector *v, int32_t pitch, int32_t heading) {
  fix_rotate_x(v, v, pitch);
  fix_rotate_y(v, v, heading);
}

// Works only once, because PIECES_BROKEN blocks later hits. It sets every piece flying from a base
// velocity, optionally blasts nearby tanks, starts the animation and moves the object to the
// special draw list.
int obstacle_hit(uint32_t id, intptr_t hitter_arg, intptr_t) {
  sObstacleData *d = obstacle_data(id);
  if (!d || !d->pieces || (d->pieces->flags & PIECES_BROKEN)) return 0;
  sPieceFx *fx = d->pieces;
  const uint32_t hitter = static_cast<uint32_t>(hitter_arg);
  const sBaseData &base = d->gen.kv.world.base;
  const sVector at{base.x, base.y, base.z};
  fx->done_count = 0;
  fx->flags |= PIECES_BROKEN | PIECES_VISIBLE;
  const sVector hv = velocity_of(hitter);
  sVector v0{0, 0, 0};
  // The base velocity depends on the flags. With bounce_dir it is the hitter's speed over 64 along
  // z, turned to bounce_dir. With :bang it is zero, since those pieces get random velocities.
  // Otherwise it is the hitter's velocity over 64.
  if (fx->flags & PIECES_BOUNCE_DIR) {
    v0 = {0, 0, approx_len(hv) >> 6};
    fix_rotate_y(&v0, &v0, fx->bounce_dir);
  } else if (!(fx->flags & PIECES_BANG)) {
    v0 = {wrap::shr_trunc(hv.x, 6), wrap::shr_trunc(hv.y, 6), wrap::shr_trunc(hv.z, 6)};
  }
  if (fx->flags & PIECES_KICK) {
    // Every race tank for which fix_in_box_xz with 20480 holds, and whose shield strength is 0 or
    // less, gets MSG_BLAST from the obstacle's place. The explosion sound plays once, whatever the
    // number of tanks.
    for (uint32_t t : race_tanks) {
      const sTank *tank = t ? tank_data(t) : nullptr;
      if (!tank) continue;
      const sVector tp{tank->kv.world.base.x, tank->kv.world.base.y, tank->kv.world.base.z};
      if (fix_in_box_xz(&tp, &at, 20480) && tank->shield_strength <= 0)
        msg_send2(t, MSG_BLAST, msg_arg(&at), 4);
    }
    gsound_play_explosion(&at);
  }
  // The animation starts at the base plus the offset, with a random angle and the start size.
  // PIECES_ANIM keeps the object alive until its loops end.
  if (sAnimSprite *a = fx->anim) {
    vec_put(a->sprite, vec_wrap_add(base, fx->offset));
    a->sprite.angle = static_cast<uint16_t>(game_random16());
    a->sprite.width = a->sprite.height = a->start_size;
    a->time = a->loops_done = 0;
    fx->flags |= PIECES_ANIM;
  }
  for (int i = 0; i < fx->count; i++) {
    sPiece &p = fx->pieces[i];
    if (fx->flags & PIECES_BANG) {
      // Bang pieces get random velocities within about ±4096 across and rnd(8192) upward.
      // :slower_explode halves the sideways parts and keeps three quarters of the upward one.
      p.velocity = {rnd_range(-4096, 4095), rnd(8192), rnd_range(-4096, 4095)};
      if (fx->flags & PIECES_SLOWER) p.velocity = {p.velocity.x / 2, p.velocity.y * 3 / 4, p.velocity.z / 2};
    } else if (!(fx->flags & PIECES_ZELTHS)) {
      // The kick share is v0 * kick >> 7, so kick 128 passes the full base velocity and 64 passes
      // half. The result is then turned by a random pitch and heading, over a wider range with
      // bounce_dir.
      p.velocity = {mul_sar(v0.x, p.kick, 7), mul_sar(v0.y, p.kick, 7), mul_sar(v0.z, p.kick, 7)};
      if (fx->flags & PIECES_BOUNCE_DIR)
        turn(&p.velocity, rnd_range(4096, 20479), rnd_range(-16384, 16383));
      else
        turn(&p.velocity, rnd(4096), rnd_range(-8192, 8191));
    }
    // Pieces placed by :zelths keep their positions and spins. The others jump one velocity step
    // plus the offset and gain spin of (spin + rnd(128)) * speed >> 6 with a random sign, on y for
    // sprites or on one random axis for meshes.
    if (!(fx->flags & PIECES_ZELTHS)) {
      p.position = vec_wrap_add(vec_wrap_add(p.position, p.velocity), fx->offset);
      const int32_t g = mul_sar(p.spin + rnd(128), approx_len(p.velocity), 6);
      const int32_t sg = (rnd(2) ? g : wrap::neg(g));
      if (fx->flags & PIECES_SPRITES) {
        p.spin_y = wrap::add(p.spin_y, sg);
      } else {
        const int axis = rnd(3);
        int32_t &spin = axis == 0 ? p.spin_x : axis == 1 ? p.spin_y : p.spin_z;
        spin = wrap::add(spin, sg);
      }
    }
    // Every piece flies, standing ones too; they start tipping only once they drop below their
    // landing height.
    p.flags |= PIECE_FLYING;
  }
  // The object leaves the standard draw list and enters the special one, unless it is already
  // there.
  if (standard_draw_list) list_remove(id, standard_draw_list);
  if (special_draw_list && !list_contains(id, special_draw_list)) list_insert_before(id, special_draw_list);
  return 0;
}

// One animation step of the sheet; 1 when the wanted loops are done.
static bool anim_step(sAnimSprite *a, int32_t step) {
  // The time accumulates frame steps, and each time it passes 60 the sprite moves one cell: along
  // the row, then down a row, then back to the first cell while counting a loop. With sheet 128
  // and cell 32 the limit is 95, so u_left runs 0, 32, 64, 96 before the next row.
  a->time = static_cast<int16_t>(a->time + step);
  if (a->time > 60) {
    a->time = 0;
    sSprite &s = a->sprite;
    const int32_t cell = a->cell_size, limit = a->sheet_size - cell - 1;
    if (s.u_left < limit) {
      s.u_left = static_cast<uint8_t>(s.u_left + cell), s.u_right = static_cast<uint8_t>(s.u_right + cell);
    } else if (s.v_top < limit) {
      s.u_left = 0, s.u_right = static_cast<uint8_t>(cell - 1);
      s.v_top = static_cast<uint8_t>(s.v_top + cell), s.v_bottom = static_cast<uint8_t>(s.v_bottom + cell);
    } else {
      s.u_left = s.v_top = 0;
      s.u_right = s.v_bottom = static_cast<uint8_t>(cell - 1);
      a->loops_done++;
    }
  }
  // The test is exact equality, so loops_wanted 0 ends the animation at the first call, since
  // loops_done starts at 0.
  return a->loops_done == a->loops_wanted;
}

// Runs one frame of the pieces. Flying pieces fall, grounded ones slide to a stop, and pieces that
// land bounce, settle or start to tip. The object is killed once every piece rests and the
// animation has ended.
int obstacle_pieces_step(uint32_t id, intptr_t, intptr_t) {
  sObstacleData *d = obstacle_data(id);
  if (!d || !d->pieces) return 0;
  sPieceFx *fx = d->pieces;
  const int32_t t = dt();
  // The ground friction step is friction scaled by the frame time through mul_trunc with shift 8.
  // Grounded pieces move their x and z speeds and their spins toward zero by this amount.
  const int32_t c = mul_trunc(fx->friction, t, 8);
  for (int i = 0; i < fx->count; i++) {
    sPiece &p = fx->pieces[i];
    if (p.flags & PIECE_AT_REST) continue;
    const bool flying = p.flags & PIECE_FLYING, tipping = p.flags & PIECE_TIPPING;
    if (flying) {
      p.velocity.y = wrap::sub(p.velocity.y, mul_trunc(fx->gravity, t, 8));
    } else if (!tipping) {
      p.velocity.x = wrap::toward_zero(p.velocity.x, c), p.velocity.z = wrap::toward_zero(p.velocity.z, c);
      p.spin_x = wrap::toward_zero(p.spin_x, c), p.spin_y = wrap::toward_zero(p.spin_y, c),
      p.spin_z = wrap::toward_zero(p.spin_z, c);
    }
    vec_wrap_move(p.position, vec_mul_trunc(p.velocity, t, 8));
    int32_t landing;
    if (fx->flags & PIECES_SPRITES) {
      p.sprite_angle = wrap::add(p.sprite_angle, mul_trunc(p.spin_y, t, 8));
      // The landing height raises track_y by the sprite width, or by eight times the mesh radius,
      // so a piece stops with its extent above the ground.
      landing = wrap::add(fx->track_y, fx->sprite ? fx->sprite->width : 0);
    } else {
      fix_mat_rotate_x(&p.orientation, mul_trunc(p.spin_x, t, 8));
      fix_mat_rotate_y(&p.orientation, mul_trunc(p.spin_y, t, 8));
      fix_mat_rotate_z(&p.orientation, mul_trunc(p.spin_z, t, 8));
      landing = wrap::add(fx->track_y, p.mesh ? p.mesh->radius * 8 : 0);
    }
    // Below the landing height, a standing piece stops and starts tipping. Any other piece is put
    // back on the landing height. It settles when |vy| is at most 2049; otherwise it bounces
    // upward at half its vertical speed, with new random spins and a heading turn of up to 2048.
    if ((p.flags & PIECE_FLYING) && p.position.y < landing) {
      if (p.flags & PIECE_STANDING) {
        p.velocity = {0, 0, 0};
        p.flags = (p.flags & ~PIECE_FLYING) | PIECE_TIPPING;
      } else {
        p.position.y = landing;
        if (wrap::abs(p.velocity.y) <= 2049) {
          p.flags &= ~PIECE_FLYING;
          p.velocity.y = 0;
        } else {
          p.velocity.y = wrap::abs(p.velocity.y) / 2;
          p.spin_x = rnd_range(-4096, 4095), p.spin_y = rnd_range(-4096, 4095),
          p.spin_z = rnd_range(-4096, 4095);
          fix_rotate_y(&p.velocity, &p.velocity, rnd_range(-2048, 2047));
        }
      }
    }
    // The pitch is taken from the orientation's last row. Once it drops below the previous frame's
    // value, the piece is laid flat and counted as done. A last_pitch of -1 marks the first
    // sample.
    if (p.flags & PIECE_TIPPING) {
      const int32_t *m = p.orientation.m;
      const int32_t pitch = fix_atan2(m[7], fix_dist_2d(m[6], m[8]));
      if (p.last_pitch != -1 && pitch < p.last_pitch) {
        p.flags = (p.flags & ~PIECE_TIPPING) | PIECE_AT_REST;
        fx->done_count++;
        // Flat on its face, turned to minus the heading of its z axis.
        const sAngles flat{-16380, -fix_atan2(-m[6], m[8]), 0};
        fix_mat_from_angles(&p.orientation, &flat);
      } else {
        p.last_pitch = pitch;
      }
    } else if (!(p.flags & PIECE_FLYING)) {
      // A grounded piece rests once its approximate speed is 1024 or less. Otherwise, on the one
      // frame in four that matches id & 3, it has a one-in-three chance to hop again with fresh
      // spins.
      if (approx_len(p.velocity) <= 1024) {
        p.flags |= PIECE_AT_REST;
        fx->done_count++;
      } else if (clock_frame_mod4 == static_cast<int32_t>(id & 3) && rnd(3) == 0) {
        p.spin_x = rnd_range(-4096, 4095), p.spin_y = rnd_range(-4096, 4095),
        p.spin_z = rnd_range(-4096, 4095);
        turn(&p.velocity, -rnd(8192), rnd_range(-2048, 2047));  // pitch 0..-8191
        p.flags |= PIECE_FLYING;
      }
    }
  }
  // While the animation runs, its sprite grows each frame by growth scaled by the frame time with
  // shift 7.
  if ((fx->flags & PIECES_ANIM) && fx->anim) {
    sAnimSprite *a = fx->anim;
    if (anim_step(a, t)) {
      fx->flags &= ~PIECES_ANIM;
    } else {
      const int32_t g = mul_trunc(a->growth, t, 7);
      a->sprite.width = wrap::add(a->sprite.width, g), a->sprite.height = wrap::add(a->sprite.height, g);
    }
  }
  // Resting pieces are skipped, so each piece is counted once, and the kill comes only when all
  // pieces rest and no animation remains. With count 0, only the animation holds the kill back.
  if (fx->done_count >= fx->count && !(fx->flags & PIECES_ANIM)) msg_send(id, MSG_KILL);
  return 0;
}

// Draws nothing until a hit sets PIECES_VISIBLE. Sprite pieces share one sSprite, which is moved
// to each piece's position and angle just before it is drawn; mesh pieces take the object's draw
// distance. With :still_fall the object's own mesh is drawn as well.
int obstacle_draw_pieces(uint32_t id) {
  sObstacleData *d = obstacle_data(id);
  if (!d || !d->pieces || !(d->pieces->flags & PIECES_VISIBLE)) return 0;
  sPieceFx *fx = d->pieces;
  for (int i = 0; i < fx->count; i++) {
    sPiece &p = fx->pieces[i];
    if (p.flags & PIECE_AT_REST) continue;
    if (fx->flags & PIECES_SPRITES) {
      if (!fx->sprite) continue;
      fx->sprite->x = p.position.x, fx->sprite->y = p.position.y, fx->sprite->z = p.position.z;
      fx->sprite->angle = static_cast<uint16_t>(p.sprite_angle);
      draw_sprite3d(fx->sprite);
    } else if (p.mesh) {
      p.mesh->far_distance = static_cast<uint16_t>(d->gen.kv.world.draw_distance);
      draw_mesh(p.mesh, &p.position, &p.orientation);
    }
  }
  if ((fx->flags & PIECES_ANIM) && fx->anim) draw_sprite3d(&fx->anim->sprite);
  if (fx->flags & PIECES_STILL_FALL) obstacle_draw_mesh(id);
  return 1;
}

// ---- fragments ----------------------------------------------------------------------------------

static bool shares_vertex(const sMeshFace &a, const sMeshFace &b) {
  // True when the two faces have any vertex index in common; obstacle_shatter uses this to find
  // faces that move as a pair.
  for (uint8_t u : a.vertex)
    for (uint8_t v : b.vertex)
      if (u == v) return true;
  return false;
}

// Ignored while fragments fly. Loads the fragment mesh copy and gives each face a random flight,
// scaled by the hitter's speed, plus a push along its velocity. It then pairs neighbouring faces,
// shows the copy as the object's mesh and takes the object out of the obstacle grid.
int obstacle_shatter(uint32_t id, intptr_t hitter_arg, intptr_t) {
  sObstacleData *d = obstacle_data(id);
  if (!d || !d->shatter || d->shatter->running) return 0;
  sShatterFx *s = d->shatter;
  const uint32_t hitter = static_cast<uint32_t>(hitter_arg);
  sVector hv = velocity_of(hitter);
  // The hitter's velocity, divided by 64, passes through fix_mat_tmul_vec with the object's
  // matrix; its length sets the spread below.
  hv = {hv.x >> 6, hv.y >> 6, hv.z >> 6};
  fix_mat_tmul_vec(&hv, &hv, &d->gen.kv.world.matrix);
  const int32_t speed = approx_len(hv);
  // Without keep_shape, every shatter discards the previous copy, whose vertices the last flight
  // moved, and loads a fresh one. With keep_shape the copy is loaded once, MSG_KEEP_SHAPE is sent,
  // and later shatters reuse it.
  if (!s->loaded) {
    if (s->mesh) {
      if (d->gen.kv.world.mesh == s->mesh) d->gen.kv.world.mesh = nullptr;
      free_shape_mesh(s->mesh, s->mesh_size);
      s->mesh = nullptr;
    }
    s->mesh = obstacle_copy_mesh(s->mesh_name, &s->mesh_size);
    if (!s->mesh) return 0;  // no fragment mesh: the obstacle stays whole
    const int32_t size = obstacle_pow2(s->mesh->face_count * static_cast<int32_t>(sizeof(sFragment)));
    // The fragment array is remade only when the power-of-two size for this copy differs from the
    // stored one.
    if (s->fragments && size != s->fragments_size) {
      pool_free(s->fragments, static_cast<size_t>(s->fragments_size));
      s->fragments = nullptr;
    }
    if (!s->fragments) s->fragments = static_cast<sFragment *>(pool_alloc_zeroed(static_cast<size_t>(size)));
    s->fragments_size = size;
    if (!s->fragments) return 0;
    s->face_count = s->mesh->face_count;
    if (s->keep_shape) {
      msg_send(id, MSG_KEEP_SHAPE);
      s->loaded = 1;
    }
  }
  const sVector push{scale(hv.x, s->push), scale(hv.y, s->push), scale(hv.z, s->push)};
  // The spread h is speed >> 6, or 100 without a hitter. Each velocity axis gets h *
  // (game_random16() - 32767) scaled by vel. Each spin gets 20000 plus rnd(32768) with a random
  // sign, times h, scaled by rotvel; for example, h 100 and 20000 at the default {1, 16} give 30.
  const int32_t h = hitter ? speed >> 6 : 100;
  const sBaseData &base = d->gen.kv.world.base;
  const int32_t g = ground_height(base.x, base.z);
  s->ground_y = g == GROUND_NONE ? base.y : g;
  const bool powerup = object_is_a(id, class_find("Powerup"));
  for (int i = 0; i < s->face_count; i++) {
    sFragment &f = s->fragments[i];
    auto rv = [&] { return mul_sar(int64_t{h} * (game_random16() - 32767), s->vel.mul, s->vel.shf); };
    auto rs = [&] {
      const int32_t v = 20000 + rnd(32768);
      return mul_sar(int64_t{h} * (rnd(2) ? v : -v), s->rotvel.mul, s->rotvel.shf);
    };
    f.vx = wrap::add(rv(), push.x), f.vy = wrap::add(rv(), push.y), f.vz = wrap::add(rv(), push.z);
    f.spin_x = rs(), f.spin_y = rs(), f.spin_z = rs();
    // Lifetimes are rnd(1024) plus 1500 for Powerup objects, or plus 2000 otherwise; each fragment
    // starts unpaired.
    f.lifetime = rnd(1024) + (powerup ? 1500 : 2000);
    f.extra_vertex = -1;
    f.pair_role = 2;
  }
  sMeshFace *faces = shape_faces(s->mesh);
  // Consecutive faces that share a vertex become a pair. Each step, the first also moves the last
  // vertex of the second that it lacks, and the second is skipped, so the two fly as one quad.
  // Every face the walk reaches is made double-sided.
  for (int i = 0; i < s->face_count - 1;) {
    faces[i].flags |= FACE_DOUBLE_SIDED;
    faces[i + 1].flags |= FACE_DOUBLE_SIDED;
    if (shares_vertex(faces[i], faces[i + 1])) {
      s->fragments[i].pair_role = 0;
      s->fragments[i + 1].pair_role = 1;
      for (uint8_t v : faces[i + 1].vertex)
        if (v != faces[i].vertex[0] && v != faces[i].vertex[1] && v != faces[i].vertex[2])
          s->fragments[i + 1].extra_vertex = v;
      i += 2;
    } else {
      i++;
    }
  }
  // From here the object draws the fragment mesh. Removing it from the grid, with grid_cell set to
  // -1, keeps grid lookups from finding it while it flies.
  d->gen.kv.world.mesh = s->mesh;
  s->mesh->radius = 5120;
  s->done_count = 0;
  s->running = 1;
  obstacle_grid_remove(d->grid_cell, id);
  d->grid_cell = -1;
  return 0;
}

// Rotates the vertex about the centre by the three angles (y, then x, then z).
static void spin_vertex(sMeshVertex &v, const int32_t c[3], int32_t ax, int32_t ay, int32_t az) {
  sVector p{v.x - c[0], v.y - c[1], v.z - c[2]};
  auto rot = [](int32_t &a, int32_t &b, int32_t angle) {
    const int32_t s = fix_sin(angle), k = fix_cos(angle);
    const int32_t na = w32((int64_t{a} * k - int64_t{b} * s) >> 12);
    const int32_t nb = w32((int64_t{a} * s + int64_t{b} * k) >> 12);
    a = na, b = nb;
  };
  rot(p.z, p.x, ay);
  rot(p.y, p.z, ax);
  rot(p.x, p.y, az);
  v.x = static_cast<int16_t>(p.x + c[0]), v.y = static_cast<int16_t>(p.y + c[1]),
  v.z = static_cast<int16_t>(p.z + c[2]);
}

// Moves each live fragment one frame: gravity, a bounce when its lowest vertex is at or below the
// ground while falling, then a shift and spin of its vertices about its centre. When all faces are
// done, it ends the effect.
int obstacle_fragments_step(uint32_t id, intptr_t, intptr_t) {
  sObstacleData *d = obstacle_data(id);
  if (!d || !d->shatter || !d->shatter->running || !d->shatter->mesh) return 0;
  sShatterFx *s = d->shatter;
  const int32_t t = dt();
  sMeshFace *faces = shape_faces(s->mesh);
  sMeshVertex *verts = shape_vertices(s->mesh);
  int16_t *centre[3] = {shape_centres(s->mesh, 0), shape_centres(s->mesh, 1), shape_centres(s->mesh, 2)};
  const int32_t oy = d->gen.kv.world.base.y;
  for (int i = 0; i < s->face_count; i++) {
    sFragment &f = s->fragments[i];
    // Second faces of pairs move with their first, and expired faces have already been counted.
    if (f.pair_role == 1 || f.lifetime <= 0) continue;
    sMeshFace &face = faces[i];
    f.lifetime -= t;
    if (f.lifetime > 0) {
      // Gravity is taken off once per call without scaling by the frame time, whereas the movement
      // below is scaled by it.
      f.vy = wrap::sub(f.vy, s->gravity);
      int32_t low = verts[face.vertex[0]].y;
      for (uint8_t v : face.vertex) low = std::min<int32_t>(low, verts[v].y);
      // Mesh y times 8, plus the object's y, gives the world height compared with ground_y. With
      // the default bounce {500, 10}, vy -1000 becomes about +488, and friction {800, 10} keeps
      // about 78 % of x and z.
      if (wrap::add(low * 8, oy) <= s->ground_y && f.vy < 0) {
        f.vx = scale(f.vx, s->friction), f.vz = scale(f.vz, s->friction);
        f.vy = wrap::neg(scale(f.vy, s->bounce));
        f.spin_x = wrap::neg(scale(f.spin_x, s->bounce));
        f.spin_y = scale(f.spin_y, s->friction);
        f.spin_z = wrap::neg(scale(f.spin_z, s->bounce));
      }
      // The movement is velocity times the frame time shifted right by 11, added to the int16 mesh
      // coordinates.
      const int32_t dx = mul_sar(f.vx, t, 11), dy = mul_sar(f.vy, t, 11), dz = mul_sar(f.vz, t, 11);
      int32_t c[3];
      // The mesh's per-face centre arrays are used when all three exist; otherwise the centre is
      // the average of the face's three vertices.
      if (centre[0] && centre[1] && centre[2]) {
        c[0] = centre[0][i], c[1] = centre[1][i], c[2] = centre[2][i];
      } else {
        c[0] = c[1] = c[2] = 0;
        for (uint8_t v : face.vertex) c[0] += verts[v].x, c[1] += verts[v].y, c[2] += verts[v].z;
        c[0] /= 3, c[1] /= 3, c[2] /= 3;
      }
      // Each angle is the spin times the frame time, cut to 16 bits.
      const int32_t ax = w32(int64_t{f.spin_x} * t) & 0xFFFF, ay = w32(int64_t{f.spin_y} * t) & 0xFFFF,
                    az = w32(int64_t{f.spin_z} * t) & 0xFFFF;
      auto move = [&](int vi) {
        sMeshVertex &v = verts[vi];
        v.x = static_cast<int16_t>(v.x + dx), v.y = static_cast<int16_t>(v.y + dy),
        v.z = static_cast<int16_t>(v.z + dz);
        spin_vertex(v, c, ax, ay, az);
      };
      for (uint8_t v : face.vertex) move(v);
      // The first face of a pair also moves the second face's extra vertex, so the pair stays
      // joined as one piece.
      if (f.pair_role == 0 && i + 1 < s->face_count && s->fragments[i + 1].extra_vertex >= 0)
        move(s->fragments[i + 1].extra_vertex);
      // The stored centre moves with the fragment, so later frames spin it about its new place.
      if (centre[0] && centre[1] && centre[2]) {
        centre[0][i] = static_cast<int16_t>(centre[0][i] + dx);
        centre[1][i] = static_cast<int16_t>(centre[1][i] + dy);
        centre[2][i] = static_cast<int16_t>(centre[2][i] + dz);
      }
    } else {
      // An expired face is hidden and counted. The first face of a pair also hides and counts its
      // partner, which the loop never visits.
      s->done_count++;
      face.flags |= FACE_HIDDEN;
      if (f.pair_role == 0 && i + 1 < s->face_count) {
        s->done_count++;
        faces[i + 1].flags |= FACE_HIDDEN;
      }
    }
  }
  // Once every face is counted, the effect stops and the object draws no mesh. Championship and
  // single-race games then kill the object; other modes send MSG_SHATTER_END.
  if (s->done_count >= s->face_count) {
    s->running = 0;
    d->gen.kv.world.mesh = nullptr;
    if (game_mode == GAME_MODE_CHAMPIONSHIP || game_mode == GAME_MODE_SINGLE_RACE)
      msg_send(id, MSG_KILL);
    else
      msg_send(id, MSG_SHATTER_END);
  }
  return 0;
}
