// PENDING(settings): tanksave.dat arrives with the race-end issue; until then nothing is written.
#include "game/settings.h"

void save_settings() {}
