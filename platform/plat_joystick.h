// Joysticks: the stand-in for the Windows multimedia joystick calls. Up to 16 stable slots over
// SDL's joystick API; axes are reported 0..65535, the hat in hundredths of a degree.
#pragma once
#include <cstdint>

constexpr int PLAT_JOY_SLOTS = 16;
constexpr uint32_t PLAT_JOY_POV_CENTERED = 0xFFFF;
constexpr uint32_t PLAT_JOYCAPS_HASPOV = 0x10;

// What the capability read reports of a joystick (axes X, Y, Z, R, U, V).
struct sPlatJoyCaps {
  uint32_t axis_min[6];
  uint32_t axis_max[6];
  uint32_t num_buttons;
  uint32_t num_axes;
  uint32_t caps;  // PLAT_JOYCAPS_HASPOV when there is a hat
};

// One position read.
struct sPlatJoyPos {
  uint32_t axis[6];  // 0..65535
  uint32_t buttons;  // bit n = button n down
  uint32_t pov;      // hundredths of a degree, PLAT_JOY_POV_CENTERED when centred
};

// Number of slots the layer offers (joyGetNumDevs): PLAT_JOY_SLOTS, or 0 when SDL's joystick
// subsystem cannot start. A device keeps its slot while attached; a new one takes the lowest free.
int plat_joy_num_devs();
// Capability read of slot j: 1 when a joystick is attached there. Present axes range 0..65535,
// absent ones 0..0; num_buttons is SDL's count (at most 32).
int plat_joy_caps(int j, sPlatJoyCaps *caps);
// Position read of slot j: 1 on success, 0 when nothing answers there.
int plat_joy_pos(int j, sPlatJoyPos *pos);
// Releases every opened joystick and SDL's joystick subsystem.
void plat_joy_shutdown();

// Test hook: a fake device table replaces SDL (null restores SDL).
struct sPlatJoyFake {
  int present[PLAT_JOY_SLOTS];
  sPlatJoyCaps caps[PLAT_JOY_SLOTS];
  sPlatJoyPos pos[PLAT_JOY_SLOTS];
};
void plat_joy_set_fake(sPlatJoyFake *fake);

// Test hooks over SDL's virtual joysticks (no hardware needed). attach gives a device number,
// -1 when SDL cannot make one; the values set take effect at the next read; hat bits are
// 1 up, 2 right, 4 down, 8 left. plat_joy_shutdown detaches every test device.
int plat_joy_test_attach(int axes, int buttons, int hats);
void plat_joy_test_set_axis(int device, int axis, int value);  // -32768..32767
void plat_joy_test_set_button(int device, int button, int down);
void plat_joy_test_set_hat(int device, int hat_bits);
void plat_joy_test_detach(int device);
