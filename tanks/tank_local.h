// Shared inside tanks/: the data root, small arithmetic helpers of the tank steps, and the
// private steps that the tank files call across each other.
#pragma once
#include <cstdint>

#include "core/base/wrap.h"
#include "core/fix.h"
#include "core/wrap_vec.h"

struct sTank;

// v x pair: mul of 1 skips the product; a negative product shifts towards zero; shifts 0..31.
inline int32_t pair_scale(int32_t v, sMulShf p) {
  if (p.mul != 1) v = wrap::mul(v, p.mul);
  return wrap::shr_trunc(v, wrap::shift_count(p.shf));
}
// v x mul >> shf always multiplying, arithmetic shift (the suspension's form, mul unsigned).
inline int32_t pair_scale_u(int32_t v, sMulShf p) {
  return wrap::sar(wrap::mul(v, static_cast<uint16_t>(p.mul)), wrap::shift_count(p.shf));
}
inline int32_t clamp32(int32_t v, int32_t lo, int32_t hi) { return v < lo ? lo : v > hi ? hi : v; }
inline int32_t iabs(int32_t v) { return wrap::abs(v); }
inline int32_t shift_trunc(int32_t v, int n) { return wrap::shr_trunc(v, n); }
// The point halfway from a to b along the wrapping axis (the shorter way round, as every other
// difference of world positions is taken).
inline int32_t midpoint(int32_t a, int32_t b) { return wrap::add(a, wrap::sub(b, a) / 2); }
// A float from a file as an int, truncated towards zero; saturates outside the int range and
// gives 0 for a value that is not a number.
int32_t tank_float_to_int(float f);
