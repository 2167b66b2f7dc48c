// Shared fixture of the fixed-point tests: the tables are built once per test program.
#pragma once
#include <gtest/gtest.h>

#include "core/fix.h"

class FixTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { fix_trig_init(); }
};

// Two angles equal as 16-bit angles (only the low 16 bits count).
inline int32_t angle_diff(int32_t a, int32_t b) { return static_cast<int16_t>((a - b) & 0xFFFF); }

// A vector equal to want, coordinate for coordinate.
inline void expect_vec(const sVector &got, sVector want, const char *what) {
  EXPECT_EQ(got.x, want.x) << what;
  EXPECT_EQ(got.y, want.y) << what;
  EXPECT_EQ(got.z, want.z) << what;
}
