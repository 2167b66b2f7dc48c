// The sound mixer: one second of 22050 Hz stereo from eight positional channels, each playing a
// looping wave at its own playback rate (so every channel resamples), against SDL doing the same
// work: each of the eight waves resampled from its playback rate by an SDL_AudioStream of its own
// and added at its volume by SDL_MixAudioFormat. BM_MixerVersusSdl times both in one loop and
// reports microseconds per second of audio and the ratio (ours / SDL's).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <vector>

#include "platform/plat_audio.h"
#include "platform/plat_mix_reference.h"
#include "platform/plat_mixer.h"

namespace {

constexpr int CHANNELS = 8;
constexpr int FRAMES = PLAT_AUDIO_RATE;  // one second

std::vector<int16_t> tone(int rate, double hz) {
  std::vector<int16_t> s(static_cast<size_t>(rate) * 2);
  for (int i = 0; i < rate; i++) {
    auto v = static_cast<int16_t>(3000 * std::sin(6.283185307179586 * hz * i / rate));
    s[2 * static_cast<size_t>(i)] = s[2 * static_cast<size_t>(i) + 1] = v;
  }
  return s;
}

// Each channel's wave: its rate, and the rate it plays at.
const int rates[CHANNELS] = {11025, 22050, 44100, 16000, 8000, 32000, 22050, 11025};
const int play_at[CHANNELS] = {12000, 26000, 40000, 19000, 9000, 30000, 18000, 14000};

struct Ours {
  sPlatMixer *m = nullptr;
  std::vector<sPlatWave *> waves;
  std::vector<int16_t> out = std::vector<int16_t>(FRAMES * 2);
  Ours() {
    plat_audio_set_offline(1);
    m = plat_mixer_init(CHANNELS);
    if (!m) return;
    plat_mixer_activate(m, 1);
    plat_mixer_open_channel(m, 0, 1);
    const float front[3] = {0, 1, 0}, up[3] = {0, 0, 1};
    plat_mixer_set_listener_orientation(m, front, up);
    for (int k = 0; k < CHANNELS; k++) {
      std::vector<int16_t> s = tone(rates[k], 200 + 50 * k);
      sPlatWave *w = plat_wav_from_frames(s.data(), rates[k], rates[k]);
      waves.push_back(w);
      sPlatMixerPlay p{m, k, w, PLAT_MIXER_PLAY_START, -1, 20000};
      plat_mixer_play(&p);
      plat_mixer_set_frequency(m, k, play_at[k]);
      plat_mixer_enable_channel(m, k, 1);
      const float pos[3] = {std::cos(0.8f * k), std::sin(0.8f * k), 0.1f * k};
      plat_mixer_set_source_position(m, k, pos);
    }
  }
  ~Ours() {
    for (sPlatWave *w : waves) plat_mixer_free_wave(m, w);
    if (m) plat_mixer_close_session(m);
  }
  void mix() {
    plat_audio_render(out.data(), FRAMES);
    benchmark::DoNotOptimize(out.data());
  }
};

struct Sdl {
  std::vector<std::vector<int16_t>> waves;
  sPlatMixReference *ref = nullptr;
  std::vector<int16_t> out = std::vector<int16_t>(FRAMES * 2);
  Sdl() {
    const int16_t *pointers[CHANNELS];
    int frames[CHANNELS], volumes[CHANNELS];
    for (int k = 0; k < CHANNELS; k++) {
      waves.push_back(tone(rates[k], 200 + 50 * k));
      pointers[k] = waves.back().data();
      frames[k] = rates[k];
      volumes[k] = 40 + 10 * k;  // below full volume: every sample is scaled
    }
    ref = plat_mix_reference_create(pointers, frames, play_at, volumes, CHANNELS, PLAT_AUDIO_RATE);
  }
  ~Sdl() { plat_mix_reference_release(ref); }
  void mix() {
    plat_mix_reference_render(ref, out.data(), FRAMES);
    benchmark::DoNotOptimize(out.data());
  }
};

void BM_MixerOurs(benchmark::State &state) {
  Ours ours;
  if (!ours.m) {
    state.SkipWithError("mixer set-up failed");
    return;
  }
  for (auto _ : state) ours.mix();
}
BENCHMARK(BM_MixerOurs)->Unit(benchmark::kMicrosecond);

void BM_MixerSdl(benchmark::State &state) {
  Sdl sdl;
  if (!sdl.ref) {
    state.SkipWithError("SDL audio streams unavailable");
    return;
  }
  for (auto _ : state) sdl.mix();
}
BENCHMARK(BM_MixerSdl)->Unit(benchmark::kMicrosecond);

// Both in one loop, so that the ratio compares the same machine state.
void BM_MixerVersusSdl(benchmark::State &state) {
  Ours ours;
  Sdl sdl;
  if (!ours.m || !sdl.ref) {
    state.SkipWithError("set-up failed");
    return;
  }
  using clock = std::chrono::steady_clock;
  double ours_s = 0, sdl_s = 0;
  for (auto _ : state) {
    auto t0 = clock::now();
    ours.mix();
    auto t1 = clock::now();
    sdl.mix();
    auto t2 = clock::now();
    ours_s += std::chrono::duration<double>(t1 - t0).count();
    sdl_s += std::chrono::duration<double>(t2 - t1).count();
  }
  double n = static_cast<double>(state.iterations());
  state.counters["ours_us_per_s"] = ours_s / n * 1e6;
  state.counters["sdl_us_per_s"] = sdl_s / n * 1e6;
  state.counters["ratio"] = ours_s / sdl_s;
}
BENCHMARK(BM_MixerVersusSdl)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
