// The movie decoder stand-in on the sample writer's .SMK files: size, frames, pixels, palette
// changes, sound into the movie stream, and refused or damaged files.
#include "platform/plat_movie.h"
#include "tests/media/media_fixture.h"

namespace {

class MovieDecodeTest : public MediaTest {};

TEST_F(MovieDecodeTest, SampleMovieDecodesFrameByFrame) {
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
  EXPECT_EQ(plat_movie_next_frame(m, pixels.data(), palette, &changed), 0);
  // About 0.8 s of sound reached the stream.
  EXPECT_NEAR(plat_audio_stream_queued(), PLAT_AUDIO_RATE * 0.8, PLAT_AUDIO_RATE * 0.05);
  plat_movie_close(m);
  plat_audio_stream_clear();
  plat_audio_close();
}

}  // namespace
