// Force feedback (see feedback.h).
#include "core/feedback.h"

#include "core/clock.h"
#include "game/options.h"
#include "game/session.h"
#include "tanks/feedback_tank.h"
#include "tanks/surface_kinds.h"

// ---- feedback state ---------------------------------------------------------------------------
sFeedbackEffect feedback_effect_set[FEEDBACK_EFFECTS];  // the eight effects
int feedback_enabled;                                   // effects may play

namespace {

int device;                   // a device is held
int acquired;                 // the device is acquired
int32_t last_impact;          // strength of the last impact
// Mirrors the attack level that create_effects gives the shake, so feedback_shake does not re-send
// an envelope identical to the one already uploaded.
uint32_t last_attack = 6000;  // the shake's attack level
// Starts as the track surface, so feedback_surface sends nothing while the tank stays on track and
// reacts at the first change.
int32_t last_surface = SURFACE_TRACK;
int32_t last_bump_angle;

constexpr uint32_t INFINITE = PLAT_HAPTIC_INFINITE;

// Every effect starts at full gain (10000) with no trigger button, and all other fields zeroed.
sPlatHapticEffect base(int32_t kind, uint32_t duration_us) {
  sPlatHapticEffect e{};
  e.kind = kind;
  e.duration_us = duration_us;
  e.gain = 10000;
  e.trigger_button = -1;
  return e;
}

sPlatHapticEffect constant(int32_t magnitude) {
  sPlatHapticEffect e = base(PLAT_HAPTIC_CONSTANT, 100000);
  e.magnitude = magnitude;
  return e;
}

sPlatHapticEffect periodic(int32_t kind, uint32_t duration_us, int32_t magnitude, uint32_t period_us) {
  sPlatHapticEffect e = base(kind, duration_us);
  e.magnitude = magnitude;
  e.period_us = period_us;
  return e;
}

// Condition effects run until stopped. The coefficients are mirrored so that the resistance is the
// same in both directions.
sPlatHapticEffect condition(int32_t kind, int32_t coefficient, uint32_t saturation) {
  sPlatHapticEffect e = base(kind, INFINITE);
  e.positive_coefficient = coefficient;
  e.negative_coefficient = -coefficient;
  e.positive_saturation = e.negative_saturation = saturation;
  return e;
}

// Rises from the attack level over attack_us to the magnitude, then fades to 0 over fade_us.
sPlatHapticEffect envelope(sPlatHapticEffect e, uint32_t attack, uint32_t attack_us, uint32_t fade_us) {
  e.has_envelope = 1;
  e.attack_level = attack;
  e.attack_us = attack_us;
  e.fade_level = 0;
  e.fade_us = fade_us;
  return e;
}

void create_effects() {
  // Must follow the enum's order, since the loop stores made[i] into slot i. The bumps are three
  // constant forces (3000, 5000, 7000).
  const sPlatHapticEffect made[FEEDBACK_EFFECTS] = {
      constant(3000),
      constant(5000),
      constant(7000),
      periodic(PLAT_HAPTIC_SAWTOOTH_UP, 750000, 5000, 250000),
      condition(PLAT_HAPTIC_FRICTION, 1000, 10000),
      condition(PLAT_HAPTIC_SPRING, 7500, 4000),
      envelope(periodic(PLAT_HAPTIC_SQUARE, 250000, 2500, 40000), 6000, 100000, 110000),
      envelope(periodic(PLAT_HAPTIC_SQUARE, 100000, 0, 40000), 6000, 50000, 0),
  };
  for (int i = 0; i < FEEDBACK_EFFECTS; i++) {
    feedback_effect_set[i].params = made[i];
    feedback_effect_set[i].id = plat_haptic_create(&made[i]);
    // Only friction and spring run from creation, because they never end. The others are started
    // on demand. A failed creation leaves an id below 0.
    if ((i == FEEDBACK_FRICTION || i == FEEDBACK_SPRING) && feedback_effect_set[i].id >= 0)
      plat_haptic_start(feedback_effect_set[i].id, 1);
  }
}

// Demo races play no feedback, even with a device.
bool blocked() { return !feedback_enabled || demo_mode; }

sFeedbackEffect *effect(int which) {
  sFeedbackEffect *e = &feedback_effect_set[which];
  // Null for an effect whose creation failed, so every play routine quietly skips it.
  return e->id >= 0 ? e : nullptr;
}

// Uploads changed parameters only. start must follow for the effect to play.
void send(sFeedbackEffect *e) { plat_haptic_update(e->id, &e->params); }
void start(const sFeedbackEffect *e) { plat_haptic_start(e->id, 1); }

// The player's tank, when there is one.
bool player_tank(sFeedbackTank *t) { return player_tanks[0] != 0 && feedback_tank_read(player_tanks[0], t); }

}  // namespace

void feedback_init() {
  // The cached last values are reset before the device is opened, so after a restart the first
  // calls re-send their parameters.
  for (auto &e : feedback_effect_set) e.id = -1;
  last_impact = 0;
  last_attack = 6000;
  last_surface = SURFACE_TRACK;
  last_bump_angle = 0;
  // Without a device, feedback_enabled is left as it was and no effects exist.
  if (!plat_haptic_open()) return;
  device = 1;
  acquired = 1;
  create_effects();
  feedback_enabled = 1;
}

void feedback_shutdown() {
  for (auto &e : feedback_effect_set) {
    plat_haptic_destroy(e.id);
    e.id = -1;
  }
  if (device) {
    plat_haptic_stop_all();
    plat_haptic_close();
  }
  // After this, feedback_present returns 0, and feedback_reacquire and feedback_enable do nothing.
  device = acquired = 0;
  feedback_enabled = 0;
}

int feedback_present() { return device; }

int feedback_reacquire() {
  if (!device) return 0;
  acquired = 1;
  // Restarts the endless effects, because feedback_disable's stop_all stops friction and spring
  // too.
  if (sFeedbackEffect *f = effect(FEEDBACK_FRICTION)) start(f);
  if (sFeedbackEffect *s = effect(FEEDBACK_SPRING)) start(s);
  return 1;
}

void feedback_enable() {
  if (feedback_reacquire()) feedback_enabled = 1;
}

void feedback_disable() {
  if (device) {
    plat_haptic_stop_all();
    acquired = 0;
  }
  feedback_enabled = 0;
}

void feedback_impact(int32_t strength) {
  sFeedbackEffect *e = effect(FEEDBACK_IMPACT);
  if (blocked() || !e || !device) return;
  // Parameters are re-sent only when the strength changes. The magnitude is strength x 5 clamped
  // to 2500..10000: 300 gives 2500, 1000 gives 5000, 3000 gives 10000.
  if (strength != last_impact) {
    last_impact = strength;
    int64_t m = static_cast<int64_t>(strength) * 5;
    e->params.magnitude = static_cast<int32_t>(m < 2500 ? 2500 : m > 10000 ? 10000 : m);
    e->params.offset = 0;
    e->params.phase = 0;
    e->params.period_us = 40000;
    send(e);
  }
  start(e);
}

void feedback_shake(int32_t kind, int32_t heavy) {
  sFeedbackEffect *e = effect(FEEDBACK_SHAKE);
  if (blocked() || !e) return;
  int32_t magnitude = -1;
  uint32_t attack = 0;
  // The parameters are re-sent only when the attack level changes, so the magnitude can carry
  // over. Kind 2 right after kind 1 keeps 10000, because the attack is already 10000. Kinds not
  // listed just restart the effect as it is.
  if (heavy) {
    if ((kind == 0 || kind == 1) && last_attack != 10000) magnitude = 6500, attack = 10000;
  } else if (kind == 1 || kind == 2 || kind == 4) {
    if (last_attack != 10000) magnitude = kind == 1 ? 10000 : 4000, attack = 10000;
  } else if (kind == 0 || kind == 3 || kind == 5) {
    if (last_attack != 6000) magnitude = 2500, attack = 6000;
  }
  if (magnitude >= 0) {
    e->params.magnitude = magnitude;
    e->params.offset = 0;
    e->params.phase = 0;
    e->params.period_us = 40000;
    e->params = envelope(e->params, attack, 100000, 110000);
    send(e);
    last_attack = attack;
  }
  start(e);
}

void feedback_surface() {
  sFeedbackEffect *e = effect(FEEDBACK_FRICTION);
  sFeedbackTank t;
  if (blocked() || !e || !player_tank(&t)) return;
  // Nothing is sent while the two tracks are on different surfaces, or when the surface has not
  // changed. The friction keeps running with its last coefficient.
  if (t.surface_left != t.surface_right || t.surface_left == last_surface) return;
  last_surface = t.surface_left;
  int32_t c;
  switch (t.surface_left) {
    case SURFACE_WATER: c = 4000; break;
    case SURFACE_GRAVEL: c = 350; break;
    // A negative coefficient pushes the stick with its motion rather than against it.
    case SURFACE_CATTLE_GRID: c = -3500; break;
    case SURFACE_SNOW: c = 1000; break;
    case 9: c = 0; break;
    case SURFACE_GRASS:
    case SURFACE_SAND:
    case SURFACE_ICE: c = 500; break;
    default: c = 1000; break;
  }
  e->params.centre = 0;
  e->params.positive_coefficient = e->params.negative_coefficient = c;
  e->params.positive_saturation = e->params.negative_saturation = 10000;
  e->params.dead_band = 0;
  send(e);
}

void feedback_sawtooth() {
  sFeedbackEffect *e = effect(FEEDBACK_SAWTOOTH);
  if (blocked() || !e) return;
  start(e);
}

void feedback_bump(int32_t kind) {
  int which;
  // Kinds outside these lists play no bump.
  switch (kind) {
    case 0:
    case 4:
    case 9:
    case 10: which = FEEDBACK_BUMP_LIGHT; break;
    case 3: which = FEEDBACK_BUMP_MEDIUM; break;
    case 5: which = FEEDBACK_BUMP_HEAVY; break;
    default: return;
  }
  sFeedbackEffect *e = effect(which);
  sFeedbackTank t;
  if (blocked() || !e || !player_tank(&t)) return;
  // The direction is re-sent only when the turret angle has changed since the last bump.
  if (t.turret_angle != last_bump_angle) {
    e->params.direction[0] = feedback_angle(t.turret_angle);
    e->params.direction[1] = 0;
    send(e);
    last_bump_angle = t.turret_angle;
  }
  start(e);
}

int32_t feedback_angle_hundredths(int32_t angle) {
  // Scales 16-bit angle units to hundredths of a degree (the division truncates toward zero), adds
  // a half turn and wraps into 0..35999. Angle 0 gives 18000, 16384 gives 27002, and -16384 gives
  // 8998.
  int64_t v = static_cast<int64_t>(angle) * 100 / 182 + 18000;
  v %= 36000;
  if (v < 0) v += 36000;
  return static_cast<int32_t>(v);
}

int32_t feedback_angle(int32_t angle) {
  int32_t v = feedback_angle_hundredths(angle);
  // Mirrors the value about the half turn. 8998 gives 9002 and 27002 gives 26998, so results fall
  // in 1..35999.
  if (v < 18000) return 18000 - v;
  if (v > 18000) return 54000 - v;
  // The exact half turn would map to 0, so a random bit picks 35999 or 1 instead.
  return (game_random() & 0x10) ? 35999 : 1;
}
