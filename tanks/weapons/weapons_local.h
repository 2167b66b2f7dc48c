// Helpers shared by the weapon files (shells, explosions, sparks, shield, Ufo).
#pragma once
#include <cstdint>

#include "core/clock.h"
#include "core/fix.h"
#include "core/objects.h"
#include "core/wrap_vec.h"
#include "game/camera.h"
#include "tanks/tank.h"

namespace weapons {

// v x ms >> n in 64 bits, shifted arithmetically, wrapped back to 32.
inline int32_t step(int32_t v, int32_t ms, int n = 8) {
  return static_cast<int32_t>((static_cast<int64_t>(v) * ms) >> n);
}
// The same for each part of a vector.
inline sVector vec_step(const sVector &v, int32_t ms, int n = 8) {
  return {step(v.x, ms, n), step(v.y, ms, n), step(v.z, ms, n)};
}
// The tank record of an id whose object is (still) a tank; null otherwise, since ids are
// reused at once and a stored id may now name something else.
inline sTank *live_tank(uint32_t id) { return id && object_is_a(id, tank_class) ? tank_data(id) : nullptr; }

}  // namespace weapons
