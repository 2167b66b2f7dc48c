// The sample installation's media through the game's own paths: samples by name from the
// "sound" root, the music folder's tracks, and the start-up movies from "video".
#include <unistd.h>

#include "core/cd.h"
#include "core/movie.h"
#include "core/sound.h"
#include "core/sstage/sstage.h"
#include "graphics/gfx.h"
#include "platform/plat_cd.h"
#include "platform/plat_movie.h"
#include "platform/plat_window.h"
#include "tests/media/media_fixture.h"
#include "tests/support/fatal_trap.h"

namespace {

// Each test runs inside the sample installation: the working directory is switched to
// KV_SAMPLE_DIR, so the game's relative roots resolve there, and TearDown undoes the steps in
// reverse order.
class SampleMediaTest : public MediaTest {
 protected:
  void SetUp() override {
    MediaTest::SetUp();
    fatal_trap_install();
    ASSERT_NE(getcwd(old_cwd, sizeof old_cwd), nullptr);
    ASSERT_EQ(chdir(KV_SAMPLE_DIR), 0);
    // ff_init runs only after the chdir, and ff_shutdown runs before the chdir back, so the file
    // layer lives wholly while the sample directory is current.
    ff_init();
  }
  void TearDown() override {
    ff_shutdown();
    EXPECT_EQ(chdir(old_cwd), 0);
    fatal_trap_remove();
    MediaTest::TearDown();
  }
  // The 4096-byte buffer bounds getcwd: a longer path makes it return null, and the ASSERT in
  // SetUp then stops the test.
  char old_cwd[4096] = {};
};

TEST_F(SampleMediaTest, SamplesLoadByNameInAnyCaseFromTheSoundRoot) {
  ASSERT_EQ(sound_init(), 1);
  sFFRoot *sound = ff_open_root("sound", ff_cwd_dir);
  ASSERT_NE(sound, nullptr);
  sound_set_sample_root(sound);
  // The three spellings differ only in case, and each must resolve from the "sound" root and start
  // playing at full volume 0xFFFF.
  for (const char *name : {"tone", "Click", "CHIME"}) {
    SCOPED_TRACE(name);
    sSoundSample *s = sound_find_sample(name);
    ASSERT_NE(s, nullptr);
    sSoundDesc d{};
    d.sample = s;
    d.volume = 0xFFFF;
    ASSERT_NE(sound_play(&d), 0);
  }
  sound_update();
  std::vector<int16_t> mix = render(2205);
  // Both channels must pass 1000, so each non-positional sample reaches both the left and the
  // right side of the mix.
  EXPECT_GT(loudness(mix, 0), 1000.0);
  EXPECT_GT(loudness(mix, 1), 1000.0);
  sound_shutdown();
  ff_close_root(sound);
}

TEST_F(SampleMediaTest, MusicFolderGivesFiveAudioTracksAfterTheDataTrack) {
  plat_audio_set_offline(0);
  ASSERT_EQ(cd_open(), 1);
  // Track 1 is the data track, so it has no audio record, and the five music files take numbers 2
  // to 6; each should last 2 seconds, with at most one frame of slack.
  EXPECT_EQ(cd_last_track, 6);
  EXPECT_EQ(cd_find_track(1), nullptr);
  for (int t = 2; t <= 6; t++) {
    sCdTrack *track = cd_find_track(t);
    ASSERT_NE(track, nullptr);
    EXPECT_EQ(track->minutes, 0);
    EXPECT_EQ(track->seconds, 2);
    EXPECT_LE(track->frames, 1);
  }
  cd_close();
  cd_free_tracks();
  // Once the CD is closed and its tracks are freed, no audio user may be left open.
  EXPECT_EQ(plat_audio_users(), 0);
}

TEST_F(SampleMediaTest, StartupMoviesPlay) {
  plat_video_init();
  sScreenConfig config = {GFX_SCREEN_D3D, 640, 480, 16, GFX_CFG_HARDWARE, 0, 0, 0, {}};
  ASSERT_EQ(gfx_setup(&config), 1);
  // With real-time pacing off, each movie decodes as fast as it can; each of the three names, in
  // mixed case, must then decode exactly 8 frames and end with done code 1.
  plat_movie_set_real_time(0);
  movie_root = nullptr;
  for (const char *name : {"MERIDAN", "fenwy", "Intro"}) {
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

}  // namespace
