// Pixels of the 3-D device's rasteriser, checked exactly: texturing, blending, colour keys, fog,
// perspective, addressing, filtering, the fill rule and bad input.
#include <gtest/gtest.h>

#include <cmath>

#include "tests/device/device_fixture.h"

namespace {

// Texel (x, y) of an 8 x 8 test texture: every texel different.
uint16_t texel(int x, int y) { return rgb565(x * 32, y * 32, 255 - (x + y) * 16); }

TEST_F(DeviceTest, TexturedQuadSampledNearestShowsEachTexelAsA2x2Block) {
  std::vector<uint16_t> t;
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) t.push_back(texel(x, y));
  texture(8, 8, plat_format_rgb565, t);
  for (uint32_t blend : {PLAT_TBLEND_DECAL, PLAT_TBLEND_MODULATE}) {
    fill(0x1234);
    rs(PLAT_RS_TEXTURE_BLEND, blend);
    ASSERT_EQ(quad(8, 8, 24, 24), PLAT_OK);
    std::vector<uint16_t> px = read_pixels(page);
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x) {
        bool inside = x >= 8 && x < 24 && y >= 8 && y < 24;
        uint16_t want = inside ? texel((x - 8) / 2, (y - 8) / 2) : uint16_t{0x1234};
        ASSERT_EQ(px[static_cast<size_t>(y * W + x)], want) << "blend " << blend << " at " << x << "," << y;
      }
  }
}

struct BlendCase {
  const char *name;
  uint32_t src, dst;
  uint16_t background;
  uint32_t colour;
  uint16_t want;
};

TEST_F(DeviceTest, TranslucentAndAdditiveBlendingOverAKnownBackground) {
  // Page channels widen by repeating their bits: 5-bit 8 reads as 66, 6-bit 16 as 65.
  const uint16_t grey = (8 << 11) | (16 << 5) | 8;
  const BlendCase cases[] = {
      // (255*128 + 127) / 255 = 128 red, (255*127 + 127) / 255 = 127 blue
      {"translucent", PLAT_BLEND_SRC_ALPHA, PLAT_BLEND_INV_SRC_ALPHA, rgb565(0, 0, 255), argb(128, 255, 0, 0),
       (16 << 11) | 15},
      // red 66 + 100*128/255 = 116, green 65 + 200*128/255 = 165, blue 66 + 128 = 194
      {"additive", PLAT_BLEND_SRC_ALPHA, PLAT_BLEND_ONE, grey, argb(128, 100, 200, 255),
       (14 << 11) | (41 << 5) | 24},
      {"additive saturates", PLAT_BLEND_SRC_ALPHA, PLAT_BLEND_ONE, 0xFFFF, argb(255, 255, 255, 255), 0xFFFF},
      {"translucent opaque alpha", PLAT_BLEND_SRC_ALPHA, PLAT_BLEND_INV_SRC_ALPHA, grey, argb(255, 0, 255, 0),
       rgb565(0, 255, 0)},
      {"translucent clear alpha", PLAT_BLEND_SRC_ALPHA, PLAT_BLEND_INV_SRC_ALPHA, grey, argb(0, 0, 255, 0),
       grey},
      {"opaque", PLAT_BLEND_ONE, PLAT_BLEND_ZERO, grey, argb(7, 255, 0, 255), rgb565(255, 0, 255)},
  };
  rs(PLAT_RS_ALPHA_BLEND_ENABLE, 1);
  for (const BlendCase &c : cases) {
    fill(c.background);
    rs(PLAT_RS_SRC_BLEND, c.src);
    rs(PLAT_RS_DST_BLEND, c.dst);
    ASSERT_EQ(quad(4, 4, 20, 20, c.colour), PLAT_OK);
    EXPECT_EQ(at(10, 10), c.want) << c.name;
    EXPECT_EQ(at(2, 2), c.background) << c.name;
  }
}

TEST_F(DeviceTest, ColourKeyedTexelsLeaveThePageAndDepthAlone) {
  close();
  open(true);
  const uint16_t yellow = rgb565(255, 255, 0);
  sPlatColourKey key = {0, 0};
  texture(2, 1, plat_format_rgb565, {0, yellow}, &key);
  rs(PLAT_RS_TEXTURE_BLEND, PLAT_TBLEND_DECAL);
  for (int enable : {1, 0}) {
    sPlatRect all = {0, 0, W, H};
    ASSERT_EQ(plat_viewport_clear(vp, 1, &all, PLAT_CLEAR_ZBUFFER), PLAT_OK);
    fill(0x1111);
    rs(PLAT_RS_COLOUR_KEY_ENABLE, static_cast<uint32_t>(enable));
    ASSERT_EQ(quad(0, 0, 16, 4), PLAT_OK);
    EXPECT_EQ(at(3, 1), enable ? 0x1111 : 0x0000) << "key " << enable;
    EXPECT_EQ(at(12, 1), yellow) << "key " << enable;
    std::vector<uint16_t> z = read_pixels(zbuf);
    EXPECT_EQ(z[1 * W + 3], enable ? 0xFFFF : 0x8000) << "depth under a keyed texel, key " << enable;
    EXPECT_EQ(z[1 * W + 12], 0x8000);
  }
}

TEST_F(DeviceTest, VertexFogBlendsTowardTheFogColourBySpecularAlpha) {
  const struct {
    int fog_enabled;
    uint32_t factor;
    uint16_t want;
  } cases[] = {
      {1, 255, 0xFFFF},                     // no fog
      {1, 0, rgb565(0, 0, 255)},            // all fog colour
      {1, 64, (8 << 11) | (16 << 5) | 31},  // (255*64 + 127) / 255 = 64 red and green
      {0, 0, 0xFFFF},                       // fog off: the factor is ignored
  };
  rs(PLAT_RS_FOG_COLOUR, argb(0, 0, 0, 255));
  for (const auto &c : cases) {
    fill(0);
    rs(PLAT_RS_FOG_ENABLE, static_cast<uint32_t>(c.fog_enabled));
    ASSERT_EQ(quad(0, 0, 8, 8, 0xFFFFFFFFu, 1, 1, c.factor << 24), PLAT_OK);
    EXPECT_EQ(at(4, 4), c.want) << "factor " << c.factor << " enabled " << c.fog_enabled;
  }
}

TEST_F(DeviceTest, SpecularAddsToTheColourAndSaturates) {
  rs(PLAT_RS_SPECULAR_ENABLE, 1);
  ASSERT_EQ(quad(0, 0, 8, 8, argb(255, 100, 200, 0), 1, 1, argb(255, 60, 100, 64)), PLAT_OK);
  EXPECT_EQ(at(4, 4), rgb565(160, 255, 64));
}

TEST_F(DeviceTest, PerspectiveCorrectTexturingOfASlantedQuadAgainstAffine) {
  // A 64-texel strip whose raw texel values are their indices, across a quad whose right edge is
  // four times farther (rhw 0.25) than its left (rhw 1).
  std::vector<uint16_t> t(64);
  for (int i = 0; i < 64; ++i) t[static_cast<size_t>(i)] = static_cast<uint16_t>(i);
  texture(64, 1, plat_format_rgb565, t);
  rs(PLAT_RS_TEXTURE_BLEND, PLAT_TBLEND_DECAL);
  for (int persp : {1, 0}) {
    rs(PLAT_RS_PERSPECTIVE, static_cast<uint32_t>(persp));
    sPlatTLVertex v[4] = {vtx(0, 0, 0, 0, ~0u, 1.0f), vtx(64, 0, 1, 0, ~0u, 0.25f),
                          vtx(64, 4, 1, 1, ~0u, 0.25f), vtx(0, 4, 0, 1, ~0u, 1.0f)};
    ASSERT_EQ(plat_device_draw_primitive(dev, PLAT_PRIM_TRIANGLE_FAN, v, 4, 0), PLAT_OK);
    std::vector<uint16_t> px = read_pixels(page);
    int checked = 0;
    for (int x = 0; x < 64; ++x) {
      double s = (x + 0.5) / 64.0;
      double u = persp ? 0.25 * s / ((1 - s) + 0.25 * s) : s;
      double texels = u * 64.0, frac = texels - std::floor(texels);
      if (frac < 0.01 || frac > 0.99) continue;  // too close to a texel edge to call
      EXPECT_EQ(px[static_cast<size_t>(2 * W + x)], static_cast<uint16_t>(std::floor(texels)))
          << "x " << x << " perspective " << persp;
      ++checked;
    }
    EXPECT_GT(checked, 50);
    if (persp) {
      EXPECT_EQ(px[2 * W + 32], 13);  // affine would give 32
    }
  }
}

TEST_F(DeviceTest, AddressingWrapsOrClampsCoordinatesOfAnySize) {
  texture(4, 1, plat_format_rgb565, {10, 20, 30, 40});
  rs(PLAT_RS_TEXTURE_BLEND, PLAT_TBLEND_DECAL);
  const struct {
    uint32_t mode;
    float u0, u1;
    uint16_t want[4];  // pixels 1, 5, 9, 13 of a 16-pixel row
  } cases[] = {
      {PLAT_ADDRESS_WRAP, 0, 2, {10, 30, 10, 30}},
      {PLAT_ADDRESS_CLAMP, 0, 2, {10, 30, 40, 40}},
      {PLAT_ADDRESS_WRAP, -3, -1, {10, 30, 10, 30}},
      {PLAT_ADDRESS_CLAMP, -3, -1, {10, 10, 10, 10}},
      {PLAT_ADDRESS_CLAMP, 1e30f, 3e30f, {40, 40, 40, 40}},
      {PLAT_ADDRESS_CLAMP, -1e38f, -1e37f, {10, 10, 10, 10}},
  };
  for (const auto &c : cases) {
    fill(0);
    rs(PLAT_RS_TEXTURE_ADDRESS, c.mode);
    sPlatTLVertex v[4] = {vtx(0, 0, c.u0, 0), vtx(16, 0, c.u1, 0), vtx(16, 2, c.u1, 1), vtx(0, 2, c.u0, 1)};
    ASSERT_EQ(plat_device_draw_primitive(dev, PLAT_PRIM_TRIANGLE_FAN, v, 4, 0), PLAT_OK);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(at(1 + 4 * i, 0), c.want[i]) << "mode " << c.mode << " u0 " << c.u0;
  }
  // Wrapping coordinates too large to hold a fraction still lands on a texel.
  fill(0);
  rs(PLAT_RS_TEXTURE_ADDRESS, PLAT_ADDRESS_WRAP);
  sPlatTLVertex huge[4] = {vtx(0, 0, 1e30f, 0), vtx(16, 0, -1e30f, 0), vtx(16, 2, -1e30f, 1),
                           vtx(0, 2, 1e30f, 1)};
  ASSERT_EQ(plat_device_draw_primitive(dev, PLAT_PRIM_TRIANGLE_FAN, huge, 4, 0), PLAT_OK);
  for (int x = 0; x < 16; ++x) {
    uint16_t p = at(x, 0);
    EXPECT_TRUE(p == 10 || p == 20 || p == 30 || p == 40) << x;
  }
}

TEST_F(DeviceTest, LinearFilteringBlendsNeighboursWhenMagnifying) {
  texture(2, 1, plat_format_rgb565, {0x0000, 0xFFFF});
  rs(PLAT_RS_TEXTURE_BLEND, PLAT_TBLEND_DECAL);
  rs(PLAT_RS_TEXTURE_ADDRESS, PLAT_ADDRESS_CLAMP);
  rs(PLAT_RS_TEXTURE_MAG, PLAT_FILTER_LINEAR);
  ASSERT_EQ(quad(0, 0, 16, 2), PLAT_OK);
  // Pixel 7: u = 7.5/16, 0.4375 of the way from texel 0 to texel 1: weight 112 of 256.
  EXPECT_EQ(at(7, 0), rgb565(112, 112, 112));
  EXPECT_EQ(at(2, 0), 0x0000);  // clamped left of the first texel centre
  EXPECT_EQ(at(14, 0), 0xFFFF);
  rs(PLAT_RS_TEXTURE_MAG, PLAT_FILTER_NEAREST);
  ASSERT_EQ(quad(0, 0, 16, 2), PLAT_OK);
  EXPECT_EQ(at(7, 0), 0x0000);
  EXPECT_EQ(at(8, 0), 0xFFFF);
}

TEST_F(DeviceTest, ModulateAlphaTakesAlphaFromTextureAndVertex) {
  // A 4-4-4-4 texel of alpha 0x8 (136) over black, vertex alpha 128: 136 * 128 / 255 = 68.
  texture(1, 1, plat_format_argb4444, {0x8FFF});
  rs(PLAT_RS_ALPHA_BLEND_ENABLE, 1);
  rs(PLAT_RS_SRC_BLEND, PLAT_BLEND_SRC_ALPHA);
  rs(PLAT_RS_DST_BLEND, PLAT_BLEND_INV_SRC_ALPHA);
  rs(PLAT_RS_TEXTURE_BLEND, PLAT_TBLEND_MODULATE_ALPHA);
  fill(0);
  ASSERT_EQ(quad(0, 0, 4, 4, argb(128, 255, 255, 255)), PLAT_OK);
  EXPECT_EQ(at(1, 1), rgb565(68, 68, 68));
  rs(PLAT_RS_TEXTURE_BLEND, PLAT_TBLEND_MODULATE);  // alpha from the texture alone: 136
  fill(0);
  ASSERT_EQ(quad(0, 0, 4, 4, argb(128, 255, 255, 255)), PLAT_OK);
  EXPECT_EQ(at(1, 1), rgb565(136, 136, 136));
}

// ---- fill rule ------------------------------------------------------------------------------

// A grid of vertices over the rectangle (x0, y0)-(x1, y1): border vertices stay on the border,
// inner ones move by jitter (a fraction of a cell).
struct Mesh {
  int n;
  std::vector<float> xs, ys;
  float x(int i, int j) const { return xs[static_cast<size_t>(j * (n + 1) + i)]; }
  float y(int i, int j) const { return ys[static_cast<size_t>(j * (n + 1) + i)]; }
};

Mesh make_mesh(int n, float x0, float y0, float x1, float y1, float jitter) {
  Mesh m{n, {}, {}};
  uint32_t seed = 12345;
  auto rnd = [&seed] {
    seed = seed * 1103515245u + 12345u;
    return static_cast<float>((seed >> 8) & 0xFFFF) / 65536.0f - 0.5f;
  };
  for (int j = 0; j <= n; ++j)
    for (int i = 0; i <= n; ++i) {
      float x = x0 + (x1 - x0) * static_cast<float>(i) / static_cast<float>(n);
      float y = y0 + (y1 - y0) * static_cast<float>(j) / static_cast<float>(n);
      float cw = (x1 - x0) / static_cast<float>(n), ch = (y1 - y0) / static_cast<float>(n);
      if (i > 0 && i < n) x += rnd() * jitter * cw;
      if (j > 0 && j < n) y += rnd() * jitter * ch;
      m.xs.push_back(x);
      m.ys.push_back(y);
    }
  return m;
}

TEST_F(DeviceTest, FillRuleDrawsEveryPixelOfATriangleMeshExactlyOnce) {
  // Each draw adds 8 to red (one step of the page's 5-bit red), so red counts the draws.
  rs(PLAT_RS_ALPHA_BLEND_ENABLE, 1);
  rs(PLAT_RS_SRC_BLEND, PLAT_BLEND_SRC_ALPHA);
  rs(PLAT_RS_DST_BLEND, PLAT_BLEND_ONE);
  const struct {
    const char *name;
    float x0, y0, x1, y1, jitter;
    int px0, py0, px1, py1;  // the pixels whose centres lie inside, inclusive
  } meshes[] = {
      {"jittered", 4.3f, 3.7f, 59.6f, 60.2f, 0.3f, 4, 4, 59, 59},
      {"on pixel centres", 4.5f, 4.5f, 60.5f, 60.5f, 0.0f, 4, 4, 59, 59},
      {"on pixel corners", 4.0f, 4.0f, 60.0f, 60.0f, 0.0f, 4, 4, 59, 59},
  };
  for (const auto &mc : meshes) {
    fill(0);
    Mesh m = make_mesh(7, mc.x0, mc.y0, mc.x1, mc.y1, mc.jitter);
    for (int j = 0; j < m.n; ++j)
      for (int i = 0; i < m.n; ++i) {
        sPlatTLVertex a = vtx(m.x(i, j), m.y(i, j), 0, 0, argb(255, 8, 0, 0));
        sPlatTLVertex b = vtx(m.x(i + 1, j), m.y(i + 1, j), 0, 0, argb(255, 8, 0, 0));
        sPlatTLVertex c = vtx(m.x(i + 1, j + 1), m.y(i + 1, j + 1), 0, 0, argb(255, 8, 0, 0));
        sPlatTLVertex d = vtx(m.x(i, j + 1), m.y(i, j + 1), 0, 0, argb(255, 8, 0, 0));
        if ((i + j) % 3 == 0) {
          // A quad as one fan.
          sPlatTLVertex fan[4] = {a, b, c, d};
          ASSERT_EQ(plat_device_draw_primitive(dev, PLAT_PRIM_TRIANGLE_FAN, fan, 4, 0), PLAT_OK);
        } else if ((i + j) % 3 == 1) {
          // Two triangles split along the other diagonal, one of them wound the other way.
          sPlatTLVertex list[6] = {a, b, d, c, d, b};
          ASSERT_EQ(plat_device_draw_primitive(dev, PLAT_PRIM_TRIANGLE_LIST, list, 6, 0), PLAT_OK);
        } else {
          sPlatTLVertex list[6] = {a, c, b, a, d, c};
          ASSERT_EQ(plat_device_draw_primitive(dev, PLAT_PRIM_TRIANGLE_LIST, list, 6, 0), PLAT_OK);
        }
      }
    std::vector<uint16_t> px = read_pixels(page);
    int wrong = 0;
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x) {
        int count = px[static_cast<size_t>(y * W + x)] >> 11;
        int want = (x >= mc.px0 && x <= mc.px1 && y >= mc.py0 && y <= mc.py1) ? 1 : 0;
        if (count != want && wrong++ < 5)
          ADD_FAILURE() << mc.name << ": pixel " << x << "," << y << " drawn " << count;
      }
    EXPECT_EQ(wrong, 0) << mc.name;
  }
}

TEST_F(DeviceTest, TrianglesSharingAnEdgeSplitItsPixels) {
  // Two triangles meeting on a steep edge through sub-pixel positions, drawn in both orders.
  rs(PLAT_RS_ALPHA_BLEND_ENABLE, 1);
  rs(PLAT_RS_SRC_BLEND, PLAT_BLEND_SRC_ALPHA);
  rs(PLAT_RS_DST_BLEND, PLAT_BLEND_ONE);
  sPlatTLVertex top = vtx(20.3f, 2.1f, 0, 0, argb(255, 8, 0, 0)),
                bottom = vtx(33.7f, 61.4f, 0, 0, argb(255, 8, 0, 0));
  sPlatTLVertex left = vtx(1.2f, 30.0f, 0, 0, argb(255, 8, 0, 0)),
                right = vtx(62.9f, 29.5f, 0, 0, argb(255, 8, 0, 0));
  sPlatTLVertex tris[6] = {top, bottom, left, bottom, top, right};
  ASSERT_EQ(plat_device_draw_primitive(dev, PLAT_PRIM_TRIANGLE_LIST, tris, 6, 0), PLAT_OK);
  for (uint16_t p : read_pixels(page)) ASSERT_LE(p >> 11, 1);
}

// ---- bad input --------------------------------------------------------------------------------

TEST_F(DeviceTest, VerticesFarOutsideTheScreenNeverDrawOutsideTheViewport) {
  sPlatViewportDesc vd = {8, 8, 48, 48, -1.0f, 1.0f, 2.0f, 2.0f, 0.0f, 1.0f};
  ASSERT_EQ(plat_viewport_set(vp, &vd), PLAT_OK);
  fill(0x0001);
  const float far[] = {-1e30f, -70000.0f, -20000.0f, 20000.0f, 3e9f, 1e38f};
  for (float f : far) {
    sPlatTLVertex v[3] = {vtx(f, 30, 0, 0, 0xFFFF0000u), vtx(40, -f, 0, 0, 0xFFFF0000u),
                          vtx(-f, f, 0, 0, 0xFFFF0000u)};
    ASSERT_EQ(plat_device_draw_primitive(dev, PLAT_PRIM_TRIANGLE_FAN, v, 3, 0), PLAT_OK);
    sPlatTLVertex line[2] = {vtx(f, -f, 0, 0, 0xFFFF0000u), vtx(-f, f, 0, 0, 0xFFFF0000u)};
    ASSERT_EQ(plat_device_draw_primitive(dev, PLAT_PRIM_LINE_LIST, line, 2, 0), PLAT_OK);
    ASSERT_EQ(plat_device_draw_primitive(dev, PLAT_PRIM_POINT_LIST, line, 2, 0), PLAT_OK);
  }
  // A big triangle covering the viewport with far corners still fills exactly the viewport.
  sPlatTLVertex big[3] = {vtx(-30000, -30000, 0, 0, 0xFFFF0000u), vtx(90000, -30000, 0, 0, 0xFFFF0000u),
                          vtx(-30000, 90000, 0, 0, 0xFFFF0000u)};
  ASSERT_EQ(plat_device_draw_primitive(dev, PLAT_PRIM_TRIANGLE_FAN, big, 3, 0), PLAT_OK);
  std::vector<uint16_t> px = read_pixels(page);
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      bool in = x >= 8 && x < 56 && y >= 8 && y < 56;
      ASSERT_EQ(px[static_cast<size_t>(y * W + x)], in ? 0xF800 : 0x0001) << x << "," << y;
    }
}

TEST_F(DeviceTest, GarbageVerticesUnderAnyStateStayInsideTheViewport) {
  sPlatViewportDesc vd = {8, 8, 48, 48, -1.0f, 1.0f, 2.0f, 2.0f, 0.0f, 1.0f};
  ASSERT_EQ(plat_viewport_set(vp, &vd), PLAT_OK);
  texture(4, 4, plat_format_argb4444, std::vector<uint16_t>(16, 0x8F0F));
  const float special[] = {0.0f,  -0.0f, 1e-45f, 0.5f,     31.25f,    -7.75f, 1e6f,
                           -1e9f, 3e38f, -3e38f, INFINITY, -INFINITY, NAN,    1e-30f};
  uint32_t seed = 99;
  auto pick = [&seed, &special] {
    seed = seed * 1664525u + 1013904223u;
    return special[(seed >> 16) % (sizeof special / sizeof special[0])];
  };
  fill(0x0001);
  for (int round = 0; round < 400; ++round) {
    rs(PLAT_RS_PERSPECTIVE, round % 2);
    rs(PLAT_RS_TEXTURE_MAG, (round / 2) % 2 ? PLAT_FILTER_LINEAR : PLAT_FILTER_NEAREST);
    rs(PLAT_RS_ALPHA_BLEND_ENABLE, (round / 4) % 2);
    rs(PLAT_RS_FOG_ENABLE, (round / 8) % 2);
    rs(PLAT_RS_TEXTURE_ADDRESS, (round / 16) % 2 ? PLAT_ADDRESS_WRAP : PLAT_ADDRESS_CLAMP);
    sPlatTLVertex v[6];
    for (sPlatTLVertex &x : v) {
      // Positions mostly near the viewport so that triangles reach the spans.
      x = vtx(round % 3 ? 32.0f + pick() : pick(), round % 5 ? 32.0f + pick() : pick(), pick(), pick(),
              0xFFFFFFFFu, pick(), pick(), 0x80FFFFFFu);
    }
    ASSERT_EQ(plat_device_draw_primitive(dev, PLAT_PRIM_TRIANGLE_FAN, v, 6, 0), PLAT_OK);
    ASSERT_EQ(plat_device_draw_primitive(dev, PLAT_PRIM_LINE_LIST, v, 6, 0), PLAT_OK);
    ASSERT_EQ(plat_device_draw_primitive(dev, PLAT_PRIM_POINT_LIST, v, 6, 0), PLAT_OK);
  }
  std::vector<uint16_t> px = read_pixels(page);
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x)
      if (x < 8 || x >= 56 || y < 8 || y >= 56) {
        ASSERT_EQ(px[static_cast<size_t>(y * W + x)], 0x0001) << x << "," << y;
      }
}

TEST_F(DeviceTest, TrianglesWithoutAPositiveFiniteDepthAreSkipped) {
  const float bad_rhw[] = {0.0f, -1.0f, NAN, INFINITY};
  fill(0);
  for (float r : bad_rhw) {
    sPlatTLVertex v[3] = {vtx(0, 0, 0, 0, ~0u, 1), vtx(60, 0, 0, 0, ~0u, r), vtx(0, 60, 0, 0, ~0u, 1)};
    ASSERT_EQ(plat_device_draw_primitive(dev, PLAT_PRIM_TRIANGLE_FAN, v, 3, 0), PLAT_OK);
    sPlatTLVertex n[3] = {vtx(0, 0), vtx(NAN, 0), vtx(0, 60)};
    ASSERT_EQ(plat_device_draw_primitive(dev, PLAT_PRIM_TRIANGLE_FAN, n, 3, 0), PLAT_OK);
  }
  for (uint16_t p : read_pixels(page)) ASSERT_EQ(p, 0);
}

TEST_F(DeviceTest, VertexCountsAndTypesTheDeviceDoesNotTakeAreRefused) {
  std::vector<sPlatTLVertex> v(PLAT_DEVICE_MAX_VERTICES + 1, vtx(10, 10));
  const struct {
    uint32_t type;
    int32_t count;
    PlatResult want;
  } cases[] = {
      {PLAT_PRIM_TRIANGLE_FAN, 2, PLAT_ERR_INVALID_PARAMS},
      {PLAT_PRIM_TRIANGLE_FAN, 0, PLAT_ERR_INVALID_PARAMS},
      {PLAT_PRIM_TRIANGLE_FAN, -3, PLAT_ERR_INVALID_PARAMS},
      {PLAT_PRIM_TRIANGLE_FAN, PLAT_DEVICE_MAX_VERTICES + 1, PLAT_ERR_INVALID_PARAMS},
      {PLAT_PRIM_TRIANGLE_FAN, PLAT_DEVICE_MAX_VERTICES, PLAT_OK},
      {PLAT_PRIM_TRIANGLE_LIST, 4, PLAT_ERR_INVALID_PARAMS},
      {PLAT_PRIM_LINE_LIST, 3, PLAT_ERR_INVALID_PARAMS},
      {PLAT_PRIM_POINT_LIST, 1, PLAT_OK},
      {3, 3, PLAT_ERR_INVALID_PARAMS},
      {5, 3, PLAT_ERR_INVALID_PARAMS},
  };
  for (const auto &c : cases)
    EXPECT_EQ(plat_device_draw_primitive(dev, c.type, v.data(), c.count, 0), c.want)
        << "type " << c.type << " count " << c.count;
  EXPECT_EQ(plat_device_draw_primitive(dev, PLAT_PRIM_TRIANGLE_FAN, nullptr, 3, 0), PLAT_ERR_INVALID_PARAMS);
  ASSERT_EQ(plat_device_end_scene(dev), PLAT_OK);
  EXPECT_EQ(plat_device_draw_primitive(dev, PLAT_PRIM_TRIANGLE_FAN, v.data(), 3, 0),
            PLAT_ERR_SCENE_NOT_IN_SCENE);
  ASSERT_EQ(plat_device_begin_scene(dev), PLAT_OK);
}

// ---- depth, points and lines --------------------------------------------------------------------

TEST_F(DeviceTest, ZBufferKeepsTheNearerSurface) {
  close();
  open(true);
  sPlatRect all = {0, 0, W, H};
  ASSERT_EQ(plat_viewport_clear(vp, 1, &all, PLAT_CLEAR_ZBUFFER), PLAT_OK);
  auto square = [this](float z, uint32_t colour) {
    sPlatTLVertex v[4] = {vtx(0, 0, 0, 0, colour, 1, z), vtx(16, 0, 0, 0, colour, 1, z),
                          vtx(16, 16, 0, 0, colour, 1, z), vtx(0, 16, 0, 0, colour, 1, z)};
    ASSERT_EQ(plat_device_draw_primitive(dev, PLAT_PRIM_TRIANGLE_FAN, v, 4, 0), PLAT_OK);
  };
  square(0.25f, 0xFFFF0000u);
  square(0.75f, 0xFF00FF00u);
  EXPECT_EQ(at(8, 8), 0xF800);
  square(0.1f, 0xFF0000FFu);
  EXPECT_EQ(at(8, 8), 0x001F);
  rs(PLAT_RS_Z_ENABLE, 0);
  square(0.9f, 0xFFFFFFFFu);
  EXPECT_EQ(at(8, 8), 0xFFFF);
}

TEST_F(DeviceTest, PointsAndLinesLightThePixelsUnderThem) {
  fill(0);
  sPlatTLVertex pts[2] = {vtx(3.7f, 5.2f, 0, 0, 0xFFFF0000u), vtx(63.99f, 63.99f, 0, 0, 0xFF00FF00u)};
  ASSERT_EQ(plat_device_draw_primitive(dev, PLAT_PRIM_POINT_LIST, pts, 2, 0), PLAT_OK);
  EXPECT_EQ(at(3, 5), 0xF800);
  EXPECT_EQ(at(63, 63), 0x07E0);
  sPlatTLVertex line[2] = {vtx(10.5f, 20.5f, 0, 0, 0xFF0000FFu), vtx(20.5f, 20.5f, 0, 0, 0xFF0000FFu)};
  ASSERT_EQ(plat_device_draw_primitive(dev, PLAT_PRIM_LINE_LIST, line, 2, 0), PLAT_OK);
  for (int x = 10; x <= 20; ++x) EXPECT_EQ(at(x, 20), 0x001F) << x;
  EXPECT_EQ(at(9, 20), 0);
  EXPECT_EQ(at(21, 20), 0);
}

// A 16-bit mip-mapped texture of size x size texels with `levels` levels, level k filled with
// colours[k], its colour key (set on the top level only) when key is given; null when it could not
// be made.
sPlatSurface *mip_texture(int size, int levels, const uint16_t *colours,
                          const sPlatColourKey *key = nullptr) {
  sPlatSurfaceDesc d = {};
  d.caps = PLAT_SURF_TEXTURE | PLAT_SURF_MIPMAP | PLAT_SURF_COMPLEX | PLAT_SURF_SYSTEM_MEMORY;
  d.width = d.height = size;
  d.mip_count = levels;
  d.has_format = 1;
  d.format = plat_format_rgb565;
  sPlatSurface *top = nullptr;
  if (plat_surface_create(&d, &top) != PLAT_OK) return nullptr;
  if (key && plat_surface_set_colour_key(top, key) != PLAT_OK) return nullptr;
  sPlatSurface *level = top;
  for (int k = 0; k < levels; ++k) {
    if (!level) return nullptr;
    const int n = size >> k;
    write_pixels(level, std::vector<uint16_t>(static_cast<size_t>(n * n), colours[k]));
    sPlatSurface *next = nullptr;
    if (k < levels - 1 && plat_surface_get_attached(level, PLAT_SURF_MIPMAP, &next) != PLAT_OK)
      return nullptr;
    level = next;
  }
  return top;
}

}  // namespace

// A mip-mapped texture: under a mip filter a minified triangle reads the level nearest its
// texel size (each level here one flat colour), the plain filters always read level 0, and a
// squashed quad takes the level its longer texel step needs.
TEST_F(DeviceTest, MipFiltersReadTheLevelNearestTheTexelSize) {
  const uint16_t colours[4] = {rgb565(255, 0, 0), rgb565(0, 255, 0), rgb565(0, 0, 255), rgb565(255, 255, 0)};
  sPlatSurface *top = mip_texture(64, 4, colours);
  ASSERT_NE(top, nullptr);
  uint32_t handle = 0;
  ASSERT_EQ(plat_texture_get_handle(dev, top, &handle), PLAT_OK);
  rs(PLAT_RS_TEXTURE_HANDLE, handle);
  rs(PLAT_RS_TEXTURE_BLEND, PLAT_TBLEND_DECAL);
  rs(PLAT_RS_TEXTURE_MAG, PLAT_FILTER_NEAREST);
  struct Case {
    uint32_t min;
    float size;  // on-screen size of the 64-texel quad
    int level;
  };
  const Case cases[] = {
      {PLAT_FILTER_MIP_NEAREST, 64, 0},  // one texel per pixel: not minified
      {PLAT_FILTER_MIP_NEAREST, 32, 1}, {PLAT_FILTER_MIP_LINEAR, 32, 1}, {PLAT_FILTER_MIP_NEAREST, 16, 2},
      {PLAT_FILTER_MIP_NEAREST, 8, 3},  {PLAT_FILTER_MIP_NEAREST, 4, 3},  // past the last level: the last
      {PLAT_FILTER_LINEAR, 8, 0},       {PLAT_FILTER_NEAREST, 16, 0},
  };
  for (const Case &c : cases) {
    rs(PLAT_RS_TEXTURE_MIN, c.min);
    fill(0);
    ASSERT_EQ(quad(0, 0, c.size, c.size), PLAT_OK);
    EXPECT_EQ(at(1, 1), colours[c.level]) << "filter " << c.min << " size " << c.size;
  }
  // 64 pixels across but only 4 deep: one texel per pixel across, 16 down. The area alone would
  // ask for level 2; the depth direction needs level 4, and 3 is the last.
  rs(PLAT_RS_TEXTURE_MIN, PLAT_FILTER_MIP_NEAREST);
  fill(0);
  ASSERT_EQ(quad(0, 0, 64, 4), PLAT_OK);
  EXPECT_EQ(at(1, 1), colours[3]);
  plat_surface_release(top);
}

// A colour key belongs to the texture: a minified triangle that reads a smaller level keys out the
// same colours as the top level does (the key is set on the top level only).
TEST_F(DeviceTest, SmallerMipLevelsKeyOutTheTexturesKeyColour) {
  const sPlatColourKey key = {0, 0};
  const uint16_t all_key[3] = {0, 0, 0};  // every level all key colour
  sPlatSurface *top = mip_texture(16, 3, all_key, &key);
  ASSERT_NE(top, nullptr);
  uint32_t handle = 0;
  ASSERT_EQ(plat_texture_get_handle(dev, top, &handle), PLAT_OK);
  rs(PLAT_RS_TEXTURE_HANDLE, handle);
  rs(PLAT_RS_TEXTURE_BLEND, PLAT_TBLEND_DECAL);
  rs(PLAT_RS_COLOUR_KEY_ENABLE, 1);
  rs(PLAT_RS_TEXTURE_MIN, PLAT_FILTER_MIP_NEAREST);
  const uint16_t background = rgb565(0, 0, 255);
  for (float size : {16.0f, 4.0f}) {  // level 0, then level 2
    fill(background);
    ASSERT_EQ(quad(0, 0, size, size), PLAT_OK);
    EXPECT_EQ(at(1, 1), background) << size;
  }
  plat_surface_release(top);
}
