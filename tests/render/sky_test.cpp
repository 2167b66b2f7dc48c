// Backgrounds and sky: the ".BGN" reader (records, "nil" in any case, indices out of range,
// missing and broken files) and the panorama's panels, scroll, pitch limit and roll backdrop as
// the driver receives them.
#include "graphics/sky.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "core/base/ff.h"
#include "core/shell/app.h"
#include "game/options.h"
#include "render_fixture.h"
#include "tests/support/temp_dir.h"
#include "tools/sample/sample.h"

namespace {

namespace fs = std::filesystem;

class SkyTest : public RenderTest {
 protected:
  void SetUp() override {
    RenderTest::SetUp();
    ff_init();
    base_dir_ = temp_dir_new("sky");
    ASSERT_FALSE(base_dir_.empty());
    dir_ = base_dir_ / "lvl";
    fs::create_directories(dir_);
    sFFBaseDir *base = ff_add_base_dir(base_dir_.string().c_str(), nullptr);
    ASSERT_NE(base, nullptr);
    level_root = ff_open_root("lvl", base);
    ASSERT_NE(level_root, nullptr);
    sky_variant_option = 0;
    sky_bio_course = 0;
  }
  void TearDown() override {
    if (level_root) ff_close_root(level_root);
    level_root = nullptr;
    ff_shutdown();
    std::error_code ec;
    fs::remove_all(base_dir_, ec);
    RenderTest::TearDown();
  }
  void write(const std::string &name, const std::string &text) {
    ASSERT_TRUE(sample_write_text((dir_ / name).string(), text));
  }
  // A 64 x 64 picture in the level folder.
  void picture(const std::string &name) {
    sample_sur sur;
    sur.width = sur.height = 64;
    sur.texel = [](int, int, int) { return 0xFF808080u; };
    sur.formats = {{2, 2, 0, 0, "", nullptr}};
    ASSERT_TRUE(sample_write_file((dir_ / (name + ".SUR")).string(), sample_sur_bytes(sur)));
  }
  fs::path base_dir_, dir_;
};

TEST_F(SkyTest, ReadsRecordsIntoTheirPanels) {
  picture("sky1");
  write("t.BGN",
        "# panel, textures, rectangles, colours\n"
        "3 sky1 NIL 1 2 3 4 5 6 7 8 10 11 12 20 21 22 30 31 32 40 41 42\n"
        "12 sky1 sky1 9 9 9 9 9 9 9 9 9 9 9 9 9 9 9 9 9 9 9 9\n"
        "0 Nil sky1 300 0 0 0 0 0 0 0 1 2 3 1 2 3 1 2 3 1 2 3\n");
  load_background("t.BGN");
  const sBackground &b = background_table[3];
  ASSERT_NE(b.texture_a, nullptr);
  EXPECT_EQ(b.texture_b, nullptr);  // "NIL" in capitals is none too
  EXPECT_EQ(b.rect_a[0], 1);
  EXPECT_EQ(b.rect_b[3], 8);
  EXPECT_EQ(b.colours[0][0], 10);
  EXPECT_EQ(b.colours[3][2], 42);
  EXPECT_EQ(background_table[0].texture_a, nullptr);
  EXPECT_NE(background_table[0].texture_b, nullptr);
  EXPECT_EQ(background_table[0].rect_a[0], 300 & 0xFF);  // stored as a byte
  for (int i : {1, 2, 4, 9}) EXPECT_EQ(background_table[i].texture_a, nullptr) << i;
}

TEST_F(SkyTest, MissingFileLeavesColoursAndClearsTextures) {
  picture("sky1");
  write("t.BGN", "5 sky1 sky1 0 0 0 0 0 0 0 0 1 2 3 4 5 6 7 8 9 10 11 12\n");
  load_background("t.BGN");
  ASSERT_NE(background_table[5].texture_a, nullptr);
  load_background("missing.BGN");
  EXPECT_EQ(background_table[5].texture_a, nullptr);
  EXPECT_EQ(background_table[5].texture_b, nullptr);
  EXPECT_EQ(background_table[5].colours[3][2], 12);
}

TEST_F(SkyTest, BrokenFilesStopWithoutHarm) {
  const char *texts[] = {
      "",
      "2",
      "2 a",
      "2 nil nil 1 2 3",
      "2 nil nil 1 2 3 4 5 6 7 8 1 2 3 x",
      "x 1 2 3",
      "4294967295 nil nil 1 2 3 4 5 6 7 8 1 2 3 4 5 6 7 8 9 10 11 12 13",
      "-1 nil nil 1 2 3 4 5 6 7 8 1 2 3 4 5 6 7 8 9 10 11 12",
      "1 aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa nil 1 2 3 4 5 6 7 8 1 2 3 4 5 6 7 8 9 10 11 12",
  };
  for (const char *text : texts) {
    write("b.BGN", text);
    load_background("b.BGN");
  }
  for (const sBackground &b : background_table) {
    EXPECT_EQ(b.texture_a, nullptr);
    EXPECT_EQ(b.texture_b, nullptr);
  }
}

// The gradient quads of a frame, in drawing order.
std::vector<sRecPrim> gradients() {
  std::vector<sRecPrim> out;
  for (const sRecPrim &p : recdrv_polygons())
    if (!p.texture) out.push_back(p);
  return out;
}

// Panel i's corners: red i * 10 everywhere, green 50 times the corner's number.
void colour_panels() {
  for (int i = 0; i < SKY_PANELS; i++)
    for (int c = 0; c < 4; c++) {
      background_table[i].colours[c][0] = static_cast<uint8_t>(i * 10);
      background_table[i].colours[c][1] = static_cast<uint8_t>(c * 50);
      background_table[i].colours[c][2] = 200;
    }
}

// The polygon whose first vertex is at quarter-pixel x (the column starting there), or null.
const sRecPrim *column_at(const std::vector<sRecPrim> &prims, int32_t x) {
  for (const sRecPrim &p : prims)
    if (p.count == 4 && p.vertices[0].x == x) return &p;
  return nullptr;
}

void look_along(int32_t zx, int32_t zy, int32_t zz) {
  sMatrix m = fix_identity;
  m.m[6] = zx;
  m.m[7] = zy;
  m.m[8] = zz;
  const sVector origin = {0, 0, 0};
  set_view_camera(0, &origin, &m);
}

TEST_F(SkyTest, LookingAheadDrawsFivePanelsAroundTheHeading) {
  colour_panels();
  // A narrow field keeps the bands on the screen: rows 576 and 736 in quarter pixels.
  view_fov_factor = 0.2f;
  draw_sky();
  const auto g = gradients();
  // Heading 0: a = 65536 runs the index up to 10, so the five columns hold panels 8, 9, 0, 1, 2;
  // the offset is 0, so the last two lie right of the screen and are clipped away, and the first
  // ends on the left edge.
  ASSERT_EQ(g.size(), 3u);
  const int panels[3] = {8, 9, 0};
  for (int c = 0; c < 3; c++)
    for (const sVertex &v : g[c].vertices) {
      EXPECT_EQ(v.colour.red, panels[c] * 10) << c;
      EXPECT_EQ(v.z, 5000);
      EXPECT_EQ(v.mode, 19u);
      EXPECT_EQ(v.colour.alpha, 255);
    }
  // The column left of the centre lies wholly on the screen: corners top-left, top-right,
  // bottom-right, bottom-left take the record's colours 1, 2, 4 and 3.
  const sRecPrim *left = column_at(g, 0);
  ASSERT_NE(left, nullptr);
  EXPECT_EQ(left->vertices[1].x, 1280);
  EXPECT_EQ(left->vertices[0].y, 576);
  EXPECT_EQ(left->vertices[2].y, 736);
  const int greens[4] = {0, 50, 150, 100};
  for (int i = 0; i < 4; i++) EXPECT_EQ(left->vertices[i].colour.green, greens[i]) << i;
  // No textures: the translucent pass draws nothing, and the mode ends at 0.
  EXPECT_EQ(gfx_poly_mode, 0);
}

TEST_F(SkyTest, PitchedUpTheSkyTopStaysAboveTheScreen) {
  colour_panels();
  view_fov_factor = 2.0f;
  look_along(0, 4000, 800);
  draw_sky();
  const auto g = gradients();
  ASSERT_FALSE(g.empty());
  for (const sRecPrim &p : g) {
    int32_t top = p.vertices[0].y;
    for (const sVertex &v : p.vertices) top = std::min(top, v.y);
    EXPECT_EQ(top, 0) << "each gradient is cut at the viewport's top";
  }
}

TEST_F(SkyTest, TexturedBandsAreTranslucentWithTexelCentres) {
  picture("sky1");
  colour_panels();
  view_fov_factor = 2.0f;
  for (sBackground &b : background_table) {
    b.texture_a = load_texture("sky1", TEX_LEVEL);
    b.rect_a[0] = 0, b.rect_a[1] = 0, b.rect_a[2] = 63, b.rect_a[3] = 31;
  }
  draw_sky();
  std::vector<sRecPrim> bands;
  for (const sRecPrim &p : recdrv_polygons())
    if (p.texture) bands.push_back(p);
  ASSERT_FALSE(bands.empty());
  for (const sRecPrim &p : bands) {
    EXPECT_EQ(p.poly_mode, 1);
    EXPECT_EQ(p.vertices[0].colour.red, 255);
  }
  // The band left of the centre lies wholly on the screen: texel centres of its rectangle.
  const sRecPrim *band = column_at(bands, 0);
  ASSERT_NE(band, nullptr);
  const sRecPrim &mid = *band;
  EXPECT_EQ(mid.vertices[0].u, 128);
  EXPECT_EQ(mid.vertices[1].u, 63 * 256 + 128);
  EXPECT_EQ(mid.vertices[2].v, 31 * 256 + 128);
  EXPECT_EQ(gfx_poly_mode, 0);
}

TEST_F(SkyTest, VariantOptionPaintsEveryCornerInTheFirstColour) {
  colour_panels();
  view_fov_factor = 2.0f;
  sky_variant_option = 1;
  draw_sky();
  for (const sRecPrim &p : gradients())
    for (const sVertex &v : p.vertices) EXPECT_EQ(v.colour.red, 0);
}

TEST_F(SkyTest, RolledCameraDrawsTheBackdropFirst) {
  colour_panels();
  view_fov_factor = 2.0f;
  sAngles roll = {0, 0, 0x800};
  sMatrix m;
  fix_mat_from_angles(&m, &roll);
  ASSERT_NE(m.m[1], 0);
  const sVector origin = {0, 0, 0};
  set_view_camera(0, &origin, &m);
  draw_sky();
  const auto g = gradients();
  ASSERT_GE(g.size(), 2u);
  ASSERT_EQ(g[0].count, 4);
  EXPECT_EQ(g[0].vertices[0].x, 0);
  EXPECT_EQ(g[0].vertices[1].x, 2559);
  EXPECT_EQ(g[0].vertices[0].y, 0);
  EXPECT_EQ(g[0].vertices[2].y, 400);
  for (const sVertex &v : g[0].vertices) EXPECT_EQ(v.colour.red, 0);  // record 0's first colour
}

}  // namespace
