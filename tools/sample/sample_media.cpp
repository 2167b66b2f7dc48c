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
void put_tag(sample_bytes &b, const char *tag) {
  for (int i = 0; i < 4; i++) b.push_back(static_cast<uint8_t>(tag[i]));
}

// Bits in the order the Smacker decoder reads them: the low bit of each byte first.
struct BitWriter {
  sample_bytes bytes;
  int used = 8;  // bits used in the last byte
  void bit(int b) {
    if (used == 8) {
      bytes.push_back(0);
      used = 0;
    }
    if (b) bytes.back() = static_cast<uint8_t>(bytes.back() | (1 << used));
    used++;
  }
  // A number, low bit first.
  void value(uint32_t v, int n) {
    for (int i = 0; i < n; i++) bit((v >> i) & 1);
  }
  // A code path, first branch first.
  void path(uint32_t v, int n) {
    for (int i = n - 1; i >= 0; i--) bit((v >> i) & 1);
  }
};

// A complete byte tree of depth 8 (leaves 0..255 in order): every value's code is its 8 bits.
void byte_tree(BitWriter &w, int depth, int first) {
  if (depth == 8) {
    w.bit(0);
    w.value(static_cast<uint32_t>(first), 8);
    return;
  }
  w.bit(1);
  byte_tree(w, depth + 1, first);
  byte_tree(w, depth + 1, first + (128 >> depth));
}

// The block-type tree: 256 leaves, each a fill block (low byte 3) of one colour (high byte).
void type_tree(BitWriter &w, int depth, int first) {
  if (depth == 8) {
    w.bit(0);
    w.path(static_cast<uint32_t>(first), 8);  // the high byte's code; the low byte is implied
    return;
  }
  w.bit(1);
  type_tree(w, depth + 1, first);
  type_tree(w, depth + 1, first + (128 >> depth));
}

constexpr uint32_t TYPE_TREE_BYTES = 4 * 516;  // room for the 511 entries and the 3 recent values

sample_bytes smk_trees() {
  BitWriter w;
  w.bit(0);  // no mono-block map tree
  w.bit(0);  // no mono-block colour tree
  w.bit(0);  // no full-block tree
  w.bit(1);  // the type tree:
  w.bit(1);  //   low bytes: one leaf, the fill type with a run of one block
  w.bit(0);
  w.value(3, 8);
  w.bit(0);
  w.bit(1);  //   high bytes: every colour
  byte_tree(w, 0, 0);
  w.bit(0);
  for (int i = 0; i < 3; i++) w.value(0xFFFF, 16);  // recent-value escapes no leaf uses
  type_tree(w, 0, 0);
  w.bit(0);
  return w.bytes;
}

}  // namespace

uint32_t sample_smk_colour(uint32_t rgb) {
  uint32_t out = 0;
  for (int shift = 0; shift < 24; shift += 8) {
    uint32_t six = ((rgb >> shift) & 0xFF) >> 2;
    out |= ((six << 2) | (six >> 4)) << shift;
  }
  return out;
}

sample_bytes sample_smk_bytes(const sample_smk &smk) {
  const int frames = static_cast<int>(smk.frames.size());
  const int bw = smk.width / 4, bh = smk.height / 4;
  std::vector<sample_bytes> bodies;
  std::vector<uint8_t> types;
  uint32_t max_audio = 0;
  for (const sample_smk_frame &f : smk.frames) {
    sample_bytes body;
    uint8_t type = 0;
    if (!f.palette.empty()) {
      type |= 1;
      sample_bytes pal;
      for (int i = 0; i < 256; i++) {
        uint32_t c = i < static_cast<int>(f.palette.size()) ? f.palette[static_cast<size_t>(i)] : 0;
        pal.push_back(static_cast<uint8_t>(((c >> 16) & 0xFF) >> 2));
        pal.push_back(static_cast<uint8_t>(((c >> 8) & 0xFF) >> 2));
        pal.push_back(static_cast<uint8_t>((c & 0xFF) >> 2));
      }
      size_t chunk = (1 + pal.size() + 3) / 4 * 4;
      body.push_back(static_cast<uint8_t>(chunk / 4));
      body.insert(body.end(), pal.begin(), pal.end());
      body.resize(chunk, 0);
    }
    if (smk.audio_rate) {
      type |= 2;
      sample_bytes a = f.audio;
      if (a.size() < 4) a.resize(4, 0x80);
      put32(body, static_cast<uint32_t>(a.size() + 4));
      body.insert(body.end(), a.begin(), a.end());
      if (a.size() + 4 > max_audio) max_audio = static_cast<uint32_t>(a.size() + 4);
    }
    BitWriter w;
    for (int by = 0; by < bh; by++)
      for (int bx = 0; bx < bw; bx++) w.path(f.pixels[static_cast<size_t>(by * 4 * smk.width + bx * 4)], 8);
    body.insert(body.end(), w.bytes.begin(), w.bytes.end());
    body.resize((body.size() + 3) / 4 * 4, 0);
    bodies.push_back(body);
    types.push_back(type);
  }
  sample_bytes trees = smk_trees();
  sample_bytes b;
  put_tag(b, "SMK2");
  put32(b, static_cast<uint32_t>(smk.width));
  put32(b, static_cast<uint32_t>(smk.height));
  put32(b, static_cast<uint32_t>(frames));
  put32(b, static_cast<uint32_t>(smk.frame_ms));  // positive: milliseconds a frame
  put32(b, 0);                                    // no ring frame, no interlacing
  for (int i = 0; i < 7; i++) put32(b, i == 0 ? max_audio : 0);
  put32(b, static_cast<uint32_t>(trees.size()));
  put32(b, 0);  // mono-block map tree (absent)
  put32(b, 0);  // mono-block colour tree
  put32(b, 0);  // full-block tree
  put32(b, TYPE_TREE_BYTES);
  for (int i = 0; i < 7; i++)  // track 0: the rate with "present" (0x40 in the top byte); 8-bit mono, raw
    put32(b, i == 0 && smk.audio_rate ? (static_cast<uint32_t>(smk.audio_rate) | 0x40000000u) : 0);
  put32(b, 0);
  for (int i = 0; i < frames; i++)
    put32(b, static_cast<uint32_t>(bodies[static_cast<size_t>(i)].size()) | (i == 0 ? 1u : 0u));
  b.insert(b.end(), types.begin(), types.end());
  b.insert(b.end(), trees.begin(), trees.end());
  for (const sample_bytes &body : bodies) b.insert(b.end(), body.begin(), body.end());
  return b;
}

sample_smk sample_movie(int variant) {
  sample_smk smk;
  smk.audio_rate = 11025;
  // Two palettes: the second swaps the picture's colours, so a palette change shows.
  std::vector<uint32_t> first(256, 0), second(256, 0);
  const uint32_t ramp[4] = {0x000041, 0x004182, 0x8241C3, 0xC3FFFF};
  for (int i = 1; i < 256; i++) {
    uint32_t base = ramp[(i + variant) & 3];
    first[static_cast<size_t>(i)] = sample_smk_colour(base ^ static_cast<uint32_t>(i << 2));
    second[static_cast<size_t>(i)] = sample_smk_colour(0xFFFFFF - first[static_cast<size_t>(i)]);
  }
  const double pi = std::acos(-1.0);
  for (int n = 0; n < 8; n++) {
    sample_smk_frame f;
    f.pixels.resize(static_cast<size_t>(smk.width * smk.height));
    for (int y = 0; y < smk.height; y++)
      for (int x = 0; x < smk.width; x++) {
        // A bar sweeps right over four bands of colour.
        int bar = (x / 8 == n) ? 200 : 0;
        f.pixels[static_cast<size_t>(y * smk.width + x)] =
            static_cast<uint8_t>(1 + y / 12 * 16 + x / 16 + bar);
      }
    if (n == 0) f.palette = first;
    if (n == 4) f.palette = second;
    for (int i = 0; i < 1102; i++) {
      double t = (n * 1102 + i) / 11025.0;
      f.audio.push_back(
          static_cast<uint8_t>(128 + std::lround(60 * std::sin(2 * pi * (440 + 110 * variant) * t))));
    }
    smk.frames.push_back(f);
  }
  return smk;
}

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
  // video/: the start-up chain's movies.
  const char *movies[] = {"MERIDAN", "FENWY", "INTRO"};
  for (int m = 0; m < 3; m++)
    ok &= sample_write_file(dir + "/video/" + movies[m] + ".SMK", sample_smk_bytes(sample_movie(m)));
  return ok;
}
