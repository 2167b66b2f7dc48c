// Fuzz target: the tanksave.dat record. A record is refused whole or taken; a taken record's
// bindings and table indexes lie in their ranges, and writing it back gives a record that loads.
#include "game/settings.h"

#include <cstdlib>

#include "core/controls.h"
#include "core/input.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  fuzz_guard([&] {
    controls_default_bindings(1);
    controls_default_bindings(0);
    if (settings_apply_record(data, size) != 0) return;
    for (int slot = 0; slot < CONTROLS_PLAYERS * CONTROLS_SLOTS; slot++)
      if (controls_keys[slot] < 0 || controls_keys[slot] >= KEY_BINDING_ROWS) std::abort();
    if (progress.highest_class > 2) std::abort();
    static uint8_t record[SETTINGS_FILE_SIZE];
    settings_build_record(record);
    if (settings_apply_record(record, SETTINGS_FILE_SIZE) != 0) std::abort();
  });
  return 0;
}
