// WAV reader (see plat_wav.h).
#include "platform/plat_wav.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/plat_files.h"

namespace {

uint32_t rd32(const uint8_t *p) {
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
uint16_t rd16(const uint8_t *p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

constexpr uint16_t FORMAT_PCM = 1;
constexpr uint16_t FORMAT_EXTENSIBLE = 0xFFFE;

}  // namespace

sPlatWave *plat_wav_parse(const uint8_t *data, size_t size) {
  if (!data || size < 12 || std::memcmp(data, "RIFF", 4) != 0 || std::memcmp(data + 8, "WAVE", 4) != 0)
    return nullptr;
  int channels = 0, bits = 0;
  uint32_t rate = 0;
  const uint8_t *pcm = nullptr;
  size_t pcm_bytes = 0;
  size_t at = 12;
  // Chunks: a 4-byte id, a 4-byte length, the body padded to an even length. A length beyond
  // the file is cut to what is there (truncated files are common and still playable).
  while (at + 8 <= size) {
    const uint8_t *id = data + at;
    size_t len = rd32(data + at + 4);
    size_t body = at + 8;
    size_t avail = size - body;
    if (len > avail) len = avail;
    if (std::memcmp(id, "fmt ", 4) == 0) {
      if (len < 16) return nullptr;
      uint16_t format = rd16(data + body);
      channels = rd16(data + body + 2);
      rate = rd32(data + body + 4);
      bits = rd16(data + body + 14);
      if (format == FORMAT_EXTENSIBLE) {
        // The sub-format's first two bytes hold the plain format code.
        if (len < 26) return nullptr;
        format = rd16(data + body + 24);
      }
      if (format != FORMAT_PCM) return nullptr;
    } else if (std::memcmp(id, "data", 4) == 0 && !pcm) {
      pcm = data + body;
      pcm_bytes = len;
    }
    at = body + len + (len & 1);
  }
  if (!pcm || (channels != 1 && channels != 2) || (bits != 8 && bits != 16)) return nullptr;
  if (rate < PLAT_WAV_MIN_RATE || rate > PLAT_WAV_MAX_RATE) return nullptr;
  size_t frame_bytes = static_cast<size_t>(channels) * (bits / 8);
  size_t frames = pcm_bytes / frame_bytes;
  if (frames < 1 || frames > PLAT_WAV_MAX_FRAMES) return nullptr;

  std::vector<int16_t> out(frames * 2);
  for (size_t f = 0; f < frames; f++) {
    const uint8_t *p = pcm + f * frame_bytes;
    int16_t s[2];
    for (int c = 0; c < channels; c++) {
      s[c] = bits == 8 ? static_cast<int16_t>((p[c] - 128) * 256) : static_cast<int16_t>(rd16(p + 2 * c));
    }
    out[2 * f] = s[0];
    out[2 * f + 1] = channels == 2 ? s[1] : s[0];
  }
  return plat_wav_from_frames(out.data(), static_cast<int>(frames), static_cast<int>(rate));
}

sPlatWave *plat_wav_from_frames(const int16_t *stereo, int frames, int rate) {
  if (!stereo || frames < 1 || frames > PLAT_WAV_MAX_FRAMES || rate < PLAT_WAV_MIN_RATE ||
      rate > PLAT_WAV_MAX_RATE)
    return nullptr;
  auto *w = static_cast<sPlatWave *>(std::calloc(1, sizeof(sPlatWave)));
  if (!w) return nullptr;
  // One frame more than the wave holds: a copy of the last, the interpolation's right neighbour.
  w->samples = static_cast<int16_t *>(std::malloc(sizeof(int16_t) * 2 * (static_cast<size_t>(frames) + 1)));
  if (!w->samples) {
    std::free(w);
    return nullptr;
  }
  std::memcpy(w->samples, stereo, sizeof(int16_t) * 2 * static_cast<size_t>(frames));
  w->samples[2 * frames] = stereo[2 * frames - 2];
  w->samples[2 * frames + 1] = stereo[2 * frames - 1];
  w->rate = rate;
  w->frames = frames;
  return w;
}

sPlatWave *plat_wav_load(const char *path) {
  std::FILE *f = path ? plat_fopen(path, "rb") : nullptr;
  if (!f) return nullptr;
  std::vector<uint8_t> bytes;
  uint8_t buf[16384];
  size_t n;
  // The largest wave we play, with room for headers: anything bigger is refused unread.
  const size_t limit = static_cast<size_t>(PLAT_WAV_MAX_FRAMES) * 4 + 65536;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) {
    if (bytes.size() + n > limit) {
      std::fclose(f);
      return nullptr;
    }
    bytes.insert(bytes.end(), buf, buf + n);
  }
  std::fclose(f);
  return plat_wav_parse(bytes.data(), bytes.size());
}

void plat_wav_free(sPlatWave *wave) {
  if (!wave) return;
  std::free(wave->samples);
  std::free(wave);
}
