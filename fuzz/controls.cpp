// Bindings, selectors and calibration come back from the settings file, and key messages carry
// whatever the platform hands over: any values must read as unbound or centred, never index
// outside a table.
#include "core/controls.h"

#include <cstdint>
#include <cstring>

#include "core/input.h"
#include "fuzz/fuzz_support.h"
#include "platform/plat_joystick.h"
#include "platform/plat_window.h"

namespace {

// Little-endian int32 values taken from the input, then zeros.
struct Reader {
  const uint8_t *data;
  size_t size, pos = 0;
  int32_t next() {
    uint32_t v = 0;
    for (int i = 0; i < 4; i++) v |= static_cast<uint32_t>(pos < size ? data[pos++] : 0) << (8 * i);
    return static_cast<int32_t>(v);
  }
  bool more() const { return pos < size; }
};

// Two joysticks of a fixed table stand in for SDL's, so no platform service starts per input and
// every run sees the same devices; their positions come from the input.
sPlatJoyFake joysticks;

void fill_joysticks(Reader &r) {
  joysticks = {};
  for (int j = 0; j < 2; j++) {
    joysticks.present[j] = 1;
    sPlatJoyCaps &c = joysticks.caps[j];
    for (int a = 0; a < 6; a++) c.axis_max[a] = a < 4 ? 0xFFFF : 0;
    c.num_axes = 4;
    c.num_buttons = 12;
    c.caps = PLAT_JOYCAPS_HASPOV;
    sPlatJoyPos &p = joysticks.pos[j];
    for (uint32_t &a : p.axis) a = static_cast<uint32_t>(r.next()) & 0xFFFF;
    p.buttons = static_cast<uint32_t>(r.next());
    p.pov = static_cast<uint32_t>(r.next());
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  fuzz_guard([&] {
    Reader r{data, size};
    fill_joysticks(r);
    plat_joy_set_fake(&joysticks);
    input_init();
    input_vars_init();
    input_joystick_init();
    controls_init();
    for (int32_t &k : controls_keys) k = r.next();
    for (int32_t &b : controls_buttons) b = r.next();
    controls_config.use_joystick = 1;
    controls_config.steering_axis = r.next();
    second_axis_selector = r.next();
    for (sAxisCalibration &c : axis_calibration) c = {r.next(), r.next(), r.next()};
    for (int32_t &v : controls_config.axis_values) v = r.next();
    for (int player = 0; player < CONTROLS_PLAYERS; player++)
      for (int action = 0; action < CONTROLS_SLOTS; action++) {
        (void)controls_key_name(action, player);
        (void)input_key_state(controls_keys[CONTROLS_SLOTS * player + action]);
        (void)controls_button_name(CONTROLS_SLOTS * player + action);
        // The row a button reads for this player, wrapped like the game's 32-bit sum.
        const uint32_t row = static_cast<uint32_t>(controls_buttons[CONTROLS_SLOTS * player + action]) +
                             static_cast<uint32_t>(JOY_BUTTONS * player);
        (void)input_key_state(static_cast<int32_t>(row));
      }
    input_joystick_poll();
    for (int selector = -1; selector < 8; selector++) (void)controls_axis_value(0, selector);
    int sink = 0;
    while (r.more()) {
      int32_t what = r.next(), a = r.next(), b = r.next();
      switch (what & 7) {
        case 0: input_window_message(PLAT_MSG_KEYDOWN, static_cast<uint32_t>(a), b); break;
        case 1: input_window_message(PLAT_MSG_KEYUP, static_cast<uint32_t>(a), b); break;
        case 2: input_window_message(PLAT_MSG_CHAR, static_cast<uint32_t>(a), b); break;
        case 3: (void)input_var_bind(a, &sink); break;
        case 4: input_joystick_want(a, b & 1, (b >> 1) & 1); break;
        case 5: controls_set_key(a, b, what >> 3 & 1); break;
        case 6: controls_set_button(a, b); break;
        default: (void)controls_axis_value(0, a); break;
      }
      (void)controls_first_key_down();
      (void)controls_first_button_down();
    }
    while (input_get_char() >= 0) {
    }
    input_vars_reset();
    input_shutdown();
    input_joystick_shutdown();
    plat_joy_set_fake(nullptr);
    std::memset(key_state_table, 0, sizeof key_state_table);
  });
  return 0;
}
