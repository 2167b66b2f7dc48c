// Item activation: every action code, every race-start kind, widget activation, links, courses
// and classes, and going back.
#include "core/feedback.h"
#include "frontend/net/net.h"
#include "frontend/net/net_session.h"
#include "game/session.h"
#include "tests/frontend/fe_fixture.h"

// For each code, the loop below restores the same starting state, calls fe_do_action and then runs
// the case's check, so no case can pass on another's leftovers.
TEST_F(FeTest, ActionCodes) {
  struct Case {
    uint32_t action;
    std::function<void()> check;
  };
  // The codes without an effect leave the screen, the mode and the program as they were.
  const auto nothing = [] {
    EXPECT_EQ(fe_state, FE_STATE_MENU);
    EXPECT_EQ(fe_screen, 2);
    EXPECT_EQ(game_mode, GAME_MODE_SINGLE_RACE);
    EXPECT_EQ(quit_flag, 0);
    EXPECT_EQ(fe_pending_action, 0u);
    EXPECT_EQ(net_dedicated, 0);
    EXPECT_EQ(net_in_session, 0);
    EXPECT_STREQ(fe_message_line1, "");
  };
  // Builds a check for codes that raise a message with a pending action: the state, the first
  // line's text for the given text number, the pending code and the frame count must all match.
  auto message = [](int text, uint32_t pending, int frames) {
    return [=] {
      EXPECT_EQ(fe_state, FE_STATE_MESSAGE_ACTION);
      EXPECT_STREQ(fe_message_line1, gui_text(text));
      EXPECT_EQ(fe_pending_action, pending);
      EXPECT_EQ(fe_message_frames, frames);
    };
  };
  // Codes 0, 5, 6, 10, 21, 23, 24 and 26 are checked against nothing.
  const Case cases[] = {
      {0, nothing},
      {1, message(23, 1, 2)},
      {2, message(205, 2, 2)},
      {3, [] { EXPECT_EQ(fe_state, FE_STATE_SCROLL); }},
      {4, message(24, 4, 2)},
      {7,
       [] {
         // The movie cannot be opened: its end hook runs at once and brings the menus back.
         EXPECT_EQ(game_mode, GAME_MODE_SPLIT_BATTLE);
         EXPECT_EQ(fe_gold_credits, 0u);
         // frame_hook equal to fe_tick shows that the menus' tick is in place again after the
         // failed movie.
         EXPECT_EQ(frame_hook, fe_tick);
         EXPECT_EQ(fe_state, FE_STATE_MENU);
       }},
      {9,
       [] {
         // Action 9 sets the credits flag and starts the end credits at y 4096 with a non-empty
         // text buffer.
         EXPECT_EQ(fe_gold_credits, 1u);
         EXPECT_EQ(fe_state, FE_STATE_END_CREDITS);
         EXPECT_EQ(fe_credits_y, 4096);
         EXPECT_NE(fe_end_credits_text[0], 0);
       }},
      {11, [] { EXPECT_EQ(net_dedicated, 1); }},
      {12, [] { EXPECT_EQ(net_dedicated, 0); }},
      {13, [] { EXPECT_EQ(game_mode, GAME_MODE_NET_BATTLE); }},
      {14, [] { EXPECT_EQ(game_mode, GAME_MODE_NET_RACE); }},
      {15,
       [] {
         // Action 15 makes this side the host and shows a timed message for 1000 ms, with
         // fe_link_cancelled set to 1.
         EXPECT_EQ(net_is_host, 1);
         EXPECT_EQ(fe_state, FE_STATE_MESSAGE);
         EXPECT_EQ(fe_message_ms, 1000);
         EXPECT_EQ(fe_link_cancelled, 1u);
       }},
      {16,
       [] {
         EXPECT_EQ(net_is_host, 0);
         // Action 16 clears the host flag and opens a message chain whose pending action is 10.
         EXPECT_EQ(fe_state, FE_STATE_MESSAGE_CHAIN);
         EXPECT_EQ(fe_pending_action, 10u);
       }},
      {17, [] { EXPECT_EQ(game_mode, GAME_MODE_SPLIT_BATTLE); }},
      {18, [] { EXPECT_EQ(game_mode, GAME_MODE_SPLIT_RACE); }},
      {19, [] { EXPECT_EQ(quit_flag, 1); }},
      {20, [] { EXPECT_EQ(fe_state, FE_STATE_SCROLL); }},
      {22, message(22, 22, 2)},
      {25, message(144, 10, 3)},
      {5, nothing},
      {21, nothing},
      {26, nothing},
      {8,
       [] {
         // Action 8 expects exactly the same outcome as action 7.
         EXPECT_EQ(game_mode, GAME_MODE_SPLIT_BATTLE);
         EXPECT_EQ(fe_gold_credits, 0u);
         EXPECT_EQ(frame_hook, fe_tick);
         EXPECT_EQ(fe_state, FE_STATE_MENU);
       }},
      {6, nothing},
      {10, nothing},
      {23, nothing},
      {24, nothing},
  };
  for (const Case &c : cases) {
    reset_race_state();
    fe_screen = 2;  // the single-race class screen: back leads to the main menu
    fe_view_at(2);
    // The globals the checks read are set to known values before every call.
    fe_gold_credits = 0;
    net_dedicated = 0;
    fe_session_choice = -1;
    fe_pending_action = 0;
    fe_message_line1[0] = 0;
    fe_do_action(c.action);
    // Because it is declared after the call, the trace labels failures inside the check only, not
    // any raised during fe_do_action.
    SCOPED_TRACE(c.action);
    c.check();
  }
  // Outside the table: with a lobby launch, action 20 quits instead of scrolling as in case 20.
  net_lobby_launched = 1;
  fe_do_action(20);
  EXPECT_EQ(quit_flag, 1);
  net_lobby_launched = 0;
}

// From the main menu through class, tank and course to a race, as the keys do it.
TEST_F(FeTest, SingleRaceFromTheMenus) {
  const int enter = row_of(21), right = row_of(18);
  progress.courses_unlocked[0] = 1;  // england and mexico open
  tap(enter);                        // "single race"
  // Twenty frames let the screen change finish; the assert checks that the menu state is back
  // before the next tap.
  for (int i = 0; i < 20; i++) pass();
  ASSERT_EQ(fe_state, FE_STATE_MENU);
  const int class_screen = fe_screen;
  tap(enter);  // bronze
  for (int i = 0; i < 20; i++) pass();
  EXPECT_EQ(vehicle_class, 0);
  EXPECT_NE(fe_screen, class_screen);
  tap(right);  // the second tank
  tap(enter);
  EXPECT_EQ(tank_number_p1, 2);
  EXPECT_STREQ(tank_file_p1, "tank2.dat");
  for (int i = 0; i < 20; i++) pass();
  const int course_screen = fe_screen;
  tap(right);  // mexico, beside england
  tap(enter);
  EXPECT_STREQ(course_name, "mexico");
  EXPECT_EQ(race_start_pending, 1);
  EXPECT_EQ(game_mode, GAME_MODE_SINGLE_RACE);
  // Choosing a course stores its name, queues the race in single-race mode and remembers the
  // screen the course was picked on.
  EXPECT_EQ(fe_course_screen, course_screen);
}

// Each case builds a one-item screen whose item has the given race_start kind. The mode is preset
// to net race, so kinds that leave the mode alone show as net race with no pending start.
TEST_F(FeTest, RaceStartKinds) {
  struct Case {
    uint32_t kind;
    int mode, pending;
    uint32_t state;
  };
  const Case cases[] = {
      {0, GAME_MODE_NET_RACE, 0, FE_STATE_MENU},     {1, GAME_MODE_CHAMPIONSHIP, 1, FE_STATE_MENU},
      {2, GAME_MODE_SINGLE_RACE, 1, FE_STATE_MENU},  {3, GAME_MODE_SPLIT_BATTLE, 1, FE_STATE_MENU},
      {4, GAME_MODE_SPLIT_RACE, 1, FE_STATE_MENU},   {5, GAME_MODE_NET_RACE, 0, FE_STATE_MENU},
      {9, GAME_MODE_NET_RACE, 0, FE_STATE_NET_START}};
  for (const Case &c : cases) {
    sample_gui g = small_gui(1);
    add_item(g, 0, 0).race_start = c.kind;
    load_gui(g);
    game_mode = GAME_MODE_NET_RACE;
    race_start_pending = 0;
    fe_state = FE_STATE_MENU;
    fe_screen = 0;
    fe_selection = 0;
    fe_activate_item(&gui_screens[0], 0);
    EXPECT_EQ(game_mode, c.mode) << c.kind;
    EXPECT_EQ(race_start_pending, c.pending) << c.kind;
    EXPECT_EQ(fe_state, c.state) << c.kind;
  }
}

// One item carries a course, class, tank, race start and link to screen 0, and activating it
// applies them all: tank 7 picks tank7.dat, course screen 1 is remembered, the view scrolls to 0
// and a race is queued.
TEST_F(FeTest, ActivationOrderCourseClassLinkAndStart) {
  sample_gui g = small_gui(2);
  sample_gui_button &b = add_item(g, 0, 0);
  b.kind = 1, b.link = 0, b.course = "swamp", b.vehicle_class = 1, b.race_start = 2, b.tank = 7;
  load_gui(g);
  fe_screen = 1;
  fe_selection = 0;
  fe_view_at(1);
  fe_activate_item(&gui_screens[1], 0);
  EXPECT_STREQ(course_name, "swamp");
  EXPECT_EQ(vehicle_class, 1);
  EXPECT_EQ(tank_number_p1, 7);
  EXPECT_STREQ(tank_file_p1, "tank7.dat");
  EXPECT_EQ(fe_course_screen, 1);
  EXPECT_EQ(fe_state, FE_STATE_SCROLL);
  EXPECT_EQ(fe_target_screen, 0);
  EXPECT_EQ(race_start_pending, 1);
}

// A linking item with action 14 sets net race mode but opens a confirm prompt with choice 1,
// action 0 and text 167 rather than scrolling.
TEST_F(FeTest, GameModeLinksAskTheNetworkQuestion) {
  sample_gui g = small_gui(2);
  sample_gui_button &b = add_item(g, 0, 0);
  b.kind = 1, b.link = 0, b.action = 14;
  load_gui(g);
  fe_screen = 1;
  fe_selection = 0;
  fe_activate_item(&gui_screens[1], 0);
  EXPECT_EQ(game_mode, GAME_MODE_NET_RACE);
  EXPECT_EQ(fe_state, FE_STATE_CONFIRM);
  EXPECT_EQ(fe_confirm_choice, 1u);
  EXPECT_EQ(fe_confirm_action, 0u);
  EXPECT_STREQ(fe_confirm_text, gui_text(167));
}

TEST_F(FeTest, GoingBack) {
  // Screen 0 and the language screen do not go back; another screen scrolls to its back link.
  fe_screen = 0;
  fe_back();
  EXPECT_EQ(fe_state, FE_STATE_MENU);
  fe_screen = fe_language_screen;
  fe_view_at(fe_screen);
  fe_back();
  EXPECT_EQ(fe_state, FE_STATE_MENU);
  fe_screen = 2;
  fe_view_at(2);
  // A widget in use is dropped to -1 as the back scroll begins.
  fe_widget = 3;
  fe_back();
  EXPECT_EQ(fe_widget, -1);
  EXPECT_EQ(fe_state, FE_STATE_SCROLL);
  EXPECT_EQ(fe_target_screen, gui_screens[2].back);
  // The lobby screen closes the session; on a lobby launch it quits.
  fe_state = FE_STATE_MENU;
  // fe_state is set back to menu just before this, because the previous back left it scrolling.
  fe_screen = fe_lobby_screen;
  net_lobby_launched = 1;
  fe_back();
  EXPECT_EQ(quit_flag, 1);
  net_lobby_launched = 0;
}

TEST_F(FeTest, BackOnTheGridAsksFirst) {
  // The loop keeps the last screen whose kind is 4.
  int grid = -1;
  for (int i = 0; i < gui_screen_count; i++)
    if (gui_screens[i].kind == 4) grid = i;
  fe_screen = grid;
  fe_view_at(grid);
  // On the grid, this key asks for confirmation, with action 3, choice 0 and text 28, instead of
  // leaving.
  tap(row_of(22));
  EXPECT_EQ(fe_state, FE_STATE_CONFIRM);
  EXPECT_EQ(fe_confirm_action, 3u);
  EXPECT_EQ(fe_confirm_choice, 0u);
  EXPECT_STREQ(fe_confirm_text, gui_text(28));
}

// The list box (kind 9, source 12, width 3) is entered only with more than one session. One
// session leaves the state and widget untouched, none raises a message with pending action 10, and
// three enters widget 0.
TEST_F(FeTest, ListBoxWithOneEntryIsNotEntered) {
  sample_gui g = small_gui(1);
  sample_gui_widget &w = add_widget(g, 9);
  w.source = 12, w.width = 3;
  add_item(g, 0, 0).widget = 0;
  load_gui(g);
  fe_screen = 0;
  fe_selection = 0;
  net_session_count = 1;
  fe_activate_item(&gui_screens[0], 0);
  EXPECT_EQ(fe_widget, -1);
  EXPECT_EQ(fe_state, FE_STATE_MENU);
  net_session_count = 0;
  fe_activate_item(&gui_screens[0], 0);
  EXPECT_EQ(fe_widget, -1);
  EXPECT_EQ(fe_state, FE_STATE_MESSAGE_ACTION);
  EXPECT_EQ(fe_pending_action, 10u);
  net_session_count = 3;
  // The empty case left a message up, so the state goes back to menu before the third try.
  fe_state = FE_STATE_MENU;
  fe_activate_item(&gui_screens[0], 0);
  EXPECT_EQ(fe_widget, 0);
  net_session_count = 0;
}

// Every session a search can find is reached by moving down the session list.
TEST_F(FeTest, EverySessionFoundCanBeChosen) {
  sample_gui g = small_gui(1);
  sample_gui_widget &w = add_widget(g, 9);
  w.source = 12, w.width = 3;
  add_item(g, 0, 0).widget = 0;
  load_gui(g);
  fe_screen = 0;
  fe_selection = 0;
  // The list is filled to NET_MAX_SESSIONS with names S0, S1 and so on, and its value starts at
  // the top.
  net_session_count = NET_MAX_SESSIONS;
  for (int i = 0; i < NET_MAX_SESSIONS; i++)
    snprintf(net_sessions[i].name, sizeof net_sessions[i].name, "S%d", i);
  gui_screens[0].widgets[0].value = 0;
  fe_activate_item(&gui_screens[0], 0);
  ASSERT_EQ(fe_widget, 0);
  // Four taps more than the list holds show that the value stops at the last session rather than
  // running past it.
  for (int i = 0; i < NET_MAX_SESSIONS + 4; i++) tap(row_of(20));
  EXPECT_EQ(gui_screens[0].widgets[0].value, NET_MAX_SESSIONS - 1);
  // The text for the last row is its stored name; the literal matches only when NET_MAX_SESSIONS
  // is 32.
  EXPECT_STREQ(fe_list_item_text(12, NET_MAX_SESSIONS - 1), "S31");
  net_session_count = 0;
}

// Going back from the network screens: the network screen returns to the serial or modem screen
// the connection came through; a lobby screen closes the session and drops the receive hooks; a
// session room or lobby of a lobby-launched game ends the program.
TEST_F(FeTest, GoingBackFromTheNetworkScreens) {
  // Where names the expected outcome: a scroll to the serial or modem screen, a scroll to the
  // screen's back link, or quitting.
  enum Where { SERIAL, MODEM, BACK_LINK, QUITS };
  struct Case {
    const char *name;
    int screen;
    uint32_t provider;
    int modems, lobby;
    Where where;
  };
  ASSERT_GT(fe_network_screen, 0);
  ASSERT_GT(fe_join_room_screen, 0);
  ASSERT_GT(fe_lobby_screen, 0);
  const Case cases[] = {
      {"network screen, serial", fe_network_screen, NET_PROVIDER_SERIAL, 0, 0, SERIAL},
      {"network screen, modem, two modems", fe_network_screen, NET_PROVIDER_MODEM, 2, 0, MODEM},
      {"network screen, modem, none", fe_network_screen, NET_PROVIDER_MODEM, 0, 0, MODEM},
      {"network screen, modem, one", fe_network_screen, NET_PROVIDER_MODEM, 1, 0, BACK_LINK},
      {"network screen, TCP/IP", fe_network_screen, NET_PROVIDER_TCPIP, 0, 0, BACK_LINK},
      {"session room", fe_join_room_screen, NET_PROVIDER_TCPIP, 0, 0, BACK_LINK},
      {"session room, lobby launch", fe_join_room_screen, NET_PROVIDER_TCPIP, 0, 1, QUITS},
      {"lobby", fe_lobby_screen, NET_PROVIDER_TCPIP, 0, 0, BACK_LINK},
      {"lobby, lobby launch", fe_lobby_screen, NET_PROVIDER_TCPIP, 0, 1, QUITS},
  };
  // Any non-null handler will do, because the checks below only ask whether back cleared it.
  auto some_handler = [](int, const uint8_t *, int) {};
  for (const Case &c : cases) {
    reset_race_state();
    net_connection_count = 1;
    net_connections[0].provider = c.provider;
    fe_connection = 0;
    // The modem count decides the modem cases: with 0 or 2 modems, back goes to the modem screen;
    // with exactly 1, it follows the back link.
    net_modem_count = c.modems;
    net_lobby_launched = c.lobby;
    // All four hooks are set each time, so a case that keeps them can be told apart from one that
    // drops them.
    net_peer_handler = net_to_server_handler = net_from_server_handler = net_lost_handler = some_handler;
    fe_screen = c.screen;
    fe_view_at(c.screen);
    fe_widget = 0;
    fe_back();
    EXPECT_EQ(fe_widget, -1) << c.name;
    EXPECT_EQ(quit_flag, c.where == QUITS ? 1 : 0) << c.name;
    if (c.where == QUITS) {
      EXPECT_EQ(fe_state, FE_STATE_MENU) << c.name;
    } else {
      const int want = c.where == SERIAL  ? fe_serial_screen
                       : c.where == MODEM ? fe_modem_screen
                                          : gui_screens[c.screen].back;
      EXPECT_EQ(fe_state, FE_STATE_SCROLL) << c.name;
      EXPECT_EQ(fe_target_screen, want) << c.name;
    }
    // Leaving a session room for another screen closes the session too.
    const bool hooks_dropped =
        c.screen == fe_lobby_screen || (c.screen == fe_join_room_screen && c.where == BACK_LINK);
    EXPECT_EQ(net_peer_handler == nullptr, hooks_dropped) << c.name;
    EXPECT_EQ(net_lost_handler == nullptr, hooks_dropped) << c.name;
  }
  net_clear_handlers();
  net_connection_count = 0;
  net_modem_count = 0;
  net_lobby_launched = 0;
}
