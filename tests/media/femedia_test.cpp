// The front end's media in the sample installation: every sample the menus load by name plays
// from the "sound" root, and the medal movies play from "video".
#include <unistd.h>

#include "core/movie.h"
#include "core/sound.h"
#include "graphics/gfx.h"
#include "platform/plat_movie.h"
#include "platform/plat_window.h"
#include "tests/media/media_fixture.h"
#include "tests/support/fatal_trap.h"

namespace {

class FeMediaTest : public MediaTest {
 protected:
  void SetUp() override {
    MediaTest::SetUp();
    fatal_trap_install();
    ASSERT_NE(getcwd(old_cwd, sizeof old_cwd), nullptr);
    ASSERT_EQ(chdir(KV_SAMPLE_DIR), 0);
    ff_init();
  }
  void TearDown() override {
    ff_shutdown();
    EXPECT_EQ(chdir(old_cwd), 0);
    fatal_trap_remove();
    MediaTest::TearDown();
  }
  char old_cwd[4096] = {};
};

// The names the front end passes to gsound_load, in any case the lookup must accept.
TEST_F(FeMediaTest, EveryMenuSampleLoadsAndSounds) {
  const char *const names[] = {"select15", "select7",  "select8",  "SELECT12", "select9",
                               "Slider",   "select13", "select14", "select1",  "engine1"};
  sFFRoot *sound = ff_open_root("sound", ff_cwd_dir);
  ASSERT_NE(sound, nullptr);
  for (const char *name : names) {
    SCOPED_TRACE(name);
    ASSERT_EQ(sound_init(), 1);
    sound_set_sample_root(sound);
    sSoundSample *s = sound_find_sample(name);
    ASSERT_NE(s, nullptr);
    sSoundDesc d{};
    d.sample = s;
    d.volume = 0xFFFF;
    ASSERT_NE(sound_play(&d), 0);
    sound_update();
    std::vector<int16_t> mix = render(441);
    EXPECT_GT(loudness(mix, 0), 300.0);
    sound_shutdown();
  }
  ff_close_root(sound);
}

TEST_F(FeMediaTest, MedalMoviesPlay) {
  plat_video_init();
  sScreenConfig config = {GFX_SCREEN_D3D, 640, 480, 16, GFX_CFG_HARDWARE, 0, 0, 0, {}};
  ASSERT_EQ(gfx_setup(&config), 1);
  plat_movie_set_real_time(0);
  movie_root = nullptr;
  for (const char *name : {"BRONZE", "SILVER", "GOLD"}) {
    SCOPED_TRACE(name);
    uint32_t before = plat_movie_frames_decoded();
    EXPECT_EQ(movie_play(name), 1);
    EXPECT_EQ(movie_done_code, 1);
    EXPECT_EQ(plat_movie_frames_decoded() - before, 8u);
  }
  movie_root = nullptr;
  plat_movie_set_real_time(1);
  gfx_tidyup();
}

// Each medal has its own colours, apart from the start-up movies and from each other.
TEST_F(FeMediaTest, MedalMoviesHaveTheirOwnPalettes) {
  std::vector<std::vector<uint32_t>> palettes;
  for (int m = 0; m < 3; m++) palettes.push_back(sample_fe_medal_movie(m).frames[0].palette);
  for (int v = 0; v < 3; v++) palettes.push_back(sample_movie(v).frames[0].palette);
  for (size_t a = 0; a < palettes.size(); a++)
    for (size_t b = a + 1; b < palettes.size(); b++) EXPECT_NE(palettes[a], palettes[b]) << a << " " << b;
}

}  // namespace
