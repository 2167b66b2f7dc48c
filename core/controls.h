// Control bindings: each of the two players has 24 action slots, each bound to one key-state row
// and optionally one joystick-button row. Game code asks for the row bound to an action; the
// controls screens name keys and buttons and capture new ones; joystick axes are scaled here
// with dead zone and calibration. The settings file saves and restores the bindings.
#pragma once
#include <cstdint>

constexpr int CONTROLS_PLAYERS = 2;
constexpr int CONTROLS_SLOTS = 25;  // per player; slot 0 is never used, actions are 1-24
constexpr int KEY_NAME_ENTRIES = 128;
constexpr int BUTTON_NAMES = 16;  // "Btn0" to "Btn15" for rows 266 to 281

// A name shown for a key-state row.
struct sKeyName {
  uint32_t row;
  char name[8];
};

// Dead zone and range of one joystick axis.
struct sAxisCalibration {
  int32_t dead_zone;  // 4000
  int32_t minimum;    // -32768
  int32_t maximum;    // 32767
};

// The joystick configuration.
struct sControlsConfig {
  int32_t axis_values[6];     // joystick 0's axes X, Y, Z, R, U, V, kept current by input variables 0-5
  int32_t joystick_ready[2];  // per device: device 0's set when its first axis could be bound
  int32_t use_joystick;       // joystick buttons and axes count only while set
  int32_t throttle_axis;      // the second axis works the pedals (saved; read by the player tank)
  int32_t steering_axis;      // the axis number (0-5) that selector 0 reads
  int32_t settings_loaded;    // set when the settings file was loaded, cleared by the front end
};

// ---- bindings -----------------------------------------------------------------------------------
// Slot index = 25 x player + action. Keys hold key-state rows; buttons 266 + n or 0 for none.
extern int32_t controls_keys[CONTROLS_PLAYERS * CONTROLS_SLOTS];
extern int32_t controls_buttons[CONTROLS_PLAYERS * CONTROLS_SLOTS];
extern const sKeyName key_name_table[KEY_NAME_ENTRIES];  // 76 used, the rest row 0 and ""
extern const char button_name_table[BUTTON_NAMES][8];    // "Btn0" to "Btn15"

// ---- joystick configuration ------------------------------------------------------------------
extern sControlsConfig controls_config;
extern sAxisCalibration axis_calibration[6];
extern int32_t second_axis_selector;  // the axis number that selector 3 reads (1)
// The front end's part of the configuration, per joystick device.
extern int32_t controls_device_option[2];
extern int32_t controls_device_mode[2];
extern int32_t controls_device_mode_live[2];
extern int32_t controls_device_blocked[2];
extern uint16_t controls_live_axes[2][4];  // live axis readings (nothing fills them)

// Default bindings of both players, joystick 0's axes subscribed, buttons 0-7 wanted.
void controls_init();
// The player's default keys, no buttons, then the default buttons into player 0's slots.
void controls_default_bindings(int player);
// The name of the key bound to the action: "None" when the row has no entry.
const char *controls_key_name(int action, int player);
// The name of the button in a slot (25 x player + action): "Btn" n, or "None".
const char *controls_button_name(int slot);
// The row of the first named key that is down (table order), 0 when none.
int controls_first_key_down();
// Stores a key row for the player's action.
void controls_set_key(int action, int row, int player);
// The first of buttons 0-15 (rows 266-281) that is down, -1 when none.
int controls_first_button_down();
// Stores button n (row 266 + n) in a slot, or 0 when n is -1.
void controls_set_button(int slot, int n);
// The scaled axis value (-32768..32767): selector 0 the steering axis, 3 the second axis, else
// that axis number; 0 with the joystick off, in the dead zone or for an unknown axis. The
// device is not looked at.
int controls_axis_value(int device, int selector);
// The front end's per-device setting record: there is none (null).
const uint8_t *controls_device_setting(int item, int index);
