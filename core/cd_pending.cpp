// PENDING(cd): CD audio over the music folder arrives with the sound issue; until then there is
// no device, cd_open fails and nothing plays.
#include "core/cd.h"

int cd_open() { return 0; }
void cd_close() {}
int cd_stop(int) { return 0; }
int cd_play_track(int) { return 0; }
void cd_set_finished_callback(cd_callback_fn, intptr_t) {}
void cd_update() {}
void cd_notify(uint32_t, uintptr_t, intptr_t) {}
