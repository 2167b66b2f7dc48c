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
