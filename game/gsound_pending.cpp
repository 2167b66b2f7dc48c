// PENDING(game sounds): arrive with the sound issue; until then nothing is loaded or played.
#include "game/gsound.h"
#include "core/sound.h"

void gsound_step() { sound_update(); }
void gsound_free_list(int) {}
