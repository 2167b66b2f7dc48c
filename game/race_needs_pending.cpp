// PENDING(objects): the track objects (obstacle grid, Fall signs, Bounce umbrellas, the swamp
// beacon, BckgrdOb, Crush, Smoker and Mover glows, the storm and scorch marks) prepare and free
// their course data here; until then there are none, so nothing is prepared or freed.
#include "game/race_needs.h"

void obstacle_grid_init() {}
void obstacle_grid_free() {}
void obstacle_list_init() {}
void obstacle_list_clear() {}
void fall_load_sign_shape(const char *) {}
void fall_list_clear() {}
void bounce_load_umbrella() {}
void beacon_clear_state() {}
void beacon_init() {}
void bckgrdob_reset() {}
void bckgrdob_list_clear() {}
void crush_list_clear() {}
void smoker_load_glow() {}
void crush_load_glow() {}
void mover_load_glow() {}
void storm_restore_sky() {}
void scorch_init() {}
void storm_update() {}
