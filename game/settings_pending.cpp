// PENDING(settings): tanksave.dat arrives with the race-end issue; until then nothing is written.
#include "game/settings.h"

int save_settings() { return -1; }
