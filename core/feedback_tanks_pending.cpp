#include "core/feedback_effects.h"

// PENDING(media): the force-feedback effects on the player's joystick; until then nothing is
// felt.
void feedback_impact(int32_t) {}
void feedback_shake(int32_t, int32_t) {}
void feedback_surface() {}
void feedback_bump(int32_t) {}
