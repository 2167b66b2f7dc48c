// Force-feedback effects that the game plays on a player's joystick: a collision's jolt, a hit's
// shake by kind, the friction of the ground under the player's tank, a weapon's bump.
#pragma once
#include <cstdint>

// A collision's jolt.
void feedback_impact(int32_t strength);
// A hit's shake by kind; heavy for the strongest.
void feedback_shake(int32_t kind, int32_t heavy);
// The friction of the ground under the player's tank (read through feedback_tank_read).
void feedback_surface();
// A bump from the turret's direction by kind.
void feedback_bump(int32_t kind);
