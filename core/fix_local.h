// Private helpers of the fixed-point maths: 32-bit arithmetic that wraps as the game's integer
// maths always has, and the two ways a fixed-point product is cut back to an integer.
#pragma once
#include <cstdint>

#include "core/base/wrap.h"

namespace fixw {

using namespace wrap;

}  // namespace fixw
