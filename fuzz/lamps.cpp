// Fuzz target: lamps.dat. The input is a course's lamp file of the scratch folder, read into the
// lamp table; the count and the lamps beyond the table's 34 must never overrun it.
#include "game/trackobj/lamps.h"

#include "core/base/stream.h"
#include "fuzz/fuzz_files.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  sFFRoot *root = fuzz_files_root();
  fuzz_files_write("lamps.dat", data, size);
  fuzz_guard([&] {
    if (sFFStream *s = ff_fopen(root, "lamps.dat", "r")) {
      sLamp table[LAMPS_MAX];
      const int n = lamps_read(s, table, LAMPS_MAX);
      if (n < 0 || n > LAMPS_MAX) std::abort();
      ff_fclose(s);
    }
  });
  ff_close_all();
  return 0;
}
