// obparams.dat: any bytes must read into the object types and the section records and end.
#include "tanks/obparams.h"

#include <cstring>

#include "fuzz/fuzz_files.h"
#include "fuzz/fuzz_support.h"
#include "game/startup.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  fuzz_guard([&] {
    ff_data_root = fuzz_files_root();
    fuzz_files_write("obparams.dat", data, size);
    load_obparams("obparams.dat");
    for (int32_t i = 0; i < object_type_count; i++) {
      if (!std::memchr(object_types[i].name, 0, sizeof object_types[i].name)) std::abort();
      if (!std::memchr(object_types[i].bash_sound, 0, sizeof object_types[i].bash_sound)) std::abort();
    }
    obparams_defaults();
  });
  return 0;
}
