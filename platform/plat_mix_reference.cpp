// SDL_AudioStream and SDL_MixAudioFormat as the mixer benchmark's reference (see plat_mix_reference.h).
#include "platform/plat_mix_reference.h"

#include <SDL.h>

#include <cstring>
#include <vector>

// A voice is one looping wave with an SDL_AudioStream of its own that converts from the wave's
// rate to the output rate. scratch holds one render's worth of converted samples and is reused
// across renders.
struct sPlatMixReference {
  struct Voice {
    const int16_t *wave;
    int frames, volume;
    int next;  // the first frame not yet handed to the stream
    SDL_AudioStream *stream;
  };
  std::vector<Voice> voices;
  std::vector<int16_t> scratch;
};

sPlatMixReference *plat_mix_reference_create(const int16_t *const *waves, const int *frames, const int *rates,
                                             const int *volumes, int count, int out_rate) {
  auto *r = new sPlatMixReference;
  // If SDL refuses a stream, or a wave has no frames, everything built so far is released and
  // create returns null, so a returned reference has exactly count voices.
  for (int k = 0; k < count; k++) {
    SDL_AudioStream *s = SDL_NewAudioStream(AUDIO_S16SYS, 2, rates[k], AUDIO_S16SYS, 2, out_rate);
    if (!s || frames[k] <= 0) {
      if (s) SDL_FreeAudioStream(s);
      plat_mix_reference_release(r);
      return nullptr;
    }
    r->voices.push_back({waves[k], frames[k], volumes[k], 0, s});
  }
  return r;
}

void plat_mix_reference_render(sPlatMixReference *r, int16_t *out, int frames) {
  const int bytes = frames * 4;
  std::memset(out, 0, static_cast<size_t>(bytes));
  r->scratch.resize(static_cast<size_t>(frames) * 2);
  for (sPlatMixReference::Voice &v : r->voices) {
    // Feed the looping wave until the stream holds a buffer's worth of converted frames.
    while (SDL_AudioStreamAvailable(v.stream) < bytes) {
      // Puts at most 4096 frames per call and never reads past the wave's end, and the modulo
      // wraps next to 0 so the wave loops. With 10000 frames: 4096, 4096, 1808, then from 0 again.
      const int n = v.frames - v.next < 4096 ? v.frames - v.next : 4096;
      if (SDL_AudioStreamPut(v.stream, v.wave + 2 * v.next, n * 4) != 0) return;
      v.next = (v.next + n) % v.frames;
    }
    // A frame is 4 bytes (two 16-bit samples), so bytes asks for exactly frames converted frames.
    // volume is on SDL_MixAudioFormat's 0..128 scale.
    const int got = SDL_AudioStreamGet(v.stream, r->scratch.data(), bytes);
    if (got <= 0) continue;
    SDL_MixAudioFormat(reinterpret_cast<Uint8 *>(out), reinterpret_cast<const Uint8 *>(r->scratch.data()),
                       AUDIO_S16SYS, static_cast<Uint32>(got), v.volume);
  }
}

void plat_mix_reference_release(sPlatMixReference *r) {
  if (!r) return;
  for (sPlatMixReference::Voice &v : r->voices) SDL_FreeAudioStream(v.stream);
  delete r;
}
