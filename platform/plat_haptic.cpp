// Force feedback over SDL haptics (see plat_haptic.h).
#include "platform/plat_haptic.h"

#include <SDL.h>

#include <vector>

namespace {
// Declared ahead so that to_sdl, which comes before its definition, can call it.
int16_t plat_haptic_level(int32_t magnitude);

// While recording is nonzero, every call below is logged into calls instead of reaching SDL.
// recorded_ids hands out effect ids counting from 0 since the last open.
int recording;
std::vector<sPlatHapticCall> calls;
int recorded_ids;
// The open device and the joystick it was opened from. Both stay open together until
// plat_haptic_close.
SDL_Haptic *haptic;
SDL_Joystick *joystick;

// Clamps to 10000 and scales to 0..32767: 10000 gives 32767, and 5000 gives 16383.
uint16_t unsigned_level(uint32_t v) {
  return static_cast<uint16_t>((v > 10000 ? 10000 : v) * 32767u / 10000u);
}
// The same clamp onto the full 0..65535 range: 5000 gives 32767.
uint16_t saturation(uint32_t v) { return static_cast<uint16_t>((v > 10000 ? 10000 : v) * 65535u / 10000u); }
// Converts microseconds to milliseconds, so 250000 gives 250. The infinite marker maps to SDL's
// own.
uint32_t ms(uint32_t us) { return us == PLAT_HAPTIC_INFINITE ? SDL_HAPTIC_INFINITY : us / 1000; }
// Envelope and period fields are 16-bit, so anything past 65535 ms is capped there.
uint16_t ms16(uint32_t us) {
  uint32_t m = us / 1000;
  return static_cast<uint16_t>(m > 65535 ? 65535 : m);
}

SDL_HapticEffect to_sdl(const sPlatHapticEffect &e) {
  SDL_HapticEffect s{};
  SDL_HapticDirection dir{};
  // Only the first polar angle is taken from the effect.
  dir.type = SDL_HAPTIC_POLAR;
  dir.dir[0] = e.direction[0];
  switch (e.kind) {
    case PLAT_HAPTIC_CONSTANT:
      s.type = SDL_HAPTIC_CONSTANT;
      s.constant.direction = dir;
      s.constant.length = ms(e.duration_us);
      s.constant.level = plat_haptic_level(e.magnitude);
      if (e.has_envelope) {
        s.constant.attack_length = ms16(e.attack_us);
        s.constant.attack_level = unsigned_level(e.attack_level);
        s.constant.fade_length = ms16(e.fade_us);
        s.constant.fade_level = unsigned_level(e.fade_level);
      }
      break;
    case PLAT_HAPTIC_SAWTOOTH_UP:
    case PLAT_HAPTIC_SQUARE:
      // A square wave is sent as SDL's sine type, and sawtooth-up maps to its own type.
      s.type = e.kind == PLAT_HAPTIC_SQUARE ? SDL_HAPTIC_SINE : SDL_HAPTIC_SAWTOOTHUP;
      s.periodic.type = s.type;
      s.periodic.direction = dir;
      s.periodic.length = ms(e.duration_us);
      s.periodic.period = ms16(e.period_us);
      s.periodic.magnitude = plat_haptic_level(e.magnitude);
      s.periodic.offset = plat_haptic_level(e.offset);
      // Keeps the phase below 36000, so 40000 becomes 4000.
      s.periodic.phase = static_cast<uint16_t>(e.phase % 36000);
      if (e.has_envelope) {
        s.periodic.attack_length = ms16(e.attack_us);
        s.periodic.attack_level = unsigned_level(e.attack_level);
        s.periodic.fade_length = ms16(e.fade_us);
        s.periodic.fade_level = unsigned_level(e.fade_level);
      }
      break;
    default:
      // Any kind not handled above becomes friction unless it is a spring.
      s.type = e.kind == PLAT_HAPTIC_SPRING ? SDL_HAPTIC_SPRING : SDL_HAPTIC_FRICTION;
      s.condition.type = s.type;
      s.condition.direction = dir;
      s.condition.length = ms(e.duration_us);
      // Both axes of the condition get the same values.
      for (int a = 0; a < 2; a++) {
        s.condition.right_sat[a] = saturation(e.positive_saturation);
        s.condition.left_sat[a] = saturation(e.negative_saturation);
        s.condition.right_coeff[a] = plat_haptic_level(e.positive_coefficient);
        s.condition.left_coeff[a] = plat_haptic_level(e.negative_coefficient);
        // A negative dead band counts as 0.
        s.condition.deadband[a] = saturation(e.dead_band < 0 ? 0u : static_cast<uint32_t>(e.dead_band));
        s.condition.center[a] = plat_haptic_level(e.centre);
      }
      break;
  }
  return s;
}

// The effect is copied into the record by value, so the caller's struct may change afterwards. A
// null effect leaves the record's effect zeroed.
void record(int32_t op, int id, const sPlatHapticEffect *e, uint32_t iterations) {
  sPlatHapticCall c{};
  c.op = op;
  c.id = id;
  if (e) c.effect = *e;
  c.iterations = iterations;
  calls.push_back(c);
}

// The SDL form of an effect's numbers: a 0..10000 magnitude as SDL's signed 16-bit level.
int16_t plat_haptic_level(int32_t magnitude) {
  // Clamped to ±10000 first. Integer division truncates toward zero, so -5000 gives -16383.
  if (magnitude > 10000) magnitude = 10000;
  if (magnitude < -10000) magnitude = -10000;
  return static_cast<int16_t>(magnitude * 32767 / 10000);
}

}  // namespace

int plat_haptic_open() {
  // Recording needs no device and restarts the recorded ids at 0.
  if (recording) {
    recorded_ids = 0;
    return 1;
  }
  if (haptic) return 1;
  if (SDL_InitSubSystem(SDL_INIT_JOYSTICK | SDL_INIT_HAPTIC) != 0) return 0;
  // The first joystick that both reports haptics and opens as a haptic device is kept. Every other
  // joystick is closed again.
  for (int i = 0; i < SDL_NumJoysticks(); i++) {
    SDL_Joystick *j = SDL_JoystickOpen(i);
    if (!j) continue;
    if (SDL_JoystickIsHaptic(j) == 1) {
      haptic = SDL_HapticOpenFromJoystick(j);
      if (haptic) {
        joystick = j;
        // Autocentre is turned off and gain set to 100 only where the device's query reports
        // support for them.
        if (SDL_HapticQuery(haptic) & SDL_HAPTIC_AUTOCENTER) SDL_HapticSetAutocenter(haptic, 0);
        if (SDL_HapticQuery(haptic) & SDL_HAPTIC_GAIN) SDL_HapticSetGain(haptic, 100);
        return 1;
      }
    }
    SDL_JoystickClose(j);
  }
  // With no usable device, the subsystems started above are shut down again and 0 is returned.
  SDL_QuitSubSystem(SDL_INIT_JOYSTICK | SDL_INIT_HAPTIC);
  return 0;
}

void plat_haptic_close() {
  // Does nothing while recording, so a device opened before recording began stays open.
  if (recording || !haptic) return;
  SDL_HapticClose(haptic);
  SDL_JoystickClose(joystick);
  haptic = nullptr;
  joystick = nullptr;
  SDL_QuitSubSystem(SDL_INIT_JOYSTICK | SDL_INIT_HAPTIC);
}

int plat_haptic_create(const sPlatHapticEffect *e) {
  if (!e) return -1;
  if (recording) {
    record(PLAT_HAPTIC_OP_CREATE, recorded_ids, e, 0);
    // Recorded ids count up from 0, with no device behind them.
    return recorded_ids++;
  }
  if (!haptic) return -1;
  SDL_HapticEffect s = to_sdl(*e);
  // Returns SDL's effect id, which is negative when the effect could not be created.
  return SDL_HapticNewEffect(haptic, &s);
}

int plat_haptic_update(int id, const sPlatHapticEffect *e) {
  if (!e || id < 0) return 0;
  if (recording) {
    record(PLAT_HAPTIC_OP_UPDATE, id, e, 0);
    return 1;
  }
  if (!haptic) return 0;
  SDL_HapticEffect s = to_sdl(*e);
  return SDL_HapticUpdateEffect(haptic, id, &s) == 0;
}

int plat_haptic_start(int id, uint32_t iterations) {
  if (id < 0) return 0;
  if (recording) {
    record(PLAT_HAPTIC_OP_START, id, nullptr, iterations);
    return 1;
  }
  return haptic && SDL_HapticRunEffect(haptic, id, iterations) == 0;
}

void plat_haptic_stop_all() {
  if (recording) {
    record(PLAT_HAPTIC_OP_STOP_ALL, -1, nullptr, 0);
    return;
  }
  if (haptic) SDL_HapticStopAll(haptic);
}

void plat_haptic_destroy(int id) {
  if (id < 0) return;
  if (recording) {
    record(PLAT_HAPTIC_OP_DESTROY, id, nullptr, 0);
    return;
  }
  if (haptic) SDL_HapticDestroyEffect(haptic, id);
}

// Clears the log both when recording is turned on and when it is turned off, but leaves
// recorded_ids to be reset by plat_haptic_open.
void plat_haptic_set_recording(int on) {
  recording = on;
  calls.clear();
}
int plat_haptic_calls() { return static_cast<int>(calls.size()); }
const sPlatHapticCall *plat_haptic_call(int index) {
  // The pointer points into the vector, so it stays valid only until the next recorded call or
  // clear. An index out of range gives null.
  return index >= 0 && index < static_cast<int>(calls.size()) ? &calls[static_cast<size_t>(index)] : nullptr;
}
void plat_haptic_clear_calls() { calls.clear(); }
