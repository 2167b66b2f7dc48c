// Fixed-point maths, matrices: products with vectors, rotations, conversion to and from angles,
// and the renderer's matrix stack.
#include <cstdint>

#include "core/base/fatal.h"
#include "core/fix.h"
#include "core/fix_local.h"

const sMatrix fix_identity = {{FIX_ONE, 0, 0, 0, FIX_ONE, 0, 0, 0, FIX_ONE}, {0, 0, 0}};
sMatrix fix_mat_stack[FIX_MAT_STACK_SIZE];
int fix_mat_depth = 0;
sMatrix *fix_mat_current = &fix_mat_stack[0];

// A 4.12 product cut back by 12 bits toward zero.
static int32_t trunc12(int32_t v) { return fixw::shr_trunc(v, 12); }
// A 4.12 product cut back by an arithmetic shift of 12.
static int32_t prod12(int32_t a, int32_t b) { return fixw::sar(fixw::mul(a, b), 12); }

// ---- rotations of vectors -------------------------------------------------------------------
void fix_rotate_x(const sVector *src, sVector *dst, int32_t angle) {
  int32_t s = fix_sin(angle), c = fix_cos(angle);
  sVector v = *src;
  *dst = {v.x, trunc12(fixw::add(fixw::mul(v.z, s), fixw::mul(v.y, c))),
          trunc12(fixw::sub(fixw::mul(v.z, c), fixw::mul(v.y, s)))};
}

void fix_rotate_y(const sVector *src, sVector *dst, int32_t angle) {
  int32_t s = fix_sin(angle), c = fix_cos(angle);
  sVector v = *src;
  *dst = {trunc12(fixw::sub(fixw::mul(v.x, c), fixw::mul(v.z, s))), v.y,
          trunc12(fixw::add(fixw::mul(v.z, c), fixw::mul(v.x, s)))};
}

void fix_rotate_z(const sVector *src, sVector *dst, int32_t angle) {
  int32_t s = fix_sin(angle), c = fix_cos(angle);
  sVector v = *src;
  *dst = {trunc12(fixw::sub(fixw::mul(v.x, c), fixw::mul(v.y, s))),
          trunc12(fixw::add(fixw::mul(v.y, c), fixw::mul(v.x, s))), v.z};
}

// ---- matrix times vector --------------------------------------------------------------------
void fix_mat_mul_vec(const sVector *src, sVector *dst, const sMatrix *m) {
  if (!m) return;
  const int32_t *e = m->m;
  sVector v = *src;
  *dst = {fixw::sar(fixw::dot(v.x, v.y, v.z, e[0], e[3], e[6]), 12),
          fixw::sar(fixw::dot(v.x, v.y, v.z, e[1], e[4], e[7]), 12),
          fixw::sar(fixw::dot(v.x, v.y, v.z, e[2], e[5], e[8]), 12)};
}

void fix_mat_tmul_vec(const sVector *src, sVector *dst, const sMatrix *m) {
  if (!m) return;
  const int32_t *e = m->m;
  sVector v = *src;
  *dst = {fixw::sar(fixw::dot(v.x, v.y, v.z, e[0], e[1], e[2]), 12),
          fixw::sar(fixw::dot(v.x, v.y, v.z, e[3], e[4], e[5]), 12),
          fixw::sar(fixw::dot(v.x, v.y, v.z, e[6], e[7], e[8]), 12)};
}

void fix_mat_mul_vec_xz(const sVectorXZ *src, sVectorXZ *dst, const sMatrix *m) {
  if (!m) return;
  const int32_t *e = m->m;
  sVectorXZ v = *src;
  *dst = {fixw::sar(fixw::add(fixw::mul(v.x, e[0]), fixw::mul(v.z, e[6])), 12),
          fixw::sar(fixw::add(fixw::mul(v.x, e[2]), fixw::mul(v.z, e[8])), 12)};
}

void fix_mat_tmul_vec_xz(const sVectorXZ *src, sVectorXZ *dst, const sMatrix *m) {
  if (!m) return;
  const int32_t *e = m->m;
  sVectorXZ v = *src;
  *dst = {fixw::sar(fixw::add(fixw::mul(v.x, e[0]), fixw::mul(v.z, e[2])), 12),
          fixw::sar(fixw::add(fixw::mul(v.x, e[6]), fixw::mul(v.z, e[8])), 12)};
}

// The three products of (x >> in, y >> in, z >> in) with the coefficients at e[i0], e[i1], e[i2]
// for each output component (a stride of `step` between components), summed and shifted by out.
static void shifted_product(const sVector *src, sVector *dst, const int32_t *e, int stride, int step, int in,
                            int out) {
  int32_t x = fixw::sar(src->x, in), y = fixw::sar(src->y, in), z = fixw::sar(src->z, in);
  int32_t r[3];
  for (int i = 0; i < 3; i++) {
    const int32_t *c = e + i * step;
    r[i] = fixw::sar(fixw::dot(x, y, z, c[0], c[stride], c[2 * stride]), out);
  }
  *dst = {r[0], r[1], r[2]};
}

void big4_rot3d(const sVector *src, sVector *dst, const sMatrix *m) {
  if (!m) fatal_error("NULL matrix in big4_rot3d");
  shifted_product(src, dst, m->m, 3, 1, 4, 8);
}

void fix_mat_tmul_vec_s4(const sVector *src, sVector *dst, const sMatrix *m) {
  if (!m) return;
  shifted_product(src, dst, m->m, 1, 3, 4, 8);
}

void fix_mat_tmul_vec_s8(const sVector *src, sVector *dst, const sMatrix *m) {
  if (!m) return;
  shifted_product(src, dst, m->m, 1, 3, 8, 4);
}

// World-scale vectors: the larger of x and z (signed comparison; x only when strictly larger)
// loses 8 bits before its product, the other two lose 4 before and 4 after theirs.
static void big_product(const sVector *src, sVector *dst, const int32_t *e, int stride, int step) {
  bool x_large = src->x > src->z;
  int32_t x = fixw::sar(src->x, x_large ? 8 : 4), y = fixw::sar(src->y, 4);
  int32_t z = fixw::sar(src->z, x_large ? 4 : 8);
  int32_t r[3];
  for (int i = 0; i < 3; i++) {
    const int32_t *c = e + i * step;
    int32_t px = fixw::mul(x, c[0]), py = fixw::sar(fixw::mul(y, c[stride]), 4);
    int32_t pz = fixw::mul(z, c[2 * stride]);
    if (x_large)
      pz = fixw::sar(pz, 4);
    else
      px = fixw::sar(px, 4);
    r[i] = fixw::sar(fixw::add(fixw::add(px, py), pz), 4);
  }
  *dst = {r[0], r[1], r[2]};
}

void fix_mat_tmul_vec_big(const sVector *src, sVector *dst, const sMatrix *m) {
  if (!m) return;
  big_product(src, dst, m->m, 1, 3);
}

void fix_mat_mul_vec_big(const sVector *src, sVector *dst, const sMatrix *m) {
  if (!m) return;
  big_product(src, dst, m->m, 3, 1);
}

// ---- matrices -------------------------------------------------------------------------------
void fix_angles_to_mat(sMatrix *m, const sAngles *angles) {
  if (!m) return;
  int32_t sx = fix_sin(angles->x), cx = fix_cos(angles->x);
  int32_t sy = fix_sin(angles->y), cy = fix_cos(angles->y);
  int32_t sz = fix_sin(angles->z), cz = fix_cos(angles->z);
  int32_t t = prod12(sy, sx), u = prod12(cy, sx);
  int32_t *e = m->m;
  e[0] = fixw::sub(prod12(cy, cz), prod12(t, sz));
  e[1] = fixw::neg(prod12(cx, sz));
  e[2] = fixw::add(prod12(sy, cz), prod12(u, sz));
  e[3] = fixw::add(prod12(cy, sz), prod12(t, cz));
  e[4] = prod12(cx, cz);
  e[5] = fixw::sub(prod12(sz, sy), prod12(u, cz));
  e[6] = fixw::neg(prod12(cx, sy));
  e[7] = sx;
  e[8] = prod12(cy, cx);
}

void fix_mat_from_angles(sMatrix *m, const sAngles *angles) {
  if (!m) return;
  *m = fix_identity;
  fix_mat_rotate(m, angles);
}

// The sine of a matrix rotation is read at the negated angle and negated back, so a small
// angle is quantised as (-angle) & 0xFFFC.
static int32_t rotation_sine(int32_t angle) { return fixw::neg(fix_sin(fixw::neg(angle))); }

// Rows p and q become (p·c - q·s, q·c + p·s), each element cut toward zero after >> 12.
static void rotate_rows(sMatrix *m, int p, int q, int32_t angle) {
  if (!m || angle == 0) return;
  int32_t c = fix_cos(angle), s = rotation_sine(angle);
  int32_t *e = m->m;
  for (int k = 0; k < 3; k++) {
    int32_t a = e[p * 3 + k], b = e[q * 3 + k];
    e[p * 3 + k] = trunc12(fixw::sub(fixw::mul(a, c), fixw::mul(b, s)));
    e[q * 3 + k] = trunc12(fixw::add(fixw::mul(b, c), fixw::mul(a, s)));
  }
}

void fix_mat_rotate_x(sMatrix *m, int32_t angle) { rotate_rows(m, 1, 2, angle); }
// About Y the roles swap: axis2' = axis2·c - axis0·s, axis0' = axis0·c + axis2·s.
void fix_mat_rotate_y(sMatrix *m, int32_t angle) { rotate_rows(m, 2, 0, angle); }
void fix_mat_rotate_z(sMatrix *m, int32_t angle) { rotate_rows(m, 0, 1, angle); }

void fix_mat_rotate(sMatrix *m, const sAngles *angles) {
  fix_mat_rotate_y(m, angles->y);
  fix_mat_rotate_x(m, angles->x);
  fix_mat_rotate_z(m, angles->z);
}

void fix_mat_mul(const sMatrix *a, const sMatrix *b, sMatrix *out) {
  if (!a || !b || !out || out == a || out == b) return;
  const int32_t *x = a->m, *y = b->m;
  for (int i = 0; i < 3; i++)
    for (int j = 0; j < 3; j++)
      out->m[i * 3 + j] = trunc12(fixw::dot(x[i * 3], x[i * 3 + 1], x[i * 3 + 2], y[j], y[3 + j], y[6 + j]));
}

void fix_mat_transpose(sMatrix *out, const sMatrix *in) {
  if (!out || !in || out == in) return;
  for (int i = 0; i < 3; i++)
    for (int j = 0; j < 3; j++) out->m[i * 3 + j] = in->m[j * 3 + i];
}

// Divides the three elements at e[0], e[stride], e[2·stride] by (sum of squares >> 13) + 2048.
static void unit_step(int32_t *e, int stride) {
  int32_t &x = e[0], &y = e[stride], &z = e[2 * stride];
  int32_t len = fixw::add(fixw::sar(fixw::dot(x, y, z, x, y, z), 13), 2048);
  // Only a wildly wrong matrix brings the wrapped sum here: leave it rather than divide by 0.
  if (len == 0) return;
  x = fixw::div(fixw::mul(x, 4096), len);
  y = fixw::div(fixw::mul(y, 4096), len);
  z = fixw::div(fixw::mul(z, 4096), len);
}

void fix_mat_orthonormalise(sMatrix *m) {
  if (!m) return;
  for (int r = 0; r < 3; r++) unit_step(m->m + r * 3, 1);
  for (int c = 0; c < 3; c++) unit_step(m->m + c, 3);
}

void fix_mat_square_up(sMatrix *m) {
  if (!m) return;
  sMatrix t{}, p{}, q{};
  fix_mat_transpose(&t, m);
  fix_mat_mul(m, &t, &p);
  fix_mat_mul(&p, m, &q);
  for (int i = 0; i < 9; i++) m->m[i] = fixw::sar(fixw::sub(fixw::mul(m->m[i], 3), q.m[i]), 1);
}

// The arcsine table at the magnitude of a 4.12 value; values beyond 1.0 read the last entry.
static int32_t arc_at(int32_t v) {
  int64_t n = v < 0 ? -static_cast<int64_t>(v) : v;
  return fix_arcsine[n > FIX_ARCSINE_SIZE - 1 ? FIX_ARCSINE_SIZE - 1 : n];
}

// The angle of an axis pair from its cosine side q and sine side p (both times 4096, over c).
static int32_t axis_angle(int32_t cos_side, int32_t sin_side, int32_t c) {
  int32_t q = fixw::div(fixw::mul(cos_side, 4096), c);
  q = q < -4096 ? -4096 : q > 4096 ? 4096 : q;
  int32_t h = q >= 0 ? arc_at(q) : 0x8000 - arc_at(q);
  if (fixw::div(fixw::neg(fixw::mul(sin_side, 4096)), c) < 0) h = 0x10000 - h;
  return h;
}

int fix_mat_to_angles(const sMatrix *m, sAngles *angles) {
  if (!m) return 0;
  const int32_t *e = m->m;
  int32_t pitch = e[7] >= 0 ? 0x4000 - arc_at(e[7]) : arc_at(e[7]) - 0x4000;
  int32_t c = fix_cos(pitch);
  if (c == 0) {
    *angles = {pitch, 0, 0};
    return 0;
  }
  *angles = {pitch, axis_angle(e[8], e[6], c), axis_angle(e[4], e[1], c)};
  return 1;
}

void fix_vec_to_angles(const sVector *v, sAngles *angles) {
  int32_t heading = fix_atan2(fixw::neg(v->x), v->z);
  int32_t pitch = fix_atan2(v->y, v->z);
  if (pitch > 0x4000)
    pitch = 0x8000 - pitch;
  else if (pitch < -0x4000)
    pitch = -0x8000 - pitch;
  *angles = {pitch, heading, 0};
}

void fix_look_at(const sVector *direction, sMatrix *m) {
  if (!m) return;
  int32_t x = direction->x, y = direction->y, z = direction->z;
  auto big = [](int32_t v) { return v >= 0x8000 || v <= -0x8000; };
  while (big(x) || big(y) || big(z)) {
    x >>= 1;
    y >>= 1;
    z >>= 1;
  }
  int32_t heading = fix_atan2(-x, z);
  int32_t pitch = fix_atan2(y, fix_dist_2d(x, z));
  sVector trans = m->trans;
  *m = fix_identity;
  m->trans = trans;
  fix_mat_rotate_y(m, heading);
  fix_mat_rotate_x(m, pitch);
}

void fix_rotate_about(sMatrix *m, sVector *position, const sVector *pivot, const sAngles *angles) {
  if (!m) return;
  sVector before, after;
  fix_mat_mul_vec(pivot, &before, m);
  fix_mat_rotate(m, angles);
  fix_mat_mul_vec(pivot, &after, m);
  position->x = fixw::add(position->x, fixw::sub(before.x, after.x));
  position->y = fixw::add(position->y, fixw::sub(before.y, after.y));
  position->z = fixw::add(position->z, fixw::sub(before.z, after.z));
}

// ---- the matrix stack -----------------------------------------------------------------------
// The depth counts every push and pop, also beyond either end, so that balanced pairs always
// come back to the same entry; the current matrix only ever points into the stack.
void fix_mat_reset() {
  fix_mat_current = &fix_mat_stack[0];
  *fix_mat_current = fix_identity;
}

void fix_mat_push(const sMatrix *m) {
  fix_mat_depth++;
  if (fix_mat_depth < 0 || fix_mat_depth >= FIX_MAT_STACK_SIZE) return;
  fix_mat_current = &fix_mat_stack[fix_mat_depth];
  if (m)
    *fix_mat_current = *m;
  else if (fix_mat_depth > 0)
    *fix_mat_current = fix_mat_stack[fix_mat_depth - 1];
}

void fix_mat_pop() {
  fix_mat_depth--;
  if (fix_mat_depth >= 0 && fix_mat_depth < FIX_MAT_STACK_SIZE)
    fix_mat_current = &fix_mat_stack[fix_mat_depth];
}

void fix_mat_translate(int32_t x, int32_t y, int32_t z) {
  sMatrix *c = fix_mat_current;
  const int32_t *e = c->m;
  c->trans = {fixw::dot(x, y, z, e[0], e[3], e[6]), fixw::dot(x, y, z, e[1], e[4], e[7]),
              fixw::dot(x, y, z, e[2], e[5], e[8])};
}

void fix_mat_apply(const sVector *src, sVector *dst) { fix_mat_mul_vec(src, dst, fix_mat_current); }

void fix_mat_premul(const sMatrix *m) {
  if (!m) return;
  sMatrix product = *fix_mat_current;
  fix_mat_mul(m, fix_mat_current, &product);
  for (int i = 0; i < 9; i++) fix_mat_current->m[i] = product.m[i];
}
