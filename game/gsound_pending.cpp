// PENDING(game sounds): the samples and the tanks' sounds arrive with the sound layer's sample
// functions and the tank record; until then nothing is loaded or played (every play id is 0).
#include "game/gsound.h"
#include "core/sound.h"

sSoundSample *game_sounds[GSND_COUNT];
sList *course_sound_list;
sList *fe_sound_list;
int sound_set_loaded;
sFFRoot *sound_root;

void gsound_init() {}
sSoundSample *gsound_load(const char *, int) { return nullptr; }
void gsound_free_list(int) {}
void gsound_free_all() {}
void gsound_load_effects() {}
void gsound_load_engine(const char *) {}
void gsound_load_clunk() {}
int gsound_play_weapon(uint32_t, const sVector *, int) { return 0; }
int gsound_play_pickup(uint32_t) { return 0; }
int gsound_play_explosion(const sVector *) { return 0; }
int gsound_play_thunder() { return 0; }
int gsound_play_splash(uint32_t) { return 0; }
int gsound_countdown_beep(int) { return 0; }
void gsound_step() { sound_update(); }
void tank_sound_update(uint32_t) {}
void gsound_stop_shield(uint32_t) {}
void gsound_stop_tank_loops(uint32_t) {}

uint32_t approx_length(const sVector *v) {
  uint32_t a = static_cast<uint32_t>(v->x < 0 ? -static_cast<int64_t>(v->x) : v->x);
  uint32_t b = static_cast<uint32_t>(v->y < 0 ? -static_cast<int64_t>(v->y) : v->y);
  uint32_t c = static_cast<uint32_t>(v->z < 0 ? -static_cast<int64_t>(v->z) : v->z);
  if (a >= b && a >= c) return a + (b >> 2) + (c >> 2);
  if (b >= c) return b + (a >> 2) + (c >> 2);
  return c + (a >> 2) + (b >> 2);
}
