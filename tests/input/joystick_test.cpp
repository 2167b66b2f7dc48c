// The joystick poll over a fake device table, input variables, and the SDL stand-in's slots
// over SDL's virtual joysticks.
#include <gtest/gtest.h>

#include "tests/input/input_fixture.h"

namespace {

// A joystick as the capability read reports it: the first `axes` axes span 0..65535.
void make_joystick(sPlatJoyFake &f, int j, int axes, int buttons, bool pov) {
  f.present[j] = 1;
  f.caps[j] = {};
  for (int a = 0; a < axes; a++) f.caps[j].axis_max[a] = 0xFFFF;
  f.caps[j].num_axes = static_cast<uint32_t>(axes);
  f.caps[j].num_buttons = static_cast<uint32_t>(buttons);
  f.caps[j].caps = pov ? PLAT_JOYCAPS_HASPOV : 0;
  f.pos[j] = {};
  for (int a = 0; a < 6; a++) f.pos[j].axis[a] = 0x8000;
  f.pos[j].pov = PLAT_JOY_POV_CENTERED;
}

// Joystick 0: 4 axes, 10 buttons and a hat; joystick 1: 2 axes, 16 buttons (12 reach the
// table), no hat; the other slots empty.
class JoystickTest : public ::testing::Test {
 protected:
  sPlatJoyFake fake{};
  void SetUp() override {
    input_test_tidy();
    make_joystick(fake, 0, 4, 10, true);
    make_joystick(fake, 1, 2, 16, false);
    plat_joy_set_fake(&fake);
    input_test_start();
  }
  void TearDown() override { input_test_tidy(); }
};

TEST_F(JoystickTest, PresenceAndAvailabilityFollowTheCapabilities) {
  EXPECT_EQ(joy_count, JOY_SLOTS);
  EXPECT_EQ(joy_present[0], 1);
  EXPECT_EQ(joy_present[1], 1);
  for (int j = 2; j < JOY_SLOTS; j++) EXPECT_EQ(joy_present[j], 0) << j;
  const int axes0[6] = {1, 1, 1, 1, 0, 0};
  for (int a = 0; a < 6; a++) EXPECT_EQ(joy_axis_available[a], axes0[a]) << a;
  for (int b = 0; b < JOY_BUTTONS; b++) EXPECT_EQ(joy_button_available[b], b < 10 ? 1 : 0) << b;
  for (int b = 0; b < JOY_BUTTONS; b++) EXPECT_EQ(joy_button_available[JOY_BUTTONS + b], 1) << b;
  EXPECT_EQ(joy_pov_available[0], 1);
  EXPECT_EQ(joy_pov_available[1], 0);
  // An absent slot reads centred on its own range, no buttons, centred hat.
  EXPECT_EQ(joy_info[5].buttons, 0u);
  EXPECT_EQ(joy_info[5].pov, PLAT_JOY_POV_CENTERED);
}

TEST_F(JoystickTest, AxisNotSpanningExactlyTheFullRangeIsNotAvailable) {
  input_test_tidy();
  make_joystick(fake, 0, 6, 4, false);
  fake.caps[0].axis_min[2] = 1;        // range 0xFFFE
  fake.caps[0].axis_max[3] = 0x10000;  // range 0x10000
  fake.caps[0].axis_min[4] = 0x100;    // 0x100..0x100FF: range exactly 0xFFFF
  fake.caps[0].axis_max[4] = 0x100FF;
  plat_joy_set_fake(&fake);
  input_test_start();
  const int expected[6] = {1, 1, 0, 0, 1, 1};
  for (int a = 0; a < 6; a++) EXPECT_EQ(joy_axis_available[a], expected[a]) << a;
}

TEST_F(JoystickTest, ButtonsReachTheTableOnlyWhenWanted) {
  fake.pos[0].buttons = 0x9;    // buttons 0 and 3 of the first joystick
  fake.pos[1].buttons = 0x809;  // buttons 0, 3 and 11 of the second
  input_joystick_poll();
  for (int row = KEY_ROW_JOYSTICK; row < KEY_ROW_CHORD; row++) ASSERT_EQ(input_key_state(row), 0) << row;

  input_joystick_want(JOY_BUTTONS * 1 + 0, 1, 0);  // second joystick, button 0
  input_joystick_poll();
  EXPECT_EQ(input_key_state(278), 1);
  EXPECT_EQ(input_key_state(281), 0);  // button 3 has no interest
  EXPECT_EQ(input_key_state(266), 0);  // the first joystick is not wanted at all
  input_joystick_want(JOY_BUTTONS * 1 + 3, 1, 0);
  input_joystick_want(JOY_BUTTONS * 1 + 11, 1, 0);
  input_joystick_poll();
  EXPECT_EQ(input_key_state(281), 1);
  EXPECT_EQ(input_key_state(289), 1);  // the last of rows 278-289
  fake.pos[1].buttons = 0;
  input_joystick_poll();
  EXPECT_EQ(input_key_state(278), 0);
  EXPECT_EQ(input_key_state(289), 0);
}

TEST_F(JoystickTest, InterestCountsAndResets) {
  input_joystick_want(2, 1, 0);
  input_joystick_want(2, 1, 0);
  input_joystick_want(3, 1, 0);
  EXPECT_EQ(joy_button_wanted[2], 2);
  EXPECT_EQ(joy_wanted[0], 3);
  input_joystick_want(2, 0, 0);
  EXPECT_EQ(joy_button_wanted[2], 1);
  EXPECT_EQ(joy_wanted[0], 2);
  input_joystick_want(3, 0, 1);
  EXPECT_EQ(joy_button_wanted[3], 0);
  EXPECT_EQ(joy_wanted[0], 1);
  // Unavailable buttons (joystick 0 has 10) and indices outside the table are refused.
  for (int index : {10, 11, -1, JOY_SLOTS * JOY_BUTTONS, 1 << 30}) {
    input_joystick_want(index, 1, 0);
    input_var_want(index, 1, 0);
  }
  EXPECT_EQ(joy_wanted[0], 1);
  EXPECT_EQ(joy_button_wanted[10], 0);
  // Giving back interest never registered does not cancel a later registration.
  input_joystick_want(4, 0, 0);
  input_joystick_want(4, 1, 0);
  EXPECT_EQ(joy_button_wanted[4], 1);
  EXPECT_EQ(joy_wanted[0], 2);
}

TEST_F(JoystickTest, AxisVariablesAreThePositionLessHalfRange) {
  int x = 99, y = 99;
  EXPECT_EQ(input_var_bind(0, &x), 0);
  EXPECT_EQ(x, 0);
  EXPECT_EQ(input_var_bind(JOY_AXES * 1 + 1, &y), JOY_AXES * 1 + 1);  // second joystick's Y
  struct {
    uint32_t pos;
    int var;
  } cases[] = {{0x8000, 0}, {0x8000 + 1234, 1234}, {0, -32768}, {0xFFFF, 32767}, {0x7FFF, -1}};
  for (const auto &c : cases) {
    fake.pos[0].axis[0] = c.pos;
    fake.pos[1].axis[1] = c.pos;
    input_joystick_poll();
    EXPECT_EQ(x, c.var) << c.pos;
    EXPECT_EQ(y, c.var) << c.pos;
    EXPECT_EQ(input_var_table[0], c.var);
  }
}

TEST_F(JoystickTest, HatBecomesAngleUnits) {
  int x;
  input_var_bind(0, &x);  // joystick 0 must be wanted for its hat to be read
  struct {
    uint32_t pov;
    int value;
  } cases[] = {{9000, 16380}, {0, 0}, {PLAT_JOY_POV_CENTERED, -1}, {18000, 32760}, {31500, 57330}};
  for (const auto &c : cases) {
    fake.pos[0].pov = c.pov;
    input_joystick_poll();
    EXPECT_EQ(joy_pov[0], c.value) << c.pov;
  }
}

TEST_F(JoystickTest, UnpluggedJoystickReadsCentredAndIsAskedAgainEveryThreeSeconds) {
  input_test_tidy();
  for (int j = 0; j < JOY_SLOTS; j++) make_joystick(fake, j, 2, 4, true);  // one absent slot only
  plat_joy_set_fake(&fake);
  input_test_start();
  const int j = 5;
  int x;
  ASSERT_EQ(input_var_bind(JOY_AXES * j, &x), JOY_AXES * j);
  input_joystick_want(JOY_BUTTONS * j + 2, 1, 0);
  fake.pos[j].axis[0] = 0xFFFF;
  fake.pos[j].buttons = 0x4;
  fake.pos[j].pov = 9000;
  input_joystick_poll();
  EXPECT_EQ(x, 32767);
  EXPECT_EQ(input_key_state(KEY_ROW_JOYSTICK + JOY_BUTTONS * j + 2), 1);

  fake.present[j] = 0;  // unplugged
  input_joystick_poll();
  EXPECT_EQ(joy_present[j], 0);
  EXPECT_EQ(x, 0);
  EXPECT_EQ(input_key_state(KEY_ROW_JOYSTICK + JOY_BUTTONS * j + 2), 0);
  EXPECT_EQ(joy_pov[j], -1);

  // Asked again after 300 hundredths: at 290 nothing, at 300 it fails and the timer restarts.
  clock_frame_cs = 10;
  for (int i = 0; i < 29; i++) input_joystick_poll();
  EXPECT_EQ(joy_reprobe_timer, 290);
  input_joystick_poll();
  EXPECT_EQ(joy_reprobe_timer, 0);
  EXPECT_EQ(joy_present[j], 0);

  fake.present[j] = 1;  // plugged back in
  for (int i = 0; i < 29; i++) input_joystick_poll();
  EXPECT_EQ(joy_present[j], 0);
  EXPECT_EQ(x, 0);
  input_joystick_poll();
  EXPECT_EQ(joy_present[j], 1);
  EXPECT_EQ(x, 32767);
  EXPECT_EQ(input_key_state(KEY_ROW_JOYSTICK + JOY_BUTTONS * j + 2), 1);
  EXPECT_EQ(joy_pov[j], 16380);
}

TEST_F(JoystickTest, VariableBindingFillsTenSharedExtraSlots) {
  int primary, primary7, extra[INPUT_VAR_EXTRA + 1];
  EXPECT_EQ(input_var_bind(0, &primary), 0);
  EXPECT_EQ(input_var_bind(7, &primary7), 7);
  for (int k = 0; k < INPUT_VAR_EXTRA; k++) EXPECT_EQ(input_var_bind(k % 2 ? 0 : 7, &extra[k]), k) << k;
  EXPECT_EQ(input_var_bind(0, &extra[INPUT_VAR_EXTRA]), -1);
  EXPECT_EQ(input_var_bind(50, &extra[INPUT_VAR_EXTRA]), 50);  // another primary slot is still free

  // Every subscriber of a variable hears its value; the other variable's do not.
  input_var_set(0, 777);
  EXPECT_EQ(primary, 777);
  for (int k = 1; k < INPUT_VAR_EXTRA; k += 2) EXPECT_EQ(extra[k], 777) << k;
  for (int k = 0; k < INPUT_VAR_EXTRA; k += 2) EXPECT_EQ(extra[k], 0) << k;

  // A reset frees every slot.
  input_vars_reset();
  input_vars_init();
  EXPECT_EQ(input_var_bind(0, &primary), 0);
  EXPECT_EQ(input_var_bind(0, &extra[0]), 0);
}

TEST_F(JoystickTest, VariableNumbersOutsideTheTableAreRefused) {
  int x = 5;
  for (int v : {INPUT_VARS, -1, 1 << 30}) EXPECT_EQ(input_var_bind(v, &x), -1) << v;
  EXPECT_EQ(input_var_bind(3, nullptr), -1);
  input_var_set(INPUT_VARS, 1);
  input_var_set(-1, 1);
  input_pov_set(JOY_SLOTS, 1);
  input_pov_set(-1, 1);
  EXPECT_EQ(x, 5);
}

TEST_F(JoystickTest, InitRunsOnceAndShutdownClearsTheTables) {
  fake.present[0] = 0;
  EXPECT_EQ(input_joystick_init(), 1);  // second call: nothing read again
  EXPECT_EQ(joy_present[0], 1);
  input_joystick_shutdown();
  EXPECT_EQ(joy_present[0], 0);
  EXPECT_EQ(joy_axis_available[0], 0);
  EXPECT_EQ(joy_layer_ready, 0);
  fake.pos[1].buttons = 1;
  input_joystick_poll();  // uninitialised: nothing happens
  EXPECT_EQ(input_key_state(278), 0);
  EXPECT_EQ(input_joystick_init(), 1);
  EXPECT_EQ(joy_present[0], 0);
  EXPECT_EQ(joy_present[1], 1);
}

TEST_F(JoystickTest, UnbindingABoundJoystickRowGivesItsInterestBack) {
  input_joystick_want(1, 1, 0);
  key_bindings[KEY_ROW_JOYSTICK + 1] = {KEY_BIND_CHANGE, [](uintptr_t, int) {}, 0, nullptr};
  input_unbind(KEY_ROW_JOYSTICK + 1);
  EXPECT_EQ(joy_button_wanted[1], 0);
  EXPECT_EQ(joy_wanted[0], 0);
  // An unbound row has no interest of its own to give back.
  input_joystick_want(1, 1, 0);
  input_unbind(KEY_ROW_JOYSTICK + 1);
  EXPECT_EQ(joy_button_wanted[1], 1);
}

// ---- the SDL stand-in over virtual joysticks ------------------------------------------------

class SdlJoystickTest : public ::testing::Test {
 protected:
  void SetUp() override {
    input_test_tidy();
    ASSERT_EQ(plat_joy_num_devs(), PLAT_JOY_SLOTS);
    sPlatJoyCaps caps;
    for (int j = 0; j < PLAT_JOY_SLOTS; j++)
      if (plat_joy_caps(j, &caps)) GTEST_SKIP() << "a real joystick is attached";
  }
  void TearDown() override { input_test_tidy(); }
  int attach(int axes, int buttons, int hats) {
    int d = plat_joy_test_attach(axes, buttons, hats);
    if (d < 0) ADD_FAILURE() << "SDL made no virtual joystick";
    return d;
  }
};

TEST_F(SdlJoystickTest, CapabilitiesAndPositions) {
  int d = attach(3, 14, 1);
  ASSERT_GE(d, 0);
  sPlatJoyCaps caps;
  ASSERT_EQ(plat_joy_caps(0, &caps), 1);
  EXPECT_EQ(caps.num_buttons, 14u);
  EXPECT_EQ(caps.num_axes, 3u);
  EXPECT_EQ(caps.caps & PLAT_JOYCAPS_HASPOV, PLAT_JOYCAPS_HASPOV);
  for (int a = 0; a < 6; a++) {
    EXPECT_EQ(caps.axis_min[a], 0u);
    EXPECT_EQ(caps.axis_max[a] - caps.axis_min[a], a < 3 ? 0xFFFFu : 0u) << a;
  }
  plat_joy_test_set_axis(d, 0, -32768);
  plat_joy_test_set_axis(d, 1, 32767);
  plat_joy_test_set_axis(d, 2, 0);
  plat_joy_test_set_button(d, 0, 1);
  plat_joy_test_set_button(d, 13, 1);
  struct {
    int bits;
    uint32_t pov;
  } hats[] = {{0, PLAT_JOY_POV_CENTERED},
              {1, 0},
              {3, 4500},
              {2, 9000},
              {6, 13500},
              {4, 18000},
              {12, 22500},
              {8, 27000},
              {9, 31500}};
  for (const auto &h : hats) {
    plat_joy_test_set_hat(d, h.bits);
    sPlatJoyPos pos;
    ASSERT_EQ(plat_joy_pos(0, &pos), 1);
    EXPECT_EQ(pos.axis[0], 0u);
    EXPECT_EQ(pos.axis[1], 65535u);
    EXPECT_EQ(pos.axis[2], 32768u);
    EXPECT_EQ(pos.buttons, 0x2001u);
    EXPECT_EQ(pos.pov, h.pov) << h.bits;
  }
  plat_joy_test_detach(d);
  sPlatJoyPos pos;
  EXPECT_EQ(plat_joy_pos(0, &pos), 0);
  EXPECT_EQ(plat_joy_caps(0, &caps), 0);
}

// Which test device sits in each slot, told apart by button count (device d has 4 + d buttons).
int slot_buttons(int j) {
  sPlatJoyCaps caps;
  return plat_joy_caps(j, &caps) ? static_cast<int>(caps.num_buttons) : 0;
}

TEST_F(SdlJoystickTest, DevicesKeepTheirSlotsAndNewOnesTakeTheLowestFree) {
  int a = attach(2, 4, 0);
  int b = attach(2, 5, 0);
  ASSERT_GE(a, 0);
  ASSERT_GE(b, 0);
  EXPECT_EQ(slot_buttons(0), 4);
  EXPECT_EQ(slot_buttons(1), 5);
  plat_joy_test_detach(a);
  EXPECT_EQ(slot_buttons(0), 0);
  EXPECT_EQ(slot_buttons(1), 5);  // b stays where it was
  int c = attach(2, 6, 0);
  ASSERT_GE(c, 0);
  EXPECT_EQ(slot_buttons(0), 6);  // the lowest free slot
  EXPECT_EQ(slot_buttons(1), 5);
  int e = attach(2, 7, 0);
  ASSERT_GE(e, 0);
  EXPECT_EQ(slot_buttons(2), 7);
  plat_joy_test_detach(b);
  plat_joy_test_detach(c);
  EXPECT_EQ(slot_buttons(0), 0);
  EXPECT_EQ(slot_buttons(1), 0);
  EXPECT_EQ(slot_buttons(2), 7);
  plat_joy_test_detach(e);
}

TEST_F(SdlJoystickTest, InputLayerReadsAVirtualJoystick) {
  int d = attach(2, 8, 1);
  ASSERT_GE(d, 0);
  input_test_start();
  controls_init();
  EXPECT_EQ(joy_present[0], 1);
  EXPECT_EQ(joy_present[1], 0);
  plat_joy_test_set_button(d, 7, 1);
  plat_joy_test_set_axis(d, 0, -32768);
  plat_joy_test_set_hat(d, 2);
  input_joystick_poll();
  EXPECT_EQ(input_key_state(KEY_ROW_JOYSTICK + 7), 1);
  EXPECT_EQ(controls_first_button_down(), 7);
  EXPECT_EQ(controls_config.axis_values[0], -32768);
  EXPECT_EQ(joy_pov[0], 16380);
  plat_joy_test_detach(d);
  input_joystick_poll();
  EXPECT_EQ(joy_present[0], 0);
  EXPECT_EQ(input_key_state(KEY_ROW_JOYSTICK + 7), 0);
  EXPECT_EQ(controls_config.axis_values[0], 0);
}

}  // namespace
