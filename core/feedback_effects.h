// Force-feedback effects that the game plays on a player's joystick: a jolt by shell kind, an
// impact, the rumble of the ground surface under the tank, and the bump of a fired weapon.
#pragma once
#include <cstdint>

struct sTank;

// A jolt (shell kind or blast 1; strength 0 for the default).
void feedback_shake(int kind, int strength);
// An impact of the given strength.
void feedback_impact(int strength);
// The rumble of the surface under the player's tank.
void feedback_surface(const sTank *tank);
// The kick of a fired weapon (POWERUP_* kind).
void feedback_bump(int weapon);
