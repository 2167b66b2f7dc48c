// Control bindings: defaults, key and button names, capture and axis scaling.
#include <gtest/gtest.h>

#include <string>

#include "tests/input/input_fixture.h"

namespace {

using ControlsTest = InputTest;

// Each array holds CONTROLS_SLOTS entries per player, one player after the other, so player 1
// action 9 sits at CONTROLS_SLOTS + 9.
int key_of(int player, int action) { return controls_keys[CONTROLS_SLOTS * player + action]; }
int button_of(int player, int action) { return controls_buttons[CONTROLS_SLOTS * player + action]; }

// Both players get the same keys, only player 0 gets buttons, and only the first joystick is
// marked ready.
TEST_F(ControlsTest, DefaultsOfBothPlayers) {
  controls_init();
  const int keys[CONTROLS_SLOTS] = {0,   37,  39,  38, 40, 38, 40, 27, 32, 'H', 'Z', 'X', 32,
                                    'V', 'C', 'A', 27, 37, 39, 38, 40, 13, 8,   32,  'R'};
  const int buttons[CONTROLS_SLOTS] = {0,   0,   0, 0, 0, 267, 266, 0, 0,   0,   272, 273, 269,
                                       270, 271, 0, 0, 0, 0,   0,   0, 267, 266, 0,   0};
  // Action 0's key is left out of the key check, but its button is checked below.
  for (int action = 1; action < CONTROLS_SLOTS; action++) {
    EXPECT_EQ(key_of(0, action), keys[action]) << action;
    EXPECT_EQ(key_of(1, action), keys[action]) << action;
  }
  for (int action = 0; action < CONTROLS_SLOTS; action++) {
    EXPECT_EQ(button_of(0, action), buttons[action]) << action;
    EXPECT_EQ(button_of(1, action), 0) << action;  // the second player gets no buttons
  }
  EXPECT_EQ(controls_config.joystick_ready[0], 1);
  EXPECT_EQ(controls_config.joystick_ready[1], 0);
}

TEST_F(ControlsTest, DefaultsForTheSecondPlayerStillGoToTheFirstPlayersButtons) {
  // Unbinds player 0's slot 5, just as -1 clears slot 21 below. The second player's defaults are
  // then expected to put 267 back into player 0's slot and leave player 1's at 0.
  controls_set_button(5, -1);
  controls_set_button(CONTROLS_SLOTS + 5, 2);
  controls_default_bindings(1);
  EXPECT_EQ(button_of(0, 5), 267);
  EXPECT_EQ(button_of(1, 5), 0);
  controls_default_bindings(2);  // no third player: nothing written
  controls_default_bindings(-1);
  EXPECT_EQ(button_of(0, 5), 267);
}

TEST_F(ControlsTest, InitSubscribesJoystickZerosAxesAndButtons) {
  // SetUp already started the layer with no device. It is tidied and started again after the fake
  // is installed, so the capability read sees this joystick.
  input_test_tidy();
  sPlatJoyFake fake{};
  fake.present[0] = 1;
  for (int a = 0; a < 3; a++) fake.caps[0].axis_max[a] = 0xFFFF;
  fake.caps[0].num_buttons = 10;
  for (int a = 0; a < 6; a++) fake.pos[0].axis[a] = 0x8000 + 100 * a;
  fake.pos[0].pov = PLAT_JOY_POV_CENTERED;
  plat_joy_set_fake(&fake);
  input_test_start();
  controls_init();
  // controls_init wants buttons 0 to 7 and axes 0 to 2, once each. joy_wanted[0] counts each
  // subscription, so it reaches 8 + 3 = 11.
  for (int b = 0; b < JOY_BUTTONS; b++) EXPECT_EQ(joy_button_wanted[b], b < 8 ? 1 : 0) << b;
  for (int a = 0; a < 6; a++) EXPECT_EQ(joy_axis_wanted[a], a < 3 ? 1 : 0) << a;
  EXPECT_EQ(joy_wanted[0], 8 + 3);
  input_joystick_poll();
  // An axis value is its position less 0x8000, so axis a, placed at 0x8000 + 100 * a, reads 100 *
  // a.
  for (int a = 0; a < 3; a++) EXPECT_EQ(controls_config.axis_values[a], 100 * a) << a;
  for (int a = 3; a < 6; a++) EXPECT_EQ(controls_config.axis_values[a], 0) << a;  // never read
  // fake lives on this test's stack, so the pointer is dropped before fake goes out of scope.
  plat_joy_set_fake(nullptr);
}

TEST_F(ControlsTest, KeyNameTableHasItsSeventySixEntries) {
  int used = 0;
  // A used entry has a name and a non-zero row. An unused entry has an empty name and row 0.
  for (const sKeyName &k : key_name_table) {
    if (k.name[0]) {
      used++;
      EXPECT_NE(k.row, 0u);
    } else {
      EXPECT_EQ(k.row, 0u);
    }
  }
  EXPECT_EQ(used, 76);
}

struct NameCase {
  int row;
  const char *name;
};

TEST_F(ControlsTest, KeyNames) {
  // Unnamed rows such as 13, 27 and 266, and rows outside the table, read as None. Row 0 is the
  // one case that gives an empty name instead.
  const NameCase cases[] = {
      {'A', "A"},    {'Z', "Z"},    {'0', "0"},    {'9', "9"},       {32, "Spc"},    {37, "Left"},
      {39, "Right"}, {38, "Up"},    {40, "Down"},  {191, "/"},       {220, "\\"},    {192, "'"},
      {222, "#"},    {187, "="},    {45, "Ins"},   {33, "PgUp"},     {34, "PgDn"},   {46, "Del"},
      {8, "\xB7"},   {261, "\xB6"}, {96, "Pad0"},  {105, "Pad9"},    {262, "Enter"}, {106, "Pad*"},
      {107, "Pad+"}, {109, "Pad-"}, {110, "Pad."}, {111, "Pad/"},    {13, "None"},   {27, "None"},
      {0, ""},       {266, "None"}, {-1, "None"},  {100000, "None"},
  };
  for (const NameCase &c : cases) {
    controls_keys[CONTROLS_SLOTS + 9] = c.row;  // as the settings file would leave it
    EXPECT_EQ(std::string(controls_key_name(9, 1)), c.name) << c.row;
  }
  // 25 is CONTROLS_SLOTS, one past the last action.
  EXPECT_EQ(std::string(controls_key_name(25, 0)), "None");  // no such action
  EXPECT_EQ(std::string(controls_key_name(1, 2)), "None");   // no such player
  EXPECT_EQ(std::string(controls_key_name(-1, 0)), "None");
}

TEST_F(ControlsTest, SetKeyStoresRowsOfTheTableOnly) {
  controls_set_key(4, 'Q', 1);
  EXPECT_EQ(key_of(1, 4), 'Q');
  controls_set_key(4, KEY_ROW_ENTER_PAD, 1);
  EXPECT_EQ(key_of(1, 4), KEY_ROW_ENTER_PAD);
  // KEY_ROWS is one past the table, so the slot is cleared to 0 rather than left holding the
  // keypad Enter row.
  controls_set_key(4, KEY_ROWS, 1);
  EXPECT_EQ(key_of(1, 4), 0);
  controls_set_key(4, 'Q', 5);   // refused: no such player
  controls_set_key(30, 'Q', 0);  // refused: no such action
  // After the two refusals, the slot still holds the 0 that the KEY_ROWS call left.
  EXPECT_EQ(key_of(1, 4), 0);
}

// The rows pressed for one case, and the row controls_first_key_down should report, with 0 for
// none.
struct DownCase {
  const char *what;
  std::initializer_list<int> down;
  int first;
};

TEST_F(ControlsTest, FirstKeyDownFollowsTableOrder) {
  // Several cases press rows in an order unlike the table's. The expected answers show that table
  // order decides: with 37 pressed before 32, 32 is reported.
  const DownCase cases[] = {
      {"nothing", {}, 0},
      {"Escape is not in the table", {27}, 0},
      {"Escape and A", {27, 'A'}, 'A'},
      {"digit and Z: letters first", {'1', 'Z'}, 'Z'},
      {"Space before arrows", {37, 32}, 32},
      {"Backspace before main Enter", {261, 8}, 8},
      {"main Enter before keypad 0", {96, 261}, 261},
      {"keypad Enter before Pad*", {106, 262}, 262},
      {"row 13 has no entry", {13}, 0},
      {"row 0 is always down but unnamed", {}, 0},
  };
  for (const DownCase &c : cases) {
    for (int row : c.down) input_set_key_state(row, 1);
    EXPECT_EQ(controls_first_key_down(), c.first) << c.what;
    // Each case releases its own rows, so only row 0, down since start-up, carries into the next
    // case.
    for (int row : c.down) input_set_key_state(row, 0);
  }
}

TEST_F(ControlsTest, ButtonsAndTheirNames) {
  controls_init();
  // The defaults put row 267 in slot 21 and row 266 in slot 22. Button n lives at row 266 + n, so
  // 267 names Btn1 and 266 names Btn0.
  EXPECT_EQ(std::string(controls_button_name(21)), "Btn1");
  EXPECT_EQ(std::string(controls_button_name(22)), "Btn0");
  controls_set_button(21, -1);
  EXPECT_EQ(button_of(0, 21), 0);
  EXPECT_EQ(std::string(controls_button_name(21)), "None");
  controls_set_button(21, 15);
  // Button 15 is stored as 266 + 15 = 281, the last named row.
  EXPECT_EQ(button_of(0, 21), 281);
  EXPECT_EQ(std::string(controls_button_name(21)), "Btn15");
  controls_set_button(21, 16);  // no such button: unbound
  EXPECT_EQ(button_of(0, 21), 0);
  controls_set_button(50, 3);  // no such slot: nothing written
  controls_set_button(-1, 3);
  // Rows the settings file could hold that name no button.
  for (int row : {265, 282, 300, -7, 1 << 30}) {
    // Slot 3 of player 0 is written directly. 265 is below the first button row and 282 is one
    // past 281.
    controls_buttons[3] = row;
    EXPECT_EQ(std::string(controls_button_name(3)), "None") << row;
  }
  EXPECT_EQ(std::string(controls_button_name(50)), "None");
  EXPECT_EQ(std::string(controls_button_name(-1)), "None");
}

TEST_F(ControlsTest, FirstButtonDownCoversTheSecondJoysticksFirstFour) {
  // The named rows 266 to 281 are buttons 0 to 15. Since row 278 is the second joystick's button
  // 0, buttons 12 to 15 are that joystick's buttons 0 to 3.
  EXPECT_EQ(controls_first_button_down(), -1);
  input_set_key_state(278, 1);  // second joystick, button 0
  EXPECT_EQ(controls_first_button_down(), 12);
  input_set_key_state(270, 1);
  // With rows 270 and 278 both down, button 4 is reported rather than 12.
  EXPECT_EQ(controls_first_button_down(), 4);
  input_set_key_state(270, 0);
  input_set_key_state(278, 0);
  input_set_key_state(282, 1);  // second joystick, button 4: past the named buttons
  EXPECT_EQ(controls_first_button_down(), -1);
}

struct AxisCase {
  int value;
  int scaled;
};

TEST_F(ControlsTest, AxisValueDeadZoneAndScaling) {
  controls_config.use_joystick = 1;
  // The fixture's calibration is 4000, -32768, 32767. Values within 4000 of zero read 0, and the
  // expected values beyond that fit the remainder being scaled onto the full range. For example,
  // 18384 is 14384 past 4000, and 14384 * 32767 / 28767 gives 16384, while 4001 gives 1.
  const AxisCase cases[] = {{0, 0},         {4000, 0},        {-4000, 0},     {4001, 1},       {-4001, -1},
                            {32767, 32767}, {-32768, -32768}, {18384, 16384}, {-18384, -16384}};
  for (const AxisCase &c : cases) {
    controls_config.axis_values[0] = c.value;
    EXPECT_EQ(controls_axis_value(0, 0), c.scaled) << c.value;
  }
  controls_config.use_joystick = 0;
  controls_config.axis_values[0] = 32767;
  // With the joystick off, an axis reads 0 even at full deflection.
  EXPECT_EQ(controls_axis_value(0, 0), 0);
}

TEST_F(ControlsTest, AxisSelectors) {
  controls_config.use_joystick = 1;
  for (int a = 0; a < 6; a++) controls_config.axis_values[a] = 32767 - a;  // 32767 marks axis 0
  controls_config.axis_values[2] = 32767;
  // Selector 0 reads the axis named by steering_axis, here axis 2.
  controls_config.steering_axis = 2;
  EXPECT_EQ(controls_axis_value(0, 0), 32767);  // the steering axis
  controls_config.axis_values[1] = -32768;
  EXPECT_EQ(controls_axis_value(1, 3), -32768);  // second_axis_selector 1; the device is not read
  second_axis_selector = 5;
  controls_config.axis_values[5] = 0;
  EXPECT_EQ(controls_axis_value(0, 3), 0);
  // Selector 1 reads axis 1 itself, whose 32766 was overwritten with -32768 above.
  EXPECT_EQ(controls_axis_value(0, 1), -32768);  // any other selector names the axis
  controls_config.axis_values[4] = -4001;
  // -4001 is one past the dead zone, so axis 4 reads -1.
  EXPECT_EQ(controls_axis_value(0, 4), -1);
  // Selectors from the settings file that name no axis read as centred.
  controls_config.steering_axis = 6;
  // 6 is one past the six axes.
  EXPECT_EQ(controls_axis_value(0, 0), 0);
  controls_config.steering_axis = -1;
  EXPECT_EQ(controls_axis_value(0, 0), 0);
  second_axis_selector = 1 << 30;
  EXPECT_EQ(controls_axis_value(0, 3), 0);
  for (int s : {6, 7, -2, 1000}) EXPECT_EQ(controls_axis_value(0, s), 0) << s;
}

TEST_F(ControlsTest, CalibrationWithoutRangeSaturatesInsteadOfDividingByZero) {
  controls_config.use_joystick = 1;
  // Here the dead zone reaches both ends of the range, so nothing is left to scale over. Values
  // past it are expected to saturate to the full range on either side.
  axis_calibration[0] = {4000, -4000, 4000};
  controls_config.axis_values[0] = 5000;
  EXPECT_EQ(controls_axis_value(0, 0), 32767);
  controls_config.axis_values[0] = -5000;
  EXPECT_EQ(controls_axis_value(0, 0), -32768);
  axis_calibration[0] = {0, -100, 100};  // a narrow range clamps to the full one
  controls_config.axis_values[0] = 20000;
  EXPECT_EQ(controls_axis_value(0, 0), 32767);
  controls_config.axis_values[0] = -20000;
  EXPECT_EQ(controls_axis_value(0, 0), -32768);
}

TEST_F(ControlsTest, DeviceSettingHasNoRecord) {
  // Player 0's settings 0 to 3 each return null.
  for (int i = 0; i < 4; i++) EXPECT_EQ(controls_device_setting(0, i), nullptr);
}

}  // namespace
