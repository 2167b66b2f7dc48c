// Exact pixels of the software rasteriser on both screen formats: coverage and span rules, texel
// columns under the downward rounding mode, the five span kinds and their tinted forms, the entry's
// choices, quads and fans, the perspective reciprocal lag, and nothing written off the target.
#include <gtest/gtest.h>

#include <cfenv>
#include <climits>
#include <cmath>
#include <random>
#include <set>
#include <vector>

#include "graphics/gfx.h"
#include "graphics/null_driver.h"
#include "tests/swr/raster_fixture.h"

namespace {

constexpr uint16_t FILL = 0x5555;

// A pixel from fields (red, 5-bit green, blue, opacity) in a format.
uint16_t pix(bool f565, uint32_t r, uint32_t g, uint32_t b, uint32_t o) {
  return static_cast<uint16_t>(f565 ? (r << 11 | g << 6 | o << 5 | b) : (o << 15 | r << 10 | g << 5 | b));
}
uint32_t red_of(bool f565, uint16_t p) { return f565 ? p >> 11 : (p >> 10) & 31; }
uint32_t blue_of(uint16_t p) { return p & 31u; }

void draw(bool f565, const std::vector<sVertex> &v) {
  if (f565)
    swr_draw_polygon_565(static_cast<int32_t>(v.size()), v.data());
  else
    swr_draw_polygon(static_cast<int32_t>(v.size()), v.data());
}

class Raster : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    f565 = GetParam();
    null_install();
    target.make(64, 32, FILL);
    texture.make(32, 32);
    // Texel (c, r) carries its column in blue and its row in green, opaque.
    for (int r = 0; r < 32; r++)
      for (int c = 0; c < 32; c++)
        texture.at(c, r) = pix(f565, 0, static_cast<uint32_t>(r), static_cast<uint32_t>(c), 1);
    swr_test_use(target, texture);
  }
  void TearDown() override { EXPECT_EQ(target.guard_changes(FILL), 0) << "pixels written off the target"; }

  sVertex vx(float x, float y, float u = 0, float v = 0, int32_t z = 100) {
    return swr_test_vertex(x, y, z, u, v);
  }
  // Columns covered on a row.
  std::vector<int> row_cover(int y) {
    std::vector<int> cols;
    for (int x = 0; x < target.w; x++)
      if (target.at(x, y) != FILL) cols.push_back(x);
    return cols;
  }
  std::vector<int> span_cols(int a, int b) {
    std::vector<int> v;
    for (int x = a; x <= b; x++) v.push_back(x);
    return v;
  }
  int rows_covered() {
    int n = 0;
    for (int y = 0; y < target.h; y++) n += !row_cover(y).empty();
    return n;
  }
  // The texel columns the pixels of row y from x0 show (blue field).
  std::vector<uint32_t> columns(int y, int x0, int n) {
    std::vector<uint32_t> out;
    for (int i = 0; i < n; i++) out.push_back(blue_of(target.at(x0 + i, y)));
    return out;
  }

  bool f565 = false;
  SwrTarget target;
  SwrTexture texture;
};

TEST_P(Raster, FlatTopTriangleCoversItsRowsButNotTheBottomOne) {
  draw(f565, {vx(10, 20), vx(14, 20), vx(12, 24)});
  EXPECT_EQ(row_cover(20), span_cols(10, 14));
  EXPECT_EQ(row_cover(21), span_cols(10, 13));
  EXPECT_EQ(row_cover(22), span_cols(11, 13));
  EXPECT_EQ(row_cover(23), span_cols(11, 12));
  EXPECT_TRUE(row_cover(24).empty());
  EXPECT_EQ(rows_covered(), 4);
}

TEST_P(Raster, FlatBottomTriangleStartsWithTheTopVertexTexel) {
  draw(f565, {vx(10, 20, 3, 5), vx(8, 23, 9, 9), vx(12, 23, 20, 9)});
  EXPECT_EQ(row_cover(20), std::vector<int>{10});
  EXPECT_EQ(target.at(10, 20), pix(f565, 0, 5, 3, 1));
  EXPECT_FALSE(row_cover(22).empty());
  EXPECT_TRUE(row_cover(23).empty());
  EXPECT_EQ(rows_covered(), 3);
}

TEST_P(Raster, UpperHalfAloneAndOneRowTriangles) {
  draw(f565, {vx(10, 10), vx(20, 20), vx(0, 20)});
  EXPECT_EQ(row_cover(10), std::vector<int>{10});
  EXPECT_TRUE(row_cover(20).empty());
  EXPECT_EQ(rows_covered(), 10);
  target.make(64, 32, FILL);
  swr_test_use(target, texture);
  draw(f565, {vx(5, 10), vx(2, 11), vx(9, 11)});
  EXPECT_EQ(rows_covered(), 1);
  EXPECT_FALSE(row_cover(10).empty());
}

TEST_P(Raster, ATriangleOnOneRowDrawsNothingInAnyKind) {
  const int kinds[][3] = {{0, 0, 0}, {0, 0, 1}, {1, 0, 0}, {1, 1, 0}};
  for (auto &k : kinds) {
    swr_test_state(k[0], k[1], k[2], 0, 1);
    draw(f565, {vx(3, 7), vx(20, 7), vx(9, 7)});
  }
  EXPECT_EQ(rows_covered(), 0);
}

// A one-row quad from x0 to x1 with u from 0 to u1 texels: the span of row 0.
void one_row(Raster *t, bool f565, float x0, float x1, float u1) {
  (void)t;
  draw(f565, {swr_test_vertex(x0, 0, 100, 0, 0), swr_test_vertex(x1, 0, 100, u1, 0),
              swr_test_vertex(x1, 1, 100, u1, 0), swr_test_vertex(x0, 1, 100, 0, 0)});
}

TEST_P(Raster, SpanLengthsAndTexelColumnsByKind) {
  // Blue twice the column, so that halving blends keep the column readable.
  for (int c = 0; c < 16; c++) texture.at(c, 0) = pix(f565, 0, 0, static_cast<uint32_t>(2 * c), 1);
  one_row(this, f565, 10, 13, 8);
  EXPECT_EQ(row_cover(0), span_cols(10, 13));
  EXPECT_EQ(columns(0, 10, 4), (std::vector<uint32_t>{0, 4, 8, 12}));
  // Translucent spans leave the right end out: 3 pixels with steps of 8 x (1/3 rounded down).
  target.make(64, 32, 0);
  swr_test_use(target, texture);
  swr_test_state(1, 0, 0, 0, 0);
  one_row(this, f565, 10, 13, 8);
  EXPECT_EQ(columns(0, 10, 4), (std::vector<uint32_t>{0, 2, 5, 0}));
  EXPECT_EQ(target.guard_changes(0), 0);
  target.make(64, 32, FILL);
}

TEST_P(Raster, RoundingDownShowsInTheTexelColumns) {
  texture.make(16, 16);
  for (int c = 0; c < 16; c++) texture.at(c, 0) = pix(f565, 0, 0, static_cast<uint32_t>(2 * c), 1);
  swr_test_use(target, texture);
  // 5 pixels: 1/5 rounds down to 0.19999999 and the step to 0.99999994.
  one_row(this, f565, 10, 14, 5);
  EXPECT_EQ(columns(0, 10, 5), (std::vector<uint32_t>{0, 0, 2, 4, 6}));
  target.make(64, 32, 0);
  swr_test_use(target, texture);
  swr_test_state(1, 1, 0, 0, 0);
  one_row(this, f565, 10, 14, 5);
  // Additive over black: half the texel, so the blue shows the column itself.
  EXPECT_EQ(columns(0, 10, 5), (std::vector<uint32_t>{0, 1, 2, 3, 0}));
  target.make(64, 32, FILL);
}

TEST_P(Raster, OpaqueNeighboursBothDrawTheSharedEdgeTranslucentOnesOnce) {
  for (int translucent = 0; translucent < 2; translucent++) {
    target.make(64, 32, 0);
    swr_test_use(target, texture);
    for (int c = 0; c < 32; c++)
      for (int r = 0; r < 32; r++) texture.at(c, r) = pix(f565, 0, 0, 2, 1);
    swr_test_state(translucent, 1, 0, 0, 0);
    // Additive blue 1 per draw over black counts the draws of each pixel.
    draw(f565, {vx(0, 0), vx(16, 16), vx(0, 16)});
    draw(f565, {vx(0, 0), vx(16, 0), vx(16, 16)});
    for (int y = 1; y < 15; y++) EXPECT_EQ(blue_of(target.at(y, y)), translucent ? 1u : 2u) << y;
  }
  target.make(64, 32, FILL);
}

TEST_P(Raster, VertexOrderAndWindingDoNotChangeThePixels) {
  std::vector<sVertex> tri = {vx(0, 0, 1, 2), vx(8, 8, 17, 3), vx(16, 4, 9, 20)};
  std::vector<uint16_t> first;
  int order[6][3] = {{0, 1, 2}, {0, 2, 1}, {1, 0, 2}, {1, 2, 0}, {2, 0, 1}, {2, 1, 0}};
  for (auto &o : order) {
    target.make(64, 32, FILL);
    swr_test_use(target, texture);
    draw(f565, {tri[o[0]], tri[o[1]], tri[o[2]]});
    if (first.empty())
      first = target.mem;
    else
      EXPECT_EQ(target.mem, first) << o[0] << o[1] << o[2];
  }
}

TEST_P(Raster, RectangleFromAnyVertexZeroAndWinding) {
  std::vector<sVertex> corners = {vx(2, 3), vx(9, 3), vx(9, 7), vx(2, 7)};
  for (int start = 0; start < 4; start++)
    for (int dir : {1, 3}) {
      target.make(64, 32, FILL);
      swr_test_use(target, texture);
      std::vector<sVertex> q;
      for (int i = 0; i < 4; i++) q.push_back(corners[static_cast<size_t>((start + dir * i) % 4)]);
      draw(f565, q);
      for (int y = 3; y < 7; y++) EXPECT_EQ(row_cover(y), span_cols(2, 9)) << start << dir << y;
      EXPECT_EQ(rows_covered(), 4);
      // Translucent: the right column stays.
      target.make(64, 32, FILL);
      swr_test_use(target, texture);
      swr_test_state(1, 0, 0, 0, 0);
      draw(f565, q);
      for (int y = 3; y < 7; y++) EXPECT_EQ(row_cover(y), span_cols(2, 8));
    }
}

TEST_P(Raster, BowTieFillsBothLobesMeetingAtRowFive) {
  draw(f565, {vx(0, 0), vx(10, 0), vx(0, 10), vx(10, 10)});
  for (int y = 0; y < 10; y++) {
    int a = std::min(y, 10 - y), b = std::max(y, 10 - y);
    EXPECT_EQ(row_cover(y), span_cols(a, b)) << y;
  }
  EXPECT_EQ(row_cover(5), std::vector<int>{5});
  EXPECT_TRUE(row_cover(10).empty());
}

TEST_P(Raster, FansDrawAroundVertexZeroAndLeaveTheDiagonals) {
  std::vector<sVertex> pent = {vx(10, 0), vx(20, 5), vx(18, 15), vx(6, 15), vx(2, 6)};
  draw(f565, pent);
  auto joins = [](const sSwrEdge &e, int a, int b) {
    std::set<const sSwrVertex *> got = {e.top, e.bottom}, want = {&swr_vertices[a], &swr_vertices[b]};
    return got == want;
  };
  EXPECT_TRUE(joins(swr_edges[0], 0, 1));
  EXPECT_TRUE(joins(swr_edges[1], 0, 2));
  EXPECT_TRUE(joins(swr_edges[2], 0, 3));
  EXPECT_TRUE(joins(swr_edges[3], 3, 4));
  EXPECT_TRUE(joins(swr_edges[4], 4, 0));
  std::vector<uint16_t> fan = target.mem;
  target.make(64, 32, FILL);
  swr_test_use(target, texture);
  swr_reference_draw(f565, 5, pent.data());
  EXPECT_EQ(target.mem, fan);
}

TEST_P(Raster, TexelAddressesWrapThroughTheMasks) {
  texture.make(64, 32);
  swr_test_use(target, texture);
  const uint16_t marker = pix(f565, 9, 9, 9, 1);
  texture.texels[1990] = marker;
  // u 70.900390625 and v -0.5: column 70 & 63 = 6, row -1 & 31 = 31.
  sVertex a{}, b{}, c{}, d{};
  a.x = 4, a.y = 4, a.u = 72602, a.v = -512, a.z = 100, a.colour = {255, 255, 255, 255};
  b = c = d = a;
  b.x = 8, c.x = 8, c.y = 8, d.y = 8;
  draw(f565, {a, b, c, d});
  EXPECT_EQ(target.at(1, 1), marker);
}

// One pixel (1, 1) of a 4 x 4 target filled with s, drawn with a texel t at all vertices and
// vertex colours giving the tint levels.
uint16_t one_pixel(bool f565, uint16_t t, uint16_t s, uint8_t cr = 255, uint8_t cg = 255, uint8_t cb = 255) {
  SwrTarget target;
  SwrTexture texture;
  target.make(4, 4, s);
  texture.make(1, 1);
  texture.texels[0] = t;
  const int translucent = swr_translucent, additive = swr_blend_additive, keyed = swr_colour_key;
  const int tint = swr_tint_enabled, mag = swr_mag_filter_enabled;
  swr_test_use(target, texture);
  swr_test_state(translucent, additive, keyed, tint, mag);
  std::vector<sVertex> q = {
      swr_test_vertex(1, 1, 100, 0.5f, 0.5f, cr, cg, cb), swr_test_vertex(2, 1, 100, 0.5f, 0.5f, cr, cg, cb),
      swr_test_vertex(2, 2, 100, 0.5f, 0.5f, cr, cg, cb), swr_test_vertex(1, 2, 100, 0.5f, 0.5f, cr, cg, cb)};
  draw(f565, q);
  EXPECT_EQ(target.guard_changes(s), 0);
  return target.at(1, 1);
}

struct KindCase {
  int translucent, additive, keyed;
  uint32_t s[4], t[4], want[4];  // fields red, green, blue, opacity
};

TEST_P(Raster, UntintedSpanKindPixels) {
  const KindCase cases[] = {
      {0, 0, 0, {0, 0, 0, 0}, {31, 0, 0, 0}, {31, 0, 0, 0}},
      {0, 0, 1, {3, 4, 5, 0}, {0, 31, 0, 0}, {3, 4, 5, 0}},
      {0, 0, 1, {3, 4, 5, 0}, {0, 31, 0, 1}, {0, 31, 0, 1}},
      {1, 0, 0, {16, 16, 16, 0}, {31, 0, 0, 1}, {23, 8, 8, 0}},
      {1, 0, 0, {1, 1, 1, 0}, {1, 1, 1, 1}, {0, 0, 1, 0}},
      {1, 0, 0, {7, 7, 7, 1}, {15, 15, 15, 1}, {10, 10, 11, 0}},
      {1, 1, 0, {16, 16, 16, 0}, {31, 0, 0, 1}, {31, 16, 16, 0}},
      {1, 1, 0, {0, 0, 0, 0}, {31, 31, 31, 1}, {15, 15, 15, 0}},
      {1, 1, 0, {31, 31, 31, 1}, {0, 0, 0, 1}, {31, 31, 31, 0}},
      {1, 1, 0, {3, 4, 5, 0}, {31, 31, 31, 0}, {3, 4, 5, 0}},
      {1, 0, 0, {3, 4, 5, 0}, {31, 31, 31, 0}, {3, 4, 5, 0}},
      // White averaged over black and over white, white added to white.
      {1, 0, 0, {0, 0, 0, 0}, {31, 31, 31, 1}, {15, 15, 15, 0}},
      {1, 0, 0, {31, 31, 31, 0}, {31, 31, 31, 1}, {30, 30, 31, 0}},
      {1, 1, 0, {31, 31, 31, 0}, {31, 31, 31, 1}, {31, 31, 31, 0}},
  };
  for (const KindCase &k : cases) {
    swr_test_state(k.translucent, k.additive, k.keyed, 0, 0);
    uint16_t got =
        one_pixel(f565, pix(f565, k.t[0], k.t[1], k.t[2], k.t[3]), pix(f565, k.s[0], k.s[1], k.s[2], k.s[3]));
    EXPECT_EQ(got, pix(f565, k.want[0], k.want[1], k.want[2], k.want[3]))
        << k.translucent << k.additive << k.keyed << " t " << k.t[0] << "," << k.t[1] << "," << k.t[2];
  }
  if (!f565) {
    // The masks in the 5-5-5 words themselves.
    swr_test_state(1, 0, 0, 0, 0);
    EXPECT_EQ(one_pixel(false, 0xFFFF, 0x0000), 0x3DEF);
    EXPECT_EQ(one_pixel(false, 0xFFFF, 0x7FFF), 0x7BDF);
    swr_test_state(1, 1, 0, 0, 0);
    EXPECT_EQ(one_pixel(false, 0xFFFF, 0x7FFF), 0x7FFF);
  }
}

// Colour bytes that give a tint level: the average of colour + 1 with the low five bits cleared.
uint8_t for_level(int level) { return static_cast<uint8_t>(level == 256 ? 255 : level + 1); }

TEST_P(Raster, TintedPixels565Table) {
  if (!f565) GTEST_SKIP() << "the table is in 5-6-5 words";
  struct Row {
    int translucent, additive, keyed, mag;
    int lr, lg, lb;
    uint16_t t, s, want;
  };
  const Row rows[] = {
      {0, 0, 0, 0, 128, 64, 256, 0xF77F, 0, 0x79DF},
      {0, 0, 0, 0, 192, 160, 96, 0xF77F, 0, 0xBC8A},
      {0, 0, 1, 0, 192, 160, 96, 0xF75F, 0x1234, 0x1234},
      {0, 0, 1, 0, 192, 160, 96, 0xF77F, 0, 0xBC8A},
      {0, 0, 0, 0, 192, 256, 256, 0x0FFF, 0, 0x0FDF},
      {0, 0, 0, 0, 0, 0, 0, 0xFFFF, 0, 0x0000},
      {0, 0, 0, 1, 128, 128, 128, 0xFFFF, 0, 0x7BCF},
      {1, 0, 0, 0, 128, 128, 128, 0xF77F, 0x0841, 0x39C8},
      {1, 0, 0, 0, 256, 256, 192, 0xFFFF, 0xFFFF, 0xF796},
      {1, 1, 0, 0, 128, 128, 128, 0xF77F, 0x0841, 0x7BD0},
      {1, 1, 0, 0, 256, 0, 192, 0xF77F, 0x8C51, 0xF85F},
      {1, 1, 0, 0, 32, 64, 96, 0xF77F, 0x0841, 0x19CC},
      {1, 1, 0, 0, 0, 0, 0, 0xFFFF, 0xFFFF, 0x0841},
  };
  for (const Row &r : rows) {
    swr_test_state(r.translucent, r.additive, r.keyed, 1, r.mag);
    EXPECT_EQ(one_pixel(true, r.t, r.s, for_level(r.lr), for_level(r.lg), for_level(r.lb)), r.want)
        << r.lr << "/" << r.lg << "/" << r.lb << " t " << r.t;
  }
}

TEST_P(Raster, TintedPixels555) {
  if (f565) GTEST_SKIP() << "the cases are in 5-5-5 words";
  // All levels 160: 0x7FFF gives red 19 (the lower fields carry into red) and blue 15 + 3.
  swr_test_state(0, 0, 0, 1, 0);
  uint16_t p = one_pixel(false, 0x7FFF, 0, 159, 159, 159);
  EXPECT_EQ(red_of(false, p), 19u);
  EXPECT_EQ(blue_of(p), 18u);
  // Red level 192: red 1 survives when green and blue are full, not when they are empty.
  EXPECT_EQ(red_of(false, one_pixel(false, 0x87FF, 0, 191, 255, 255)), 1u);
  EXPECT_EQ(red_of(false, one_pixel(false, 0x8400, 0, 191, 255, 255)), 0u);
  // Additive: untinted red 31 over 0 gives 15; tinted with red at 256 gives 31.
  swr_test_state(1, 1, 0, 0, 0);
  EXPECT_EQ(red_of(false, one_pixel(false, 0xFC00, 0)), 15u);
  swr_test_state(1, 1, 0, 1, 0);
  EXPECT_EQ(red_of(false, one_pixel(false, 0xFC00, 0, 255, 127, 255)), 31u);
}

TEST_P(Raster, KeyedTexturesWithoutOpacityDrawNothingPlainAndMagnifiedDrawThem) {
  const uint16_t clear_texel = pix(f565, 20, 20, 20, 0);
  swr_test_state(0, 0, 1, 0, 0);
  EXPECT_EQ(one_pixel(f565, clear_texel, 0x0101), 0x0101);
  swr_test_state(0, 0, 0, 0, 0);
  EXPECT_EQ(one_pixel(f565, clear_texel, 0x0101), clear_texel);
  swr_test_state(0, 0, 0, 0, 1);
  EXPECT_EQ(one_pixel(f565, clear_texel, 0x0101), pix(f565, 20, 20, 20, 0));
  // The middle quarters of a texel: the texel with the lowest red and green bits cleared.
  EXPECT_EQ(one_pixel(f565, 0xFFFF, 0), f565 ? 0xF79F : 0x7BDF);
}

// A two-pixel magnified span sampling (u, v) texels of a 64 x 32 texture.
uint16_t magnified_at(bool f565, SwrTexture &texture, float u, float v, int tex_w = 64) {
  SwrTarget target;
  target.make(4, 4, FILL);
  swr_test_use(target, texture);
  swr_test_state(0, 0, 0, 0, 1);
  (void)tex_w;
  std::vector<sVertex> q = {swr_test_vertex(1, 1, 100, u, v), swr_test_vertex(2, 1, 100, u, v),
                            swr_test_vertex(2, 2, 100, u, v), swr_test_vertex(1, 2, 100, u, v)};
  draw(f565, q);
  EXPECT_EQ(swr_magnified, 1);
  return target.at(1, 1);
}

// A polygon is magnified when the texture area it shows is smaller than its area on the screen;
// equal areas are not magnified.
TEST_P(Raster, MagnifiedOnlyWhenTheTextureAreaIsTheSmaller) {
  texture.make(64, 32);
  SwrTarget target;
  target.make(32, 32, FILL);
  swr_test_use(target, texture);
  swr_test_state(0, 0, 0, 0, 1);
  const struct {
    float v_side;  // texels down the quad, against 10 pixels
    int magnified;
  } cases[] = {{9.9f, 1}, {10.0f, 0}, {10.1f, 0}};
  for (const auto &c : cases) {
    std::vector<sVertex> q = {swr_test_vertex(10, 10, 100, 0, 0), swr_test_vertex(20, 10, 100, 10, 0),
                              swr_test_vertex(20, 20, 100, 10, c.v_side),
                              swr_test_vertex(10, 20, 100, 0, c.v_side)};
    draw(f565, q);
    EXPECT_EQ(swr_magnified, c.magnified) << c.v_side;
  }
}

TEST_P(Raster, MagnifiedNeighbours) {
  texture.make(64, 32);
  const uint16_t red = pix(f565, 31, 0, 0, 1), black = pix(f565, 0, 0, 0, 1);
  for (auto &t : texture.texels) t = pix(f565, 4, 4, 4, 1);
  texture.at(7, 3) = red;
  texture.at(6, 3) = black;
  EXPECT_EQ(magnified_at(f565, texture, 7.0f, 3.5f), pix(f565, 15, 0, 0, 0));
  EXPECT_EQ(magnified_at(f565, texture, 7.5f, 3.5f), pix(f565, 30, 0, 0, 0));
  texture.at(7, 0) = red;
  texture.at(8, 0) = black;
  EXPECT_EQ(magnified_at(f565, texture, 7.75f, 0.25f), pix(f565, 15, 0, 0, 0));
  // Above the first row there is no neighbour.
  EXPECT_EQ(magnified_at(f565, texture, 7.75f, 0.0f), pix(f565, 30, 0, 0, 0));
}

TEST_P(Raster, MagnifiedEdgeColumnsAreTestedAfterTheWidthMask) {
  texture.make(4, 4);
  for (int r = 0; r < 4; r++)
    for (int c = 0; c < 4; c++)
      texture.at(c, r) = pix(f565, static_cast<uint32_t>(8 * c), static_cast<uint32_t>(8 * r), 0, 1);
  const uint16_t avg = f565 ? 0xF79F : 0x7BDF;
  // Column 4 is column 0 of the second repetition: its left quarter has no left neighbour.
  EXPECT_EQ(magnified_at(f565, texture, 4.0f, 1.5f), pix(f565, 0, 8, 0, 0) & avg);
  // Column 7 is column 3: its right quarter has no right neighbour.
  EXPECT_EQ(magnified_at(f565, texture, 7.8f, 2.5f), pix(f565, 24, 16, 0, 0) & avg);
  // Inside the texture the neighbour is taken.
  EXPECT_EQ(magnified_at(f565, texture, 5.0f, 1.5f),
            ((pix(f565, 8, 8, 0, 1) & avg) + (pix(f565, 0, 8, 0, 1) & avg)) >> 1);
}

TEST_P(Raster, PerspectiveSpanUsesTheLaggedReciprocal) {
  texture.make(16, 16);
  for (int r = 0; r < 16; r++)
    for (int c = 0; c < 16; c++)
      texture.at(c, r) = pix(f565, 0, static_cast<uint32_t>(r), static_cast<uint32_t>(c), 1);
  swr_test_use(target, texture);
  // Row 0 runs from q = 1/2048 (u 0) to q = 1/4096 (u 8 texels): the scaled form of q 1.0 to 0.5.
  std::vector<sVertex> tri = {swr_test_vertex(10, 0, 8, 0, 0.5f), swr_test_vertex(13, 0, 16, 8, 0.5f),
                              swr_test_vertex(13, 400, 16, 8, 0.5f)};
  draw(f565, tri);
  EXPECT_EQ(columns(0, 10, 4), (std::vector<uint32_t>{0, 1, 2, 3}));
  // Magnified: every pixel its own reciprocal; pixel 3 samples u 4.7999997, the right quarter of
  // texel 4, blended with texel 5.
  swr_test_state(0, 0, 0, 0, 1);
  draw(f565, tri);
  const uint16_t avg = f565 ? 0xF79F : 0x7BDF;
  EXPECT_EQ(target.at(13, 0), ((texture.at(4, 0) & avg) + (texture.at(5, 0) & avg)) >> 1);
}

TEST_P(Raster, EntryChoosesTintLevelsAndPath) {
  swr_test_state(0, 0, 0, 1, 0);
  auto tri = [&](uint8_t r0, uint8_t r1, uint8_t r2, uint8_t g = 255, uint8_t b = 255) {
    draw(f565, {swr_test_vertex(1, 1, 100, 0, 0, r0, g, b), swr_test_vertex(5, 1, 100, 0, 0, r1, g, b),
                swr_test_vertex(1, 5, 100, 0, 0, r2, g, b)});
  };
  tri(255, 255, 255);
  EXPECT_EQ(swr_tint_on, 0);
  tri(254, 254, 254, 254, 254);
  EXPECT_EQ(swr_tint_on, 1);
  EXPECT_EQ(swr_tint_level_red, 192u);
  EXPECT_EQ(swr_tint_second_red, 1u);
  tri(255, 255, 255, 255, 254);
  EXPECT_EQ(swr_tint_level_blue, 192u);
  EXPECT_EQ(swr_tint_level_red, 256u);
  tri(0, 0, 63);
  EXPECT_EQ(swr_tint_level_red, 0u);
  EXPECT_EQ(swr_tint_shift_red1, 5u);
  tri(31, 31, 31);
  EXPECT_EQ(swr_tint_level_red, 32u);
  EXPECT_EQ(swr_tint_shift_red1, 3u);
  tri(223, 240, 254);
  EXPECT_EQ(swr_tint_level_red, 192u);
  swr_test_state(0, 0, 0, 0, 0);
  tri(0, 0, 0);
  EXPECT_EQ(swr_tint_on, 0);

  // Path: a box of 32 x 32 pixels and a depth range of 8 is perspective; 32 x 31 or 7 is not.
  auto path_is_persp = [&](int32_t x1q, int32_t y1q, int32_t z1) {
    for (auto &v : swr_vertices) v.q = -1;
    sVertex a = swr_test_vertex(0, 0, 100, 0, 0), b = a, c = a;
    b.x = x1q, c.y = y1q, c.x = x1q, c.z = z1;
    draw(f565, {a, b, c});
    return swr_vertices[0].q > 0;
  };
  EXPECT_TRUE(path_is_persp(131, 128, 108));
  EXPECT_FALSE(path_is_persp(131, 127, 108));
  EXPECT_FALSE(path_is_persp(131, 128, 107));
  gfx_render_mask = 0x84E1;
  EXPECT_FALSE(path_is_persp(131, 128, 108));
  gfx_render_mask = 0x84F1;
  // A depth of 0 has no reciprocal: affine.
  sVertex a = swr_test_vertex(0, 0, 0, 0, 0), b = a, c = a;
  b.x = 131, c.y = 128, c.x = 131, c.z = 50;
  for (auto &v : swr_vertices) v.q = -1;
  draw(f565, {a, b, c});
  EXPECT_EQ(swr_vertices[0].q, -1.0f);

  // x = 6 quarter pixels lands in column 1; the rounding mode is the caller's again.
  std::fesetround(FE_TOWARDZERO);
  sVertex p = swr_test_vertex(0, 0, 100, 0, 0), q = p, r = p;
  p.x = 6, q.x = 40, r.y = 40;
  draw(f565, {p, q, r});
  EXPECT_EQ(fegetround(), FE_TOWARDZERO);
  EXPECT_EQ(swr_vertices[0].x, 1.0f);
  std::fesetround(FE_TONEAREST);
}

TEST_P(Raster, NothingWithoutTextureOrLock) {
  std::fesetround(FE_UPWARD);
  swr_texture = nullptr;
  draw(f565, {vx(1, 1), vx(20, 1), vx(1, 20)});
  EXPECT_EQ(fegetround(), FE_UPWARD);
  std::fesetround(FE_TONEAREST);
  swr_test_use(target, texture);
  swr_screen_locked = 0;  // the null driver's lock fails
  draw(f565, {vx(1, 1), vx(20, 1), vx(1, 20)});
  EXPECT_EQ(swr_screen_locked, 0);
  EXPECT_EQ(rows_covered(), 0);
  if (f565) {
    EXPECT_EQ(swr_draw_polygon_565(3, std::vector<sVertex>{vx(1, 1), vx(20, 1), vx(1, 20)}.data()), 0);
  }
}

TEST_P(Raster, NothingIsWrittenOffTheTarget) {
  const int kinds[][5] = {
      {0, 0, 0, 0, 0}, {0, 0, 1, 1, 0}, {0, 0, 0, 0, 1}, {1, 0, 0, 1, 0}, {1, 1, 0, 0, 0}};
  for (auto &k : kinds) {
    swr_test_state(k[0], k[1], k[2], k[3], k[4]);
    // The last column and row, and far beyond them.
    draw(f565, {vx(0, 0), vx(63, 0), vx(63, 31), vx(0, 31)});
    draw(f565, {vx(63, 31), vx(63, 0), vx(0, 31)});
    draw(f565, {vx(30, 10), vx(4000, 20), vx(16000, 16000), vx(10, 9000)});
    draw(f565, {vx(40, 2, 0, 0, 1), vx(16383, 3, 0, 0, 60), vx(16383, 16383, 0, 0, 200)});
    // Huge coordinates, depths of every sign, counts of 0, 2 and 9.
    sVertex a = vx(2, 2), b = vx(60, 3), c = vx(30, 30);
    a.u = INT32_MAX, b.u = INT32_MIN, c.v = INT32_MIN, a.z = INT32_MAX, b.z = INT32_MIN, c.z = 0;
    a.x = -1, b.y = INT32_MAX;
    draw(f565, {a, b, c});
    draw(f565, {});
    draw(f565, {a, b});
    std::vector<sVertex> nine;
    for (int i = 0; i < 9; i++)
      nine.push_back(vx(32 + 30 * std::cos(i * 0.7f), 16 + 15 * std::sin(i * 0.7f)));
    draw(f565, nine);
  }
  EXPECT_EQ(target.guard_changes(FILL), 0);
  EXPECT_EQ(swr_float_to_int(std::nanf("")), INT32_MIN);
  EXPECT_EQ(swr_float_to_int(3e10f), INT32_MIN);
  EXPECT_EQ(swr_float_to_int(-3e10f), INT32_MIN);
}

// Polygons of random words (any position, depth, coordinate and colour; 0 to 20 vertices) in
// every kind: nothing outside the target is written and nothing outside the texture is read.
TEST_P(Raster, RandomWordsStayOnTheTarget) {
  std::mt19937 rng(f565 ? 7 : 11);
  std::uniform_int_distribution<int32_t> word(INT32_MIN, INT32_MAX);
  texture.make(16, 8);
  swr_test_use(target, texture);
  for (int n = 0; n < 3000; n++) {
    swr_test_state(n % 3 == 0, n % 2, n % 5 == 0, n % 7 < 3, n % 4 == 0);
    std::vector<sVertex> v(static_cast<size_t>(n % 21));
    for (sVertex &a : v) {
      a.x = word(rng), a.y = word(rng), a.z = word(rng), a.u = word(rng), a.v = word(rng);
      // Half the polygons keep their positions near the target, where the spans are drawn.
      if (n % 2) a.x &= 0x1FF, a.y &= 0xFF, a.z &= 0x3FF;
      const uint32_t c = static_cast<uint32_t>(word(rng));
      a.colour = {static_cast<uint8_t>(c), static_cast<uint8_t>(c >> 8), static_cast<uint8_t>(c >> 16), 255};
    }
    draw(f565, v);
  }
  EXPECT_EQ(target.guard_changes(FILL), 0);
  EXPECT_GT(rows_covered(), 0);
}

TEST_P(Raster, WideTargetsAreClippedToTheSpanBuffer) {
  target.make(SWR_SPAN_MAX + 100, 2, 0);
  for (auto &t : texture.texels) t = pix(f565, 31, 31, 31, 1);
  swr_test_use(target, texture);
  swr_test_state(1, 0, 0, 0, 0);
  draw(f565, {vx(0, 0), vx(SWR_SPAN_MAX + 99, 0), vx(SWR_SPAN_MAX + 99, 2), vx(0, 2)});
  EXPECT_NE(target.at(SWR_SPAN_MAX - 1, 0), 0);
  EXPECT_EQ(target.at(SWR_SPAN_MAX, 0), 0);
  EXPECT_EQ(target.guard_changes(0), 0);
  target.make(64, 32, FILL);
}

// Random polygons in every kind, tint group and path, both formats: the reference draws the same.
TEST_P(Raster, MatchesThePlainReference) {
  std::mt19937 rng(f565 ? 565 : 555);
  auto uni = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  texture.make(32, 16);
  const uint8_t colours[] = {0, 31, 63, 95, 127, 159, 191, 223, 254, 255};
  int persp_seen = 0, mag_seen = 0, tinted_seen = 0;
  for (int n = 0; n < 1000; n++) {
    for (auto &t : texture.texels) t = static_cast<uint16_t>(uni(0, 0xFFFF));
    target.make(96, 64, 0);
    for (auto &p : target.mem) p = static_cast<uint16_t>(uni(0, 0xFFFF));
    swr_test_use(target, texture);
    swr_test_state(uni(0, 2) == 0, uni(0, 1), uni(0, 2) == 0, uni(0, 1), uni(0, 1));
    const int count = uni(0, 5) == 0 ? uni(9, 13) : uni(3, 8);
    const bool flat = uni(0, 1);
    const int zbase = uni(1, 300);
    std::vector<sVertex> v;
    for (int i = 0; i < count; i++) {
      sVertex a{};
      a.x = uni(0, 96 * 4 - 1), a.y = uni(0, 64 * 4 - 1);
      if (uni(0, 3) == 0) a.y = v.empty() ? a.y : v.back().y;  // horizontal sides
      a.z = flat ? zbase : uni(1, 400);
      a.u = uni(-300000, 300000), a.v = uni(-300000, 300000);
      if (uni(0, 2) == 0) a.u = uni(0, 4000), a.v = uni(0, 4000);  // magnified
      uint8_t c = colours[uni(0, 9)];
      a.colour = {uni(0, 1) ? c : colours[uni(0, 9)], c, uni(0, 1) ? c : uint8_t{255}, 255};
      v.push_back(a);
    }
    std::vector<uint16_t> before = target.mem;
    swr_vertices[0].q = 0;  // only the perspective path writes it
    draw(f565, v);
    std::vector<uint16_t> fast = target.mem;
    persp_seen += swr_vertices[0].q != 0;
    mag_seen += swr_magnified;
    tinted_seen += swr_tint_on;
    target.mem = before;
    swr_reference_draw(f565, count, v.data());
    ASSERT_EQ(fast, target.mem) << "polygon " << n << " of " << count << " vertices";
  }
  EXPECT_GT(persp_seen, 50);
  EXPECT_GT(mag_seen, 50);
  EXPECT_GT(tinted_seen, 200);
  target.make(64, 32, FILL);
}

INSTANTIATE_TEST_SUITE_P(Formats, Raster, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool> &i) {
                           return i.param ? "rgb565" : "rgb555";
                         });

}  // namespace
