// HUD bitmap fonts: the glyph table and the glyph drawing through the 2-D primitives.
#include "graphics/font.h"

#include <initializer_list>

#include "graphics/sprite.h"
#include "graphics/texture.h"

// ---- font state ------------------------------------------------------------------------------
sGlyph font_glyphs[256];               // filled by font_init
// Indexed by glyph page; entry 0 stays null because the load loop starts at page 1 and glyphs of
// page 0 are never drawn.
sTexture *font_textures[FONT_PAGES];   // pages 1..4
// Slot order matches font_draw_countdown: 0 for '!', 1 for 'G', 2 for 'O'.
sTexture *font_countdown_textures[3];  // '!', 'G', 'O'

namespace {

// Glyph cells lie on a grid of 16-texel steps, and each glyph is drawn as a 16 x 16 pixel
// rectangle.
constexpr int FONT_CELL = 16;  // glyph size in pixels and texels
// Big digits sit four to a row in 32-texel cells, so digit 6 is at column 64, row 32.
constexpr int BIG_CELL = 32;   // big digit cells of "cfont3"

// The accent marks of "cfont4" (u, v), marks 1 to 4.
constexpr uint8_t accent_marks[5][2] = {{0, 0}, {0, 0}, {16, 0}, {0, 8}, {16, 8}};

// Sets where the glyph is read from and clears its accent but leaves its width, so the widths set
// in font_init survive later calls from font_set_mode; the code is masked to 0..255.
void set_glyph(int code, int page, int row, int column) {
  sGlyph &g = font_glyphs[code & 0xFF];
  g.page = static_cast<uint8_t>(page);
  g.row = static_cast<uint8_t>(row);
  g.column = static_cast<uint8_t>(column);
  g.accent = 0;
}

// A copy of a letter's glyph with an accent.
void set_accented(int code, int letter, int accent) {
  // Copies the whole record, width included; font_init makes these copies before setting widths,
  // so they start at 12 until a width range below covers them.
  font_glyphs[code] = font_glyphs[letter];
  font_glyphs[code].accent = static_cast<uint8_t>(accent);
}

// Inclusive range: set_width('0', '9', 14) sets ten entries.
void set_width(int first, int last, int width) {
  for (int c = first; c <= last; c++) font_glyphs[c].width = static_cast<uint8_t>(width);
}

// The lower-case code is found by its offset from 'A', so only letters give a meaningful partner:
// 'I' also sets 'i'.
void set_width_both(char upper, int width) {
  font_glyphs[static_cast<uint8_t>(upper)].width = static_cast<uint8_t>(width);
  font_glyphs[static_cast<uint8_t>(upper - 'A' + 'a')].width = static_cast<uint8_t>(width);
}

// The big cell (column, row) of a digit.
void big_cell(int digit, int *column, int *row) {
  *column = (digit % 4) * BIG_CELL;
  *row = (digit / 4) * BIG_CELL;
}

}  // namespace

void font_init() {
  static const char *const pages[FONT_PAGES] = {nullptr, "cfont3", "cfont1", "cfont2", "cfont4"};
  for (int p = 1; p < FONT_PAGES; p++) font_textures[p] = load_texture(pages[p], TEX_COMMON);
  font_countdown_textures[0] = load_texture("goex", TEX_COMMON);
  font_countdown_textures[1] = load_texture("gog", TEX_COMMON);
  font_countdown_textures[2] = load_texture("goo", TEX_COMMON);

  // Every code first becomes undrawable (page 0) with width 12, so codes not set below draw
  // nothing yet still advance the pen.
  for (sGlyph &g : font_glyphs) g = {0, 0, 0, 0, 12};
  // Four cells per row: '9' (i = 9) lands at row 32, column 16 of page 1.
  for (int i = 0; i < 10; i++) set_glyph('0' + i, 1, (i / 4) * FONT_CELL, (i % 4) * FONT_CELL);
  // Sixteen letters fill the 4 x 4 cells of page 2; upper and lower case share a cell.
  for (int n = 0; n < 16; n++) {
    set_glyph('A' + n, 2, (n / 4) * FONT_CELL, (n % 4) * FONT_CELL);
    set_glyph('a' + n, 2, (n / 4) * FONT_CELL, (n % 4) * FONT_CELL);
  }
  // Q to Z fill page 3 up to row 32, column 16, so ':' below takes the next cell, row 32, column
  // 32.
  for (int n = 0; n < 10; n++) {
    set_glyph('Q' + n, 3, (n / 4) * FONT_CELL, (n % 4) * FONT_CELL);
    set_glyph('q' + n, 3, (n / 4) * FONT_CELL, (n % 4) * FONT_CELL);
  }
  set_glyph(':', 3, 32, 32);
  set_glyph('-', 3, 48, 0);
  set_glyph('?', 3, 48, 16);
  set_glyph('/', 3, 32, 48);
  set_glyph(191, 3, 48, 48);
  set_glyph('\'', 4, 8, 16);
  set_glyph('+', 4, 16, 0);
  // Arguments are the new code, the base letter and the mark number in accent_marks.
  set_accented(192, 'A', 4);
  set_accented(193, 'A', 3);
  set_accented(196, 'A', 1);
  set_accented(201, 'E', 3);
  set_accented(202, 'E', 2);
  set_accented(204, 'I', 4);
  set_accented(205, 'I', 3);
  set_accented(211, 'O', 3);
  set_accented(218, 'U', 3);
  set_accented(219, 'U', 2);

  // Widths: 12 unless listed here.
  font_glyphs[static_cast<unsigned char>(' ')].width = 8;
  set_width('0', '9', 14);
  font_glyphs[static_cast<unsigned char>(':')].width = 8;
  set_width_both('A', 15);
  for (char c : {'F', 'L', 'S', 'T'}) set_width_both(c, 10);
  set_width_both('I', 7);
  for (char c : {'M', 'N', 'O', 'Q'}) set_width_both(c, 14);
  // Each range covers every code in it, including codes given no glyph above, which stay
  // undrawable but advance by the new width.
  set_width(192, 197, 15);
  set_width(204, 207, 9);
  set_width(210, 214, 14);

  // Codes 160..163 go back to mode 0 on every init.
  font_set_mode(0);
}

void font_set_mode(int mode) {
  // (row, column) pairs on page 1, where font_draw_char shifts cells by 64 and 65 texels; in mode
  // 1 codes 161 to 163 share one cell.
  static const uint8_t mode0[4][2] = {{32, 32}, {32, 48}, {48, 0}, {48, 16}};
  static const uint8_t mode1[4][2] = {{48, 32}, {48, 48}, {48, 48}, {48, 48}};
  for (int i = 0; i < 4; i++) {
    const int code = 160 + i;
    switch (mode) {
      case 0: set_glyph(code, 1, mode0[i][0], mode0[i][1]); break;
      case 1: set_glyph(code, 1, mode1[i][0], mode1[i][1]); break;
      // Page 0 makes the four codes undrawable, though their widths still advance the pen.
      case 2: set_glyph(code, 0, 0, 0); break;
      case 3:
      case 4: set_glyph(code, 3, 48, 32); break;
      // An unknown mode returns on the first pass, leaving all four codes as they were.
      default: return;
    }
  }
}

void font_draw_char(int code, int32_t x, int32_t y, int red, int green, int blue) {
  const sGlyph &g = font_glyphs[code & 0xFF];
  // An undrawable glyph gets no accent either.
  if (g.page == 0 || g.page >= FONT_PAGES) return;
  // Page 1 cells are read 64 texels right and 65 down of the stored position: '7' (row 16, column
  // 48) samples u 112..128, v 81..97. Other pages read one texel row below the stored row.
  if (g.page == 1)
    draw_textured_rect(font_textures[1], x, y, FONT_CELL, FONT_CELL, g.column + 64, g.row + 65, g.column + 80,
                       g.row + 81, red, green, blue);
  else
    draw_textured_rect(font_textures[g.page], x, y, FONT_CELL, FONT_CELL, g.column, g.row + 1,
                       g.column + FONT_CELL, g.row + FONT_CELL + 1, red, green, blue);
  // The mark is a 12 x 4 strip from page 4 drawn 2 pixels in and 1 pixel above the cell; mark 2
  // reads u 18..30, v 0..4.
  if (g.accent >= 1 && g.accent <= 4) {
    const int u = accent_marks[g.accent][0], v = accent_marks[g.accent][1];
    draw_textured_rect(font_textures[4], x + 2, y - 1, 12, 4, u + 2, v, u + 14, v + 4, red, green, blue);
  }
}

void font_draw_string(const char *text, int32_t x, int32_t y, int red, int green, int blue) {
  if (!text) return;
  for (const char *p = text; *p; p++) {
    // Bytes above 127 are read unsigned so they reach codes 128..255.
    const auto code = static_cast<uint8_t>(*p);
    font_draw_char(code, x, y, red, green, blue);
    // The pen advances after every glyph, drawn or not.
    x += font_glyphs[code].width;
  }
}

int32_t font_string_width(const char *text) {
  int32_t width = 0;
  if (!text) return 0;
  // Same per-byte advance as font_draw_string, so the result is how far its pen moves; null text
  // gives 0.
  for (const char *p = text; *p; p++) width += font_glyphs[static_cast<uint8_t>(*p)].width;
  return width;
}

void font_draw_big_digit(int code, int32_t x, int32_t y, int red, int green, int blue) {
  // Big digits come from page 1, the same texture as the small digits.
  sTexture *t = font_textures[1];
  if (code >= '0' && code <= '9') {
    int column, row;
    big_cell(code - '0', &column, &row);
    // A 31-texel wide slice of the 32-texel cell is drawn at 31 x 32.
    draw_textured_rect(t, x, y, 31, 32, column, row, column + 31, row + 32, red, green, blue);
  } else if (code == 170) {
    // Code 170 uses a full cell below the digits; 180 and 181 use the top and bottom halves of the
    // cell beside it; other codes draw nothing.
    draw_textured_rect(t, x, y, 31, 32, 0, 96, 31, 128, red, green, blue);
  } else if (code == 180) {
    draw_textured_rect(t, x, y, 31, 16, 32, 96, 63, 112, red, green, blue);
  } else if (code == 181) {
    draw_textured_rect(t, x, y, 31, 16, 32, 112, 63, 128, red, green, blue);
  }
}

void font_draw_countdown(int code, int32_t x, int32_t y, int32_t width, int32_t height, int red, int green,
                         int blue) {
  // The same cell as font_draw_big_digit, stretched to width x height and drawn with alpha.
  if (code >= '0' && code <= '9') {
    int column, row;
    big_cell(code - '0', &column, &row);
    draw_textured_rect_alpha(font_textures[1], x, y, width, height, column, row, column + 31, row + 32, red,
                             green, blue);
    return;
  }
  // Any other code maps to -1 and draws nothing.
  const int slot = code == '!' ? 0 : code == 'G' ? 1 : code == 'O' ? 2 : -1;
  if (slot < 0) return;
  // Each countdown texture is used from its top-left 31 x 32 texels.
  draw_textured_rect_alpha(font_countdown_textures[slot], x, y, width, height, 0, 0, 31, 32, red, green,
                           blue);
}
