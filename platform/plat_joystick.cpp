// Joysticks over SDL's joystick API. Devices sit in 16 stable slots: a device keeps its slot
// while it is attached, and a new device takes the lowest free slot, so a player's joystick
// does not move when another one is plugged in or out.
#include "platform/plat_joystick.h"

#include <SDL.h>

static sPlatJoyFake *fake;                      // test device table, replaces SDL when set
static int sdl_up;                              // SDL's joystick subsystem is initialised
static SDL_Joystick *slot_joy[PLAT_JOY_SLOTS];  // the device in each slot, null when free
static SDL_JoystickID slot_id[PLAT_JOY_SLOTS];  // its instance id
static constexpr int TEST_DEVICES = 8;          // virtual devices the test hooks can attach
static SDL_Joystick *test_joy[TEST_DEVICES];    // the test's own handle of each one

static int sdl_init() {
  if (sdl_up) return 1;
  if (SDL_InitSubSystem(SDL_INIT_JOYSTICK) != 0) return 0;
  sdl_up = 1;
  return 1;
}

// Brings the slots up to date: detached devices free their slots, new devices take the lowest
// free ones in SDL's device order.
static void refresh_slots() {
  SDL_JoystickUpdate();
  for (SDL_Joystick *&joy : slot_joy) {
    if (joy && !SDL_JoystickGetAttached(joy)) {
      SDL_JoystickClose(joy);
      joy = nullptr;
    }
  }
  int n = SDL_NumJoysticks();
  for (int i = 0; i < n; i++) {
    SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(i);
    if (id < 0) continue;
    int free_slot = -1;
    bool known = false;
    for (int s = 0; s < PLAT_JOY_SLOTS; s++) {
      if (slot_joy[s] && slot_id[s] == id) known = true;
      if (!slot_joy[s] && free_slot < 0) free_slot = s;
    }
    if (known) continue;
    if (free_slot < 0) break;
    SDL_Joystick *joy = SDL_JoystickOpen(i);
    if (!joy) continue;
    slot_joy[free_slot] = joy;
    slot_id[free_slot] = id;
  }
}

// The device in slot j after a refresh, or null.
static SDL_Joystick *slot_device(int j) {
  if (j < 0 || j >= PLAT_JOY_SLOTS || !sdl_up) return nullptr;
  refresh_slots();
  return slot_joy[j];
}

static int clamp_count(int n, int most) { return n < 0 ? 0 : n > most ? most : n; }

int plat_joy_num_devs() {
  if (fake) return PLAT_JOY_SLOTS;
  return sdl_init() ? PLAT_JOY_SLOTS : 0;
}

int plat_joy_caps(int j, sPlatJoyCaps *caps) {
  if (fake) {
    if (j < 0 || j >= PLAT_JOY_SLOTS || !fake->present[j]) return 0;
    *caps = fake->caps[j];
    return 1;
  }
  SDL_Joystick *joy = slot_device(j);
  if (!joy) return 0;
  *caps = {};
  int axes = clamp_count(SDL_JoystickNumAxes(joy), 6);
  for (int a = 0; a < axes; a++) {
    caps->axis_min[a] = 0;
    caps->axis_max[a] = 0xFFFF;
  }
  caps->num_axes = static_cast<uint32_t>(axes);
  caps->num_buttons = static_cast<uint32_t>(clamp_count(SDL_JoystickNumButtons(joy), 32));
  if (SDL_JoystickNumHats(joy) > 0) caps->caps |= PLAT_JOYCAPS_HASPOV;
  return 1;
}

// SDL's hat bits as hundredths of a degree clockwise from forward.
static uint32_t hat_hundredths(Uint8 hat) {
  switch (hat) {
    case SDL_HAT_UP: return 0;
    case SDL_HAT_RIGHTUP: return 4500;
    case SDL_HAT_RIGHT: return 9000;
    case SDL_HAT_RIGHTDOWN: return 13500;
    case SDL_HAT_DOWN: return 18000;
    case SDL_HAT_LEFTDOWN: return 22500;
    case SDL_HAT_LEFT: return 27000;
    case SDL_HAT_LEFTUP: return 31500;
    default: return PLAT_JOY_POV_CENTERED;
  }
}

int plat_joy_pos(int j, sPlatJoyPos *pos) {
  if (fake) {
    if (j < 0 || j >= PLAT_JOY_SLOTS || !fake->present[j]) return 0;
    *pos = fake->pos[j];
    return 1;
  }
  SDL_Joystick *joy = slot_device(j);
  if (!joy) return 0;
  *pos = {};
  int axes = clamp_count(SDL_JoystickNumAxes(joy), 6);
  for (int a = 0; a < 6; a++)
    pos->axis[a] = a < axes ? static_cast<uint32_t>(SDL_JoystickGetAxis(joy, a) + 32768) : 0x8000u;
  int buttons = clamp_count(SDL_JoystickNumButtons(joy), 32);
  for (int b = 0; b < buttons; b++)
    if (SDL_JoystickGetButton(joy, b)) pos->buttons |= 1u << b;
  pos->pov =
      SDL_JoystickNumHats(joy) > 0 ? hat_hundredths(SDL_JoystickGetHat(joy, 0)) : PLAT_JOY_POV_CENTERED;
  return 1;
}

void plat_joy_shutdown() {
  for (int d = 0; d < TEST_DEVICES; d++) plat_joy_test_detach(d);
  for (SDL_Joystick *&joy : slot_joy) {
    if (joy) SDL_JoystickClose(joy);
    joy = nullptr;
  }
  if (sdl_up) SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
  sdl_up = 0;
}

void plat_joy_set_fake(sPlatJoyFake *f) { fake = f; }

// ---- test hooks over SDL's virtual joysticks -------------------------------------------------

static SDL_Joystick *test_device(int device) {
  return device >= 0 && device < TEST_DEVICES ? test_joy[device] : nullptr;
}

int plat_joy_test_attach(int axes, int buttons, int hats) {
  if (!sdl_init()) return -1;
  int device = 0;
  while (device < TEST_DEVICES && test_joy[device]) device++;
  if (device == TEST_DEVICES) return -1;
  int index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_UNKNOWN, axes, buttons, hats);
  if (index < 0) return -1;
  test_joy[device] = SDL_JoystickOpen(index);
  if (!test_joy[device]) {
    SDL_JoystickDetachVirtual(index);
    return -1;
  }
  return device;
}

void plat_joy_test_set_axis(int device, int axis, int value) {
  if (SDL_Joystick *joy = test_device(device))
    SDL_JoystickSetVirtualAxis(joy, axis, static_cast<Sint16>(value));
}

void plat_joy_test_set_button(int device, int button, int down) {
  if (SDL_Joystick *joy = test_device(device)) SDL_JoystickSetVirtualButton(joy, button, down ? 1 : 0);
}

void plat_joy_test_set_hat(int device, int hat_bits) {
  if (SDL_Joystick *joy = test_device(device))
    SDL_JoystickSetVirtualHat(joy, 0, static_cast<Uint8>(hat_bits));
}

void plat_joy_test_detach(int device) {
  SDL_Joystick *joy = test_device(device);
  if (!joy) return;
  SDL_JoystickID id = SDL_JoystickInstanceID(joy);
  int n = SDL_NumJoysticks();
  for (int i = 0; i < n; i++) {
    if (SDL_JoystickGetDeviceInstanceID(i) == id) {
      SDL_JoystickDetachVirtual(i);
      break;
    }
  }
  SDL_JoystickClose(joy);
  test_joy[device] = nullptr;
}
