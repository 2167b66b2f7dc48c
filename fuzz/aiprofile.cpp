// AI profiles: any bytes must read into a profile (with each count of speeds) and end.
#include "tanks/aiprofile.h"

#include "fuzz/fuzz_files.h"
#include "fuzz/fuzz_support.h"
#include "game/startup.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  fuzz_guard([&] {
    ff_data_root = fuzz_files_root();
    fuzz_files_write("aitank.dat", data, size);
    for (int index : {0, 7, 14}) load_aitank_params("aitank.dat", index);
  });
  return 0;
}
