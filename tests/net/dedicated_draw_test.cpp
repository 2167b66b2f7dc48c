// The dedicated host's screen: the whole screen cleared to black, then only its title in the HUD
// font, yellow, on the top line and centred across the screen's width.
#include <gtest/gtest.h>

#include "core/base/ff.h"
#include "frontend/net/net.h"
#include "graphics/font.h"
#include "tests/render/render_fixture.h"

namespace {

class DedicatedDrawTest : public RenderTest {
 protected:
  void SetUp() override {
    RenderTest::SetUp();
    ff_init();
    sFFBaseDir *base = ff_add_base_dir(KV_SAMPLE_DIR, nullptr);
    ASSERT_NE(base, nullptr);
    common_root = ff_open_root("common", base);
    ASSERT_NE(common_root, nullptr);
    font_init();
    recdrv_clear();
  }
  void TearDown() override {
    common_root = nullptr;
    ff_shutdown();
    RenderTest::TearDown();
  }
};

// "Dedicated Server" in the HUD font is 182 pixels wide: D e d i c a t e d are 12 12 12 7 12 15 10
// 12 12, the space 8, S e r v e r 10 12 12 12 12 12. The space draws nothing, so 15 glyphs.
TEST_F(DedicatedDrawTest, ClearsThenCentresTheTitleOnTheTopLine) {
  static const int advance[] = {12, 12, 12, 7, 12, 15, 10, 12, 12, 8, 10, 12, 12, 12, 12, 12};
  static const int page[] = {2, 2, 2, 2, 2, 2, 3, 2, 2, 0, 3, 2, 3, 3, 2, 3};  // 0: the space
  const struct {
    int screen_width;
    int left;  // x of the first glyph
  } cases[] = {
      {640, 229},   // (640 - 182) / 2
      {800, 309},   // (800 - 182) / 2
      {1024, 421},  // (1024 - 182) / 2
      {641, 229},   // an odd margin rounds down
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.screen_width);
    gfx_screen_width = c.screen_width;
    recdrv_clear();
    net_draw_dedicated();

    ASSERT_FALSE(memdrv_calls.empty());
    EXPECT_EQ(memdrv_calls.front().op, "clear");
    ASSERT_EQ(memdrv_count("clear"), 1);
    EXPECT_EQ(memdrv_calls_of("clear")[0].args[0], 0xFF000000);  // opaque black

    const auto glyphs = recdrv_polygons();
    ASSERT_EQ(glyphs.size(), 15u);
    EXPECT_EQ(recdrv_lines().size(), 0u);
    int x = c.left;
    size_t g = 0;
    for (size_t i = 0; i < std::size(advance); i++) {
      if (page[i]) {
        SCOPED_TRACE(i);
        const sRecPrim &p = glyphs[g++];
        EXPECT_EQ(p.texture, font_textures[page[i]]->surface);
        EXPECT_EQ(p.vertices[0].x, x * 4);
        EXPECT_EQ(p.vertices[0].y, 0);
        EXPECT_EQ(p.vertices[2].x, (x + 16) * 4);  // a 16-pixel cell
        EXPECT_EQ(p.vertices[2].y, 16 * 4);
        for (const sVertex &v : p.vertices) {
          EXPECT_EQ(v.colour.red, 255);
          EXPECT_EQ(v.colour.green, 255);
          EXPECT_EQ(v.colour.blue, 0);
        }
      }
      x += advance[i];
    }
    // Centred: the margins left of the first glyph and right of the last advance are equal
    // (within the pixel an odd margin drops).
    EXPECT_LE(c.screen_width - x - c.left, 1);
    EXPECT_GE(c.screen_width - x - c.left, 0);
  }
}

}  // namespace
