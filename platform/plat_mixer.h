// Sound mixer: the stand-in for the 3-D wave mixer under the sound stage. Eight channels, each
// with a queue of waves, a loop count, a volume, a playback frequency (by resampling) and a
// 3-D source position turned into left/right gains by its direction against the listener's
// right axis. Mixed in the audio device's post-mix step, or on demand in offline mode.
// Calls return a status: 0 success, else a PLAT_MIXER_ERR_ code (plat_mixer_error_text).
#pragma once
#include <cstdint>

#include "platform/plat_wav.h"

constexpr int PLAT_MIXER_CHANNELS = 8;
constexpr int PLAT_MIXER_QUEUE = 8;  // waves a channel holds (playing one included)

enum : int32_t {
  PLAT_MIXER_OK = 0,
  PLAT_MIXER_ERR_HANDLE = 1,   // no such mixer session
  PLAT_MIXER_ERR_CHANNEL = 2,  // channel out of range or not open
  PLAT_MIXER_ERR_WAVE = 3,     // no wave
  PLAT_MIXER_ERR_QUEUE = 4,    // the channel's queue is full
  PLAT_MIXER_ERR_PARAM = 5,    // a bad argument
};

struct sPlatMixer;  // one mixer session

// Play flags.
constexpr uint32_t PLAT_MIXER_PLAY_START = 1;  // flush the channel and start now; 0 queues

struct sPlatMixerPlay {
  sPlatMixer *mixer;
  int32_t channel;
  sPlatWave *wave;
  uint32_t flags;
  int32_t loops;   // further passes: 0 once, -1 endless
  int32_t volume;  // 0..32767
};

// Opens a session with channels (at most 8) at the device rate; null without an audio device.
sPlatMixer *plat_mixer_init(int channels);
// Switches mixing on or off for the session.
int32_t plat_mixer_activate(sPlatMixer *m, int on);
// Opens channel ch, or all channels when all is 1; closing also flushes.
int32_t plat_mixer_open_channel(sPlatMixer *m, int ch, int all);
int32_t plat_mixer_close_channel(sPlatMixer *m, int ch, int all);
// Ends the session (waves stay the caller's to free).
int32_t plat_mixer_close_session(sPlatMixer *m);
// Loads a wave file (plat_wav_load); null when it cannot be read.
sPlatWave *plat_mixer_open_wave(sPlatMixer *m, const char *path);
// Frees a wave, first taking it off every channel.
int32_t plat_mixer_free_wave(sPlatMixer *m, sPlatWave *wave);
// Starts or queues a wave.
int32_t plat_mixer_play(const sPlatMixerPlay *play);
// Playback rate in Hz; -1 plays at the wave's own rate.
int32_t plat_mixer_set_frequency(sPlatMixer *m, int ch, int32_t hz);
// Channel volume 0..32767.
int32_t plat_mixer_set_volume(sPlatMixer *m, int ch, int32_t volume);
// Source position relative to the listener, as (x, z, y): only its direction counts.
int32_t plat_mixer_set_source_position(sPlatMixer *m, int ch, const float xzy[3]);
// Source velocity (kept; no Doppler).
int32_t plat_mixer_set_source_velocity(sPlatMixer *m, int ch, const float xzy[3]);
// Listener front and up vectors, as (x, z, y); the right axis is front x up.
int32_t plat_mixer_set_listener_orientation(sPlatMixer *m, const float front[3], const float up[3]);
// 3-D processing of a channel on (1) or off (0: centred).
int32_t plat_mixer_enable_channel(sPlatMixer *m, int ch, int on3d);
// Stops a channel and empties its queue.
int32_t plat_mixer_flush_channel(sPlatMixer *m, int ch);
// 1 when nothing plays on the channel.
int plat_mixer_is_channel_done(sPlatMixer *m, int ch);
// Option bits under mask (recorded only).
int32_t plat_mixer_set_options(sPlatMixer *m, uint32_t options, uint32_t mask);
// The text of a status into text (n bytes).
void plat_mixer_error_text(int32_t status, char *text, int n);
// The audio device token the movie sound shares (the session itself), null without one.
void *plat_mixer_device(sPlatMixer *m);
