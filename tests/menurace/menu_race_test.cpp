// End to end, headless, in the race harness: the game starts on its menus; keys choose a single
// race (bronze, the second tank, england); the autopilot drives player 1's three laps against the
// computer tanks until the race ends and leaves for the menus; the race set a best time, so the
// menus open on the initials, which are typed; then the result page, the course screen, and back
// through the tank and class screens to the main menu.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "core/input.h"
#include "frontend/fe.h"
#include "frontend/fe_game.h"
#include "frontend/fe_gui.h"
#include "game/level.h"
#include "game/mainloop.h"
#include "game/options.h"
#include "game/race.h"
#include "game/session.h"
#include "tests/support/menu_keys.h"
#include "tests/support/race_harness.h"

namespace {

constexpr int MAX_RACE_FRAMES = 30000;  // 10 minutes of game time

TEST(MenuRace, SingleRaceDrivenFromTheMenusBackToTheMainMenu) {
  sHarnessConfig config;
  config.draw = false;
  harness_start(config);
  demo_mode = 0;
  tv_camera_mode = 0;
  enter_front_end();
  ASSERT_EQ(frame_hook, fe_tick);
  ASSERT_EQ(fe_state, FE_STATE_MENU);
  ASSERT_EQ(fe_screen, 0);
  menu_clear_best_times(0, 0);
  results_ready = 0;

  menu_press(KEY_VK_RETURN);  // single race
  const int class_screen = fe_screen;
  menu_press(KEY_VK_RETURN);  // bronze
  const int tank_screen = fe_screen;
  menu_press(KEY_VK_RIGHT, 4);
  menu_press(KEY_VK_RETURN);  // the second tank
  EXPECT_EQ(tank_number_p1, 2);
  const int course_screen = fe_screen;
  EXPECT_NE(course_screen, tank_screen);
  harness_key(KEY_VK_RETURN, true);  // england: the race starts
  harness_run_until([] { return level_loaded == 1; }, 10);
  harness_key(KEY_VK_RETURN, false);
  ASSERT_EQ(level_loaded, 1);
  EXPECT_STREQ(loaded_course_name, "england");
  EXPECT_EQ(game_mode, GAME_MODE_SINGLE_RACE);
  EXPECT_EQ(vehicle_class, 0);
  EXPECT_STREQ(tank_file_p1, "tank2.dat");
  EXPECT_NE(frame_hook, fe_tick);

  // The autopilot drives until the player's race is over, then lets go of the keys while the
  // race end runs out into the menus.
  harness_autopilot(true);
  const int driven = harness_run_until([] { return level_loaded && !race_running; }, MAX_RACE_FRAMES);
  harness_autopilot(false);
  ASSERT_LT(driven, MAX_RACE_FRAMES) << "the race did not end";
  harness_run_until([] { return level_loaded == 0; }, 2000);
  ASSERT_EQ(level_loaded, 0);
  ASSERT_EQ(results_ready, 1);
  const sPlayerResult &me = race_results.player[0];
  for (int i = 0; i < 3; i++) EXPECT_NE(me.lap_ms[i], LAP_NOT_DONE_MS) << "lap " << i;
  EXPECT_EQ(me.race_ms, me.lap_ms[0] + me.lap_ms[1] + me.lap_ms[2]);
  EXPECT_GE(me.place, 1u);
  EXPECT_LE(me.place, 8u);
  EXPECT_EQ(me.tank_number, 2u);

  // The best time: its initials first.
  ASSERT_EQ(frame_hook, fe_tick);
  ASSERT_EQ(fe_state, FE_STATE_INITIALS);
  EXPECT_EQ(fe_screen, fe_best_times_screen);
  for (char c : {'e', 'n', 'd'}) input_put_char(uint8_t(c));
  harness_run_frames(5);
  EXPECT_STREQ(player_initials[0], "END");
  EXPECT_EQ(std::string(progress.race[0][0][0].initials, 3), "END");
  EXPECT_EQ(progress.race[0][0][0].time, me.race_ms);
  EXPECT_EQ(progress.race[0][0][0].tank_number, 2);
  // The best lap too: the fastest of the three, under the same initials.
  EXPECT_EQ(progress.lap[0][0][0].time, std::min({me.lap_ms[0], me.lap_ms[1], me.lap_ms[2]}));
  EXPECT_EQ(std::string(progress.lap[0][0][0].initials, 3), "END");
  menu_press(KEY_VK_RETURN, 2);
  EXPECT_EQ(fe_state, FE_STATE_RESULTS);
  EXPECT_EQ(fe_result_page, 1u);
  menu_press(KEY_VK_RETURN, 2);
  EXPECT_EQ(fe_state, FE_STATE_MENU);
  EXPECT_EQ(fe_screen, course_screen);

  // Back up the way the race was chosen.
  menu_press(KEY_VK_BACK);
  EXPECT_EQ(fe_screen, tank_screen);
  menu_press(KEY_VK_BACK);
  EXPECT_EQ(fe_screen, class_screen);
  menu_press(KEY_VK_BACK);
  EXPECT_EQ(fe_screen, 0);
  EXPECT_EQ(fe_state, FE_STATE_MENU);
  EXPECT_EQ(level_loaded, 0);
}

}  // namespace
