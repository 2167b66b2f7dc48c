// The state machine as tables: the first screen and state of each entry case, and each state's
// step with a fake frame time.
#include "frontend/net/net.h"
#include "frontend/net/net_game.h"
#include "frontend/net/net_prefs.h"
#include "frontend/net/net_session.h"
#include "game/session.h"
#include "tests/frontend/fe_fixture.h"

namespace {

int course_screen_of(int cls) {
  // The course screens are the generic screens whose items carry race-start kind 2.
  int n = 0;
  for (int i = 0; i < gui_screen_count; i++)
    if (gui_screens[i].button_count && gui_screens[i].buttons[0].race_start == 2 && n++ == cls) return i;
  return -1;
}

}  // namespace

TEST_F(FeTest, EntryChoosesTheFirstScreen) {
  const int course_screen = course_screen_of(0);
  ASSERT_GT(course_screen, 0);
  struct Case {
    const char *name;
    std::function<void()> setup;
    uint32_t state;
    int screen;  // -1 the best-times screen, -2 the course screen, -3 the network screen
  };
  const Case cases[] = {
      {"championship race with a best time",
       [] {
         race_results.pending = 1;
         race_results.mode = GAME_MODE_CHAMPIONSHIP;
         race_results.initials_p1 = 1;
         race_results.bt_column = 2;
         race_results.vehicle_class = 1;
       },
       FE_STATE_INITIALS, -1},
      {"single race", [] { race_results.pending = 1, race_results.mode = GAME_MODE_SINGLE_RACE; },
       FE_STATE_RESULTS, -1},
      {"split race with a best time for player 2",
       [] {
         race_results.pending = 1;
         race_results.mode = GAME_MODE_SPLIT_RACE;
         race_results.initials_p2 = 1;
         race_results.bt_column = 0;
         race_results.vehicle_class = 0;
       },
       FE_STATE_INITIALS, -1},
      {"split battle", [] { race_results.pending = 1, race_results.mode = GAME_MODE_SPLIT_BATTLE; },
       FE_STATE_MENU, -2},
      {"network race left with results",
       [] { net_game_ended = 1, net_show_race_results = 1, net_race_result_count = 2; },
       FE_STATE_NET_RACE_RESULTS, -3},
      {"network battle left with results",
       [] { net_game_ended = 1, net_show_battle_results = 1, net_battle_result_count = 3; },
       FE_STATE_NET_BATTLE_RESULTS, -3},
      {"network game left without results", [] { net_game_ended = 1, net_show_race_results = 1; },
       FE_STATE_MENU, -3},
      {"settings changed after a championship",
       [] { settings_dirty = 1, game_mode = GAME_MODE_CHAMPIONSHIP; }, FE_STATE_MENU, 0},
      {"pause menu asked for a course", [] { choose_course_requested = 1; }, FE_STATE_MENU, -2},
      {"start-up", [] {}, FE_STATE_MENU, 0},
  };
  for (const Case &c : cases) {
    reset_race_state();
    net_game_ended = net_show_race_results = net_show_battle_results = 0;
    net_race_result_count = net_battle_result_count = 0;
    fe_course_screen = course_screen;
    fe_saved_selection[course_screen] = 2;
    c.setup();
    const int mode = race_results.mode;
    enter_front_end();
    const int want = c.screen == -1   ? fe_best_times_screen
                     : c.screen == -2 ? course_screen
                     : c.screen == -3 ? fe_network_screen
                                      : c.screen;
    EXPECT_EQ(fe_state, c.state) << c.name;
    EXPECT_EQ(fe_screen, want) << c.name;
    EXPECT_EQ(fe_view_x, 640 * gui_screens[want].grid_x) << c.name;
    EXPECT_EQ(fe_view_y, 416 * gui_screens[want].grid_y) << c.name;
    EXPECT_EQ(race_results.pending, 0) << c.name;
    EXPECT_EQ(net_game_ended, 0) << c.name;
    EXPECT_EQ(choose_course_requested, 0) << c.name;
    EXPECT_EQ(fe_music_choice, 2u);
    if (c.state == FE_STATE_INITIALS) {
      EXPECT_EQ(fe_bt_column, race_results.bt_column) << c.name;
      EXPECT_EQ(fe_bt_row, race_results.vehicle_class + (mode == GAME_MODE_SPLIT_RACE ? 3 : 0)) << c.name;
      EXPECT_EQ(fe_initials_pos[0], 0);
    }
    if (c.state == FE_STATE_RESULTS) {
      EXPECT_EQ(fe_result_page, 1u);
    }
    if (c.screen == -2 && c.state == FE_STATE_MENU && choose_course_requested == 0 &&
        mode != GAME_MODE_SPLIT_BATTLE) {
      EXPECT_EQ(fe_selection, 2) << c.name;
    }
  }
  // A lost championship shows the closing picture on page 5.
  reset_race_state();
  race_results.pending = 1;
  race_results.mode = GAME_MODE_CHAMPIONSHIP;
  enter_front_end();
  EXPECT_NE(fe_over_picture, nullptr);
  EXPECT_EQ(fe_over_width, 256);
}

TEST_F(FeTest, MessageTimersCountTheFrameTime) {
  // A second string after the first NUL is the second line.
  fe_set_message("A\0B");
  EXPECT_STREQ(fe_message_line1, "A");
  EXPECT_STREQ(fe_message_line2, "B");
  fe_message_ms = 3000;
  fe_state = FE_STATE_MESSAGE;
  for (int i = 0; i < 149; i++) pass();
  EXPECT_EQ(fe_state, FE_STATE_MESSAGE);
  pass();
  EXPECT_EQ(fe_state, FE_STATE_MENU);
  EXPECT_EQ(fe_message_line2[0], 0);
  // Frames, not milliseconds.
  fe_state = FE_STATE_MESSAGE_ACTION;
  fe_pending_action = 0;
  fe_message_frames = 3;
  pass(100);
  pass(100);
  EXPECT_EQ(fe_state, FE_STATE_MESSAGE_ACTION);
  pass(100);
  EXPECT_EQ(fe_state, FE_STATE_MENU);
  // The chain: its own message for its time, then the session-search message for 3 frames.
  fe_state = FE_STATE_MESSAGE_CHAIN;
  fe_message_ms = 1000;
  fe_pending_action = 10;
  for (int i = 0; i < 50; i++) pass();
  EXPECT_EQ(fe_state, FE_STATE_MESSAGE_ACTION);
  EXPECT_STREQ(fe_message_line1, gui_text(144));
  EXPECT_EQ(fe_message_frames, 3);
  for (int i = 0; i < 3; i++) pass();
  EXPECT_EQ(fe_state, FE_STATE_MENU);
  EXPECT_EQ(fe_session_choice, -1);
}

TEST_F(FeTest, MessageLines) {
  char text[80] = {};
  std::memcpy(text, "FIRST\0SECOND", 13);
  fe_set_message(text);
  EXPECT_STREQ(fe_message_line1, "FIRST");
  EXPECT_STREQ(fe_message_line2, "SECOND");
  char full[80];
  std::memset(full, 'x', 79);
  full[79] = 0;
  fe_set_message(full);
  EXPECT_EQ(std::strlen(fe_message_line1), 79u);
  EXPECT_EQ(fe_message_line2[0], 0);
}

TEST_F(FeTest, FadesRunOnTheFrameTime) {
  fe_state = FE_STATE_FADE_IN;
  fe_fade = 0;
  for (int i = 0; i < 12; i++) pass();
  EXPECT_EQ(fe_state, FE_STATE_FADE_IN);
  EXPECT_EQ(fe_fade, 240);
  pass();
  EXPECT_EQ(fe_state, FE_STATE_MENU);
  EXPECT_EQ(fe_fade, 256);
  fe_state = FE_STATE_FADE_OUT;
  fe_bt_next_column = 2;
  fe_bt_next_row = 1;
  for (int i = 0; i < 12; i++) pass();
  EXPECT_EQ(fe_state, FE_STATE_FADE_OUT);
  pass();
  EXPECT_EQ(fe_state, FE_STATE_FADE_IN);
  EXPECT_EQ(fe_fade, 0);
  EXPECT_EQ(fe_bt_column, 2);
  EXPECT_EQ(fe_bt_row, 1);
}

// A move one cell to the right: 436 per ms, 638 pixels after 375 ms, the goal clamped and the
// screen entered in the frame that passes 375.78 ms.
TEST_F(FeTest, ScrollArrivesPast375Milliseconds) {
  int right = -1;
  for (int i = 0; i < gui_screen_count; i++)
    if (gui_screens[i].grid_x == 1 && gui_screens[i].grid_y == 0) right = i;
  ASSERT_GT(right, 0);
  fe_goto_screen(right, 1);
  EXPECT_EQ(fe_state, FE_STATE_SCROLL);
  EXPECT_EQ(fe_screen, 0);
  for (int i = 0; i < 375; i++) {
    game_frame_ms = 1;
    fe_tick();
  }
  EXPECT_EQ(fe_view_x, 638);
  EXPECT_EQ(fe_state, FE_STATE_SCROLL);
  game_frame_ms = 1;
  fe_tick();
  EXPECT_EQ(fe_view_x, 640);
  EXPECT_EQ(fe_view_y, 0);
  EXPECT_EQ(fe_screen, right);
  EXPECT_EQ(fe_state, FE_STATE_MENU);
  // The same screen: no move, no state change.
  fe_goto_screen(right, 1);
  EXPECT_EQ(fe_state, FE_STATE_MENU);
  EXPECT_EQ(fe_view_x, 640);
}

TEST_F(FeTest, QuitBoxOpensOnStayWhileEscapeIsHeld) {
  const int esc = row_of(7), enter = row_of(21), left = row_of(17);
  key(esc, 1);
  pass();
  EXPECT_EQ(fe_state, FE_STATE_QUIT_CONFIRM);
  EXPECT_EQ(fe_quit_choice, 1u);
  pass();
  pass();
  key(esc, 0);
  pass();
  EXPECT_EQ(fe_state, FE_STATE_QUIT_CONFIRM);
  key(enter, 1);
  pass();
  EXPECT_EQ(fe_state, FE_STATE_MENU);
  EXPECT_EQ(quit_flag, 0);
  key(enter, 0);
  pass();
  key(esc, 1);
  pass();
  key(esc, 0);
  key(left, 1);
  pass();
  EXPECT_EQ(fe_quit_choice, 0u);
  key(left, 0);
  key(enter, 1);
  pass();
  EXPECT_EQ(quit_flag, 1);
}

TEST_F(FeTest, PendingActions) {
  // The load case expects no settings file; the save case cannot write one (no start-up ran).
  ASSERT_FALSE(use_own_settings_folder().empty());
  settings_writable = 0;
  struct Case {
    uint32_t action;
    std::function<void()> check;
  };
  const Case cases[] = {
      {0, [] { EXPECT_EQ(fe_state, FE_STATE_MENU); }},
      {4, [] { EXPECT_EQ(quit_flag, 1); }},
      {5, [] { EXPECT_EQ(fe_state, FE_STATE_MENU); }},
      {6,
       [] {
         EXPECT_EQ(fe_state, FE_STATE_MESSAGE_ACTION);
         EXPECT_EQ(fe_message_frames, 2);
         EXPECT_EQ(fe_pending_action, 0u);
         EXPECT_EQ(music_track, int(fe_music_choice));
       }},
      {23,
       [] {
         EXPECT_EQ(fe_state, FE_STATE_MENU);
         EXPECT_EQ(fe_screen, 0);
         EXPECT_EQ(fe_view_x, 0);
       }},
      {1,
       [] {
         // No settings file in the sample: the failure message for 3000 ms.
         EXPECT_EQ(fe_state, FE_STATE_MESSAGE);
         EXPECT_STREQ(fe_message_line1, gui_text(101));
         EXPECT_EQ(fe_message_ms, 3000);
       }},
      {2,
       [] {
         EXPECT_EQ(fe_state, FE_STATE_MESSAGE_ACTION);
         EXPECT_EQ(fe_pending_action, 22u);
         EXPECT_STREQ(fe_message_line1, gui_text(22));
       }},
      {99, [] { EXPECT_EQ(fe_state, FE_STATE_MESSAGE_ACTION); }},
      {3,
       [] {
         // Back from screen 3 to its back link.
         EXPECT_EQ(fe_state, FE_STATE_SCROLL);
         EXPECT_EQ(fe_target_screen, gui_screens[3].back);
       }},
      {22,
       [] {
         // The save fails: its message for 3000 ms, and the settings stay to be saved.
         EXPECT_EQ(fe_state, FE_STATE_MESSAGE);
         EXPECT_STREQ(fe_message_line1, gui_text(20));
         EXPECT_EQ(fe_message_ms, 3000);
       }},
  };
  for (const Case &c : cases) {
    quit_flag = 0;
    fe_screen = 3;
    fe_view_x = 640;
    fe_state = FE_STATE_MESSAGE_ACTION;
    fe_pending_action = c.action;
    fe_message_frames = 1;
    pass();
    c.check();
  }
}

TEST_F(FeTest, PickScreenStartsTheRace500msAfterBothPicked) {
  int pick = -1;
  for (int i = 0; i < gui_screen_count; i++)
    if (gui_screens[i].two_player) pick = i;
  ASSERT_GT(pick, 0);
  fe_screen = pick;
  fe_view_at(pick);
  const int enter = row_of(21), right = row_of(18);
  tap(enter);  // player 1 picks tank 1
  EXPECT_EQ(fe_picked_1, 1u);
  EXPECT_EQ(tank_number_p1, 1);
  tap(right);  // now the menu keys move player 2
  EXPECT_EQ(fe_pick_2, 1);
  EXPECT_EQ(fe_pick_1, 0);
  tap(enter);
  EXPECT_EQ(fe_picked_2, 1u);
  EXPECT_EQ(tank_number_p2, 2);
  EXPECT_STREQ(tank_file_p2, "tank2.dat");
  EXPECT_EQ(race_start_pending, 0);
  EXPECT_EQ(fe_pick_start_ms, 20);  // the release frame after the pick
  for (int i = 0; i < 23; i++) pass();
  EXPECT_EQ(race_start_pending, 0);
  pass();
  EXPECT_EQ(race_start_pending, 1);
  EXPECT_TRUE(game_mode == GAME_MODE_SPLIT_RACE || game_mode == GAME_MODE_SPLIT_BATTLE);
}

// The quit check looks at the held pause key after the state's step, in the menu and on the
// network result pages only.
TEST_F(FeTest, QuitCheckRunsInTheMenuAndOnNetworkResultPagesOnly) {
  struct Case {
    uint32_t state;
    bool opens;
  };
  const Case cases[] = {
      {FE_STATE_MENU, true},
      {FE_STATE_NET_RACE_RESULTS, true},
      {FE_STATE_NET_BATTLE_RESULTS, true},
      {2, false},
      {FE_STATE_MESSAGE, false},
      {FE_STATE_MESSAGE_ACTION, false},
      {FE_STATE_FADE_IN, false},
      {FE_STATE_FADE_OUT, false},
      {FE_STATE_MESSAGE_CHAIN, false},
      {FE_STATE_QUIT_CONFIRM, false},
  };
  const int esc = row_of(7);
  for (const Case &c : cases) {
    reset_race_state();
    fe_view_at(0);
    fe_state = c.state;
    fe_message_ms = 3000;
    fe_message_frames = 5;
    fe_fade = 128;
    fe_quit_choice = 0;
    key(esc, 1);
    fe_tick();
    key(esc, 0);
    if (c.opens) {
      EXPECT_EQ(fe_state, FE_STATE_QUIT_CONFIRM) << c.state;
      EXPECT_EQ(fe_quit_choice, 1u) << c.state;
    } else {
      // The state's own step ran; no quit box (the box itself keeps its choice).
      EXPECT_EQ(fe_state, c.state) << c.state;
      EXPECT_EQ(fe_quit_choice, 0u) << c.state;
    }
    EXPECT_EQ(quit_flag, 0) << c.state;
    fe_tick();
  }
}

// The network result pages end on a select: back to the menus, or the program ends when a lobby
// started it. Other presses do nothing there.
TEST_F(FeTest, NetworkResultPagesEndOnSelect) {
  struct Case {
    uint32_t state;
    int lobby;
    int slot;  // the control pressed
    uint32_t after;
    int quits;
  };
  const Case cases[] = {
      {FE_STATE_NET_RACE_RESULTS, 0, 21, FE_STATE_MENU, 0},
      {FE_STATE_NET_BATTLE_RESULTS, 0, 21, FE_STATE_MENU, 0},
      {FE_STATE_NET_RACE_RESULTS, 0, 23, FE_STATE_MENU, 0},
      {FE_STATE_NET_RACE_RESULTS, 1, 21, FE_STATE_NET_RACE_RESULTS, 1},
      {FE_STATE_NET_BATTLE_RESULTS, 1, 21, FE_STATE_NET_BATTLE_RESULTS, 1},
      {FE_STATE_NET_RACE_RESULTS, 0, 18, FE_STATE_NET_RACE_RESULTS, 0},
      {FE_STATE_NET_BATTLE_RESULTS, 0, 22, FE_STATE_NET_BATTLE_RESULTS, 0},
  };
  for (const Case &c : cases) {
    reset_race_state();
    fe_view_at(0);
    fe_state = c.state;
    net_lobby_launched = c.lobby;
    key(row_of(c.slot), 1);
    fe_tick();
    key(row_of(c.slot), 0);
    EXPECT_EQ(fe_state, c.after) << c.state << " slot " << c.slot << " lobby " << c.lobby;
    EXPECT_EQ(quit_flag, c.quits) << c.state << " slot " << c.slot << " lobby " << c.lobby;
    fe_tick();
  }
  net_lobby_launched = 0;
}

// What a scroll's arrival starts depends on the screen it arrives at.
TEST_F(FeTest, ScrollArrivalByTheNewScreen) {
  struct Case {
    const char *name;
    int screen;
    uint32_t provider;  // of the chosen connection
    const char *phone;
    uint32_t state;
  };
  const int grid = screen_of_kind(4), best = screen_of_kind(1), plain = 2;
  ASSERT_GT(grid, 0);
  ASSERT_GT(best, 0);
  ASSERT_GT(fe_sessions_screen, 0);
  ASSERT_EQ(gui_screens[plain].kind, 0u);
  const Case cases[] = {
      {"championship grid", grid, NET_PROVIDER_TCPIP, "", FE_STATE_PODIUM},
      {"best times", best, NET_PROVIDER_TCPIP, "", FE_STATE_FADE_IN},
      {"sessions over TCP/IP", fe_sessions_screen, NET_PROVIDER_TCPIP, "", FE_STATE_MESSAGE_ACTION},
      {"sessions over a modem with a number", fe_sessions_screen, NET_PROVIDER_MODEM, "5550100",
       FE_STATE_MESSAGE_ACTION},
      {"sessions over a modem without a number", fe_sessions_screen, NET_PROVIDER_MODEM, "", FE_STATE_MENU},
      {"a generic screen", plain, NET_PROVIDER_TCPIP, "", FE_STATE_MENU},
  };
  for (const Case &c : cases) {
    reset_race_state();
    fe_view_at(0);
    net_connection_count = 1;
    net_connections[0].provider = c.provider;
    fe_connection = 0;
    std::snprintf(netpref_phone_number, sizeof netpref_phone_number, "%s", c.phone);
    fe_message_line1[0] = 0;
    fe_goto_screen(c.screen, 1);
    ASSERT_EQ(fe_state, FE_STATE_SCROLL) << c.name;
    for (int i = 0; i < 200 && fe_state == FE_STATE_SCROLL; i++) pass();
    EXPECT_EQ(fe_screen, c.screen) << c.name;
    EXPECT_EQ(fe_state, c.state) << c.name;
    if (c.state == FE_STATE_FADE_IN) {
      EXPECT_EQ(fe_fade, 0) << c.name;
    }
    if (c.state == FE_STATE_MESSAGE_ACTION) {
      EXPECT_STREQ(fe_message_line1, gui_text(144)) << c.name;
      EXPECT_EQ(fe_pending_action, 10u) << c.name;
      EXPECT_EQ(fe_message_frames, 3) << c.name;
    } else {
      EXPECT_EQ(fe_message_line1[0], 0) << c.name;
    }
  }
  net_connection_count = 0;
  netpref_phone_number[0] = 0;
}

// The menu's step by screen kind: the list screens show the "choose" notice every frame; a
// credits page scrolls by the frame time and goes back when its text has left.
TEST_F(FeTest, MenuStepNoticeAndCreditsByScreenKind) {
  std::string notice = gui_text(142);
  notice = notice.substr(0, sizeof fe_notice - 1);
  struct Case {
    int screen;
    bool shows;
  };
  // Paper, music (two), connection list and modem list show it; a generic screen, the screen
  // position and the language screen do not.
  const Case cases[] = {{screen_of_kind(7), true},  {screen_of_kind(8), true},  {screen_of_kind(9), true},
                        {screen_of_kind(11), true}, {screen_of_kind(17), true}, {2, false},
                        {screen_of_kind(2), false}, {fe_language_screen, false}};
  for (const Case &c : cases) {
    reset_race_state();
    const int screen = c.screen;
    ASSERT_GT(screen, 0);
    fe_screen = screen;
    fe_view_at(screen);
    fe_notice[0] = 0;
    fe_tick();
    EXPECT_EQ(fe_screen, screen) << screen;
    EXPECT_EQ(std::string(fe_notice), c.shows ? notice : std::string()) << screen;
  }
  // A list box being edited shows it on any screen.
  sample_gui g = small_gui(1);
  sample_gui_widget &w = add_widget(g, 9);
  w.source = 12, w.width = 3;
  add_item(g, 0, 0).widget = 0;
  const int credits = screen_of_kind(10);
  load_gui(g);
  reset_race_state();
  fe_widget = 0;
  fe_notice[0] = 0;
  fe_tick();
  EXPECT_EQ(fe_widget, 0);
  EXPECT_EQ(std::string(fe_notice), std::string(gui_text(142)).substr(0, sizeof fe_notice - 1));

  // Credits, on the installation's menus again.
  load_gui_file();
  ASSERT_GT(credits, 0);
  reset_race_state();
  fe_screen = credits;
  fe_view_at(credits);
  fe_credits_y = 1000;
  fe_credits_done = 0;
  pass(20);
  pass(30);
  EXPECT_EQ(fe_credits_y, 950);
  EXPECT_EQ(fe_state, FE_STATE_MENU);
  EXPECT_EQ(fe_credits_done, 0u) << "the text is still on the screen";
  // Once the drawing finds every line above the top, the screen goes back.
  fe_credits_y = -16 * 20000;
  pass();
  EXPECT_EQ(fe_credits_done, 1u);
  EXPECT_EQ(fe_state, FE_STATE_SCROLL);
  EXPECT_EQ(fe_target_screen, gui_screens[credits].back);
}

// A screen whose first widget is a calibration slider cannot be stayed on without its joystick:
// device 0 when it is ready; device 1 is never allowed from the menus.
TEST_F(FeTest, CalibrationScreenNeedsItsJoystick) {
  struct Case {
    int device, ready;
    bool stays;
  };
  const Case cases[] = {{0, 1, true}, {0, 0, false}, {1, 1, false}, {1, 0, false}};
  sample_gui g = small_gui(2);
  sample_gui_widget &w = add_widget(g, 1);
  w.calibration = 1, w.min = 0, w.max = 100, w.width = 1;
  add_item(g, 0, 0).widget = 0;
  for (const Case &c : cases) {
    w.setting = c.device;
    load_gui(g);
    reset_race_state();
    fe_screen = 1;
    fe_view_at(1);
    controls_config.joystick_ready[0] = controls_config.joystick_ready[1] = 0;
    controls_config.joystick_ready[c.device] = c.ready;
    fe_tick();
    if (c.stays) {
      EXPECT_EQ(fe_state, FE_STATE_MENU) << c.device << " " << c.ready;
    } else {
      EXPECT_EQ(fe_state, FE_STATE_SCROLL) << c.device << " " << c.ready;
      EXPECT_EQ(fe_target_screen, 0) << c.device << " " << c.ready;
    }
  }
  controls_config.joystick_ready[0] = controls_config.joystick_ready[1] = 0;
}

// The host's wait after a network start: the race starts once every player has acknowledged its
// start position, or when the wait reaches 8000 ms.
TEST_F(FeTest, NetworkStartWaitsForTheAcknowledgements) {
  struct Case {
    const char *name;
    int acked0, acked1;
    int waited_ms;
    int ticks_to_start;  // passes of 20 ms until race_start_pending
  };
  const Case cases[] = {
      {"both acknowledged", 1, 1, 0, 1},
      {"one missing, fresh wait", 1, 0, 0, 400},
      {"one missing, 7960 ms waited", 0, 1, 7960, 2},
      {"one missing, 7980 ms waited", 1, 0, 7980, 1},
  };
  for (const Case &c : cases) {
    reset_race_state();
    net_player_count = 2;
    net_start_acked[0] = c.acked0;
    net_start_acked[1] = c.acked1;
    // No resend falls due within the test (resends are the network's own concern).
    net_start_resend_ms[0] = net_start_resend_ms[1] = -1000000;
    net_start_wait_ms = c.waited_ms;
    fe_state = FE_STATE_NET_START;
    int ticks = 0;
    while (!race_start_pending && ticks < 1000) {
      pass();
      ticks++;
    }
    EXPECT_EQ(ticks, c.ticks_to_start) << c.name;
    EXPECT_EQ(fe_state, FE_STATE_NET_START) << c.name;
  }
  net_player_count = 0;
  net_start_acked[0] = net_start_acked[1] = 0;
  net_start_resend_ms[0] = net_start_resend_ms[1] = 0;
  net_start_wait_ms = 0;
}

// A game started by a lobby opens on the lobby: the host's screen for the host, the players'
// lobby while the host has not fixed the race; the lobby's receive hooks are installed.
TEST_F(FeTest, LobbyLaunchOpensOnTheLobby) {
  struct Case {
    int host;
    int screen;
    net_handler_fn to_server;
  };
  ASSERT_GT(fe_lobby_host_screen, 0);
  ASSERT_GT(fe_lobby_screen, 0);
  const Case cases[] = {{1, fe_lobby_host_screen, fe_lobby_host_receive}, {0, fe_lobby_screen, nullptr}};
  for (const Case &c : cases) {
    reset_race_state();
    net_clear_handlers();
    net_lobby_launched = 1;
    net_is_host = c.host;
    enter_front_end();
    EXPECT_EQ(fe_state, FE_STATE_MENU) << c.host;
    EXPECT_EQ(fe_screen, c.screen) << c.host;
    EXPECT_EQ(fe_view_x, 640 * gui_screens[c.screen].grid_x) << c.host;
    EXPECT_EQ(fe_view_y, 416 * gui_screens[c.screen].grid_y) << c.host;
    EXPECT_EQ(net_peer_handler, fe_lobby_peer_receive) << c.host;
    EXPECT_EQ(net_from_server_handler, fe_lobby_client_receive) << c.host;
    EXPECT_EQ(net_to_server_handler, c.to_server) << c.host;
  }
  net_clear_handlers();
  net_lobby_launched = 0;
  net_is_host = 0;
}

// A screen change prepares its target: the selection it arrives with (the first item on a reset,
// else the one last held there), a new championship on the grid, the credits from the bottom,
// the connection list enumerated again, the session list emptied, the chat line cleared.
TEST_F(FeTest, ScreenChangePreparesTheTarget) {
  const int grid = screen_of_kind(4), credits = screen_of_kind(10), connections = screen_of_kind(11);
  ASSERT_GT(grid, 0);
  ASSERT_GT(credits, 0);
  ASSERT_GT(connections, 0);
  ASSERT_GT(fe_sessions_screen, 0);
  ASSERT_GT(fe_host_room_screen, 0);
  ASSERT_GE(gui_screens[3].button_count, 2u);
  struct Case {
    const char *name;
    int screen, reset;
    std::function<void()> setup, check;
  };
  const Case cases[] = {
      {"reset: the first item", 3, 1, [] { fe_saved_selection[3] = 1; },
       [] { EXPECT_EQ(fe_target_selection, 0); }},
      {"back: the item last held", 3, 0, [] { fe_saved_selection[3] = 1; },
       [] { EXPECT_EQ(fe_target_selection, 1); }},
      {"a new championship", grid, 1,
       [] {
         championship_race_count = 2, player_points = 9, win_streak = 2;
         car_points[1][1] = 5;
       },
       [] {
         EXPECT_EQ(fe_target_selection, -1);
         EXPECT_EQ(championship_race_count, 0);
         EXPECT_EQ(player_points, 0);
         EXPECT_EQ(win_streak, 0);
         EXPECT_EQ(car_points[1][1], 0);
       }},
      {"back to the grid of a running championship", grid, 0,
       [] { championship_race_count = 2, player_points = 9; },
       [] {
         EXPECT_EQ(fe_target_selection, 1);
         EXPECT_EQ(championship_race_count, 2);
         EXPECT_EQ(player_points, 9);
       }},
      {"the credits page", credits, 1, [] { fe_credits_y = 5, fe_credits_done = 1; },
       [] {
         EXPECT_EQ(fe_credits_y, 3328);
         EXPECT_EQ(fe_credits_done, 0u);
       }},
      {"the connection list", connections, 1, [] { fe_connection = 5, net_connection_count = 0; },
       [] {
         EXPECT_GE(net_connection_count, 1);
         EXPECT_EQ(fe_connection, 0);
       }},
      {"the session search", fe_sessions_screen, 1, [] { net_session_count = 3; },
       [] { EXPECT_EQ(net_session_count, 0); }},
      {"the host's room", fe_host_room_screen, 1, [] { std::strcpy(fe_chat_line, "half typed"); },
       [] { EXPECT_EQ(fe_chat_line[0], 0); }},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    reset_race_state();
    fe_view_at(0);
    c.setup();
    fe_goto_screen(c.screen, c.reset);
    EXPECT_EQ(fe_state, FE_STATE_SCROLL);
    EXPECT_EQ(fe_target_screen, c.screen);
    c.check();
  }
  net_connection_count = net_session_count = 0;
  fe_connection = 0;
  championship_race_count = player_points = win_streak = 0;
  std::memset(fe_saved_selection, 0, sizeof fe_saved_selection);
}
