// SDL's own audio mixing (SDL_MixAudioFormat) adding 16-bit stereo buffers: the reference the
// mixer benchmark compares against. Benchmarks only; SDL stays inside platform/.
#pragma once
#include <cstdint>

// Adds count buffers of frames 16-bit stereo frames each into out, at full volume, one
// SDL_MixAudioFormat call per buffer.
void plat_mix_reference(int16_t *out, const int16_t *const *buffers, int count, int frames);
