// SDL_MixAudioFormat as the mixer benchmark's reference (see plat_mix_reference.h).
#include "platform/plat_mix_reference.h"

#include <SDL.h>

void plat_mix_reference(int16_t *out, const int16_t *const *buffers, int count, int frames) {
  const auto bytes = static_cast<Uint32>(frames) * 4;
  for (int k = 0; k < count; k++)
    SDL_MixAudioFormat(reinterpret_cast<Uint8 *>(out), reinterpret_cast<const Uint8 *>(buffers[k]),
                       AUDIO_S16SYS, bytes, SDL_MIX_MAXVOLUME);
}
