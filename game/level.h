// Course loading and unloading, and the race flags the rest of the program reads.
#pragma once
#include <cstdint>

// ---- race state -----------------------------------------------------------------------------
extern int level_loaded;               // 1 while a course is loaded
extern int race_paused;                // not 0 while the pause menu is up
extern unsigned race_saved_effects_volume;  // the effects volume at the moment of pausing
extern int music_track;                // the CD track that is repeated

// Loads a course by name (see the loading steps).
void load_level(const char *name);

// ---- the race's tanks (object ids, 0 = none) --------------------------------------------------
extern uint32_t player_tanks[2];
