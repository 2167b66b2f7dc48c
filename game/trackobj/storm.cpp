// The lightning storm, scorch marks and wet-road reflections.
#include "game/trackobj/storm.h"

#include <strings.h>

#include <cstring>

#include "core/world.h"
#include "game/gsound.h"
#include "game/level.h"
#include "game/trackobj/trackobj_local.h"
#include "graphics/ground.h"
#include "graphics/render.h"
#include "graphics/texture.h"
#include "tanks/tank.h"

using namespace trackobj;

// ---- storm state ----------------------------------------------------------------------------------
int storm_on = 0;
// The first strike comes 2000 ms after the storm is switched on, and storm_reset puts this value
// back.
int32_t storm_next_ms = 2000;
int32_t storm_flash_ms = 0;
int32_t storm_thunder_ms = 0;
sVector bolt_start = {0, 0, 0};
int bolt_quadrant = 0;
// These are the streak-table slots of the segments the current bolt holds, stored as bytes.
// storm_free_bolt releases exactly these slots.
uint8_t bolt_streaks[BOLT_SEGMENTS_MAX];
int bolt_streak_count = 0;
// Set once the current flash's bolt has been built, so storm_update builds it only once.
// storm_free_bolt does nothing while it is 0.
int bolt_drawn = 0;
// Every bolt segment: pale blue at both ends, opaque, drawn at any range.
sStreak bolt_segment = {{{0, 0, 0}, {0, 0, 0}}, 192, 192, 255, 255, 192, 192, 255, 1};
sTexture *scorch_texture = nullptr;
uint8_t scorch_ring[SCORCH_MARKS];
// scorch_ring is used as a circular queue. scorch_oldest is the slot to free next, scorch_next is
// the slot to fill next, and scorch_count is the number of live marks (0..SCORCH_MARKS).
int scorch_oldest = 0, scorch_next = 0, scorch_count = 0;

// The course name is compared without regard to case, so "Swamp" and "swamp" both match.
static bool course_named(const char *name) { return strcasecmp(loaded_course_name, name) == 0; }

// The five listed courses get black fog running from 40960 to 92160. Every other course has its
// fog cleared.
void storm_restore_sky() {
  static const char *const dark[] = {"swamp", "bm3", "bm6", "circuit", "bio"};
  for (const char *n : dark)
    if (course_named(n)) {
      set_fog(0, 0, 0, 40960, 92160, 0);
      return;
    }
  clear_fog();
}

void storm_flash_sky() {
  // Only "swamp" whitens its sky. On the other courses a strike shows only as the bolt and the
  // thunder.
  if (course_named("swamp")) set_fog(255, 255, 255, 0, 40960, 128);
}

void storm_free_bolt() {
  if (!bolt_drawn) return;
  bolt_drawn = 0;
  for (int i = 0; i < bolt_streak_count; i++) free_streak(bolt_streaks[i]);
  bolt_streak_count = 0;
}

// Player 1's camera position, with each axis shifted left by 3 (scaled by 8, with wrapping). Both
// the bolt's start and its floor are measured from this.
static sVector camera0() {
  const sVector &c = view_camera_pos[0];
  return {wrap::shl(c.x, 3), wrap::shl(c.y, 3), wrap::shl(c.z, 3)};
}

// One segment from p downwards, then the rest of the bolt from its end; sometimes a fork.
static void storm_bolt(const sVector &p, int32_t floor, int depth) {
  if (p.y <= floor || depth > BOLT_SEGMENTS_MAX) return;
  sVector q;
  // Each segment drops 20480..39936 (rnd(20) gives 0..19, so the drop is 20..39 times 1024).
  q.y = wrap::sub(p.y, rnd(20) * 1024 + 20480);
  // The bolt jags sideways, across the line of sight. Quadrants 0 and 2 look along z, so they
  // shift x. Quadrants 1 and 3 shift z. The shift is -10..9 times 1024.
  if (bolt_quadrant == 0 || bolt_quadrant == 2) {
    q.z = p.z, q.x = wrap::add(p.x, (rnd(20) - 10) * 1024);
  } else {
    q.x = p.x, q.z = wrap::add(p.z, (rnd(20) - 10) * 1024);
  }
  bolt_segment.points[0] = p;
  bolt_segment.points[1] = q;
  const int slot = add_streak(&bolt_segment);
  if (slot >= 0) {
    if (bolt_streak_count < BOLT_SEGMENTS_MAX)
      bolt_streaks[bolt_streak_count++] = static_cast<uint8_t>(slot);
    else
      free_streak(slot);  // beyond what a bolt remembers: not drawn
  }
  storm_bolt(q, floor, depth + 1);
  // A fork happens when the four bits under 0xF0 equal 5, which is one pattern in 16.
  if ((game_random() & 0xF0) == 0x50) storm_bolt(q, floor, depth + 1);
}

void storm_update() {
  if (!storm_on) return;
  const int32_t t = dt();
  // Thunder counts down on its own, so it can still sound after the flash has ended.
  if (storm_thunder_ms != 0) {
    storm_thunder_ms -= t;
    if (storm_thunder_ms <= 0) {
      gsound_play_thunder();
      storm_thunder_ms = 0;
    }
  }
  if (storm_flash_ms != 0) {
    // While a flash lasts, the bolt is freed every frame. Because this clears bolt_drawn, a fresh
    // random bolt is built from the same start on each frame up to 100 ms. This makes it flicker.
    storm_free_bolt();
    storm_flash_ms += t;
    if (storm_flash_ms <= 100) {
      if (!bolt_drawn) {
        bolt_streak_count = 0;
        // The bolt ends 51200 below the camera point.
        storm_bolt(bolt_start, wrap::sub(camera0().y, 51200), 0);
        bolt_drawn = 1;
      }
    } else {
      // Thunder follows 250..1999 ms after the flash ends, unless thunder from an earlier strike
      // is still pending.
      if (storm_thunder_ms == 0) storm_thunder_ms = 250 + rnd(1750);
      storm_restore_sky();
      storm_flash_ms = 0;
      // The next strike comes 1000..10999 ms later.
      storm_next_ms = 1000 + rnd(10000);
    }
    // The countdown to the next strike stands still while a flash runs.
    return;
  }
  storm_next_ms -= t;
  if (storm_next_ms > 0) return;
  storm_flash_sky();
  // Any nonzero value marks a running flash. It then counts up in ms from here.
  storm_flash_ms = 1;
  const sVector c = camera0();
  const int32_t *m = view_camera_matrix[0].m;
  // The bolt starts 102400 above the camera.
  bolt_start.y = wrap::add(c.y, 102400);
  const int32_t h = fix_atan2(-m[6], m[8]);
  // The heading taken from the matrix is folded into 0..65535 and split into four quarters. Each
  // quarter is centred on an axis by the 8190 beyond a full turn. For example, h=0 gives 73726 %
  // 65536 = 8190, which is quadrant 0. h=16384 gives 57342, and 57342/16384 = 3, which is quadrant
  // 3.
  bolt_quadrant = static_cast<int>((((73726 - h) % 65536) + 65536) % 65536 / 16384);
  switch (bolt_quadrant) {
    case 0:
      // The bolt starts 204800 out along the quadrant's axis, placed -100..99 times 1024 to the
      // side.
      bolt_start.x = wrap::add(c.x, (rnd(200) - 100) * 1024), bolt_start.z = wrap::add(c.z, 204800);
      break;
    case 1:
      bolt_start.x = wrap::add(c.x, 204800), bolt_start.z = wrap::add(c.z, (rnd(200) - 100) * 1024);
      break;
    case 2:
      bolt_start.x = wrap::add(c.x, (rnd(200) - 100) * 1024), bolt_start.z = wrap::sub(c.z, 204800);
      break;
    default:
      bolt_start.x = wrap::sub(c.x, 204800), bolt_start.z = wrap::add(c.z, (rnd(200) - 100) * 1024);
      break;
  }
}

void storm_reset() {
  storm_on = 0;
  storm_free_bolt();
  storm_restore_sky();
  storm_flash_ms = 0;
  storm_thunder_ms = 0;
  storm_next_ms = 2000;
}

// ---- scorch marks ---------------------------------------------------------------------------------

void scorch_init() {
  // Only the indices are zeroed here. No particles are freed, so this must run only when no marks
  // are live.
  scorch_texture = load_texture("crater", TEX_INGAME);
  scorch_oldest = scorch_next = scorch_count = 0;
}

void scorch_add(const sVector *p) {
  if (!p) return;
  sGroundInfo g0{}, g2{};
  const int32_t x0 = wrap::sub(p->x, 1024), x1 = wrap::add(p->x, 1024);
  const int32_t z0 = wrap::sub(p->z, 1024), z1 = wrap::add(p->z, 1024);
  ground_info(x0, z0, &g0);
  // A mark is made only if both corners have ground and neither has surface flag 0x10 set.
  if (g0.height == GROUND_NONE || (g0.surface_flags & 0x10)) return;
  ground_info(x1, z1, &g2);
  if (g2.height == GROUND_NONE || (g2.surface_flags & 0x10)) return;
  const int32_t h0 = g0.height, h2 = g2.height;
  // The middle height is averaged in 64 bits and then wrapped. For example, h0=100 and h2=300 give
  // hm=200 for the other two corners.
  const int32_t hm = w32((int64_t{h0} + h2) / 2);
  sParticle q{};
  q.corners[0] = {x0, h0, z0};
  q.corners[1] = {x1, hm, z0};
  q.corners[2] = {x1, h2, z1};
  q.corners[3] = {x0, hm, z1};
  q.texture = scorch_texture;
  q.blend = -1;
  q.red = q.green = q.blue = 128;
  const uint8_t uv[4][2] = {{1, 1}, {63, 1}, {63, 63}, {1, 63}};
  std::memcpy(q.uv, uv, sizeof uv);
  // When the ring is full, the oldest mark is freed before the new one is added, so at most
  // SCORCH_MARKS marks are ever live.
  if (scorch_count == SCORCH_MARKS) {
    free_particle(scorch_ring[scorch_oldest]);
    scorch_oldest = (scorch_oldest + 1) % SCORCH_MARKS;
    scorch_count--;
  }
  const int slot = add_particle(&q);
  // If add_particle fails, the ring does not move forward. When the ring was full, it is left
  // holding one mark fewer.
  if (slot < 0) return;
  scorch_ring[scorch_next] = static_cast<uint8_t>(slot);
  scorch_next = (scorch_next + 1) % SCORCH_MARKS;
  scorch_count++;
}

// ---- wet-road reflections ---------------------------------------------------------------------------

static void free_side(sTank *t, int s) {
  // The reflect_on flag makes sure each side's quad is freed only once.
  if (!t->reflect_on[s]) return;
  free_particle(t->reflect_quad[s]);
  t->reflect_on[s] = 0;
}

void wet_reflections_free(sTank *t) {
  if (!t) return;
  free_side(t, 0);
  free_side(t, 1);
}

void wet_reflections_draw(sTank *t) {
  if (!t) return;
  // Players need only rain (weather_kind 1). Other tanks also need physics on and bit 0 of their
  // flags clear.
  const bool rain =
      t->is_player ? weather_kind == 1 : (t->physics_on && weather_kind == 1 && !(t->flags & 1));
  if (!rain) {
    wet_reflections_free(t);
    return;
  }
  const bool brake_now = t->brake != 0;
  if (!(t->throttle < 0 && brake_now == (t->reflect_brake != 0))) wet_reflections_free(t);
  if (t->kv.world.base.flags & OBJ_PENDING) return;
  const int32_t v = t->local_velocity.z;
  uint8_t red, green, blue;
  if (brake_now) {
    // Red brake light shows in two cases: braking with no throttle while going forward faster than
    // 1000, or holding the handbrake while going backward faster than 1000.
    if ((v > 1000 && t->throttle == 0) || (t->handbrake_held && v < -1000)) {
      t->reflect_brake = 1;
      red = 128, green = 0, blue = 0;
    } else {
      wet_reflections_free(t);
      return;
    }
  } else if (t->throttle < 0) {
    t->reflect_brake = 0;
    red = green = blue = 128;
  } else {
    return;
  }
  int64_t ground = 0;
  for (const sTrackCorner &c : t->corners) ground += c.ground_height;
  // The tank's height above the ground, where the ground is the sum of the corner heights divided
  // by 4.
  const int32_t above = w32(int64_t{t->phys_pos.y} - ground / 4);
  const sVector &g = t->glow_offset;
  for (int s = 0; s < 2; s++) {
    const int32_t surface = s == 0 ? t->surface_left : t->surface_right;
    // Each side's reflection shows only on track surface, and only while the tank is less than
    // 3000 above the ground.
    if (surface != SURFACE_TRACK || above >= 3000) {
      free_side(t, s);
      continue;
    }
    // The glow offset comes from the tank file: its sums wrap as the positions' do.
    const int32_t x1 = s == 0 ? wrap::sub(125, g.x) : wrap::add(g.x, 325);
    // Each side is a strip 450 wide, mirrored by glow_offset.x. With g.x=0, the left strip runs
    // from -325 to 125 and the right from -125 to 325. Both run 1200 long in z from g.z, at a
    // height of -1500.
    const int32_t x0 = s == 0 ? wrap::sub(-325, g.x) : wrap::sub(g.x, 125);
    const int32_t z1 = wrap::add(g.z, 1200);
    sVector c[4] = {{x1, -1500, z1}, {x0, -1500, z1}, {x0, -1500, g.z}, {x1, -1500, g.z}};
    for (sVector &p : c) {
      // Corners are rotated by the tank's matrix and then moved to its physics position.
      fix_mat_mul_vec(&p, &p, &t->kv.world.matrix);
      p = vec_wrap_add(p, t->phys_pos);
    }
    if (t->reflect_on[s]) {
      set_particle_corners(t->reflect_quad[s], &c[0], &c[1], &c[2], &c[3]);
      continue;
    }
    sParticle q{};
    for (int i = 0; i < 4; i++) q.corners[i] = c[i];
    // The texture is loaded each time a new quad is made.
    q.texture = load_texture("reflex", TEX_INGAME);
    q.blend = 1;
    q.red = red, q.green = green, q.blue = blue;
    const uint8_t uv[4][2] = {{1, 1}, {31, 1}, {31, 31}, {1, 31}};
    std::memcpy(q.uv, uv, sizeof uv);
    const int slot = add_particle(&q);
    if (slot >= 0) {
      t->reflect_on[s] = 1;
      t->reflect_quad[s] = slot;
    }
  }
}
