// The rasteriser's vector spans against its portable spans: random triangles under every
// combination of texturing, perspective, filter, blend, colour key, fog, specular and depth test
// give the same pixels and depths both ways.
#include <gtest/gtest.h>

#include "platform/plat_raster.h"
#include "tests/device/device_fixture.h"

namespace {

// Xorshift generator with a fixed nonzero seed, so every run draws the same textures, states and
// triangles; a zero state would stay zero for good.
struct Rng {
  uint32_t s = 2463534242u;
  uint32_t next() {
    s ^= s << 13;
    s ^= s >> 17;
    s ^= s << 5;
    return s;
  }
  // Maps next() onto [lo, hi) in steps of (hi - lo) / 100000, so hi itself never comes out; e.g.
  // uniform(0, 1) with next() % 100000 == 25000 gives 0.25.
  float uniform(float lo, float hi) {
    return lo + (hi - lo) * static_cast<float>(next() % 100000) / 100000.0f;
  }
};

class SpanTest : public DeviceTest {
 protected:
  void SetUp() override { open(true); }
  // Puts the span path back to RASTER_SPANS_BEST even when an ASSERT ended the test early, so the
  // forced path set in the loop does not outlive this test.
  void TearDown() override {
    raster_span_path = RASTER_SPANS_BEST;
    DeviceTest::TearDown();
  }
};

TEST_F(SpanTest, VectorAndPortableSpansDrawTheSamePixels) {
  Rng rng;
  std::vector<uint16_t> texels(16 * 8);
  for (uint16_t &t : texels) t = static_cast<uint16_t>(rng.next());
  for (int i = 0; i < 6; ++i)
    texels[static_cast<size_t>(rng.next() % texels.size())] = 0;  // some keyed texels
  sPlatColourKey key = {0, 0};
  sPlatSurface *t565 = texture(16, 8, plat_format_rgb565, texels, &key);
  sPlatSurface *t4444 = texture(16, 8, plat_format_argb4444, texels);
  // A 5 by 3 surface takes only the first 15 texels, matching its 5 x 3 pixel count.
  sPlatSurface *odd =
      texture(5, 3, plat_format_argb1555, std::vector<uint16_t>(texels.begin(), texels.begin() + 15));
  // Slot 0 keeps handle 0, so the random pick with % 4 chooses it as often as each of the three
  // textures.
  uint32_t handles[4] = {0, 0, 0, 0};
  plat_texture_get_handle(dev, t565, &handles[1]);
  plat_texture_get_handle(dev, t4444, &handles[2]);
  plat_texture_get_handle(dev, odd, &handles[3]);
  const uint32_t blends[][2] = {{PLAT_BLEND_ONE, PLAT_BLEND_ZERO},
                                {PLAT_BLEND_SRC_ALPHA, PLAT_BLEND_INV_SRC_ALPHA},
                                {PLAT_BLEND_SRC_ALPHA, PLAT_BLEND_ONE},
                                {PLAT_BLEND_DEST_COLOUR, PLAT_BLEND_SRC_COLOUR}};
  const uint32_t tblends[] = {PLAT_TBLEND_DECAL, PLAT_TBLEND_MODULATE, PLAT_TBLEND_MODULATE_ALPHA};
  // Random colour and depth pages, written back before each path draws so every path starts from
  // the same contents.
  std::vector<uint16_t> start(W * H);
  for (uint16_t &p : start) p = static_cast<uint16_t>(rng.next());
  std::vector<uint16_t> zstart(W * H);
  for (uint16_t &z : zstart) z = static_cast<uint16_t>(rng.next());

  int drawn = 0;
  for (int round = 0; round < 300; ++round) {
    // One random state and three random triangles, drawn both ways from the same page.
    uint32_t state[][2] = {
        {PLAT_RS_TEXTURE_HANDLE, handles[rng.next() % 4]},
        {PLAT_RS_TEXTURE_BLEND, tblends[rng.next() % 3]},
        {PLAT_RS_PERSPECTIVE, rng.next() % 2},
        {PLAT_RS_TEXTURE_MAG, rng.next() % 2 ? PLAT_FILTER_LINEAR : PLAT_FILTER_NEAREST},
        {PLAT_RS_TEXTURE_MIN, rng.next() % 2 ? PLAT_FILTER_LINEAR : PLAT_FILTER_NEAREST},
        {PLAT_RS_TEXTURE_ADDRESS, rng.next() % 2 ? PLAT_ADDRESS_WRAP : PLAT_ADDRESS_CLAMP},
        {PLAT_RS_ALPHA_BLEND_ENABLE, rng.next() % 2},
        {PLAT_RS_COLOUR_KEY_ENABLE, rng.next() % 2},
        {PLAT_RS_FOG_ENABLE, rng.next() % 2},
        {PLAT_RS_FOG_COLOUR, rng.next()},
        {PLAT_RS_SPECULAR_ENABLE, rng.next() % 2},
        {PLAT_RS_Z_ENABLE, rng.next() % 2},
        {PLAT_RS_Z_WRITE_ENABLE, rng.next() % 2},
        {PLAT_RS_Z_FUNC, 1 + rng.next() % 8},
        {PLAT_RS_SHADE_MODE, rng.next() % 4 ? PLAT_SHADE_MODE_GOURAUD : PLAT_SHADE_MODE_FLAT},
    };
    // State is set once per round, before any path draws, so all paths see the same settings.
    for (auto &st : state) rs(st[0], st[1]);
    const uint32_t *b = blends[rng.next() % 4];
    rs(PLAT_RS_SRC_BLEND, b[0]);
    rs(PLAT_RS_DST_BLEND, b[1]);
    // Nine vertices make three triangles in the triangle list.
    sPlatTLVertex tri[9];
    for (sPlatTLVertex &v : tri) {
      // x and y reach 8 pixels past every edge of the W x H page, so triangles are often partly
      // off it.
      v = vtx(rng.uniform(-8, W + 8), rng.uniform(-8, H + 8), rng.uniform(-3, 3), rng.uniform(-3, 3),
              rng.next(), rng.uniform(0.05f, 2.0f), rng.uniform(0, 1), rng.next());
    }
    // The portable spans first, then each vector form this processor runs.
    const int paths[] = {RASTER_SPANS_PORTABLE, RASTER_SPANS_SSE2, RASTER_SPANS_AVX2};
    const char *const names[] = {"portable", "SSE2", "AVX2"};
    std::vector<uint16_t> out[3], zout[3];
    for (int p = 0; p < 3; ++p) {
      // Without AVX2 this path is skipped and out[2] stays empty; nothing later reads it.
      if (paths[p] == RASTER_SPANS_AVX2 && !raster_has_avx2()) continue;
      // The global path is what the draw call below uses, so it must be set before drawing.
      raster_span_path = paths[p];
      write_pixels(page, start);
      write_pixels(zbuf, zstart);
      ASSERT_EQ(plat_device_draw_primitive(dev, PLAT_PRIM_TRIANGLE_LIST, tri, 9, 0), PLAT_OK);
      out[p] = read_pixels(page);
      zout[p] = read_pixels(zbuf);
      // The portable result is the reference; there is nothing to compare it with yet.
      if (p == 0) continue;
      int differ = 0;
      // differ counts every mismatch, but the post-increment test lets only the first three
      // through to ADD_FAILURE; the pixel index splits into x = i % W and y = i / W.
      for (size_t i = 0; i < out[0].size(); ++i)
        if (out[p][i] != out[0][i] && differ++ < 3)
          ADD_FAILURE() << "round " << round << " pixel " << i % W << "," << i / W << ": " << names[p] << " "
                        << out[p][i] << " portable " << out[0][i];
      ASSERT_EQ(differ, 0) << "round " << round << " " << names[p];
      // Depth must match as a whole buffer too, since depth writes can differ while colours agree.
      ASSERT_EQ(zout[p], zout[0]) << "round " << round << " " << names[p];
    }
    // The comparison is a bool added as 0 or 1, counting rounds where the portable draw changed
    // any pixel.
    drawn += out[0] != start;
  }
  EXPECT_GT(drawn, 200);  // most rounds change the page
}

}  // namespace
