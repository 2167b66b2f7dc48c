// PENDING(objects): the track objects (obstacle grid, Fall signs, Bounce umbrellas, the swamp
// beacon, BckgrdOb, Crush, Smoker and Mover glows, the storm and scorch marks) prepare and free
// their course data here; until then there are none, so nothing is prepared or freed.
#include "game/race_needs.h"

void beacon_clear_state() {}
void beacon_init() {}
void bckgrdob_reset() {}
void bckgrdob_list_clear() {}
void smoker_load_glow() {}
