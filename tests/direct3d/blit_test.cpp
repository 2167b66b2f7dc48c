// Blits and fills of the Direct3D driver, through the display's blitter and through the driver's
// own pixel loops.
#include <gtest/gtest.h>

#include "tests/direct3d/d3d_fixture.h"

namespace {

class BlitTest : public D3DTest, public ::testing::WithParamInterface<bool> {
 protected:
  void SetUp() override {
    D3DTest::SetUp();
    if (GetParam()) dxvid_blit_force_software();
  }
  sSurface *make(int32_t w, int32_t h, uint16_t flags = 0) {
    sSurface *s = gfx_surface_create(flags, w, h, 0, 0, 256, nullptr, nullptr);
    EXPECT_NE(s, nullptr);
    return s;
  }
};

TEST_P(BlitTest, FillsOfRowsAndRectangles) {
  sSurface *s = make(8, 4);
  const sColour white = {255, 255, 255, 255}, red = {0, 0, 255, 255};
  drv_fill_rows(s, 0, 1, 2, &white);
  sRect r = {2, 0, 3, 4};
  drv_fill_rect(s, 0, &r, &red);
  std::vector<uint16_t> px = pixels_of(s);
  ASSERT_EQ(px.size(), 32u);
  for (int y = 0; y < 4; y++)
    for (int x = 0; x < 8; x++) {
      uint16_t want = (x >= 2 && x < 5) ? 0xF800 : (y == 1 || y == 2) ? 0xFFFF : 0;
      EXPECT_EQ(px[y * 8 + x], want) << x << "," << y;
    }
  // Rectangles reaching outside the surface are cut to it.
  sRect outside = {-4, -4, 100, 100};
  drv_fill_rect(s, 0, &outside, &gfx_black);
  for (uint16_t p : pixels_of(s)) EXPECT_EQ(p, 0);
}

TEST_P(BlitTest, KeyedBlitSkipsZeroPixels) {
  sSurface *src = make(4, 1, 1), *dst = make(4, 1, 1);
  write_pixels(src, {0, 5, 0, 7});
  write_pixels(dst, {9, 9, 9, 9});
  sRect r = {0, 0, 4, 1};
  drv_blit(src, 0, &r, dst, 0, 0, 0, 1);
  EXPECT_EQ(pixels_of(dst), (std::vector<uint16_t>{9, 5, 9, 7}));
  drv_blit(src, 0, &r, dst, 0, 0, 0, 0);  // unkeyed copies everything
  EXPECT_EQ(pixels_of(dst), (std::vector<uint16_t>{0, 5, 0, 7}));
}

TEST_P(BlitTest, BlitBetweenDifferentLayoutsDoesNothing) {
  sSurface *src = make(4, 1), *dst = make(4, 1);
  write_pixels(src, {1, 2, 3, 4});
  dst->layout = {0, 0, 10, 5, 5, 5, 0, 5};  // 5-5-5
  sRect r = {0, 0, 4, 1};
  drv_blit(src, 0, &r, dst, 0, 0, 0, 0);
  drv_blit_stretch(src, 0, &r, dst, 0, &r);
  drv_blit_alpha(src, 0, &r, dst, 0, 0, 0, 128);
  EXPECT_EQ(pixels_of(dst), (std::vector<uint16_t>{0, 0, 0, 0}));
}

TEST_P(BlitTest, BlitsOutsideTheSurfacesAreCut) {
  sSurface *src = make(4, 4), *dst = make(4, 4);
  write_pixels(src, std::vector<uint16_t>(16, 3));
  sRect r = {-2, -2, 4, 4};  // the two columns and rows before the source move the target too
  drv_blit(src, 0, &r, dst, 0, 0, 0, 0);
  std::vector<uint16_t> px = pixels_of(dst);
  for (int y = 0; y < 4; y++)
    for (int x = 0; x < 4; x++) EXPECT_EQ(px[y * 4 + x], (x >= 2 && y >= 2) ? 3 : 0) << x << "," << y;
  sRect far = {0, 0, 4, 4};
  drv_blit(src, 0, &far, dst, 0, 1000, -1000, 0);  // nothing lands on the surface
}

TEST_P(BlitTest, StretchStaysInsideTheSourceRow) {
  sSurface *src = make(64, 1), *dst = make(48, 1);
  std::vector<uint16_t> row(64);
  for (int i = 0; i < 64; i++) row[i] = static_cast<uint16_t>(i + 1);
  write_pixels(src, row);
  sRect sr = {0, 0, 64, 1}, dr = {0, 0, 48, 1};
  drv_blit_stretch(src, 0, &sr, dst, 0, &dr);
  std::vector<uint16_t> px = pixels_of(dst);
  ASSERT_EQ(px.size(), 48u);
  EXPECT_EQ(px[0], 1);
  for (int i = 1; i < 48; i++) {
    int step = px[i] - px[i - 1];
    EXPECT_TRUE(step == 1 || step == 2) << i << " step " << step;
  }
  EXPECT_LE(px[47], 64);
  if (GetParam()) {
    // The error term: steps 1, 1, 2 repeating (16 / 48 of a pixel gained per step).
    for (int i = 1; i < 48; i++) EXPECT_EQ(px[i] - px[i - 1], i % 3 == 0 ? 2 : 1) << i;
  }
}

// Within one surface the two rectangles may overlap; the stretch reads the source as it was
// before any pixel was written.
TEST_P(BlitTest, StretchWithinOneSurfaceReadsTheUntouchedSource) {
  sSurface *s = make(12, 2);
  write_pixels(s, {1, 2, 3, 4, 0, 0, 0, 0, 0, 0, 0, 0, 5, 6, 7, 8, 0, 0, 0, 0, 0, 0, 0, 0});
  sRect sr = {0, 0, 4, 2}, dr = {2, 0, 8, 2};  // doubled in width, overlapping its own source
  drv_blit_stretch(s, 0, &sr, s, 0, &dr);
  EXPECT_EQ(pixels_of(s), (std::vector<uint16_t>{1, 2, 1, 1, 2, 2, 3, 3, 4, 4, 0, 0,  //
                                                 5, 6, 5, 5, 6, 6, 7, 7, 8, 8, 0, 0}));
}

TEST_P(BlitTest, ConstantAlphaBlitMixesColours) {
  sSurface *src = make(2, 1), *dst = make(2, 1);
  write_pixels(src, {0xFFFF, 0xFFFF});
  sRect r = {0, 0, 2, 1};
  write_pixels(dst, {0, 0});
  drv_blit_alpha(src, 0, &r, dst, 0, 0, 0, 255);
  // 248 x 255 / 256 = 247: the source colours times 255 / 256.
  sColour c;
  dst->unpack(dst, pixels_of(dst)[0], &c);
  EXPECT_EQ(c.red, 240);  // 247 packed into 5 bits and back
  write_pixels(dst, {0xFFFF, 0xFFFF});
  write_pixels(src, {0, 0});
  drv_blit_alpha(src, 0, &r, dst, 0, 0, 0, 0);
  dst->unpack(dst, pixels_of(dst)[1], &c);
  EXPECT_EQ(c.green, 248);  // 252 x 255 / 256 = 251, in 6 bits
}

TEST_P(BlitTest, BlitFxChangesNothing) {
  sSurface *src = make(2, 1), *dst = make(2, 1);
  write_pixels(src, {1, 2});
  sRect r = {0, 0, 2, 1};
  drv_blit_fx(src, 0, &r, dst, 0, 0, 0, 0);
  EXPECT_EQ(pixels_of(dst), (std::vector<uint16_t>{0, 0}));
}

INSTANTIATE_TEST_SUITE_P(Routines, BlitTest, ::testing::Values(false, true),
                         [](const auto &info) { return info.param ? "Software" : "Blitter"; });

}  // namespace
