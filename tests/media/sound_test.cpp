// The sound layer: samples by name, play ids, descriptor changes applied per frame, volumes
// and the music line.
#include "core/sound.h"

#include <cstring>
#include <functional>

#include "core/sstage/sstage.h"
#include "platform/plat_cd.h"
#include "tests/media/media_fixture.h"

namespace {

// SetUp writes a 1-second and a 20 ms 440 Hz tone into the test root. It sets the volume settings
// before sound_init, so the layer starts from full effects and music.
class SoundTest : public MediaTest {
 protected:
  void SetUp() override {
    MediaTest::SetUp();
    tone("TONE.WAV", 440, 1.0);
    tone("Short.wav", 440, 0.02);
    sound_volume_settings = {0, 0xFFFF, 0xFFFF};
    ASSERT_EQ(sound_init(), 1);
    sound_set_sample_root(&root);
  }
  void TearDown() override {
    sound_shutdown();
    EXPECT_EQ(plat_audio_users(), 0);
    MediaTest::TearDown();
  }
  static float master() { return sstage_set_master_volume(-1.0f); }  // refused: reads it
  static int32_t music_line() {
    int32_t v = -1;
    // v starts at -1, so if the call leaves it unwritten, the helper returns -1 rather than an
    // indeterminate value.
    plat_cd_line_get(&v);
    return v;
  }
  // The helper builds a zero-filled descriptor for the sample with the given flags and full volume
  // 0xFFFF. Tests change fields on the copy that the layer stores, not on this value.
  static sSoundDesc desc(sSoundSample *s, uint16_t flags) {
    sSoundDesc d{};
    d.sample = s;
    d.flags = flags;
    d.volume = 0xFFFF;
    return d;
  }
};

// Each case is a named lambda run in turn inside one test; SCOPED_TRACE tags its failures with the
// name.
struct SoundCase {
  const char *name;
  std::function<void()> run;
};

TEST_F(SoundTest, EdgeCases) {
  const SoundCase cases[] = {
      {"a looping sound plays until stopped; a one-shot record goes in the first update after it ends",
       [] {
         // "SHORT" finds Short.wav, so the lookup ignores case.
         sSoundSample *s = sound_find_sample("SHORT");
         ASSERT_NE(s, nullptr);
         sSoundDesc loop = desc(s, SOUND_LOOP), once = desc(s, 0);
         int32_t a = sound_play(&loop), b = sound_play(&once);
         ASSERT_NE(a, 0);
         ASSERT_NE(b, 0);
         sound_update();
         // Right after the first update, the one-shot still counts as playing: its 20 ms have not
         // yet been mixed.
         EXPECT_EQ(sound_is_playing(b), 1);
         render(4410);  // 200 ms: the 20 ms wave ended, the loop goes on
         sound_update();
         EXPECT_EQ(sound_is_playing(a), 1);
         EXPECT_EQ(sound_is_playing(b), 0);
         EXPECT_GT(loudness(render(2205), 0), 1000.0);
         EXPECT_EQ(sound_stop(a), 1);
         // A second stop of the same id returns 0, because the first stop already removed it.
         EXPECT_EQ(sound_stop(a), 0);
         EXPECT_LT(loudness(render(2205), 0), 1.0);
       }},
      {"a volume changed in the descriptor takes effect at the next update",
       [] {
         sSoundDesc d = desc(sound_find_sample("tone"), SOUND_LOOP);
         int32_t id = sound_play(&d);
         sound_update();
         double full = loudness(render(2205), 0);
         // sound_get_desc gives the stored descriptor. The write takes effect only at
         // sound_update: 0x8000 out of 0xFFFF is about half, so loudness halves within 5%.
         sound_get_desc(id)->volume = 0x8000;
         EXPECT_NEAR(loudness(render(2205), 0), full, full * 0.05);  // not yet
         sound_update();
         EXPECT_NEAR(loudness(render(2205), 0), full / 2, full * 0.05);
       }},
      {"play ids wrap past 0xFFFFFFFF to 1, never 0",
       [] {
         sSoundDesc d = desc(sound_find_sample("tone"), SOUND_LOOP);
         // Ids are returned as int32_t, so 0xFFFFFFFE shows as -2 and 0xFFFFFFFF as -1. The next
         // id skips 0, which sound_play uses for failure, and lands on 1.
         sound_next_id = 0xFFFFFFFEu;
         EXPECT_EQ(sound_play(&d), -2);
         EXPECT_EQ(sound_play(&d), -1);
         EXPECT_EQ(sound_play(&d), 1);
         EXPECT_EQ(sound_play(&d), 2);
         // A wrapped negative id is still a live handle that can be queried and stopped.
         EXPECT_EQ(sound_is_playing(-1), 1);
         EXPECT_EQ(sound_stop(-1), 1);
         EXPECT_EQ(sound_is_playing(1), 1);
       }},
      {"scaling by 0x8000 halves both volumes; 0x10000 with full effects gives master 1.0",
       [] {
         sound_volume_settings.effects = 0xFFFF;
         sound_volume_settings.music = 0xFFFF;
         sound_apply_volumes();
         EXPECT_EQ(master(), 1.0f);
         EXPECT_EQ(music_line(), 128);
         // Scaling by 0x8000 halves both outputs. 0xFFFF × 0x8000 / 0x10000 = 0x7FFF, and
         // 32767/65535 of 128 is about 63.998, so the line reads 63 or 64.
         sound_scale_volumes(0x8000);
         EXPECT_NEAR(master(), 0.5f, 0.0001f);
         EXPECT_NEAR(music_line(), 64, 1);  // 0x7FFF of 0xFFFF, truncated
         // 0x10000 is a scale of one, so the full volumes come back exactly.
         sound_scale_volumes(0x10000);
         EXPECT_EQ(master(), 1.0f);
         EXPECT_EQ(music_line(), 128);
         sound_volume_settings.effects = 0x4000;
         sound_volume_settings.music = 0;
         sound_apply_volumes();
         EXPECT_NEAR(master(), 0x4000 / 65535.0f, 0.0001f);
         EXPECT_EQ(music_line(), 0);
       }},
      {"loading the same name twice in another case gives the first record",
       [] {
         sSoundSample *a = sound_find_sample("Tone");
         sSoundSample *b = sound_find_sample("TONE");
         ASSERT_NE(a, nullptr);
         EXPECT_EQ(a, b);
         // The record keeps the spelling of its first load, and only one record exists.
         EXPECT_STREQ(a->name, "Tone");
         EXPECT_EQ(list_count(sound_sample_list), 1);
       }},
  };
  for (const SoundCase &c : cases) {
    SCOPED_TRACE(c.name);
    c.run();
    // After each case, all samples are freed and the volumes are reset, so every case starts with
    // nothing playing and full volume.
    sound_free_all();
    sound_volume_settings = {0, 0xFFFF, 0xFFFF};
    sound_apply_volumes();
    EXPECT_EQ(list_count(sound_playing_list), 0);
  }
}

TEST_F(SoundTest, BadSampleNamesAreRefusedLikeMissingFiles) {
  EXPECT_EQ(sound_find_sample("missing"), nullptr);
  EXPECT_EQ(sound_find_sample("sixteen_letters"), nullptr);  // 15: allowed, but no file
  tone("ABCDEFGHIJKLMNOP.WAV", 440, 0.1);
  // The file exists, but a 16-character name is refused before any lookup; the 15-character name
  // in lower case finds its upper-case file.
  EXPECT_EQ(sound_find_sample("ABCDEFGHIJKLMNOP"), nullptr);  // 16 characters: too long
  tone("ABCDEFGHIJKLMNO.WAV", 440, 0.1);
  EXPECT_NE(sound_find_sample("abcdefghijklmno"), nullptr);
  sSoundDesc d = desc(nullptr, 0);
  // A descriptor with no sample cannot play and gets id 0.
  EXPECT_EQ(sound_play(&d), 0);
}

TEST_F(SoundTest, PositionalSoundsFollowTheDescriptorAndTheListener) {
  sSoundDesc d = desc(sound_find_sample("TONE"), SOUND_LOOP | SOUND_POSITIONAL);
  d.position = {5 << 10, 0, 0};
  // Positions and distances share the <<10 scale, so the source at 5<<10 sits well inside the
  // 100<<10 limit and stays audible.
  sound_set_attenuation(1 << 10, 100 << 10);
  int32_t id = sound_play(&d);
  ASSERT_NE(id, 0);
  // The camera looks along +z with +y up and +x to its right.
  sMatrix camera{};
  // 4096 on the diagonal is the unturned camera; channel 1 carries its right side and channel 0
  // its left.
  camera.m[0] = 4096;
  camera.m[4] = 4096;
  camera.m[8] = 4096;
  const sVector at = {0, 0, 0};
  sound_set_listener(&camera, &at, 1);
  sound_update();
  std::vector<int16_t> mix = render(2205);
  EXPECT_GT(loudness(mix, 1), loudness(mix, 0) * 1.5);
  // Moving the source through the stored descriptor flips it to the left at the next update.
  sound_get_desc(id)->position = {-5 << 10, 0, 0};
  sound_update();
  mix = render(2205);
  EXPECT_GT(loudness(mix, 0), loudness(mix, 1) * 1.5);
  // Turned round, the same source is on the right again.
  camera.m[0] = -4096;
  camera.m[8] = -4096;
  sound_set_listener(&camera, &at, 1);
  sound_update();
  mix = render(2205);
  EXPECT_GT(loudness(mix, 1), loudness(mix, 0) * 1.5);
}

TEST_F(SoundTest, StopAllAndFreeSample) {
  sSoundSample *s = sound_find_sample("TONE");
  sSoundDesc d = desc(s, SOUND_LOOP);
  sound_play(&d);
  sound_play(&d);
  sound_stop_all();
  EXPECT_EQ(list_count(sound_playing_list), 0);
  EXPECT_EQ(list_count(sstage_playing_list), 0);
  // *s->id is the stage handle behind the sample. After sound_free_sample, the handle is gone only
  // once the next update has run.
  int32_t handle = *s->id;
  sound_free_sample(s);
  EXPECT_EQ(list_count(sound_sample_list), 0);
  sound_update();
  EXPECT_EQ(sstage_handle(handle), nullptr);
}

TEST_F(SoundTest, WithoutTheStageNothingPlays) {
  sound_shutdown();
  plat_audio_set_offline(0);
  // No audio device answers: SDL_AUDIODRIVER names a driver that does not exist.
  setenv("SDL_AUDIODRIVER", "none_such", 1);
  EXPECT_EQ(sound_init(), 0);
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  // With no stage, lookups give null, play gives 0, and update returns without effect.
  EXPECT_EQ(sound_find_sample("TONE"), nullptr);
  sSoundDesc d = desc(nullptr, 0);
  EXPECT_EQ(sound_play(&d), 0);
  sound_update();
  plat_audio_set_offline(1);
  // The layer is started again in offline mode, so TearDown's shutdown and its check for zero
  // audio users apply to a live layer.
  ASSERT_EQ(sound_init(), 1);
}

}  // namespace
