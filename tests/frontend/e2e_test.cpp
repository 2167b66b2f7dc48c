// End to end, headless, in the race harness: the game starts and opens its menus; keys choose a
// single race (bronze, the second tank, england); the course loads and races until the race end;
// the race set a best time, so the menus open on the initials, which are typed; then the result
// page and back to the course screen. A second script plays a championship round from the grid
// to the podium.
#include <gtest/gtest.h>

#include "core/controls.h"
#include "core/input.h"
#include "frontend/fe.h"
#include "frontend/fe_game.h"
#include "frontend/fe_gui.h"
#include "game/mainloop.h"
#include "tanks/tank.h"
#include "tests/support/race_harness.h"

namespace {

// A press and release of a key, then the frames a screen change takes.
void press(int vk, int frames_after = 25) {
  harness_key(vk, true);
  harness_run_frames(2);
  harness_key(vk, false);
  harness_run_frames(frames_after);
}

// Empty best-time tables for a class and course: any finished or retired race sets a record.
void clear_best_times(int cls, int course) {
  for (int k = 0; k < 6; k++) {
    progress.race[cls][course][k] = {0xFFFFFFFFu, {'-', '-', '-'}, 1};
    progress.lap[cls][course][k] = {0xFFFFFFFFu, {'-', '-', '-'}, 1};
  }
}

// Runs the loaded race into its end phase and on until the race end has left for the menus; the
// player's tank has its three laps recorded as the lap counting records them (25 s each), first.
void race_to_the_end() {
  harness_run_until([] { return fade_in_time == 0; }, 200);
  harness_run_frames(5);
  if (sTank *t = tank_data(player_tanks[0])) {
    t->laps_recorded = 3;
    for (int i = 0; i < 3; i++) t->laps[i].ms = 25000 + 10 * i;
    t->final_place = 1;  // first over the line
  }
  race_running = 0;
  race_over_time = RACE_END_MS - 200;
  harness_run_until([] { return level_loaded == 0; }, 400);
}

class FrontEndE2E : public ::testing::Test {
 protected:
  void SetUp() override {
    harness_start();
    demo_mode = 0;
    tv_camera_mode = 0;
    // A later test of the same process finds the menus where the last one left them.
    if (level_loaded)
      leave_race();
    else
      enter_front_end();
  }
  void TearDown() override {
    if (level_loaded) leave_race();
  }
};

TEST_F(FrontEndE2E, SingleRaceFromTheMenusToTheResultPage) {
  ASSERT_EQ(frame_hook, fe_tick);
  ASSERT_EQ(fe_state, FE_STATE_MENU);
  ASSERT_EQ(fe_screen, 0);
  clear_best_times(0, 0);
  press(KEY_VK_RETURN);  // single race
  press(KEY_VK_RETURN);  // bronze
  press(KEY_VK_RIGHT, 4);
  press(KEY_VK_RETURN);  // the second tank
  EXPECT_EQ(tank_number_p1, 2);
  const int course_screen = fe_screen;
  harness_key(KEY_VK_RETURN, true);  // england: the race starts
  harness_run_until([] { return level_loaded == 1; }, 10);
  harness_key(KEY_VK_RETURN, false);
  ASSERT_EQ(level_loaded, 1);
  EXPECT_STREQ(loaded_course_name, "england");
  EXPECT_EQ(game_mode, GAME_MODE_SINGLE_RACE);
  EXPECT_STREQ(tank_file_p1, "tank2.dat");
  EXPECT_NE(frame_hook, fe_tick);

  race_to_the_end();
  ASSERT_EQ(level_loaded, 0);
  ASSERT_EQ(frame_hook, fe_tick);
  ASSERT_EQ(fe_state, FE_STATE_INITIALS);
  EXPECT_EQ(fe_screen, fe_best_times_screen);
  for (char c : {'e', 'n', 'd'}) input_put_char(uint8_t(c));
  harness_run_frames(5);
  EXPECT_STREQ(player_initials[0], "END");
  EXPECT_EQ(std::string(progress.race[0][0][0].initials, 3), "END");
  press(KEY_VK_RETURN, 2);
  EXPECT_EQ(fe_state, FE_STATE_RESULTS);
  EXPECT_EQ(fe_result_page, 1u);
  press(KEY_VK_RETURN, 2);
  EXPECT_EQ(fe_state, FE_STATE_MENU);
  EXPECT_EQ(fe_screen, course_screen);
}

TEST_F(FrontEndE2E, ChampionshipRoundToThePodium) {
  ASSERT_EQ(frame_hook, fe_tick);
  press(KEY_VK_RIGHT, 4);
  press(KEY_VK_RETURN);  // championship
  press(KEY_VK_RETURN);  // bronze
  press(KEY_VK_RETURN);  // the first tank: the grid, a new championship
  ASSERT_EQ(gui_screens[fe_screen].kind, 4u);
  const int grid = fe_screen;
  harness_run_until([] { return fe_state == FE_STATE_MENU; }, 200);  // the marker arrives
  EXPECT_EQ(championship_race_count, 0);
  harness_key(KEY_VK_RETURN, true);
  harness_run_until([] { return level_loaded == 1; }, 10);
  harness_key(KEY_VK_RETURN, false);
  ASSERT_EQ(level_loaded, 1);
  EXPECT_EQ(game_mode, GAME_MODE_CHAMPIONSHIP);
  EXPECT_STREQ(loaded_course_name, "england");

  race_to_the_end();
  ASSERT_EQ(frame_hook, fe_tick);
  EXPECT_EQ(championship_race_count, 1);
  if (fe_state == FE_STATE_INITIALS) {
    for (char c : {'a', 'b', 'c'}) input_put_char(uint8_t(c));
    harness_run_frames(5);
    press(KEY_VK_RETURN, 2);
  }
  ASSERT_EQ(fe_state, FE_STATE_RESULTS);
  ASSERT_EQ(race_results.qualified, 1) << "place " << race_results.player[0].place;
  for (int page = 0; page < 3 && fe_state == FE_STATE_RESULTS; page++) press(KEY_VK_RETURN, 2);
  EXPECT_EQ(fe_state, FE_STATE_PODIUM);
  EXPECT_EQ(fe_screen, grid);
  harness_run_until([] { return fe_state == FE_STATE_MENU; }, 200);
  EXPECT_EQ(fe_state, FE_STATE_MENU);
  EXPECT_EQ(fe_selection, 1);  // the next round: mexico
}

}  // namespace
