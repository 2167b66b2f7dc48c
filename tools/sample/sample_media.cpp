// Sounds, music tracks and movies of the sample installation.
#include <cmath>
#include <cstdio>

#include "tools/sample/sample.h"

namespace {

void put16(sample_bytes &b, uint32_t v) {
  b.push_back(static_cast<uint8_t>(v));
  b.push_back(static_cast<uint8_t>(v >> 8));
}
void put32(sample_bytes &b, uint32_t v) {
  put16(b, v & 0xFFFF);
  put16(b, v >> 16);
}
void put_tag(sample_bytes &b, const char *tag) { b.insert(b.end(), tag, tag + 4); }

}  // namespace

sample_bytes sample_wav_bytes(int rate, int channels, int bits, const std::vector<int16_t> &samples) {
  uint32_t data_bytes = static_cast<uint32_t>(samples.size()) * static_cast<uint32_t>(bits / 8);
  sample_bytes b;
  put_tag(b, "RIFF");
  put32(b, 36 + data_bytes + (data_bytes & 1));
  put_tag(b, "WAVE");
  put_tag(b, "fmt ");
  put32(b, 16);
  put16(b, 1);  // PCM
  put16(b, static_cast<uint32_t>(channels));
  put32(b, static_cast<uint32_t>(rate));
  put32(b, static_cast<uint32_t>(rate * channels * bits / 8));
  put16(b, static_cast<uint32_t>(channels * bits / 8));
  put16(b, static_cast<uint32_t>(bits));
  put_tag(b, "data");
  put32(b, data_bytes);
  for (int16_t s : samples) {
    if (bits == 8)
      b.push_back(static_cast<uint8_t>((s >> 8) + 128));
    else
      put16(b, static_cast<uint16_t>(s));
  }
  if (data_bytes & 1) b.push_back(0);
  return b;
}

std::vector<int16_t> sample_tone(int rate, int channels, double hz, double seconds, double amplitude) {
  auto frames = static_cast<size_t>(rate * seconds);
  std::vector<int16_t> out;
  out.reserve(frames * static_cast<size_t>(channels));
  const double pi = std::acos(-1.0);
  for (size_t i = 0; i < frames; i++) {
    auto v = static_cast<int16_t>(
        std::lround(32767.0 * amplitude * std::sin(2 * pi * hz * static_cast<double>(i) / rate)));
    for (int c = 0; c < channels; c++) out.push_back(v);
  }
  return out;
}

bool sample_write_media(const std::string &dir) {
  bool ok = true;
  // sound/: a tone, a click and a stereo chime that moves from left to right.
  ok &= sample_write_file(dir + "/sound/TONE.WAV",
                          sample_wav_bytes(22050, 1, 16, sample_tone(22050, 1, 440, 0.5, 0.5)));
  std::vector<int16_t> click = sample_tone(11025, 1, 2000, 0.03, 0.8);
  for (size_t i = 0; i < click.size(); i++)
    click[i] = static_cast<int16_t>(click[i] * (1.0 - static_cast<double>(i) / click.size()));
  ok &= sample_write_file(dir + "/sound/CLICK.WAV", sample_wav_bytes(11025, 1, 8, click));
  std::vector<int16_t> chime = sample_tone(22050, 2, 660, 0.4, 0.5);
  for (size_t f = 0; f < chime.size() / 2; f++) {
    double t = static_cast<double>(f) / (chime.size() / 2);
    chime[2 * f] = static_cast<int16_t>(chime[2 * f] * (1 - t));
    chime[2 * f + 1] = static_cast<int16_t>(chime[2 * f + 1] * t);
  }
  ok &= sample_write_file(dir + "/sound/CHIME.WAV", sample_wav_bytes(22050, 2, 16, chime));
  // music/: track 1 is the data track (no file); tracks 2 to 4 are two seconds of one chord tone each.
  const double tones[] = {261.63, 329.63, 392.0};
  for (int t = 0; t < 3; t++) {
    char name[32];
    std::snprintf(name, sizeof name, "/music/track%02d.wav", t + 2);
    ok &= sample_write_file(dir + name,
                            sample_wav_bytes(11025, 1, 8, sample_tone(11025, 1, tones[t], 2.0, 0.4)));
  }
  return ok;
}
