// The menus' side of whole races, driven by keys: from the first screen to a race start, and
// back from a finished race (its results as the race end leaves them) through the initials and
// result pages to the course screen; a championship round from the grid to the podium; a network
// host's choice of game and its option.
#include <algorithm>
#include <string>
#include <vector>

#include "frontend/net/net.h"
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

namespace {
std::vector<std::string> flow_drawn;
void flow_record(const char *text, int, int, int) { flow_drawn.emplace_back(text); }
}  // namespace

// A network host chooses RACE or BATTLE on its screen and is asked whether a tank without a
// power-up fires shells; it stays on its screen (to choose how it plays and to start hosting),
// and the room's session line shows the answer, in the player's words: the line for a yes is the
// question's words.
TEST_F(FlowTest, HostingAsksForTheNetworkOption) {
  const struct {
    bool race, yes;
    int mode, option;
  } cases[] = {
      {true, true, GAME_MODE_NET_RACE, 0},
      {true, false, GAME_MODE_NET_RACE, 1},
      {false, true, GAME_MODE_NET_BATTLE, 0},
      {false, false, GAME_MODE_NET_BATTLE, 1},
  };
  const int network = fe_network_screen, host = fe_host_screen, room = fe_other_room_screen;
  ASSERT_GT(network, 0);
  ASSERT_GT(host, 0);
  ASSERT_GT(room, 0);
  for (const auto &c : cases) {
    SCOPED_TRACE(std::string(c.race ? "RACE" : "BATTLE") + (c.yes ? ", yes" : ", no"));
    fe_state = FE_STATE_MENU;
    fe_screen = network, fe_selection = 0;
    fe_view_at(network);
    net_option_flag = c.yes ? 1 : 0;  // the answer has to set it
    press(20);                        // down: HOST
    press(21);
    ASSERT_EQ(fe_screen, host);
    press(20);  // down: BATTLE
    if (c.race) press(18);
    ASSERT_STREQ(gui_screens[host].buttons[fe_selection].course, c.race ? "england" : "bm1");
    tap(row_of(21));
    ASSERT_EQ(fe_state, FE_STATE_CONFIRM) << "no question";
    EXPECT_STREQ(fe_confirm_text, gui_text(167));
    EXPECT_EQ(fe_confirm_choice, 1u);  // on yes
    if (!c.yes) tap(row_of(18));
    tap(row_of(21));
    settle();
    EXPECT_EQ(fe_state, FE_STATE_MENU);
    EXPECT_EQ(fe_screen, host);
    EXPECT_EQ(net_option_flag, c.option);
    EXPECT_EQ(game_mode, c.mode);
    // The room's line of the session's settings.
    fe_screen = room;
    fe_view_at(room);
    flow_drawn.clear();
    fe_text_hook = flow_record;
    fe_render();
    fe_text_hook = nullptr;
    const char *line = gui_fixed_texts[c.option ? 36 : 37];
    EXPECT_NE(std::find(flow_drawn.begin(), flow_drawn.end(), std::string(line)), flow_drawn.end())
        << "the room does not show \"" << line << "\"";
  }
  fe_state = FE_STATE_MENU;
  fe_screen = 0;
  net_option_flag = 0;
}

// The question and the room's line for a yes say the same in every language.
TEST_F(FlowTest, TheNetworkOptionsLineRepeatsTheQuestion) {
  for (int l = 1; l <= 5; l++) {
    language = l;
    load_gui_file();
    std::string asked;
    for (const char *p = gui_text(167); *p; p++)
      if (*p != '?' && *p != '\xBF') asked += *p;
    while (!asked.empty() && asked.back() == ' ') asked.pop_back();
    EXPECT_EQ(asked, gui_fixed_texts[37]) << "language " << l;
    EXPECT_STRNE(gui_fixed_texts[36], gui_fixed_texts[37]) << "language " << l;
  }
  language = 1;
  load_gui_file();
}
