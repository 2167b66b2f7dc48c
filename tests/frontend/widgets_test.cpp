// Widgets and their settings, text entry, the initials entry and the yes/no box.
#include "core/feedback.h"
#include "core/sound.h"
#include "frontend/net/net.h"
#include "frontend/net/net_prefs.h"
#include "frontend/net/net_session.h"
#include "game/session.h"
#include "tests/frontend/fe_fixture.h"

namespace {

void type(const char *text) {
  for (const char *p = text; *p; p++) input_put_char(uint8_t(*p));
}
}  // namespace

TEST_F(FeTest, SliderStepsByHeldTime) {
  sGuiWidget w{};
  w.type = 1, w.min = 0, w.max = 0xFFFF, w.width = 100, w.value = 0x8000, w.source = 4;
  fe_slider_position(&w);
  EXPECT_EQ(w.position, 50);
  fe_slider_accum_ms = 0;
  fe_slider_step_right(&w, 100);
  EXPECT_EQ(w.position, 55);
  EXPECT_EQ(w.value, 36044);
  EXPECT_EQ(sound_volumes()->effects, 36044);
  fe_slider_step_right(&w, 20 * 60);
  EXPECT_EQ(w.position, 100);
  EXPECT_EQ(w.value, 0xFFFF);
  // The remainder carries from one hold to the next.
  fe_slider_accum_ms = 0;
  fe_slider_step_left(&w, 15);
  EXPECT_EQ(w.position, 100);
  fe_slider_step_left(&w, 5);
  EXPECT_EQ(w.position, 99);
  // At the knob's end the value stays.
  w.position = 0, w.value = 7;
  fe_slider_step_left(&w, 100);
  EXPECT_EQ(w.value, 7);
  w.value = w.min;
  fe_slider_position(&w);
  EXPECT_EQ(w.position, 0);
  w.value = w.max;
  fe_slider_position(&w);
  EXPECT_EQ(w.position, 100);
}

// A slider's value can leave its range while the game runs (a volume from the settings file
// beside a file's range): the knob stays at the track's end on that side, and the knob and the
// slider sound's pitch are worked out without overflow wherever the range lies.
TEST_F(FeTest, SliderValuesOutsideTheRangeHoldTheKnobAtAnEnd) {
  struct Case {
    int32_t min, max, value;
    int16_t width;
    int32_t position;
  };
  const Case cases[] = {
      {1000, 2000, -2147483600, 100, 0},
      {1000, 2000, 2147483647, 100, 100},
      {-2147483600, -2147483500, 500, 50, 50},
      {-2147483647 - 1, -2147483647 - 1 + 0x7FFFFF, 2147483647, 32767, 32767},
      {2147483547, 2147483647, -2147483647 - 1, 32767, 0},
      {0, 0xFFFF, 0x8000, 100, 50},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(::testing::Message() << c.min << ".." << c.max << " value " << c.value);
    sGuiWidget w{};
    w.type = 1, w.min = c.min, w.max = c.max, w.value = c.value, w.width = c.width, w.calibration = 1;
    fe_slider_position(&w);
    EXPECT_EQ(w.position, c.position);
    // A calibration slider's edit changes nothing but retunes the sound.
    fe_slider_edit(&w);
    EXPECT_EQ(w.value, c.value);
  }
  // The volume sync on entering a screen, beside a range far from the volumes.
  sample_gui g = small_gui(1);
  sample_gui_widget &fx = add_widget(g, 2);
  fx.source = 4, fx.width = 40, fx.min = -2147483600, fx.max = -2147483600 + 1000, fx.value = fx.min;
  add_item(g, 0, 0).widget = 0;
  load_gui(g);
  sound_volumes()->effects = 0x8000;
  fe_sync_widgets(&gui_screens[0]);
  EXPECT_EQ(gui_screens[0].widgets[0].value, 0x8000);
  EXPECT_EQ(gui_screens[0].widgets[0].position, 40);
}

TEST_F(FeTest, TogglesAndListsWriteTheirSettings) {
  struct Case {
    uint32_t source;
    int32_t *setting;
  };
  const Case cases[] = {{6, &option_words[0]},
                        {7, &option_words[1]},
                        {8, &option_words[2]},
                        {9, &option_words[3]},
                        {10, &option_words[4]},
                        {22, &controls_config.use_joystick},
                        {23, &controls_config.throttle_axis},
                        {26, &tank_bob_option},
                        {27, &low_gravity_option},
                        {28, &force_feedback_wanted},
                        {1, &controls_device_option[1]},
                        {2, &controls_device_mode[1]}};
  for (const Case &c : cases) {
    sGuiWidget w{};
    w.type = 4, w.source = c.source, w.setting = 1;
    *c.setting = 0;
    fe_toggle(&w);
    EXPECT_EQ(w.value, 1) << c.source;
    EXPECT_EQ(*c.setting, 1) << c.source;
    fe_toggle(&w);
    EXPECT_EQ(*c.setting, 0) << c.source;
  }
  EXPECT_EQ(controls_device_mode_live[1], 0);
  force_feedback_wanted = 1;
  // Lists: the choice goes to its setting; serial choices mark the network settings dirty.
  sGuiWidget l{};
  l.type = 9, l.source = 17, l.value = 4;
  netprefs_dirty = 0;
  fe_list_changed(&l);
  EXPECT_EQ(netpref_baudrate, 4);
  EXPECT_EQ(netprefs_dirty, 1);
  EXPECT_STREQ(fe_list_item_text(17, 4), "115200");
  EXPECT_EQ(fe_list_item_text(17, 7), nullptr);
  l.source = 25, l.value = 3;
  fe_list_changed(&l);
  EXPECT_EQ(second_axis_selector, 3);
  EXPECT_EQ(fe_list_count(24), 6);
  EXPECT_STREQ(fe_list_item_text(24, 5), "V axis");
  second_axis_selector = 1;
  netprefs_dirty = 0;
}

TEST_F(FeTest, ListBoxEditsWithUpAndDown) {
  sample_gui g = small_gui(1);
  sample_gui_widget &w = add_widget(g, 9);
  w.source = 17, w.width = 3;
  add_item(g, 0, 0).widget = 0;
  load_gui(g);
  fe_screen = 0;
  fe_selection = 0;
  netpref_baudrate = 6;
  fe_sync_widgets(&gui_screens[0]);
  EXPECT_EQ(gui_widgets[0].value, 6);
  tap(row_of(21));
  EXPECT_EQ(fe_widget, 0);
  tap(row_of(20));  // down at the last entry: nothing
  EXPECT_EQ(gui_widgets[0].value, 6);
  tap(row_of(19));
  EXPECT_EQ(gui_widgets[0].value, 5);
  EXPECT_EQ(netpref_baudrate, 5);
  tap(row_of(21));
  EXPECT_EQ(fe_widget, -1);
  netpref_baudrate = 0;
  netprefs_dirty = 0;
}

TEST_F(FeTest, TextEntry) {
  sample_gui g = small_gui(1);
  sample_gui_widget &w = add_widget(g, 8);
  w.source = 14, w.width = 100;
  add_item(g, 0, 0).widget = 0;
  load_gui(g);
  fe_screen = 0;
  fe_selection = 0;
  netpref_session_name[0] = 0;
  fe_activate_item(&gui_screens[0], 0);
  ASSERT_EQ(fe_state, FE_STATE_TEXT_ENTRY);
  // a, b, Left twice, X: "Xab"; Backspace at the start does nothing, after X removes it.
  type("ab");
  pass();
  key(row_of(17), 1);
  pass();
  key(row_of(17), 0);
  pass();
  key(row_of(17), 1);
  pass();
  key(row_of(17), 0);
  type("X");
  pass();
  EXPECT_STREQ(netpref_session_name, "Xab");
  EXPECT_EQ(gui_widgets[0].position, 1);
  type("\b");
  pass();
  EXPECT_STREQ(netpref_session_name, "ab");
  EXPECT_EQ(gui_widgets[0].position, 0);
  type("\b");
  pass();
  EXPECT_STREQ(netpref_session_name, "ab");
  // Fifteen characters at most; the text set takes an apostrophe.
  type("'cdefghijklmnopqrs");
  for (int i = 0; i < 3; i++) pass();
  EXPECT_EQ(std::strlen(netpref_session_name), 15u);
  EXPECT_EQ(netpref_session_name[0], '\'');
  // Enter ends the entry.
  netprefs_dirty = 0;
  type("\r");
  pass();
  EXPECT_EQ(fe_state, FE_STATE_MENU);
  EXPECT_EQ(fe_widget, -1);
  EXPECT_EQ(netprefs_dirty, 1);
  // The player name's set has no apostrophe; an empty name takes the default.
  gui_widgets[0].source = 13;
  netpref_player_name[0] = 0;
  fe_activate_item(&gui_screens[0], 0);
  type("'\r");
  pass();
  EXPECT_STREQ(netpref_player_name, gui_fixed_texts[66]);
  std::strcpy(netpref_session_name, "Kravolt");
  netprefs_dirty = 0;
}

TEST_F(FeTest, TextCursorRepeats) {
  sample_gui g = small_gui(1);
  sample_gui_widget &w = add_widget(g, 8);
  w.source = 15, w.width = 100;
  add_item(g, 0, 0).widget = 0;
  load_gui(g);
  fe_screen = 0;
  fe_selection = 0;
  std::strcpy(fe_chat_line, "abcdefghij");
  fe_activate_item(&gui_screens[0], 0);
  gui_widgets[0].position = 0;
  key(row_of(18), 1);
  pass();
  EXPECT_EQ(gui_widgets[0].position, 1);
  for (int i = 0; i < 24; i++) pass();  // 480 ms
  EXPECT_EQ(gui_widgets[0].position, 1);
  pass();
  EXPECT_EQ(gui_widgets[0].position, 2);
  for (int i = 0; i < 5; i++) pass();
  EXPECT_EQ(gui_widgets[0].position, 3);
  key(row_of(18), 0);
  type("\r");
  pass();
  EXPECT_EQ(fe_chat_line[0], 0);  // sent and emptied
}

// The initials: one letter per press, wrap-around, typing, back, storing, a second press leaves.
TEST_F(FeTest, InitialsEntry) {
  race_results.pending = 1;
  race_results.mode = GAME_MODE_SINGLE_RACE;
  race_results.initials_p1 = 1;
  std::strcpy(player_initials[0], "---");
  enter_front_end();
  ASSERT_EQ(fe_state, FE_STATE_INITIALS);
  const int left = row_of(17), right = row_of(18), enter = row_of(21), back = row_of(22);
  tap(right);
  EXPECT_EQ(player_initials[0][0], 'A');
  tap(left);
  tap(left);
  EXPECT_EQ(uint8_t(player_initials[0][0]), 0xB5);  // left from "-" wraps to the last symbol
  tap(right);
  tap(right);
  EXPECT_EQ(player_initials[0][0], 'A');
  tap(enter);
  EXPECT_EQ(fe_initials_pos[0], 1);
  type("b");
  fe_tick();
  EXPECT_EQ(player_initials[0][1], 'B');
  EXPECT_EQ(fe_initials_pos[0], 2);
  type("%");
  fe_tick();
  EXPECT_EQ(fe_initials_pos[0], 2);
  tap(back);
  EXPECT_EQ(fe_initials_pos[0], 1);
  EXPECT_EQ(fe_initials_cursor[0] >> 16, fe_alphabet_index('B'));
  type("bc");
  fe_tick();
  fe_tick();
  EXPECT_EQ(fe_initials_pos[0], 3);
  EXPECT_STREQ(player_initials[0], "ABC");
  EXPECT_EQ(fe_state, FE_STATE_INITIALS);
  tap(enter);
  EXPECT_EQ(fe_state, FE_STATE_RESULTS);
  EXPECT_EQ(fe_result_page, 1u);
  EXPECT_EQ(fe_initials_active[0], 0u);
}

TEST_F(FeTest, InitialsWheelAccelerates) {
  race_results.pending = 1;
  race_results.mode = GAME_MODE_SINGLE_RACE;
  race_results.initials_p1 = 1;
  std::strcpy(player_initials[0], "---");
  enter_front_end();
  key(row_of(18), 1);
  fe_tick();  // first frame: one letter on
  EXPECT_EQ(player_initials[0][0], 'A');
  for (int i = 0; i < 50; i++) fe_tick();  // one second held
  EXPECT_GT(fe_alphabet_index(player_initials[0][0]), 5);
  EXPECT_EQ(fe_initials_speed[0], 1000);
  key(row_of(18), 0);
  fe_tick();
  EXPECT_EQ(fe_initials_cursor[0] & 0xFFFF, 0x8000);
}

// Player 2 enters its initials with the menu keys once player 1 is done.
TEST_F(FeTest, SecondPlayersInitialsCanEnd) {
  race_results.pending = 1;
  race_results.mode = GAME_MODE_SPLIT_RACE;
  race_results.initials_p1 = 1;
  race_results.initials_p2 = 1;
  enter_front_end();
  type("abcxyz");
  for (int i = 0; i < 6; i++) fe_tick();
  EXPECT_STREQ(player_initials[0], "ABC");
  EXPECT_STREQ(player_initials[1], "XYZ");
  EXPECT_EQ(fe_state, FE_STATE_INITIALS);
  tap(row_of(21));
  // A split race goes back to the course screen.
  EXPECT_EQ(fe_initials_active[1], 0u);
  EXPECT_NE(fe_state, FE_STATE_INITIALS);
}

TEST_F(FeTest, GlowRunsRoundTheBox) {
  fe_initials_active[0] = 1, fe_initials_active[1] = 0;
  struct Case {
    int t, x, y;
  };
  // w 128, h 48: a = 727, b = 272.
  const Case cases[] = {{1, 0, 0}, {727, 128, 0}, {999, 128, 48}, {1726, 0, 48}, {1999, 0, 0}};
  for (const Case &c : cases) {
    fe_glow_ms = c.t;
    game_frame_ms = 10;
    fe_initials_glow();
    EXPECT_EQ(fe_glow_x, c.x) << c.t;
    EXPECT_EQ(fe_glow_y, c.y) << c.t;
  }
  EXPECT_EQ(fe_glow_ms, 9);  // 1999 + 10 wraps into 1..2000
  fe_initials_active[0] = 0;
}

TEST_F(FeTest, YesNoBox) {
  sample_gui g = small_gui(1);
  add_item(g, 0, 0).action = 1;
  load_gui(g);
  fe_screen = 0;
  fe_selection = 0;
  const int enter = row_of(21), left = row_of(17), back = row_of(22);
  key(enter, 1);
  fe_activate_item(&gui_screens[0], 0);
  ASSERT_EQ(fe_state, FE_STATE_CONFIRM);
  EXPECT_EQ(fe_confirm_choice, 0u);
  // Held since it opened: no answer.
  for (int i = 0; i < 5; i++) fe_tick();
  EXPECT_EQ(fe_confirm_choice, 0u);
  key(enter, 0);
  // Back only after it was seen released.
  key(back, 1);
  fe_tick();
  EXPECT_EQ(fe_state, FE_STATE_MENU);
  key(back, 0);
  fe_state = FE_STATE_CONFIRM;
  fe_bind_armed = fe_back_armed = 0;
  key(left, 1);
  fe_tick();
  EXPECT_EQ(fe_confirm_choice, 1u);
  key(left, 0);
  key(enter, 1);
  fe_tick();
  EXPECT_EQ(fe_confirm_choice, 3u);
  for (int i = 0; i < 23; i++) fe_tick();  // 480 ms after the confirming frame's 20
  EXPECT_EQ(fe_state, FE_STATE_CONFIRM);
  fe_tick();
  // Yes runs the action: the load message.
  EXPECT_EQ(fe_state, FE_STATE_MESSAGE_ACTION);
  EXPECT_EQ(fe_pending_action, 1u);
  key(enter, 0);
}

TEST_F(FeTest, BindingWaits) {
  sample_gui g = small_gui(1);
  sample_gui_widget &w = add_widget(g, 5);
  w.slot = 12, w.setting = 1;
  sample_gui_widget &j = add_widget(g, 10);
  j.slot = 12;
  add_item(g, 0, 0).widget = 0;
  add_item(g, 0, 100).widget = 1;
  load_gui(g);
  fe_screen = 0;
  fe_selection = 0;
  const int enter = row_of(21);
  key(enter, 1);
  fe_activate_item(&gui_screens[0], 0);
  ASSERT_EQ(fe_state, FE_STATE_BIND_KEY);
  fe_tick();  // Enter still held from the press that started it: not bound
  EXPECT_EQ(fe_state, FE_STATE_BIND_KEY);
  key(enter, 0);
  fe_tick();
  key(enter, 1);
  key(KEY_ROW_ENTER_MAIN, 1);  // the main Enter key's own row, as the window's key messages set it
  fe_tick();
  EXPECT_EQ(fe_state, FE_STATE_MENU);
  EXPECT_EQ(controls_keys[25 + 12], KEY_ROW_ENTER_MAIN);
  key(KEY_ROW_ENTER_MAIN, 0);
  key(enter, 0);
  // The joystick wait: Enter (after release) clears the button.
  fe_selection = 1;
  controls_buttons[12] = KEY_ROW_JOYSTICK + 3;
  fe_activate_item(&gui_screens[0], 0);
  ASSERT_EQ(fe_state, FE_STATE_BIND_JOYSTICK);
  fe_tick();
  key(enter, 1);
  fe_tick();
  EXPECT_EQ(fe_state, FE_STATE_MENU);
  EXPECT_EQ(controls_buttons[12], 0);
  key(enter, 0);
}

// A settings file loaded while the menus run (its reload flag set) reaches the current screen's
// widgets and the live device modes on the next menu frame; without the flag the widgets keep
// what they show.
TEST_F(FeTest, LoadedSettingsReachTheWidgetsOnTheNextMenuFrame) {
  struct Case {
    uint32_t type, source;
    int32_t *setting;  // null: the effects volume
    int32_t loaded;
  };
  const Case cases[] = {
      {4, 6, &option_words[0], 1},   {4, 26, &tank_bob_option, 1}, {4, 23, &controls_config.throttle_axis, 1},
      {9, 17, &netpref_baudrate, 3}, {1, 4, nullptr, 150},
  };
  sample_gui g = small_gui(1);
  for (const Case &c : cases) {
    sample_gui_widget &w = add_widget(g, c.type);
    w.source = c.source, w.width = 100, w.min = 0, w.max = 200;
  }
  add_item(g, 0, 0);
  load_gui(g);
  sGuiWidget *widgets = gui_screens[0].widgets;
  const uint16_t effects = sound_volumes()->effects;
  auto load = [&](int which) {
    for (const Case &c : cases) {
      const int32_t v = which ? c.loaded : 0;
      if (c.setting)
        *c.setting = v;
      else
        sound_volumes()->effects = uint16_t(v);
    }
  };
  load(0);
  fe_sync_widgets(&gui_screens[0]);
  load(1);
  fe_tick();  // no reload flag: nothing changes
  for (size_t i = 0; i < std::size(cases); i++) EXPECT_EQ(widgets[i].value, 0) << cases[i].source;
  controls_device_mode[0] = 1, controls_device_mode[1] = 2;
  controls_device_blocked[0] = 0, controls_device_blocked[1] = 1;
  controls_device_mode_live[0] = controls_device_mode_live[1] = 7;
  controls_config.settings_loaded = 1;
  fe_tick();
  EXPECT_EQ(controls_config.settings_loaded, 0);
  for (size_t i = 0; i < std::size(cases); i++)
    EXPECT_EQ(widgets[i].value, cases[i].loaded) << cases[i].source;
  EXPECT_EQ(widgets[4].position, 75);  // 150 of 0-200 on a 100-wide slider
  EXPECT_EQ(controls_device_mode_live[0], 1);
  EXPECT_EQ(controls_device_mode_live[1], 0);  // a blocked device stays off
  load(0);
  controls_device_mode[0] = controls_device_mode[1] = 0;
  controls_device_blocked[1] = 0;
  controls_device_mode_live[0] = controls_device_mode_live[1] = 0;
  sound_volumes()->effects = effects;
}

// Each text field by its source: its buffer, what it accepts (the name set or the text set), how
// much it holds, and what Enter does.
TEST_F(FeTest, TextFieldsBySource) {
  const std::string candidates = " 09azAZ-=',./!\"_+:?#@%&*()[]~;<>\\|`\xE9\xB5";
  const std::string name_set = " 09azAZ";
  const std::string text_set = " 09azAZ-=',./!\"_+:?";
  struct Case {
    const char *name;
    uint32_t source, provider;
    char *buffer;
    size_t capacity;
    const std::string *accepted;
    uint32_t state_after_enter;
  };
  const Case cases[] = {
      {"host address", 11, NET_PROVIDER_TCPIP, netpref_host_address, 128, &text_set, FE_STATE_MESSAGE_ACTION},
      {"phone number", 11, NET_PROVIDER_MODEM, netpref_phone_number, 128, &text_set, FE_STATE_MESSAGE_ACTION},
      {"player name", 13, NET_PROVIDER_TCPIP, netpref_player_name, 16, &name_set, FE_STATE_MENU},
      {"session name", 14, NET_PROVIDER_TCPIP, netpref_session_name, 16, &text_set, FE_STATE_MENU},
      {"chat line", 15, NET_PROVIDER_TCPIP, fe_chat_line, 32, &text_set, FE_STATE_MENU},
  };
  std::string saved[std::size(cases)];
  for (size_t i = 0; i < std::size(cases); i++) saved[i] = cases[i].buffer;
  // Typed a few characters a frame (the typed-character ring holds 16).
  auto type_slowly = [](const std::string &text) {
    for (size_t i = 0; i < text.size(); i += 8) {
      type(text.substr(i, 8).c_str());
      fe_tick();
    }
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    sample_gui g = small_gui(1);
    sample_gui_widget &w = add_widget(g, 8);
    w.source = c.source, w.width = 100;
    add_item(g, 0, 0).widget = 0;
    load_gui(g);
    reset_race_state();
    net_connection_count = 1;
    net_connections[0].provider = c.provider;
    fe_connection = 0;
    c.buffer[0] = 0;
    fe_activate_item(&gui_screens[0], 0);
    ASSERT_EQ(fe_state, FE_STATE_TEXT_ENTRY);
    type_slowly(candidates);
    EXPECT_EQ(std::string(c.buffer), c.accepted->substr(0, c.capacity - 1));
    // Filled to capacity - 1, then nothing more.
    type_slowly(std::string(200, 'k'));
    EXPECT_EQ(std::strlen(c.buffer), c.capacity - 1);
    netprefs_dirty = 0;
    type("\r");
    fe_tick();
    EXPECT_EQ(fe_widget, -1);
    EXPECT_EQ(fe_state, c.state_after_enter);
    if (c.source == 15) {
      EXPECT_EQ(fe_chat_line[0], 0);  // sent and emptied
      EXPECT_EQ(netprefs_dirty, 0);
    } else {
      EXPECT_EQ(std::strlen(c.buffer), c.capacity - 1);
      EXPECT_EQ(netprefs_dirty, 1);
    }
    if (c.source == 11) {
      EXPECT_EQ(fe_pending_action, 10u);
      EXPECT_STREQ(fe_message_line1, gui_text(144));
    }
  }
  net_connection_count = 0;
  fe_connection = 0;
  for (size_t i = 0; i < std::size(cases); i++)
    std::memcpy(cases[i].buffer, saved[i].c_str(), saved[i].size() + 1);
  netprefs_dirty = 0;
}

// The list boxes' sources: their entries, and where a choice goes (the serial lists also mark
// the network settings for saving).
TEST_F(FeTest, ListSourcesByTable) {
  struct Case {
    uint32_t source;
    int count;
    const char *first, *last;  // null: the axis names of the menu file
    int32_t *setting;
    int dirty;
  };
  const Case cases[] = {
      {16, 4, "COM1", "COM4", &netpref_comport, 1},
      {17, 7, "19200", "256000", &netpref_baudrate, 1},
      {18, 3, "1", "2", &netpref_stopbits, 1},
      {19, 4, "None", "Mark", &netpref_parity, 1},
      {20, 5, "None", "XON/XOFF", &netpref_flowcontrol, 1},
      {24, 6, nullptr, nullptr, &controls_config.steering_axis, 0},
      {25, 6, nullptr, nullptr, &second_axis_selector, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.source);
    EXPECT_EQ(fe_list_count(c.source), c.count);
    EXPECT_STREQ(fe_list_item_text(c.source, 0), c.first ? c.first : fe_axis_names[0]);
    EXPECT_STREQ(fe_list_item_text(c.source, c.count - 1), c.last ? c.last : fe_axis_names[5]);
    EXPECT_EQ(fe_list_item_text(c.source, c.count), nullptr);
    EXPECT_EQ(fe_list_item_text(c.source, -1), nullptr);
    const int32_t before = *c.setting;
    sGuiWidget l{};
    l.type = 9, l.source = c.source, l.value = c.count - 1;
    netprefs_dirty = 0;
    fe_list_changed(&l);
    EXPECT_EQ(*c.setting, c.count - 1);
    EXPECT_EQ(netprefs_dirty, c.dirty);
    *c.setting = before;
  }
  netprefs_dirty = 0;
}

// The yes/no box's answer, carried out 500 ms after it was given, by the selected item: the
// network-option question of a game-mode item sets the option and follows the item's link
// either way; another question runs its action on yes and goes back to the menu on no.
TEST_F(FeTest, YesNoAnswers) {
  struct Case {
    const char *name;
    uint32_t item_action, confirm_action;
    bool yes;
    uint32_t state;
    int option_flag;  // -1: untouched
    int quits;
  };
  const Case cases[] = {
      {"network option, yes", 14, 0, true, FE_STATE_SCROLL, 0, 0},
      {"network option, no", 14, 0, false, FE_STATE_SCROLL, 1, 0},
      {"network option of a battle, no", 17, 0, false, FE_STATE_SCROLL, 1, 0},
      // Quitting leaves the state as it is: the main loop ends.
      {"game-mode item asking to quit, yes", 13, 19, true, FE_STATE_CONFIRM, -1, 1},
      {"game-mode item asking to quit, no", 18, 19, false, FE_STATE_MENU, -1, 0},
      {"load, yes", 1, 1, true, FE_STATE_MESSAGE_ACTION, -1, 0},
      {"load, no", 1, 1, false, FE_STATE_MENU, -1, 0},
      {"quit, yes", 0, 19, true, FE_STATE_CONFIRM, -1, 1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    sample_gui g = small_gui(2);
    sample_gui_button &b = add_item(g, 0, 0);
    b.kind = 1, b.link = 0, b.action = c.item_action;
    load_gui(g);
    reset_race_state();
    fe_screen = 1;
    fe_view_at(1);
    fe_selection = 0;
    net_option_flag = 7;
    fe_state = FE_STATE_CONFIRM;
    fe_confirm_action = c.confirm_action;
    fe_confirm_choice = c.yes ? 3 : 2;
    fe_confirm_delay_ms = 40;
    fe_tick();
    EXPECT_EQ(fe_state, FE_STATE_CONFIRM);  // 20 ms still to wait
    fe_tick();
    EXPECT_EQ(fe_state, c.state);
    EXPECT_EQ(net_option_flag, c.option_flag < 0 ? 7 : c.option_flag);
    EXPECT_EQ(quit_flag, c.quits);
    if (c.state == FE_STATE_SCROLL) {
      EXPECT_EQ(fe_target_screen, 0);
    }
  }
  net_option_flag = 0;
}
