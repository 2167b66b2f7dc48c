// Fuzz target: the tanksave.dat record. A record is refused only when it is short or of another
// version; a taken record leaves every field that indexes a table or a list inside its range,
// and writing it back gives a record that loads to the same bytes.
#include "game/settings.h"

#include <cstdlib>
#include <cstring>

#include "core/controls.h"
#include "core/input.h"
#include "frontend/fe.h"
#include "fuzz/fuzz_support.h"
#include "game/startup.h"
#include "graphics/render.h"

namespace {

bool within(int32_t v, int32_t lo, int32_t hi) { return v >= lo && v <= hi; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  fuzz_guard([&] {
    controls_default_bindings(1);
    controls_default_bindings(0);
    const bool acceptable = size >= SETTINGS_FILE_SIZE && data[0] == 102 && !data[1] && !data[2] && !data[3];
    const int result = settings_apply_record(data, size);
    if (result != (acceptable ? 0 : -1)) std::abort();
    if (result != 0) return;
    for (int slot = 0; slot < CONTROLS_PLAYERS * CONTROLS_SLOTS; slot++) {
      if (!within(controls_keys[slot], 0, KEY_BINDING_ROWS - 1)) std::abort();
      const int32_t b = controls_buttons[slot];
      if (b != 0 && !within(b, KEY_ROW_JOYSTICK, KEY_ROW_JOYSTICK + 15)) std::abort();
    }
    if (!within(controls_config.steering_axis, 0, 5) || !within(second_axis_selector, 0, 5)) std::abort();
    if (!within(screen_pos_x, 0, 64) || !within(screen_pos_y, 0, 64)) std::abort();
    if (!within(fe_paper_style, 0, 5) || !within(saved_language, 1, 5)) std::abort();
    static uint8_t first[SETTINGS_FILE_SIZE], second[SETTINGS_FILE_SIZE];
    language = saved_language;
    settings_build_record(first);
    if (settings_apply_record(first, SETTINGS_FILE_SIZE) != 0) std::abort();
    settings_build_record(second);
    if (std::memcmp(first, second, SETTINGS_FILE_SIZE) != 0) std::abort();
  });
  return 0;
}
