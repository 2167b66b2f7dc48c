// Fixed-point maths: a multiplier and shift read from parameter text.
#include "core/fix.h"
#include "core/param.h"

void fix_read_mul_shf(sParamBlock *block, sMulShf *out) {
  int32_t mul = 1, shf = 0;
  param_read_int(block, &mul);
  param_read_int(block, &shf);
  out->mul = static_cast<int16_t>(mul);
  // A shift from a file is kept to 0..31 so that no user of the pair shifts out of range.
  out->shf = static_cast<int16_t>(shf < 0 ? 0 : shf > 31 ? 31 : shf);
}
