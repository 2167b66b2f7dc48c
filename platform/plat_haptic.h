// Force feedback: the stand-in for the force-feedback joystick's effects, over SDL haptics on the
// first haptic joystick. Effects are described as the game knows them (magnitudes 0..10000,
// polar directions in hundredths of a degree, times in microseconds) and scaled to SDL's
// ranges here; a square wave becomes a sine. A recording backend lets tests see every upload,
// update and start without a device.
#pragma once
#include <cstdint>

enum : int32_t {
  PLAT_HAPTIC_CONSTANT = 1,
  PLAT_HAPTIC_SAWTOOTH_UP,
  PLAT_HAPTIC_SQUARE,
  PLAT_HAPTIC_FRICTION,
  PLAT_HAPTIC_SPRING,
};

constexpr uint32_t PLAT_HAPTIC_INFINITE = 0xFFFFFFFFu;  // a duration without end

struct sPlatHapticEffect {
  int32_t kind;            // PLAT_HAPTIC_*
  uint32_t duration_us;    // or PLAT_HAPTIC_INFINITE
  int32_t direction[2];    // polar: [0] hundredths of a degree, [1] 0
  uint32_t gain;           // 0..10000
  int32_t trigger_button;  // -1 none
  // constant force and periodic effects
  int32_t magnitude;  // -10000..10000 (periodic: 0..10000)
  int32_t offset;
  uint32_t phase;  // hundredths of a degree
  uint32_t period_us;
  // conditions (friction, spring), the same on both axes
  int32_t centre;
  int32_t positive_coefficient, negative_coefficient;  // -10000..10000
  uint32_t positive_saturation, negative_saturation;   // 0..10000
  int32_t dead_band;
  // envelope
  int32_t has_envelope;
  uint32_t attack_level, attack_us, fade_level, fade_us;
};

// Opens the first haptic joystick with auto-centring off; 1 when one was found (or recording).
int plat_haptic_open();
void plat_haptic_close();
// Uploads an effect: its id (0 or more), or -1.
int plat_haptic_create(const sPlatHapticEffect *effect);
// Replaces an uploaded effect's parameters; 1 or 0.
int plat_haptic_update(int id, const sPlatHapticEffect *effect);
// Starts an effect for a number of iterations; 1 or 0.
int plat_haptic_start(int id, uint32_t iterations);
// Stops every effect.
void plat_haptic_stop_all();
// Frees an uploaded effect.
void plat_haptic_destroy(int id);

// ---- recording backend (tests) ---------------------------------------------------------------
enum : int32_t {
  PLAT_HAPTIC_OP_CREATE = 1,
  PLAT_HAPTIC_OP_UPDATE,
  PLAT_HAPTIC_OP_START,
  PLAT_HAPTIC_OP_STOP_ALL,
  PLAT_HAPTIC_OP_DESTROY
};
struct sPlatHapticCall {
  int32_t op;  // PLAT_HAPTIC_OP_*
  int32_t id;
  sPlatHapticEffect effect;  // create and update
  uint32_t iterations;       // start
};
// With recording on, plat_haptic_open finds a device, and every call is recorded, not sent.
void plat_haptic_set_recording(int on);
int plat_haptic_calls();
const sPlatHapticCall *plat_haptic_call(int index);
void plat_haptic_clear_calls();
