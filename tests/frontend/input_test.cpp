// Control events and navigation: capture edges, the queue of eight, the joystick thresholds,
// nearest-item moves, best-times moves, paper and music, the idle demo cycle.
#include "core/cd.h"
#include "core/feedback.h"
#include "frontend/net/net.h"
#include "frontend/net/net_session.h"
#include "game/session.h"
#include "tests/frontend/fe_fixture.h"

namespace {

// Reads the queue as a ring of eight entries, oldest first, starting at the read index: with read
// 6 and count 3 it returns entries 6, 7 and 0.
std::vector<uint32_t> queued() {
  std::vector<uint32_t> out;
  for (int i = 0; i < fe_event_queue.count; i++)
    out.push_back(fe_event_queue.entries[(fe_event_queue.read + i) % 8].code);
  return out;
}
}  // namespace

// A held control gives one event, on the capture that first sees it down. A second capture with
// the key still down adds nothing. Only a release seen by a capture, then a new press, queues
// again.
TEST_F(FeTest, CaptureQueuesPressesNotHolds) {
  fe_reset_events();
  key(row_of(21), 1);
  fe_capture_events();
  fe_capture_events();
  EXPECT_EQ(queued(), std::vector<uint32_t>{FE_EVENT_SELECT});
  key(row_of(21), 0);
  fe_capture_events();
  key(row_of(21), 1);
  fe_capture_events();
  EXPECT_EQ(queued(), (std::vector<uint32_t>{FE_EVENT_SELECT, FE_EVENT_SELECT}));
  // Left and Up in one frame: LEFT first.
  fe_flush_events();
  // Select is released first so that this capture queues only the two new presses.
  key(row_of(21), 0);
  key(row_of(17), 1);
  key(row_of(19), 1);
  fe_capture_events();
  EXPECT_EQ(queued(), (std::vector<uint32_t>{FE_EVENT_LEFT, FE_EVENT_UP}));
}

TEST_F(FeTest, QueueHoldsEightAndTheNinthPressIsLost) {
  fe_reset_events();
  // Distinct rows for all eight controls, then six presses already queued.
  for (int s = 17; s <= 24; s++) controls_keys[s] = 0x41 + s;
  // Each pair of captures queues one SELECT: the press queues it and the release queues nothing,
  // so six pairs leave six entries.
  for (int i = 0; i < 6; i++) {
    key(row_of(21), 1);
    fe_capture_events();
    key(row_of(21), 0);
    fe_capture_events();
  }
  ASSERT_EQ(fe_event_queue.count, 6);
  key(row_of(17), 1);
  key(row_of(18), 1);
  key(row_of(19), 1);  // the ninth: lost
  // Three presses arrive with two places free. Slots 17 and 18 fill the queue to eight, with RIGHT
  // from slot 18 last, and the press on slot 19 is dropped.
  fe_capture_events();
  EXPECT_EQ(fe_event_queue.count, 8);
  EXPECT_EQ(queued().back(), FE_EVENT_RIGHT);
  fe_flush_events();
  // The dropped press still counts as held, so after the flush this capture queues nothing for
  // slot 19.
  fe_capture_events();  // still held: no event until released and pressed again
  EXPECT_EQ(fe_event_queue.count, 0);
  key(row_of(19), 0);
  fe_capture_events();
  key(row_of(19), 1);
  fe_capture_events();
  EXPECT_EQ(queued(), std::vector<uint32_t>{FE_EVENT_UP});
}

TEST_F(FeTest, JoystickAxesAndButtonsCountOnlyWhileInUse) {
  // Device 0 is ready and steers with axis 0 over the full range. Set this way, the axis counts
  // only strictly past 0x4000 either side: -0x4001 gives LEFT, -0x4000 gives nothing, and 0x4001
  // gives RIGHT.
  controls_config.joystick_ready[0] = 1;
  controls_config.steering_axis = 0;
  axis_calibration[0] = {0, -32768, 32767};
  controls_config.axis_values[0] = -0x4001;
  controls_config.use_joystick = 0;
  EXPECT_FALSE(fe_axis_event(0, FE_EVENT_LEFT));
  controls_config.use_joystick = 1;
  EXPECT_TRUE(fe_axis_event(0, FE_EVENT_LEFT));
  // joystick_ready[1] is never set here, so device 1 answers false even with the joystick in use.
  EXPECT_FALSE(fe_axis_event(1, FE_EVENT_LEFT));  // device 1 is never ready
  controls_config.axis_values[0] = -0x4000;
  EXPECT_FALSE(fe_axis_event(0, FE_EVENT_LEFT));
  controls_config.axis_values[0] = 0x4001;
  EXPECT_TRUE(fe_axis_event(0, FE_EVENT_RIGHT));
  // The axis answers only LEFT and RIGHT, never SELECT.
  EXPECT_FALSE(fe_axis_event(0, FE_EVENT_SELECT));
  // Button 1 selects while the joystick is in use.
  controls_config.axis_values[0] = 0;
  fe_reset_events();
  key(controls_buttons[21], 1);
  fe_capture_events();
  EXPECT_EQ(queued(), std::vector<uint32_t>{FE_EVENT_SELECT});
  // With use_joystick off, a release of the button followed by a new press queues nothing.
  controls_config.use_joystick = 0;
  fe_flush_events();
  key(controls_buttons[21], 0);
  fe_capture_events();
  key(controls_buttons[21], 1);
  fe_capture_events();
  EXPECT_EQ(fe_event_queue.count, 0);
  // Clears device 0's ready flag again, so it is not left set after this test.
  controls_config.joystick_ready[0] = 0;
}

// Nearest-item moves on a screen of our own.
TEST_F(FeTest, NearestItemMoves) {
  // Positions are relative to the screen's origin. plate is applied to every item of the case, and
  // move takes the screen index.
  struct Case {
    const char *name;
    std::vector<std::pair<int, int>> items;  // item 0 is the current one
    void (*move)(int);
    int want;
    bool plate;
  };
  // The cases trace the rules. Down takes (90, 300) over the nearer (150, 20), so the column wins
  // over plain distance. Without plates, left takes (-50, 90) over (-300, 0); with plates, (-50,
  // 16) already lies outside the narrower row band. Right takes the nearer (50, 5) over (100, 0).
  const Case cases[] = {
      {"down prefers the column", {{0, 0}, {90, 300}, {150, 20}}, fe_move_down, 1, false},
      {"down falls back to distance", {{0, 0}, {150, 20}, {300, 10}}, fe_move_down, 1, false},
      {"first of equals", {{0, 0}, {0, 50}, {0, 50}}, fe_move_down, 1, false},
      {"dy 0 is never up or down", {{0, 0}, {50, 0}}, fe_move_up, 0, false},
      {"up", {{0, 0}, {0, 60}, {10, -80}}, fe_move_up, 2, false},
      {"left within the row band", {{0, 0}, {-50, 90}, {-300, 0}}, fe_move_left, 1, false},
      {"left in a plate row band", {{0, 0}, {-50, 16}, {-300, 0}}, fe_move_left, 2, true},
      {"right", {{0, 0}, {100, 0}, {50, 5}}, fe_move_right, 2, false},
      {"nothing to the right", {{0, 0}, {-100, 0}}, fe_move_right, 0, false},
  };
  for (const Case &c : cases) {
    // Each case starts from a fresh one-screen menu, with item 0 selected as the current item.
    sample_gui g = small_gui(1);
    for (auto [x, y] : c.items) add_item(g, x, y).plate = c.plate;
    load_gui(g);
    fe_screen = 0;
    fe_selection = 0;
    c.move(0);
    EXPECT_EQ(fe_selection, c.want) << c.name;
  }
  // Disabled or hidden items are not eligible; no selection moves nothing.
  sample_gui g = small_gui(1);
  add_item(g, 0, 0);
  add_item(g, 0, 50).enabled = 0;
  add_item(g, 0, 80).visible = 0;
  add_item(g, 0, 120);
  load_gui(g);
  fe_selection = 0;
  fe_move_down(0);
  EXPECT_EQ(fe_selection, 3);
  // With no selection a move changes nothing and leaves -1.
  fe_selection = -1;
  fe_move_down(0);
  EXPECT_EQ(fe_selection, -1);
}

TEST_F(FeTest, BestTimesMoves) {
  struct Case {
    int row, column;
    void (*move)();
    bool moves;
    int next_row, next_column;
  };
  // These cases are the grid's edges. From (1,4) right is refused and down goes to (2,4). At (0,0)
  // up and left are refused. From (2,5) both up and down are refused. From (0,2) right goes to
  // (0,3).
  const Case cases[] = {{1, 4, fe_bt_right, false, 0, 0}, {1, 4, fe_bt_down, true, 2, 4},
                        {0, 0, fe_bt_up, false, 0, 0},    {0, 0, fe_bt_left, false, 0, 0},
                        {0, 3, fe_bt_down, true, 1, 3},   {2, 5, fe_bt_up, false, 0, 0},
                        {2, 5, fe_bt_down, false, 0, 0},  {0, 2, fe_bt_right, true, 0, 3}};
  for (const Case &c : cases) {
    // The state is reset to MENU on every case, so a refused move shows as MENU, while a taken
    // move shows FADE_OUT with the next cell and a fade of 256.
    fe_state = FE_STATE_MENU;
    fe_bt_row = c.row, fe_bt_column = c.column;
    c.move();
    EXPECT_EQ(fe_state, c.moves ? FE_STATE_FADE_OUT : FE_STATE_MENU) << c.row << "," << c.column;
    if (c.moves) {
      EXPECT_EQ(fe_bt_next_row, c.next_row);
      EXPECT_EQ(fe_bt_next_column, c.next_column);
      EXPECT_EQ(fe_fade, 256);
    }
  }
}

TEST_F(FeTest, PaperAndMusicChoicesStopAtTheirEnds) {
  // Style 5 is the last, so next neither moves nor leaves MENU. prev steps to 4 and starts a
  // message action: action 5, shown for 3 frames.
  fe_paper_style = 5;
  fe_paper_next();
  EXPECT_EQ(fe_paper_style, 5);
  EXPECT_EQ(fe_state, FE_STATE_MENU);
  fe_paper_prev();
  EXPECT_EQ(fe_paper_style, 4);
  EXPECT_EQ(fe_state, FE_STATE_MESSAGE_ACTION);
  EXPECT_EQ(fe_pending_action, 5u);
  EXPECT_EQ(fe_message_frames, 3);
  fe_state = FE_STATE_MENU;
  // With cd_last_track 4, choice 2 is already the top and next keeps it. With 6, prev at 2 stays
  // (2 is the bottom) and next reaches 3 with action 6 and 2 frames.
  cd_last_track = 4;
  fe_music_choice = 2;
  fe_music_next();
  EXPECT_EQ(fe_music_choice, 2u);
  cd_last_track = 6;
  fe_music_prev();
  EXPECT_EQ(fe_music_choice, 2u);
  fe_music_next();
  EXPECT_EQ(fe_music_choice, 3u);
  EXPECT_EQ(fe_pending_action, 6u);
  EXPECT_EQ(fe_message_frames, 2);
  cd_last_track = 0;
  fe_paper_style = 0;
}

TEST_F(FeTest, IdleMainMenuCyclesDemoRaces) {
  // Four idle runs cycle through the demo courses and wrap back to the first.
  const char *want[4] = {"england", "mexico", "swamp", "england"};
  for (const char *course : want) {
    race_start_pending = 0;
    fe_state = FE_STATE_MENU;
    fe_screen = 0;
    fe_idle_ms = 0;
    // A pass is 20 ms, so 1499 passes stop just short of 30 s and the 1500th pass starts the demo
    // race.
    for (int i = 0; i < 1499; i++) pass();
    EXPECT_EQ(race_start_pending, 0);
    pass();
    EXPECT_EQ(race_start_pending, 1);
    EXPECT_STREQ(course_name, course);
    EXPECT_EQ(demo_mode, 1);
    EXPECT_EQ(tv_camera_mode, 1);
    EXPECT_EQ(game_mode, GAME_MODE_SINGLE_RACE);
    EXPECT_EQ(vehicle_class, 0);
    EXPECT_STREQ(tank_file_p1, "tank1.dat");
  }
  // Any event restarts the count.
  race_start_pending = 0;
  fe_idle_ms = 0;
  // After 20 s idle, a press on slot 20 within one pass sets fe_idle_ms back to 0.
  for (int i = 0; i < 1000; i++) pass();
  key(row_of(20), 1);
  pass();
  key(row_of(20), 0);
  EXPECT_EQ(fe_idle_ms, 0);
  // The demo flags the idle runs set are cleared again.
  demo_mode = tv_camera_mode = 0;
}

TEST_F(FeTest, ScreenPositionRepeats) {
  // The loop keeps the last screen of kind 2 it finds.
  int pos_screen = -1;
  for (int i = 0; i < gui_screen_count; i++)
    if (gui_screens[i].kind == 2) pos_screen = i;
  ASSERT_GT(pos_screen, 0);
  fe_screen = pos_screen;
  // Holding slot 18 steps x once on the first pass. It then waits through four passes (80 ms); the
  // countdown reaches 0 on the fifth, and the next pass steps x again to 12.
  screen_pos_x = 10;
  key(row_of(18), 1);
  pass();
  EXPECT_EQ(screen_pos_x, 11);
  for (int i = 0; i < 4; i++) pass();  // 80 ms
  EXPECT_EQ(screen_pos_x, 11);
  pass();  // the countdown reaches 0 at 100 ms
  pass();
  EXPECT_EQ(screen_pos_x, 12);
  key(row_of(18), 0);
  screen_pos_x = 32;
}

// Events by screen kind beyond the item moves: the connection and modem lists, select and the
// second select on the best-times screen, reset on a binding screen and on the second music
// screen, back on the screens of a lobby-launched game, the binding screen's hint.
TEST_F(FeTest, EventsByScreenKind) {
  // Takes the first screen whose first widget is of type 5.
  int keys_screen = -1;
  for (int i = 0; i < gui_screen_count && keys_screen < 0; i++)
    if (gui_screens[i].widget_count && gui_screens[i].widgets[0].type == 5) keys_screen = i;
  const int connections = screen_of_kind(11), modems = screen_of_kind(17), best = screen_of_kind(1),
            music2 = screen_of_kind(9);
  ASSERT_GT(keys_screen, 0);
  ASSERT_GT(connections, 0);
  ASSERT_GT(modems, 0);
  ASSERT_GT(best, 0);
  ASSERT_GT(music2, 0);
  ASSERT_GT(fe_lobby_host_screen, 0);
  ASSERT_GT(fe_join_room_screen, 0);
  // Back on a lobby-launched game's screens asks the quit question, with choice 0 highlighted and
  // quit_flag still 0, instead of leaving.
  auto confirm_quit = [] {
    EXPECT_EQ(fe_state, FE_STATE_CONFIRM);
    EXPECT_EQ(fe_confirm_action, 19u);
    EXPECT_EQ(fe_confirm_choice, 0u);
    EXPECT_STREQ(fe_confirm_text, gui_fixed_texts[33]);
    EXPECT_EQ(quit_flag, 0);
  };
  // Builds a check that the state stays MENU on the given screen.
  auto unchanged = [](int screen) {
    return [screen] {
      EXPECT_EQ(fe_state, FE_STATE_MENU);
      EXPECT_EQ(fe_screen, screen);
    };
  };
  struct Case {
    const char *name;
    int screen, slot;
    std::function<void()> setup, check;
  };
  const Case cases[] = {
      {"connection list up", connections, 19, [] { fe_connection = 1; }, [] { EXPECT_EQ(fe_connection, 0); }},
      {"connection list up at the top", connections, 19, [] { fe_connection = 0; },
       [] { EXPECT_EQ(fe_connection, 0); }},
      {"connection list down", connections, 20, [] { fe_connection = 1; },
       [] { EXPECT_EQ(fe_connection, 2); }},
      {"connection list down at the end", connections, 20, [] { fe_connection = 2; },
       [] { EXPECT_EQ(fe_connection, 2); }},
      {"connection list down at the last entry shown", connections, 20,
       [] {
         // With 12 connections, down from 7 stays at 7: the list goes no further than its eighth
         // entry even when more exist.
         net_connection_count = 12;
         fe_connection = 7;
       },
       [] { EXPECT_EQ(fe_connection, 7); }},
      {"modem list up", modems, 19, [] { fe_modem_choice = 2; }, [] { EXPECT_EQ(fe_modem_choice, 1); }},
      {"modem list down at the end", modems, 20, [] { fe_modem_choice = 1; },
       [] { EXPECT_EQ(fe_modem_choice, 1); }},
      {"modem list down", modems, 20, [] { fe_modem_choice = 0; }, [] { EXPECT_EQ(fe_modem_choice, 1); }},
      {"modem list down at the last entry shown", modems, 20,
       [] {
         // The modem list stops at entry 7 in the same way when there are 9 modems.
         net_modem_count = 9;
         fe_modem_choice = 7;
       },
       [] { EXPECT_EQ(fe_modem_choice, 7); }},
      {"select on the best times", best, 21, [] {}, unchanged(best)},
      {"second select on the best times", best, 23, [] {}, unchanged(best)},
      {"second select on the main menu", 0, 23, [] {},
       [] {
         // The second select on the main menu scrolls toward the link of the menu's first button.
         EXPECT_EQ(fe_state, FE_STATE_SCROLL);
         EXPECT_EQ(fe_target_screen, gui_screens[0].buttons[0].link);
       }},
      {"reset on the second music screen", music2, 24, [] { fe_show_track_caption = 0; },
       [] { EXPECT_EQ(fe_show_track_caption, 1u); }},
      {"reset again", music2, 24, [] { fe_show_track_caption = 1; },
       [] { EXPECT_EQ(fe_show_track_caption, 0u); }},
      {"reset on a binding screen", keys_screen, 24,
       [] {
         // Reset puts the bindings back: slot 1 becomes KEY_VK_LEFT and slot 12 KEY_VK_SPACE.
         controls_keys[1] = 'Q';
         controls_keys[12] = 'W';
       },
       [] {
         EXPECT_EQ(controls_keys[1], KEY_VK_LEFT);
         EXPECT_EQ(controls_keys[12], KEY_VK_SPACE);
       }},
      {"back on the lobby host screen of a lobby launch", fe_lobby_host_screen, 22,
       [] { net_lobby_launched = 1; }, confirm_quit},
      {"back on a session room of a lobby launch", fe_join_room_screen, 22, [] { net_lobby_launched = 1; },
       confirm_quit},
  };
  for (const Case &c : cases) {
    // Every case starts from 3 connections, 2 modems and no lobby launch, and its setup changes
    // only what it tests.
    reset_race_state();
    net_connection_count = 3;
    net_modem_count = 2;
    net_lobby_launched = 0;
    fe_screen = c.screen;
    fe_view_at(c.screen);
    fe_selection = 0;
    fe_reset_events();  // the last case's key counts as released
    c.setup();
    // One tick sees the press. Releasing right after keeps the key from counting as held in the
    // next case.
    key(row_of(c.slot), 1);
    fe_tick();
    key(row_of(c.slot), 0);
    SCOPED_TRACE(c.name);
    c.check();
  }
  // The network lists and flags are put back to empty so that later tests start clean.
  net_connection_count = 0;
  net_modem_count = 0;
  net_lobby_launched = 0;
  fe_connection = fe_modem_choice = 0;
  fe_show_track_caption = 0;

  // The binding screen's hint while no binding is being edited.
  reset_race_state();
  fe_screen = keys_screen;
  fe_view_at(keys_screen);
  // The notice is emptied so that the tick itself must write it. The expected text is gui text 102
  // cut to fit fe_notice with its terminator.
  fe_notice[0] = 0;
  fe_tick();
  EXPECT_EQ(std::string(fe_notice), std::string(gui_text(102)).substr(0, sizeof fe_notice - 1));
}

// 30 s without an event on the language screen take the highlighted language: the new
// language's menus, then its message and the main menu; the same language gives the message
// only. An event restarts the count.
TEST_F(FeTest, LanguageScreenTakesTheHighlightedLanguageAfter30Seconds) {
  // The loop keeps the last button found for French (language 2) and for English (language 1).
  ASSERT_GT(fe_language_screen, 0);
  const sGuiScreen &ls = gui_screens[fe_language_screen];
  int french = -1, english = -1;
  for (uint32_t i = 0; i < ls.button_count; i++) {
    if (ls.buttons[i].language == 2) french = int(i);
    if (ls.buttons[i].language == 1) english = int(i);
  }
  ASSERT_GE(french, 0);
  ASSERT_GE(english, 0);
  struct Case {
    int item;
    int language;
    const char *file;
  };
  const Case cases[] = {{english, 1, "guipceng.gui"}, {french, 2, "guipcfre.gui"}};
  for (const Case &c : cases) {
    reset_race_state();
    // Each case starts in language 1 with its menus reloaded, so the English case takes the same
    // language and the French case changes it.
    language = 1;
    load_gui_file();
    fe_screen = fe_language_screen;
    fe_view_at(fe_language_screen);
    fe_selection = c.item;
    fe_language_idle_ms = 0;
    // 1499 ticks stay on the language screen, and the 1500th takes the highlighted language.
    for (int i = 0; i < 1499; i++) fe_tick();
    EXPECT_EQ(fe_state, FE_STATE_MENU) << c.file;
    EXPECT_EQ(fe_screen, fe_language_screen) << c.file;
    fe_tick();
    EXPECT_EQ(language, c.language) << c.file;
    EXPECT_STREQ(gui_file_name, c.file);
    EXPECT_EQ(fe_state, FE_STATE_MESSAGE_ACTION) << c.file;
    EXPECT_EQ(fe_pending_action, 23u) << c.file;
    EXPECT_STREQ(fe_message_line1, gui_text(205)) << c.file;
    EXPECT_EQ(fe_screen, 0) << c.file;
  }
  // An event on the way restarts the count.
  reset_race_state();
  language = 1;
  load_gui_file();
  fe_screen = fe_language_screen;
  fe_view_at(fe_language_screen);
  fe_selection = french;
  fe_language_idle_ms = 0;
  // Across 2000 ticks, the tap restarts the count, so only 1000 ticks have passed since it and no
  // language is taken.
  for (int i = 0; i < 1000; i++) fe_tick();
  tap(row_of(24));
  for (int i = 0; i < 1000; i++) fe_tick();
  EXPECT_EQ(language, 1);
  EXPECT_EQ(fe_screen, fe_language_screen);
  // Language 1 is set back for whatever runs next.
  language = 1;
}
