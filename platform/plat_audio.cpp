// Audio device over SDL_mixer (see plat_audio.h).
#include "platform/plat_audio.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/plat_audio_private.h"

namespace {

int users;        // users counted in
int device_open;  // a real device is open
int offline;      // tests: no device, mixing on demand
int clocked;      // a fixed-step test script drives the mix, not the device
// Never destroyed: the device's thread may still mix while the process exits.
std::vector<float> &accum = *new std::vector<float>;

// Movie stream ring: one second and a half of output.
constexpr int STREAM_FRAMES = PLAT_AUDIO_RATE * 3 / 2;
int16_t stream_ring[STREAM_FRAMES * 2];
int stream_head;  // next frame to play
int stream_count;

// Clocked mode: the channels are mixed as game time passes, into a ring that the device then
// plays; the device's own pace no longer decides when a channel ends.
int16_t clock_ring[STREAM_FRAMES * 2];
int clock_head;
int clock_count;
uint64_t clock_ms;      // game time fed in since clocked mode began
uint64_t clock_frames;  // output frames mixed for it

// Adds up to frames of a ring into a, oldest first; returns how many it had.
int drain(const int16_t *ring, int &head, int &count, float *a, int frames) {
  int n = std::min(frames, count);
  for (int i = 0; i < n; i++) {
    a[2 * i] += ring[2 * head];
    a[2 * i + 1] += ring[2 * head + 1];
    head = (head + 1) % STREAM_FRAMES;
  }
  count -= n;
  return n;
}

// Appends frames to a ring; a full ring drops its oldest frame.
void fill(int16_t *ring, int &head, int &count, const int16_t *stereo, int frames) {
  if (frames > STREAM_FRAMES) {
    stereo += 2 * (frames - STREAM_FRAMES);
    frames = STREAM_FRAMES;
  }
  for (int i = 0; i < frames; i++) {
    if (count == STREAM_FRAMES) {
      head = (head + 1) % STREAM_FRAMES;
      count--;
    }
    int at = (head + count) % STREAM_FRAMES;
    ring[2 * at] = stereo[2 * i];
    ring[2 * at + 1] = stereo[2 * i + 1];
    count++;
  }
}

int16_t clamp16(float v) {
  return static_cast<int16_t>(v > 32767.0f ? 32767 : v < -32768.0f ? -32768 : static_cast<int>(v));
}

void mix_into(int16_t *out, int frames) {
  if (accum.size() < static_cast<size_t>(frames) * 2) accum.resize(static_cast<size_t>(frames) * 2);
  float *a = accum.data();
  for (int i = 0; i < frames * 2; i++) a[i] = out[i];
  if (clocked)
    drain(clock_ring, clock_head, clock_count, a, frames);
  else
    plat_mixer_mix(a, frames);
  drain(stream_ring, stream_head, stream_count, a, frames);
  for (int i = 0; i < frames * 2; i++) out[i] = clamp16(a[i]);
}

void SDLCALL post_mix(void *, Uint8 *stream, int len) {
  std::lock_guard<std::mutex> hold(plat_audio_lock());
  mix_into(reinterpret_cast<int16_t *>(stream), len / 4);
}

}  // namespace

std::mutex &plat_audio_lock() {
  static std::mutex lock;
  return lock;
}

int plat_audio_open() {
  if (users > 0) {
    users++;
    return 1;
  }
  if (!offline) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return 0;
    Mix_Init(MIX_INIT_OGG | MIX_INIT_FLAC | MIX_INIT_MP3);
    // No format changes allowed: SDL converts to the device, we always mix 22050 Hz S16 stereo.
    if (Mix_OpenAudioDevice(PLAT_AUDIO_RATE, AUDIO_S16SYS, 2, 1024, nullptr, 0) != 0) {
      Mix_Quit();
      SDL_QuitSubSystem(SDL_INIT_AUDIO);
      return 0;
    }
    Mix_SetPostMix(post_mix, nullptr);
    device_open = 1;
  }
  users = 1;
  plat_audio_stream_clear();
  return 1;
}

void plat_audio_close() {
  if (users <= 0) return;
  if (--users > 0) return;
  if (device_open) {
    Mix_SetPostMix(nullptr, nullptr);
    Mix_CloseAudio();
    Mix_Quit();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    device_open = 0;
  }
}

int plat_audio_device_open() { return device_open; }
int plat_audio_users() { return users; }

void plat_audio_set_offline(int on) { offline = on; }

void plat_audio_set_clocked(int on) {
  std::lock_guard<std::mutex> hold(plat_audio_lock());
  clocked = on != 0;
  clock_head = clock_count = 0;
  clock_ms = clock_frames = 0;
}

void plat_audio_advance(uint32_t ms) {
  std::lock_guard<std::mutex> hold(plat_audio_lock());
  if (!clocked) return;
  clock_ms += ms;
  const uint64_t due = clock_ms * PLAT_AUDIO_RATE / 1000;
  constexpr int CHUNK = 1024;
  static float mix[CHUNK * 2];
  static int16_t pcm[CHUNK * 2];
  while (clock_frames < due) {
    const int n = static_cast<int>(std::min<uint64_t>(due - clock_frames, CHUNK));
    std::fill(mix, mix + 2 * n, 0.0f);
    plat_mixer_mix(mix, n);
    for (int i = 0; i < 2 * n; i++) pcm[i] = clamp16(mix[i]);
    fill(clock_ring, clock_head, clock_count, pcm, n);
    clock_frames += static_cast<uint64_t>(n);
  }
}

void plat_audio_render(int16_t *out, int frames) {
  if (!out || frames <= 0) return;
  std::memset(out, 0, sizeof(int16_t) * 2 * static_cast<size_t>(frames));
  std::lock_guard<std::mutex> hold(plat_audio_lock());
  mix_into(out, frames);
}

void plat_audio_stream_push(const int16_t *stereo, int frames) {
  if (!stereo || frames <= 0) return;
  std::lock_guard<std::mutex> hold(plat_audio_lock());
  fill(stream_ring, stream_head, stream_count, stereo, frames);
}

void plat_audio_stream_clear() {
  std::lock_guard<std::mutex> hold(plat_audio_lock());
  stream_head = stream_count = 0;
}

int plat_audio_stream_queued() {
  std::lock_guard<std::mutex> hold(plat_audio_lock());
  return stream_count;
}
