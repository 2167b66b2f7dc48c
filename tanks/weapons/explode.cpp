// Explosions: the Explode class, the live table of 15, and the two-slot pools of shock rings and
// light bursts drawn as particle quads.
#include "tanks/weapons/explode.h"

#include <algorithm>
#include <cstring>

#include "core/base/fatal.h"
#include "core/base/wrap.h"
#include "core/clock.h"
#include "game/classes.h"
#include "game/mainloop.h"
#include "game/session.h"
#include "game/settings.h"
#include "game/trackobj/storm.h"
#include "graphics/gfx.h"
#include "graphics/mesh.h"
#include "graphics/particle.h"
#include "graphics/render.h"
#include "graphics/shape.h"
#include "graphics/texture.h"
#include "tanks/tank_local.h"
#include "tanks/weapons/shell.h"
#include "tanks/weapons/weapons_local.h"

using weapons::step;

// ---- explosion state ---------------------------------------------------------------------------
sClass *explode_class = nullptr;
// Each live explosion's id with the frame count of its creation; spawn_explosion evicts the entry
// with the lowest frame when all 15 are taken.
sExplodeLive explode_live[EXPLODE_MAX_LIVE];
int explode_count = 0;
sExplodePool explode_ring_pool;
sExplodeRing explode_rings[EXPLODE_FX_SLOTS];

namespace {

// The light pool shares the two-slot budget in explode_fx_in_use with the ring pool, so together
// at most two rings or lights exist.
sExplodePool explode_light_pool;
sExplodeLight explode_lights[EXPLODE_FX_SLOTS];

}  // namespace

// Counts occupied ring and light slots together; explode_slot_alloc frees a slot whenever this
// reaches EXPLODE_FX_SLOTS.
int explode_fx_in_use = 0;

namespace {

// Filled by explode_load_textures; every ring quad, light ray and flare starts as a copy of one of
// these and then gets its colour and corners set.
sParticle ring_template;      // "flame2b"
// Index 0 is never filled or read: explode_light_new clamps the type to 1..3.
sParticle light_template[4];  // by light type 1..3
sSprite flare_template;       // the light's central flare

// A fireball cell is held until frame_timer exceeds this, so each of the 16 cells shows for more
// than 30 ms of game time.
int32_t cell_ms = 30;

// Sets next_free to the lowest slot whose stamp is 0, or -1 when both slots are taken.
void pool_recompute(sExplodePool &p) {
  p.next_free = -1;
  for (int i = 0; i < EXPLODE_FX_SLOTS; i++)
    if (p.stamp[i] == 0) {
      p.next_free = i;
      break;
    }
}

// Empties both slots without touching their particles; explode_load_textures resets the slot
// arrays right after.
void pool_clear(sExplodePool &p) {
  p.stamp[0] = p.stamp[1] = 0;
  p.count = 0;
  p.next_free = 0;
}

// Ignores out-of-range or already free slots, so a double release leaves count and
// explode_fx_in_use unchanged.
void explode_slot_release(sExplodePool &p, int slot) {
  if (slot < 0 || slot >= EXPLODE_FX_SLOTS || p.stamp[slot] == 0) return;
  p.stamp[slot] = 0;
  p.next_free = slot;
  p.count--;
  explode_fx_in_use--;
}

// The slot with the smallest non-zero stamp, i.e. the earliest allocated; -1 when the pool is
// empty.
int oldest(const sExplodePool &p) {
  int best = -1;
  for (int i = 0; i < EXPLODE_FX_SLOTS; i++)
    if (p.stamp[i] != 0 && (best < 0 || p.stamp[i] < p.stamp[best])) best = i;
  return best;
}

// A slot of the pool; with two slots already showing, the oldest of the asking pool goes when it
// holds both, else the oldest of all four.
int explode_slot_alloc(sExplodePool &pool) {
  // With the shared budget full, one slot is freed first. Example: a ring asked for while one ring
  // stamped 500 and one light stamped 480 are live; the ring pool holds only one, so both oldest
  // are compared, 500 <= 480 fails and the light goes. On equal stamps the ring goes.
  if (explode_fx_in_use >= EXPLODE_FX_SLOTS) {
    const bool rings = &pool == &explode_ring_pool;
    if (pool.count >= EXPLODE_FX_SLOTS) {
      const int o = oldest(pool);
      rings ? explode_ring_free(o) : explode_light_free(o);
    } else {
      const int r = oldest(explode_ring_pool), l = oldest(explode_light_pool);
      if (r >= 0 && (l < 0 || explode_ring_pool.stamp[r] <= explode_light_pool.stamp[l]))
        explode_ring_free(r);
      else if (l >= 0)
        explode_light_free(l);
    }
  }
  // The free call above may have emptied a slot in this pool, so next_free is looked up again
  // rather than trusted.
  pool_recompute(pool);
  const int s = pool.next_free;
  if (s < 0) return -1;
  // clock_total_cs can be 0 at the very start; the max keeps the stamp non-zero so the slot is not
  // taken for free.
  pool.stamp[s] = std::max<int32_t>(1, clock_total_cs);  // 0 marks a free slot
  pool.count++;
  explode_fx_in_use++;
  // next_free now points at the other slot or -1, ready for the next request.
  pool_recompute(pool);
  return s;
}

// A point in the plane of view 0's camera: centre + a along its x axis + b along its y axis.
sVector view_plane(const sVector &c, int32_t a, int32_t b) {
  // Only view 0's camera is used, so in split mode rings and rays face the first view. The
  // products are shifted right by 12, so a matrix entry of 4096 counts as one.
  const sMatrix &m = view_camera_matrix[0];
  return sVector{c.x + static_cast<int32_t>((int64_t{a} * m.m[0] + int64_t{b} * m.m[3]) >> 12),
                 c.y + static_cast<int32_t>((int64_t{a} * m.m[1] + int64_t{b} * m.m[4]) >> 12),
                 c.z + static_cast<int32_t>((int64_t{a} * m.m[2] + int64_t{b} * m.m[5]) >> 12)};
}

// (x, y) turned by the angle.
void turn(int32_t x, int32_t y, int32_t angle, int32_t *ox, int32_t *oy) {
  // A standard rotation in fixed point: fix_cos and fix_sin are scaled so the >>12 brings the
  // result back to input units.
  const int64_t c = fix_cos(angle), s = fix_sin(angle);
  *ox = static_cast<int32_t>((x * c - y * s) >> 12);
  *oy = static_cast<int32_t>((x * s + y * c) >> 12);
}

void ring_colour(sExplodeRing &r, sParticle &p, bool created) {
  // Brightness falls as the ring grows. Example: a big ring with max_radius 20480 created at
  // radius 10 gives (20470 >> 8) + 25 = 104 in blue over red and green of 100; at full size only
  // the 25 remains. A small ring adds 25 only at creation and 15 when redrawn.
  const int v = std::clamp(((r.max_radius - r.radius) >> 8) + (r.big || created ? 25 : 15), 0, 255);
  if (r.big)
    p.red = 100, p.green = 100, p.blue = static_cast<uint8_t>(v);
  else
    p.red = p.green = static_cast<uint8_t>(v), p.blue = 100;
}

void explode_ring_draw(int slot) {
  sExplodeRing &r = explode_rings[slot];
  // Each quad is a band from three quarters of the radius out to the full radius.
  const int32_t inner = r.radius - r.radius / 4;
  int32_t phase = 0;
  // Twelve quads each span 5461 angle units, so 12 × 5461 = 65532 covers nearly a full turn; freed
  // quads (-1) are skipped but their angle step is also skipped.
  for (int i = 0; i < EXPLODE_FX_QUADS; i++) {
    if (r.particles[i] < 0) continue;
    sParticle p = ring_template;
    ring_colour(r, p, false);
    int32_t x0, y0, x1, y1, x2, y2, x3, y3;
    turn(inner, 0, phase, &x0, &y0);
    turn(r.radius, 0, phase, &x1, &y1);
    turn(r.radius, 0, phase + 5461, &x2, &y2);
    turn(inner, 0, phase + 5461, &x3, &y3);
    p.corners[0] = view_plane(r.centre, x0, y0);
    p.corners[1] = view_plane(r.centre, x1, y1);
    p.corners[2] = view_plane(r.centre, x2, y2);
    p.corners[3] = view_plane(r.centre, x3, y3);
    set_particle(r.particles[i], &p);
    phase += 5461;
    if (phase > 65536) phase -= 65536;
  }
}

void light_colour(const sExplodeLight &l, sParticle &p, bool created) {
  // life starts at 250, so q starts at 62 and falls toward 0 as the light burns down.
  const int q = l.life / 4;
  switch (l.type) {
    case 1:
      p.red = 127;
      // Only the creation draw uses the fixed 250; later draws start at 122 and fade to 60.
      p.green = p.blue = static_cast<uint8_t>(created ? 250 : std::clamp(q + 60, 0, 255));
      break;
    case 2:
      p.red = p.green = static_cast<uint8_t>(std::clamp(q, 0, 255));
      p.blue = 127;
      break;
    default:
      p.red = p.blue = static_cast<uint8_t>(std::clamp(std::min(q, 100), 0, 255));
      p.green = 127;
      break;
  }
}

int32_t ray_angle(const sExplodeLight &l) {
  // Masking to 0x7FFF keeps the angle within half of the 65536 range, so rays of types 1 and 3 fan
  // out on one side only while option_words[2] is 0.
  return (l.type != 2 && option_words[2] == 0) ? (game_random16() & 0x7FFF) : game_random16();
}

void explode_light_draw(int slot, bool created) {
  sExplodeLight &l = explode_lights[slot];
  for (auto &ray : l.rays) {
    if (ray.particle < 0) continue;
    sParticle p = light_template[l.type];
    light_colour(l, p, created);
    // A ray is a rectangle from the centre out to its length and half_width on each side of its
    // axis, turned by its angle and laid in the camera plane.
    const int32_t pts[4][2] = {{ray.length, -ray.half_width},
                               {ray.length, ray.half_width},
                               {0, ray.half_width},
                               {0, -ray.half_width}};
    for (int k = 0; k < 4; k++) {
      int32_t a, b;
      turn(pts[k][0], pts[k][1], ray.angle, &a, &b);
      p.corners[k] = view_plane(l.centre, a, b);
    }
    set_particle(ray.particle, &p);
  }
}

void explode_end(uint32_t id, sExplodeData *e) {
  // The table entry is cleared only if it still names this id; an eviction in spawn_explosion may
  // already have handed the slot to a newer explosion.
  if (e->live_slot >= 0 && e->live_slot < EXPLODE_MAX_LIVE && explode_live[e->live_slot].id == id) {
    explode_live[e->live_slot] = {0, 0};
    explode_count--;
  }
  // With live_slot at -1, explode_update returns at once until the kill message removes the
  // object.
  e->live_slot = -1;
  if (e->ring >= 0) explode_ring_free(e->ring);
  if (e->light >= 0) explode_light_free(e->light);
  if (special_draw_list) list_remove(id, special_draw_list);
  msg_send(id, MSG_KILL);
}

void add_debris(sExplodeData *e, const sShellHit *hit, int n) {
  // No debris comes from a tank that is gone or has its shield up; then debris_count stays as it
  // was.
  sTank *src = weapons::live_tank(static_cast<uint32_t>(hit->tank));
  if (!src || src->shield_strength > 0) return;
  e->debris_count = static_cast<uint8_t>(n);
  e->debris_source = static_cast<uint32_t>(hit->tank);
  e->debris_texture = nullptr;
  // The chips use the texture of the first textured face of the body hull; if none is textured,
  // debris_texture stays null.
  if (const sShapeMesh *hull = src->parts[TANK_PART_BODY].shape) {
    const sMeshFace *f = shape_faces(hull);
    for (int i = 0; i < hull->face_count && !e->debris_texture; i++)
      if (f[i].texture) e->debris_texture = mesh_face_texture(&f[i]);
  }
  // left and top lie in 0..110, so the 16-texel patch ends at most at 125.
  const int left = game_random16() % 111, top = game_random16() % 111;
  e->debris_rect[0] = static_cast<uint8_t>(left);
  e->debris_rect[1] = static_cast<uint8_t>(top);
  e->debris_rect[2] = static_cast<uint8_t>(left + 15);
  e->debris_rect[3] = static_cast<uint8_t>(top + 15);
  sVector dir{hit->velocity.x, 0, hit->velocity.z};
  // The horizontal shot direction becomes a unit vector of length 4096; a straight vertical hit
  // leaves it zero and only the random spread moves the chips.
  if (dir.x || dir.z) fix_normalise(&dir);
  for (int i = 0; i < n; i++) {
    sDebrisChip &c = e->debris[i];
    c.position = hit->point_world;
    c.width = c.height = 175;
    const int32_t d = game_random16() % 2500 - 1250;
    // The spread d is added to x and taken from z, then scaled by 12000/4096. Example: dir (4096,
    // 0, 0) with d = 0 gives x speed 12000 and z 0.
    c.velocity.x = static_cast<int32_t>((int64_t{dir.x + d} * 12000) >> 12);
    c.velocity.z = static_cast<int32_t>((int64_t{dir.z - d} * 12000) >> 12);
    // Vertical speed is a random step of 256 between -3840 and 3584.
    c.velocity.y = ((game_random16() % 30) - 15) * 256;
    c.spin = (game_random16() & 1) ? 81900 : -81900;
    c.angle = 0;
  }
}

void smoke_emit(uint32_t id, sExplodeData *e) {
  if (e->smoke_count >= EXPLODE_SMOKE_PUFFS) return;
  sExplodePuff &p = e->smoke[e->smoke_count++];
  sVector at{e->kv.world.base.x, e->kv.world.base.y, e->kv.world.base.z};
  // A source is used only while it is still a live tank; its data is then read as world data for
  // its position and matrix.
  sWorldData *src =
      e->source ? static_cast<sWorldData *>(weapons::live_tank(e->source) ? object_data(e->source) : nullptr)
                : nullptr;
  if (src) {
    sVector o;
    // The attach offset turns with the tank, so the smoke keeps to the same spot on the hull as
    // the tank rotates.
    fix_mat_mul_vec(&e->attach_offset, &o, src->matrix_ptr ? src->matrix_ptr : &src->matrix);
    at = vec_wrap_add({src->base.x, src->base.y, src->base.z}, o);
  } else if (!e->source) {
    // Without any source the puff starts 1024 below the explosion point; with a source that is no
    // longer live it starts at the point itself.
    at.y = wrap::sub(at.y, 1024);
  }
  (void)id;
  p.sprite = sSprite{};
  p.sprite.texture = shell_smoke_texture;
  p.sprite.x = at.x, p.sprite.y = at.y, p.sprite.z = at.z;
  p.sprite.kind = 1;
  p.sprite.depth_bias = -16;
  p.sprite.width = p.sprite.height = 300;
  p.sprite.u_left = p.sprite.v_top = 0;
  p.sprite.u_right = p.sprite.v_bottom = 63;
  p.sprite.red = p.sprite.green = p.sprite.blue = 128;
  p.vx = (game_random16() & 1) ? -128 : 0;
  p.vz = (game_random16() & 1) ? -128 : 0;
  static const int32_t rises[3] = {384, 576, 768};
  p.vy = rises[game_random16() % 3];
  // Maps 0..359 to a spin between -8190 and 8144.
  p.spin = ((game_random16() % 360) * 182 - 32760) >> 2;
  // The extra rise only for puffs without a source; explode_update lowers it by 8 × dt each step.
  p.rise = e->source ? 0 : 1536;
  p.live = 1;
}

// The ring grows; past its maximum it ends.
void explode_ring_step(int slot, int32_t dt) {
  sExplodeRing &r = explode_rings[slot];
  // Example: with a 20 ms frame the radius grows 900 per step, so a big ring of 20480 lives about
  // 23 steps.
  r.radius += 45 * dt;
  if (r.radius > r.max_radius) explode_ring_free(slot);
}

// The light burns down; its rays are drawn anew with the roles of width and angle swapped.
void explode_light_step(int slot, int32_t dt) {
  sExplodeLight &l = explode_lights[slot];
  // Freeing here also sets the owner's light to -1, which is why explode_update checks e->light
  // again only on the next frame.
  if (dt >= l.life) {
    explode_light_free(slot);
    return;
  }
  l.life -= dt;
  // Tied to life so the flare, capped at 127 when drawn, dims over the last 254 ms.
  l.size = static_cast<uint8_t>(std::min(255, l.life / 2));
  l.flare_angle = game_random16();
  for (auto &ray : l.rays) {
    ray.length = (game_random16() & 8191) + l.life * 4;
    if (l.type == 2) {
      ray.half_width = 200;
      ray.angle = game_random16();
    } else {
      ray.half_width = l.life + (game_random16() & 511);
      ray.angle = ray_angle(l);
    }
  }
}

int explode_update(uint32_t id, intptr_t, intptr_t) {
  sExplodeData *e = explode_data(id);
  // An explosion ended by explode_end or evicted from the live table has live_slot -1 but stays
  // until its kill message is handled.
  if (!e || e->live_slot < 0) return 0;  // ended, waiting for its deletion
  const int32_t dt = static_cast<int32_t>(game_frame_ms);
  // 1. Debris.
  if (e->debris_count > 0) {
    e->debris_phase += dt;
    for (int i = 0; i < e->debris_count; i++) {
      sDebrisChip &c = e->debris[i];
      c.position.x += step(c.velocity.x, dt);
      c.position.y += step(c.velocity.y, dt);
      c.position.z += step(c.velocity.z, dt);
      c.velocity.y -= 4 * dt;
      c.angle = static_cast<int16_t>(c.angle + step(c.spin, dt));
      c.spin = wrap::toward_zero(c.spin, 64 * dt);
      // The sine term swings width by up to ±64 a step; height is 350 minus width, so the chip
      // flips between wide and tall while width stays within 30..320.
      int32_t w = c.width + (fix_sin((e->debris_phase & 255) * 256) >> 6);
      w = std::clamp(w, 30, 350);
      c.width = static_cast<int16_t>(w);
      c.height = static_cast<int16_t>(std::clamp(350 - w, 30, 350));
    }
  }
  // 2. Fireball cells: four rows of four, 30 ms each.
  e->frame_timer += dt;
  if (e->frame_timer > cell_ms) {
    e->frame_timer = 0;
    sSprite &f = e->fireball;
    // Cells are 32 texels wide at u and v of 0, 32, 64 and 96; at 96 the u wraps and v moves down
    // a row. The last cell hides the fireball; the object ends only once all ten puffs were
    // emitted and have faded.
    if (f.u_left >= 95 && f.v_top >= 95) {
      e->fireball_on = 0;
      bool smoke_live = false;
      for (int i = 0; i < EXPLODE_SMOKE_PUFFS; i++) smoke_live |= e->smoke[i].live != 0;
      if (!smoke_live && e->smoke_count >= EXPLODE_SMOKE_PUFFS) {
        explode_end(id, e);
        return 0;
      }
    } else if (f.u_left >= 95) {
      f.u_left = 0, f.u_right = 31;
      f.v_top = static_cast<uint8_t>(f.v_top + 32), f.v_bottom = static_cast<uint8_t>(f.v_bottom + 32);
    } else {
      f.u_left = static_cast<uint8_t>(f.u_left + 32), f.u_right = static_cast<uint8_t>(f.u_right + 32);
    }
  }
  // 3. Spin and drift.
  e->spin -= dt;
  // spin is lowered by dt every step, so the fireball's turn slows, stops and reverses over its
  // life.
  e->fireball.angle = static_cast<uint16_t>(e->fireball.angle + step(e->spin, dt));
  e->fireball.x += step(e->kv.velocity.x, dt);
  e->fireball.y += step(e->kv.velocity.y, dt);
  e->fireball.z += step(e->kv.velocity.z, dt);
  fix_damp(&e->kv.velocity.x, sDamp{1, 0, 8});
  fix_damp(&e->kv.velocity.z, sDamp{1, 0, 8});
  // 4. Ring and light.
  if (e->ring >= 0) explode_ring_step(e->ring, dt);
  // The step may free the light and set e->light to -1 through explode_light_free.
  if (e->light >= 0) explode_light_step(e->light, dt);
  // 5. Smoke: a puff every 64 ms with a source, 96 ms without, ten in all. Ids are reused at
  // once, so a source that is no tank any more is no source.
  if (e->source && !weapons::live_tank(e->source)) e->source = 0;
  if (e->smoke_count < EXPLODE_SMOKE_PUFFS) {
    e->smoke_timer += dt;
    if (e->smoke_timer > (e->source ? 64 : 96)) {
      e->smoke_timer = 0;
      smoke_emit(id, e);
    }
  }
  // 6. The puffs rise, grow, turn and fade.
  for (auto &p : e->smoke) {
    if (!p.live) continue;
    // The vertical move is the base rise plus the extra rise, both scaled by dt.
    vec_wrap_move(p.sprite, sVector{step(p.vx, dt), step(wrap::add(p.vy, p.rise), dt), step(p.vz, dt)});
    p.rise = std::max(0, p.rise - 8 * dt);
    p.sprite.width += dt >> 1;
    p.sprite.height += dt >> 1;
    p.sprite.angle = static_cast<uint16_t>(p.sprite.angle + step(p.spin, dt));
    p.spin = wrap::toward_zero(p.spin, 2 * dt);
    // Colour fades by dt / 16 a step; when red can no longer drop by that much the puff dies and
    // is no longer drawn.
    const int fade = dt >> 4;
    if (p.sprite.red > fade) {
      p.sprite.red = static_cast<uint8_t>(p.sprite.red - fade);
      p.sprite.green = static_cast<uint8_t>(std::max(0, p.sprite.green - fade));
      p.sprite.blue = static_cast<uint8_t>(std::max(0, p.sprite.blue - fade));
    } else {
      p.live = 0;
    }
  }
  return 0;
}

int explode_draw(uint32_t id, intptr_t, intptr_t) {
  sExplodeData *e = explode_data(id);
  if (!e) return 0;
  if (e->fireball_on) {
    // sprite_translucent is set only around the draw and put back so other sprites draw opaque.
    sprite_translucent = 1;
    draw_sprite3d(&e->fireball);
    sprite_translucent = 0;
  }
  if (e->debris_count > 0) {
    // Chips are drawn only while the tank they came from is still live; their depth is set just
    // behind that tank's sort position.
    if (sTank *src = weapons::live_tank(e->debris_source)) {
      sSprite s{};
      s.texture = e->debris_texture;
      s.u_left = e->debris_rect[0], s.v_top = e->debris_rect[1];
      s.u_right = e->debris_rect[2], s.v_bottom = e->debris_rect[3];
      s.kind = -1;
      s.depth_bias = src->kv.world.sort_pos + 4;
      s.red = s.green = s.blue = 128;
      for (int i = 0; i < e->debris_count; i++) {
        const sDebrisChip &c = e->debris[i];
        s.x = c.position.x, s.y = c.position.y, s.z = c.position.z;
        s.width = c.width, s.height = c.height;
        s.angle = static_cast<uint16_t>(c.angle);
        draw_sprite3d(&s);
      }
    }
  }
  for (const auto &p : e->smoke)
    if (p.live) draw_sprite3d(&p.sprite);
  if (e->ring >= 0) explode_ring_draw(e->ring);
  if (e->light >= 0) {
    const sExplodeLight &l = explode_lights[e->light];
    explode_light_draw(e->light, false);
    sSprite f = flare_template;
    f.x = l.centre.x, f.y = l.centre.y, f.z = l.centre.z;
    f.angle = static_cast<uint16_t>(l.flare_angle);
    // Flare brightness follows the light's size, capped at 127.
    f.red = f.green = f.blue = static_cast<uint8_t>(std::min<int>(127, l.size));
    sprite_translucent = 1;
    draw_sprite3d(&f);
    sprite_translucent = 0;
  }
  return 0;
}

}  // namespace

// ---- rings and lights ------------------------------------------------------------------------------

int explode_ring_new(uint32_t owner, const sVector *centre, int32_t max_radius, int big) {
  // Returns -1 when no slot could be had; callers store that as "no ring".
  const int s = explode_slot_alloc(explode_ring_pool);
  if (s < 0) return -1;
  sExplodeRing &r = explode_rings[s];
  r.radius = 10;
  r.max_radius = max_radius;
  r.centre = *centre;
  r.owner = owner;
  r.big = static_cast<uint8_t>(big);
  for (auto &p : r.particles) {
    sParticle q = ring_template;
    ring_colour(r, q, true);
    // All corners start at the centre, so the quads cover nothing until explode_ring_draw places
    // them.
    for (auto &c : q.corners) c = *centre;
    p = add_particle(&q);
  }
  return s;
}

int explode_light_new(uint32_t owner, const sVector *centre, int type) {
  const int s = explode_slot_alloc(explode_light_pool);
  if (s < 0) return -1;
  sExplodeLight &l = explode_lights[s];
  l.life = 250;
  l.centre = *centre;
  l.owner = owner;
  // Out-of-range types are clamped, so light_template[0] is never used.
  l.type = std::clamp(type, 1, 3);
  l.size = 125;
  l.flare_angle = game_random16();
  for (auto &ray : l.rays) {
    ray.length = (game_random16() & 8191) + l.life * 4;
    if (l.type == 2) {
      ray.half_width = l.life + (game_random16() & 511);
      ray.angle = game_random16();
    } else {
      ray.half_width = 200;
      ray.angle = ray_angle(l);
    }
    sParticle q = light_template[l.type];
    for (auto &c : q.corners) c = *centre;
    ray.particle = add_particle(&q);
  }
  // Places the rays at once with the creation colours, since the particles were added with all
  // corners at the centre.
  explode_light_draw(s, true);
  return s;
}

void explode_ring_free(int slot) {
  if (slot < 0 || slot >= EXPLODE_FX_SLOTS || explode_ring_pool.stamp[slot] == 0) return;
  sExplodeRing &r = explode_rings[slot];
  for (auto &p : r.particles) {
    if (p >= 0) free_particle(p);
    p = -1;
  }
  // The owner's ring index is cleared only if the id is still an Explode that points at this slot;
  // ids are reused, so another object's data is left untouched.
  if (sExplodeData *e = r.owner ? explode_data(r.owner) : nullptr)
    if (object_is_a(r.owner, explode_class) && e->ring == slot) e->ring = -1;
  r.owner = 0;
  explode_slot_release(explode_ring_pool, slot);
}

void explode_light_free(int slot) {
  if (slot < 0 || slot >= EXPLODE_FX_SLOTS || explode_light_pool.stamp[slot] == 0) return;
  sExplodeLight &l = explode_lights[slot];
  for (auto &ray : l.rays) {
    if (ray.particle >= 0) free_particle(ray.particle);
    ray.particle = -1;
  }
  if (sExplodeData *e = l.owner ? explode_data(l.owner) : nullptr)
    if (object_is_a(l.owner, explode_class) && e->light == slot) e->light = -1;
  l.owner = 0;
  explode_slot_release(explode_light_pool, slot);
}

// ---- spawning ----------------------------------------------------------------------------------

void spawn_explosion(const sVector *position, const sShellHit *hit, int kind) {
  // Nothing is made before textures and the class are set up, or without a position.
  if (!explode_class || !position) return;
  const uint32_t id = new_object(explode_class);
  sExplodeData *e = id ? explode_data(id) : nullptr;
  if (!e) return;
  world_activate(id);
  if (standard_draw_list) list_remove(id, standard_draw_list);
  // Moved from the standard to the special draw list; explode_end and eviction take it off the
  // special list again.
  if (special_draw_list) list_insert_before(id, special_draw_list);
  const bool split = split_mode();
  // 2. The fireball.
  e->kv.world.base.x = position->x, e->kv.world.base.y = position->y, e->kv.world.base.z = position->z;
  sSprite &f = e->fireball;
  f = sSprite{};
  f.texture = shell_explosion_texture;
  f.x = position->x, f.y = position->y, f.z = position->z;
  f.kind = 1;
  f.depth_bias = -6;
  f.red = f.green = f.blue = 128;
  f.u_left = f.v_top = 0;
  f.u_right = f.v_bottom = 31;
  // Example: a random 0 gives 55 × 182 × 256 / 1000 = 2562; the largest, 94, gives 4379.
  e->spin = ((game_random16() % 40) + 55) * 182 * 256 / 1000;
  f.angle = static_cast<uint16_t>(game_random16() * 182);
  // Split-screen fireballs are a third smaller.
  f.width = f.height = split ? 2000 : 3000;
  e->source = 0;
  e->live_slot = -1;
  // 3. The source the smoke follows.
  sTank *src = hit ? weapons::live_tank(static_cast<uint32_t>(hit->tank)) : nullptr;
  if (src) {
    // The fireball drifts with 1/64 of the tank's velocity, which fix_damp then reduces each step.
    e->kv.velocity = {src->kv.velocity.x >> 6, src->kv.velocity.y >> 6, src->kv.velocity.z >> 6};
    e->source = static_cast<uint32_t>(hit->tank);
    sVector lever = hit->lever;
    if (lever.x || lever.y || lever.z) {
      fix_normalise(&lever);
      sVector lo, hi;
      mesh_bounds(src->kv.world.mesh ? src->kv.world.mesh : src->parts[TANK_PART_BODY].shape, &lo, &hi);
      // The unit lever (length 4096) times the hull's greatest z, shifted by 9, gives an offset of
      // about eight times hi.z. Example: hi.z of 500 places the smoke about 4000 from the tank's
      // base.
      e->attach_offset = {static_cast<int32_t>((int64_t{lever.x} * hi.z) >> 9),
                          static_cast<int32_t>((int64_t{lever.y} * hi.z) >> 9),
                          static_cast<int32_t>((int64_t{lever.z} * hi.z) >> 9)};
    }
  }
  // 4. The live table: a sixteenth takes over the oldest.
  int slot = -1;
  // The count stays at 15 here: one explosion leaves the table and the new one takes its entry.
  if (explode_count >= EXPLODE_MAX_LIVE) {
    for (int i = 0; i < EXPLODE_MAX_LIVE; i++)
      if (explode_live[i].id && (slot < 0 || explode_live[i].frame < explode_live[slot].frame)) slot = i;
    if (slot >= 0) {
      const uint32_t old = explode_live[slot].id;
      explode_live[slot] = {0, 0};
      // Only an explosion is ended: an id the table still held after its object went may name
      // something else by now.
      if (object_is_a(old, explode_class)) {
        sExplodeData *o = explode_data(old);
        o->live_slot = -1;
        // Its ring and light go with it, as at a normal end: their particles are freed now.
        if (o->ring >= 0) explode_ring_free(o->ring);
        if (o->light >= 0) explode_light_free(o->light);
        if (special_draw_list) list_remove(old, special_draw_list);
        msg_send(old, MSG_KILL);
      }
      storm_restore_sky();
    }
  } else {
    for (int i = 0; i < EXPLODE_MAX_LIVE; i++)
      if (!explode_live[i].id) {
        slot = i;
        break;
      }
    // Only a new free entry raises the count; if none was found slot 0 is overwritten below.
    if (slot >= 0) explode_count++;
  }
  if (slot < 0) slot = 0;
  explode_live[slot] = {id, clock_frame_count};
  e->live_slot = static_cast<int16_t>(slot);
  // 5. By kind.
  e->fireball_on = 1;
  e->ring = e->light = -1;
  const sVector centre = *position;
  switch (kind) {
    case 1:
      // Kind 1 has a big ring, smaller in split mode, and fifteen chips when there is a hit
      // record.
      e->ring = explode_ring_new(id, &centre, split ? 10240 : 20480, 1);
      if (hit) add_debris(e, hit, 15);
      break;
    // Kinds 3, 4 and 5 show a light of type 1, 3 and 2 in place of the fireball.
    case 2: e->ring = explode_ring_new(id, &centre, 15360, 0); break;
    case 3:
      e->light = explode_light_new(id, &centre, 1);
      e->fireball_on = 0;
      break;
    case 4:
      e->light = explode_light_new(id, &centre, 3);
      e->fireball_on = 0;
      break;
    case 5:
      e->light = explode_light_new(id, &centre, 2);
      e->fireball_on = 0;
      break;
    case 6:
      // Kinds 6 and the rest, 0 and 7 included, shed 11 or 7 chips, each on half of the spawns.
      if (hit && (game_random16() & 1)) add_debris(e, hit, 11);
      break;
    default:
      if (hit && (game_random16() & 1)) add_debris(e, hit, 7);
      break;
  }
  // 6. A wasted tank's record without a shell kind shows no fireball.
  if (src && src->wasted && hit->kind == -1) e->fireball_on = 0;
}

// Must run before any ring or light exists: the slots are reset here without freeing particles.
void explode_load_textures() {
  ring_template = sParticle{};
  ring_template.texture = load_texture("flame2b", TEX_INGAME);
  ring_template.blend = 1;
  ring_template.red = ring_template.green = ring_template.blue = 127;
  const uint8_t ring_uv[4][2] = {{0, 0}, {63, 0}, {63, 63}, {0, 63}};
  std::memcpy(ring_template.uv, ring_uv, sizeof ring_uv);
  static const char *const names[4] = {nullptr, "helix", "smke2", "flare3"};
  const uint8_t light_uv[4][2] = {{0, 63}, {0, 0}, {31, 0}, {31, 63}};
  for (int t = 1; t <= 3; t++) {
    light_template[t] = sParticle{};
    light_template[t].texture = load_texture(names[t], TEX_INGAME);
    light_template[t].blend = 1;
    light_template[t].red = light_template[t].green = light_template[t].blue = 127;
    std::memcpy(light_template[t].uv, light_uv, sizeof light_uv);
  }
  flare_template = sSprite{};
  flare_template.texture = load_texture("flare3", TEX_INGAME);
  flare_template.kind = 1;
  flare_template.depth_bias = -10;
  flare_template.width = flare_template.height = 3000;
  flare_template.red = flare_template.green = flare_template.blue = 127;
  flare_template.u_right = flare_template.v_bottom = 63;
  pool_clear(explode_ring_pool);
  pool_clear(explode_light_pool);
  explode_fx_in_use = 0;
  for (auto &r : explode_rings) {
    r = sExplodeRing{};
    // A handle of -1 makes the free routines skip the quad.
    for (auto &p : r.particles) p = -1;
  }
  for (auto &l : explode_lights) {
    l = sExplodeLight{};
    for (auto &ray : l.rays) ray.particle = -1;
  }
}

// Only the live table is cleared; ring and light pools are reset by explode_load_textures.
void explode_reset() {
  explode_count = 0;
  for (auto &l : explode_live) l = {0, 0};
}

void register_explode_class() {
  // Falls back to looking up the class by name when kvworld_class is not yet set.
  sClass *parent = kvworld_class ? kvworld_class : class_find("KvWorld");
  explode_class = class_create_game("Explode", sizeof(sExplodeData), parent);
  class_add_method(explode_class, MSG_UPDATE, 1, explode_update);
  class_add_method(explode_class, MSG_DRAW, 1, explode_draw);
  // The first two methods are what drives an Explode: update animates it and ends it, draw shows
  // it.
  class_add_method(explode_class, MSG_RELEASE_ID, 1, object_on_recycle);
}
