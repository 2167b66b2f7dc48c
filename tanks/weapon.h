// Weapons that tanks use and that use tanks: shells, mines, the shield, the Ufo, explosions,
// sparks and debris, and the pick-up sparkle. The tank code calls these; so do the track objects
// (Mover and BckgrdOb call spawn_explosion and spawn_ufo).
#pragma once
#include <cstdint>

#include "core/base/list.h"
#include "core/fix.h"

struct sTank;
struct sShellHit;
struct sTrackCorner;

// ---- weapons state --------------------------------------------------------------------------------
extern sList *ufo_waypoints;  // current waypoints of the tanks the Ufos hold

// Creates and launches a shell of the kind from the tank's gun.
uint32_t fire_shell(uint32_t tank, int kind);  // the shell, 0 none
// Lays a mine under the tank (multi 1: a row of three).
void drop_mine(uint32_t tank, int multi, int electro);
// Raises the tank's shield; grows, holds and shrinks it each tick; draws it.
void raise_shield(uint32_t tank);
void update_shield(sTank *tank);
void draw_shield(sTank *tank);
// Creates a Ufo above the victim (to carry it to the point when one is given); its id, or 0.
uint32_t spawn_ufo(uint32_t victim, const sVector *point);
// The Ufo starts its grab again.
void ufo_regrab(uint32_t ufo);
// An explosion of the kind at the position, with the hit record or null.
void spawn_explosion(const sVector *position, const sShellHit *hit, int kind);
// A burst of sparks at the track corner.
void emit_sparks(sTank *tank, const sTrackCorner *corner, int kind);
// Per-frame step of the tank's debris bursts.
void debris_bursts_step(sTank *tank);
// The pick-up sparkle that follows a tank: its step, its creation frame, and freeing its slots.
void pickup_fx_tick(sTank *tank);
void pickup_fx_create(sTank *tank);
void stop_pickup_fx(sTank *tank);
// Moves the sparkle slots that follow one tank to another (the takeover tank).
void pickup_fx_move(sTank *from, sTank *to);
// Puts a power-up crate back at its start place.
void powerup_respawn(uint32_t id);
