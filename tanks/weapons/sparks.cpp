// Tank debris bursts (sparks and grit from the tracks).
#include "tanks/weapons/sparks.h"

#include "core/clock.h"
#include "game/mainloop.h"
#include "tanks/tank.h"
#include "tanks/tank_local.h"
#include "tanks/weapons/weapons_local.h"

// A ring of four bursts; the & mask in emit_sparks relies on DEBRIS_BURSTS being a power of two.
sDebrisBurst debris_bursts[DEBRIS_BURSTS];
int debris_burst_next = 0;

namespace {

// Marks each streak as none after freeing it, so a later free of the same burst skips it.
void burst_free_streaks(sDebrisBurst &b) {
  for (auto &s : b.sparks) {
    if (s.streak != SPARK_NO_STREAK) free_streak(s.streak);
    s.streak = SPARK_NO_STREAK;
  }
}

// The offset of the side-track kinds: (0, 0, +-2000) turned by the tank's orientation.
sVector burst_offset(const sTank *t, int kind) {
  // Only kinds 1, 2, 5 and 6 are shifted: 2000 ahead, or 2000 behind when the local z velocity is
  // negative.
  if (kind != 1 && kind != 2 && kind != 5 && kind != 6) return {0, 0, 0};
  const sVector o{0, 0, t->local_velocity.z >= 0 ? 2000 : -2000};
  sVector w;
  fix_mat_mul_vec(&o, &w, &t->kv.world.matrix);
  return w;
}

void spark_write(const sSpark &s, const sTank *t, int corner, const sVector &offset, sStreak *out) {
  sVector at = t->corners[corner].world;
  at.x += offset.x, at.y += offset.y, at.z += offset.z;
  spark_streak(&s, &at, out);
}

}  // namespace

void spark_streak(const sSpark *s, const sVector *corner, sStreak *out) {
  *out = sStreak{};
  // The near and far points start on +z at their distances, are turned by heading about y and then
  // by pitch about x, and are added to the corner with wrap-around.
  sVector n{0, 0, s->near_distance}, f{0, 0, s->far_distance};
  fix_rotate_y(&n, &n, s->near_heading);
  fix_rotate_x(&n, &n, s->near_pitch);
  fix_rotate_y(&f, &f, s->far_heading);
  fix_rotate_x(&f, &f, s->far_pitch);
  out->points[0] = vec_wrap_add(*corner, n);
  out->points[1] = vec_wrap_add(*corner, f);
  // The streak blends from the near colour (black) to the far colour.
  out->red0 = s->near_colour[0], out->green0 = s->near_colour[1], out->blue0 = s->near_colour[2];
  out->red1 = s->far_colour[0], out->green1 = s->far_colour[1], out->blue1 = s->far_colour[2];
  out->blend = 1;
  out->long_range = 0;
}

void emit_sparks(sTank *t, const sTrackCorner *contact, int kind) {
  if (!t || !contact || kind < 0 || kind > 6) return;
  // Kinds 3 and 4 skip the 500 ms wait.
  if (kind != 3 && kind != 4 && t->debris_ms < BURST_REPEAT_MS) return;
  // Every burst restarts the wait, so that scraping along a wall throws one every 500 ms.
  t->debris_ms = 0;
  // The low two bits of the contact kind pick corner 0..3.
  const int corner = contact->kind & 3;
  sDebrisBurst &b = debris_bursts[debris_burst_next];
  // The oldest slot is overwritten; if it is still live, its streaks are returned first.
  if (b.active) burst_free_streaks(b);
  const bool backward = t->local_velocity.z < 0;
  // Kind 0 sprays over the full 65520 range around heading 0; other kinds aim along their track,
  // flipped when reversing, with a spread of 5460, or 9100 for kinds 5 and 6.
  int32_t g = 65520, f = 0;
  if (kind != 0) {
    const bool left = kind == 1 || kind == 3 || kind == 5;  // the track of corners 0 and 1
    const int a = left ? 0 : 2, c = left ? 1 : 3;
    const sVector &from = t->corners[backward ? c : a].world, &to = t->corners[backward ? a : c].world;
    f = -fix_atan2(wrap::sub(to.x, from.x), wrap::sub(to.z, from.z));
    g = (kind == 5 || kind == 6) ? 3640 + 5460 : 5460;
  }
  const sVector offset = burst_offset(t, kind);
  for (auto &s : b.sparks) {
    s.near_distance = 1000;
    s.far_distance = 1800;
    // Speed is 2560..16384, since (0..54) * 256 + 2560.
    s.near_speed = s.far_speed = 2560 + (game_random16() % 55) * 256;
    // Pitch and heading are spread across about -g/2..g/2 around the centre.
    s.near_pitch = s.far_pitch = (game_random16() % g) - g / 2;
    s.near_heading = s.far_heading = f + (game_random16() % g) - g / 2;
    s.near_colour[0] = s.near_colour[1] = s.near_colour[2] = 0;
    s.far_colour[0] = 255;
    // Green is 130..255, so the far end runs from orange to yellow.
    s.far_colour[1] = static_cast<uint8_t>(130 + game_random16() % 126);
    s.far_colour[2] = 0;
    sStreak k;
    spark_write(s, t, corner, offset, &k);
    s.streak = add_streak(&k);
  }
  b.kind = kind;
  b.corner = corner;
  b.tank = t;
  b.active = 1;
  b.start_frame = clock_frame_count;
  b.age = 0;
  debris_burst_next = (debris_burst_next + 1) & (DEBRIS_BURSTS - 1);
}

void debris_bursts_step(sTank *t) {
  if (!t) return;
  const int32_t dt = game_frame_ms;
  // Counts up every frame; emit_sparks resets it to 0 on each burst.
  t->debris_ms += dt;
  for (auto &b : debris_bursts) {
    if (!b.active || b.tank != t) continue;
    // A burst started this frame is left alone, and the break also skips this tank's later bursts
    // until the next frame.
    if (b.start_frame == clock_frame_count) break;
    const sVector offset = burst_offset(t, b.kind);
    for (auto &s : b.sparks) {
      // Distance grows by dt * speed >> 8; for example, dt 16 and speed 2560 add 160. The near
      // product is masked to 24 bits before the shift.
      s.far_distance = static_cast<int16_t>(s.far_distance + ((dt * s.far_speed) >> 8));
      s.near_distance = static_cast<int16_t>(s.near_distance + (((dt * s.near_speed) & 0xFFFFFF) >> 8));
      if (s.streak == SPARK_NO_STREAK) continue;
      sStreak k;
      spark_write(s, t, b.corner, offset, &k);
      set_streak(s.streak, &k);
    }
    b.age += dt;
    // At 61 ms of life, a burst lasts about four 16 ms frames.
    if (b.age >= BURST_LIFE_MS) {
      burst_free_streaks(b);
      b.active = 0;
      b.age = 0;
    }
  }
}

// Clears every slot and marks its streaks as none without freeing them.
void reset_sparks() {
  for (auto &b : debris_bursts) {
    b = sDebrisBurst{};
    for (auto &s : b.sparks) s.streak = SPARK_NO_STREAK;
  }
  debris_burst_next = 0;
}
