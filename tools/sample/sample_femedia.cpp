// The front end's media in the sample installation: its ten menu samples, the medal movies and
// the two extra music tracks that let the music choice appear.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "tools/sample/sample.h"

namespace {

constexpr int RATE = 22050;

// A sweep from hz to end_hz over seconds, with a short attack and a linear fade so that nothing
// clicks; noise mixes in white noise (the whoosh of the slider).
std::vector<int16_t> sweep(double hz, double end_hz, double seconds, double noise) {
  const auto frames = static_cast<size_t>(RATE * seconds);
  std::vector<int16_t> out(frames);
  const double pi = std::acos(-1.0);
  double phase = 0;
  uint32_t seed = 0x2468ACEu;
  for (size_t i = 0; i < frames; i++) {
    const double t = static_cast<double>(i) / static_cast<double>(frames);
    phase += 2 * pi * (hz + (end_hz - hz) * t) / RATE;
    seed = seed * 1664525u + 1013904223u;
    const double white = static_cast<double>(seed >> 16) / 32768.0 - 1.0;
    const double attack = std::min(1.0, static_cast<double>(i) / (RATE * 0.005));
    const double v = ((1 - noise) * std::sin(phase) + noise * white) * attack * (1 - t) * 0.6;
    out[i] = static_cast<int16_t>(std::lround(32767.0 * v));
  }
  return out;
}

}  // namespace

const sample_fe_sound sample_fe_sounds[SAMPLE_FE_SOUND_COUNT] = {
    {"select15", 2400, 2400, 0.03, 0},  // tick: a short click
    {"select7", 660, 1320, 0.18, 0},    // go: rising
    {"select8", 990, 495, 0.18, 0},     // back: falling
    {"select12", 180, 150, 0.30, 0.2},  // error: a low buzz
    {"select9", 880, 1100, 0.25, 0},    // question
    {"slider", 400, 1600, 0.15, 0.7},   // slider: a whoosh-like sweep
    {"select13", 1500, 1500, 0.08, 0},  // bind
    {"select14", 523, 784, 0.22, 0},    // accept
    {"select1", 1760, 1760, 0.05, 0},   // pick
    {"engine1", 90, 110, 1.00, 0.3},    // the showroom engine
};

const char *const sample_fe_movies[3] = {"BRONZE", "SILVER", "GOLD"};

sample_smk sample_fe_medal_movie(int medal) {
  static const uint32_t tints[3] = {0xCD7F32, 0xC0C0C8, 0xFFD700};
  const uint32_t tint = tints[medal >= 0 && medal <= 2 ? medal : 0];
  sample_smk smk = sample_movie(medal);
  // The start-up movie's picture in the medal's colour: each palette entry keeps its brightness.
  for (sample_smk_frame &f : smk.frames)
    for (uint32_t &c : f.palette) {
      const uint32_t lum = (((c >> 16) & 0xFF) * 3 + ((c >> 8) & 0xFF) * 6 + (c & 0xFF)) / 10;
      const uint32_t level = 64 + lum * 191 / 255;
      uint32_t out = 0;
      for (int shift = 0; shift < 24; shift += 8) out |= (((tint >> shift) & 0xFF) * level / 255) << shift;
      c = sample_smk_colour(out);
    }
  return smk;
}

bool sample_write_fe_media(const std::string &dir) {
  bool ok = true;
  for (const sample_fe_sound &s : sample_fe_sounds)
    ok &= sample_write_file(dir + "/sound/" + s.name + ".WAV",
                            sample_wav_bytes(RATE, 1, 16, sweep(s.hz, s.end_hz, s.seconds, s.noise)));
  for (int m = 0; m < 3; m++)
    ok &= sample_write_file(dir + "/video/" + sample_fe_movies[m] + ".SMK",
                            sample_smk_bytes(sample_fe_medal_movie(m)));
  // Tracks 5 and 6 continue the chord of tracks 2 to 4 an octave up.
  const double tones[] = {523.25, 659.25};
  for (int t = 0; t < 2; t++) {
    char name[32];
    std::snprintf(name, sizeof name, "/music/track%02d.wav", t + 5);
    ok &= sample_write_file(dir + name,
                            sample_wav_bytes(11025, 1, 8, sample_tone(11025, 1, tones[t], 2.0, 0.4)));
  }
  return ok;
}
