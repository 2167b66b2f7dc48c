// HUD bitmap fonts: the glyph table and widths, the switchable symbols, and the rectangles each
// glyph, accent, big digit and countdown sign sends to the driver, with the sample's font pictures.
#include "graphics/font.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>

#include "core/base/ff.h"
#include "graphics/surface.h"
#include "render_fixture.h"
#include "tools/sample/sample.h"

namespace {

class FontTest : public RenderTest {
 protected:
  void SetUp() override {
    RenderTest::SetUp();
    ff_init();
    sFFBaseDir *base = ff_add_base_dir(KV_SAMPLE_DIR, nullptr);
    ASSERT_NE(base, nullptr);
    common_root = ff_open_root("common", base);
    ASSERT_NE(common_root, nullptr);
    font_init();
    for (int p = 1; p < FONT_PAGES; p++) ASSERT_NE(font_textures[p], nullptr) << p;
    recdrv_clear();
  }
  void TearDown() override {
    common_root = nullptr;
    ff_shutdown();
    RenderTest::TearDown();
  }
  static int shift(int page) { return texture_size_shift(font_textures[page]); }
};

TEST_F(FontTest, GlyphTable) {
  const struct {
    int code;
    sGlyph glyph;  // page, row, column, accent, width
  } cases[] = {
      {'0', {1, 0, 0, 0, 14}},   {'7', {1, 16, 48, 0, 14}}, {'A', {2, 0, 0, 0, 15}},
      {'P', {2, 48, 48, 0, 12}}, {'I', {2, 32, 0, 0, 7}},   {'Q', {3, 0, 0, 0, 14}},
      {'Z', {3, 32, 16, 0, 12}}, {'T', {3, 0, 48, 0, 10}},  {':', {3, 32, 32, 0, 8}},
      {'-', {3, 48, 0, 0, 12}},  {'?', {3, 48, 16, 0, 12}}, {'/', {3, 32, 48, 0, 12}},
      {191, {3, 48, 48, 0, 12}}, {'\'', {4, 8, 16, 0, 12}}, {'+', {4, 16, 0, 0, 12}},
      {192, {2, 0, 0, 4, 15}},   {193, {2, 0, 0, 3, 15}},   {196, {2, 0, 0, 1, 15}},
      {201, {2, 16, 0, 3, 12}},  {202, {2, 16, 0, 2, 12}},  {204, {2, 32, 0, 4, 9}},
      {205, {2, 32, 0, 3, 9}},   {211, {2, 48, 32, 3, 14}}, {218, {3, 16, 0, 3, 12}},
      {219, {3, 16, 0, 2, 12}},  {' ', {0, 0, 0, 0, 8}},    {'!', {0, 0, 0, 0, 12}},
      {0xFF, {0, 0, 0, 0, 12}},  {160, {1, 32, 32, 0, 12}}, {163, {1, 48, 16, 0, 12}},
      {197, {0, 0, 0, 0, 15}},   {207, {0, 0, 0, 0, 9}},    {213, {0, 0, 0, 0, 14}},
  };
  for (const auto &c : cases) {
    const sGlyph &g = font_glyphs[c.code];
    EXPECT_EQ(g.page, c.glyph.page) << c.code;
    EXPECT_EQ(g.row, c.glyph.row) << c.code;
    EXPECT_EQ(g.column, c.glyph.column) << c.code;
    EXPECT_EQ(g.accent, c.glyph.accent) << c.code;
    EXPECT_EQ(g.width, c.glyph.width) << c.code;
  }
}

TEST_F(FontTest, LowerCaseLooksLikeUpperCase) {
  for (int c = 'a'; c <= 'z'; c++) {
    const sGlyph &lower = font_glyphs[c], &upper = font_glyphs[c - 'a' + 'A'];
    EXPECT_EQ(lower.page, upper.page) << char(c);
    EXPECT_EQ(lower.row, upper.row) << char(c);
    EXPECT_EQ(lower.column, upper.column) << char(c);
    EXPECT_EQ(lower.width, upper.width) << char(c);
  }
  EXPECT_EQ(font_string_width("Hello"), font_string_width("HELLO"));
}

TEST_F(FontTest, ModesSwitchTheFourSymbols) {
  font_set_mode(1);
  EXPECT_EQ(font_glyphs[160].row, 48);
  EXPECT_EQ(font_glyphs[160].column, 32);
  EXPECT_EQ(font_glyphs[163].column, 48);
  font_set_mode(3);
  EXPECT_EQ(font_glyphs[161].page, 3);
  EXPECT_EQ(font_glyphs[161].row, 48);
  EXPECT_EQ(font_glyphs[161].column, 32);
  font_set_mode(9);  // unknown: nothing changes
  EXPECT_EQ(font_glyphs[161].page, 3);
  font_set_mode(2);  // invisible, but the pen still advances 12
  const char text[] = {char(160), char(161), char(162), char(163), 0};
  font_draw_string(text, 0, 0, 255, 255, 255);
  EXPECT_TRUE(recdrv_prims.empty());
  EXPECT_EQ(font_string_width(text), 48);
}

TEST_F(FontTest, StringSkipsUndrawableCharactersButKeepsTheirWidth) {
  font_draw_string("A!B", 10, 20, 1, 2, 3);
  const auto p = recdrv_polygons();
  ASSERT_EQ(p.size(), 2u);
  EXPECT_EQ(p[0].vertices[0].x, 10 * 4);
  EXPECT_EQ(p[1].vertices[0].x, (10 + 15 + 12) * 4);
  EXPECT_EQ(p[1].vertices[0].y, 20 * 4);
  EXPECT_EQ(p[1].vertices[2].x, (10 + 15 + 12 + 16) * 4);
  EXPECT_EQ(p[1].vertices[0].colour.red, 1);
  EXPECT_EQ(font_string_width("A!B"), 15 + 12 + 12);
  // Characters above 127 index the table as unsigned codes.
  EXPECT_EQ(font_string_width("\xC0\xFF"), 15 + 12);
}

TEST_F(FontTest, GlyphTexelsPerPage) {
  // A digit on page 1 comes from the small digits at (column + 64, row + 65).
  font_draw_char('5', 0, 0, 255, 255, 255);
  // A letter on page 2 from (column, row + 1).
  font_draw_char('G', 0, 0, 255, 255, 255);
  const auto p = recdrv_polygons();
  ASSERT_EQ(p.size(), 2u);
  const int s1 = shift(1), s2 = shift(2);
  EXPECT_EQ(p[0].texture, font_textures[1]->surface);
  EXPECT_EQ(p[0].vertices[0].u, (16 + 64) << s1);
  EXPECT_EQ(p[0].vertices[0].v, (16 + 65) << s1);
  EXPECT_EQ(p[0].vertices[2].u, (16 + 80) << s1);
  EXPECT_EQ(p[0].vertices[2].v, (16 + 81) << s1);
  EXPECT_EQ(p[1].texture, font_textures[2]->surface);
  EXPECT_EQ(p[1].vertices[0].u, 32 << s2);
  EXPECT_EQ(p[1].vertices[0].v, (16 + 1) << s2);
  EXPECT_EQ(p[1].vertices[2].u, 48 << s2);
  EXPECT_EQ(p[1].vertices[2].v, (16 + 17) << s2);
}

TEST_F(FontTest, AccentedLetterAddsItsMark) {
  font_draw_char(202, 100, 50, 9, 9, 9);  // 'E' with mark 2 at (16, 0)
  const auto p = recdrv_polygons();
  ASSERT_EQ(p.size(), 2u);
  const sRecPrim &mark = p[1];
  EXPECT_EQ(mark.texture, font_textures[4]->surface);
  EXPECT_EQ(mark.vertices[0].x, 102 * 4);
  EXPECT_EQ(mark.vertices[0].y, 49 * 4);
  EXPECT_EQ(mark.vertices[2].x, 114 * 4);
  EXPECT_EQ(mark.vertices[2].y, 53 * 4);
  const int s4 = shift(4);
  EXPECT_EQ(mark.vertices[0].u, 18 << s4);
  EXPECT_EQ(mark.vertices[0].v, 0);
  EXPECT_EQ(mark.vertices[2].u, 30 << s4);
  EXPECT_EQ(mark.vertices[2].v, 4 << s4);
}

TEST_F(FontTest, BigDigitsAndSigns) {
  const struct {
    int code;
    int w, h, u0, v0, u1, v1;
  } cases[] = {
      {'7', 31, 32, 96, 32, 127, 64}, {'0', 31, 32, 0, 0, 31, 32},     {170, 31, 32, 0, 96, 31, 128},
      {180, 31, 16, 32, 96, 63, 112}, {181, 31, 16, 32, 112, 63, 128},
  };
  const int s1 = shift(1);
  for (const auto &c : cases) {
    recdrv_clear();
    font_draw_big_digit(c.code, 10, 10, 255, 255, 255);
    const auto p = recdrv_polygons();
    ASSERT_EQ(p.size(), 1u) << c.code;
    EXPECT_EQ(p[0].vertices[2].x - p[0].vertices[0].x, c.w * 4) << c.code;
    EXPECT_EQ(p[0].vertices[2].y - p[0].vertices[0].y, c.h * 4) << c.code;
    EXPECT_EQ(p[0].vertices[0].u, c.u0 << s1) << c.code;
    EXPECT_EQ(p[0].vertices[0].v, c.v0 << s1) << c.code;
    EXPECT_EQ(p[0].vertices[2].u, c.u1 << s1) << c.code;
    EXPECT_EQ(p[0].vertices[2].v, c.v1 << s1) << c.code;
  }
  recdrv_clear();
  font_draw_big_digit('A', 0, 0, 1, 1, 1);
  EXPECT_TRUE(recdrv_prims.empty());
}

TEST_F(FontTest, CountdownIsTranslucentAndScaled) {
  font_draw_countdown('3', 0, 0, 62, 64, 255, 255, 255);
  font_draw_countdown('G', 0, 0, 100, 100, 255, 255, 255);
  font_draw_countdown('x', 0, 0, 100, 100, 255, 255, 255);
  const auto p = recdrv_polygons();
  ASSERT_EQ(p.size(), 2u);
  EXPECT_EQ(p[0].texture, font_textures[1]->surface);
  EXPECT_EQ(p[0].vertices[2].x, 62 * 4);
  EXPECT_EQ(p[0].vertices[0].colour.alpha, 128);
  EXPECT_EQ(p[0].poly_mode, 1);
  ASSERT_NE(font_countdown_textures[1], nullptr);
  EXPECT_EQ(p[1].texture, font_countdown_textures[1]->surface);
  EXPECT_EQ(p[1].vertices[2].y, 100 * 4);
}

// The ink of every drawable letter, digit and sign of the sample's font stays inside its advance
// width with a free column before the next glyph, and leaves at least four free rows between
// lines set 16 pixels apart (the pause menu's rows): otherwise neighbouring letters run into each
// other, rows touch, and a row's last letter reaches past the width the menu's box was sized by.
TEST_F(FontTest, SampleGlyphInkStaysInsideItsAdvanceAndLine) {
  std::string faults;
  for (int code = 33; code < 128; code++) {
    if (code >= 'a' && code <= 'z') continue;  // the capitals' glyphs
    const sGlyph &g = font_glyphs[code];
    if (g.page < 1 || g.page > 3) continue;  // page 4 holds marks, not letters
    sSurface *s = font_textures[g.page]->surface;
    // The texels the font reads for the glyph's 16 x 16 cell.
    const int u0 = g.page == 1 ? g.column + 64 : g.column, v0 = g.page == 1 ? g.row + 65 : g.row + 1;
    sLockDesc d{};
    d.flags = LOCK_WHOLE_LEVEL | LOCK_READ_ONLY;
    ASSERT_TRUE(gfx_surface_lock(s, &d)) << code;
    int left = 16, right = -1, top = 16, bottom = -1;
    sColour row[16];
    for (int y = 0; y < 16 && v0 + y < d.height; y++) {
      d.read_colours(&d, u0, v0 + y, 16, row);
      for (int x = 0; x < 16; x++)
        if (row[x].red > 128 && row[x].green > 128 && row[x].blue > 128) {
          left = std::min(left, x), right = std::max(right, x);
          top = std::min(top, y), bottom = std::max(bottom, y);
        }
    }
    gfx_surface_unlock(&d);
    if (right < 0) {
      faults += std::string(1, char(code)) + " has no ink\n";
      continue;
    }
    if (right > g.width - 2)
      faults += std::string(1, char(code)) + ": ink to column " + std::to_string(right) + ", advance " +
                std::to_string(g.width) + "\n";
    if (bottom - top + 1 > 12)
      faults += std::string(1, char(code)) + ": ink rows " + std::to_string(top) + "-" +
                std::to_string(bottom) + "\n";
  }
  EXPECT_TRUE(faults.empty()) << faults;
}

// The place's suffix after its digit in each language's mode: the cell the font reads for codes
// 160..163 holds the sample's own drawing of that language's sign (English ST, ND, RD, TH;
// French ER for the first and E for the others; Spanish and Italian the ordinal sign).
TEST_F(FontTest, PlaceSuffixCellsHoldEachLanguagesOrdinals) {
  const struct {
    int mode, code;
    const char *sign;
  } cases[] = {
      {0, 160, "ST"}, {0, 161, "ND"}, {0, 162, "RD"},   {0, 163, "TH"},   {1, 160, "ER"},
      {1, 161, "E"},  {1, 163, "E"},  {3, 160, "\xBA"}, {4, 162, "\xBA"},  // \xBA: the ordinal sign
  };
  for (const auto &c : cases) {
    font_set_mode(c.mode);
    const sGlyph &g = font_glyphs[c.code];
    ASSERT_TRUE(g.page == 1 || g.page == 3) << c.sign;
    const std::array<uint32_t, 256> want = sample_hud_suffix_cell(c.sign);
    sSurface *s = font_textures[g.page]->surface;
    const int u0 = g.page == 1 ? g.column + 64 : g.column, v0 = g.page == 1 ? g.row + 65 : g.row + 1;
    sLockDesc d{};
    d.flags = LOCK_WHOLE_LEVEL | LOCK_READ_ONLY;
    ASSERT_TRUE(gfx_surface_lock(s, &d)) << c.sign;
    std::string seen, drawn;
    int ink = 0;
    // The font reads the cell from its second row: its 15 rows against the drawing's rows 1-15.
    for (int y = 0; y < 15; y++) {
      sColour row[16];
      d.read_colours(&d, u0, v0 + y, 16, row);
      for (int x = 0; x < 16; x++) {
        const uint32_t p = want[size_t(y + 1) * 16 + size_t(x)];
        const bool want_ink = (p >> 24) != 0 && (p & 0xFFFFFF) == 0xFFFFFF;
        seen += row[x].red > 128 && row[x].green > 128 && row[x].blue > 128 ? '#' : '.';
        drawn += want_ink ? '#' : '.';
        ink += want_ink;
      }
      seen += '\n', drawn += '\n';
    }
    gfx_surface_unlock(&d);
    EXPECT_GT(ink, 4) << c.sign;
    EXPECT_EQ(seen, drawn) << "mode " << c.mode << " code " << c.code << " should read "
                           << (c.sign[0] == '\xBA' ? "the ordinal sign" : c.sign);
  }
  font_set_mode(0);
}

// A place's text, its digit followed by its suffix as the finished race's line draws it ("1ST",
// "5E", "6\xBA"), sets the suffix as close to its digit as the next digit of a number would
// stand: the suffix's ink starts at the left of its cell, no further in than a full-width digit's.
TEST_F(FontTest, PlaceSuffixFollowsItsDigitWithoutAGap) {
  // The first and last ink columns of a glyph's cell as the font reads it (-1 without ink).
  auto ink_columns = [](int code, int *left, int *right) {
    *left = 16, *right = -1;
    const sGlyph &g = font_glyphs[code];
    ASSERT_TRUE(g.page >= 1 && g.page <= 3) << code;
    sSurface *s = font_textures[g.page]->surface;
    const int u0 = g.page == 1 ? g.column + 64 : g.column, v0 = g.page == 1 ? g.row + 65 : g.row + 1;
    sLockDesc d{};
    d.flags = LOCK_WHOLE_LEVEL | LOCK_READ_ONLY;
    ASSERT_TRUE(gfx_surface_lock(s, &d)) << code;
    for (int y = 0; y < 16 && v0 + y < d.height; y++) {
      sColour row[16];
      d.read_colours(&d, u0, v0 + y, 16, row);
      for (int x = 0; x < 16; x++)
        if (row[x].red > 128 && row[x].green > 128 && row[x].blue > 128)
          *left = std::min(*left, x), *right = std::max(*right, x);
    }
    gfx_surface_unlock(&d);
  };
  // Where a digit's ink starts in its cell: the margin of the widest digits.
  int margin = 16;
  for (int c = '0'; c <= '9'; c++) {
    int l, r;
    ink_columns(c, &l, &r);
    ASSERT_GE(r, 0) << char(c);
    margin = std::min(margin, l);
  }
  const struct {
    int mode;
    const char *language;
  } modes[] = {{0, "English"}, {1, "French"}, {3, "Spanish"}, {4, "Italian"}};
  for (const auto &m : modes) {
    font_set_mode(m.mode);
    for (int place = 1; place <= 8; place++) {
      const int digit = '0' + place, suffix = 160 + std::min(place, 4) - 1;
      int dl, dr, sl, sr;
      ink_columns(digit, &dl, &dr);
      ink_columns(suffix, &sl, &sr);
      ASSERT_GE(sr, 0) << m.language << " place " << place;
      const int after = font_glyphs[digit].width - 1 - dr;  // free columns after the digit's ink
      EXPECT_LE(after + sl, after + margin) << m.language << " place " << place << ": " << after + sl
                                            << " free columns between the digit and its suffix, "
                                            << after + margin << " before a full-width digit";
    }
  }
  font_set_mode(0);
}

}  // namespace
