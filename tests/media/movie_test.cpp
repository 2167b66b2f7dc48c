// The movie player headless through the Direct3D driver: placement, black border and palette
// colours, the skip keys, the movie folder, archive-only and missing movies, and the sound.
#include "core/movie.h"

#include <unistd.h>

#include "core/input.h"
#include "core/shell/app.h"
#include "graphics/drv.h"
#include "graphics/gfx.h"
#include "platform/plat_movie.h"
#include "platform/plat_window.h"
#include "tests/media/media_fixture.h"
#include "tests/support/fatal_trap.h"

namespace {

// The front page as the movie left it, taken when drawing returns to the back page.
std::vector<uint16_t> last_front;
int32_t (*real_draw_to_front)(int32_t) = nullptr;

std::vector<uint16_t> screen_pixels() {
  sLockDesc d{};
  d.flags = LOCK_WHOLE_LEVEL | LOCK_READ_ONLY;
  std::vector<uint16_t> out;
  if (!drv_lock(gfx_screen_surface, &d)) return out;
  for (int32_t y = 0; y < d.height; y++)
    for (int32_t x = 0; x < d.width; x++)
      out.push_back(reinterpret_cast<const uint16_t *>(d.pixels + static_cast<intptr_t>(y) * d.pitch)[x]);
  drv_unlock(&d);
  return out;
}

int32_t capture_draw_to_front(int32_t front) {
  if (!front) last_front = screen_pixels();
  return real_draw_to_front(front);
}

class MovieTest : public MediaTest {
 protected:
  void SetUp() override {
    MediaTest::SetUp();
    fatal_trap_install();
    ASSERT_NE(getcwd(old_cwd, sizeof old_cwd), nullptr);
    ASSERT_EQ(chdir(dir.c_str()), 0);
    ff_init();
    plat_video_init();
    plat_flush_messages();
    config = {GFX_SCREEN_D3D, 640, 480, 16, GFX_CFG_HARDWARE, 0, 0, 0, {}};
    ASSERT_EQ(gfx_setup(&config), 1);
    plat_movie_set_real_time(0);
    movie_root = nullptr;
    movie_done_code = 0;
    input_flush_chars();
    for (int v = 0; v < 3; v++) movies[v] = sample_movie(v);
    ASSERT_TRUE(sample_write_file((dir / "video/FIRST.SMK").string(), sample_smk_bytes(movies[0])));
    real_draw_to_front = drv_draw_to_front;
    drv_draw_to_front = capture_draw_to_front;
    last_front.clear();
  }
  void TearDown() override {
    drv_draw_to_front = real_draw_to_front;
    movie_sound_release();
    gfx_tidyup();
    ff_shutdown();
    movie_root = nullptr;
    plat_flush_messages();
    plat_movie_set_real_time(1);
    EXPECT_EQ(chdir(old_cwd), 0);
    fatal_trap_remove();
    MediaTest::TearDown();
  }
  static uint16_t packed(uint32_t rgb) {
    const sColour c{static_cast<uint8_t>(rgb), static_cast<uint8_t>(rgb >> 8),
                    static_cast<uint8_t>(rgb >> 16), 255};
    return static_cast<uint16_t>(gfx_screen_surface->pack(gfx_screen_surface, &c));
  }
  static uint16_t black() { return packed(0); }
  // Plays a movie; the frames it decoded.
  static uint32_t play(const char *name, int expect_result = 1) {
    uint32_t before = plat_movie_frames_decoded();
    EXPECT_EQ(movie_play(name), expect_result);
    return plat_movie_frames_decoded() - before;
  }

  char old_cwd[4096] = {};
  sScreenConfig config{};
  sample_smk movies[3];
};

TEST_F(MovieTest, FramesLandCentredWithABlackBorderInTheirPaletteColours) {
  sMovie *m = movie_open(nullptr, (dir / "video/FIRST.SMK").c_str(), 0);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->kind, MOVIE_KIND_SMACKER);
  drv_fill_rows(gfx_screen_surface, 0, 0, 479, &gfx_black);
  const sRect rect = {288, 216, 64, 48};
  ASSERT_EQ(movie_start(m, gfx_screen_surface, 0, &rect, 0), 1);
  for (int n = 0; n < 8; n++) {
    SCOPED_TRACE(n);
    EXPECT_EQ(movie_advance(m), n < 7 ? 1 : 0);
    if (n != 0 && n != 4) continue;
    const sample_smk_frame &f = movies[0].frames[static_cast<size_t>(n)];
    const std::vector<uint32_t> &pal = movies[0].frames[n < 4 ? 0 : 4].palette;
    std::vector<uint16_t> px = screen_pixels();
    ASSERT_EQ(px.size(), 640u * 480u);
    for (int y = 0; y < 48; y++)
      for (int x = 0; x < 64; x++)
        ASSERT_EQ(px[static_cast<size_t>((216 + y) * 640 + 288 + x)],
                  packed(pal[f.pixels[static_cast<size_t>(y * 64 + x)]]))
            << x << "," << y;
    EXPECT_EQ(px[216 * 640 + 287], black());
    EXPECT_EQ(px[216 * 640 + 352], black());
    EXPECT_EQ(px[215 * 640 + 288], black());
    EXPECT_EQ(px[264 * 640 + 351], black());
  }
  movie_close(m);
}

TEST_F(MovieTest, PlayCentresTheMovieAndEndsWithCodeOne) {
  EXPECT_EQ(play("FIRST"), 8u);
  EXPECT_EQ(movie_done_code, 1);
  EXPECT_EQ(movie_current, nullptr);
  ASSERT_EQ(last_front.size(), 640u * 480u);
  // The last frame, with the second palette, at (288, 216).
  const sample_smk_frame &f = movies[0].frames[7];
  const std::vector<uint32_t> &pal = movies[0].frames[4].palette;
  EXPECT_EQ(last_front[216 * 640 + 288], packed(pal[f.pixels[0]]));
  EXPECT_EQ(last_front[(216 + 47) * 640 + 288 + 63], packed(pal[f.pixels[47 * 64 + 63]]));
  EXPECT_EQ(last_front[216 * 640 + 287], black());
  EXPECT_EQ(last_front[0], black());
  // Both pages are black afterwards.
  EXPECT_EQ(screen_pixels()[216 * 640 + 288], black());
}

TEST_F(MovieTest, SkipKeys) {
  struct Case {
    int key;
    bool typed_before;  // typed before the movie started
    uint32_t frames;
    int code;
  } cases[] = {
      {13, false, 2, 1},                     // Enter skips this movie
      {27, false, 2, 2},                     // Escape skips the rest too
      {'a', false, 8, 1}, {27, true, 8, 1},  // characters typed earlier are forgotten
      {13, true, 8, 1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.key << (c.typed_before ? " before" : " during"));
    plat_post_message(PLAT_MSG_CHAR, static_cast<uintptr_t>(c.key), 0);
    // Pumped now, the key waits in the typed ring; left queued, it arrives after the first frame.
    if (c.typed_before) app_pump_messages();
    EXPECT_EQ(play("FIRST"), c.frames);
    EXPECT_EQ(movie_done_code, c.code);
    input_flush_chars();
  }
}

TEST_F(MovieTest, MovieFolderFromVidpathDat) {
  std::filesystem::path elsewhere = dir / "elsewhere";
  ASSERT_TRUE(sample_write_file((elsewhere / "OTHER.SMK").string(), sample_smk_bytes(movies[1])));
  // vidpath.dat's first line names the folder; "video" is no longer looked at.
  ASSERT_TRUE(sample_write_text((dir / "vidpath.dat").string(), elsewhere.string() + "\nignored\n"));
  EXPECT_EQ(play("OTHER"), 8u);
  EXPECT_EQ(play("FIRST", 0), 0u);
  EXPECT_EQ(movie_done_code, 0);
  // A line naming no folder leaves the root unset until a later call finds one.
  ff_close_root(movie_root);
  movie_root = nullptr;
  ASSERT_TRUE(sample_write_text((dir / "vidpath.dat").string(), (dir / "nowhere").string() + "\n"));
  EXPECT_EQ(play("OTHER", 0), 0u);
  EXPECT_EQ(movie_root, nullptr);
  ASSERT_TRUE(sample_write_text((dir / "vidpath.dat").string(), elsewhere.string() + "\n"));
  EXPECT_EQ(play("OTHER"), 8u);
}

TEST_F(MovieTest, ArchiveOnlyMissingAndMisnamedMoviesAreNotPlayed) {
  sample_ff_archive a;
  a.members = {{"PACKED.SMK", sample_smk_bytes(movies[2])}};
  ASSERT_TRUE(sample_write_fastfile((dir / "video").string(), a));
  ASSERT_TRUE(sample_write_file((dir / "video/BROKEN.SMK").string(), sample_bytes(300, 7)));
  const std::string long_name(300, 'L');
  for (const char *name : {"PACKED", "NOTHERE", "BROKEN", long_name.c_str()}) {
    SCOPED_TRACE(std::string(name).substr(0, 20));
    movie_done_code = 0;
    EXPECT_EQ(play(name, 0), 0u);
    EXPECT_EQ(movie_done_code, 0);
  }
  // Only names ending in "SMK" (exactly) are movies.
  EXPECT_EQ(movie_open(movie_root, "FIRST.smk", 0), nullptr);
  sMovie *m = movie_open(movie_root, "FIRST.SMK", 0);
  EXPECT_NE(m, nullptr);
  movie_close(m);
}

TEST_F(MovieTest, MovieLargerThanTheScreenEndsAtItsFirstFrame) {
  sample_smk wide = movies[0];
  wide.width = 720;
  for (auto &f : wide.frames) f.pixels.assign(720 * 48, 3);
  ASSERT_TRUE(sample_write_file((dir / "video/WIDE.SMK").string(), sample_smk_bytes(wide)));
  EXPECT_EQ(play("WIDE"), 1u);  // the lock of the target fails: the movie ends
  EXPECT_EQ(movie_done_code, 1);
}

TEST_F(MovieTest, SoundReachesTheMix) {
  ASSERT_EQ(movie_sound_init(), 1);
  ASSERT_NE(movie_direct_sound, nullptr);
  sMovie *m = movie_open(movie_root ? movie_root : nullptr, (dir / "video/FIRST.SMK").c_str(), 0);
  ASSERT_NE(m, nullptr);
  const sRect rect = {0, 0, 64, 48};
  ASSERT_EQ(movie_start(m, gfx_screen_surface, 0, &rect, MOVIE_SOUND), 1);
  for (int n = 0; n < 3; n++) movie_advance(m);
  std::vector<int16_t> mix = render(4410);
  EXPECT_GT(loudness(mix, 0), 2000.0);
  EXPECT_NEAR(frequency(mix, 0), 440, 20);  // the first movie's 440 Hz tone, resampled
  movie_close(m);
  EXPECT_EQ(plat_audio_stream_queued(), 0);
  // Without the sound flag nothing is queued.
  m = movie_open(nullptr, (dir / "video/FIRST.SMK").c_str(), 0);
  ASSERT_EQ(movie_start(m, gfx_screen_surface, 0, &rect, 0), 1);
  movie_advance(m);
  EXPECT_EQ(plat_audio_stream_queued(), 0);
  movie_close(m);
}

}  // namespace
