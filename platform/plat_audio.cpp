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
// Never destroyed: the device's thread may still mix while the process exits.
std::vector<float> &accum = *new std::vector<float>;

// Movie stream ring: one second and a half of output.
constexpr int STREAM_FRAMES = PLAT_AUDIO_RATE * 3 / 2;
int16_t stream_ring[STREAM_FRAMES * 2];
int stream_head;  // next frame to play
int stream_count;

void mix_into(int16_t *out, int frames) {
  if (accum.size() < static_cast<size_t>(frames) * 2) accum.resize(static_cast<size_t>(frames) * 2);
  float *a = accum.data();
  for (int i = 0; i < frames * 2; i++) a[i] = out[i];
  plat_mixer_mix(a, frames);
  int n = std::min(frames, stream_count);
  for (int i = 0; i < n; i++) {
    a[2 * i] += stream_ring[2 * stream_head];
    a[2 * i + 1] += stream_ring[2 * stream_head + 1];
    stream_head = (stream_head + 1) % STREAM_FRAMES;
  }
  stream_count -= n;
  for (int i = 0; i < frames * 2; i++) {
    float v = a[i];
    out[i] = static_cast<int16_t>(v > 32767.0f ? 32767 : v < -32768.0f ? -32768 : static_cast<int>(v));
  }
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

void plat_audio_render(int16_t *out, int frames) {
  if (!out || frames <= 0) return;
  std::memset(out, 0, sizeof(int16_t) * 2 * static_cast<size_t>(frames));
  std::lock_guard<std::mutex> hold(plat_audio_lock());
  mix_into(out, frames);
}

void plat_audio_stream_push(const int16_t *stereo, int frames) {
  if (!stereo || frames <= 0) return;
  std::lock_guard<std::mutex> hold(plat_audio_lock());
  if (frames > STREAM_FRAMES) {
    stereo += 2 * (frames - STREAM_FRAMES);
    frames = STREAM_FRAMES;
  }
  for (int i = 0; i < frames; i++) {
    if (stream_count == STREAM_FRAMES) {  // full: drop the oldest frame
      stream_head = (stream_head + 1) % STREAM_FRAMES;
      stream_count--;
    }
    int at = (stream_head + stream_count) % STREAM_FRAMES;
    stream_ring[2 * at] = stereo[2 * i];
    stream_ring[2 * at + 1] = stereo[2 * i + 1];
    stream_count++;
  }
}

void plat_audio_stream_clear() {
  std::lock_guard<std::mutex> hold(plat_audio_lock());
  stream_head = stream_count = 0;
}

int plat_audio_stream_queued() {
  std::lock_guard<std::mutex> hold(plat_audio_lock());
  return stream_count;
}
