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

// Number of slots the layer offers (joyGetNumDevs): always PLAT_JOY_SLOTS once initialised.
int plat_joy_num_devs();
// Capability read of slot j: 1 when a joystick is attached there.
int plat_joy_caps(int j, sPlatJoyCaps *caps);
// Position read of slot j: 1 on success, 0 when nothing answers there.
int plat_joy_pos(int j, sPlatJoyPos *pos);
// Releases every opened joystick.
void plat_joy_shutdown();

// Test hook: a fake device table replaces SDL (null restores SDL).
struct sPlatJoyFake {
  int present[PLAT_JOY_SLOTS];
  sPlatJoyCaps caps[PLAT_JOY_SLOTS];
  sPlatJoyPos pos[PLAT_JOY_SLOTS];
};
void plat_joy_set_fake(sPlatJoyFake *fake);
