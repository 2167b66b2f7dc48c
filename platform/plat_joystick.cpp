// PENDING(input): joysticks over SDL's joystick API; until then no joystick answers (a fake
// table set by tests does).
#include "platform/plat_joystick.h"

static sPlatJoyFake *fake;  // test device table

int plat_joy_num_devs() { return PLAT_JOY_SLOTS; }
int plat_joy_caps(int j, sPlatJoyCaps *caps) {
  if (!fake || j < 0 || j >= PLAT_JOY_SLOTS || !fake->present[j]) return 0;
  *caps = fake->caps[j];
  return 1;
}
int plat_joy_pos(int j, sPlatJoyPos *pos) {
  if (!fake || j < 0 || j >= PLAT_JOY_SLOTS || !fake->present[j]) return 0;
  *pos = fake->pos[j];
  return 1;
}
void plat_joy_shutdown() {}
void plat_joy_set_fake(sPlatJoyFake *f) { fake = f; }
