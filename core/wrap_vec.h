// Sums and differences of positions and offsets in three parts, each part wrapping as wrap::add
// and wrap::sub do: a world position may stand anywhere in 32 bits, and the difference of two is
// taken the shorter way round.
#pragma once
#include <concepts>
#include <cstdint>

#include "core/base/wrap.h"
#include "core/fix.h"

// Anything with x, y and z parts: a vector, or the position at the head of an object's data.
// A braced list stands for an sVector.
template <class T>
concept WrapXyz = requires(const T &v) {
  { v.x } -> std::convertible_to<int32_t>;
  { v.y } -> std::convertible_to<int32_t>;
  { v.z } -> std::convertible_to<int32_t>;
};

// a + b.
template <WrapXyz A = sVector, WrapXyz B = sVector>
sVector vec_wrap_add(const A &a, const B &b) {
  return {wrap::add(a.x, b.x), wrap::add(a.y, b.y), wrap::add(a.z, b.z)};
}
// a - b.
template <WrapXyz A = sVector, WrapXyz B = sVector>
sVector vec_wrap_sub(const A &a, const B &b) {
  return {wrap::sub(a.x, b.x), wrap::sub(a.y, b.y), wrap::sub(a.z, b.z)};
}
// v x k.
template <WrapXyz A = sVector>
sVector vec_wrap_scale(const A &v, int32_t k) {
  return {wrap::mul(v.x, k), wrap::mul(v.y, k), wrap::mul(v.z, k)};
}
// a += b: a position moved by a step, in place.
template <WrapXyz A = sVector, WrapXyz B = sVector>
void vec_wrap_move(A &a, const B &b) {
  a.x = wrap::add(a.x, b.x), a.y = wrap::add(a.y, b.y), a.z = wrap::add(a.z, b.z);
}
// a := v, for a position that is not an sVector (a sprite's, an object's).
template <WrapXyz A = sVector>
void vec_put(A &a, const sVector &v) {
  a.x = v.x, a.y = v.y, a.z = v.z;
}
