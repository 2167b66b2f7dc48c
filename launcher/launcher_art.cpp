// Writes the launcher's picture (320 x 240) and window icon (48 x 48): 8-bit BMP files with a
// 256-colour palette, stored bottom-up and uncompressed. Run at build time beside the program.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// A w by h canvas of palette indices, one byte per pixel, row y starting at y * w; px must hold w
// * h entries.
struct Image {
  int w, h;
  std::vector<uint8_t> px;  // palette indices, top row first
  void set(int x, int y, uint8_t c) {
    // Points outside the canvas are dropped, so fill, text and tank may draw past the edges
    // without harm.
    if (x >= 0 && y >= 0 && x < w && y < h) px[static_cast<size_t>(y) * w + x] = c;
  }
  // Fills the half-open rectangle [x0, x1) by [y0, y1); nothing is drawn when x1 <= x0 or y1 <=
  // y0.
  void fill(int x0, int y0, int x1, int y1, uint8_t c) {
    for (int y = y0; y < y1; y++)
      for (int x = x0; x < x1; x++) set(x, y, c);
  }
};

// Palette: 0-63 sky from deep blue to orange, 64-95 hills, 96-111 road, 112-127 tank, 128 white,
// 129 black, 130 yellow.
std::vector<uint8_t> palette() {
  std::vector<uint8_t> p(256 * 4, 0);
  // Entries are stored blue, green, red as BMP palettes require; the fourth byte stays 0.
  auto put = [&](int i, int r, int g, int b) {
    p[i * 4 + 0] = static_cast<uint8_t>(b);
    p[i * 4 + 1] = static_cast<uint8_t>(g);
    p[i * 4 + 2] = static_cast<uint8_t>(r);
  };
  // Sky ramp: entry 0 is (20, 30, 110) and entry 63 is (209, 156, 47) in red, green, blue.
  for (int i = 0; i < 64; i++) put(i, 20 + i * 3, 30 + i * 2, 110 - i);
  for (int i = 0; i < 32; i++) put(64 + i, 30 + i, 90 + i * 2, 30 + i);
  for (int i = 0; i < 16; i++) put(96 + i, 70 + i * 4, 70 + i * 4, 75 + i * 4);
  for (int i = 0; i < 16; i++) put(112 + i, 60 + i * 5, 70 + i * 4, 40 + i * 2);
  put(128, 255, 255, 255);
  put(129, 0, 0, 0);
  put(130, 250, 210, 40);
  return p;
}

// 5 x 7 letters of the title.
const char *glyph(char c) {
  switch (c) {
    case 'K': return "10001100101010011000101001001010001";
    case 'R': return "11110100011000111110101001001010001";
    case 'A': return "01110100011000111111100011000110001";
    case 'V': return "10001100011000110001100010101000100";
    case 'O': return "01110100011000110001100011000101110";
    case 'L': return "10000100001000010000100001000011111";
    case 'T': return "11111001000010000100001000010000100";
    default: return "00000000000000000000000000000000000";
  }
}

// Each letter takes 6 * scale pixels across (5 columns and a gap), and its glyph string is read
// row by row, 5 characters a row; the shadow goes down first, 2 pixels right and down, so the
// letter covers it. Letters without a glyph advance as blanks.
void text(Image &img, const char *s, int x, int y, int scale, uint8_t c, uint8_t shadow) {
  for (; *s; s++, x += 6 * scale) {
    const char *g = glyph(*s);
    for (int r = 0; r < 7; r++)
      for (int col = 0; col < 5; col++)
        if (g[r * 5 + col] == '1') {
          img.fill(x + col * scale + 2, y + r * scale + 2, x + (col + 1) * scale + 2, y + (r + 1) * scale + 2,
                   shadow);
          img.fill(x + col * scale, y + r * scale, x + (col + 1) * scale, y + (r + 1) * scale, c);
        }
  }
}

// A tank seen from the side: tracks, hull, turret and barrel, scaled.
void tank(Image &img, int x, int y, int s) {
  // The tank spans 32 * s pixels across (the barrel's end) and 10 * s down from x, y.
  img.fill(x, y + 6 * s, x + 30 * s, y + 10 * s, 129);  // tracks
  for (int i = 0; i < 6; i++) img.fill(x + (2 + i * 5) * s, y + 7 * s, x + (4 + i * 5) * s, y + 9 * s, 100);
  img.fill(x + 2 * s, y + 3 * s, x + 28 * s, y + 6 * s, 118);  // hull
  img.fill(x + 8 * s, y, x + 18 * s, y + 3 * s, 122);          // turret
  img.fill(x + 18 * s, y + s, x + 32 * s, y + 2 * s, 114);     // barrel
}

bool write_bmp(const std::string &path, const Image &img) {
  // BMP rows are padded to a multiple of 4 bytes: 320 and 48 need none, a width of 5 would give 8.
  const int stride = (img.w + 3) & ~3;
  // Pixel data follows the 14-byte file header, the 40-byte info header and 256 four-byte palette
  // entries.
  const uint32_t data = 14 + 40 + 1024;
  const uint32_t size = data + static_cast<uint32_t>(stride * img.h);
  std::vector<uint8_t> out;
  auto u16 = [&](uint32_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
  };
  auto u32 = [&](uint32_t v) {
    u16(v & 0xFFFF);
    u16(v >> 16);
  };
  out.push_back('B');
  out.push_back('M');
  u32(size);
  u32(0);
  u32(data);
  u32(40);
  u32(static_cast<uint32_t>(img.w));
  // A positive height marks the rows as stored bottom-up.
  u32(static_cast<uint32_t>(img.h));
  u16(1);
  u16(8);
  u32(0);
  u32(static_cast<uint32_t>(stride * img.h));
  // 2835 pixels per metre is about 72 dots per inch, both ways.
  u32(2835);
  u32(2835);
  u32(256);
  u32(0);
  std::vector<uint8_t> pal = palette();
  out.insert(out.end(), pal.begin(), pal.end());
  // The bottom row is written first; padding bytes are 0.
  for (int y = img.h - 1; y >= 0; y--) {
    for (int x = 0; x < stride; x++)
      out.push_back(x < img.w ? img.px[static_cast<size_t>(y) * img.w + x] : 0);
  }
  std::FILE *f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  const bool ok = std::fwrite(out.data(), 1, out.size(), f) == out.size();
  // A write that fails only when the buffer is flushed shows in fclose, so both results count.
  return std::fclose(f) == 0 && ok;
}

Image picture() {
  Image img{320, 240, std::vector<uint8_t>(320 * 240, 0)};
  // Rows 0 to 149 take sky entries 0 to 63: row 149 gives 149 * 63 / 149 = 63.
  for (int y = 0; y < 150; y++) img.fill(0, y, 320, y + 1, static_cast<uint8_t>(y * 63 / 149));
  // Rolling hills, then the road running to the horizon.
  for (int x = 0; x < 320; x++) {
    // A triangle wave between 0 and 20, halved, puts the hilltop between rows 130 and 140: x = 0
    // gives 130, x = 3 gives (20 - 1) / 2 + 130 = 139.
    const int top = 130 + ((x * 7) % 40 < 20 ? (x * 7) % 20 : 20 - (x * 7) % 20) / 2;
    for (int y = top; y < 240; y++) img.set(x, y, static_cast<uint8_t>(64 + (y - top) * 31 / (240 - top)));
  }
  // The road's half-width grows from 10 at row 150 to 10 + 89 * 110 / 90 = 118 at row 239, and its
  // shade from entry 96 to 110.
  for (int y = 150; y < 240; y++) {
    const int half = 10 + (y - 150) * 110 / 90;
    img.fill(160 - half, y, 160 + half, y + 1, static_cast<uint8_t>(96 + (y - 150) * 15 / 90));
    // The white centre dash is drawn on rows whose eighth is even: 150-151, 160-167, 176-183 and
    // so on.
    if ((y / 8) % 2 == 0) img.fill(158, y, 162, y + 1, 128);
  }
  // The tanks and title are drawn after the road, so they lie on top of it.
  tank(img, 70, 170, 3);
  tank(img, 200, 150, 2);
  text(img, "KRAVOLT", 55, 30, 5, 130, 129);
  return img;
}

Image icon() {
  // The icon starts filled with sky entry 20, with ground from row 34 and yellow bars across the
  // top and bottom two rows.
  Image img{48, 48, std::vector<uint8_t>(48 * 48, 20)};
  img.fill(0, 34, 48, 48, 80);
  tank(img, 1, 18, 1);
  img.fill(0, 0, 48, 2, 130);
  img.fill(0, 46, 48, 48, 130);
  return img;
}

}  // namespace

// Exit codes: 2 for a wrong argument count, 1 when either file fails (the icon is not tried once
// the picture fails), 0 otherwise.
int main(int argc, char **argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: launcher_art <folder>\n");
    return 2;
  }
  const std::string dir = argv[1];
  if (!write_bmp(dir + "/launcher.bmp", picture()) || !write_bmp(dir + "/launcher_icon.bmp", icon())) {
    std::fprintf(stderr, "launcher_art: cannot write into %s\n", dir.c_str());
    return 1;
  }
  return 0;
}
