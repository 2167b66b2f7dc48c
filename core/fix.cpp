// Fixed-point maths: the trigonometric tables, the arctangent, approximate distances, small
// geometric tests and frame-time damping. Matrices and the matrix stack are in fix_matrix.cpp.
#include "core/fix.h"

#include <cmath>

#include "core/fix_local.h"
#include "game/mainloop.h"

// ---- tables and state -----------------------------------------------------------------------
int32_t fix_sine[FIX_SINE_SIZE];
int32_t fix_tangent[FIX_TANGENT_SIZE];
int32_t fix_arcsine[FIX_ARCSINE_SIZE];
int32_t fix_arctangent[FIX_ARCTANGENT_SIZE];
uint16_t fix_noise[FIX_NOISE_SIZE];

// One table step in radians (16384 steps to the turn) and angle units per radian (4 / step).
static constexpr double TABLE_STEP = 0.0003834952392578125;
static constexpr double ANGLE_PER_RADIAN = 10430.377200356636;

// Conversion of a table value to an integer: truncation toward zero, written out so that no
// compiler setting changes it.
static int32_t trunc_i32(double v) { return static_cast<int32_t>(std::trunc(v)); }

void fix_trig_init() {
  // The sine is pushed 0.9 away from zero before truncating: only a fraction below 0.1 is cut.
  for (int i = 0; i < FIX_SINE_SIZE; i++) {
    double v = std::sin(i * TABLE_STEP) * 4096.0;
    fix_sine[i] = trunc_i32(v >= 0.0 ? v + 0.9 : v - 0.9);
  }
  // The matrix-to-angles code reads this table with the sine of an angle and takes a quarter turn
  // minus the entry: so each entry is the angle whose cosine is i / 4096, and entry 4096 (a
  // cosine of 1) is 0.
  for (int i = 0; i < FIX_ARCSINE_SIZE - 1; i++)
    fix_arcsine[i] = trunc_i32(std::acos(i / 4096.0) * ANGLE_PER_RADIAN + 0.5);
  fix_arcsine[FIX_ARCSINE_SIZE - 1] = 0;
  for (int i = 0; i < FIX_TANGENT_SIZE; i++)
    fix_tangent[i] = trunc_i32(std::tan(i * TABLE_STEP) * 4096.0 + 0.5);
  for (int i = 0; i < FIX_ARCTANGENT_SIZE; i++)
    fix_arctangent[i] = trunc_i32(std::atan(i / 256.0) * ANGLE_PER_RADIAN + 0.5);
}

// ---- arctangent -----------------------------------------------------------------------------
int32_t fix_atan2(int32_t a, int32_t b) {
  if (a == 0) return b >= 0 ? 0 : 0x8000;
  if (b == 0) return a > 0 ? 0x4000 : -0x4000;
  // Magnitudes in 64 bits so that the most negative input is not its own negation.
  int64_t na = a < 0 ? -static_cast<int64_t>(a) : a;
  int64_t nb = b < 0 ? -static_cast<int64_t>(b) : b;
  if (na == nb) {
    if (a > 0) return b > 0 ? 0x2000 : 0x6000;
    return b > 0 ? -0x2000 : -0x6000;
  }
  int64_t n = na < nb ? na : nb;
  int64_t m = na < nb ? nb : na;
  int64_t index = m > 0xFFFF ? n / (m >> 8) : n * 32768 / (m * 128);
  // n < m keeps the index below 256 except where m >> 8 rounds m down; never read past the table.
  if (index > FIX_ARCTANGENT_SIZE - 1) index = FIX_ARCTANGENT_SIZE - 1;
  int32_t t = fix_arctangent[index];
  if (a > 0 && b > 0) return na < nb ? t : 0x4000 - t;
  if (a < 0 && b > 0) return na < nb ? -t : t - 0x4000;
  if (a > 0) return na < nb ? 0x8000 - t : t + 0x4000;
  return na > nb ? -t - 0x4000 : t - 0x8000;
}

// ---- distances and tests --------------------------------------------------------------------
int32_t fix_dist_2d(int32_t a, int32_t b) {
  int32_t na = fixw::abs(a), nb = fixw::abs(b);
  int32_t smaller = na < nb ? na : nb;
  return fixw::sub(fixw::add(na, nb), smaller >> 1);
}

// The largest magnitude plus a quarter of each of the other two.
static int32_t approx_length(int32_t x, int32_t y, int32_t z) {
  int32_t ax = fixw::abs(x), ay = fixw::abs(y), az = fixw::abs(z);
  if (ax >= ay && az < ax) return fixw::add(fixw::add(ax, ay >> 2), az >> 2);
  if (ax < ay && az < ay) return fixw::add(fixw::add(ay, ax >> 2), az >> 2);
  return fixw::add(fixw::add(az, ax >> 2), ay >> 2);
}

int32_t fix_dist_3d(const sVector *from, const sVector *to, sVector *diff) {
  sVector d = {fixw::sub(to->x, from->x), fixw::sub(to->y, from->y), fixw::sub(to->z, from->z)};
  *diff = d;
  return approx_length(d.x, d.y, d.z);
}

void fix_normalise(sVector *v) {
  int32_t len = approx_length(v->x, v->y, v->z);
  if (len <= 0) return;
  int32_t *c[3] = {&v->x, &v->y, &v->z};
  for (int32_t *p : c) {
    if (len <= 0x40000)
      *p = fixw::div(fixw::mul(*p, 4096), len);
    else
      *p = fixw::div(*p, len >> 12);
  }
}

void fix_cross(const sVector *a, const sVector *b, sVector *out) {
  sVector r;
  r.x = fixw::sar(fixw::sub(fixw::mul(a->y, b->z), fixw::mul(b->y, a->z)), 12);
  r.y = fixw::sar(fixw::sub(fixw::mul(a->z, b->x), fixw::mul(b->z, a->x)), 12);
  r.z = fixw::sar(fixw::sub(fixw::mul(a->x, b->y), fixw::mul(b->x, a->y)), 12);
  *out = r;
}

int32_t fix_log2(int32_t n) {
  int32_t k = 0;
  for (int64_t p = 2; p <= n; p *= 2) k++;
  return k;
}

int32_t fix_segment_plane(const sVector *normal, const sVector *point, const sVector *direction,
                          sVector *out) {
  const sVector &n = *normal, &p = *point, &d = *direction;
  int32_t e = fixw::dot(n.x, n.y, n.z, d.x, d.y, d.z);
  if (static_cast<uint32_t>(e) < 4096u) {
    *out = {fixw::mul(p.x, 4096), fixw::mul(p.y, 4096), fixw::mul(p.z, 4096)};
    return 0;
  }
  int32_t g = fixw::dot(n.x, n.y, n.z, p.x, p.y, p.z);
  g = g >= 0 ? fixw::add(g, 1024) : fixw::sub(g, 1024);
  // e >= 4096 or e < 0 here, so the divisor is never 0.
  int32_t t = fixw::neg(fixw::div(g, e >> 12));
  t = t < 0 ? 0 : t > 4096 ? 4096 : t;
  *out = {fixw::add(fixw::mul(p.x, 4096), fixw::mul(d.x, t)),
          fixw::add(fixw::mul(p.y, 4096), fixw::mul(d.y, t)),
          fixw::add(fixw::mul(p.z, 4096), fixw::mul(d.z, t))};
  return t;
}

int fix_in_box_xz(const sVector *a, const sVector *b, int32_t d) {
  return fixw::abs(fixw::sub(a->x, b->x)) < d && fixw::abs(fixw::sub(a->z, b->z)) < d;
}

int32_t fix_dist_xz_within(const sVector *a, const sVector *b, int32_t limit) {
  int32_t d = fix_dist_2d(fixw::sub(a->x, b->x), fixw::sub(a->z, b->z));
  return d < limit ? d : FIX_NOT_WITHIN;
}

uint16_t fix_position_noise(const sVector *position) {
  int32_t cell = fixw::add(fixw::abs(position->x) >> 9, fixw::abs(position->z) >> 9);
  return fix_noise[cell & (FIX_NOISE_SIZE - 1)];
}

// ---- frame-time damping ---------------------------------------------------------------------
// A result on the other side of 0 from where the value was becomes 0.
static int32_t stop_at_zero(int32_t before, int32_t after) {
  if ((before > 0 && after < 0) || (before < 0 && after > 0)) return 0;
  return after;
}

void fix_damp_linear(int32_t *value, sDamp damp) {
  *value = fixw::toward_zero(*value, fixw::mul(damp.speed, game_frame_ms));
}

void fix_damp_prop(int32_t *value, sDamp damp) {
  int32_t v = *value;
  int32_t step = fixw::sar(fixw::mul(v, game_frame_ms), fixw::shift_count(damp.shf));
  *value = stop_at_zero(v, fixw::sub(v, step));
}

void fix_damp(int32_t *value, sDamp damp) {
  fix_damp_linear(value, damp);
  fix_damp_prop(value, damp);
}

void fix_approach(int32_t *value, int32_t target, sDamp damp) {
  int32_t e = fixw::sub(*value, target);
  int32_t d = static_cast<int16_t>(fixw::mul(damp.speed, game_frame_ms) & 0xFFFF);
  e = fixw::toward_zero(e, d);
  int32_t k = fixw::mul(static_cast<int8_t>(damp.mul), game_frame_ms) & 0xFF;
  int32_t f = fixw::mul(e, k);
  e = stop_at_zero(e, fixw::sub(e, fixw::shr_trunc(f, fixw::shift_count(damp.shf))));
  *value = fixw::add(target, e);
}
