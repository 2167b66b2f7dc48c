// The sample installation's pictures: every one loads on every texture class (and the loading
// pictures on both kinds of screen), and the quadrant textures show their documented texels in
// each of their stored forms.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/images/images_fixture.h"

namespace {

class SamplePictures : public ImagesTest {
 protected:
  sFFBaseDir *sample = nullptr;
  void SetUp() override {
    ImagesTest::SetUp();
    sample = ff_add_base_dir(KV_SAMPLE_DIR, nullptr);
    ASSERT_NE(sample, nullptr);
    use_format(FMT_4444, LAYOUT_4444);
  }
};

TEST_F(SamplePictures, EveryPictureLoadsOnEveryTextureClass) {
  int count = 0;
  for (const char *folder : {"common", "ingame", "levels\\england", "levels\\bm1"}) {
    sFFRoot *r = ff_open_root(folder, sample);
    ASSERT_NE(r, nullptr) << folder;
    std::string disk = std::string(KV_SAMPLE_DIR) + "/" + folder;
    for (char &c : disk)
      if (c == '\\') c = '/';
    for (const auto &e : std::filesystem::directory_iterator(disk)) {
      const std::string name = e.path().filename().string();
      if (e.path().extension() != ".SUR") continue;
      for (uint32_t caps : caps_for_class) {
        gfx_driver_caps = caps;
        sSurface *s = load_ssurface(r, name.c_str(), SURF_TEXTURE);
        EXPECT_NE(s, nullptr) << folder << "/" << name << " caps " << caps;
        ssurface_destroy(s);
      }
      count++;
    }
  }
  EXPECT_GT(count, 50);
  sFFRoot *top = ff_open_root("", sample);
  for (const char *name :
       {"loadall.SUR", "loadeng.SUR", "loadbm.SUR", "loadvs.SUR", "loadbm8.SUR", "loadswa.SUR"})
    for (uint32_t screen : {0u, GFX_CFG_PALETTISED}) {
      gfx_screen_flags = screen;
      sSurface *s = load_ssurface(top, name, 0);
      EXPECT_NE(s, nullptr) << name;
      if (s) {
        EXPECT_EQ(s->width, 64);
      }
      ssurface_destroy(s);
    }
}

TEST_F(SamplePictures, QuadrantTexturesShowTheirColoursOnEveryLevel) {
  sFFRoot *r = ff_open_root("levels\\england", sample);
  ASSERT_NE(r, nullptr);
  for (const char *name : {"quad", "quadv2", "quadv1", "quadpl", "quadpcx", "quadpx1", "quadtga"})
    for (uint32_t caps : caps_for_class) {
      gfx_driver_caps = caps;
      sSurface *s = load_ssurface(r, (std::string(name) + ".SUR").c_str(), SURF_TEXTURE);
      ASSERT_NE(s, nullptr) << name;
      EXPECT_EQ(s->last_level, 3);
      EXPECT_EQ(s->scale, 2048u);
      EXPECT_EQ(
          compare(s, [](int level, int x, int y) { return sample_quadrant_texel(64, 64, level, x, y); }), "")
          << name << " caps " << caps;
      ssurface_destroy(s);
    }
}

// The tracks' spray sprites tint their picture with the colour of the surface they throw up
// (grass green, gravel brown, wet-road blue): the pictures themselves are near white, or every
// spray comes out near black whatever the surface.
TEST_F(SamplePictures, SprayPicturesAreLightSoTheSurfaceColourShows) {
  sFFRoot *r = ff_open_root("ingame", sample);
  ASSERT_NE(r, nullptr);
  gfx_driver_caps = caps_for_class[0];
  for (const char *name : {"filth.SUR", "crap.SUR"}) {
    sSurface *s = load_ssurface(r, name, SURF_TEXTURE);
    ASSERT_NE(s, nullptr) << name;
    const uint32_t v = raw(s, 0, s->width / 2, s->height / 2);  // the spot's centre, 4-4-4-4
    for (int shift : {8, 4, 0}) EXPECT_GE((v >> shift & 15) * 17, 180u) << name << " channel at " << shift;
    ssurface_destroy(s);
  }
}

// The damage pictures go over the paint of a hit hull or turret face: marks (scratches of bare
// metal, soot, dents) on clear texels, not a dark spot that reads as a hole in the tank. They keep
// their partial alpha on every texture class, and their edge texels, which the overlay stretches
// over the rest of a face larger than the picture, are clear.
TEST_F(SamplePictures, DamagePicturesAreMarksOverThePaint) {
  sFFRoot *r = ff_open_root("ingame", sample);
  ASSERT_NE(r, nullptr);
  double covered[2] = {0, 0};
  for (uint32_t caps : caps_for_class)
    for (int heavy = 0; heavy < 2; heavy++) {
      gfx_driver_caps = caps;
      const char *name = heavy ? "damage2.SUR" : "damage1.SUR";
      sSurface *s = load_ssurface(r, name, SURF_TEXTURE);
      ASSERT_NE(s, nullptr) << name;
      const int w = s->width, h = s->height;
      int marks = 0, dark = 0, bare = 0, partial = 0, edge = 0;
      double alpha_sum = 0;
      for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
          const uint32_t v = raw(s, 0, x, y);  // 4-4-4-4
          const int a = static_cast<int>(v >> 12 & 15), red = static_cast<int>(v >> 8 & 15) * 17;
          const int green = static_cast<int>(v >> 4 & 15) * 17, blue = static_cast<int>(v & 15) * 17;
          const int luminance = (red * 299 + green * 587 + blue * 114) / 1000;
          alpha_sum += a / 15.0;
          if (a > 0 && a < 15) partial++;
          if ((x == 0 || y == 0 || x == w - 1 || y == h - 1) && a) edge++;
          if (a < 8) continue;
          marks++;
          if (luminance < 80) dark++;
          if (luminance >= 150) bare++;
        }
      const double n = static_cast<double>(w) * h;
      covered[heavy] = alpha_sum / n;
      EXPECT_EQ(edge, 0) << name << " caps " << caps;
      EXPECT_GT(partial, 0) << name << " caps " << caps << ": its alpha is lost";
      EXPECT_LE(alpha_sum / n, 0.2) << name << " caps " << caps << ": it hides the paint";
      EXPECT_LE(dark / n, 0.04) << name << " caps " << caps << ": a dark hole";
      EXPECT_GE(marks / n, 0.01) << name << " caps " << caps;
      EXPECT_GE(bare / n, 0.01) << name << " caps " << caps << ": no bare metal";
      ssurface_destroy(s);
    }
  EXPECT_GT(covered[1], covered[0]);  // four hits leave more than one
}

// The renderer's two course pictures. "blob" is the shine added over the own tank's upward faces:
// a light spot (the middle faces straight up) that fades out towards the edge, colour and alpha
// together. "cloudy" is laid translucent over the ground as the clouds' shadows: dark patches with
// clear gaps and a clear rim, whose texels the renderer stretches over the ground beyond it.
TEST_F(SamplePictures, TheShineIsALightSoftSpotAndTheCloudsDarkPatches) {
  sFFRoot *r = ff_open_root("ingame", sample);
  ASSERT_NE(r, nullptr);
  for (uint32_t caps : caps_for_class) {
    gfx_driver_caps = caps;
    sSurface *blob = load_ssurface(r, "blob.SUR", SURF_TEXTURE);
    ASSERT_NE(blob, nullptr) << caps;
    const int w = blob->width, h = blob->height;
    auto alpha = [](uint32_t v) { return static_cast<int>(v >> 12 & 15); };  // 4-4-4-4
    auto grey = [](uint32_t v) { return static_cast<int>(v >> 8 & 15) * 17; };
    const uint32_t middle = raw(blob, 0, w / 2, h / 2), halfway = raw(blob, 0, w / 2 + w / 4, h / 2);
    EXPECT_GE(grey(middle), 150) << caps;
    EXPECT_EQ(alpha(middle), 15) << caps;
    EXPECT_GT(alpha(halfway), 0) << caps;
    EXPECT_LT(alpha(halfway), 15) << caps << ": no soft edge";
    EXPECT_LT(grey(halfway), grey(middle)) << caps;
    for (int k = 0; k < w; k++) {
      EXPECT_EQ(alpha(raw(blob, 0, k, 0)), 0) << caps << " top edge " << k;
      EXPECT_EQ(alpha(raw(blob, 0, 0, k * h / w)), 0) << caps << " left edge " << k;
    }
    ssurface_destroy(blob);

    sSurface *cloudy = load_ssurface(r, "cloudy.SUR", SURF_TEXTURE);
    ASSERT_NE(cloudy, nullptr) << caps;
    const int cw = cloudy->width, ch = cloudy->height;
    int shadow = 0, light = 0, rim = 0;
    for (int y = 0; y < ch; y++)
      for (int x = 0; x < cw; x++) {
        const uint32_t v = raw(cloudy, 0, x, y);
        if ((x == 0 || y == 0 || x == cw - 1 || y == ch - 1) && alpha(v)) rim++;
        if (alpha(v) < 8) continue;
        shadow++;
        const int red = static_cast<int>(v >> 8 & 15) * 17, green = static_cast<int>(v >> 4 & 15) * 17;
        const int blue = static_cast<int>(v & 15) * 17;
        if ((red * 299 + green * 587 + blue * 114) / 1000 >= 80) light++;
      }
    const double n = static_cast<double>(cw) * ch;
    EXPECT_EQ(rim, 0) << caps;
    EXPECT_EQ(light, 0) << caps << ": a shadow lightens the ground";
    EXPECT_GE(shadow / n, 0.15) << caps << ": too few clouds";
    EXPECT_LE(shadow / n, 0.7) << caps << ": no sky between the clouds";
    ssurface_destroy(cloudy);
  }
}

// Each team of a class wears its own paint: the five hull pictures of a class differ in their
// mean colour (by at least 40 of 255 on some channel), so that a player tells the tanks apart.
TEST_F(SamplePictures, TheFiveTeamsOfAClassWearPaintsOfTheirOwn) {
  gfx_driver_caps = caps_for_class[0];
  for (const char *folder : {"tanks\\bronze", "tanks\\silver", "tanks\\gold"}) {
    sFFRoot *r = ff_open_root(folder, sample);
    ASSERT_NE(r, nullptr) << folder;
    std::vector<std::array<double, 3>> means;
    for (int team = 1; team <= SAMPLE_TEAMS; team++) {
      const std::string name = sample_tank_paint_name(team) + ".SUR";
      sSurface *s = load_ssurface(r, name.c_str(), SURF_TEXTURE);
      ASSERT_NE(s, nullptr) << folder << " " << name;
      std::array<double, 3> m = {0, 0, 0};
      for (int y = 0; y < s->height; y++)
        for (int x = 0; x < s->width; x++) {
          const uint32_t v = raw(s, 0, x, y);
          for (int c = 0; c < 3; c++) m[static_cast<size_t>(c)] += (v >> (8 - 4 * c) & 15) * 17;
        }
      for (double &c : m) c /= s->width * s->height;
      means.push_back(m);
      ssurface_destroy(s);
    }
    for (size_t a = 0; a < means.size(); a++)
      for (size_t b = a + 1; b < means.size(); b++) {
        double most = 0;
        for (size_t c = 0; c < 3; c++) most = std::max(most, std::abs(means[a][c] - means[b][c]));
        EXPECT_GE(most, 40) << folder << ": teams " << a + 1 << " and " << b + 1;
      }
  }
}

}  // namespace
