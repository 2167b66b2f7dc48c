// The rasteriser's shortcuts against its general path: triangles whose 1/w is the same at every
// corner (sky panels, screen-aligned rectangles), textures drawn one texel to a pixel (glyphs,
// HUD pictures), bilinear filtering from a texture's 2 x 2 blocks (edges wrapped or clamped, keyed
// or not), colours the same along a row (taken once; white modulating nothing) and translucency
// whose source is opaque at every pixel (drawn as opaque, the page not read) give the same pixels
// with the shortcuts taken as without them, under every span form, filter, addressing mode, blend,
// colour key and colour of the table; the blocks follow a texture's new texels.
#include <gtest/gtest.h>

#include <string>

#include "platform/plat_raster.h"
#include "tests/device/device_fixture.h"

namespace {

class FastPathTest : public DeviceTest {
 protected:
  void TearDown() override {
    raster_span_path = RASTER_SPANS_BEST;
    raster_fast_paths = 1;
    DeviceTest::TearDown();
  }
};

struct Case {
  const char *name;
  float x0, y0, x1, y1;  // the rectangle on the page
  float u0, v0, u1, v1;  // texel coordinates of its corners (in texels, not fractions)
  float rhw;             // the same at every corner
  int perspective, linear, clamp, translucent, keyed;
  int tex;  // 0: 16 x 8 (powers of two), 1: 5 x 3
};

// Texels per pixel 1 (texel centres on pixel centres), stretched, shrunk, off by a fraction, and
// shifted by half a texel, at several depths.
const Case cases[] = {
    {"one to one", 3, 2, 43, 30, 0, 0, 40, 28, 1.0f, 1, 1, 0, 0, 0, 0},
    {"one to one, far", 3, 2, 43, 30, 5, 1, 45, 29, 0.0137f, 1, 1, 0, 0, 0, 0},
    {"one to one, clamped", 1, 1, 61, 62, -6, -3, 54, 58, 0.37f, 1, 1, 1, 0, 0, 0},
    {"one to one, translucent", 2, 5, 50, 40, 3, 2, 51, 37, 0.5f, 1, 1, 0, 1, 0, 0},
    {"one to one, keyed", 2, 5, 50, 40, 3, 2, 51, 37, 0.5f, 1, 1, 0, 0, 1, 0},
    {"one to one, affine", 3, 2, 43, 30, 0, 0, 40, 28, 1.0f, 0, 1, 0, 0, 0, 0},
    {"one to one, odd size", 3, 2, 43, 30, 0, 0, 40, 28, 0.8f, 1, 1, 0, 0, 0, 1},
    {"one to one, odd size clamped", 3, 2, 43, 30, -2, 0, 38, 28, 0.8f, 1, 1, 1, 0, 0, 1},
    {"one to one, nearest", 3, 2, 43, 30, 0, 0, 40, 28, 0.25f, 1, 0, 0, 0, 0, 0},
    {"half a texel off", 3, 2, 43, 30, 0.5f, 0.5f, 40.5f, 28.5f, 1.0f, 1, 1, 0, 0, 0, 0},
    {"a fraction off", 0, 0, 64, 64, 0.01f, 0, 64.3f, 64, 1.0f, 1, 1, 0, 0, 0, 0},
    {"pixel corners between", 2.5f, 1.5f, 42.5f, 29.5f, 0, 0, 40, 28, 1.0f, 1, 1, 0, 0, 0, 0},
    {"stretched (sky)", 0, 0, 64, 40, 0.5f, 0.5f, 15.5f, 7.5f, 0.0002f, 1, 1, 0, 1, 0, 0},
    {"stretched, nearest", 0, 0, 64, 40, 0.5f, 0.5f, 15.5f, 7.5f, 0.02f, 1, 0, 1, 0, 0, 0},
    {"shrunk", 0, 0, 30, 20, 0, 0, 64, 40, 3.0f, 1, 1, 0, 0, 0, 0},
    {"two texels a pixel", 0, 0, 32, 32, 0, 0, 64, 64, 1.0f, 1, 1, 0, 0, 0, 0},
    {"stretched, clamped past both sides", 0, 0, 64, 50, -3.3f, -2.7f, 19.7f, 10.6f, 0.6f, 1, 1, 1, 0, 0, 0},
    {"stretched across the wrapped edges", 0, 0, 64, 50, 12.25f, 6.1f, 20.75f, 9.6f, 1.0f, 1, 1, 0, 0, 0, 0},
    {"stretched, odd size clamped", 0, 0, 64, 50, -1.2f, -0.9f, 6.4f, 3.7f, 0.9f, 1, 1, 1, 1, 0, 1},
    {"stretched, odd size wrapped", 0, 0, 64, 50, -1.2f, -0.9f, 6.4f, 3.7f, 0.9f, 1, 1, 0, 0, 0, 1},
    {"stretched, keyed", 0, 0, 64, 50, 0.3f, 0.2f, 14.6f, 7.7f, 1.0f, 1, 1, 0, 0, 1, 0},
    {"stretched, keyed, translucent (sky)", 0, 0, 64, 50, 0.3f, 0.2f, 14.6f, 7.7f, 0.0002f, 1, 1, 0, 1, 1, 0},
    {"one to one, keyed, translucent", 2, 5, 50, 40, 3, 2, 51, 37, 0.5f, 1, 1, 0, 1, 1, 0},
    {"stretched, affine, clamped", 0, 0, 64, 50, -2.5f, -1.5f, 18.5f, 9.5f, 1.0f, 0, 1, 1, 1, 0, 0},
};

TEST_F(FastPathTest, ShortcutsDrawThePixelsOfTheGeneralPath) {
  std::vector<uint16_t> texels(16 * 8);
  uint32_t r = 12345;
  for (uint16_t &t : texels) {
    r = r * 1103515245u + 12345u;
    t = static_cast<uint16_t>(r >> 8) | 1;  // never the key colour 0
  }
  std::vector<uint16_t> keyed = texels;
  for (int i = 0; i < 12; ++i) keyed[static_cast<size_t>(i * 11 % keyed.size())] = 0;
  const sPlatColourKey key = {0, 0};
  uint32_t handles[3] = {};
  sPlatSurface *plain = texture(16, 8, plat_format_argb4444, texels);
  sPlatSurface *with_key = texture(16, 8, plat_format_rgb565, keyed, &key);
  sPlatSurface *odd =
      texture(5, 3, plat_format_rgb565, std::vector<uint16_t>(texels.begin(), texels.begin() + 15));
  plat_texture_get_handle(dev, plain, &handles[0]);
  plat_texture_get_handle(dev, with_key, &handles[1]);
  plat_texture_get_handle(dev, odd, &handles[2]);
  std::vector<uint16_t> start(W * H);
  for (size_t i = 0; i < start.size(); ++i) start[i] = static_cast<uint16_t>(i * 2654435761u >> 7);

  for (const Case &c : cases) {
    const float tw = c.tex ? 5.0f : 16.0f, th = c.tex ? 3.0f : 8.0f;
    rs(PLAT_RS_TEXTURE_HANDLE, c.keyed ? handles[1] : c.tex ? handles[2] : handles[0]);
    rs(PLAT_RS_TEXTURE_BLEND, PLAT_TBLEND_MODULATE);
    rs(PLAT_RS_PERSPECTIVE, static_cast<uint32_t>(c.perspective));
    const uint32_t filter = c.linear ? PLAT_FILTER_LINEAR : PLAT_FILTER_NEAREST;
    rs(PLAT_RS_TEXTURE_MAG, filter);
    rs(PLAT_RS_TEXTURE_MIN, filter);
    rs(PLAT_RS_TEXTURE_ADDRESS, c.clamp ? PLAT_ADDRESS_CLAMP : PLAT_ADDRESS_WRAP);
    rs(PLAT_RS_ALPHA_BLEND_ENABLE, static_cast<uint32_t>(c.translucent));
    rs(PLAT_RS_SRC_BLEND, PLAT_BLEND_SRC_ALPHA);
    rs(PLAT_RS_DST_BLEND, PLAT_BLEND_INV_SRC_ALPHA);
    rs(PLAT_RS_COLOUR_KEY_ENABLE, static_cast<uint32_t>(c.keyed));
    const float u0 = c.u0 / tw, v0 = c.v0 / th, u1 = c.u1 / tw, v1 = c.v1 / th;
    // One colour at every corner: tinted, white (the texels as they are), white half transparent,
    // and white but for one channel; then colours that change along the rows.
    const uint32_t colours[][2] = {{0xC0F0D0B0u, 0xC0F0D0B0u},
                                   {0xFFFFFFFFu, 0xFFFFFFFFu},
                                   {0x80FFFFFFu, 0x80FFFFFFu},
                                   {0xFFFFFEFFu, 0xFFFFFEFFu},
                                   {0xFFFFFFFFu, 0xF0FFFFFEu}};
    for (const auto &colour : colours) {
      const std::string name = std::string(c.name) + ", colour " + std::to_string(colour[1]);
      const sPlatTLVertex quad[4] = {
          vtx(c.x0, c.y0, u0, v0, colour[0], c.rhw), vtx(c.x1, c.y0, u1, v0, colour[1], c.rhw),
          vtx(c.x1, c.y1, u1, v1, colour[1], c.rhw), vtx(c.x0, c.y1, u0, v1, colour[0], c.rhw)};
      // The general path of the portable spans, then every span form with the shortcuts on and off.
      raster_fast_paths = 0;
      raster_span_path = RASTER_SPANS_PORTABLE;
      write_pixels(page, start);
      ASSERT_EQ(plat_device_draw_primitive(dev, PLAT_PRIM_TRIANGLE_FAN, quad, 4, 0), PLAT_OK);
      const std::vector<uint16_t> general = read_pixels(page);
      EXPECT_NE(general, start) << name;
      for (int path : {RASTER_SPANS_PORTABLE, RASTER_SPANS_SSE2, RASTER_SPANS_AVX2}) {
        if (path == RASTER_SPANS_AVX2 && !raster_has_avx2()) continue;
        for (int fast : {0, 1}) {
          raster_fast_paths = fast;
          raster_span_path = path;
          write_pixels(page, start);
          ASSERT_EQ(plat_device_draw_primitive(dev, PLAT_PRIM_TRIANGLE_FAN, quad, 4, 0), PLAT_OK);
          const std::vector<uint16_t> out = read_pixels(page);
          int differ = 0;
          for (size_t i = 0; i < out.size(); ++i)
            if (out[i] != general[i] && differ++ < 3)
              ADD_FAILURE() << name << ", span form " << path << ", shortcuts " << fast << ": pixel " << i % W
                            << "," << i / W << " is " << out[i] << ", the general path's " << general[i];
          EXPECT_EQ(differ, 0) << name << ", span form " << path << ", shortcuts " << fast;
        }
      }
    }
  }
}

// A texture filtered once (its blocks built), then given new texels: the next triangle shows the
// new texels exactly as the general path filters them.
TEST_F(FastPathTest, BlocksFollowTheTexelsOfAChangedTexture) {
  std::vector<uint16_t> texels(16 * 8);
  for (size_t i = 0; i < texels.size(); ++i) texels[i] = static_cast<uint16_t>(i * 40503u);
  uint32_t handle = 0;
  sPlatSurface *tex = texture(16, 8, plat_format_rgb565, texels);
  plat_texture_get_handle(dev, tex, &handle);
  rs(PLAT_RS_TEXTURE_HANDLE, handle);
  rs(PLAT_RS_TEXTURE_BLEND, PLAT_TBLEND_MODULATE);
  rs(PLAT_RS_PERSPECTIVE, 1);
  rs(PLAT_RS_TEXTURE_MAG, PLAT_FILTER_LINEAR);
  rs(PLAT_RS_TEXTURE_MIN, PLAT_FILTER_LINEAR);
  rs(PLAT_RS_TEXTURE_ADDRESS, PLAT_ADDRESS_WRAP);
  const sPlatTLVertex quad[4] = {
      vtx(0, 0, 0.1f, 0.2f, 0xFFFFFFFFu, 0.7f), vtx(64, 0, 1.3f, 0.2f, 0xFFFFFFFFu, 0.7f),
      vtx(64, 64, 1.3f, 1.1f, 0xFFFFFFFFu, 0.7f), vtx(0, 64, 0.1f, 1.1f, 0xFFFFFFFFu, 0.7f)};
  auto draw = [&](int fast) {
    raster_fast_paths = fast;
    fill(0);
    EXPECT_EQ(plat_device_draw_primitive(dev, PLAT_PRIM_TRIANGLE_FAN, quad, 4, 0), PLAT_OK);
    return read_pixels(page);
  };
  const std::vector<uint16_t> before = draw(1);
  for (uint16_t &t : texels) t = static_cast<uint16_t>(~t * 3u);
  write_pixels(tex, texels);
  const std::vector<uint16_t> after = draw(1);
  EXPECT_NE(after, before);
  EXPECT_EQ(after, draw(0));
}

}  // namespace
