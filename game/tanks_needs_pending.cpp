// Placeholders of the track objects, the pause menu and the HUD that the tank code calls.
#include "tanks/tank_needs.h"

// PENDING(objects): the swamp beacon's step and drawing; until then nothing.
void beacon_update(sTank *) {}
void beacon_draw(sTank *) {}
