// Placeholders of the weapons until their own code arrives.
#include "tanks/weapon.h"


// PENDING(weapons): lays a mine (a row of three with multi); until then nothing is laid.
void drop_mine(uint32_t, int, int) {}
// PENDING(weapons): the pick-up sparkle step; until then nothing.
void pickup_fx_tick(sTank *) {}
// PENDING(weapons): creates the sparkle particles in a slot's start frame; until then nothing.
void pickup_fx_create(sTank *) {}
// PENDING(weapons): frees the sparkle slots that follow the tank; until then nothing.
void stop_pickup_fx(sTank *) {}
// PENDING(weapons): hands the sparkle slots of one tank to another; until then nothing.
void pickup_fx_move(sTank *, sTank *) {}
// PENDING(weapons): puts a crate back at its start place; until then nothing.
void powerup_respawn(uint32_t) {}
