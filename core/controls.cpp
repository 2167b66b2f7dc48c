// Control bindings: the per-player action slots with their defaults, key and button names,
// key and button capture, and the scaling of joystick axes.
#include "core/controls.h"

#include <cstdint>

#include "core/input.h"

// ---- bindings -----------------------------------------------------------------------------------
int32_t controls_keys[CONTROLS_PLAYERS * CONTROLS_SLOTS];
int32_t controls_buttons[CONTROLS_PLAYERS * CONTROLS_SLOTS];

// Key names in the order the capture scans them; unused entries keep row 0 and an empty name.
// 0xB7 and 0xB6 are glyphs of the game's own font (Backspace and main Enter).
const sKeyName key_name_table[KEY_NAME_ENTRIES] = {
    {65, "A"},      {66, "B"},     {67, "C"},     {68, "D"},     {69, "E"},     {70, "F"},     {71, "G"},
    {72, "H"},      {73, "I"},     {74, "J"},     {75, "K"},     {76, "L"},     {77, "M"},     {78, "N"},
    {79, "O"},      {80, "P"},     {81, "Q"},     {82, "R"},     {83, "S"},     {84, "T"},     {85, "U"},
    {86, "V"},      {87, "W"},     {88, "X"},     {89, "Y"},     {90, "Z"},     {32, "Spc"},   {37, "Left"},
    {39, "Right"},  {38, "Up"},    {40, "Down"},  {48, "0"},     {49, "1"},     {50, "2"},     {51, "3"},
    {52, "4"},      {53, "5"},     {54, "6"},     {55, "7"},     {56, "8"},     {57, "9"},     {191, "/"},
    {188, ","},     {190, "."},    {220, "\\"},   {186, ";"},    {192, "'"},    {222, "#"},    {219, "["},
    {221, "]"},     {189, "-"},    {187, "="},    {45, "Ins"},   {36, "Home"},  {33, "PgUp"},  {34, "PgDn"},
    {35, "End"},    {46, "Del"},   {8, "\xB7"},   {261, "\xB6"}, {96, "Pad0"},  {97, "Pad1"},  {98, "Pad2"},
    {99, "Pad3"},   {100, "Pad4"}, {101, "Pad5"}, {102, "Pad6"}, {103, "Pad7"}, {104, "Pad8"}, {105, "Pad9"},
    {262, "Enter"}, {106, "Pad*"}, {107, "Pad+"}, {109, "Pad-"}, {110, "Pad."}, {111, "Pad/"},
};

const char button_name_table[BUTTON_NAMES][8] = {"Btn0",  "Btn1",  "Btn2",  "Btn3", "Btn4",  "Btn5",
                                                 "Btn6",  "Btn7",  "Btn8",  "Btn9", "Btn10", "Btn11",
                                                 "Btn12", "Btn13", "Btn14", "Btn15"};

// ---- joystick configuration ------------------------------------------------------------------
sControlsConfig controls_config;
sAxisCalibration axis_calibration[6] = {{4000, -32768, 32767}, {4000, -32768, 32767}, {4000, -32768, 32767},
                                        {4000, -32768, 32767}, {4000, -32768, 32767}, {4000, -32768, 32767}};
int32_t second_axis_selector = 1;
int32_t controls_device_option[2];
int32_t controls_device_mode[2];
int32_t controls_device_mode_live[2];
int32_t controls_device_blocked[2];
uint16_t controls_live_axes[2][4];

// Default key of each action (slot 0 unused).
static constexpr int32_t default_keys[CONTROLS_SLOTS] = {
    0,
    KEY_VK_LEFT,    // 1 steer left
    KEY_VK_RIGHT,   // 2 steer right
    KEY_VK_UP,      // 3 in-tank view
    KEY_VK_DOWN,    // 4 in-tank view
    KEY_VK_UP,      // 5 throttle
    KEY_VK_DOWN,    // 6 brake
    KEY_VK_ESCAPE,  // 7 leave
    KEY_VK_SPACE,   // 8
    'H',            // 9 horn
    'Z',            // 10 turret left
    'X',            // 11 turret right
    KEY_VK_SPACE,   // 12 fire
    'V',            // 13 camera
    'C',            // 14 camera
    'A',            // 15 handbrake
    KEY_VK_ESCAPE,  // 16 pause
    KEY_VK_LEFT,    // 17 menu left
    KEY_VK_RIGHT,   // 18 menu right
    KEY_VK_UP,      // 19 menu up
    KEY_VK_DOWN,    // 20 menu down
    KEY_VK_RETURN,  // 21 menu select
    KEY_VK_BACK,    // 22 menu back
    KEY_VK_SPACE,   // 23 menu
    'R',            // 24
};

// Default joystick button of each action, -1 for none.
static constexpr int8_t default_buttons[CONTROLS_SLOTS] = {
    -1, -1, -1, -1, -1, 1, 0, -1, -1, -1, 6, 7, 3, 4, 5, -1, -1, -1, -1, -1, -1, 1, 0, -1, -1,
};

static bool player_ok(int player) { return player >= 0 && player < CONTROLS_PLAYERS; }
static bool action_ok(int action) { return action >= 0 && action < CONTROLS_SLOTS; }

void controls_init() {
  controls_default_bindings(0);
  controls_default_bindings(1);
  if (input_var_bind(0, &controls_config.axis_values[0]) != -1) controls_config.joystick_ready[0] = 1;
  for (int a = 1; a < 6; a++) input_var_bind(a, &controls_config.axis_values[a]);
  for (int b = 0; b < 8; b++) input_joystick_want(b, 1, 0);
}

void controls_default_bindings(int player) {
  if (!player_ok(player)) return;
  for (int s = 1; s < CONTROLS_SLOTS; s++) controls_keys[CONTROLS_SLOTS * player + s] = default_keys[s];
  for (int s = 0; s < CONTROLS_SLOTS; s++) controls_buttons[CONTROLS_SLOTS * player + s] = 0;
  // The defaults always go to the first player's slots: the second player gets no buttons.
  for (int s = 0; s < CONTROLS_SLOTS; s++)
    if (default_buttons[s] >= 0) controls_buttons[s] = KEY_ROW_JOYSTICK + default_buttons[s];
}

const char *controls_key_name(int action, int player) {
  if (!player_ok(player) || !action_ok(action)) return "None";
  int32_t row = controls_keys[CONTROLS_SLOTS * player + action];
  for (const sKeyName &k : key_name_table)
    if (static_cast<int64_t>(k.row) == row) return k.name;
  return "None";
}

const char *controls_button_name(int slot) {
  if (slot < 0 || slot >= CONTROLS_PLAYERS * CONTROLS_SLOTS) return "None";
  // A stored row outside the named buttons reads as unbound (any value: it comes from a file).
  const int64_t n = static_cast<int64_t>(controls_buttons[slot]) - KEY_ROW_JOYSTICK;
  if (controls_buttons[slot] == 0 || n < 0 || n >= BUTTON_NAMES) return "None";
  return button_name_table[n];
}

int controls_first_key_down() {
  for (const sKeyName &k : key_name_table)
    if (k.name[0] && input_key_state(static_cast<int>(k.row))) return static_cast<int>(k.row);
  return 0;
}

void controls_set_key(int action, int row, int player) {
  if (!player_ok(player) || !action_ok(action)) return;
  controls_keys[CONTROLS_SLOTS * player + action] = row >= 0 && row < KEY_ROWS ? row : 0;
}

int controls_first_button_down() {
  for (int n = 0; n < BUTTON_NAMES; n++)
    if (input_key_state(KEY_ROW_JOYSTICK + n)) return n;
  return -1;
}

void controls_set_button(int slot, int n) {
  if (slot < 0 || slot >= CONTROLS_PLAYERS * CONTROLS_SLOTS) return;
  controls_buttons[slot] = n >= 0 && n < BUTTON_NAMES ? KEY_ROW_JOYSTICK + n : 0;
}

int controls_axis_value(int /*device*/, int selector) {
  if (!controls_config.use_joystick) return 0;
  int a = selector == 0 ? controls_config.steering_axis : selector == 3 ? second_axis_selector : selector;
  // The selectors come from the settings file: an unknown axis reads as centred.
  if (a < 0 || a >= 6) return 0;
  int64_t v = controls_config.axis_values[a];
  const sAxisCalibration &c = axis_calibration[a];
  int64_t dz = c.dead_zone;
  if (-dz <= v && v <= dz) return 0;
  if (v > 0) {
    int64_t den = static_cast<int64_t>(c.maximum) - dz;
    if (den <= 0) return 32767;  // a calibration without range saturates
    int64_t r = (v - dz) * 32767 / den;
    return static_cast<int>(r > 32767 ? 32767 : r);
  }
  int64_t den = static_cast<int64_t>(c.minimum) + dz;
  if (den >= 0) return -32768;
  int64_t r = (-dz - v) * 32768 / den;
  return static_cast<int>(r < -32768 ? -32768 : r);
}

const uint8_t *controls_device_setting(int /*item*/, int /*index*/) { return nullptr; }
