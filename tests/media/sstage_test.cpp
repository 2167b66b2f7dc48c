// The sound stage through the offline mixer: channel assignment, pre-emption, attenuation,
// handle release, frequency requests, the id limits and the call-recorder names.
#include "core/sstage/sstage.h"

#include <cstring>
#include <functional>

#include "tests/media/media_fixture.h"

namespace {

// The offline mixer is opened before sstage_init. Samples come from the fixture root, and each
// TearDown must leave no audio user open.
class StageTest : public MediaTest {
 protected:
  void SetUp() override {
    MediaTest::SetUp();
    tone("TONE.WAV", 440, 1.0);
    tone("SHORT.WAV", 440, 0.02);
    ASSERT_EQ(sstage_mixer_open(), 1);
    ASSERT_EQ(sstage_init(), 1);
    ASSERT_EQ(sstage_set_sample_dir(&root), 1);
  }
  void TearDown() override {
    sstage_shutdown();
    EXPECT_EQ(plat_audio_users(), 0);
    MediaTest::TearDown();
  }
  // A sound is positional only when pos is given. Owner is 0 and volume 1.0. For loops, 0 plays
  // once and -1 loops without end, as the cases use them.
  static int32_t make(int32_t handle, int32_t priority, int32_t loops, const sVector *pos = nullptr) {
    return sstage_make_inst(handle, pos ? 0 : SSTAGE_NON_POSITIONAL, 0, 1.0f, pos, priority, loops);
  }
  static int playing() { return list_count(sstage_playing_list); }
  static int waiting() { return list_count(sstage_waiting_list); }
};

struct StageCase {
  const char *name;
  std::function<void()> run;
};

TEST_F(StageTest, EdgeCases) {
  const StageCase cases[] = {
      {"nine one-shot sounds of equal priority: eight play, the ninth is dropped at the next update",
       [] {
         int32_t h = sstage_open_file("TONE.WAV");
         ASSERT_NE(h, 0);
         int32_t ids[9];
         for (int32_t &id : ids) {
           // Eight sounds take the eight channels and the ninth waits. At the next update, a
           // waiting one-shot is dropped and its id turns invalid, while a looping one keeps
           // waiting.
           id = make(h, 3, 0);
           ASSERT_NE(id, 0);
           sstage_play_inst(id);
         }
         EXPECT_EQ(playing(), 8);
         EXPECT_EQ(waiting(), 1);
         EXPECT_GT(loudness(render(2205), 0), 1000.0);  // they are heard
         sstage_update_replay();
         EXPECT_EQ(playing(), 8);
         EXPECT_EQ(waiting(), 0);
         EXPECT_EQ(sstage_inst_valid(ids[8]), 0);
         for (int k = 0; k < 8; k++) EXPECT_EQ(sstage_inst_valid(ids[k]), 1);
       }},
      {"a looping sound pre-empted by a stronger one waits and takes a channel again when one frees",
       [] {
         int32_t h = sstage_open_file("TONE.WAV");
         // Larger numbers are stronger here. The loop at 2 is the weakest of the eight channel
         // holders, so the 4 takes its channel, while the 5s keep theirs.
         int32_t loop = make(h, 2, -1);
         sstage_play_inst(loop);
         int32_t others[7];
         for (int32_t &id : others) sstage_play_inst(id = make(h, 5, 0));
         int32_t strong = make(h, 4, 0);
         sstage_play_inst(strong);
         EXPECT_EQ(waiting(), 1);
         sstage_update_replay();
         sSound_inst *l = sstage_inst(loop);
         ASSERT_NE(l, nullptr);
         EXPECT_EQ(l->playing, 0);
         // Channel -1 marks an instance with no mixer channel.
         EXPECT_EQ(l->channel, -1);
         EXPECT_TRUE(list_contains(static_cast<uintptr_t>(loop), sstage_waiting_list));
         EXPECT_EQ(sstage_inst(strong)->playing, 1);
         sstage_update_replay();  // still no channel: the endless sound keeps waiting
         EXPECT_EQ(sstage_inst(loop)->playing, 0);
         // Killing a one-shot frees a channel, and the next update gives it to the waiting loop.
         sstage_kill_inst(others[3]);
         sstage_update_replay();
         EXPECT_EQ(sstage_inst(loop)->playing, 1);
         EXPECT_EQ(playing(), 8);
       }},
      {"beyond the maximum distance: effective priority and volume 0, except priority 9",
       [] {
         // The maximum distance is 10<<10, so 100<<10 is beyond it. Priority and volume are worked
         // out at make time: both fall to 0, except that priority 9 is kept. The source at the
         // origin keeps 5 and 1.0.
         sstage_sound_attenuation_shape(1 << 10, 10 << 10);
         int32_t h = sstage_open_file("TONE.WAV");
         const sVector far = {100 << 10, 0, 0}, near = {0, 0, 0};
         int32_t a = make(h, 5, 0, &far), b = make(h, 9, 0, &far), c = make(h, 5, 0, &near);
         EXPECT_EQ(sstage_inst(a)->eff_priority, 0);
         EXPECT_EQ(sstage_inst(a)->eff_volume, 0.0f);
         EXPECT_EQ(sstage_inst(b)->eff_priority, 9);
         EXPECT_EQ(sstage_inst(b)->eff_volume, 0.0f);
         EXPECT_EQ(sstage_inst(c)->eff_priority, 5);
         EXPECT_EQ(sstage_inst(c)->eff_volume, 1.0f);
         sstage_play_inst(a);
         EXPECT_LT(loudness(render(2205), 0), 1.0);  // faded out completely, no second attenuation
       }},
      {"a handle freed while an instance plays is released at the update after the instance ends",
       [] {
         int32_t h = sstage_open_file("SHORT.WAV");
         int32_t i = make(h, 3, 0);
         sstage_play_inst(i);
         // A playing instance holds the handle, so freeing it only schedules the release, and the
         // update while the sound plays leaves it in place.
         EXPECT_EQ(sstage_free_handle(h), 1);
         EXPECT_EQ(sstage_free_handle(h), 0);  // already scheduled
         sstage_update_replay();
         EXPECT_NE(sstage_handle(h), nullptr);
         render(2205);  // the 20 ms sound ends
         sstage_update_replay();
         EXPECT_EQ(sstage_inst_valid(i), 0);
         EXPECT_EQ(sstage_handle(h), nullptr);
       }},
      {"frequency 8000 Hz is refused; 22050 Hz is applied at the next update",
       [] {
         int32_t h = sstage_open_file("TONE.WAV");
         int32_t i = make(h, 3, -1);
         sstage_play_inst(i);
         // 8000 Hz is refused and leaves no request. 22050 is recorded as a request, with
         // freq_in_use at -1 until the update applies it and clears the request.
         EXPECT_EQ(sstage_set_inst_frequency(i, 8000), 0);
         EXPECT_EQ(sstage_inst(i)->freq_request, 0);
         EXPECT_EQ(sstage_set_inst_frequency(i, 22050), 1);
         EXPECT_EQ(sstage_inst(i)->freq_in_use, -1);
         sstage_update_replay();
         EXPECT_EQ(sstage_inst(i)->freq_in_use, 22050);
         EXPECT_EQ(sstage_inst(i)->freq_request, 0);
         sstage_set_inst_frequency(i, 44100);
         sstage_update_replay();
         // 44100 is twice 22050, so the 440 Hz tone is heard at 880 Hz, within 8 Hz.
         EXPECT_NEAR(frequency(render(11025), 0), 880, 8);
       }},
      {"the distance of (3, -4, 1) is 5",
       [] {
         const float v[3] = {3, -4, 1};
         // The exact length √26 is about 5.10; the approximation returns exactly 5.
         EXPECT_EQ(sstage_approx_distance(v), 5.0f);
       }},
  };
  for (const StageCase &c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts with a 10000<<10 maximum distance, so sounds that do not set their own
    // shape are not faded. After each case, sstage_reset must empty both lists.
    sstage_sound_attenuation_shape(1 << 10, 10000 << 10);
    c.run();
    sstage_reset();
    EXPECT_EQ(playing(), 0);
    EXPECT_EQ(waiting(), 0);
  }
}

TEST_F(StageTest, KilledInstanceLeavesItsChannelAtOnce) {
  int32_t h = sstage_open_file("TONE.WAV");
  int32_t a = make(h, 3, -1);
  sstage_play_inst(a);
  ASSERT_EQ(sstage_inst(a)->playing, 1);
  int ch = sstage_inst(a)->channel;
  // The channel table records which instance holds each slot.
  EXPECT_EQ(sstage_channel_table[ch].inst, a);
  EXPECT_EQ(sstage_kill_inst(a), 1);
  // The slot is free for the next sound; a later update cannot free whoever takes the id.
  EXPECT_EQ(sstage_channel_table[ch].inst, 0);
  EXPECT_LT(loudness(render(1000), 0), 1.0);
  EXPECT_EQ(sstage_kill_inst(a), 0);
}

// SSTAGE_MAX_INSTS instances all succeed, and one more returns 0. Every instance counts as a
// reference on the shared handle, giving 63.
TEST_F(StageTest, SixtyThreeInstancesAtOnce) {
  int32_t h = sstage_open_file("SHORT.WAV");
  std::vector<int32_t> ids;
  for (int k = 0; k < SSTAGE_MAX_INSTS; k++) ids.push_back(make(h, 3, -1));
  for (int32_t id : ids) EXPECT_NE(id, 0);
  EXPECT_EQ(make(h, 3, -1), 0);
  EXPECT_EQ(sstage_handle(h)->refs, 63);
  sstage_kill_inst(ids[10]);
  int32_t again = make(h, 3, -1);
  EXPECT_EQ(again, ids[10]);  // released ids go to the tail, the only free one now
}

TEST_F(StageTest, TwoThousandFortySevenHandles) {
  wave("TINY.WAV", 22050, 1, 8, std::vector<int16_t>(16, 0));
  std::vector<int32_t> ids;
  // Handles are numbered 1 to SSTAGE_MAX_HANDLES, and one more fails with 0. A freed handle comes
  // back only after the update releases it; here it is the only free id.
  for (int k = 0; k < SSTAGE_MAX_HANDLES; k++) ids.push_back(sstage_open_file("TINY.WAV"));
  EXPECT_EQ(ids.front(), 1);
  EXPECT_EQ(ids.back(), SSTAGE_MAX_HANDLES);
  EXPECT_EQ(sstage_open_file("TINY.WAV"), 0);
  EXPECT_EQ(sstage_free_handle(ids[5]), 1);
  sstage_update_replay();
  EXPECT_EQ(sstage_open_file("TINY.WAV"), ids[5]);
}

TEST_F(StageTest, MissingAndOverlongSampleNamesAreReportedWithinTheBuffer) {
  int32_t before = sstage_error_count;
  EXPECT_EQ(sstage_open_file("NOPE.WAV"), 0);
  EXPECT_STREQ(sstage_error_text, "Failed to open sample file NOPE.WAV");
  std::string longname(400, 'x');
  EXPECT_EQ(sstage_open_file(longname.c_str()), 0);
  // A 400-character name overflows the message, which is cut to SSTAGE_ERROR_SIZE - 1 characters
  // and stays terminated.
  EXPECT_EQ(std::strlen(sstage_error_text), SSTAGE_ERROR_SIZE - 1u);
  EXPECT_EQ(sstage_make_inst(77, 0, 0, 1.0f, nullptr, 3, 0), 0);
  EXPECT_STREQ(sstage_error_text, "Attempted to create instance with non-existant Sound handle 77");
  // Each of the three failures adds one to the error count.
  EXPECT_EQ(sstage_error_count, before + 3);
  // The two failed opens gave ids 1 and 2 back to the end of the chain.
  EXPECT_EQ(sstage_open_file("TONE.WAV"), 3);
}

TEST_F(StageTest, CallRecorderNames) {
  const char *names[] = {"sstage_open_file_replay",
                         "sstage_make_inst",
                         "sstage_play_inst",
                         "sstage_update_inst",
                         "sstage_sound_attenuation_shape",
                         "sstage_update_replay",
                         "sstage_set_listener",
                         "sstage_free_handle",
                         "sstage_kill_inst"};
  // The nine call names must be in the symbol table as integers 1 to 9, in the order listed.
  for (int k = 0; k < 9; k++) {
    SCOPED_TRACE(names[k]);
    sSymbol *s = sym_lookup(&sym_table, names[k]);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->value.tag, SYM_INT);
    EXPECT_EQ(s->value.value, k + 1);
  }
}

TEST_F(StageTest, OwnerFlagsSilenceForTheRightListener) {
  int32_t h = sstage_open_file("TONE.WAV");
  const sVector pos = {0, 0, 0};
  // The listener is owner 7. OWNER_ONLY is heard only when the owner is 7, NOT_OWNER only when it
  // is not, and flags 0 always. The effect shows in eff_volume at make time.
  sstage_set_listener(7, &pos, nullptr, nullptr, nullptr, nullptr);
  struct Case {
    int32_t flags;
    uint32_t owner;
    float volume;
  } cases[] = {{SSTAGE_OWNER_ONLY, 7, 1},
               {SSTAGE_OWNER_ONLY, 8, 0},
               {SSTAGE_NOT_OWNER, 7, 0},
               {SSTAGE_NOT_OWNER, 8, 1},
               {0, 8, 1}};
  for (const Case &c : cases) {
    int32_t i = sstage_make_inst(h, c.flags, c.owner, 1.0f, &pos, 3, 0);
    ASSERT_NE(i, 0);
    EXPECT_EQ(sstage_inst(i)->eff_volume, c.volume) << c.flags << " " << c.owner;
    sstage_kill_inst(i);
  }
}

TEST_F(StageTest, NothingWorksBeforeTheStageIsReady) {
  // After shutdown, opening and making return 0, there is no device pointer, and update returns
  // quietly. TearDown then calls shutdown on a stage that is already down.
  sstage_shutdown();
  EXPECT_EQ(sstage_open_file("TONE.WAV"), 0);
  EXPECT_EQ(sstage_make_inst(1, 0, 0, 1.0f, nullptr, 3, 0), 0);
  EXPECT_EQ(sstage_get_direct_sound(), nullptr);
  sstage_update_replay();
}

}  // namespace
