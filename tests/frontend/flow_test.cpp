// The menus' side of whole races, driven by keys: from the first screen to a race start, and
// back from a finished race (its results as the race end leaves them) through the initials and
// result pages to the course screen; a championship round from the grid to the podium.
#include "game/session.h"
#include "tests/frontend/fe_fixture.h"

class FlowTest : public FeTest {
 protected:
  // Frames until the view has arrived and the menus take input again.
  static void settle() {
    for (int i = 0; i < 25 && fe_state != FE_STATE_MENU; i++) pass();
    pass();
  }
  static void press(int slot) {
    tap(row_of(slot));
    settle();
  }
};

TEST_F(FlowTest, SingleRaceAndBackWithInitials) {
  press(21);  // single race
  press(21);  // bronze
  press(21);  // the first tank
  EXPECT_EQ(tank_number_p1, 1);
  const int course_screen = fe_screen;
  tap(row_of(21));  // england
  EXPECT_EQ(race_start_pending, 1);
  EXPECT_EQ(game_mode, GAME_MODE_SINGLE_RACE);
  EXPECT_EQ(vehicle_class, 0);
  EXPECT_STREQ(course_name, "england");
  EXPECT_EQ(demo_mode, 0);
  // The race ran and set a best time: the race end's results and best-time marks.
  race_results.pending = 1;
  race_results.mode = GAME_MODE_SINGLE_RACE;
  race_results.vehicle_class = 0;
  race_results.course = 0;
  race_results.bt_column = 0;
  race_results.player[0] = {{25000, 25000, 25230}, 75230, 1, 1, 1, 10};
  race_results.initials_p1 = 1;
  progress.race[0][0][0] = {75230, {'-', '-', '-'}, 1};
  best_time_marks_race[0] = 1;
  enter_front_end();
  ASSERT_EQ(fe_state, FE_STATE_INITIALS);
  EXPECT_EQ(fe_screen, fe_best_times_screen);
  input_put_char('k');
  input_put_char('v');
  input_put_char('t');
  for (int i = 0; i < 3; i++) pass();
  EXPECT_STREQ(player_initials[0], "KVT");
  tap(row_of(21));
  EXPECT_EQ(fe_state, FE_STATE_RESULTS);
  EXPECT_EQ(fe_result_page, 1u);
  tap(row_of(21));
  EXPECT_EQ(fe_state, FE_STATE_MENU);
  EXPECT_EQ(fe_screen, course_screen);
}

TEST_F(FlowTest, ChampionshipRoundToThePodium) {
  press(18);  // championship (right of single race)
  press(21);
  press(21);  // bronze
  press(21);  // the first tank: on to the grid, a new championship
  const int grid = fe_screen;
  ASSERT_EQ(gui_screens[grid].kind, 4u);
  for (int i = 0; i < 200 && fe_state == FE_STATE_PODIUM; i++) pass();  // the marker arrives
  ASSERT_EQ(fe_state, FE_STATE_MENU);
  EXPECT_EQ(fe_selection, 0);
  EXPECT_EQ(championship_race_count, 0);
  tap(row_of(21));
  EXPECT_EQ(race_start_pending, 1);
  EXPECT_EQ(game_mode, GAME_MODE_CHAMPIONSHIP);
  EXPECT_STREQ(course_name, "england");
  // Second place: points, the round counted, qualified for the next.
  race_results = {};
  race_results.pending = 1;
  race_results.mode = GAME_MODE_CHAMPIONSHIP;
  race_results.player[0].place = 2;
  race_results.player[0].tank_number = 1;
  race_results.player[0].points = 6;
  race_results.bt_column = 0;
  race_results.qualified = 1;
  championship_race_count = 1;
  player_points = 6;
  player_champ_rank = 2;
  enter_front_end();
  ASSERT_EQ(fe_state, FE_STATE_RESULTS);
  for (int page = 0; page < 3; page++) tap(row_of(21));
  EXPECT_EQ(fe_state, FE_STATE_PODIUM);
  EXPECT_EQ(fe_screen, grid);
  for (int i = 0; i < 200 && fe_state == FE_STATE_PODIUM; i++) pass();
  EXPECT_EQ(fe_state, FE_STATE_MENU);
  EXPECT_EQ(fe_selection, 1);  // the next round's course
  EXPECT_TRUE(gui_screens[grid].buttons[1].enabled);
  EXPECT_FALSE(gui_screens[grid].buttons[2].enabled);
}
