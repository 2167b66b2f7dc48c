// Shared inside the track-object files (obstacles, movers, falls, gates, crushables, trains,
// flocks, events, lamps, smoke, sound zones and the weather effects): the frame time, the game's
// random numbers in the ranges the objects ask for, and small wrapping arithmetic.
// Positions, offsets, velocities, their steps and accumulated speeds and angles wrap: wrap::, vec_wrap_*.
#pragma once
#include <strings.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <utility>

#include "core/base/wrap.h"
#include "core/clock.h"
#include "core/fix.h"
#include "core/objects.h"
#include "core/wrap_vec.h"
#include "game/mainloop.h"

namespace trackobj {

// The game frame time in ms (10..100 in a race).
inline int32_t dt() { return game_frame_ms; }
// A random value 0..n-1 (n > 0).
inline int32_t rnd(int32_t n) { return n > 0 ? game_random16() % n : 0; }
// A random value lo..hi inclusive.
inline int32_t rnd_range(int32_t lo, int32_t hi) { return lo + rnd(hi - lo + 1); }
// A 32-bit product or sum of wider intermediates, wrapped as the game's 32-bit arithmetic does.
inline int32_t w32(int64_t v) { return static_cast<int32_t>(static_cast<uint64_t>(v)); }
// v x m >> s with the product in 64 bits; the shift arithmetic (rounds down).
inline int32_t mul_sar(int64_t v, int64_t m, int s) { return w32((v * m) >> wrap::shift_count(s)); }
// v x m >> s shifting toward zero.
inline int32_t mul_trunc(int64_t v, int64_t m, int s) {
  const int64_t p = v * m;
  const int n = wrap::shift_count(s);
  return w32(p < 0 ? -((-p) >> n) : p >> n);
}
// The same for each part of a vector.
inline sVector vec_mul_sar(const sVector &v, int64_t m, int s) {
  return {mul_sar(v.x, m, s), mul_sar(v.y, m, s), mul_sar(v.z, m, s)};
}
inline sVector vec_mul_trunc(const sVector &v, int64_t m, int s) {
  return {mul_trunc(v.x, m, s), mul_trunc(v.y, m, s), mul_trunc(v.z, m, s)};
}
// The largest component plus a quarter of the other two.
inline int32_t approx_len(const sVector &v) {
  int32_t a = wrap::abs(v.x), b = wrap::abs(v.y), c = wrap::abs(v.z);
  if (a < b) std::swap(a, b);
  if (a < c) std::swap(a, c);
  return wrap::add(a, wrap::add(b / 4, c / 4));
}
// Objects update on frames where the frame counter and the id agree in their low three bits.
inline bool my_eighth_frame(uint32_t id) {
  return ((static_cast<uint32_t>(clock_frame_count) ^ id) & 7) == 0;
}

}  // namespace trackobj
