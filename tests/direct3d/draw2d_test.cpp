// 2-D drawing of the Direct3D driver on the locked screen surface.
#include <gtest/gtest.h>

#include "tests/direct3d/d3d_fixture.h"

namespace {

class Draw2DTest : public D3DTest {
 protected:
  // Pixels of the screen surface that hold the colour (after closing the draw lock).
  int count(uint16_t value) {
    dxvid_close_target_lock();
    int n = 0;
    for (uint16_t p : pixels_of(gfx_screen_surface))
      if (p == value) n++;
    return n;
  }
  uint16_t at(int32_t x, int32_t y) {
    dxvid_close_target_lock();
    return pixel_at(gfx_screen_surface, x, y);
  }
  const sColour white = {255, 255, 255, 255};
};

TEST_F(Draw2DTest, SpansPatternsAndPlots) {
  drv_clear(&gfx_black);
  drv_hspan(10, 5, 3, &white);  // x1 < x0: nothing
  EXPECT_EQ(count(0xFFFF), 0);
  drv_hspan_pattern(0, 0, 16, 0xF0F0, &white);
  for (int x = 0; x < 16; x++) EXPECT_EQ(at(x, 0), ((x / 4) % 2 == 0) ? 0xFFFF : 0) << x;
  drv_clear(&gfx_black);
  drv_hspan(-5, 700, 479, &white);  // cut to the surface
  EXPECT_EQ(count(0xFFFF), 640);
  drv_clear(&gfx_black);
  const sPoint pts[3] = {{1, 1}, {-1, 5}, {639, 479}};
  const sColour cols[3] = {white, white, white};
  drv_plot_list(3, pts, cols);
  drv_plot(700, 10, &white);
  EXPECT_EQ(count(0xFFFF), 2);
}

TEST_F(Draw2DTest, LinesCoverTheirLength) {
  struct Case {
    int32_t x0, y0, x1, y1, pixels;
  };
  const Case cases[] = {{10, 10, 20, 10, 11}, {10, 10, 10, 30, 21}, {10, 30, 10, 10, 21},
                        {0, 0, 9, 9, 10},     {0, 9, 9, 0, 10},     {0, 0, 19, 5, 20}};
  for (const auto &c : cases) {
    drv_clear(&gfx_black);
    drv_line(c.x0, c.y0, c.x1, c.y1, &white);
    EXPECT_EQ(count(0xFFFF), c.pixels) << c.x0 << "," << c.y0 << " " << c.x1 << "," << c.y1;
    EXPECT_EQ(at(c.x0, c.y0), 0xFFFF);
    EXPECT_EQ(at(c.x1, c.y1), 0xFFFF);
  }
  drv_clear(&gfx_black);
  drv_line(-1000, -1000, 5000, 5000, &white);  // off the page at both ends: only the page is drawn
  EXPECT_EQ(count(0xFFFF), 480);
}

TEST_F(Draw2DTest, ChangingTheTargetUnlocksTheOldOne) {
  drv_plot(1, 1, &white);
  ASSERT_FALSE(list_is_head(gfx_screen_surface->locks->next));  // the target is locked
  sSurface *screen = gfx_screen_surface;
  sSurface *other = gfx_surface_create(0, 8, 8, 0, 0, 256, nullptr, nullptr);
  ASSERT_NE(other, nullptr);
  EXPECT_EQ(drv_set_draw_target(other), screen);
  EXPECT_TRUE(list_is_head(screen->locks->next));
  drv_plot(2, 3, &white);
  drv_set_draw_target(screen);
  EXPECT_EQ(pixel_at(other, 2, 3), 0xFFFF);
  // Presenting closes the lock too.
  drv_plot(1, 1, &white);
  drv_present();
  EXPECT_TRUE(list_is_head(screen->locks->next));
}

TEST_F(Draw2DTest, FilledPolygonsAndBoxes) {
  drv_clear(&gfx_black);
  const sPoint square[4] = {{10, 10}, {30, 10}, {30, 30}, {10, 30}};
  drv_fill_polygon(4, square, &white);
  EXPECT_EQ(at(20, 20), 0xFFFF);
  EXPECT_EQ(at(5, 20), 0);
  EXPECT_EQ(at(20, 35), 0);
  int filled = count(0xFFFF);
  EXPECT_GT(filled, 18 * 18);
  EXPECT_LE(filled, 21 * 21);
  drv_clear(&gfx_black);
  const sPoint flat[3] = {{5, 7}, {9, 7}, {2, 7}};
  drv_fill_polygon(3, flat, &white);
  EXPECT_EQ(count(0xFFFF), 8);  // spans 2..5 (last to first), 5..9 and 9..2 on row 7
  drv_clear(&gfx_black);
  const sPoint wild[3] = {{-5000, -5000}, {5000, 100}, {100, 9000}};
  drv_fill_polygon(3, wild, &white);  // reaches far outside: drawn only on the page
  drv_clear(&gfx_black);
  drv_fill_box(2, 2, 4, 3, &white);
  EXPECT_EQ(count(0xFFFF), 6);
}

}  // namespace
