// Shared set-up of the input tests: every test starts from the start-up sequence of the input
// layer over a clean table, and gives everything back afterwards (one process runs them all).
#pragma once
#include <gtest/gtest.h>

#include <cstring>

#include "core/clock.h"
#include "core/controls.h"
#include "core/input.h"
#include "platform/plat_joystick.h"

// Tidies the input layer the way the shell's tidy-up does and clears what it leaves behind.
inline void input_test_tidy() {
  input_vars_reset();
  input_shutdown();
  input_joystick_shutdown();
  input_keyboard_off();
  plat_joy_set_fake(nullptr);
  std::memset(key_state_table, 0, sizeof key_state_table);
  input_flush_chars();
  input_char_hook = nullptr;
  input_learn_hook = nullptr;
  input_modifiers = 0;
  std::memset(controls_keys, 0, sizeof controls_keys);
  std::memset(controls_buttons, 0, sizeof controls_buttons);
  controls_config = {};
  for (sAxisCalibration &c : axis_calibration) c = {4000, -32768, 32767};
  second_axis_selector = 1;
  clock_frame_cs = 1;
}

// The input start-up sequence of the shell (the keyboard is not read: tests drive the rows).
inline void input_test_start() {
  input_preinit();
  input_init();
  input_vars_init();
  input_joystick_init();
  input_vars_init();
}

class InputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    input_test_tidy();
    input_test_start();
  }
  void TearDown() override { input_test_tidy(); }
};
