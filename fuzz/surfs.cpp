// surfs.dat: any bytes must read into the ten surface records and end.
#include "fuzz/fuzz_files.h"
#include "fuzz/fuzz_support.h"
#include "game/startup.h"
#include "tanks/ground_surface.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  fuzz_guard([&] {
    ff_data_root = fuzz_files_root();
    fuzz_files_write("surfs.dat", data, size);
    read_surface_file("surfs.dat");
    for (int s = 0; s < 10; s++) surface_scale(123456, ground_surfaces[s].slide);
  });
  return 0;
}
