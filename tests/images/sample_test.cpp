// The sample installation's pictures: every one loads on every texture class (and the loading
// pictures on both kinds of screen), and the quadrant textures show their documented texels in
// each of their stored forms.
#include <gtest/gtest.h>

#include <filesystem>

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

}  // namespace
