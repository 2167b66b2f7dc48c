// WAV reader: PCM waves (8 or 16 bits, mono or stereo, any rate) converted on load into 16-bit
// stereo frames at the wave's own rate, the one form the mixer plays. Outside data: every
// length is checked against what the file holds.
#pragma once
#include <cstddef>
#include <cstdint>

constexpr int PLAT_WAV_MAX_FRAMES = 1 << 24;  // longer waves are refused (over 12 minutes at 22050 Hz)
constexpr int PLAT_WAV_MIN_RATE = 1000;       // rates outside this range are refused
constexpr int PLAT_WAV_MAX_RATE = 192000;

// A loaded wave: interleaved left/right 16-bit frames.
struct sPlatWave {
  int32_t rate;      // frames per second
  int32_t frames;    // frame count (at least 1)
  int16_t *samples;  // 2 * frames values and a copy of the last frame, owned by the wave
};

// Parses a whole RIFF WAVE image; the wave, or null when it is not a PCM wave we play.
sPlatWave *plat_wav_parse(const uint8_t *data, size_t size);
// Reads and parses a file (a game path, found without regard to case); null on failure.
sPlatWave *plat_wav_load(const char *path);
// A wave from frames already in our form (copied); null when frames or rate are out of range.
sPlatWave *plat_wav_from_frames(const int16_t *stereo, int frames, int rate);
// Frees a wave (null does nothing).
void plat_wav_free(sPlatWave *wave);
