// Tank definition files: any bytes must read into a tank record without overrunning a name,
// and the reader must end.
#include <cstring>

#include "fuzz/fuzz_files.h"
#include "fuzz/fuzz_support.h"
#include "game/startup.h"
#include "tanks/tank.h"
#include "tanks/tank_internal.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  fuzz_guard([&] {
    ff_data_root = fuzz_files_root();
    fuzz_files_write("tank.dat", data, size);
    static sPlyrTankData record;
    std::memset(&record, 0, sizeof record);
    record.tank.is_player = 1;
    read_tank_definition(&record.tank, "tank.dat");
    tank_scale_susp(&record.tank);
    for (const sTankPart &p : record.tank.parts)
      if (std::memchr(p.name, 0, sizeof p.name) == nullptr) std::abort();
  });
  return 0;
}
