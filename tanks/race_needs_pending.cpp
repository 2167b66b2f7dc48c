// PENDING(weapons): crates, mines and the pick-up sparkle load and reset their course data here;
// until then there are none, so nothing is loaded.
#include "tanks/race_needs.h"

void load_powerup_shapes() {}
void powerup_reset_lap_group() {}
void powerup_reset_list() {}
void powerup_list_clear() {}
void clear_mines_list() {}
void pickup_fx_reset() {}
