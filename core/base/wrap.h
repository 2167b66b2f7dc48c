// 32-bit integer arithmetic that wraps as the game's integer maths always has (two's
// complement, modulo 2^32), without signed overflow, and the ways a value is shifted back.
#pragma once
#include <cstdint>

namespace wrap {

// Sum, difference, product and negation modulo 2^32.
inline int32_t add(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}
inline int32_t sub(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}
inline int32_t mul(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b));
}
inline int32_t neg(int32_t a) { return static_cast<int32_t>(0u - static_cast<uint32_t>(a)); }
// |a|, where the most negative value stays itself (as a 32-bit negation leaves it).
inline int32_t abs(int32_t a) { return a < 0 ? neg(a) : a; }
// Left shift modulo 2^32.
inline int32_t shl(int32_t a, int n) { return static_cast<int32_t>(static_cast<uint32_t>(a) << n); }
// Arithmetic shift right (rounds toward minus infinity).
inline int32_t sar(int32_t v, int n) { return v >> n; }
// Shift of the magnitude with the sign restored (rounds toward zero, like / 2^n).
inline int32_t shr_trunc(int32_t v, int n) {
  if (v >= 0) return v >> n;
  return neg(static_cast<int32_t>((0u - static_cast<uint32_t>(v)) >> n));
}
// a / b truncated toward zero; the one overflowing quotient (minimum / -1) wraps. b must not be 0.
inline int32_t div(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(static_cast<int64_t>(a) / b));
}
// x·a + y·b + z·c modulo 2^32.
inline int32_t dot(int32_t x, int32_t y, int32_t z, int32_t a, int32_t b, int32_t c) {
  return add(add(mul(x, a), mul(y, b)), mul(z, c));
}
// |v| in 64 bits, where a 32-bit value's magnitude and a difference of two 32-bit values fit.
inline int64_t abs64(int64_t v) { return v < 0 ? -v : v; }
// Moves v toward 0 by step (not below 0); a magnitude of step or less becomes 0.
inline int32_t toward_zero(int32_t v, int32_t step) {
  if (v > 0) return v <= step ? 0 : sub(v, step);
  if (v < 0) return neg(v) <= step ? 0 : add(v, step);
  return 0;
}
// A shift count read from outside data, clamped to 0..31.
inline int shift_count(int n) { return n < 0 ? 0 : n > 31 ? 31 : n; }

}  // namespace wrap
