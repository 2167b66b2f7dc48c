#include "core/feedback_effects.h"

// PENDING(media): the force-feedback effects on the player's joystick; until then nothing is
// felt.
void feedback_shake(int, int) {}
void feedback_impact(int) {}
void feedback_surface(const sTank *) {}
void feedback_bump(int) {}
