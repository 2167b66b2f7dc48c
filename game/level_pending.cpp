// PENDING(course loading): courses load with the race issue; until then load_level loads
// nothing and no course is ever loaded.
#include "game/level.h"

int level_loaded = 0;
int race_paused = 0;
unsigned race_saved_effects_volume = 0xFFFF;
int music_track = 0;

void load_level(const char *) {}
