// Shells: firing, flight, the sweep against the tanks, impact, deflection, the trail, the flash,
// drawing and the network record.
#include "tanks/weapons/shell.h"

#include <algorithm>
#include <cstring>

#include "core/base/fatal.h"
#include "core/base/wrap.h"
#include "core/clock.h"
#include "frontend/net/net.h"
#include "frontend/net/net_session.h"
#include "game/camera.h"
#include "game/classes.h"
#include "game/gsound.h"
#include "game/level.h"
#include "game/mainloop.h"
#include "game/options.h"
#include "game/race.h"
#include "game/session.h"
#include "game/trackobj/bckgrdob.h"
#include "game/trackobj/obstacle.h"
#include "game/trackobj/storm.h"
#include "graphics/gfx.h"
#include "graphics/ground.h"
#include "graphics/mesh.h"
#include "graphics/render.h"
#include "graphics/shape.h"
#include "graphics/texture.h"
#include "tanks/obparams.h"
#include "tanks/tank_local.h"
#include "tanks/weapons/explode.h"
#include "tanks/weapons/ufo.h"
#include "tanks/weapons/weapons_local.h"

using weapons::live_tank;
using weapons::step;
using weapons::vec_step;

// ---- shell state ---------------------------------------------------------------------------------
sClass *shell_class = nullptr;
// Indexed by shell kind: the texture of the flying shell's glow and the texture of its trail
// puffs. register_shell_class sets them to null and project_load_textures fills them at course
// load.
sTexture *shell_glow_textures[SHELL_KINDS];
sTexture *shell_puff_textures[SHELL_KINDS];
sTexture *shell_explosion_texture = nullptr;
sTexture *shell_smoke_texture = nullptr;
// One sprite shared by every homing missile. homer_pulse animates it once per frame, and
// shell_draw copies it for each missile before positioning it.
sSprite homer_glow;
sSprite conc_glow;
// The sideways aim offset that seek adds in the missile's frame. Each homer fired sets it to a
// value of magnitude at least 500, and the last homer fired sets it for all of them.
int32_t homer_aim_offset = 0;

namespace {

// Shell's parent class. It has the KvWorld instance size, and shell_kill passes MSG_KILL up to it
// first.
sClass *project_class = nullptr;

// shell_finish sets this flag so that shell_tick ignores the shell between MSG_KILL and its
// deletion.
constexpr int32_t SHELL_GONE = 0x80;  // sent MSG_KILL; waits for its deletion

// Per-kind trail tables, each indexed by s->kind. PUFF_RANGE and PUFF_DRIFT are used as moduli, so
// no entry may be zero. PUFF_FADE is the drop per 30 ms step.
constexpr int32_t PUFF_RANGE[SHELL_KINDS] = {128, 50, 30, 128, 50, 128};
constexpr int32_t PUFF_SIZE[SHELL_KINDS] = {250, 400, 300, 100, 1000, 560};
constexpr int32_t PUFF_DRIFT[SHELL_KINDS] = {4, 8, 3, 1, 2, 1};
constexpr int32_t PUFF_SPEED[SHELL_KINDS] = {2, 6, 2, 2, 3, 2};
constexpr int32_t PUFF_FADE[SHELL_KINDS] = {10, 5, 1, 10, 5, 8};
// A ring of values cycled as the source of puff colour, drift and spin. All shells share it, and
// project_load_textures rewinds it, so each course repeats the same sequence.
constexpr int32_t PUFF_RING[11] = {48074, 62583, 14493, 46770, 58722, 10100,
                                   51972, 35184, 42635, 8767,  23456};
// Position in PUFF_RING; it always stays in 0..10.
int puff_ring_index = 0;

// Rates passed to step with the frame time: the glow turn of normal and warp shells, and the
// homer's visual roll.
constexpr int32_t GLOW_SPIN = 9318;
constexpr int32_t HOMER_ROLL = 16773;

// The shared pulse of the homing missiles' glow.
int32_t homer_pulse_frame = -1;
// Pulse state. The size bounces between 300 and 500 and the alpha between 0 and 80, each reversing
// direction at its limits.
int32_t homer_glow_size = 300, homer_glow_dir = 1;
int32_t homer_glow_alpha = 0, homer_glow_alpha_dir = 1;

// Returns the current ring value and then advances with wrap-around. At index 10 it returns 23456
// and the index becomes 0.
int32_t next_ring_value() {
  const int32_t v = PUFF_RING[puff_ring_index];
  puff_ring_index = (puff_ring_index + 1) % 11;
  return v;
}

// Shell position as a vector, read from and written to the world base.
sVector position_of(const sShellData *s) {
  return sVector{s->kv.world.base.x, s->kv.world.base.y, s->kv.world.base.z};
}

void set_position(sShellData *s, const sVector &p) {
  s->kv.world.base.x = p.x, s->kv.world.base.y = p.y, s->kv.world.base.z = p.z;
}

// Shakes a camera only for player tanks in viewport 0 or 1 that have a camera. AI tanks and null
// pointers are ignored.
void shake_player(const sTank *t, int32_t ms, int32_t amount) {
  if (t && t->is_player && t->player_index < 2 && viewport_cameras[t->player_index])
    camera_start_shake(viewport_cameras[t->player_index], ms, amount);
}

// The turn of a flying homing missile or warp shell toward its target, at most max_steer.
void seek(sShellData *s, sMatrix *m, int32_t aim) {
  // Steering stops once the target is not live or the shell's age reaches seek_time.
  sTank *t = live_tank(s->target);
  if (!t || s->age >= homer_params.seek_time) return;
  sVector d{wrap::sub(t->kv.world.base.x, s->kv.world.base.x), 0,
            wrap::sub(t->kv.world.base.z, s->kv.world.base.z)};
  // The transposed multiply turns the world offset into the shell's frame, so d.z is the distance
  // ahead and d.x the distance to the side.
  fix_mat_tmul_vec(&d, &d, m);
  d.x = wrap::add(d.x, aim);
  // Halving both components once keeps their ratio, and so their angle, while keeping the atan2
  // inputs smaller.
  if ((wrap::abs(d.x) > 0x8000 || wrap::abs(d.z) > 0x8000)) d.x /= 2, d.z /= 2;
  // The turn is limited to ±max_steer per tick. The matrix and the velocity are rotated by the
  // same angle so that the heading and the motion stay aligned.
  int32_t a = -fix_atan2(d.x, d.z);
  a = std::clamp(a, -homer_params.max_steer, homer_params.max_steer);
  fix_mat_rotate_y(m, a);
  fix_rotate_y(&s->kv.velocity, &s->kv.velocity, a);
}

// Runs at most once per clock frame however many homers are flying. At a 16 ms frame the size
// moves 256 per frame, so 300 becomes 556 and is clamped to 500 with its direction reversed. The
// colour 128 - alpha darkens from 128 to 48 as the alpha rises.
void homer_pulse() {
  if (homer_pulse_frame == clock_frame_count) return;
  homer_pulse_frame = clock_frame_count;
  const int32_t dt = game_frame_ms;
  homer_glow_size += homer_glow_dir * 16 * dt;
  if (homer_glow_size >= 500) homer_glow_size = 500, homer_glow_dir = -1;
  if (homer_glow_size <= 300) homer_glow_size = 300, homer_glow_dir = 1;
  homer_glow_alpha += homer_glow_alpha_dir * (dt / 2);
  if (homer_glow_alpha >= 80) homer_glow_alpha = 80, homer_glow_alpha_dir = -1;
  if (homer_glow_alpha <= 0) homer_glow_alpha = 0, homer_glow_alpha_dir = 1;
  homer_glow.width = homer_glow.height = homer_glow_size;
  const uint8_t c = static_cast<uint8_t>(128 - homer_glow_alpha);
  homer_glow.red = homer_glow.green = homer_glow.blue = c;
}

// ---- the sweep -------------------------------------------------------------------------------------

int32_t tank_radius(const sTank *t) {
  // Uses the world mesh, or the body part's shape when there is none; a tank with neither has
  // radius 0.
  const sShapeMesh *m = t->kv.world.mesh ? t->kv.world.mesh : t->parts[TANK_PART_BODY].shape;
  return m ? m->radius : 0;
}

// The first tank of race_tanks (not the owner, not one without collisions) that the path from
// old to now enters through a face turned against it: its id, the hit point and face normal in
// its frame; 0 none.
uint32_t shell_sweep(const sShellData *s, const sVector &old, const sVector &now, sVector *hit,
                     sVector *normal) {
  // len is the largest axis component of the path. Adding it to the tank radius scaled by 16 gives
  // a cheap box test that rejects distant tanks before any matrix work.
  const sVector path = vec_wrap_sub(now, old);
  const int32_t len = std::max({wrap::abs(path.x), wrap::abs(path.y), wrap::abs(path.z)});
  for (uint32_t id : race_tanks) {
    if (!id || id == s->owner) continue;
    sTank *t = live_tank(id);
    // Tanks with flag bit 1 set are skipped, as are those not live.
    if (!t || (t->flags & 1)) continue;
    const int32_t reach = tank_radius(t) * 16 + len;
    const sVector tp{t->kv.world.base.x, t->kv.world.base.y, t->kv.world.base.z};
    const sVector a0 = vec_wrap_sub(old, tp);
    if (wrap::abs(a0.x) > reach || wrap::abs(a0.y) > reach || wrap::abs(a0.z) > reach) continue;
    const sMatrix &m = t->kv.world.matrix;
    // The tank's physics step is subtracted from the end point so that the segment is tested
    // relative to a tank that also moved this frame.
    const sVector moved = vec_wrap_sub(t->phys_pos, t->prev_phys_pos);
    sVector a = a0;
    sVector b = vec_wrap_sub(vec_wrap_sub(now, tp), moved);
    // Both ends go into the tank's frame, where its box is axis-aligned.
    fix_mat_tmul_vec(&a, &a, &m);
    fix_mat_tmul_vec(&b, &b, &m);
    sVector h, n;
    // A result of 2 is retried once with the start moved back along the path by radius*16 >> 11. A
    // path of length 2 or less is too short to normalise and is skipped. Only a final result of 1
    // counts.
    int r = segment_box_intersect(&a, &b, &t->kv.box_min, &t->kv.box_max, &h, &n);
    if (r == 2) {
      sVector dir = vec_wrap_sub(b, a);
      const int32_t plen = std::max({wrap::abs(dir.x), wrap::abs(dir.y), wrap::abs(dir.z)});
      if (plen <= 2) continue;
      fix_normalise(&dir);
      const int32_t back = (tank_radius(t) * 16) >> 11;
      a = vec_wrap_sub(a, vec_wrap_scale(dir, back));
      r = segment_box_intersect(&a, &b, &t->kv.box_min, &t->kv.box_max, &h, &n);
      if (r != 1) continue;
    }
    if (r != 1) continue;
    const sVector ab = vec_wrap_sub(b, a);
    // Computed in 64 bits to avoid overflow. Only a face the path enters against (dot < 0) is a
    // hit, so a segment leaving through a face is ignored.
    const int64_t dot = int64_t{n.x} * ab.x + int64_t{n.y} * ab.y + int64_t{n.z} * ab.z;
    if (dot >= 0) continue;
    *hit = h;
    *normal = n;
    // The first hit in race_tanks order wins, not the nearest.
    return id;
  }
  return 0;
}

// Builds the hit record. The position is the shell's old position. The normal and the lever (the
// hit point) are in the tank's frame, and both also get world versions, the point offset by the
// tank's base. The spin, yaw, push and slow multiply/shift pairs come from the tank's player or AI
// status and the shell kind; network games use the vs_ pairs where these exist.
void fill_hit(const sShellData *s, uint32_t id, const sVector &old, const sVector &h, const sVector &n,
              sShellHit *hit) {
  sTank *t = tank_data(id);
  *hit = sShellHit{};
  hit->position = old;
  hit->velocity = s->kv.velocity;
  hit->normal = n;
  fix_mat_mul_vec(&n, &hit->normal_world, &t->kv.world.matrix);
  hit->lever = h;
  fix_mat_mul_vec(&h, &hit->point_world, &t->kv.world.matrix);
  hit->point_world =
      vec_wrap_add(hit->point_world, {t->kv.world.base.x, t->kv.world.base.y, t->kv.world.base.z});
  hit->tank = static_cast<int32_t>(id);
  const auto pair = [](int16_t mul, int16_t shf) { return sMulShf{mul, shf}; };
  const sShellHitParams &sp = shell_hit_params;
  const sHomerHitParams &hp = homer_hit_params;
  const bool net = network_mode();
  // Clamped so that any vehicle_class safely indexes the three-entry AI turn arrays.
  const int cls = std::clamp(vehicle_class, 0, 2);
  if (t->is_player) {
    switch (s->kind) {
      case SHELL_NORMAL:
        hit->spin = hit->yaw = pair(sp.plyrturn_mul, sp.plyrturn_shf);
        hit->push =
            net ? pair(sp.vs_plyrpush_mul, sp.vs_plyrpush_shf) : pair(sp.plyrpush_mul, sp.plyrpush_shf);
        hit->slow = pair(sp.plyrspeed_mul, sp.plyrspeed_shf);
        break;
      case SHELL_HOMER:
        hit->spin = {1, 0};
        hit->yaw = net ? pair(hp.vs_turn_mul, hp.vs_turn_shf) : pair(hp.plyrturn_mul, hp.plyrturn_shf);
        hit->push = pair(sp.plyrpush_mul, sp.plyrpush_shf);
        hit->slow = net ? pair(hp.vs_speed_mul, hp.vs_speed_shf) : pair(hp.plyrspeed_mul, hp.plyrspeed_shf);
        break;
      default:
        hit->spin = hit->yaw = {1, 0};
        hit->push = pair(sp.plyrpush_mul, sp.plyrpush_shf);
        hit->slow = pair(sp.plyrspeed_mul, sp.plyrspeed_shf);
        break;
    }
  } else {
    switch (s->kind) {
      case SHELL_NORMAL:
        hit->spin = hit->yaw = pair(sp.aiturn_mul[cls], sp.aiturn_shf[cls]);
        hit->push = pair(sp.aipush_mul, sp.aipush_shf);
        hit->slow = pair(sp.aispeed_mul, sp.aispeed_shf);
        break;
      case SHELL_HOMER:
        hit->spin = {2, 0};
        hit->yaw = pair(hp.aiturn_mul, hp.aiturn_shf);
        hit->push = pair(sp.aipush_mul, sp.aipush_shf);
        hit->slow = pair(hp.aispeed_mul, hp.aispeed_shf);
        break;
      default:
        hit->spin = hit->yaw = {1, 0};
        hit->push = pair(sp.aipush_mul, sp.aipush_shf);
        hit->slow = pair(sp.aispeed_mul, sp.aispeed_shf);
        break;
    }
  }
  hit->kind = s->kind;
  hit->age_ms = s->age;
}

// ---- trail ---------------------------------------------------------------------------------------

void puff_colours(sShellData *s, sShellPuff &p, int32_t d, int32_t e) {
  // Each channel is 128 - range + value % range, so it lies between 128 - range and 127. For kind
  // 0 (range 128) and d = 48074, red = 0 + 74 = 74.
  const int32_t range = PUFF_RANGE[s->kind];
  const int base = 128 - range;
  p.sprite.red = static_cast<uint8_t>(base + d % range);
  p.sprite.green = static_cast<uint8_t>(base + e % range);
  p.sprite.blue = static_cast<uint8_t>(base + (d + e) / 2 % range);
  // d % 3 picks the one channel that a UFO puff keeps; the other two are zeroed.
  if (s->kind == SHELL_UFO) {
    // One channel per puff.
    const int keep = d % 3;
    if (keep != 0) p.sprite.red = 0;
    if (keep != 1) p.sprite.green = 0;
    if (keep != 2) p.sprite.blue = 0;
  }
  // Warp puffs always take the same fixed colour, whatever the ring values.
  if (s->kind == SHELL_WARP) p.sprite.red = 100, p.sprite.green = 100, p.sprite.blue = 128;
}

// The channel whose fading ends the puff: the one a UFO shell's puff keeps, else red.
uint8_t puff_channel(const sShellPuff &p) { return std::max({p.sprite.red, p.sprite.green, p.sprite.blue}); }

// ---- handlers --------------------------------------------------------------------------------------

int shell_tick(uint32_t id, intptr_t, intptr_t);
int shell_draw(uint32_t id, intptr_t, intptr_t);

// The parent handler runs first. In a session every shell leaves the net hash, but only a local
// shell also frees its netobj id and leaves net_own_shells.
int shell_kill(uint32_t id, intptr_t, intptr_t) {
  const int r = super_call(project_class, id);
  sShellData *s = shell_data(id);
  if (s && net_in_session) {
    net_hash_remove(s->net_owner, s->netobj);
    if (!s->remote) {
      free_netobj_id(s->netobj);
      if (net_own_shells) list_remove(id, net_own_shells);
    }
  }
  return r;
}

// Packs the shell into the message's buffer when both exist, and returns the id.
int shell_write_net_state(uint32_t id, intptr_t buffer, intptr_t) {
  sShellData *s = shell_data(id);
  uint8_t *b = msg_ptr<uint8_t>(buffer);
  if (s && b) shell_pack_record(s, b);
  return static_cast<int>(id);
}

// The flag is set before MSG_KILL so that any later tick of this shell returns at once. Removal
// from the special draw list stops further drawing.
void shell_finish(uint32_t id, sShellData *s) {
  s->flags |= SHELL_GONE;
  if (special_draw_list) list_remove(id, special_draw_list);
  msg_send(id, MSG_KILL);
}

// Advances one shell by game_frame_ms. Visual updates come first, then exactly one of the
// done/flash, riding or flight branches, and in flight the sweep, the ground test, ageing and the
// trail.
int shell_tick(uint32_t id, intptr_t, intptr_t) {
  sShellData *s = shell_data(id);
  if (!s || (s->flags & SHELL_GONE)) return 0;
  const int32_t dt = game_frame_ms;
  sMatrix &mat = s->kv.world.matrix;
  // 1. Spin, glow animation, tumbling, steering; gravity.
  switch (s->kind) {
    case SHELL_NORMAL:
    // The angle is 16-bit, so it wraps on its own.
    case SHELL_WARP: s->glow.angle = static_cast<uint16_t>(s->glow.angle + step(GLOW_SPIN, dt)); break;
    case SHELL_CONC:
      s->glow_timer += dt;
      if (s->glow_timer >= 60) {
        s->glow_timer = 0;
        // The four 32 x 32 quarters in turn.
        const int q = ((s->glow.u_left >> 5) & 1) + ((s->glow.v_top >> 5) & 1) * 2;
        const int n = (q + 1) & 3;
        s->glow.u_left = static_cast<uint8_t>((n & 1) * 32),
        s->glow.u_right = static_cast<uint8_t>(s->glow.u_left + 31);
        s->glow.v_top = static_cast<uint8_t>((n >> 1) * 32),
        s->glow.v_bottom = static_cast<uint8_t>(s->glow.v_top + 31);
      }
      break;
    case SHELL_KIND4:
      if (s->flags & SHELL_TUMBLE) {
        // Shift amounts taken from id bits give each bomb its own tumble rate. The matrix is
        // re-orthonormalised on every frame whose count is not a multiple of 8.
        fix_mat_rotate_x(&mat, dt << (2 + (id & 3)));
        fix_mat_rotate_z(&mat, dt << (1 + ((id >> 2) & 3)));
        if ((clock_frame_count & 7) != 0) fix_mat_orthonormalise(&mat);
      } else if (s->kv.velocity.x || s->kv.velocity.y || s->kv.velocity.z) {
        // A non-tumbling bomb faces along its velocity, unless the velocity is zero.
        fix_look_at(&s->kv.velocity, &mat);
      }
      break;
    default: break;
  }
  // A warp shell steers only in free flight, not once done, flashing or riding.
  if (s->kind == SHELL_WARP && s->target && !(s->flags & (SHELL_DONE | SHELL_FLASH | SHELL_RIDING)))
    seek(s, &mat, 0);
  int32_t g = s->kind == SHELL_CONC ? shell_params.conc_grav : shell_params.shell_grav;
  // A tumbling bomb falls at a quarter of the normal shell gravity.
  if (s->kind == SHELL_KIND4 && (s->flags & SHELL_TUMBLE)) g /= 4;
  // 2. Done or flashing: the flash and the puffs run out.
  if (s->flags & (SHELL_DONE | SHELL_FLASH)) {
    if (s->flags & SHELL_FLASH) shell_update_flash(s);
    shell_update_trail(s);
    const bool flash = (s->kind == SHELL_CONC || s->kind == SHELL_KIND4) && (s->flags & SHELL_FLASH);
    if (s->puff_count == 0 && !flash) shell_finish(id, s);
    return 0;
  }
  // 3. Riding its victim until the Ufo carries it away.
  if (s->flags & SHELL_RIDING) {
    // Riding ends when the Ufo is gone or of the wrong class, when its victim is not live, or when
    // the Ufo starts carrying. Otherwise the shell sits at the victim's base plus the stored hit
    // offset rotated by the victim's matrix.
    sUfoData *u = s->ufo && object_is_a(s->ufo, ufo_class) ? ufo_data(s->ufo) : nullptr;
    sTank *v = u ? live_tank(u->victim) : nullptr;
    if (!u || !v || (u->flags & UFO_CARRY)) {
      s->flags |= SHELL_DONE;
    } else {
      sVector o;
      fix_mat_mul_vec(&s->offset, &o, &v->kv.world.matrix);
      set_position(s, vec_wrap_add({v->kv.world.base.x, v->kv.world.base.y, v->kv.world.base.z}, o));
    }
    shell_update_trail(s);
    return 0;
  }
  // 4. Flight.
  const sVector old = position_of(s);
  sVector now = old;
  // Horizontal motion only; the vertical motion is set per kind below.
  now.x = wrap::add(now.x, step(s->kv.velocity.x, dt));
  now.z = wrap::add(now.z, step(s->kv.velocity.z, dt));
  if (s->kind == SHELL_HOMER) {
    // Alternate frames by id parity, plus the first tick, sample the ground, so half the homers
    // sample on each frame. On a sample the height moves halfway to ground + 2048 (for example
    // 10000 toward 12000 gives 11000). On other frames it snaps to the stored height.
    if (((id ^ static_cast<uint32_t>(clock_frame_count)) & 1) == 0 || s->age == 0) {
      const int32_t gh = ground_height(now.x, now.z);
      if (gh != GROUND_NONE) {
        s->ground_y = gh + 2048;
        now.y = wrap::add(now.y, wrap::sub(s->ground_y, now.y) / 2);
      } else {
        s->ground_y = GROUND_NONE;  // off the ground's edge: it goes off at the next ground test
      }
    } else if (s->ground_y != GROUND_NONE) {
      now.y = s->ground_y;
    }
    // The pitch comes from the drop over the horizontal distance since prev_pos. Only the change
    // from the stored pitch is applied to homer_matrix.
    if (now.y != old.y) {
      const int32_t moved = fix_dist_2d(wrap::sub(now.x, s->prev_pos.x), wrap::sub(now.z, s->prev_pos.z));
      const int32_t pitch = -fix_atan2(wrap::sub(s->prev_pos.y, now.y), moved);
      fix_mat_rotate_x(&s->homer_matrix, pitch - s->pitch);
      s->pitch = pitch;
    }
    s->prev_pos = now;
    // The weave shifts the missile sideways along its own x axis, taken from homer_matrix entries
    // m[0] and m[2].
    const int32_t w = (fix_sin(s->age * 48) - s->weave) >> 5;
    s->weave = static_cast<int16_t>(w);
    now.x = wrap::add(now.x, (w * s->homer_matrix.m[0]) >> 12);
    now.z = wrap::add(now.z, (w * s->homer_matrix.m[2]) >> 12);
    seek(s, &s->homer_matrix, homer_aim_offset);
    // The roll is applied to a copy for drawing only. homer_matrix stays unrolled, so steering and
    // weave are unaffected.
    mat = s->homer_matrix;
    s->roll = static_cast<int16_t>(s->roll + step(dt, HOMER_ROLL));
    fix_mat_rotate_z(&mat, s->roll);
    homer_pulse();
  } else {
    // Other shells take gravity into their vertical velocity and then move by it.
    s->kv.velocity.y -= step(g, dt);
    now.y = wrap::add(now.y, step(s->kv.velocity.y, dt));
  }
  set_position(s, now);
  // 5, 6. The sweep against the tanks.
  sVector h, n;
  if (const uint32_t victim = shell_sweep(s, old, now, &h, &n)) {
    sShellHit hit;
    fill_hit(s, victim, old, h, n, &hit);
    sTank *v = tank_data(victim);
    // A UFO shell explodes against a shield. In a session it sends MSG_UFO_HIT and explodes.
    // Offline, its first unshielded hit spawns a Ufo and the shell rides the victim at the hit
    // point; a later hit explodes.
    if (s->kind == SHELL_UFO) {
      if (v->shield_strength > 0) {
        shell_impact(id, &old, &hit);
      } else if (net_in_session) {
        msg_send(victim, MSG_UFO_HIT);
        shell_impact(id, &old, &hit);
      } else if (!s->ufo) {
        s->ufo = spawn_ufo(victim, nullptr);
        s->offset = h;
        s->flags |= SHELL_RIDING;
        s->target = victim;
      } else {
        shell_impact(id, &old, &hit);
      }
    } else if (v->shield_strength > 0 && s->kind != SHELL_HOMER) {
      shell_deflect(id, victim);
    } else {
      shell_impact(id, &old, &hit);
    }
  } else if (((id ^ static_cast<uint32_t>(clock_frame_count)) & 3) == 0) {
    // 7. The ground, every fourth frame.
    const int32_t gh = s->kind != SHELL_HOMER       ? ground_height(now.x, now.z)
                       : s->ground_y == GROUND_NONE ? GROUND_NONE
                                                    : s->ground_y - 2048;
    // Off the ground's edge, every kind but KIND4 explodes where it is; a KIND4 bomb keeps
    // falling.
    if (gh == GROUND_NONE) {
      if (s->kind != SHELL_KIND4) shell_impact(id, &now, nullptr);
    } else if (now.y < gh) {
      // Below ground, the shell explodes 1024 above the ground height. Every kind but KIND4 also
      // leaves a scorch mark.
      if (s->kind != SHELL_KIND4) scorch_add(&now);
      const sVector at{now.x, gh + 1024, now.z};
      shell_impact(id, &at, nullptr);
    }
  }
  // 8. Age, expiry and the trail.
  s->age += dt;
  // Past SHELL_MAX_AGE_MS the shell stops emitting. Its puffs then run out through the done branch
  // on later ticks.
  if (s->age > SHELL_MAX_AGE_MS) {
    s->flags |= SHELL_DONE;
  } else {
    shell_emit_trail(s);
    shell_update_trail(s);
  }
  return 0;
}

// A done shell draws only its live puffs; a flying shell also draws its body or glow.
int shell_draw(uint32_t id, intptr_t, intptr_t) {
  sShellData *s = shell_data(id);
  if (!s) return 0;
  if (!(s->flags & SHELL_DONE)) {
    const sVector pos = position_of(s);
    if (s->kind == SHELL_HOMER) {
      if (ingame_meshes[4]) draw_mesh(ingame_meshes[4], &pos, &s->kv.world.matrix);
      sSprite g = homer_glow;
      // The glow sits 300 units behind the missile along its own z axis.
      const sVector tail{0, 0, -300};
      sVector o;
      fix_mat_mul_vec(&tail, &o, &s->kv.world.matrix);
      vec_put(g, vec_wrap_add(pos, o));
      draw_sprite3d(&g);
    } else if (s->kind == SHELL_KIND4 && s->kv.world.mesh) {
      draw_mesh(s->kv.world.mesh, &pos, &s->kv.world.matrix);
      sSprite g = s->glow;
      sVector o;
      fix_mat_mul_vec(&s->offset, &o, &s->kv.world.matrix);
      vec_put(g, vec_wrap_add(pos, o));
      draw_sprite3d(&g);
    } else {
      sSprite g = s->glow;
      g.x = pos.x, g.y = pos.y, g.z = pos.z;
      draw_sprite3d(&g);
      if (s->kind == SHELL_CONC) {
        sSprite c = conc_glow;
        c.x = pos.x, c.y = pos.y, c.z = pos.z;
        draw_sprite3d(&c);
      }
    }
  }
  for (const auto &p : s->puffs)
    if (p.alive) draw_sprite3d(&p.sprite);
  return 0;
}

}  // namespace

// ---- firing --------------------------------------------------------------------------------------

uint32_t shell_choose_target(uint32_t firer, const sVector *from, const sMatrix *turret) {
  uint32_t best = 0;
  int32_t best_z = 0;
  for (uint32_t id : race_tanks) {
    if (!id || id == firer) continue;
    sTank *t = live_tank(id);
    if (!t) continue;
    if (net_in_session) {
      if (wrap::abs(wrap::sub(t->kv.world.base.x, from->x)) >= 102400 ||
          wrap::abs(wrap::sub(t->kv.world.base.z, from->z)) >= 102400)
        continue;
    } else if (object_is_a(id, aitank_class) &&
               (reinterpret_cast<sAITankData *>(t)->flags & AITANK_ON_RAILS)) {
      continue;
    }
    sVector d = vec_wrap_sub(t->kv.world.base, *from);
    fix_mat_tmul_vec(&d, &d, turret);
    if (d.z <= 0 || d.z >= 102400) continue;
    sVector h = d;
    // Halving repeats until every component is within 0x8000. The ratios, and so the angle, are
    // kept.
    while (wrap::abs(h.x) > 0x8000 || wrap::abs(h.y) > 0x8000 || wrap::abs(h.z) > 0x8000)
      h.x /= 2, h.y /= 2, h.z /= 2;
    const int32_t a = fix_atan2(h.x, h.z);
    if (a <= -5460 || a >= 5460) continue;
    // On equal distance the earlier tank in race_tanks is kept.
    if (!best || d.z < best_z) best = id, best_z = d.z;
  }
  return best;
}

// Returns the new shell's id, or 0 for a bad kind, a missing class, a dead tank or a failed
// allocation.
uint32_t fire_shell(uint32_t tank, int kind) {
  if (kind < 0 || kind >= SHELL_KINDS || !shell_class) return 0;
  sTank *t = live_tank(tank);
  if (!t) return 0;
  const uint32_t id = new_object(shell_class);
  sShellData *s = id ? shell_data(id) : nullptr;
  if (!s) return 0;
  s->owner = tank;
  s->kind = kind;
  const sMatrix &turret = t->parts[TANK_PART_TURRET].matrix;
  const sVector axis{turret.m[6], turret.m[7], turret.m[8]};
  const int32_t pitch = fix_atan2(axis.y, fix_dist_2d(axis.x, axis.z));
  const int32_t yaw = -fix_atan2(axis.x, axis.z);
  if (kind != SHELL_HOMER) {
    // The elevation snaps to the steps of elev_snap so that a nearly level gun fires level.
    const int32_t *snap = shell_params.elev_snap;
    int32_t p = pitch;
    const int32_t ap = wrap::abs(pitch);
    if (ap < snap[0]) {
      p = 0;
    } else {
      for (int k = 1; k < 6; k++)
        if (ap < snap[k]) {
          p = pitch < 0 ? -snap[k - 1] : snap[k - 1];
          break;
        }
    }
    const bool conc = kind == SHELL_CONC;
    const int32_t speed = conc ? shell_params.conc_speed : shell_params.shell_speed;
    const int32_t elevation = conc ? shell_params.conc_elevation : shell_params.sh_elevation;
    sVector v{0, 0, speed};
    // The kind's speed is raised by its base elevation plus the snapped pitch, then turned to the
    // turret yaw. One sixty-fourth of the tank's velocity is added.
    fix_rotate_x(&v, &v, elevation + p);
    fix_rotate_y(&v, &v, yaw);
    v.x += t->kv.velocity.x >> 6;
    v.y += t->kv.velocity.y >> 6;
    v.z += t->kv.velocity.z >> 6;
    s->kv.velocity = v;
  } else {
    // The homer takes the turret orientation directly. Translation is zeroed because its position
    // lives in the world base.
    s->pitch = pitch;
    const sVector f{0, 0, homer_params.speed};
    fix_mat_mul_vec(&f, &s->kv.velocity, &turret);
    s->kv.world.matrix = turret;
    s->homer_matrix = turret;
    s->kv.world.matrix.trans = s->homer_matrix.trans = {0, 0, 0};
    // The offset stays away from zero: values in (-500, 0) become -500 and values in [0, 500)
    // become 500.
    int32_t r = game_random16() % 2000 - 1000;
    if (r > -500 && r < 0) r = -500;
    if (r >= 0 && r < 500) r = 500;
    homer_aim_offset = r;
  }
  const sVector &gun = t->parts[TANK_PART_GUN].position;
  // Starts at the gun part's position, 150 lower.
  set_position(s, {gun.x, wrap::sub(gun.y, 150), gun.z});
  world_activate(id);
  // Moves from the standard draw list to the special one, where shell_draw handles it.
  if (standard_draw_list) list_remove(id, standard_draw_list);
  if (special_draw_list) list_insert_before(id, special_draw_list);
  shell_init_type(s);
  if (kind == SHELL_HOMER || kind == SHELL_WARP) {
    if (kind == SHELL_HOMER) {
      s->kv.world.mesh = ingame_meshes[4];
      // A homer starts its cached height and pitch reference at its spawn point, so its first
      // pitch is measured from there.
      s->ground_y = s->kv.world.base.y;
      s->prev_pos = position_of(s);
    } else {
      s->kv.world.matrix = turret;
      s->kv.world.matrix.trans = {0, 0, 0};
    }
    const sVector from = position_of(s);
    // Only homers and warp shells get a target; others keep target 0 and never seek.
    s->target = shell_choose_target(tank, &from, &turret);
  }
  if (net_in_session) {
    if (net_own_shells) list_insert_before(id, net_own_shells);
    s->net_owner = net_own_id;
    s->netobj = register_local_netobj(id);
    // remote = 0 marks the shell as local. shell_kill then frees its netobj id, and the blast in
    // shell_impact runs for it.
    s->remote = 0;
  }
  return id;
}

// Creates a shell entirely from the spec, including its glow. shell_init_type is not called, so
// the glow texture falls back to the kind's default only when the spec gives none.
uint32_t shell_new_bomb(const sBombSpec *b) {
  if (!b || b->kind < 0 || b->kind >= SHELL_KINDS || !shell_class) return 0;
  const uint32_t id = new_object(shell_class);
  sShellData *s = id ? shell_data(id) : nullptr;
  if (!s) return 0;
  s->owner = b->owner;
  s->kind = b->kind;
  s->kv.world.mesh = b->shape;
  sSprite &g = s->glow;
  g.texture = b->texture ? b->texture : shell_glow_textures[b->kind];
  g.kind = b->sprite_type;
  g.u_left = g.v_top = 0, g.u_right = g.v_bottom = 63;
  g.width = b->width, g.height = b->height;
  g.red = b->red, g.green = b->green, g.blue = b->blue;
  s->offset = b->glow_offset;
  set_position(s, b->position);
  s->kv.velocity = b->velocity;
  s->kv.world.matrix = b->orientation;
  s->kv.world.matrix.trans = {0, 0, 0};
  if (b->tumble) s->flags |= SHELL_TUMBLE;
  world_activate(id);
  if (standard_draw_list) list_remove(id, standard_draw_list);
  if (special_draw_list) list_insert_before(id, special_draw_list);
  if (net_in_session) {
    // The host's bombs go out with its own shells; the owner stays no tank, so that a player
    // id can never be taken for the id of a tank that the bomb then could not hit.
    if (net_own_shells) list_insert_before(id, net_own_shells);
    s->net_owner = net_own_id;
    s->netobj = register_local_netobj(id);
    s->remote = 0;
  }
  return id;
}

// Sets the glow sprite by kind. A homer resets the shared homer_glow and its pulse instead of its
// own glow; other kinds keep whatever glow fields they already hold.
void shell_init_type(sShellData *s) {
  sSprite &g = s->glow;
  g.texture = shell_glow_textures[s->kind];
  g.kind = 1;
  const bool split = split_mode();
  switch (s->kind) {
    case SHELL_NORMAL:
      g.width = g.height = vehicle_class == 2 ? 460 : vehicle_class == 1 ? 430 : 400;
      g.u_left = g.v_top = 0, g.u_right = g.v_bottom = 63;
      g.red = g.green = g.blue = 128;
      break;
    case SHELL_CONC:
      g.kind = -1;
      g.width = g.height = split ? 350 : 450;
      g.u_left = g.v_top = 0, g.u_right = g.v_bottom = 31;
      g.red = g.green = g.blue = 128;
      break;
    case SHELL_HOMER:
      homer_glow.width = homer_glow.height = 150;
      homer_pulse_frame = -1;
      break;
    case SHELL_UFO:
      g.kind = -1;
      g.width = g.height = 650;
      g.u_left = g.v_top = 0, g.u_right = g.v_bottom = 63;
      g.red = g.green = g.blue = 128;
      break;
    case SHELL_WARP:
      g.width = g.height = 1400;
      g.u_left = g.v_top = 0, g.u_right = g.v_bottom = 63;
      g.red = g.green = 0, g.blue = 128;
      g.angle = static_cast<uint16_t>(game_random16());
      break;
    default: break;
  }
}

// ---- impact and deflection ---------------------------------------------------------------------------

void shell_impact(uint32_t id, const sVector *point, sShellHit *hit) {
  sShellData *s = shell_data(id);
  if (!s) return;
  gsound_play_explosion(point);
  // Maps shell kind to explosion kind, one entry per kind.
  static const int EXPLOSION_KIND[SHELL_KINDS] = {0, 1, 6, 0, 2, 5};
  spawn_explosion(point, hit, EXPLOSION_KIND[s->kind]);
  // Marking the shell done hands it to the run-out branch of shell_tick on later ticks.
  s->flags |= SHELL_DONE;
  aitank_notice_explosion(point, s->owner);
  const bool split = split_mode();
  // Each player tank in range gets a flash level of (range - d) * scale / range, and the last
  // player processed sets the shared level. For range 81920, d 40960 and scale 128 the level is
  // 64.
  const auto flash_players = [&](int32_t range, int32_t scale) {
    for (uint32_t pid : player_tanks) {
      sTank *p = live_tank(pid);
      if (!p || !fix_in_box_xz(&p->phys_pos, point, range)) continue;
      const int32_t d = std::min(
          range, fix_dist_2d(wrap::sub(p->phys_pos.x, point->x), wrap::sub(p->phys_pos.z, point->z)));
      s->flash_on[p->player_index & 1] = 1;
      s->flash_level = static_cast<int16_t>(int64_t{range - d} * scale / range);
      s->flags |= SHELL_FLASH;
    }
  };
  // For a remote shell in a session no blast is sent here. Otherwise every unshielded tank in
  // range except the owner gets MSG_BLAST and a 450 ms shake.
  const auto blast = [&](int32_t range, int32_t shake) {
    if (net_in_session && s->remote) return;
    for (uint32_t tid : race_tanks) {
      sTank *t = tid && tid != s->owner ? live_tank(tid) : nullptr;
      if (!t || t->shield_strength > 0 || !fix_in_box_xz(&t->phys_pos, point, range)) continue;
      msg_send2(tid, MSG_BLAST, msg_arg(point), s->kind);
      shake_player(t, 450, shake);
    }
  };
  if (s->kind == SHELL_CONC) {
    flash_players(split ? 81920 : 163840, 255);
    blast(30720, 350);
  } else if (s->kind == SHELL_KIND4) {
    flash_players(81920, 128);
    blast(20480, 300);
  }
  // Direct hit messages go only to a live, unshielded victim, and only for normal, homer and warp
  // shells.
  if (hit) {
    sTank *v = live_tank(static_cast<uint32_t>(hit->tank));
    if (v && v->shield_strength <= 0) {
      switch (s->kind) {
        case SHELL_NORMAL:
          msg_send1(static_cast<uint32_t>(hit->tank), MSG_SHELL_HIT, msg_arg(hit));
          shake_player(v, 400, 100);
          break;
        case SHELL_HOMER:
          msg_send1(static_cast<uint32_t>(hit->tank), MSG_HOMER_HIT, msg_arg(hit));
          shake_player(v, 400, 500);
          break;
        case SHELL_WARP:
          msg_send1(static_cast<uint32_t>(hit->tank), MSG_WARPER_HIT, msg_arg(hit));
          shake_player(v, 300, 50);
          break;
        default: break;
      }
    }
  }
}

// Reflects a shell off a shielded tank. In championship or single race there is a 1 in 10 chance,
// if the owner is within 35840 of the shielded tank, that the shell is aimed at the nearest other
// AI tank with physics on. Otherwise it turns by a random yaw.
void shell_deflect(uint32_t id, uint32_t tank) {
  sShellData *s = shell_data(id);
  sTank *shielded = live_tank(tank);
  if (!s || !shielded) return;
  sVector &v = s->kv.velocity;
  bool aimed = false;
  if ((game_mode == GAME_MODE_CHAMPIONSHIP || game_mode == GAME_MODE_SINGLE_RACE) &&
      game_random() % 10 == 0) {
    sTank *owner = live_tank(s->owner);
    if (owner) {
      sVector d = vec_wrap_sub(owner->phys_pos, shielded->phys_pos);
      if (static_cast<int32_t>(approx_length(&d)) < 35840) {
        // At the nearest AI tank with its physics on; without one the shell glances off at random.
        sTank *best = nullptr;
        int32_t best_d = 0;
        for (uint32_t aid : ai_tanks) {
          sTank *a = aid && aid != tank ? live_tank(aid) : nullptr;
          if (!a || !a->physics_on) continue;
          const int32_t dd = fix_dist_2d(wrap::sub(a->phys_pos.x, shielded->phys_pos.x),
                                         wrap::sub(a->phys_pos.z, shielded->phys_pos.z));
          if (!best || dd < best_d) best = a, best_d = dd;
        }
        if (best) {
          const int32_t want = -fix_atan2(wrap::sub(best->phys_pos.x, s->kv.world.base.x),
                                          wrap::sub(best->phys_pos.z, s->kv.world.base.z));
          const int32_t have = -fix_atan2(v.x, v.z);
          fix_rotate_y(&v, &v, want - have);
          v.y += 1310;
          aimed = true;
        }
      }
    }
  }
  if (!aimed) {
    int32_t a = static_cast<int16_t>(game_random16());
    // Random yaws beyond ±24570 are replaced by a fixed angle and get a large lift. Others get a
    // smaller lift of 2621 plus a random part below 5242.
    if (a > 24570 || a < -24570) {
      a = a > 0 ? 24570 : 40966;
      v.y += 9175;
    } else {
      v.y += game_random16() % 5242 + 2621;
    }
    fix_rotate_y(&v, &v, a);
  }
  // The shielded tank becomes the owner, so the sweep can then hit the original firer. The
  // exception is a concussion shell from player 0 in modes up to split race, which keeps its
  // owner.
  if (!(s->kind == SHELL_CONC && s->owner == player_tanks[0] && game_mode <= GAME_MODE_SPLIT_RACE))
    s->owner = tank;
  // Each component is scaled by 700/1024; for example 1024 becomes 700.
  v.x = wrap::div(wrap::mul(v.x, 700), 1024);
  v.y = wrap::div(wrap::mul(v.y, 700), 1024);
  v.z = wrap::div(wrap::mul(v.z, 700), 1024);
}

// ---- trail and flash -------------------------------------------------------------------------------

void shell_emit_trail(sShellData *s) {
  // A puff is emitted once 32 ms have built up. The timer resets to 0, so any excess time is
  // dropped.
  s->puff_timer += game_frame_ms;
  if (s->puff_timer < 32) return;
  s->puff_timer = 0;
  const int32_t d = next_ring_value(), e = next_ring_value();
  // The puffs form a ring of SHELL_PUFFS slots, and the oldest is overwritten. puff_count rises
  // only when the reused slot was dead.
  sShellPuff &p = s->puffs[s->next_puff];
  if (!p.alive && s->puff_count < SHELL_PUFFS) s->puff_count++;
  s->next_puff = static_cast<int16_t>((s->next_puff + 1) % SHELL_PUFFS);
  p = sShellPuff{};
  p.alive = 1;
  p.sprite.texture = shell_puff_textures[s->kind];
  p.sprite.kind = 1;
  p.sprite.u_right = p.sprite.v_bottom = 63;
  sVector at = position_of(s);
  // Homer puffs start 600 units behind the missile; bomb puffs start at the glow offset.
  if (s->kind == SHELL_HOMER) {
    const sVector back{0, 0, -600};
    sVector o;
    fix_mat_mul_vec(&back, &o, &s->kv.world.matrix);
    vec_wrap_move(at, o);
  } else if (s->kind == SHELL_KIND4) {
    sVector o;
    fix_mat_mul_vec(&s->offset, &o, &s->kv.world.matrix);
    at.x += o.x, at.y += o.y, at.z += o.z;
  }
  p.sprite.x = at.x, p.sprite.y = at.y, p.sprite.z = at.z;
  puff_colours(s, p, d, e);
  const int32_t size = PUFF_SIZE[s->kind];
  // In split-screen, puffs are three quarters of their size.
  p.sprite.width = p.sprite.height = split_mode() ? size * 3 / 4 : size;
  const int32_t drift = PUFF_DRIFT[s->kind];
  // The factor 1 - d % 3 is 1, 0 or -1. For kind 0 (drift 4), e = 62583 and d = 48074: 3 * 0x20000
  // * -1 / 1000 gives -393.
  p.velocity.x = static_cast<int32_t>(int64_t{e % drift} * 0x20000 * (1 - d % 3) / 1000);
  p.velocity.z = static_cast<int32_t>(int64_t{d % drift} * 0x20000 * (1 - e % 3) / 1000);
  if (s->kind == SHELL_HOMER) p.velocity.y = PUFF_SPEED[s->kind] * 256;
  // For d = 48074: d % 720 = 554, and (554 * 182 - 65520) / 4 gives a spin of 8827.
  p.spin = ((d % 720) * 182 - 65520) / 4;
}

// Each 30 ms age boundary crossed lowers all channels by the kind's fade. A puff dies when its
// largest channel is already below the fade. The age is capped at 30000.
void shell_update_trail(sShellData *s) {
  const int32_t dt = game_frame_ms;
  const int32_t fade = PUFF_FADE[s->kind];
  for (auto &p : s->puffs) {
    if (!p.alive) continue;
    const int before = p.age / 30;
    p.age = static_cast<int16_t>(std::min(30000, p.age + dt));
    for (int k = before; k < p.age / 30; k++) {
      if (puff_channel(p) < fade) {
        p.alive = 0;
        break;
      }
      p.sprite.red = static_cast<uint8_t>(std::max(0, p.sprite.red - fade));
      p.sprite.green = static_cast<uint8_t>(std::max(0, p.sprite.green - fade));
      p.sprite.blue = static_cast<uint8_t>(std::max(0, p.sprite.blue - fade));
    }
    if (!p.alive) {
      // Keeps puff_count equal to the number of live puffs, which the done branch of shell_tick
      // waits to reach zero.
      s->puff_count--;
      continue;
    }
    vec_wrap_move(p.sprite, vec_step(p.velocity, dt));
    // Warp puffs sink and keep their size; all other puffs grow by 2 per ms.
    if (s->kind == SHELL_WARP) {
      p.sprite.y = wrap::sub(p.sprite.y, dt / 4);
    } else {
      p.sprite.width += 2 * dt;
      p.sprite.height += 2 * dt;
    }
    p.sprite.angle = static_cast<uint16_t>(p.sprite.angle + step(p.spin, dt));
    const int32_t slow = 8 * dt;
    // The spin decays toward zero by 8 per ms without crossing it.
    p.spin = p.spin > 0 ? std::max(0, p.spin - slow) : std::min(0, p.spin + slow);
  }
}

// While the level is at least 0, each flashing viewport gets a tint. Once the level goes negative
// the tint is cleared and the flash flag dropped. Viewports are skipped while fade_out_time is
// nonzero. A level of 64 at 16 ms frames lasts 9 frames.
void shell_update_flash(sShellData *s) {
  for (int v = 0; v < 2; v++) {
    if (!s->flash_on[v] || fade_out_time != 0) continue;
    if (s->flash_level >= 0) {
      const int green = s->kind == SHELL_KIND4 ? 128 : 200;
      set_screen_tint(1, v, 1, s->flash_level, 255, green, 128);
    } else {
      set_screen_tint(0, v, 1, 0, 0, 0, 0);
    }
  }
  if (s->flash_level < 0) {
    s->flags &= ~SHELL_FLASH;
    s->flash_on[0] = s->flash_on[1] = 0;
  }
  s->flash_level = static_cast<int16_t>(s->flash_level - game_frame_ms / 2);
}

// ---- network record ------------------------------------------------------------------------------

namespace {
// Little-endian 32-bit read and write, independent of host byte order.
uint32_t get32(const uint8_t *b) {
  return uint32_t{b[0]} | uint32_t{b[1]} << 8 | uint32_t{b[2]} << 16 | uint32_t{b[3]} << 24;
}
void put32(uint8_t *b, uint32_t v) {
  b[0] = static_cast<uint8_t>(v), b[1] = static_cast<uint8_t>(v >> 8);
  b[2] = static_cast<uint8_t>(v >> 16), b[3] = static_cast<uint8_t>(v >> 24);
}
// Writes the low bits of value into the word's bits [at, at + bits), keeping the others.
void field(uint8_t *b, int at, int bits, int32_t value) {
  // With at 3 and bits 25 the mask covers bits 3 to 27. The bits == 32 case avoids a shift by the
  // full width.
  const uint32_t mask = ((bits == 32 ? 0u : (1u << bits)) - 1u) << at;
  put32(b, (get32(b) & ~mask) | ((static_cast<uint32_t>(value) << at) & mask));
}
}  // namespace

// The record is 25 bytes. Byte 0 is the netobj. Bytes 1 to 4 hold the kind in 3 bits and x in 25.
// Bytes 5 and 9 hold y and z in 25 bits each. Bytes 13, 17 and 21 hold the velocity in 22 bits
// each, and bit 22 of the last word holds the done-or-flash state. Each value keeps only its low
// bits.
void shell_pack_record(const sShellData *s, uint8_t *b) {
  b[0] = s->netobj;
  field(b + 1, 0, 3, s->kind);
  field(b + 1, 3, 25, s->kv.world.base.x);
  field(b + 5, 0, 25, s->kv.world.base.y);
  field(b + 9, 0, 25, s->kv.world.base.z);
  field(b + 13, 0, 22, s->kv.velocity.x);
  field(b + 17, 0, 22, s->kv.velocity.y);
  field(b + 21, 0, 22, s->kv.velocity.z);
  field(b + 21, 22, 1, (s->flags & (SHELL_DONE | SHELL_FLASH)) ? 1 : 0);
}

// ---- course load and registration ----------------------------------------------------------------

void project_load_textures() {
  // With additive rendering on, the additive texture variants are loaded; otherwise the pc
  // variants.
  const bool add = (gfx_render_flags & RF_ADDITIVE) != 0;
  shell_explosion_texture = load_texture("a_exp02", TEX_INGAME);
  shell_smoke_texture = load_texture(add ? "smoke2" : "pcsmoke", TEX_INGAME);
  ufo_texture = load_texture("ufo", TEX_INGAME);
  const char *glow = add ? "glow" : "pcglow";
  const char *const glows[SHELL_KINDS] = {"fireball", "ball1", "Flare3", "ufo", glow, "Flare3"};
  const char *smke = add ? "smke2" : "pcsmoke";
  const char *const puffs[SHELL_KINDS] = {add ? "smoke2" : "pcsmoke", smke, smke, glow, smke, glow};
  for (int k = 0; k < SHELL_KINDS; k++) {
    shell_glow_textures[k] = load_texture(glows[k], TEX_INGAME);
    shell_puff_textures[k] = load_texture(puffs[k], TEX_INGAME);
  }
  // homer_glow is rebuilt here and the shared pulse, glow and ring state are reset for the new
  // course.
  homer_glow = sSprite{};
  homer_glow.texture = load_texture(glow, TEX_INGAME);
  homer_glow.kind = 1;
  homer_glow.depth_bias = -1;
  homer_glow.width = homer_glow.height = 300;
  homer_glow.u_right = homer_glow.v_bottom = 63;
  homer_glow.red = homer_glow.green = homer_glow.blue = 128;
  homer_glow.width = homer_glow.height = 150;
  conc_glow = sSprite{};
  conc_glow.texture = load_texture("glowy5", TEX_INGAME);
  conc_glow.kind = 1;
  conc_glow.depth_bias = -1;
  conc_glow.width = conc_glow.height = split_mode() ? 410 : 510;
  conc_glow.u_right = conc_glow.v_bottom = 31;
  conc_glow.red = conc_glow.green = conc_glow.blue = 128;
  homer_pulse_frame = -1;
  homer_glow_size = 300, homer_glow_dir = 1, homer_glow_alpha = 0, homer_glow_alpha_dir = 1;
  puff_ring_index = 0;
}

void register_project_class() {
  // Falls back to a lookup by name when kvworld_class is not yet set. Project adds no fields to
  // its parent.
  sClass *parent = kvworld_class ? kvworld_class : class_find("KvWorld");
  project_class = class_create_game("Project", parent->instance_size, parent);
}

// Must run after register_project_class, since project_class is Shell's parent. The texture tables
// are nulled here and filled at course load.
void register_shell_class() {
  shell_class = class_create_game("Shell", sizeof(sShellData), project_class);
  class_add_method(shell_class, MSG_UPDATE, 1, shell_tick);
  class_add_method(shell_class, MSG_DRAW, 1, shell_draw);
  class_add_method(shell_class, MSG_RELEASE_ID, 1, object_on_recycle);
  class_add_method(shell_class, MSG_KILL, 1, shell_kill);
  class_add_method(shell_class, MSG_NET_WRITE, 2, shell_write_net_state);
  for (auto &t : shell_glow_textures) t = nullptr;
  for (auto &t : shell_puff_textures) t = nullptr;
}
