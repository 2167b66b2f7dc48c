// Placeholders of the track objects, the pause menu and the HUD that the tank code calls.
#include "tanks/tank_needs.h"

// PENDING(objects): sweeps the segment through the obstacle grid; until then nothing is hit.
uint32_t obstacle_grid_collide(uint32_t, const sVector *, const sVector *, sVector *, sVector *) { return 0; }
// PENDING(objects): the obstacle's ":min_act_speed"; until then 0 (always a hit).
int32_t obstacle_min_act_speed(uint32_t) { return 0; }
// PENDING(objects): a Fall object with a shatter effect and fall flags; until then none is.
int obstacle_is_soft_fall(uint32_t) { return 0; }
// PENDING(objects): sweeps the segment into the Crush objects; until then none is met.
uint32_t crush_segment_hit(const sVector *, const sVector *) { return 0; }
// PENDING(objects): the Crush object's height under the point; until then 0.
int32_t crush_height_at(uint32_t, const sVector *) { return 0; }
// PENDING(objects): stands a Fall object up again; until then nothing.
void fall_reset(uint32_t) {}
// PENDING(objects): the swamp beacon's step and drawing; until then nothing.
void beacon_update(sTank *) {}
void beacon_draw(sTank *) {}
// PENDING(objects): the wet-road reflections of the tank's lights; until then none.
void wet_reflections_draw(sTank *) {}
void wet_reflections_free(sTank *) {}
// PENDING(objects): stops the lightning storm; until then there is none to stop.
void storm_reset() {}
int storm_on = 0;
sList *fall_list = nullptr;
