// Audio device: one SDL_mixer device at 22050 Hz, 16-bit stereo, shared by CD audio, the movie
// sound and the sound stage, each of which counts itself in and out. Our own mixing (the
// sound stage's channels and the movie stream) runs in the device's post-mix step. Without a
// device the game runs silent; tests switch to offline mode and render the mix into a buffer.
#pragma once
#include <cstdint>

constexpr int PLAT_AUDIO_RATE = 22050;  // output frames per second

// Counts a user in and opens the device for the first; 1 when a device (or offline mode) is
// there, 0 when none opened (the user is not counted then).
int plat_audio_open();
// Counts a user out; the last one closes the device.
void plat_audio_close();
// 1 while a real device is open (music can play).
int plat_audio_device_open();
// Users counted in.
int plat_audio_users();

// Tests: with offline on, plat_audio_open opens no device and succeeds; nothing is mixed
// unless plat_audio_render asks for it.
void plat_audio_set_offline(int on);
// Offline: mixes frames of output (interleaved stereo) from silence through the post-mix step.
void plat_audio_render(int16_t *out, int frames);

// Test scripts with a fixed frame step: with clocked on, the stage's channels advance only by
// plat_audio_advance (the game time that passed), so whether a sound has ended follows the game
// clock and one script gives one game; the device plays what was mixed that way.
void plat_audio_set_clocked(int on);
// Clocked: mixes the channels for ms of game time (nothing otherwise).
void plat_audio_advance(uint32_t ms);

// Movie stream: interleaved stereo frames at the output rate, played in order after the
// stage's channels. Pushing more than the stream holds keeps the newest frames.
void plat_audio_stream_push(const int16_t *stereo, int frames);
void plat_audio_stream_clear();
// Frames waiting in the stream.
int plat_audio_stream_queued();
