// Placeholders of the weapons until their own code arrives.
#include "tanks/weapon.h"

// PENDING(weapons): the Ufo class creates this list and keeps the held tanks' waypoints in it;
// until then no tank is held, so the list stays null (readers treat null as empty).
sList *ufo_waypoints = nullptr;

// PENDING(weapons): creates a Shell at the gun and launches it; until then nothing is fired.
void fire_shell(uint32_t, int) {}
// PENDING(weapons): lays a mine (a row of three with multi); until then nothing is laid.
void drop_mine(uint32_t, int, int) {}
// PENDING(weapons): raises the shield; until then no shield comes up.
void raise_shield(uint32_t) {}
// PENDING(weapons): grows, holds and shrinks the shield; until then nothing changes.
void update_shield(sTank *) {}
// PENDING(weapons): draws the shield mesh; until then nothing is drawn.
void draw_shield(sTank *) {}
// PENDING(weapons): creates a Ufo above the tank; until then none (0).
uint32_t spawn_ufo(uint32_t, int) { return 0; }
// PENDING(weapons): restarts the Ufo's grab; until then nothing.
void ufo_regrab(uint32_t) {}
// PENDING(weapons): creates an Explode object; until then no explosion appears.
void spawn_explosion(const sVector *, const sShellHit *, int) {}
// PENDING(weapons): starts a spark burst at the corner; until then none.
void emit_sparks(sTank *, const sTrackCorner *, int) {}
// PENDING(weapons): advances the tank's debris bursts; until then nothing.
void debris_bursts_step(sTank *) {}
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
