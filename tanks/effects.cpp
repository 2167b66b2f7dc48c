// Tank effects: tyre and damage smoke, track spray, skid marks, water splashes, brake and
// reversing lights, the warp effect's arcs, the electric arcs of an electro-mine hit and the boost
// flares. The emitters run in the physics steps, the drawing in tank_draw.
#include <algorithm>
#include <cstring>

#include "core/clock.h"
#include "frontend/net/net.h"
#include "game/gsound.h"
#include "game/level.h"
#include "game/session.h"
#include "game/settings.h"
#include "game/trackobj/lamps.h"
#include "game/trackobj/storm.h"
#include "game/waypoint.h"
#include "graphics/gfx.h"
#include "graphics/particle.h"
#include "graphics/render.h"
#include "graphics/sprite.h"
#include "graphics/texture.h"
#include "tanks/tank_internal.h"
#include "tanks/weapons/powerup.h"
#include "tanks/weapons/sparks.h"

namespace {

// ---- shared state -----------------------------------------------------------------------------------
struct sSprayKind {
  // Base colour of the spray before the random dimming in tank_spray_draw. dim_shift is the shift
  // dim applies to its random value, so a larger shift dims less: with a random value of 65535, a
  // shift of 2 turns 128 into 96, while a shift of 8 keeps it at 127.
  uint8_t red, green, blue, dim_shift;
  // Passed to the sprite as its kind; kind 1 also fades each particle with its remaining life in
  // tank_spray_draw.
  int16_t sprite_kind;
  // Starting size, to which the upward lift is added when a particle is emitted.
  int16_t size_base;
  // Turns the track speed above 50000 into upward velocity through pair_scale; the same value also
  // enlarges the particle.
  sMulShf lift;
  // Rotation per unit of dt, truncated to 16 bits when used; the right track's particles turn the
  // other way.
  int32_t spin;
  sTexture *texture;
};
// Filled by load_tankfx_textures and indexed by the kind from surface_spray_kind; drawing indexes
// with kind % 6, so it stays in range.
sSprayKind spray_kinds[6];
// Spray kind for each surface; -1 emits nothing. Out-of-range surfaces go through surface_index to
// 0, which is -1 here. Kind 5 sprays only while it rains, and kind 1 also gives splash drops their
// brown colours.
const int surface_spray_kind[SURFACE_COUNT] = {-1, 5, 0, 3, 1, -1, 2, 4, -1, 4};

// Set by load_tankfx_textures; none of the effects here may be drawn before it has run.
sTexture *tex_glow, *tex_smoke, *tex_filth, *tex_crap, *tex_splash, *tex_flare;

// At most four tanks show the warp effect at once; a further tank takes the slot with the oldest
// start.
constexpr int WARP_SLOTS = 4;
// One warp arc: end points A and B, the colours of their glows (red and green share one value),
// the glows' extra sizes and three streak handles, where -1 means no streak.
struct sWarpArc {
  sVector a, b;
  uint8_t a_rg, a_b, b_rg, b_b;
  int16_t phase[2];
  int32_t streaks[3];
};
struct sWarpSlot {
  uint32_t start;  // ms clock, 0 = free
  sTank *tank;     // the tank the slot follows (a takeover hands it on)
  sWarpArc arcs[3];
};
// Slots are found through each tank's warp_slot index, but are only used while the slot also names
// that tank (see tank_warp_slot).
sWarpSlot warp_slots[WARP_SLOTS];
// Index of a known free slot, or -1 when every slot was taken at the last start.
int warp_next_free = 0;

// An electric arc circling the tank at radius 1500: azimuth turns at rate, which eases toward
// target_rate, and elevation eases toward its own target. Size pulses between 200 and 500.
struct sArc {
  int32_t elevation, elevation_target, azimuth, rate, target_rate, size;
  uint8_t growing;
  int16_t rotation;
  sVector position;
};
struct sArcSet {
  sArc arcs[4];
  uint32_t tank;
};
// Set 0 holds non-player tanks, set 1 player tanks, and in a network session a remote tank uses
// its net_slot. Tanks mapped to the same set share and tick the same arcs.
sArcSet arc_sets[9];

struct sDrop {
  sVector velocity, position;
  uint8_t red, green, blue, live;
  int32_t size;
};
// Drops die once below water_level; owner is the tank whose splash holds the set.
struct sSplashSet {
  sDrop drops[8];
  int32_t water_level;
  sTank *owner;
};
// Index 1 holds player tanks, index 0 all the others; a new splash takes the set from its previous
// owner.
sSplashSet splash_sets[2];

// Additive rendering selects the higher-quality textures in load_tankfx_textures.
bool hi_render() { return (gfx_render_flags & RF_ADDITIVE) != 0; }
// When true, the tank skips spray, skid marks and smoke and draws boost flares instead.
bool boosted(const sTank *t) { return option_words[4] && tank_local_player(t); }
int surface_index(int32_t s) { return s >= 0 && s < SURFACE_COUNT ? s : 0; }

// c x (65535 - (r >> s)) >> 16 with a fresh random r.
uint8_t dim(uint8_t c, int s) {
  // Worked example: with c = 200, s = 4 and r = 32768, r >> 4 is 2048 and the result is 200 ×
  // 63487 >> 16 = 193.
  const uint32_t r = static_cast<uint32_t>(game_random16());
  return static_cast<uint8_t>((uint32_t{c} * (65535u - (r >> s))) >> 16);
}

sVector add(const sVector &a, const sVector &b) {
  return {wrap::add(a.x, b.x), wrap::add(a.y, b.y), wrap::add(a.z, b.z)};
}
sVector tank_pos(const sTank *t) { return {t->kv.world.base.x, t->kv.world.base.y, t->kv.world.base.z}; }

// The sprite uses the whole 0..63 texture square; half is the sprite's width and height value.
sSprite sprite(sTexture *tex, int kind, const sVector &p, int32_t half, uint8_t r, uint8_t g, uint8_t b) {
  sSprite s{};
  s.texture = tex;
  s.kind = kind;
  s.x = p.x, s.y = p.y, s.z = p.z;
  s.width = s.height = half;
  s.u_left = s.v_top = 0;
  s.u_right = s.v_bottom = 63;
  s.red = r, s.green = g, s.blue = b;
  return s;
}

// The warp arcs' end points: the upper half of a sphere of 2700 centred 1000 below the tank.
sVector warp_end(const sTank *t) {
  // phi is masked to the upper quarter-range as elevation, theta is a full random azimuth, and r
  // is the horizontal radius 2700·cos phi. With phi = 0 the point lies 2700 out horizontally and
  // 1000 below the tank.
  const int32_t phi = game_random16() & 16383, theta = game_random16();
  const int32_t r = (fix_cos(phi) * 2700) >> 12;
  const sVector p = tank_pos(t);
  return {wrap::add(p.x, (fix_cos(theta) * r) >> 12), wrap::add(p.y, ((fix_sin(phi) * 2700) >> 12) - 1000),
          wrap::add(p.z, (fix_sin(theta) * r) >> 12)};
}

sVector jitter(const sVector &m) {
  // Each axis moves by -512 to 511.
  return {wrap::add(m.x, (game_random16() & 1023) - 512), wrap::add(m.y, (game_random16() & 1023) - 512),
          wrap::add(m.z, (game_random16() & 1023) - 512)};
}

void arc_colour(uint8_t *rg, uint8_t *b) {
  *rg = static_cast<uint8_t>(20 + (game_random16() & 127));
  *b = static_cast<uint8_t>(70 + (game_random16() & 127));
}

// Both ends get equal red and green, so streaks run from grey to blue tints; blend 1 is used for
// every arc streak.
sStreak streak(const sVector &p0, uint8_t rg0, uint8_t b0, const sVector &p1, uint8_t rg1, uint8_t b1) {
  sStreak s{};
  s.points[0] = p0, s.points[1] = p1;
  s.red0 = s.green0 = rg0, s.blue0 = b0;
  s.red1 = s.green1 = rg1, s.blue1 = b1;
  s.blend = 1;
  s.long_range = 0;
  return s;
}

// New end points, jitters and colours for one arc; streaks created (create) or moved. A new arc
// fans out from A: A to M + J1, A to M + J2 and A to B; a moving one is the chain A to M + J1,
// M + J2 to M + J1, M + J2 to B (M the midpoint of A and B, J1 and J2 jitters). Each point keeps
// the colour drawn for it.
void warp_arc_step(const sTank *t, sWarpArc &arc, bool create) {
  arc.a = warp_end(t);
  arc.b = warp_end(t);
  const sVector m{wrap::add(arc.a.x, arc.b.x) / 2, wrap::add(arc.a.y, arc.b.y) / 2,
                  wrap::add(arc.a.z, arc.b.z) / 2};
  const sVector j1 = jitter(m), j2 = jitter(m);
  // c2 is the colour at J1 and c3 the colour at J2, so streaks meeting at a jitter point match
  // there; only A's and B's colours are kept for the glows.
  uint8_t c1rg, c1b, c2rg, c2b, c3rg, c3b, c4rg, c4b;
  arc_colour(&c1rg, &c1b);
  arc_colour(&c2rg, &c2b);
  arc.a_rg = c1rg, arc.a_b = c1b;
  arc_colour(&c3rg, &c3b);
  arc_colour(&c4rg, &c4b);
  arc.b_rg = c4rg, arc.b_b = c4b;
  const sStreak moved[3] = {streak(arc.a, c1rg, c1b, j1, c2rg, c2b), streak(j2, c3rg, c3b, j1, c2rg, c2b),
                            streak(j2, c3rg, c3b, arc.b, c4rg, c4b)};
  const sStreak fan[3] = {streak(arc.a, c1rg, c1b, j1, c2rg, c2b), streak(arc.a, c1rg, c1b, j2, c3rg, c3b),
                          streak(arc.a, c1rg, c1b, arc.b, c4rg, c4b)};
  const sStreak *s = create ? fan : moved;
  for (int i = 0; i < 3; i++) {
    // Creating stores the new handles. Moving only updates handles that are not negative, so the
    // -1 left by stop_warp_effect or load_tankfx_textures is never passed to set_streak.
    if (create)
      arc.streaks[i] = add_streak(&s[i]);
    else if (arc.streaks[i] >= 0)
      set_streak(arc.streaks[i], &s[i]);
  }
  // 0..511, added to the glow sizes at A and B in tank_effects_draw.
  arc.phase[0] = static_cast<int16_t>(game_random16() & 511);
  arc.phase[1] = static_cast<int16_t>(game_random16() & 511);
}

sWarpSlot *tank_warp_slot(const sTank *t) {
  // The slot is used only when the index is in range, the slot still names this tank and it is
  // running; after a takeover the old tank's index no longer matches.
  if (t->warp_slot < 0 || t->warp_slot >= WARP_SLOTS) return nullptr;
  sWarpSlot &s = warp_slots[t->warp_slot];
  return s.tank == t && s.start ? &s : nullptr;
}

sArcSet *tank_arc_set(const sTank *t) {
  // A local tank in a net session still uses set 0 or 1. Slots of 9 or more, or negative ones, get
  // no arcs.
  int set = t->is_player ? 1 : 0;
  if (net_in_session && !tank_local_player(t)) set = t->net_slot;
  return set >= 0 && set < 9 ? &arc_sets[set] : nullptr;
}

// ---- smoke --------------------------------------------------------------------------------------------
void start_puff(sSmokePuff &p, const sVector &pos, const sVector &vel, int32_t size, bool growing) {
  p.position = pos;
  p.velocity = vel;
  p.life = 2048;
  p.size = static_cast<int16_t>(std::clamp(size, 0, 32767));
  p.rotation = static_cast<int16_t>(game_random16());
  p.spin_negative = static_cast<uint8_t>(game_random16() & 1);
  p.growing = growing ? 1 : 0;
}

// Where damage smoke leaves each hit face, in the part's own frame; indexed by the hit face % 6.
const sVector turret_face_offset[6] = {{512, 0, 0},   {-512, 0, 0}, {0, 1024, -1024},
                                       {0, 0, -1024}, {0, 0, 1024}, {0, 0, -1024}};
const sVector hull_face_offset[6] = {{1024, 512, 0}, {-1024, 512, 0}, {0, 512, 0},
                                     {0, -512, 0},   {0, 512, 1024},  {0, 512, -1024}};

void tank_smoke_tick(sTank *t) {
  const int32_t dt = tank_dt();
  // smoke_force_max holds the peak ground force and is then damped back down, so a hard landing
  // keeps smoking for a while.
  t->smoke_force_max = std::max(t->smoke_force_max, t->ground_force);
  if (t->smoke_force_max) fix_damp(&t->smoke_force_max, sDamp{800, 1, 10});
  t->smoke_live = 0;
  sSmokePuff *turret_puff = nullptr, *hull_puff = nullptr, *general_puff = nullptr;
  // Live puffs move; dead ones become candidates for reuse: the first for turret damage (only if
  // the turret is hit), the next for hull damage, then one for general smoke.
  for (sSmokePuff &p : t->smoke) {
    if (p.life > 0) {
      t->smoke_live++;
      // Horizontal speed keeps 940/1024 per tick and the puff rises 20 faster each tick; life
      // drops 2 per unit of dt, so a fresh puff lasts 1024.
      p.velocity.x = (p.velocity.x * 940) >> 10;
      p.velocity.z = (p.velocity.z * 940) >> 10;
      p.velocity.y += 20;
      p.position =
          add(p.position, {(p.velocity.x * dt) >> 8, (p.velocity.y * dt) >> 8, (p.velocity.z * dt) >> 8});
      p.life = static_cast<int16_t>(p.life - 2 * dt);
      if (p.growing) p.size = static_cast<int16_t>(std::min(32767, p.size + 15 * dt));
      p.rotation = static_cast<int16_t>(p.rotation + (p.spin_negative ? -40 : 40) * dt);
      continue;
    }
    if (t->turret_hits_max && !turret_puff)
      turret_puff = &p;
    else if (t->body_hits_max && !hull_puff)
      hull_puff = &p;
    else if (!general_puff)
      general_puff = &p;
  }
  t->smoke_timer += dt;
  t->smoke_turret_timer += dt;
  t->smoke_hull_timer += dt;
  const sVector smoke_vel{t->kv.velocity.x / 64, t->kv.velocity.y / 64 + 800, t->kv.velocity.z / 64};
  // Damage smoke repeats every 150 when a part has 9 or more hits, otherwise every 300. If the
  // timer has not run out, the reserved puff is passed on to general smoke. It is cleared either
  // way, so each puff is used once per tick.
  auto damage = [&](sSmokePuff *&puff, int32_t &timer, uint8_t max, uint8_t face, const sTankPart &part,
                    const sVector *offsets) {
    if (!puff) return;
    if (timer >= (max >= 9 ? 150 : 300)) {
      timer = 0;
      sVector o;
      fix_mat_mul_vec(&offsets[face % 6], &o, &part.matrix);
      start_puff(*puff, add(o, part.position), smoke_vel, 5600, false);
      puff->life = 2048;
    } else if (!general_puff) {
      general_puff = puff;
    }
    puff = nullptr;
  };
  damage(turret_puff, t->smoke_turret_timer, t->turret_hits_max, t->turret_hit_face,
         t->parts[TANK_PART_TURRET], turret_face_offset);
  damage(hull_puff, t->smoke_hull_timer, t->body_hits_max, t->body_hit_face, t->parts[TANK_PART_BODY],
         hull_face_offset);
  // General smoke needs a free puff and 70 since the last puff, and is skipped for a boosted tank.
  if (!general_puff || t->smoke_timer < 70 || boosted(t)) return;
  const bool local = tank_local_player(t);
  const bool backwards = t->local_velocity.z < 0;
  const int32_t speed = vec_octagon_length(&t->kv.velocity);
  const sVector still{0, 0, 0};
  bool started = false;
  // Sliding left on track surface puffs at corner 0, with size growing with the slide beyond
  // 35000: a slide_rate of -99000 gives (99000 - 35000) / 32 = 2000. Hard slides at speed also
  // make a local tank spark, at the rear corner when it is moving backwards.
  if (t->slide_rate < -35000 && t->surface_left == SURFACE_TRACK) {
    start_puff(*general_puff, t->corners[0].world, still, (iabs(t->slide_rate) - 35000) / 32, true);
    if (local && t->slide_rate < -130000 && speed > 250000) emit_sparks(t, &t->corners[backwards ? 1 : 0], 1);
    started = true;
  } else if (t->slide_rate > 35000 && t->surface_right == SURFACE_TRACK) {
    start_puff(*general_puff, t->corners[2].world, still, (t->slide_rate - 35000) / 32, true);
    if (local && t->slide_rate > 130000 && speed > 250000) emit_sparks(t, &t->corners[backwards ? 3 : 2], 2);
    started = true;
  } else if (t->smoke_force_max > 4000000 || t->wheelspin != 0) {
    t->smoke_side ^= 1;
    const int32_t surface = t->smoke_side ? t->surface_right : t->surface_left;
    if (surface == SURFACE_TRACK) {
      const int32_t size = t->wheelspin ? t->wheelspin / 16 : (t->smoke_force_max - 4000000) / 2048;
      start_puff(*general_puff, t->corners[t->smoke_side ? 2 : 0].world, still, size, true);
      started = true;
    }
  }
  // The timer restarts only when a puff was emitted, so a blocked attempt is tried again on the
  // next tick.
  if (started) t->smoke_timer = 0;
}

void tank_smoke_draw(sTank *t) {
  if (t->smoke_live <= 0) return;
  for (sSmokePuff &p : t->smoke) {
    if (p.life <= 0) continue;
    // Grey starts at 2048 >> 4 = 128 and fades to black as life runs out; a puff the renderer
    // refuses is killed.
    const uint8_t grey = static_cast<uint8_t>(std::clamp(p.life >> 4, 0, 255));
    sSprite s = sprite(tex_smoke, 1, p.position, p.size >> 4, grey, grey, grey);
    s.depth_bias = t->kv.world.sort_pos + 4;
    s.angle = static_cast<uint16_t>(p.rotation);
    if (!draw_sprite3d(&s)) p.life = 0;
  }
}

// ---- spray --------------------------------------------------------------------------------------------
void tank_spray_tick(sTank *t) {
  const int32_t dt = tank_dt();
  t->spray_live = 0;
  sSprayParticle *free_one = nullptr;
  // free_one ends as the last dead particle in the array. Live ones slow horizontally by 940/1024,
  // fall 100 faster per tick, lose 6 life per unit of dt (about 341 units from 2048) and grow 2
  // per unit of dt.
  for (sSprayParticle &p : t->spray) {
    if (p.life <= 0) {
      free_one = &p;
      continue;
    }
    t->spray_live++;
    p.velocity.x = shift_trunc(wrap::mul(p.velocity.x, 940), 10);
    p.velocity.z = shift_trunc(wrap::mul(p.velocity.z, 940), 10);
    p.velocity.y -= 100;
    p.position =
        add(p.position, {(p.velocity.x * dt) >> 8, (p.velocity.y * dt) >> 8, (p.velocity.z * dt) >> 8});
    p.life = static_cast<int16_t>(p.life - 6 * dt);
    p.size = static_cast<int16_t>(std::min(32767, p.size + 2 * dt));
    // A particle never drops below the height at which it was emitted.
    if (p.position.y < p.floor) p.position.y = p.floor;
    const int32_t spin = static_cast<int16_t>(spray_kinds[p.kind % 6].spin);
    if (spin) p.rotation = static_cast<int16_t>(p.rotation + (p.side ? -dt * spin : dt * spin));
  }
  t->spray_timer += dt;
  // At most one particle every 40, and only into a free slot; the side alternates on every
  // attempt, even one that then emits nothing.
  if (!free_one || t->spray_timer < 40) return;
  t->spray_side ^= 1;
  const int side = t->spray_side;
  const int kind = surface_spray_kind[surface_index(side ? t->surface_right : t->surface_left)];
  if (kind < 0) return;
  if (kind == 5 && weather_kind != 1) return;  // wet track only while it rains
  const sTrackCorner &c0 = t->corners[side ? 2 : 0], &c1 = t->corners[side ? 3 : 1];
  // A corner counts as on the ground when its state is at most CORNER_TOUCHING; either corner of
  // the side will do.
  const bool contact = c0.state <= CORNER_TOUCHING || c1.state <= CORNER_TOUCHING;
  if (iabs(t->track_speed) <= 50000 || !contact) return;
  const sSprayKind &k = spray_kinds[kind];
  sSprayParticle &p = *free_one;
  p.position = c0.world;
  p.side = static_cast<uint8_t>(side);
  p.kind = static_cast<uint8_t>(kind);
  // Thrown backwards at track_speed / 64 in the tank's frame, turned into the world, plus 1/64 of
  // the tank's horizontal velocity and the lift e.
  sVector v{0, 0, -(t->track_speed >> 6)};
  fix_mat_mul_vec(&v, &v, &t->kv.world.matrix);
  const int32_t e = pair_scale(iabs(t->track_speed) - 50000, k.lift);
  v.x += t->kv.velocity.x >> 6;
  v.z += t->kv.velocity.z >> 6;
  v.y += e;
  p.velocity = v;
  p.life = 2048;
  p.size = static_cast<int16_t>(std::clamp(k.size_base + e, 0, 32767));
  // The floor is the emit height clamped into 16 bits, which tank_spray_tick uses as the
  // particle's lowest point.
  p.floor = static_cast<int16_t>(std::clamp(p.position.y, -32768, 32767));
  p.rotation = 0;
  t->spray_timer = 0;
}

void tank_spray_draw(sTank *t) {
  if (t->spray_live <= 0) return;
  for (sSprayParticle &p : t->spray) {
    if (p.life <= 0) continue;
    const sSprayKind &k = spray_kinds[p.kind % 6];
    uint8_t r = k.red, g = k.green, b = k.blue;
    // Colours are dimmed afresh every frame, which flickers; while paused they stay at the base
    // colour.
    if (!race_paused) r = dim(r, k.dim_shift), g = dim(g, k.dim_shift), b = dim(b, k.dim_shift);
    if (k.sprite_kind == 1) {
      // Kind 1 scales by life: l = life >> 4 is 128 when fresh, so at life 1024 the colour is
      // halved.
      const int32_t l = p.life >> 4;
      r = static_cast<uint8_t>(r * l / 128), g = static_cast<uint8_t>(g * l / 128),
      b = static_cast<uint8_t>(b * l / 128);
    }
    sSprite s = sprite(k.texture, k.sprite_kind, p.position, p.size / 2, r, g, b);
    s.depth_bias = t->kv.world.sort_pos + 4;
    s.angle = static_cast<uint16_t>(p.rotation);
    s.v_top = 1, s.v_bottom = 63;
    // The right side's sprites are mirrored horizontally.
    s.u_left = p.side ? 63 : 1;
    s.u_right = p.side ? 1 : 63;
    if (!draw_sprite3d(&s)) p.life = 0;
  }
}

// ---- skid marks ----------------------------------------------------------------------------------------
void lay_mark(sTank *t, const sVector &a0, const sVector &s0, const sVector &s1, const sVector &a1) {
  // The marks form a ring of TANK_SKID_MARKS: when it is full, the oldest particle is freed before
  // the new one is added.
  if (t->skid_live >= TANK_SKID_MARKS) {
    free_particle(t->skid_handles[t->skid_oldest]);
    t->skid_oldest = (t->skid_oldest + 1) % TANK_SKID_MARKS;
    t->skid_live--;
  }
  sParticle q{};
  q.corners[0] = a0, q.corners[1] = s0, q.corners[2] = s1, q.corners[3] = a1;
  q.texture = nullptr;
  q.blend = 0;
  q.red = q.green = q.blue = 6;
  const uint8_t uv[4][2] = {{1, 1}, {63, 1}, {63, 63}, {1, 63}};
  std::memcpy(q.uv, uv, sizeof uv);
  const int h = add_particle(&q);
  // If add_particle fails, nothing is recorded; the oldest mark freed above stays gone.
  if (h == -1) return;
  t->skid_handles[t->skid_next] = h;
  t->skid_next = (t->skid_next + 1) % TANK_SKID_MARKS;
  t->skid_live++;
}

void tank_skid_marks(sTank *t) {
  // Only player tanks lay marks, and not when crushed under something or in split mode.
  if (!t->is_player || t->crush_under || split_mode()) return;
  // Below both thresholds every mark ends at once, with no closing quad.
  if (iabs(t->slide_rate) < 80000 && iabs(t->wheelspin) < 25000) {
    t->mark_active[0] = t->mark_active[1] = 0;
    return;
  }
  const int32_t dt = tank_dt();
  // Velocity × dt >> 14 is the step by which a mark's end is pushed ahead, and by which a closing
  // quad is extended.
  t->skid_displacement = {(t->kv.velocity.x * dt) >> 14, (t->kv.velocity.y * dt) >> 14,
                          (t->kv.velocity.z * dt) >> 14};
  const sVector &d = t->skid_displacement;
  for (int track = 0; track < 2; track++) {
    if ((track ? t->surface_right : t->surface_left) != SURFACE_TRACK) continue;
    const sTrackCorner &front = t->corners[track * 2], &rear = t->corners[track * 2 + 1];
    const bool contact = std::max(front.compression, rear.compression) > 40000 &&
                         (front.state <= CORNER_TOUCHING || rear.state <= CORNER_TOUCHING);
    if (contact) {
      const sTankPart &tp = t->parts[TANK_PART_LTRACK + track];
      // The strip's inner point is the rear corner at the lower of the two corner heights, moved
      // by an eighth of the track's third matrix row and by the displacement. The outer point is
      // 200/1024 of the first row to the side, mirrored for the right track and kept at the same
      // height.
      sVector s = rear.world;
      s.y = std::min(s.y, front.world.y);
      s = add(s, {tp.matrix.m[6] >> 3, tp.matrix.m[7] >> 3, tp.matrix.m[8] >> 3});
      s = add(s, d);
      const int sign = track ? -1 : 1;
      sVector a = add(s, {sign * ((tp.matrix.m[0] * 200) >> 10), 0, sign * ((tp.matrix.m[2] * 200) >> 10)});
      a.y = s.y;
      // Each tick with contact joins the previous edge to the new one; on losing contact, a last
      // quad extends the old edge by one displacement.
      if (t->mark_active[track]) lay_mark(t, t->mark_a[track], t->mark_s[track], s, a);
      t->mark_active[track] = 1;
      t->mark_a[track] = a, t->mark_s[track] = s;
    } else if (t->mark_active[track]) {
      t->mark_active[track] = 0;
      const sVector &a = t->mark_a[track], &s = t->mark_s[track];
      lay_mark(t, a, s, add(s, d), add(a, d));
    }
  }
}

// ---- splash --------------------------------------------------------------------------------------------
void splash_end(sTank *t) {
  // Only releases the set if this tank still owns it; the tank's flag is cleared either way.
  sSplashSet &set = splash_sets[t->is_player ? 1 : 0];
  if (set.owner == t) {
    for (sDrop &d : set.drops) d.live = 0;
    set.owner = nullptr;
  }
  t->splash_active = 0;
}

void tank_splash_tick(sTank *t, uint32_t id) {
  const int32_t dt = tank_dt();
  sSplashSet &set = splash_sets[t->is_player ? 1 : 0];
  if (t->splash_active) {
    int live = 0;
    for (sDrop &d : set.drops) {
      if (!d.live) continue;
      // Drops fall by dt × 5000 >> 8 per tick and die below the water level; once none are live,
      // the set is released.
      d.velocity.y -= (dt * 5000) >> 8;
      d.position =
          add(d.position, {(d.velocity.x * dt) >> 8, (d.velocity.y * dt) >> 8, (d.velocity.z * dt) >> 8});
      if (d.position.y < set.water_level)
        d.live = 0;
      else
        live++;
    }
    if (!live) {
      if (set.owner == t) set.owner = nullptr;
      t->splash_active = 0;
    }
  }
  // 500 after a splash must pass before the next one.
  t->splash_timer = std::max(0, t->splash_timer - dt);
  const int32_t speed = vec_octagon_length(&t->kv.velocity);
  // A splash needs a valid water plane, no cooldown and speed above 102400. A tank already over
  // water last tick also needs no active splash and vertical speed above 102400, so entering water
  // splashes while driving through it does not.
  bool start = t->ground_extra_valid && t->splash_timer == 0 && speed > 102400;
  if (start && t->was_over_water) start = !t->splash_active && iabs(t->kv.velocity.y) > 102400;
  // A tank other than the local player splashes only in front of the camera, compared in eighth
  // units against the view's forward row.
  if (start && !tank_local_player(t)) {
    const sVector &cam = view_camera_pos[0];
    const int32_t *f = &view_camera_matrix[0].m[6];
    const sVector p = tank_pos(t);
    start = wrap::dot((p.x >> 3) - cam.x, (p.y >> 3) - cam.y, (p.z >> 3) - cam.z, f[0], f[1], f[2]) >= 0;
  }
  if (start) {
    gsound_play_splash(id);
    t->splash_active = 1;
    t->splash_timer = 500;
    t->rumble_ms += 100;
    // Taking the set from another tank ends that tank's splash.
    if (set.owner && set.owner != t) set.owner->splash_active = 0;
    set.owner = t;
    // The water height is the plane's fourth term times -8.
    set.water_level = -8 * t->ground_extra[3];
    for (int i = 0; i < 8; i++) {
      sDrop &d = set.drops[i];
      // Even drops start at corner 0 and odd ones at corner 2, each up to 1024 off on x and z.
      // They fly outward at twice their offset from the tank, plus 1/128 of its velocity and a
      // random part.
      const sTrackCorner &c = t->corners[(i & 1) ? 2 : 0];
      d.position = {wrap::add(c.world.x, (game_random16() & 2047) - 1024), set.water_level,
                    wrap::add(c.world.z, (game_random16() & 2047) - 1024)};
      const sVector tp = tank_pos(t);
      d.velocity.x =
          (t->kv.velocity.x >> 7) + (game_random16() & 2047) + 2 * wrap::sub(d.position.x, tp.x) - 1024;
      d.velocity.z =
          (t->kv.velocity.z >> 7) + (game_random16() & 2047) + 2 * wrap::sub(d.position.z, tp.z) - 1024;
      d.velocity.y = (speed >> 8) + (game_random16() & 1023) - (t->kv.velocity.y >> 7);
      const int surface = (i & 1) ? t->surface_right : t->surface_left;
      // Surfaces with spray kind 1 give brown drops; others give grey ones.
      if (surface_spray_kind[surface_index(surface)] == 1)
        d.red = dim(33, 2), d.green = dim(18, 2), d.blue = dim(10, 2);
      else
        d.red = dim(30, 4), d.green = dim(30, 4), d.blue = dim(30, 4);
      d.live = 1;
      d.size = 500 + (game_random16() & 511);
    }
  }
  t->was_over_water = t->ground_extra_valid;
}

void tank_splash_draw(sTank *t) {
  if (!t->splash_active) return;
  sSplashSet &set = splash_sets[t->is_player ? 1 : 0];
  if (set.owner != t) return;
  for (sDrop &d : set.drops) {
    if (!d.live) continue;
    // Each drop is stretched along its velocity in view space: a quarter of the velocity is turned
    // into the camera frame, its length (at most 6000) is the height and its direction sets the
    // angle.
    sVector v{d.velocity.x / 4, d.velocity.y / 4, d.velocity.z / 4};
    fix_mat_tmul_vec(&v, &v, &view_camera_matrix[0]);
    sSprite s = sprite(tex_glow, 1, d.position, d.size, d.red, d.green, d.blue);
    s.height = std::min(6000, vec_octagon_length(&v));
    s.angle = static_cast<uint16_t>(fix_atan2(v.x, v.y));
    if (!draw_sprite3d(&s)) d.live = 0;
  }
}

// ---- electric arcs ----------------------------------------------------------------------------------------
void electric_arcs_tick(sTank *t) {
  if (!t->electrified) return;
  sArcSet *set = tank_arc_set(t);
  if (!set) return;
  const int32_t dt = tank_dt();
  for (sArc &a : set->arcs) {
    // Azimuth advances by rate × dt >> 8. The rate moves toward its target by 4 per unit of dt
    // and, on reaching it, picks a new random target. Elevation does the same at 16 per unit of
    // dt, with targets kept in the masked range.
    a.azimuth += shift_trunc(a.rate * dt, 8);
    const int32_t step = 4 * dt;
    if (iabs(a.target_rate - a.rate) <= step) {
      a.rate = a.target_rate;
      a.target_rate = game_random16() - 32768;
    } else {
      a.rate += a.target_rate > a.rate ? step : -step;
    }
    const int32_t estep = 16 * dt;
    if (iabs(a.elevation_target - a.elevation) <= estep) {
      a.elevation = a.elevation_target;
      a.elevation_target = game_random16() & 16383;
    } else {
      a.elevation += a.elevation_target > a.elevation ? estep : -estep;
    }
    const int32_t ce = (fix_cos(a.elevation) * 1500) >> 12;
    sVector o{(ce * fix_cos(a.azimuth)) >> 12, (fix_sin(a.elevation) * 1500) >> 12,
              (ce * fix_sin(a.azimuth)) >> 12};
    fix_mat_mul_vec(&o, &o, &t->kv.world.matrix);
    a.position = add(o, tank_pos(t));
    // The size bounces between 200 and 500 at 2 per unit of dt; a set started above 500 shrinks
    // down first.
    if (a.growing) {
      a.size += 2 * dt;
      if (a.size >= 500) a.size = 500, a.growing = 0;
    } else {
      a.size -= 2 * dt;
      if (a.size <= 200) a.size = 200, a.growing = 1;
    }
    a.rotation = static_cast<int16_t>(a.rotation + 8 * dt);
  }
}

void electric_arcs_draw(sTank *t) {
  if (!t->electrified) return;
  sArcSet *set = tank_arc_set(t);
  if (!set) return;
  for (sArc &a : set->arcs) {
    // Red and blue follow the size, from 50 at 200 up to 125 at 500, over a fixed green.
    const uint8_t rb = static_cast<uint8_t>(std::clamp(a.size >> 2, 0, 255));
    sSprite s = sprite(tex_flare, 1, a.position, a.size, rb, 127, rb);
    s.angle = static_cast<uint16_t>(a.rotation);
    s.depth_bias = t->kv.world.sort_pos;
    draw_sprite3d(&s);
  }
}

// ---- lights and flares
// --------------------------------------------------------------------------------------
void light_pair(sTank *t, int32_t half, uint8_t r, uint8_t g, uint8_t b) {
  // A pair of glows mirrored across the tank's x axis at glow_offset.
  for (int sign : {-1, 1}) {
    sVector o{sign * t->glow_offset.x, t->glow_offset.y, t->glow_offset.z};
    fix_mat_mul_vec(&o, &o, &t->kv.world.matrix);
    sSprite s = sprite(tex_glow, 1, add(o, tank_pos(t)), half, r, g, b);
    s.depth_bias = t->kv.world.sort_pos;
    draw_sprite3d(&s);
  }
}

void tank_boost_flares(sTank *t) {
  const sVector p = tank_pos(t);
  for (const sTrackCorner &c : t->corners) {
    // One flare halfway between the tank and each corner. While paused it has a fixed size and
    // colour; otherwise its size (1000 to 1255), red level and angle are random every frame.
    const sVector at{midpoint(p.x, c.world.x), midpoint(p.y, c.world.y), midpoint(p.z, c.world.z)};
    sSprite s;
    if (race_paused) {
      s = sprite(tex_flare, 1, at, 1128, 96, 40, 40);
    } else {
      s = sprite(tex_flare, 1, at, 1000 + (game_random16() & 255),
                 static_cast<uint8_t>(64 + (game_random16() & 63)), 40, 40);
      s.angle = static_cast<uint16_t>(game_random16());
    }
    draw_sprite3d(&s);
  }
}

}  // namespace

int32_t electric_arc_size(const sTank *t, int arc) {
  const sArcSet *set = tank_arc_set(t);
  // -1 when the tank has no arc set or the arc index is outside 0..3.
  return set && arc >= 0 && arc < 4 ? set->arcs[arc].size : -1;
}

int32_t vec_octagon_length(const sVector *v) {
  // The waypoints' approximate length: on a tie of the largest sizes either is "the largest".
  return waypoint_approx_length(v);
}

// Must run before any of these effects: it loads the textures and resets the spray kinds, warp
// slots, arc sets and splash sets. Several textures are loaded here without being kept.
void load_tankfx_textures() {
  const bool hi = hi_render();
  tex_glow = load_texture(hi ? "glow" : "pcglow", TEX_INGAME);
  tex_smoke = load_texture(hi ? "smoke2" : "pcsmoke", TEX_INGAME);
  tex_filth = load_texture("filth", TEX_INGAME);
  tex_crap = load_texture("crap", TEX_INGAME);
  tex_splash = load_texture(hi ? "splash2" : "splash3", TEX_INGAME);
  load_texture("crater", TEX_INGAME);
  load_texture("xhair", TEX_INGAME);
  load_texture("damage1", TEX_INGAME);
  load_texture("damage2", TEX_INGAME);
  tex_flare = load_texture("Flare3", TEX_INGAME);
  const bool swamp = std::strcmp(loaded_course_name, "swamp") == 0;
  // Order: red, green, blue, dim shift, sprite kind, base size, lift, spin, texture. Kind 1 grows
  // and spins only on the swamp course.
  spray_kinds[0] = {30, 80, 6, 2, -1, 0, {1, 9}, 0, tex_filth};
  spray_kinds[1] = {85,      60, 32, 2, -1, static_cast<int16_t>(swamp ? 650 : 0), {1, 9}, swamp ? 80 : 0,
                    tex_crap};
  spray_kinds[2] = {110, 115, 75, 8, -1, 0, {1, 9}, 0, tex_filth};
  const uint8_t water = hi ? 30 : 64;
  spray_kinds[3] = {water, water, water, 4, static_cast<int16_t>(hi ? 1 : 3), 650, {1, 9}, 40, tex_splash};
  spray_kinds[4] = {128, 128, 128, 2, 1, 0, {1, 9}, 0, tex_filth};
  spray_kinds[5] = {60, 90, 128, 2, 1, 0, {1, 9}, 4550, tex_filth};
  // -1 marks a streak handle as empty for warp_arc_step and stop_warp_effect.
  for (sWarpSlot &s : warp_slots) {
    s = sWarpSlot{};
    for (sWarpArc &a : s.arcs)
      for (int32_t &h : a.streaks) h = -1;
  }
  warp_next_free = 0;
  for (int k = 0; k < 9; k++) {
    for (sArc &a : arc_sets[k].arcs) {
      a.elevation = a.elevation_target = game_random16() & 16383;
      a.azimuth = game_random16();
      a.rate = a.target_rate = game_random16() - 32768;
      // Set k starts at size 200 + 100k, staggering the pulse between sets.
      a.size = 200 + 100 * k;
      a.growing = 0;
      a.rotation = 0;
    }
    arc_sets[k].tank = 0;
  }
  for (sSplashSet &s : splash_sets) s = sSplashSet{};
}

// Frees any splash set the tank owns, in either slot.
void tank_effects_release(sTank *t) {
  for (sSplashSet &set : splash_sets)
    if (set.owner == t) {
      for (sDrop &d : set.drops) d.live = 0;
      set.owner = nullptr;
    }
  t->splash_active = 0;
}

// Clears the tank's own particles and timers and detaches it from any warp slot.
void tank_effects_reset(sTank *t) {
  for (sSmokePuff &p : t->smoke) p.life = 0;
  for (sSprayParticle &p : t->spray) p.life = 0;
  t->smoke_timer = t->smoke_turret_timer = t->smoke_hull_timer = 0;
  t->spray_timer = t->spray_side = 0;
  t->mark_active[0] = t->mark_active[1] = 0;
  t->skid_live = 0;
  t->splash_timer = 0;
  t->warp_ms = 0;
  t->warp_slot = -1;
}

void start_warp_effect(sTank *t) {
  // An effect that is already running only restarts its slot's clock, provided the tank still
  // holds that slot.
  if (t->warp_ms != 0) {
    if (sWarpSlot *s = tank_warp_slot(t)) s->start = static_cast<uint32_t>(clock_total_ms);
    return;
  }
  int slot = warp_next_free;
  // With no known free slot, the one with the oldest start is stopped and taken.
  if (slot < 0 || slot >= WARP_SLOTS) {
    slot = 0;
    for (int i = 1; i < WARP_SLOTS; i++)
      if (warp_slots[i].start < warp_slots[slot].start) slot = i;
    // A slot taken from another tank leaves that tank without one: when its own warp runs out
    // it stops nothing of the new owner's.
    if (sTank *old = warp_slots[slot].tank; old && old->warp_slot == slot) old->warp_slot = -1;
    stop_warp_effect(slot);
  }
  sWarpSlot &s = warp_slots[slot];
  // Start is at least 1, because 0 marks a free slot.
  s.start = std::max<uint32_t>(1, static_cast<uint32_t>(clock_total_ms));
  s.tank = t;
  t->warp_slot = static_cast<int16_t>(slot);
  warp_next_free = -1;
  // Rescans for a free slot, leaving -1 when all four are taken.
  for (int i = 0; i < WARP_SLOTS; i++)
    if (warp_slots[i].start == 0) {
      warp_next_free = i;
      break;
    }
  for (sWarpArc &arc : s.arcs) warp_arc_step(t, arc, true);
}

// Frees the slot's streaks and offers the slot as the next free one.
void stop_warp_effect(int slot) {
  if (slot < 0 || slot >= WARP_SLOTS) return;
  sWarpSlot &s = warp_slots[slot];
  for (sWarpArc &a : s.arcs)
    for (int32_t &h : a.streaks)
      if (h >= 0) free_streak(h), h = -1;
  s.start = 0;
  s.tank = nullptr;
  warp_next_free = slot;
}

// Hands the warp slots and splash sets that point at one tank record over to another.
void tank_effects_move(sTank *from, sTank *to) {
  for (sWarpSlot &s : warp_slots)
    if (s.tank == from) s.tank = to;
  // The old tank keeps no slot: it neither ticks, draws nor frees the new owner's streaks.
  from->warp_slot = -1;
  for (sSplashSet &s : splash_sets)
    if (s.owner == from) s.owner = to;
}

// The full per-step update: boosted tanks skip spray and skid marks, and split screen skips
// debris, smoke and splashes.
void tank_effects_tick(sTank *t, uint32_t id) {
  if (!boosted(t)) {
    tank_spray_tick(t);
    tank_skid_marks(t);
  }
  pickup_fx_tick(t);
  if (!split_screen) {
    debris_bursts_step(t);
    tank_smoke_tick(t);
    tank_splash_tick(t, id);
  }
  wet_reflections_draw(t);
  if (t->warp_ms != 0)
    if (sWarpSlot *s = tank_warp_slot(t))
      for (sWarpArc &a : s->arcs) warp_arc_step(t, a, false);
  electric_arcs_tick(t);
}

// The reduced step: spray and smoke are cleared and a splash is ended, while pickups, reflections,
// warp arcs and electric arcs keep running.
void tank_simple_effects(sTank *t) {
  if (t->spray_live) {
    for (sSprayParticle &p : t->spray) p.life = 0;
    t->spray_live = 0;
  }
  pickup_fx_tick(t);
  wet_reflections_draw(t);
  if (t->warp_ms != 0)
    if (sWarpSlot *s = tank_warp_slot(t))
      for (sWarpArc &a : s->arcs) warp_arc_step(t, a, false);
  if (!split_screen) {
    if (t->splash_active) splash_end(t), t->splash_timer = 0;
    debris_bursts_step(t);
    if (t->smoke_live) {
      for (sSmokePuff &p : t->smoke) p.life = 0;
      t->smoke_live = 0;
    }
  }
  electric_arcs_tick(t);
}

void tank_effects_draw(sTank *t) {
  const int32_t fwd = t->local_velocity.z;
  // Red brake lights show when braking without throttle while moving forward at 1000 or more, or
  // backward faster than 1000 with the handbrake held. White reversing lights show on negative
  // throttle without the brake.
  if (t->brake != 0 && t->throttle == 0 && (fwd >= 1000 || (fwd < -1000 && t->handbrake_held)))
    light_pair(t, 300, 64, 0, 0);
  else if (t->throttle < 0 && t->brake == 0)
    light_pair(t, 200, 128, 128, 128);
  if (boosted(t))
    tank_boost_flares(t);
  else if (!split_screen)
    tank_spray_draw(t);
  pickup_fx_create(t);
  if (t->warp_ms != 0)
    if (sWarpSlot *s = tank_warp_slot(t))
      for (sWarpArc &a : s->arcs) {
        // The glow at A is 10 dimmer per channel than its stored colour, clamped at 0; B uses its
        // colour unchanged.
        sSprite ga = sprite(
            tex_glow, 1, a.a, 100 + a.phase[0], static_cast<uint8_t>(std::max(0, a.a_rg - 10)),
            static_cast<uint8_t>(std::max(0, a.a_rg - 10)), static_cast<uint8_t>(std::max(0, a.a_b - 10)));
        draw_sprite3d(&ga);
        sSprite gb = sprite(tex_glow, 1, a.b, 100 + a.phase[1], a.b_rg, a.b_rg, a.b_b);
        draw_sprite3d(&gb);
      }
  // Only the local player's tank draws the beacon.
  if (tank_local_player(t)) beacon_draw(t);
  if (!split_screen) {
    tank_smoke_draw(t);
    tank_splash_draw(t);
  }
  electric_arcs_draw(t);
}
