// PENDING(game sounds): arrive with the sound issue; until then nothing is loaded or played.
#include "game/gsound.h"

void gsound_step() {}
void gsound_free_list(int) {}
