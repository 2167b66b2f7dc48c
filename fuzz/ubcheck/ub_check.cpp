// A stand-in target whose only input with undefined behaviour is known: a 32-bit little-endian
// count that overflows when one is added. It is built with the fuzz targets' flags, so that a
// test can see undefined behaviour end a run as a crash (and libFuzzer keep the input), not
// print a line and go on.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 4) return 0;
  int32_t count;
  std::memcpy(&count, data, 4);
  volatile int32_t next = count;
  next = next + 1;
  std::printf("ub_check: next count %d\n", int(next));
  return 0;
}
