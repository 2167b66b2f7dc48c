// Shared fixture of the media tests: pool and symbols up, the audio device offline (the mix is
// rendered on demand), and a scratch folder for waves, tracks and movies.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "core/base/ff.h"
#include "core/base/pool.h"
#include "core/sym.h"
#include "platform/plat_audio.h"
#include "tests/support/temp_dir.h"
#include "tools/sample/sample.h"

class MediaTest : public ::testing::Test {
 protected:
  void SetUp() override {
    pool_init();
    sym_init();
    plat_audio_set_offline(1);
    dir = temp_dir_new("media");
    ASSERT_FALSE(dir.empty());
    root_name = dir.string() + "/";
    root = sFFRoot{root_name.data(), 0, nullptr};
  }
  void TearDown() override {
    sym_free_all();
    plat_audio_set_offline(0);
    std::filesystem::remove_all(dir);
  }

  // Writes a wave into the scratch folder.
  void wave(const std::string &name, int rate, int channels, int bits, const std::vector<int16_t> &samples) {
    ASSERT_TRUE(sample_write_file((dir / name).string(), sample_wav_bytes(rate, channels, bits, samples)));
  }
  // A mono 16-bit tone file.
  void tone(const std::string &name, double hz, double seconds, int rate = 22050) {
    wave(name, rate, 1, 16, sample_tone(rate, 1, hz, seconds, 0.5));
  }
  // Renders frames of the mix.
  static std::vector<int16_t> render(int frames) {
    std::vector<int16_t> out(static_cast<size_t>(frames) * 2);
    plat_audio_render(out.data(), frames);
    return out;
  }
  // Upward zero crossings per second of one channel (0 left, 1 right).
  static double frequency(const std::vector<int16_t> &mix, int channel) {
    int crossings = 0;
    size_t frames = mix.size() / 2;
    for (size_t f = 1; f < frames; f++)
      if (mix[2 * (f - 1) + channel] < 0 && mix[2 * f + channel] >= 0) crossings++;
    return crossings * static_cast<double>(PLAT_AUDIO_RATE) / static_cast<double>(frames);
  }
  // Root mean square of one channel.
  static double loudness(const std::vector<int16_t> &mix, int channel) {
    double sum = 0;
    size_t frames = mix.size() / 2;
    for (size_t f = 0; f < frames; f++)
      sum += static_cast<double>(mix[2 * f + channel]) * mix[2 * f + channel];
    return frames ? std::sqrt(sum / static_cast<double>(frames)) : 0;
  }

  std::filesystem::path dir;
  std::string root_name;
  sFFRoot root{};
};
