// Force feedback on the first force-feedback joystick: jolts, shakes and bumps when the player's
// tank is hit or hits something, a stick that resists by the ground under the tank, and a
// centring spring. Eight effects are made once at start-up and re-parameterised and started by
// the play routines, which do nothing without a device, when switched off, or in a demo race.
#pragma once
#include <cstdint>

#include "platform/plat_haptic.h"

// The effects, in the order they are made.
enum : int {
  FEEDBACK_BUMP_LIGHT,
  FEEDBACK_BUMP_MEDIUM,
  FEEDBACK_BUMP_HEAVY,
  FEEDBACK_SAWTOOTH,
  FEEDBACK_FRICTION,
  FEEDBACK_SPRING,
  FEEDBACK_SHAKE,
  FEEDBACK_IMPACT,
  FEEDBACK_EFFECTS
};

// One effect: its parameters as last sent, and its id (-1 when missing).
struct sFeedbackEffect {
  sPlatHapticEffect params;
  int id;
};

// ---- feedback state ---------------------------------------------------------------------------
extern sFeedbackEffect feedback_effect_set[FEEDBACK_EFFECTS];
extern int feedback_enabled;  // set by feedback_init and feedback_enable, cleared by feedback_disable

// Finds the device, makes the effects and enables feedback (start-up).
void feedback_init();
// Releases the effects and the device (tidy-up).
void feedback_shutdown();
// 1 while a device is held.
int feedback_present();
// Takes the device again and restarts friction and spring; 1, or 0 without a device.
int feedback_reacquire();
void feedback_enable();
void feedback_disable();
// A collision's jolt.
void feedback_impact(int32_t strength);
// A hit's shake by kind; heavy for the strongest.
void feedback_shake(int32_t kind, int32_t heavy);
// The friction of the ground under the player's tank.
void feedback_surface();
// Starts the sawtooth (mines).
void feedback_sawtooth();
// A bump from the turret's direction by kind.
void feedback_bump(int32_t kind);
// A 16-bit angle as the negated direction in hundredths of a degree, never 0.
int32_t feedback_angle(int32_t angle);
int32_t feedback_angle_hundredths(int32_t angle);
