// The mixer under the sound stage, rendered offline: resampling, 3-D panning against the
// listener's right axis, loops, queues and flushes.
#include "platform/plat_mixer.h"
#include "tests/media/media_fixture.h"

namespace {

class MixerTest : public MediaTest {
 protected:
  void SetUp() override {
    MediaTest::SetUp();
    m = plat_mixer_init(8);
    ASSERT_NE(m, nullptr);
    ASSERT_EQ(plat_mixer_activate(m, 1), 0);
    ASSERT_EQ(plat_mixer_open_channel(m, 0, 1), 0);
  }
  void TearDown() override {
    plat_audio_set_clocked(0);
    for (sPlatWave *w : waves) plat_mixer_free_wave(m, w);
    plat_mixer_close_session(m);
    EXPECT_EQ(plat_audio_users(), 0);
    MediaTest::TearDown();
  }
  sPlatWave *load(const std::vector<int16_t> &mono, int rate) {
    std::vector<int16_t> stereo;
    for (int16_t s : mono) stereo.insert(stereo.end(), {s, s});
    sPlatWave *w = plat_wav_from_frames(stereo.data(), static_cast<int>(mono.size()), rate);
    waves.push_back(w);
    return w;
  }
  int32_t play(int ch, sPlatWave *w, int loops, uint32_t flags = PLAT_MIXER_PLAY_START, int volume = 32767) {
    sPlatMixerPlay p{m, ch, w, flags, loops, volume};
    return plat_mixer_play(&p);
  }
  sPlatMixer *m = nullptr;
  std::vector<sPlatWave *> waves;
};

TEST_F(MixerTest, FrequencyResamplesTheWave) {
  sPlatWave *w = load(sample_tone(22050, 1, 440, 1.0, 0.5), 22050);
  struct Case {
    int32_t hz;
    double expect;
  } cases[] = {{-1, 440}, {22050, 440}, {44100, 880}, {11025, 220}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.hz);
    ASSERT_EQ(play(0, w, -1), 0);
    ASSERT_EQ(plat_mixer_set_frequency(m, 0, c.hz), 0);
    std::vector<int16_t> mix = render(PLAT_AUDIO_RATE / 2);
    EXPECT_NEAR(frequency(mix, 0), c.expect, 6.0);
    EXPECT_NEAR(frequency(mix, 1), c.expect, 6.0);
  }
}

TEST_F(MixerTest, WaveAtAnotherRatePlaysAtItsOwnPitch) {
  // An 11025 Hz wave of 440 Hz still sounds 440 Hz at the 22050 Hz output.
  sPlatWave *w = load(sample_tone(11025, 1, 440, 1.0, 0.5), 11025);
  ASSERT_EQ(play(0, w, -1), 0);
  EXPECT_NEAR(frequency(render(PLAT_AUDIO_RATE / 2), 0), 440, 6.0);
}

TEST_F(MixerTest, SourceOnTheCameraRightAxisIsLouderOnTheRight) {
  sPlatWave *w = load(sample_tone(22050, 1, 440, 1.0, 0.5), 22050);
  // A listener facing +z with +y up, in the (x, z, y) order: its right axis is +x.
  const float front[3] = {0, 1, 0}, up[3] = {0, 0, 1};
  ASSERT_EQ(plat_mixer_set_listener_orientation(m, front, up), 0);
  struct Case {
    float x, y, z;  // game axes
    int louder;     // 0 left, 1 right, -1 even
  } cases[] = {{1, 0, 0, 1}, {-1, 0, 0, 0}, {0, 0, 1, -1}, {0, 1, 0, -1}, {0.5f, 0, 0.5f, 1}};
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << "," << c.y << "," << c.z);
    ASSERT_EQ(play(0, w, -1), 0);
    ASSERT_EQ(plat_mixer_enable_channel(m, 0, 1), 0);
    const float pos[3] = {c.x, c.z, c.y};
    ASSERT_EQ(plat_mixer_set_source_position(m, 0, pos), 0);
    std::vector<int16_t> mix = render(4410);
    double l = loudness(mix, 0), r = loudness(mix, 1);
    if (c.louder == 1) {
      EXPECT_GT(r, l * 1.5);
    } else if (c.louder == 0) {
      EXPECT_GT(l, r * 1.5);
    } else {
      EXPECT_NEAR(l, r, 1.0);
    }
  }
  // Without 3-D processing the position does not count.
  ASSERT_EQ(plat_mixer_enable_channel(m, 0, 0), 0);
  std::vector<int16_t> mix = render(4410);
  EXPECT_NEAR(loudness(mix, 0), loudness(mix, 1), 1.0);
}

TEST_F(MixerTest, LoopsPlayTheWaveAgainThenTheChannelIsDone) {
  sPlatWave *w = load(std::vector<int16_t>(1000, 8000), 22050);
  ASSERT_EQ(play(0, w, 2), 0);  // three passes: 3000 frames
  EXPECT_EQ(plat_mixer_is_channel_done(m, 0), 0);
  std::vector<int16_t> mix = render(4000);
  EXPECT_EQ(mix[2 * 2990], 8000);
  EXPECT_EQ(mix[2 * 3010], 0);
  EXPECT_EQ(plat_mixer_is_channel_done(m, 0), 1);
  // Endless loops never finish.
  ASSERT_EQ(play(0, w, -1), 0);
  render(50000);
  EXPECT_EQ(plat_mixer_is_channel_done(m, 0), 0);
}

TEST_F(MixerTest, QueuedWavesFollowAndFlushEmptiesTheChannel) {
  sPlatWave *a = load(std::vector<int16_t>(500, 1000), 22050);
  sPlatWave *b = load(std::vector<int16_t>(500, -3000), 22050);
  ASSERT_EQ(play(1, a, 0), 0);
  ASSERT_EQ(play(1, b, 0, 0), 0);  // flags 0 queue behind
  std::vector<int16_t> mix = render(1200);
  EXPECT_EQ(mix[2 * 100], 1000);
  EXPECT_EQ(mix[2 * 700], -3000);
  EXPECT_EQ(mix[2 * 1100], 0);
  ASSERT_EQ(play(1, a, -1), 0);
  ASSERT_EQ(plat_mixer_flush_channel(m, 1), 0);
  EXPECT_EQ(plat_mixer_is_channel_done(m, 1), 1);
  EXPECT_EQ(render(100)[20], 0);
}

TEST_F(MixerTest, VolumeScalesAndChannelsAdd) {
  sPlatWave *w = load(std::vector<int16_t>(2000, 10000), 22050);
  ASSERT_EQ(play(0, w, 0, PLAT_MIXER_PLAY_START, 16384), 0);
  ASSERT_EQ(play(1, w, 0, PLAT_MIXER_PLAY_START, 32767), 0);
  std::vector<int16_t> mix = render(100);
  EXPECT_NEAR(mix[20], 15000, 2);
  // Bad arguments are refused with a status.
  EXPECT_NE(plat_mixer_set_volume(m, 0, 40000), 0);
  EXPECT_NE(plat_mixer_set_volume(m, 8, 100), 0);
  EXPECT_NE(play(0, nullptr, 0), 0);
}

// Clocked by a fixed-step test script, a channel plays on as game time passes and not as the
// device asks for sound: 2205 frames are 100 ms of game time, and what was mixed for that time
// comes out of the device afterwards.
TEST_F(MixerTest, ClockedChannelsFollowTheGameTimeAlone) {
  sPlatWave *w = load(std::vector<int16_t>(2205, 8000), 22050);
  plat_audio_set_clocked(1);
  ASSERT_EQ(play(0, w, 0), 0);
  render(10000);  // the device asks for far more than the wave holds
  EXPECT_EQ(plat_mixer_is_channel_done(m, 0), 0);
  plat_audio_advance(60);
  EXPECT_EQ(plat_mixer_is_channel_done(m, 0), 0);
  plat_audio_advance(40);
  EXPECT_EQ(plat_mixer_is_channel_done(m, 0), 1);
  const std::vector<int16_t> out = render(3000);
  EXPECT_EQ(out[2 * 100], 8000);  // the game time's sound, played in order
  EXPECT_EQ(out[2 * 2204], 8000);
  EXPECT_EQ(out[2 * 2300], 0);  // and nothing after it
  plat_audio_set_clocked(0);
  // Unclocked, the device's demand plays the channel again.
  ASSERT_EQ(play(0, w, 0), 0);
  render(3000);
  EXPECT_EQ(plat_mixer_is_channel_done(m, 0), 1);
}

}  // namespace
