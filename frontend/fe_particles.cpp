// The menus' own particles: coloured dots that burst from the initials, trickle from the
// initials glow and sparkle over the award page; moved by the frame hook, drawn additively.
#include "core/clock.h"
#include "frontend/fe.h"
#include "game/mainloop.h"

// A slot with life 0 is free. Positions and colours are 8.8 fixed point: spawn multiplies by 256
// and render shifts right by 8.
sFeParticle fe_particles[FE_PARTICLES];

namespace {

// A fixed seed makes the sequence repeat from run to run.
uint32_t seed = 0x1234567u;

// The random numbers of the menus: uniform 0..32767.
int fe_random() {
  seed = seed * 1103515245u + 12345u;
  // Bits 16 to 30 of the state give 0..32767.
  return int((seed >> 16) & 0x7FFF);
}

}  // namespace

void fe_particle_spawn(int x, int y, int count, int spread, int speed) {
  int filled = 0;
  for (sFeParticle &p : fe_particles) {
    // At most count free slots are filled, in array order. If fewer are free, the rest are
    // skipped.
    if (filled >= count) break;
    if (p.life != 0) continue;
    p.x = x * 256;
    p.y = y * 256;
    p.red = uint16_t(fe_random());
    p.green = uint16_t(fe_random());
    p.blue = 0;
    // m keeps the modulo away from zero when spread is 0 or less. Each axis then gets (r % m -
    // spread) * speed; spread 32 and speed 2 give -64..62.
    const int m = 2 * spread > 0 ? 2 * spread : 1;
    p.vx = int16_t((fe_random() % m - spread) * speed);
    p.vy = int16_t((fe_random() % m - spread) * speed);
    // update subtracts game_frame_ms from life, so 1024 lasts 1024 of those units.
    p.life = 1024;
    filled++;
  }
}

// Clamping at 0 keeps the unsigned colour from wrapping.
static uint16_t fade(uint16_t c, int by) { return c <= by ? 0 : uint16_t(c - by); }

void fe_particles_update() {
  const int dt = game_frame_ms;
  for (sFeParticle &p : fe_particles) {
    if (p.life == 0) continue;
    // With vx 62 and dt 16, x moves 992/256, about 3.9 pixels.
    p.x += p.vx * dt;
    p.y += p.vy * dt;
    // At dt 16, red 0x8000 loses 512 per update and reaches 0 after 64 updates. Blue fades twice
    // as fast.
    p.red = fade(p.red, 32 * dt);
    p.green = fade(p.green, 32 * dt);
    p.blue = fade(p.blue, 64 * dt);
    const int life = p.life - dt;
    p.life = int16_t(life < 0 ? 0 : life);
  }
}

void fe_initials_burst(int player) {
  const bool both = fe_initials_active[0] && fe_initials_active[1];
  // The rows are 104 and 136 when both players enter initials, and 120 when only one does.
  const int y = player == 0 ? (both ? 104 : 120) : (both ? 136 : 120);
  // x = 16 * (pos + 19), so pos 0 gives 304. player & 1 keeps the index within the two entries.
  fe_particle_spawn(16 * (fe_initials_pos[player & 1] + 19), y, 64, 32, 2);
}

void fe_glow_sparkle() {
  const int y0 = fe_initials_active[0] && fe_initials_active[1] ? 80 : 96;
  fe_particle_spawn(fe_glow_x + 248, fe_glow_y + y0, 12, 10, 1);
}

void fe_award_sparkles() {
  // Only every third frame, with a 10% chance, between 0 and 31 particles spawn somewhere in
  // 640x480.
  if (clock_frame_count % 3 != 0) return;
  if (fe_random() % 100 >= 10) return;
  const int count = fe_random() & 31;
  const int y = fe_random() % 480;
  const int x = fe_random() % 640;
  fe_particle_spawn(x, y, count, 10, 2);
}
