// Writers of .SUR pictures, PCX and TARGA images, and the pictures of the sample installation:
// loading pictures, HUD fonts, HUD and effect sprites, course textures and small odd images that
// the fuzz replays pick up. Every picture is drawn here from simple shapes and a 5 x 7 font so
// that a screenshot or a test can tell what it sees.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>

#include "tools/sample/sample.h"

// ---- byte helpers ----------------------------------------------------------------------------
static void put_u16(sample_bytes &b, size_t at, uint32_t v) {
  b[at] = static_cast<uint8_t>(v);
  b[at + 1] = static_cast<uint8_t>(v >> 8);
}
static void put_u32(sample_bytes &b, size_t at, uint32_t v) {
  put_u16(b, at, v & 0xFFFF);
  put_u16(b, at + 2, v >> 16);
}
static void put_text(sample_bytes &b, size_t at, const std::string &text, size_t field) {
  for (size_t i = 0; i < field && i < text.size(); i++) b[at + i] = static_cast<uint8_t>(text[i]);
}
static void append(sample_bytes &to, const sample_bytes &from) {
  to.insert(to.end(), from.begin(), from.end());
}

// ---- run-length coding -----------------------------------------------------------------------
sample_bytes sample_sur_rle(const uint8_t *values, size_t count) {
  sample_bytes out;
  size_t i = 0;
  while (i < count) {
    size_t run = 1;
    while (i + run < count && run < 63 && values[i + run] == values[i]) run++;
    // A single value of 192 or below stands for itself; anything else is a counted run.
    if (run == 1 && values[i] <= 192) {
      out.push_back(values[i]);
    } else {
      out.push_back(static_cast<uint8_t>(0xC0 + run));
      out.push_back(values[i]);
    }
    i += run;
  }
  return out;
}

namespace {

sample_bytes sample_pcx_rle(const uint8_t *values, size_t count) {
  sample_bytes out;
  size_t i = 0;
  while (i < count) {
    size_t run = 1;
    while (i + run < count && run < 63 && values[i + run] == values[i]) run++;
    if (run == 1 && values[i] < 0xC0) {
      out.push_back(values[i]);
    } else {
      out.push_back(static_cast<uint8_t>(0xC0 | run));
      out.push_back(values[i]);
    }
    i += run;
  }
  return out;
}

}  // namespace

// ---- .SUR pictures ---------------------------------------------------------------------------
static int level_side(int side, int level) { return level < 31 ? side >> level : 0; }

// Byte p of the pixel value: the index for palette pictures, else blue, green, red, alpha.
static uint8_t pixel_byte(uint32_t value, int p) { return static_cast<uint8_t>(value >> (8 * p)); }

static sample_bytes sur_palette(const std::vector<uint32_t> &palette) {
  sample_bytes out(768, 0);
  for (size_t i = 0; i < palette.size() && i < 256; i++) {
    out[i] = static_cast<uint8_t>(palette[i] >> 16);
    out[256 + i] = static_cast<uint8_t>(palette[i] >> 8);
    out[512 + i] = static_cast<uint8_t>(palette[i]);
  }
  return out;
}

// The pixel data of one internal format after its record (and palette).
static sample_bytes sur_pixels(const sample_sur &sur, const sample_sur_format &f) {
  const sample_texel_fn &texel = f.texel ? f.texel : sur.texel;
  const int planes = f.pixel_kind == 0 ? 1 : 4;
  sample_bytes out;
  if (sur.version == 2) {
    // Row records: row r of every stored level in turn, filler below a level's height.
    for (int r = 0; r < sur.height; r++) {
      for (int k = 0; k <= sur.mips; k++) {
        const int w = level_side(sur.width, k), h = level_side(sur.height, k);
        for (int x = 0; x < w; x++) {
          const uint32_t v = r < h ? texel(k, x, r) : 0xEEEEEEEEu;
          for (int p = 0; p < planes; p++) out.push_back(pixel_byte(v, p));
        }
      }
    }
    return out;
  }
  // Versions 1 and 3: level by level, each as planes.
  for (int k = 0; k <= sur.mips + sur.extra_levels; k++) {
    const int w = level_side(sur.width, k), h = level_side(sur.height, k);
    if (f.coding == 2) {
      std::vector<uint8_t> row(static_cast<size_t>(w));
      for (int y = 0; y < h; y++)
        for (int p = 0; p < planes; p++) {
          for (int x = 0; x < w; x++) row[x] = pixel_byte(texel(k, x, y), p);
          append(out, sample_sur_rle(row.data(), row.size()));
        }
      continue;
    }
    std::vector<uint8_t> plane(static_cast<size_t>(w) * h);
    for (int p = 0; p < planes; p++) {
      for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) plane[static_cast<size_t>(y) * w + x] = pixel_byte(texel(k, x, y), p);
      if (f.coding == 1)
        append(out, sample_sur_rle(plane.data(), plane.size()));
      else
        append(out, plane);
    }
  }
  return out;
}

static uint16_t format_bpp(const sample_sur_format &f) {
  return f.bpp ? f.bpp : static_cast<uint16_t>(f.pixel_kind == 0 ? 8 : 32);
}

sample_bytes sample_sur_bytes(const sample_sur &sur) {
  sample_bytes out(256, 0);
  put_text(out, 0, "SSURFACE", 8);
  put_u16(out, 8, sur.version);
  if (sur.version == 1) {
    // The old layout: the fields sit 8 bytes earlier and one format record follows the header.
    put_text(out, 10, sur.name, 8);
    put_u16(out, 18, sur.width);
    put_u16(out, 20, sur.height);
    put_u16(out, 22, sur.mips);
    put_u16(out, 24, sur.scale);
    put_u16(out, 26, 1);
    put_u32(out, 28, sur.flags);
    const sample_sur_format f = sur.formats.empty() ? sample_sur_format{} : sur.formats[0];
    sample_bytes rec(32, 0);
    put_u32(rec, 0, f.kind);
    put_u32(rec, 4, 256);
    put_u32(rec, 8, f.pixel_kind);
    put_u16(rec, 12, format_bpp(f));
    put_text(rec, 14, f.external, 16);
    put_u16(rec, 30, f.coding);
    append(out, rec);
    if (f.external.empty()) {
      if (f.pixel_kind == 0) append(out, sur_palette(sur.palette));
      append(out, sur_pixels(sur, f));
    }
    return out;
  }
  put_text(out, 10, sur.name, 16);
  put_u16(out, 26, sur.width);
  put_u16(out, 28, sur.height);
  put_u16(out, 30, sur.mips);
  put_u16(out, 32, sur.scale);
  put_u16(out, 34, static_cast<uint32_t>(sur.formats.size()));
  put_u32(out, 36, sur.flags);
  const size_t table = out.size();
  out.resize(table + 6 * sur.formats.size(), 0);
  for (size_t i = 0; i < sur.formats.size(); i++) {
    const sample_sur_format &f = sur.formats[i];
    put_u16(out, table + 6 * i, f.kind);
    put_u32(out, table + 6 * i + 2, static_cast<uint32_t>(out.size()));
    sample_bytes rec(22, 0);
    put_u16(rec, 0, f.pixel_kind);
    put_u16(rec, 2, format_bpp(f));
    put_text(rec, 4, f.external, 16);
    put_u16(rec, 20, f.coding);
    append(out, rec);
    if (f.external.empty()) {
      if (f.pixel_kind == 0) append(out, sur_palette(sur.palette));
      append(out, sur_pixels(sur, f));
    }
  }
  return out;
}

// ---- PCX and TARGA ---------------------------------------------------------------------------
sample_bytes sample_pcx_bytes(const sample_pcx &pcx) {
  sample_bytes out(128, 0);
  out[0] = 10;
  out[1] = static_cast<uint8_t>(pcx.version);
  out[2] = static_cast<uint8_t>(pcx.encoding);
  out[3] = static_cast<uint8_t>(pcx.bits);
  put_u16(out, 8, static_cast<uint32_t>(pcx.width - 1));
  put_u16(out, 10, static_cast<uint32_t>(pcx.height - 1));
  out[65] = static_cast<uint8_t>(pcx.planes);
  put_u16(out, 66, static_cast<uint32_t>(pcx.width));
  std::vector<uint8_t> line(static_cast<size_t>(pcx.width) * pcx.planes);
  for (int y = 0; y < pcx.height; y++) {
    for (int x = 0; x < pcx.width; x++) {
      const uint32_t v = pcx.pixel(x, y);
      if (pcx.planes == 1) {
        line[x] = static_cast<uint8_t>(v);
      } else {
        for (int p = 0; p < pcx.planes && p < 3; p++)
          line[static_cast<size_t>(p) * pcx.width + x] = static_cast<uint8_t>(v >> (16 - 8 * p));
      }
    }
    append(out, sample_pcx_rle(line.data(), line.size()));
    // A line of an odd byte count is followed by one pad byte.
    if (line.size() & 1) out.push_back(0);
  }
  if (pcx.planes == 1 && pcx.palette_marker) {
    out.push_back(12);
    for (int i = 0; i < 256; i++) {
      const uint32_t c = i < static_cast<int>(pcx.palette.size()) ? pcx.palette[i] : 0;
      out.push_back(static_cast<uint8_t>(c >> 16));
      out.push_back(static_cast<uint8_t>(c >> 8));
      out.push_back(static_cast<uint8_t>(c));
    }
  }
  return out;
}

sample_bytes sample_tga_bytes(const sample_tga &tga) {
  sample_bytes out(18, 0);
  out[2] = static_cast<uint8_t>(tga.type);
  put_u16(out, 12, static_cast<uint32_t>(tga.width));
  put_u16(out, 14, static_cast<uint32_t>(tga.height));
  out[16] = static_cast<uint8_t>(tga.bpp);
  const int bytes = tga.bpp / 8;
  for (int y = tga.height - 1; y >= 0; y--)
    for (int x = 0; x < tga.width; x++) {
      const uint32_t v = tga.pixel(x, y);
      for (int p = 0; p < bytes; p++) out.push_back(static_cast<uint8_t>(v >> (8 * p)));
    }
  return out;
}

int sample_mip_strip_width(int width, int last) {
  int sum = 0;
  for (int k = 0; k <= last; k++) sum += level_side(width, k);
  return sum;
}

sample_pixel_fn sample_mip_strip(sample_texel_fn texel, int width, int height, int last) {
  return [=](int x, int y) -> uint32_t {
    int left = 0;
    for (int k = 0; k <= last; k++) {
      const int w = level_side(width, k);
      if (x < left + w) return y < level_side(height, k) ? texel(k, x - left, y) : 0;
      left += w;
    }
    return 0;
  };
}

uint32_t sample_quadrant_texel(int width, int height, int level, int x, int y) {
  const int w = std::max(1, level_side(width, level)), h = std::max(1, level_side(height, level));
  const int q = (x >= w / 2 ? 1 : 0) + (y >= h / 2 ? 2 : 0);
  return sample_quadrant_colours[(q + level) % 4];
}

// ---- drawing the installation's pictures ------------------------------------------------------
namespace {

// A 5 x 7 font for the characters the sample pictures write (rows top to bottom, bit 4 leftmost).
struct Glyph {
  char c;
  uint8_t rows[7];
};
constexpr Glyph glyphs[] = {
    {'0', {0x0E, 0x11, 0x13, 0x15, 0x19, 0x11, 0x0E}}, {'1', {0x04, 0x0C, 0x04, 0x04, 0x04, 0x04, 0x0E}},
    {'2', {0x0E, 0x11, 0x01, 0x02, 0x04, 0x08, 0x1F}}, {'3', {0x1F, 0x02, 0x04, 0x02, 0x01, 0x11, 0x0E}},
    {'4', {0x02, 0x06, 0x0A, 0x12, 0x1F, 0x02, 0x02}}, {'5', {0x1F, 0x10, 0x1E, 0x01, 0x01, 0x11, 0x0E}},
    {'6', {0x06, 0x08, 0x10, 0x1E, 0x11, 0x11, 0x0E}}, {'7', {0x1F, 0x01, 0x02, 0x04, 0x08, 0x08, 0x08}},
    {'8', {0x0E, 0x11, 0x11, 0x0E, 0x11, 0x11, 0x0E}}, {'9', {0x0E, 0x11, 0x11, 0x0F, 0x01, 0x02, 0x0C}},
    {'A', {0x0E, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11}}, {'B', {0x1E, 0x11, 0x11, 0x1E, 0x11, 0x11, 0x1E}},
    {'C', {0x0E, 0x11, 0x10, 0x10, 0x10, 0x11, 0x0E}}, {'D', {0x1C, 0x12, 0x11, 0x11, 0x11, 0x12, 0x1C}},
    {'E', {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x1F}}, {'F', {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x10}},
    {'G', {0x0E, 0x11, 0x10, 0x17, 0x11, 0x11, 0x0F}}, {'H', {0x11, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11}},
    {'I', {0x0E, 0x04, 0x04, 0x04, 0x04, 0x04, 0x0E}}, {'J', {0x07, 0x02, 0x02, 0x02, 0x02, 0x12, 0x0C}},
    {'K', {0x11, 0x12, 0x14, 0x18, 0x14, 0x12, 0x11}}, {'L', {0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x1F}},
    {'M', {0x11, 0x1B, 0x15, 0x15, 0x11, 0x11, 0x11}}, {'N', {0x11, 0x11, 0x19, 0x15, 0x13, 0x11, 0x11}},
    {'O', {0x0E, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E}}, {'P', {0x1E, 0x11, 0x11, 0x1E, 0x10, 0x10, 0x10}},
    {'Q', {0x0E, 0x11, 0x11, 0x11, 0x15, 0x12, 0x0D}}, {'R', {0x1E, 0x11, 0x11, 0x1E, 0x14, 0x12, 0x11}},
    {'S', {0x0F, 0x10, 0x10, 0x0E, 0x01, 0x01, 0x1E}}, {'T', {0x1F, 0x04, 0x04, 0x04, 0x04, 0x04, 0x04}},
    {'U', {0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E}}, {'V', {0x11, 0x11, 0x11, 0x11, 0x11, 0x0A, 0x04}},
    {'W', {0x11, 0x11, 0x11, 0x15, 0x15, 0x15, 0x0A}}, {'X', {0x11, 0x11, 0x0A, 0x04, 0x0A, 0x11, 0x11}},
    {'Y', {0x11, 0x11, 0x11, 0x0A, 0x04, 0x04, 0x04}}, {'Z', {0x1F, 0x01, 0x02, 0x04, 0x08, 0x10, 0x1F}},
    {':', {0x00, 0x0C, 0x0C, 0x00, 0x0C, 0x0C, 0x00}}, {'-', {0x00, 0x00, 0x00, 0x1F, 0x00, 0x00, 0x00}},
    {'?', {0x0E, 0x11, 0x01, 0x02, 0x04, 0x00, 0x04}}, {'/', {0x01, 0x01, 0x02, 0x04, 0x08, 0x10, 0x10}},
    {'+', {0x00, 0x04, 0x04, 0x1F, 0x04, 0x04, 0x00}}, {'\'', {0x04, 0x04, 0x08, 0x00, 0x00, 0x00, 0x00}},
    {'!', {0x04, 0x04, 0x04, 0x04, 0x04, 0x00, 0x04}}, {'.', {0x00, 0x00, 0x00, 0x00, 0x00, 0x0C, 0x0C}},
    {'^', {0x04, 0x0A, 0x11, 0x00, 0x00, 0x00, 0x00}}, {'`', {0x08, 0x04, 0x02, 0x00, 0x00, 0x00, 0x00}},
    {'~', {0x00, 0x00, 0x08, 0x15, 0x02, 0x00, 0x00}}, {'"', {0x0A, 0x0A, 0x00, 0x00, 0x00, 0x00, 0x00}},
};
// The ordinal sign (Latin-1 186): a raised small o over a bar.
constexpr Glyph ordinal_sign = {'\xBA', {0x0E, 0x11, 0x11, 0x0E, 0x00, 0x1F, 0x00}};

const Glyph *find_glyph(char c) {
  if (c == ordinal_sign.c) return &ordinal_sign;
  if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  for (const Glyph &g : glyphs)
    if (g.c == c) return &g;
  return nullptr;
}

constexpr uint32_t CLEAR = 0x00000000u;
constexpr uint32_t BLACK = 0xFF000000u, WHITE = 0xFFFFFFFFu;

uint32_t rgb(int r, int g, int b, int a = 255) {
  return static_cast<uint32_t>(a) << 24 | static_cast<uint32_t>(r) << 16 | static_cast<uint32_t>(g) << 8 |
         static_cast<uint32_t>(b);
}

// A picture being drawn: 0xAARRGGBB pixels, row by row.
struct Canvas {
  int w = 0, h = 0;
  std::vector<uint32_t> px;
  Canvas(int width, int height, uint32_t fill)
      : w(width), h(height), px(static_cast<size_t>(width) * height, fill) {}
  void set(int x, int y, uint32_t c) {
    if (x >= 0 && y >= 0 && x < w && y < h) px[static_cast<size_t>(y) * w + x] = c;
  }
  uint32_t get(int x, int y) const { return px[static_cast<size_t>(y) * w + x]; }
  void box(int x0, int y0, int bw, int bh, uint32_t c) {
    for (int y = y0; y < y0 + bh; y++)
      for (int x = x0; x < x0 + bw; x++) set(x, y, c);
  }
  void frame(int x0, int y0, int bw, int bh, uint32_t c) {
    box(x0, y0, bw, 1, c);
    box(x0, y0 + bh - 1, bw, 1, c);
    box(x0, y0, 1, bh, c);
    box(x0 + bw - 1, y0, 1, bh, c);
  }
  void disc(int cx, int cy, int r, uint32_t c) {
    for (int y = cy - r; y <= cy + r; y++)
      for (int x = cx - r; x <= cx + r; x++)
        if ((x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r) set(x, y, c);
  }
  void ring(int cx, int cy, int r0, int r1, uint32_t c) {
    for (int y = cy - r1; y <= cy + r1; y++)
      for (int x = cx - r1; x <= cx + r1; x++) {
        const int d = (x - cx) * (x - cx) + (y - cy) * (y - cy);
        if (d <= r1 * r1 && d >= r0 * r0) set(x, y, c);
      }
  }
  // A soft spot: colour c whose alpha (and brightness) falls from the centre to radius r.
  void glow(int cx, int cy, int r, uint32_t c) {
    for (int y = 0; y < h; y++)
      for (int x = 0; x < w; x++) {
        const int d2 = (x - cx) * (x - cx) + (y - cy) * (y - cy);
        if (d2 >= r * r) continue;
        const int a = 255 - 255 * d2 / (r * r);
        const int cr = (c >> 16 & 0xFF) * a / 255, cg = (c >> 8 & 0xFF) * a / 255, cb = (c & 0xFF) * a / 255;
        set(x, y, rgb(cr, cg, cb, a));
      }
  }
  // A soft spot of one colour whose alpha falls from the centre to the rim (the strongest spot
  // wins where two overlap).
  void puff(int cx, int cy, int r, uint32_t c) {
    for (int y = 0; y < h; y++)
      for (int x = 0; x < w; x++) {
        const int d2 = (x - cx) * (x - cx) + (y - cy) * (y - cy);
        if (d2 >= r * r) continue;
        const int a = 255 - 255 * d2 / (r * r);
        if (a <= static_cast<int>(get(x, y) >> 24)) continue;
        set(x, y, rgb(c >> 16 & 0xFF, c >> 8 & 0xFF, c & 0xFF, a));
      }
  }
  void text(int x, int y, const std::string &s, int scale, uint32_t c) {
    for (char ch : s) {
      if (const Glyph *g = find_glyph(ch))
        for (int row = 0; row < 7; row++)
          for (int col = 0; col < 5; col++)
            if (g->rows[row] & (0x10 >> col)) box(x + col * scale, y + row * scale, scale, scale, c);
      x += 6 * scale;
    }
  }
  // Text centred in the rectangle.
  void label(int x0, int y0, int bw, int bh, const std::string &s, int scale, uint32_t c) {
    const int tw = static_cast<int>(s.size()) * 6 * scale - scale, th = 7 * scale;
    text(x0 + (bw - tw) / 2, y0 + (bh - th) / 2, s, scale, c);
  }
};

// The sample's palette for palettised pictures: 0 transparent black, 1-216 a 6 x 6 x 6 colour
// cube (1 + 36 r + 6 g + b), 217-254 a grey ramp, 255 white.
const std::vector<uint32_t> &sample_palette() {
  static const std::vector<uint32_t> palette = [] {
    std::vector<uint32_t> p(256, 0);
    for (int r = 0; r < 6; r++)
      for (int g = 0; g < 6; g++)
        for (int b = 0; b < 6; b++) p[1 + 36 * r + 6 * g + b] = rgb(51 * r, 51 * g, 51 * b, 0);
    for (int i = 217; i < 255; i++)
      p[i] = rgb((i - 217) * 255 / 38, (i - 217) * 255 / 38, (i - 217) * 255 / 38, 0);
    p[255] = 0xFFFFFFu;
    return p;
  }();
  return palette;
}

// The palette index for a colour: 0 when transparent, else the nearest cube colour.
uint8_t palette_index(uint32_t c) {
  if ((c >> 24) == 0) return 0;
  if ((c & 0xFFFFFF) == 0xFFFFFF) return 255;
  const int r = ((c >> 16 & 0xFF) + 25) / 51, g = ((c >> 8 & 0xFF) + 25) / 51, b = ((c & 0xFF) + 25) / 51;
  return static_cast<uint8_t>(1 + 36 * r + 6 * g + b);
}

// Mip levels of a canvas: each level the 2 x 2 average of the one above (alpha averaged too).
std::vector<Canvas> mip_chain(const Canvas &top, int levels) {
  std::vector<Canvas> chain{top};
  for (int k = 1; k < levels; k++) {
    const Canvas &up = chain.back();
    Canvas c(std::max(1, up.w / 2), std::max(1, up.h / 2), CLEAR);
    for (int y = 0; y < c.h; y++)
      for (int x = 0; x < c.w; x++) {
        // Colours weighted by their alpha, so that clear texels (black, alpha 0) around a keyed
        // or translucent shape do not darken its rim in the smaller levels; alpha averaged.
        // For opaque pictures this is the plain average.
        int sum[3] = {0, 0, 0}, alpha = 0, n = 0;
        for (int dy = 0; dy < 2; dy++)
          for (int dx = 0; dx < 2; dx++) {
            const int sx = std::min(up.w - 1, 2 * x + dx), sy = std::min(up.h - 1, 2 * y + dy);
            const uint32_t v = up.get(sx, sy);
            const int a = static_cast<int>(v >> 24);
            for (int p = 0; p < 3; p++) sum[p] += static_cast<int>(v >> (8 * p) & 0xFF) * a;
            alpha += a;
            n++;
          }
        uint32_t v = static_cast<uint32_t>(alpha / n) << 24;
        for (int p = 0; p < 3 && alpha > 0; p++) v |= static_cast<uint32_t>(sum[p] / alpha) << (8 * p);
        c.set(x, y, v);
      }
    chain.push_back(c);
  }
  return chain;
}

// How a picture of the installation is stored; the installation cycles through them so that
// every version, coding and external kind is read by a course load.
enum class Store {
  v3_rle,       // version 3: true colour run-length per level (kind 2), palettised per row (kind 0)
  v2_rows,      // version 2: true colour (kind 1) and palettised (kind 3) row records
  v1_old,       // version 1: palettised, run-length per level
  v3_plain,     // version 3: palettised plain (kind 0) and true colour per row (kind 3)
  pcx_rgb,      // version 3 naming a three-plane PCX strip
  pcx_indexed,  // version 3 naming a one-plane PCX strip
  targa,        // version 3 naming a 32-bit TARGA strip
};

struct Writer {
  std::string dir;
  bool ok = true;
  bool with_sur = true;  // false: picture() writes only the external image, another writer the .SUR

  void file(const std::string &path, const sample_bytes &bytes) {
    ok &= sample_write_file(dir + "/" + path, bytes);
  }

  // Writes folder/name.SUR (and its external image) from a level-0 canvas.
  void picture(const std::string &folder, const std::string &name, const Canvas &top, int mips,
               uint32_t key_mode, Store store, uint16_t scale = 1, sample_texel_fn source = nullptr) {
    const std::vector<Canvas> chain = mip_chain(top, 16);
    sample_texel_fn colour = source ? source : [chain](int level, int x, int y) -> uint32_t {
      if (level < 0 || level >= static_cast<int>(chain.size())) return 0;
      const Canvas &c = chain[level];
      if (x < 0 || y < 0 || x >= c.w || y >= c.h) return 0;
      return c.get(x, y);
    };
    sample_texel_fn index = [colour](int level, int x, int y) -> uint32_t {
      return palette_index(colour(level, x, y));
    };
    sample_sur sur;
    sur.name = name;
    sur.width = static_cast<uint16_t>(top.w);
    sur.height = static_cast<uint16_t>(top.h);
    sur.mips = static_cast<uint16_t>(mips);
    sur.scale = scale;
    sur.flags = key_mode;
    sur.palette = sample_palette();
    sur.texel = colour;
    // A three-plane PCX has no alpha: pictures with transparent texels name a TARGA instead.
    if (store == Store::pcx_rgb && key_mode != 0) store = Store::targa;
    const std::string base = folder.empty() ? name : folder + "/" + name;
    const std::string ext_dir = folder.empty() ? "" : folder + "/";
    switch (store) {
      case Store::v3_rle:
        // Version 3 keeps every smaller level too, so that dropped levels can be made up.
        sur.extra_levels = static_cast<uint16_t>(std::max(0, floor_log2(std::min(top.w, top.h)) - mips));
        sur.formats = {{2, 2, 0, 1, "", nullptr}, {0, 0, 0, 2, "", index}};
        break;
      case Store::v2_rows:
        sur.version = 2;
        sur.formats = {{1, 2, 0, 0, "", nullptr}, {3, 0, 0, 0, "", index}};
        break;
      case Store::v1_old:
        sur.version = 1;
        sur.formats = {{0, 0, 0, 1, "", index}};
        break;
      case Store::v3_plain: sur.formats = {{0, 0, 0, 0, "", index}, {3, 2, 0, 2, "", nullptr}}; break;
      case Store::pcx_rgb:
      case Store::pcx_indexed:
      case Store::targa: {
        const std::string image = name + (store == Store::targa ? ".tga" : ".pcx");
        sur.formats = {{2, 2, 0, 0, image, nullptr}};
        const int strip = sample_mip_strip_width(top.w, mips);
        if (store == Store::targa) {
          file(ext_dir + image,
               sample_tga_bytes({strip, top.h, 32, 2, sample_mip_strip(colour, top.w, top.h, mips)}));
        } else {
          sample_pcx pcx;
          pcx.width = strip;
          pcx.height = top.h;
          pcx.planes = store == Store::pcx_rgb ? 3 : 1;
          pcx.palette = sample_palette();
          pcx.pixel = sample_mip_strip(store == Store::pcx_rgb ? colour : index, top.w, top.h, mips);
          file(ext_dir + image, sample_pcx_bytes(pcx));
        }
        break;
      }
    }
    if (with_sur) file(base + ".SUR", sample_sur_bytes(sur));
  }

  static int floor_log2(int n) {
    int l = 0;
    while (n >= 2) n >>= 1, l++;
    return l;
  }
};

// Damage marks drawn over a hit face of a hull or turret: scratches of bare metal, soot, dents and
// (heavy damage) holes with torn edges, on clear texels so that the paint shows round them. The
// overlay maps mesh coordinates onto the picture with the mesh's origin at its centre and clamps
// at its edges: the edge texels, stretched over the rest of a face larger than the picture, stay
// clear. Scrapes run along the faces, most of them low down, where tanks rub.
struct Marks {
  Canvas c{64, 64, CLEAR};
  uint32_t seed;
  explicit Marks(uint32_t s) : seed(s) {}
  // Paints (r, g, b) with opacity a (0..255) over what is there.
  void over(int x, int y, int r, int g, int b, int a) {
    if (x < 2 || y < 2 || x > 61 || y > 61 || a <= 0) return;
    const uint32_t d = c.get(x, y);
    const int da = static_cast<int>(d >> 24), oa = a + da * (255 - a) / 255;
    auto ch = [&](int s, int shift) {
      const int dc = static_cast<int>(d >> shift & 0xFF);
      return (s * a + dc * da * (255 - a) / 255) / std::max(1, oa);
    };
    c.set(x, y, rgb(ch(r, 16), ch(g, 8), ch(b, 0), oa));
  }
  double noise(int x, int y) const {
    uint32_t h = static_cast<uint32_t>(x) * 374761393u + static_cast<uint32_t>(y) * 668265263u + seed;
    h = (h ^ (h >> 13)) * 1274126177u;
    return ((h ^ (h >> 16)) & 0xFFFF) / 65535.0;
  }
  // Soot: a ragged dark brown spot, strongest (peak opacity) in its middle.
  void soot(int cx, int cy, int r, int peak) {
    for (int y = cy - r; y <= cy + r; y++)
      for (int x = cx - r; x <= cx + r; x++) {
        const double d = std::sqrt(double((x - cx) * (x - cx) + (y - cy) * (y - cy))) / r;
        const double k = (1.0 - d) * (0.55 + 0.45 * noise(x, y));
        if (k > 0.08) over(x, y, 34, 28, 22, static_cast<int>(peak * std::min(1.0, k * 1.6)));
      }
  }
  // A scratch: a line of bright bare metal with a thin shadow below it.
  void scratch(int x0, int y0, int x1, int y1) {
    const int n = std::max(std::abs(x1 - x0), std::abs(y1 - y0));
    for (int i = 0; i <= n; i++) {
      const int x = x0 + (x1 - x0) * i / std::max(1, n), y = y0 + (y1 - y0) * i / std::max(1, n);
      const int fade = (i < 2 || i > n - 2) ? 120 : 215;  // the ends taper
      over(x, y + 1, 40, 38, 34, fade / 3);
      over(x, y, 206, 202, 190, fade);
    }
  }
  // A dent: the upper rim in shadow, the lower rim catching the light.
  void dent(int cx, int cy, int rx, int ry) {
    for (int y = cy - ry; y <= cy + ry; y++)
      for (int x = cx - rx; x <= cx + rx; x++) {
        const double ex = double(x - cx) / rx, ey = double(y - cy) / ry, e = ex * ex + ey * ey;
        if (e > 1.0) continue;
        const int a = static_cast<int>(110 * (0.35 + 0.65 * e));
        if (ey < 0)
          over(x, y, 30, 28, 24, a);
        else
          over(x, y, 180, 176, 166, a * 3 / 4);
      }
  }
  // A hole: a small dark core in a ring of torn, bright metal.
  void hole(int cx, int cy) {
    for (int y = cy - 3; y <= cy + 3; y++)
      for (int x = cx - 3; x <= cx + 3; x++) {
        const int d2 = (x - cx) * (x - cx) + (y - cy) * (y - cy);
        if (d2 <= 2)
          over(x, y, 14, 12, 10, 235);
        else if (d2 <= 9)
          over(x, y, 170, 164, 150, static_cast<int>(120 + 80 * noise(x, y)));
      }
  }
};

Canvas damage_marks(bool heavy) {
  Marks m(heavy ? 202u : 101u);
  // The lowest band: scrapes along the face, a dent, a sooty patch.
  m.soot(44, 54, heavy ? 8 : 5, heavy ? 150 : 110);
  m.scratch(5, 52, 27, 48);
  m.scratch(8, 56, 25, 53);
  m.scratch(33, 58, 58, 51);
  m.dent(20, 57, 4, 2);
  // Higher up (seen on tops and turrets): a scorch and a scratch.
  m.soot(22, 26, 6, 90);
  m.scratch(12, 16, 30, 10);
  if (heavy) {
    m.scratch(4, 46, 30, 42);
    m.scratch(36, 50, 60, 46);
    m.scratch(10, 60, 40, 59);
    m.dent(52, 57, 5, 3);
    m.dent(40, 30, 4, 3);
    m.hole(28, 54);
    m.hole(50, 22);
    m.soot(22, 26, 10, 130);
    m.soot(48, 38, 7, 110);
    m.scratch(34, 12, 56, 18);
  }
  return m.c;
}

Store cycle(int i) {
  static const Store order[] = {Store::v3_rle,  Store::v2_rows,     Store::v1_old, Store::v3_plain,
                                Store::pcx_rgb, Store::pcx_indexed, Store::targa};
  return order[i % 7];
}

// ---- the installation's pictures ------------------------------------------------------------
const char *const course_abc[] = {"eng", "mex", "swa", "eas", "the", "bio", "mon", "cir", "bm1", "bm2",
                                  "bm3", "bm4", "vs1", "vs2", "vs3", "vs4", "bm5", "bm6", "bm7", "bm8"};

// Full-screen loading pictures (shown stretched): a dark backdrop with the course's letters.
// A crate's face: boards of two browns inside a dark frame with a diagonal brace; an emblem of
// the given colour (a power-up's) in the middle when it is not 0.
Canvas crate_face(uint32_t emblem) {
  Canvas c(64, 64, rgb(150, 100, 50));
  for (int y = 0; y < 64; y++)
    if (y % 16 == 0) c.box(0, y, 64, 1, rgb(90, 56, 24));
  for (int y = 4; y < 64; y += 16) c.box(0, y + 6, 64, 1, rgb(170, 120, 66));
  for (int k = 0; k < 6; k++) c.frame(k, k, 64 - 2 * k, 64 - 2 * k, rgb(100, 62, 28));
  for (int t = 6; t < 58; t++) c.box(t - 2, t, 5, 1, rgb(120, 78, 36));
  if (emblem) {
    c.disc(32, 32, 14, rgb(40, 28, 16));
    c.disc(32, 32, 12, emblem);
  }
  return c;
}

void write_loading_pictures(Writer &w) {
  std::vector<std::pair<std::string, std::string>> pictures = {
      {"loadall", "KRAVOLT"}, {"loadbm", "BATTLE"}, {"loadvs", "VERSUS"}};
  for (const char *abc : course_abc) pictures.push_back({std::string("load") + abc, abc});
  int i = 0;
  for (auto &[name, text] : pictures) {
    Canvas c(64, 48, rgb(0, 0, 102));
    c.frame(0, 0, 64, 48, rgb(204, 153, 0));
    c.box(2, 34, 60, 4, rgb(204, 153, 0));
    c.label(0, 4, 64, 28, text, text.size() > 4 ? 1 : 2, WHITE);
    // Pictures are not textures: the readers choose by the screen, not the texture class.
    static const Store order[] = {Store::v3_plain, Store::v3_rle,  Store::v2_rows,
                                  Store::v1_old,   Store::pcx_rgb, Store::targa};
    w.picture("", name, c, 0, 0, order[i++ % 6]);
  }
}

// A place's suffix sign in its 16 x 16 cell at (col, row) of a HUD font page: small letters
// from the cell's left column and its sixth row, so that they follow the place's digit as closely
// as the next digit of a number would (two letters end inside the sign's 12-pixel advance).
void hud_suffix(Canvas &c, int col, int row, const std::string &sign) {
  c.text(col, row + 5, sign, 1, WHITE);
}

// The HUD font pages: white glyphs on transparent texels, key mode 1.
void write_fonts(Writer &w) {
  // The pen advance of a HUD glyph (the game's width table for the codes drawn here).
  auto advance = [](char ch) {
    if (ch >= '0' && ch <= '9') return 14;
    switch (ch) {
      case ':': return 8;
      case 'A': return 15;
      case 'F':
      case 'L':
      case 'S':
      case 'T': return 10;
      case 'I': return 7;
      case 'M':
      case 'N':
      case 'O':
      case 'Q': return 14;
      default: return 12;
    }
  };
  auto glyph16 = [&advance](Canvas &c, int col, int row, const std::string &s) {
    // A 16 x 16 cell whose drawn texels start one row down (the font reads row + 1). A
    // character's 5 x 7 pattern is stretched to 12 rows from the cell's third row, and to at
    // most 10 columns, two fewer than its advance: letters keep a gap between them, rows set 16
    // pixels apart keep four free rows, and a string's ink ends inside its measured width.
    const Glyph *g = find_glyph(s[0]);
    if (!g) return;
    const int w = std::min(10, advance(s[0]) - 2), left = (advance(s[0]) - 2 - w) / 2;
    for (int y = 0; y < 12; y++)
      for (int x = 0; x < w; x++)
        if (g->rows[y * 7 / 12] & (0x10 >> (x * 5 / w))) c.set(col + left + x, row + 3 + y, WHITE);
  };
  Canvas f1(64, 64, CLEAR), f2(64, 64, CLEAR), f3(128, 128, CLEAR), f4(32, 32, CLEAR);
  for (int n = 0; n < 16; n++)
    glyph16(f1, (n % 4) * 16, (n / 4) * 16, std::string(1, static_cast<char>('A' + n)));
  for (int n = 0; n < 10; n++)
    glyph16(f2, (n % 4) * 16, (n / 4) * 16, std::string(1, static_cast<char>('Q' + n)));
  glyph16(f2, 32, 32, ":");
  glyph16(f2, 48, 32, "/");
  glyph16(f2, 0, 48, "-");
  glyph16(f2, 16, 48, "?");
  hud_suffix(f2, 32, 48, "\xBA");  // the place's suffix in Spanish and Italian
  glyph16(f2, 48, 48, "?");
  // cfont3: big digits in 32 x 32 cells, small digits and the suffix signs from (64, 65).
  for (int i = 0; i < 10; i++)
    f3.text((i % 4) * 32 + 6, (i / 4) * 32 + 2, std::string(1, static_cast<char>('0' + i)), 4, WHITE);
  f3.text(6, 98, "?", 4, WHITE);               // code 170
  f3.label(32, 96, 31, 16, "KMH", 1, WHITE);   // code 180
  f3.label(32, 112, 31, 16, "MPH", 1, WHITE);  // code 181
  for (int i = 0; i < 10; i++)
    glyph16(f3, 64 + (i % 4) * 16, 64 + (i / 4) * 16, std::string(1, static_cast<char>('0' + i)));
  // The places' suffixes: English, then French (first, and the others).
  hud_suffix(f3, 64 + 32, 64 + 32, "ST");
  hud_suffix(f3, 64 + 48, 64 + 32, "ND");
  hud_suffix(f3, 64 + 0, 64 + 48, "RD");
  hud_suffix(f3, 64 + 16, 64 + 48, "TH");
  hud_suffix(f3, 64 + 32, 64 + 48, "ER");
  hud_suffix(f3, 64 + 48, 64 + 48, "E");
  // cfont4: the four accent marks (16 x 8 each), the apostrophe and the plus sign.
  f4.text(5, 1, "`", 1, WHITE);
  f4.text(16 + 5, 1, "^", 1, WHITE);
  f4.text(5, 8 + 1, "'", 1, WHITE);
  f4.text(16 + 5, 8 + 1, "\"", 1, WHITE);
  f4.text(16 + 5, 8 + 6, "'", 1, WHITE);
  glyph16(f4, 0, 16, "+");
  w.picture("common", "cfont1", f1, 0, 1, Store::v3_rle);
  w.picture("common", "cfont2", f2, 0, 1, Store::v2_rows);
  w.picture("common", "cfont3", f3, 0, 1, Store::v3_plain);
  w.picture("common", "cfont4", f4, 0, 1, Store::v1_old);
  const std::pair<const char *, const char *> go[] = {{"goex", "!"}, {"gog", "G"}, {"goo", "O"}};
  for (auto &[name, text] : go) {
    Canvas c(32, 32, CLEAR);
    c.text(6, 2, text, 4, rgb(255, 255, 0));
    w.picture("common", name, c, 0, 1, Store::pcx_indexed);
  }
}

// The shine of the own tank's upward faces, added over the paint: a soft white spot whose middle
// faces straight up (the renderer looks the picture up by the faces' normals), fading to nothing
// at the picture's edge. Colour and alpha fall together, so that a renderer that adds
// the colour alone shows the same soft spot.
Canvas highlight_blob() {
  Canvas c(64, 64, CLEAR);
  for (int y = 0; y < 64; y++)
    for (int x = 0; x < 64; x++) {
      const double dx = (x + 0.5 - 32) / 31, dy = (y + 0.5 - 32) / 31, d = std::sqrt(dx * dx + dy * dy);
      if (d >= 1) continue;
      const double k = std::cos(d * M_PI / 2);
      const int a = static_cast<int>(std::lround(255 * k)), v = static_cast<int>(std::lround(192 * k));
      c.set(x, y, rgb(v, v, v, a));
    }
  return c;
}

// Cloud shadows, laid translucent over the ground that the course flags for them: dark blue-grey
// patches of cloud with clear sky between them, and a clear rim (the renderer stretches the edge
// texels over all ground beyond the picture).
Canvas cloud_shadows() {
  Canvas c(64, 64, CLEAR);
  const struct {
    int x, y, r;
  } puffs[] = {{18, 16, 9}, {26, 20, 7}, {13, 24, 6}, {44, 14, 8}, {50, 22, 6}, {38, 36, 10},
               {30, 42, 7}, {46, 44, 8}, {16, 46, 9}, {22, 52, 6}, {52, 52, 5}, {28, 30, 4}};
  for (int y = 0; y < 64; y++)
    for (int x = 0; x < 64; x++) {
      double density = 0;
      for (const auto &p : puffs) {
        const double dx = x + 0.5 - p.x, dy = y + 0.5 - p.y, q = (dx * dx + dy * dy) / (p.r * p.r);
        if (q < 1) density += (1 - q) * (1 - q);
      }
      // The rim: clear within 4 texels of the edge, fading in over the next 4.
      const int edge = std::min(std::min(x, 63 - x), std::min(y, 63 - y));
      const double rim = std::clamp((edge - 4) / 4.0, 0.0, 1.0);
      const int a = static_cast<int>(std::lround(std::min(1.0, density * 1.6) * rim * 220));
      if (a > 0) c.set(x, y, rgb(28, 32, 44, a));
    }
  return c;
}

// A mine's rim band: diagonal warning stripes of two colours.
Canvas warning_stripes(uint32_t a, uint32_t b) {
  Canvas c(32, 32, a);
  for (int y = 0; y < 32; y++)
    for (int x = 0; x < 32; x++)
      if (((x + y) / 8) % 2) c.set(x, y, b);
  return c;
}

// A chicken's wing: white, with three rows of feather edges (grey scallops) across it.
Canvas feathers() {
  Canvas c(32, 32, rgb(250, 248, 240));
  for (int row = 0; row < 3; row++)
    for (int x = 0; x < 32; x++) {
      const int phase = (x + row * 4) % 8, y = 8 + row * 9 + (phase - 4) * (phase - 4) / 6;
      c.set(x, y, rgb(170, 166, 158));
      c.set(x, y + 1, rgb(215, 212, 204));
    }
  return c;
}

// HUD and effect sprites of the "ingame" folder.
void write_ingame(Writer &w) {
  int i = 0;
  // Weapon icons and HUD pictures: a coloured disc with a short label, transparent corners.
  const std::tuple<const char *, const char *, uint32_t> icons[] = {
      {"p-mine", "MIN", rgb(204, 0, 0)},     {"p-emine", "EMN", rgb(0, 102, 204)},
      {"p-homer", "HOM", rgb(204, 102, 0)},  {"p-ufo", "UFO", rgb(0, 153, 51)},
      {"p-conc", "CON", rgb(153, 0, 153)},   {"p-turbo", "TRB", rgb(255, 102, 0)},
      {"p-shield", "SHD", rgb(0, 153, 153)}, {"p-shell", "SHL", rgb(102, 102, 102)},
      {"p-warp", "WRP", rgb(102, 0, 204)},   {"warning", "!", rgb(204, 0, 0)},
      {"replay", "R", rgb(0, 0, 153)},       {"shoot", "T", rgb(51, 51, 51)}};
  for (auto &[name, text, colour] : icons) {
    Canvas c(64, 64, CLEAR);
    c.disc(32, 32, 30, colour);
    c.ring(32, 32, 27, 30, WHITE);
    c.label(0, 0, 64, 64, text, std::strlen(text) == 1 ? 5 : 3, WHITE);
    w.picture("ingame", name, c, 0, 1, cycle(i++));
  }
  {
    Canvas c(64, 64, CLEAR);  // the speed dial: a ring with tick marks
    c.disc(32, 38, 26, rgb(0, 0, 51));
    c.ring(32, 38, 24, 26, WHITE);
    for (int t = 0; t < 9; t++) c.box(8 + t * 6, 12 + (t - 4) * (t - 4), 2, 4, rgb(255, 204, 0));
    w.picture("ingame", "speedo", c, 0, 1, cycle(i++));
  }
  {
    Canvas c(64, 64, CLEAR);                   // needles, map dots and the energy-bar pieces
    c.box(0, 0, 5, 35, rgb(255, 51, 0));       // speed needle
    c.box(54, 0, 4, 32, rgb(255, 255, 0));     // turret needle (texels 49-63)
    c.disc(60, 4, 3, rgb(255, 255, 0));        // player dot (56, 0)-(64, 8)
    c.disc(60, 12, 3, rgb(255, 0, 0));         // other tanks' dot (56, 8)-(64, 16)
    c.box(31, 51, 10, 12, WHITE);              // left cap
    c.box(44, 51, 8, 12, rgb(204, 204, 204));  // middle piece
    c.box(53, 51, 10, 12, WHITE);              // right cap
    w.picture("ingame", "dotdial", c, 0, 1, Store::v3_rle);
  }
  {
    Canvas c(32, 32, CLEAR);
    c.ring(16, 16, 11, 15, WHITE);
    c.box(15, 0, 2, 8, WHITE);
    w.picture("ingame", "circle", c, 0, 1, Store::v2_rows);
  }
  {
    Canvas c(32, 32, CLEAR);
    for (int y = 0; y < 24; y++) c.box(16 - y / 2, 4 + y, y + 1, 1, rgb(255, 204, 0));
    w.picture("ingame", "batarrow", c, 0, 1, Store::v1_old);
  }
  // Effects: soft spots in alpha key mode, with a few levels.
  const std::tuple<const char *, uint32_t> glows[] = {{"glow", rgb(255, 204, 102)},
                                                      {"pcglow", rgb(255, 204, 102)},
                                                      {"fireball", rgb(255, 102, 0)},
                                                      {"ball1", rgb(255, 255, 153)},
                                                      {"flare3", rgb(255, 255, 255)},
                                                      {"a_exp02", rgb(255, 153, 0)},
                                                      {"ufo", rgb(102, 255, 102)},
                                                      {"smoke2", rgb(153, 153, 153)},
                                                      {"pcsmoke", rgb(153, 153, 153)},
                                                      {"smke2", rgb(102, 102, 102)},
                                                      {"splash2", rgb(153, 204, 255)},
                                                      {"splash3", rgb(153, 204, 255)},
                                                      {"cloudy", 0},
                                                      {"blob", 0},
                                                      {"snow", rgb(255, 255, 255)},
                                                      {"reflex", rgb(204, 204, 255)},
                                                      {"helix", rgb(153, 204, 255)}};
  for (auto &[name, colour] : glows) {
    const Store store = cycle(i++);
    // The renderer's two course pictures keep their partial alpha: true colour only.
    if (std::strcmp(name, "blob") == 0) {
      w.picture("ingame", name, highlight_blob(), 2, 2, Store::targa);
    } else if (std::strcmp(name, "cloudy") == 0) {
      w.picture("ingame", name, cloud_shadows(), 2, 2, Store::targa);
    } else {
      Canvas c(32, 32, CLEAR);
      c.glow(16, 16, 16, colour);
      // The weapons' animated sheets (sample_write_weapons) are these two names' pictures: the
      // glow keeps only its external image.
      w.with_sur = std::strcmp(name, "a_exp02") != 0 && std::strcmp(name, "ball1") != 0;
      w.picture("ingame", name, c, 2, 2, store);
      w.with_sur = true;
    }
  }
  // The damage marks keep their partial alpha: true colour only.
  w.picture("ingame", "damage1", damage_marks(false), 2, 2, Store::targa);
  w.picture("ingame", "damage2", damage_marks(true), 2, 2, Store::targa);
  // The power-up crates: a crate with the emblem of what it holds, one picture per crate shape.
  const std::tuple<const char *, uint32_t> crates[] = {
      {"cshell", rgb(255, 255, 0)},  {"cmine", rgb(255, 0, 0)},     {"cemine", rgb(0, 0, 255)},
      {"chomer", rgb(255, 128, 0)},  {"cconc", rgb(128, 128, 128)}, {"cturbo", rgb(0, 255, 255)},
      {"cshield", rgb(64, 64, 255)}, {"cufo", rgb(0, 255, 0)},      {"cwarp", rgb(255, 0, 255)}};
  for (auto &[name, colour] : crates) w.picture("ingame", name, crate_face(colour), 3, 0, cycle(i++));
  // The tracks' spray: near-white soft spots that the spray tints with the colour of the surface
  // thrown up (a dark picture would darken every spray whatever the ground).
  for (const char *name : {"filth", "crap"}) {
    Canvas c(32, 32, CLEAR);
    c.puff(16, 16, 16, rgb(240, 236, 228));
    w.picture("ingame", name, c, 2, 2, cycle(i++));
  }
  {
    Canvas c(32, 32, CLEAR);
    c.ring(16, 16, 10, 15, rgb(255, 102, 0));
    w.picture("ingame", "flame2b", c, 2, 1, Store::v3_rle);
  }
  {
    Canvas c(32, 32, CLEAR);
    c.disc(16, 16, 14, rgb(40, 30, 20));
    c.disc(16, 16, 8, rgb(20, 15, 10));
    w.picture("ingame", "crater", c, 2, 1, Store::v3_plain);
  }
  {
    Canvas c(32, 32, CLEAR);
    c.ring(16, 16, 9, 11, rgb(255, 0, 0));
    c.box(15, 2, 2, 28, rgb(255, 0, 0));
    c.box(2, 15, 28, 2, rgb(255, 0, 0));
    w.picture("ingame", "xhair", c, 0, 1, Store::v2_rows);
  }
  // The mines' rim bands (yellow and black; the electro mine's cyan and dark blue) and the
  // chickens' wings.
  w.picture("ingame", "mstripe", warning_stripes(rgb(255, 204, 0), rgb(24, 24, 16)), 2, 0, Store::v3_rle);
  w.picture("ingame", "estripe", warning_stripes(rgb(64, 230, 255), rgb(10, 30, 90)), 2, 0, Store::v2_rows);
  w.picture("ingame", "feather", feathers(), 2, 0, Store::v3_plain);
}

// Course textures: the quadrant test textures, ground and wall textures, background bands and
// the course maps, in every stored form.
void write_course(Writer &w, const std::string &course, const std::string &abc, bool arena) {
  const std::string folder = "levels/" + course;
  int i = 0;
  for (const char *name : {"quad", "quadv2", "quadv1", "quadpl", "quadpcx", "quadpx1", "quadtga"}) {
    Canvas c(64, 64, BLACK);
    for (int y = 0; y < 64; y++)
      for (int x = 0; x < 64; x++) c.set(x, y, sample_quadrant_texel(64, 64, 0, x, y));
    // The quadrant texture's levels follow the documented turn, not an average.
    sample_texel_fn quad = [](int level, int x, int y) { return sample_quadrant_texel(64, 64, level, x, y); };
    w.picture(folder, name, c, 3, 0, cycle(i++), 2, quad);
  }
  auto pattern = [](uint32_t a, uint32_t b, int cell) {
    Canvas c(64, 64, a);
    for (int y = 0; y < 64; y++)
      for (int x = 0; x < 64; x++)
        if (((x / cell) + (y / cell)) & 1) c.set(x, y, b);
    return c;
  };
  // Ground and wall patterns keep halving down to levels whose texels average a whole check, so
  // that distant ground turns into its mean colour instead of a shimmering pattern.
  w.picture(folder, "road", pattern(rgb(102, 102, 102), rgb(76, 76, 76), 16), 5, 0, cycle(i++));
  w.picture(folder, "grass", pattern(rgb(0, 153, 0), rgb(51, 102, 0), 8), 4, 0, cycle(i++));
  w.picture(folder, "rock", pattern(rgb(153, 102, 51), rgb(102, 51, 0), 4), 3, 0, cycle(i++));
  w.picture(folder, "wall", pattern(rgb(204, 51, 0), rgb(255, 255, 255), 32), 5, 0, cycle(i++));
  w.picture(folder, "crate", crate_face(0), 3, 0, cycle(i++));
  {
    // A tree for the course's billboards: a trunk and a crown of two greens on a keyed (clear)
    // background, upright (the top row is the top of the tree).
    Canvas c(64, 64, CLEAR);
    c.box(28, 44, 8, 20, rgb(102, 61, 20));
    for (int y = 2; y < 50; y++) {
      const int half = 2 + (y - 2) * 26 / 48;
      for (int x = 32 - half; x < 32 + half; x++)
        c.set(x, y, ((x + y / 6) % 5 == 0) ? rgb(20, 110, 30) : rgb(34, 150, 40));
    }
    w.picture(folder, "tree", c, 3, 1, cycle(i++));
  }
  {
    // The skyline band: clear sky above a row of distant blue-green hills.
    Canvas c(64, 64, CLEAR);
    for (int x = 0; x < 64; x++) {
      const int top = 6 + (x * 7 % 11) + (x % 16 < 8 ? x % 8 : 8 - x % 8);
      c.box(x, top, 1, 64 - top, rgb(40, 110, 90, 255));
    }
    w.picture(folder, "sky1", c, 0, 1, cycle(i++));
  }
  {
    // Clouds: white puffs whose alpha fades towards their edge (the colour stays white, so the
    // translucent band never darkens the sky). Stored as true colour only: a palette entry has no
    // partial alpha.
    Canvas c(64, 32, CLEAR);
    c.puff(20, 16, 14, rgb(255, 255, 255));
    c.puff(44, 18, 12, rgb(240, 240, 240));
    w.picture(folder, "cloud1", c, 0, 2, Store::targa);
  }
  {
    // The ponds' water: pale, translucent ripples (the bed shows through), tinted with the
    // course's water colour where it is drawn; repeats every 64 texels, one per ground tile. True
    // colour only: a palette entry has no partial alpha.
    Canvas c(64, 64, CLEAR);
    constexpr double turn = 2 * M_PI / 64;
    for (int y = 0; y < 64; y++)
      for (int x = 0; x < 64; x++) {
        const double wave = std::sin(turn * (2 * x + 3 * y) + 1.5 * std::sin(turn * 3 * y)) *
                            std::sin(turn * (x - 2 * y) + 0.7);
        const int v = static_cast<int>(205 + 40 * wave), a = static_cast<int>(150 + 45 * wave);
        c.set(x, y, rgb(v, v, std::min(255, v + 10), a));
      }
    w.picture(folder, "water", c, 3, 2, Store::targa);
  }
  {
    Canvas c(64, 64, CLEAR);  // the course map: a loop of track
    c.ring(32, 32, 20, 26, rgb(204, 204, 204));
    c.label(0, 0, 64, 64, abc, 2, rgb(255, 204, 0));
    w.picture(folder, abc + "map", c, 0, 1, cycle(i++));
    if (arena) {
      c.frame(0, 0, 64, 64, rgb(255, 0, 0));
      w.picture(folder, abc + "bmap", c, 0, 1, cycle(i++));
    }
  }
}

// Small odd images for the fuzz replays: edge cases of each reader.
void write_fuzz_images(Writer &w) {
  const std::string folder = "fuzz/images/";
  sample_sur sur;
  sur.width = 16;
  sur.height = 8;
  sur.mips = 4;
  sur.palette = sample_palette();
  sur.texel = [](int level, int x, int y) {
    return static_cast<uint32_t>(0xFF000000u | level << 16 | y << 8 | x);
  };
  // Runs that end exactly at their block's end; every coding; more levels than the height has.
  for (uint16_t coding = 0; coding < 3; coding++) {
    sur.formats = {{2, 2, 0, coding, "", nullptr}, {0, 0, 0, coding, "", [](int, int, int) { return 200u; }}};
    w.file(folder + "rle" + std::to_string(coding) + ".sur", sample_sur_bytes(sur));
  }
  sur.version = 2;
  sur.formats = {{1, 2, 0, 0, "", nullptr}};
  w.file(folder + "rows.sur", sample_sur_bytes(sur));
  sample_bytes cut = sample_sur_bytes(sur);
  cut.resize(cut.size() / 2);
  w.file(folder + "cut.sur", cut);
  sur.version = 3;
  sur.formats = {{2, 2, 0, 0, "odd.pcx", nullptr}};
  w.file(folder + "ext.sur", sample_sur_bytes(sur));
  sample_pcx pcx;
  pcx.width = 7;
  pcx.height = 5;
  pcx.palette = sample_palette();
  pcx.pixel = [](int x, int y) { return static_cast<uint32_t>(x * 7 + y * 2 + 190); };
  w.file(folder + "odd.pcx", sample_pcx_bytes(pcx));
  pcx.planes = 3;
  pcx.pixel = [](int x, int y) { return static_cast<uint32_t>(0xFF000000u | x << 20 | y << 12 | 0xC7); };
  w.file(folder + "odd3.pcx", sample_pcx_bytes(pcx));
  w.file(folder + "odd.tga",
         sample_tga_bytes({3, 5, 32, 2, [](int x, int y) { return static_cast<uint32_t>(x << 8 | y); }}));
}

}  // namespace

std::array<uint32_t, 256> sample_hud_suffix_cell(const std::string &sign) {
  Canvas c(16, 16, CLEAR);
  hud_suffix(c, 0, 0, sign);
  std::array<uint32_t, 256> cell{};
  std::copy(c.px.begin(), c.px.end(), cell.begin());
  return cell;
}

bool sample_write_pictures(const std::string &dir) {
  Writer w{dir};
  write_loading_pictures(w);
  write_fonts(w);
  write_ingame(w);
  write_course(w, "england", "eng", false);
  write_course(w, "bm1", "bm1", true);
  write_course(w, "mexico", "mex", false);
  write_course(w, "swamp", "swa", false);
  write_fuzz_images(w);
  return w.ok;
}
