// The movie decoder stand-in on the sample writer's .SMK files (size, frames, pixels, palette
// changes, sound into the movie stream, refused or damaged files), and the player on a
// palettised target.
#include "core/movie.h"
#include "graphics/gfx.h"
#include "graphics/null_driver.h"
#include "graphics/pixfmt.h"
#include "platform/plat_movie.h"
#include "tests/media/media_fixture.h"
#include "tests/support/memdrv.h"

namespace {

// Adds nothing to MediaTest; the tests use its scratch folder, offline audio and stream helpers as
// they stand.
class MovieDecodeTest : public MediaTest {};

TEST_F(MovieDecodeTest, SampleMovieDecodesFrameByFrame) {
  // Movie 1's frames 0 and 4 carry palettes: frames 1 to 3 reuse frame 0's and frames 5 to 7 reuse
  // frame 4's, which is what the changed flag and palette checks below expect.
  sample_smk smk = sample_movie(1);
  sample_bytes bytes = sample_smk_bytes(smk);
  sPlatMovie *m = plat_movie_open_memory(bytes.data(), bytes.size());
  ASSERT_NE(m, nullptr);
  sPlatMovieInfo info;
  plat_movie_info(m, &info);
  EXPECT_EQ(info.width, 64);
  EXPECT_EQ(info.height, 48);
  EXPECT_EQ(info.frames, 8);
  EXPECT_EQ(info.frame_us, 100000);
  EXPECT_EQ(info.has_audio, 1);
  std::vector<uint8_t> pixels(64 * 48);
  uint32_t palette[256];
  int changed = 0;
  // The stream is opened and sound switched on before the first frame, so the queued amount can be
  // measured after decoding; it is cleared and closed at the end.
  ASSERT_TRUE(plat_audio_open());
  plat_movie_sound(m, 1);
  for (int n = 0; n < 8; n++) {
    SCOPED_TRACE(n);
    ASSERT_EQ(plat_movie_next_frame(m, pixels.data(), palette, &changed), 1);
    EXPECT_EQ(changed, n == 0 || n == 4);
    EXPECT_EQ(pixels, smk.frames[static_cast<size_t>(n)].pixels);
    const std::vector<uint32_t> &pal = smk.frames[n < 4 ? 0 : 4].palette;
    for (int i = 0; i < 256; i++) ASSERT_EQ(palette[i], pal[static_cast<size_t>(i)]) << i;
  }
  // After the eighth frame the decoder reports 0, and the 8 frames of 100000 µs each make the 0.8
  // s checked below.
  EXPECT_EQ(plat_movie_next_frame(m, pixels.data(), palette, &changed), 0);
  // About 0.8 s of sound reached the stream.
  EXPECT_NEAR(plat_audio_stream_queued(), PLAT_AUDIO_RATE * 0.8, PLAT_AUDIO_RATE * 0.05);
  plat_movie_close(m);
  plat_audio_stream_clear();
  plat_audio_close();
}

}  // namespace

namespace {

// Stores v little-endian over four bytes, so 4096 becomes 00 10 00 00 at at..at+3; at+3 must lie
// inside b.
void put32(sample_bytes &b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; i++) b[at + static_cast<size_t>(i)] = static_cast<uint8_t>(v >> (8 * i));
}

// Each case patches one header word in a fresh copy of a good file, so exactly one field is out of
// range while the rest stay valid.
TEST_F(MovieDecodeTest, HeadersOutsideTheCapsAreRefusedBeforeDecoding) {
  const sample_bytes good = sample_smk_bytes(sample_movie(0));
  struct Case {
    const char *what;
    size_t at;  // header offset
    uint32_t value;
  } cases[] = {
      {"no magic", 0, 0x12345678},
      {"width 0", 4, 0},
      {"width 4096", 4, 4096},
      {"height 3000", 8, 3000},
      {"no frames", 12, 0},
      {"2^21 frames", 12, 1u << 21},
      {"frames past the file", 12, 5000},
      {"trees past the file", 52, 1u << 30},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    sample_bytes bad = good;
    put32(bad, c.at, c.value);
    EXPECT_EQ(plat_movie_open_memory(bad.data(), bad.size()), nullptr);
  }
  sample_bytes cut(good.begin(), good.begin() + 100);  // shorter than a header
  EXPECT_EQ(plat_movie_open_memory(cut.data(), cut.size()), nullptr);
  // The unpatched file still opens, so the refusals above come from the patched fields alone.
  sPlatMovie *m = plat_movie_open_memory(good.data(), good.size());
  EXPECT_NE(m, nullptr);
  plat_movie_close(m);
}

TEST_F(MovieDecodeTest, TruncatedMovieEndsEarly) {
  const sample_bytes good = sample_smk_bytes(sample_movie(0));
  // Drops the last third of the bytes: a 3000-byte file keeps 2000, enough for some frames but not
  // all 8.
  sample_bytes cut(good.begin(), good.end() - static_cast<long>(good.size() / 3));
  sPlatMovie *m = plat_movie_open_memory(cut.data(), cut.size());
  ASSERT_NE(m, nullptr);
  std::vector<uint8_t> pixels(64 * 48);
  uint32_t palette[256];
  // The loop stops at 20 so a decoder that never reports the end still lets the test finish.
  int changed, frames = 0;
  while (frames < 20 && plat_movie_next_frame(m, pixels.data(), palette, &changed)) frames++;
  EXPECT_GE(frames, 1);
  EXPECT_LT(frames, 8);
  plat_movie_close(m);
}

}  // namespace

namespace {

// The player on a palettised target (memory driver): indices are written as they come and the
// target's palette takes the movie's entries 10 to 245, the rest black and transparent.
TEST_F(MovieDecodeTest, PalettisedTargetTakesTheMiddleOfThePalette) {
  gfx_default_palette();
  gfx_surface_list_init();
  // An 8-bit palettised format for the memory driver; null_install at the end puts the null driver
  // back.
  memdrv_format = PIXFMT_PALETTISED | 8;
  memdrv_layout = sChannelLayout{};
  memdrv_install();
  sSurface *target = gfx_surface_create(0, 64, 48, 0, 0, 256, nullptr, nullptr);
  ASSERT_NE(target, nullptr);
  // The screen surface is saved and the target swapped in, then restored before the surfaces are
  // destroyed.
  sSurface *screen = gfx_screen_surface;
  gfx_screen_surface = target;
  plat_movie_set_real_time(0);
  sample_smk smk = sample_movie(2);
  ASSERT_TRUE(sample_write_file((dir / "PAL.SMK").string(), sample_smk_bytes(smk)));
  sMovie *m = movie_open(nullptr, (dir / "PAL.SMK").c_str(), 0);
  ASSERT_NE(m, nullptr);
  const sRect rect = {0, 0, 64, 48};
  ASSERT_EQ(movie_start(m, target, 0, &rect, 0), 1);
  for (int n = 0; n < 5; n++) {
    ASSERT_EQ(movie_advance(m), 1);
    // Only frames 0 and 4 are checked, the two frames where movie 2's palette changes.
    if (n != 0 && n != 4) continue;
    SCOPED_TRACE(n);
    const uint8_t *px = memdrv_level_pixels(target, 0);
    // Rows are addressed by the driver's pitch, which may exceed the 64-pixel width.
    const int32_t pitch = memdrv_level_pitch(target, 0);
    for (int y = 0; y < 48; y++)
      for (int x = 0; x < 64; x++)
        ASSERT_EQ(px[y * pitch + x],
                  smk.frames[static_cast<size_t>(n)].pixels[static_cast<size_t>(y * 64 + x)]);
    const std::vector<uint32_t> &pal = smk.frames[static_cast<size_t>(n)].palette;
    for (int i = 0; i < 256; i++) {
      const sColour &c = target->palette->entries[i];
      // Entries 10 to 245 inclusive, 236 in all, come from the movie; the rest must be black with
      // alpha 0.
      bool kept = i >= 10 && i <= 245;
      // Palette words are 0xRRGGBB, so 0x336699 gives red 0x33, green 0x66, blue 0x99.
      uint32_t rgb = kept ? pal[static_cast<size_t>(i)] : 0;
      EXPECT_EQ(c.red, (rgb >> 16) & 0xFF) << i;
      EXPECT_EQ(c.green, (rgb >> 8) & 0xFF) << i;
      EXPECT_EQ(c.blue, rgb & 0xFF) << i;
      EXPECT_EQ(c.alpha, kept ? 255 : 0) << i;
    }
  }
  movie_close(m);
  plat_movie_set_real_time(1);
  gfx_screen_surface = screen;
  gfx_surface_destroy_all();
  null_install();
}

}  // namespace
