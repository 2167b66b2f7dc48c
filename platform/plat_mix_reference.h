// SDL's own audio conversion and mixing doing the work the game's mixer does: the reference the
// mixer benchmark compares against. Benchmarks only; SDL stays inside platform/.
#pragma once
#include <cstdint>

struct sPlatMixReference;

// count looping 16-bit stereo waves; wave k holds frames[k] frames played at rates[k] Hz (each
// resampled to out_rate through an SDL_AudioStream of its own) and mixed at volumes[k] (0..128,
// SDL's scale). Null when SDL refuses.
sPlatMixReference *plat_mix_reference_create(const int16_t *const *waves, const int *frames, const int *rates,
                                             const int *volumes, int count, int out_rate);
// Mixes the next frames frames of every wave into out (cleared first), one SDL_MixAudioFormat call
// per wave.
void plat_mix_reference_render(sPlatMixReference *ref, int16_t *out, int frames);
void plat_mix_reference_release(sPlatMixReference *ref);
