// The streaks of a warp hit as they first appear: each of the three arcs fans out from its end
// point A, to two jittered points about the middle of A and B and to B itself.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>

#include "core/base/wrap.h"
#include "core/fix.h"
#include "graphics/particle.h"
#include "tanks/tank.h"
#include "tanks/tank_internal.h"

namespace {

TEST(WarpEffect, ANewArcFansOutFromItsFirstEndPoint) {
  fix_trig_init();
  clear_particles();
  // The streak table holds points in eighths of world units.
  auto t = std::make_unique<sTank>();
  t->kv.world.base.x = 100000, t->kv.world.base.y = 20000, t->kv.world.base.z = -50000;
  t->phys_pos = {100000, 20000, -50000};
  t->warp_slot = -1;
  start_warp_effect(t.get());
  ASSERT_EQ(streak_count, 9);
  for (int arc = 0; arc < 3; arc++) {
    const sStreak *s = &streak_table[3 * arc];
    const sVector &a = s[0].points[0], &b = s[2].points[1];
    const sVector m{(a.x + b.x) / 2, (a.y + b.y) / 2, (a.z + b.z) / 2};
    for (int k = 0; k < 3; k++) {
      EXPECT_EQ(s[k].points[0].x, a.x) << "arc " << arc << " streak " << k;
      EXPECT_EQ(s[k].points[0].y, a.y) << "arc " << arc << " streak " << k;
      EXPECT_EQ(s[k].points[0].z, a.z) << "arc " << arc << " streak " << k;
      // Each end keeps the colour drawn for its point: A's on every streak.
      EXPECT_EQ(s[k].red0, s[0].red0) << "arc " << arc << " streak " << k;
      EXPECT_EQ(s[k].blue0, s[0].blue0) << "arc " << arc << " streak " << k;
    }
    for (int k = 0; k < 2; k++) {
      const sVector &j = s[k].points[1];
      EXPECT_LE(wrap::abs(j.x - m.x), 64 + 2) << "arc " << arc << " streak " << k;
      EXPECT_LE(wrap::abs(j.y - m.y), 64 + 2) << "arc " << arc << " streak " << k;
      EXPECT_LE(wrap::abs(j.z - m.z), 64 + 2) << "arc " << arc << " streak " << k;
    }
    // B lies on the sphere of radius 2700 about a point 1000 below the tank (to rounding).
    const int64_t dx = b.x * 8 - 100000, dy = b.y * 8 - (20000 - 1000), dz = b.z * 8 + 50000;
    const double r = std::sqrt(static_cast<double>(dx * dx + dy * dy + dz * dz));
    EXPECT_NEAR(r, 2700.0, 16.0) << "arc " << arc;
  }
  stop_warp_effect(t->warp_slot);
  EXPECT_EQ(streak_count, 0);
}

}  // namespace
