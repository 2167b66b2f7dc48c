// The sample courses' waypoint gates against their roads: a tank counts a gate only when it
// crosses it inside the gate's width, so a gate narrower than where tanks drive holds a tank that
// went round it a whole lap behind.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "tools/sample/sample.h"

namespace {

struct Course {
  std::string name;
  double road_half;
  std::vector<sample_course_gate> gates;
};

std::vector<Course> courses() {
  return {{"england", sample_england().road_half, sample_england_gates()},
          {"mexico", sample_mexico().road_half, sample_circuit_gates(sample_mexico())},
          {"swamp", sample_swamp().road_half, sample_circuit_gates(sample_swamp())}};
}

// A tank this far off the road's edge, on either side of the centre line, and one that cuts a
// corner as far inside on both legs, still crosses every gate inside its width. The gates lie on
// the centre line, in the direction of travel.
TEST(SampleGates, ATankOnTheRoadOrJustOffItPassesEveryGate) {
  constexpr double OFF_ROAD = 6;
  for (const Course &c : courses()) {
    const size_t n = c.gates.size();
    ASSERT_GE(n, 3u) << c.name;
    const double off = c.road_half + OFF_ROAD;
    for (size_t i = 0; i < n; i++) {
      const sample_course_gate &p = c.gates[(i + n - 1) % n], &g = c.gates[i], &q = c.gates[(i + 1) % n];
      double d1x = g.x - p.x, d1z = g.z - p.z, d2x = q.x - g.x, d2z = q.z - g.z;
      const double l1 = std::hypot(d1x, d1z), l2 = std::hypot(d2x, d2z);
      d1x /= l1, d1z /= l1, d2x /= l2, d2z /= l2;
      const double n1x = -d1z, n1z = d1x, n2x = -d2z, n2z = d2x;
      const double cross12 = d1x * d2z - d1z * d2x;
      // The gate's forward axis: a heading h turns z to (-sin h, cos h).
      const double h = g.heading * M_PI / 180.0, fx = -std::sin(h), fz = std::cos(h);
      for (const double side : {-1.0, 1.0}) {
        // Where the lines `off` to this side of the two legs meet (on a straight: beside the gate).
        double x = g.x + side * off * n1x, z = g.z + side * off * n1z;
        if (std::fabs(cross12) > 1e-6) {
          const double ex = side * off * (n1x - n2x), ez = side * off * (n1z - n2z);
          const double t = -(ex * d2z - ez * d2x) / cross12;
          x += t * d1x, z += t * d1z;
        }
        const double across = std::fabs((x - g.x) * fz - (z - g.z) * fx);
        EXPECT_LT(across, g.width / 2.0) << c.name << " gate " << i << " at (" << g.x << ", " << g.z
                                         << "), width " << g.width << ", side " << side;
      }
    }
  }
}

}  // namespace
