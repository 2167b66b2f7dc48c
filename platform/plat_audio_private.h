// Private to platform/: the lock the game thread and the audio thread share, and the mixer's
// entry that the post-mix step calls.
#pragma once
#include <mutex>

// Held by the audio thread while it mixes and by every call that changes mixer state.
std::mutex &plat_audio_lock();
// Adds frames of the sound stage's channels into accum (interleaved stereo floats in 16-bit
// sample units). Called with the lock held.
void plat_mixer_mix(float *accum, int frames);
