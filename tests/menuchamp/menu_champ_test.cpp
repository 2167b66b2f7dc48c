// End to end, headless, in the race harness: a championship round played through the menus. Keys
// choose a championship (bronze, the first tank); the grid opens on a new championship; the
// autopilot drives player 1's three laps on england; the result pages follow (the initials first
// when the race set a best time), then the podium on the grid, whose marker moves on to the next
// round.
#include <gtest/gtest.h>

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

TEST(MenuChampionship, RoundDrivenFromTheGridToThePodium) {
  sHarnessConfig config;
  config.draw = false;
  harness_start(config);
  demo_mode = 0;
  tv_camera_mode = 0;
  enter_front_end();
  ASSERT_EQ(frame_hook, fe_tick);
  ASSERT_EQ(fe_screen, 0);
  menu_press(KEY_VK_RIGHT, 4);
  menu_press(KEY_VK_RETURN);  // championship
  menu_press(KEY_VK_RETURN);  // bronze
  menu_press(KEY_VK_RETURN);  // the first tank: the grid, a new championship
  ASSERT_EQ(gui_screens[fe_screen].kind, 4u);
  const int grid = fe_screen;
  harness_run_until([] { return fe_state == FE_STATE_MENU; }, 200);  // the marker arrives
  EXPECT_EQ(championship_race_count, 0);
  EXPECT_EQ(fe_selection, 0);
  harness_key(KEY_VK_RETURN, true);
  harness_run_until([] { return level_loaded == 1; }, 10);
  harness_key(KEY_VK_RETURN, false);
  ASSERT_EQ(level_loaded, 1);
  EXPECT_EQ(game_mode, GAME_MODE_CHAMPIONSHIP);
  EXPECT_STREQ(loaded_course_name, "england");
  EXPECT_STREQ(tank_file_p1, "tank1.dat");

  harness_autopilot(true);
  const int driven = harness_run_until([] { return level_loaded && !race_running; }, MAX_RACE_FRAMES);
  harness_autopilot(false);
  ASSERT_LT(driven, MAX_RACE_FRAMES) << "the race did not end";
  harness_run_until([] { return level_loaded == 0; }, 2000);
  ASSERT_EQ(level_loaded, 0);
  ASSERT_EQ(frame_hook, fe_tick);
  const sPlayerResult &me = race_results.player[0];
  for (int i = 0; i < 3; i++) EXPECT_NE(me.lap_ms[i], LAP_NOT_DONE_MS) << "lap " << i;
  EXPECT_EQ(championship_race_count, 1);
  EXPECT_EQ(int(me.points), championship_points[me.place - 1]);
  EXPECT_EQ(player_points, int(me.points));
  if (fe_state == FE_STATE_INITIALS) {
    for (char c : {'a', 'b', 'c'}) input_put_char(uint8_t(c));
    harness_run_frames(5);
    menu_press(KEY_VK_RETURN, 2);
  }
  ASSERT_EQ(fe_state, FE_STATE_RESULTS);
  ASSERT_EQ(race_results.qualified, 1) << "place " << me.place;
  for (int page = 0; page < 3 && fe_state == FE_STATE_RESULTS; page++) menu_press(KEY_VK_RETURN, 2);
  EXPECT_EQ(fe_state, FE_STATE_PODIUM);
  EXPECT_EQ(fe_screen, grid);
  harness_run_until([] { return fe_state == FE_STATE_MENU; }, 200);
  EXPECT_EQ(fe_state, FE_STATE_MENU);
  EXPECT_EQ(fe_selection, 1);  // the next round: mexico
}

}  // namespace
