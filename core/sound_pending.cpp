// PENDING(sound): the sound stage and layer arrive with the sound issue; until then there is no
// mixer: nothing plays and the volumes are only stored.
#include "core/sound.h"

static sVolumeSettings sound_volume_settings = {0, 0xFFFF, 0xFFFF};

int sound_init() { return 0; }
void sound_shutdown() {}
sVolumeSettings *sound_volumes() { return &sound_volume_settings; }
void sound_apply_volumes() {}
void sound_stop_all() {}
