// PENDING(weapons): shells, crates, mines, shields, the pick-up sparkle, debris and explosions
// load and reset their course data here; until then there are no weapons, so nothing is loaded.
#include "tanks/race_needs.h"

void load_powerup_shapes() {}
void powerup_reset_lap_group() {}
void powerup_reset_list() {}
void powerup_list_clear() {}
void project_load_textures() {}
void load_shield_shape() {}
void clear_mines_list() {}
void pickup_fx_reset() {}
void debris_reset() {}
void explosions_reset() {}
