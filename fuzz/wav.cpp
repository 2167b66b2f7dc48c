// Fuzz target: the WAV reader (chunks, formats, truncated data), and a wave it accepts played
// through the offline mixer at its own rate and at a pitched rate.
#include <cstdint>
#include <vector>

#include "platform/plat_audio.h"
#include "platform/plat_mixer.h"
#include "platform/plat_wav.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static sPlatMixer *mixer = [] {
    plat_audio_set_offline(1);
    sPlatMixer *m = plat_mixer_init(2);
    plat_mixer_activate(m, 1);
    plat_mixer_open_channel(m, 0, 1);
    return m;
  }();
  sPlatWave *w = plat_wav_parse(data, size);
  if (!w) return 0;
  if (w->rate < PLAT_WAV_MIN_RATE || w->rate > PLAT_WAV_MAX_RATE || w->frames < 1) __builtin_trap();
  static std::vector<int16_t> out(2 * 512);
  const int32_t rates[] = {-1, 44100};
  for (int32_t hz : rates) {
    sPlatMixerPlay p{mixer, 0, w, PLAT_MIXER_PLAY_START, 1, 32767};
    plat_mixer_play(&p);
    plat_mixer_set_frequency(mixer, 0, hz);
    plat_audio_render(out.data(), 512);
  }
  plat_mixer_free_wave(mixer, w);
  return 0;
}
