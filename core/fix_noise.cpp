// Fixed-point maths: the noise table filled from the game's random sequence.
#include "core/clock.h"
#include "core/fix.h"

void fix_noise_init() {
  for (uint16_t &n : fix_noise) n = static_cast<uint16_t>(game_random16());
}
