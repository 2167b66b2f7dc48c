// What course loading and the race frame call of the track objects before their own headers
// exist; the owner's headers replace these declarations.
#pragma once
#include <cstdint>

#include "core/base/list.h"

// Obstacle grid and lists (course load and unload).
void obstacle_grid_init();
void obstacle_grid_free();
void obstacle_list_init();   // the host's list of obstacles a network game sends
void obstacle_list_clear();  // every Obstacle forgotten (course unload)
// Per-course preparations of the classes.
void fall_load_sign_shape(const char *name);  // the sign that Fall objects stand up
void fall_list_clear();
void bounce_load_umbrella();  // course index 4
void beacon_clear_state();    // the swamp beacon's two state bytes
void beacon_init();
void bckgrdob_reset();  // the BckgrdOb list and sprites of a new course
void bckgrdob_list_clear();
void crush_list_clear();
void smoker_load_glow();
void crush_load_glow();
void mover_load_glow();
// The lightning storm and scorch marks.
void storm_restore_sky();
void scorch_init();
void storm_update();
