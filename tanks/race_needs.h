// What course loading calls of the weapons before their own header has these entry points; the
// owner's header replaces these declarations.
#pragma once

void load_powerup_shapes();      // the crate shapes
void powerup_reset_lap_group();  // the lap group of the crates
void powerup_reset_list();       // the host's crate list of a network game
void powerup_list_clear();       // every Powerup forgotten (course unload)
void project_load_textures();    // shell textures
void load_shield_shape();
void clear_mines_list();
void clear_ufo_waypoints();  // the set-down waypoints of the last course's Ufos forgotten
void pickup_fx_reset();   // the pick-up sparkle's course reset and sprites
void debris_reset();      // the track debris' course reset
void explosions_reset();  // the explosions' course reset and sprites
