// The race frame on england: the pause key, the fades, the end of a race and the idle demo.
#include <gtest/gtest.h>

#include <string>

#include "core/clock.h"
#include "core/controls.h"
#include "core/sound.h"
#include "game/camera.h"
#include "game/level.h"
#include "game/mainloop.h"
#include "game/options.h"
#include "game/race.h"
#include "game/session.h"
#include "graphics/render.h"
#include "tests/support/race_harness.h"

namespace {

class RaceFrameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    sHarnessConfig config;
    config.draw = false;
    harness_start(config);
    race_results.mode = -1;
    demo_mode = 0;
    tv_camera_mode = 0;
    harness_start_race("england", GAME_MODE_CHAMPIONSHIP, 0, 1);
  }
  void TearDown() override {
    release_all();
    if (level_loaded) leave_race();
  }
  // Player 1's action key down or up: the pass that pumps the messages takes it in, the race
  // frame of the next pass sees it.
  void key(int action, bool down) {
    harness_key(controls_keys[action], down);
    harness_run_frames(2);
  }
  void release_all() {
    for (int a : {5, 12, 16}) harness_key(controls_keys[a], false);
    harness_run_frames(2);
  }
  void finish_fade_in() {
    harness_run_until([] { return fade_in_time == 0; }, 200);
  }
};

TEST_F(RaceFrameTest, PauseDuringTheFadeInDoesNothing) {
  ASSERT_GT(fade_in_time, 0);
  key(16, true);
  EXPECT_EQ(race_paused, 0);
  key(16, false);
}

TEST_F(RaceFrameTest, APauseKeyHeldDownPausesOnceAndAgainResumes) {
  finish_fade_in();
  sound_volumes()->effects = 0x8000;
  key(16, true);
  EXPECT_EQ(race_paused, 1);
  EXPECT_EQ(sound_volumes()->effects, 0);
  harness_run_frames(10);
  EXPECT_EQ(race_paused, 1);
  key(16, false);
  key(16, true);
  EXPECT_EQ(race_paused, 0);
  EXPECT_EQ(sound_volumes()->effects, 0x8000);
}

TEST_F(RaceFrameTest, SkippingTheEndWorksOnlyAfterTwoSeconds) {
  finish_fade_in();
  race_running = 0;
  harness_run_frames(50);  // one second
  key(12, true);
  EXPECT_EQ(level_loaded, 1);
  key(12, false);
  race_over_time = 2400;
  harness_run_frames(2);
  key(12, true);
  EXPECT_EQ(level_loaded, 0);  // race_end left for the menus
  EXPECT_EQ(race_results.mode, GAME_MODE_CHAMPIONSHIP);
  EXPECT_EQ(race_results.course, 0);
}

TEST_F(RaceFrameTest, TheFadeOutTakesTheLastTwoSecondsOfTheEnd) {
  finish_fade_in();
  race_running = 0;
  race_over_time = RACE_END_MS - RACE_FADE_OUT_MS - 200;
  harness_run_until([] { return fade_out_time != 0; }, 1000);
  EXPECT_GE(race_over_time, RACE_END_MS - RACE_FADE_OUT_MS - 20);
  EXPECT_LE(race_over_time, RACE_END_MS - RACE_FADE_OUT_MS + 20);
  key(16, true);  // no pause during the fade-out
  EXPECT_EQ(race_paused, 0);
  harness_run_frames(50);
  EXPECT_TRUE(screen_tint[0].on);
  EXPECT_GT(screen_tint[0].alpha, 100);
}

TEST_F(RaceFrameTest, IdleRacesTurnIntoTheDemoCycle) {
  finish_fade_in();
  idle_time = RACE_IDLE_DEMO_MS - 100;
  demo_course_counter = 0;
  harness_run_frames(10);
  EXPECT_EQ(demo_mode, 1);
  EXPECT_STREQ(loaded_course_name, "england");
  EXPECT_EQ(game_mode, GAME_MODE_SINGLE_RACE);
  // The end of a demo race loads the next course: mexico, then swamp, then england.
  for (const char *next : {"mexico", "swamp", "england"}) {
    race_running = 0;
    race_over_time = RACE_END_DEMO_MS - 100;
    harness_run_until([&] { return std::string(loaded_course_name) == next; }, 40);
    EXPECT_STREQ(loaded_course_name, next);
    EXPECT_EQ(level_loaded, 1);
  }
  // The pause key leaves the demo.
  key(16, true);
  EXPECT_EQ(level_loaded, 0);
  EXPECT_EQ(demo_mode, 0);
}

TEST_F(RaceFrameTest, TheViewAfterDeathStartsAfreshWithTheCourse) {
  finish_fade_in();
  tv_after_death = 1;
  harness_run_until([] { return tv_view_camera != 0; }, 400);
  ASSERT_TRUE(object_is_a(tv_view_camera, trackcam_class));  // the course's cameras cover the tanks
  harness_run_frames(20);
  // A restart: the new course's clock starts again, and none of the old course's ids stay.
  restart_requested = 1;
  harness_run_frames(1);
  ASSERT_EQ(restart_requested, 0);
  EXPECT_EQ(tv_view_camera, 0u);
  EXPECT_EQ(tv_view_tank, 0u);
  EXPECT_EQ(tv_candidate_tank, 0u);
  tv_after_death = 1;
  harness_run_until([] { return tv_view_camera != 0; }, 400);
  EXPECT_TRUE(object_is_a(tv_view_camera, trackcam_class));
  EXPECT_LE(tv_view_switch_time, clock_total_ms);
  EXPECT_LT(clock_total_ms, 4000);  // chosen once the new clock passed 3 s, not 3 s after the old
}

}  // namespace
