// PENDING(media): sounds, CD tracks, movies and force feedback arrive with the media layer;
// until then nothing plays (sound_play gives 0), no CD track is found, every movie fails to
// open (its end hook runs at once) and no force-feedback device is present.
#include "core/frontend_needs.h"

int sound_play(const sSoundDesc *) { return 0; }
void sound_stop(int) {}
sSoundDesc *sound_get_desc(int) { return nullptr; }
int cd_track_count = 0;
int movie_play(const char *) { return 0; }
int32_t feedback_option = 1;
int feedback_present() { return 0; }
void feedback_enable() {}
void feedback_disable() {}
