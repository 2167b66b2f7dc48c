// Item conditions: every code, the item states with their course, tank and class rules and the
// fatal texts of bad course items, the kept selection and the championship marker.
#include "core/feedback.h"
#include "frontend/net/net.h"
#include "frontend/net/net_session.h"
#include "tests/frontend/fe_fixture.h"

// For each case the globals are cleared and the condition is compared with always. When make_true
// exists, it is run and the condition must then hold. Without make_true, the cleared-state result
// is all that a case checks.
TEST_F(FeTest, ConditionCodes) {
  struct Case {
    uint32_t code;
    int a;
    std::function<void()> make_true;  // null: always true (or never, for code 1)
    bool always;
  };
  // Sets exactly one award bit, so each award code is shown true by that single bit.
  auto award = [](int bit) { return [bit] { progress.awards = uint16_t(1u << bit); }; };
  const Case cases[] = {
      {0, 0, nullptr, true},
      {1, 0, nullptr, false},
      {2, 0, nullptr, true},
      {2, 1, nullptr, false},
      {3, 0, [] { controls_config.joystick_ready[0] = 1; }, false},
      {3, 1, nullptr, false},
      {12, 0, [] { controls_config.throttle_axis = 1; }, false},
      {14, 0, [] { controls_config.joystick_ready[0] = 1; }, false},
      {15, 0, award(3), false},
      {16, 0, award(2), false},
      {17, 0, award(13), false},
      {18, 0, award(6), false},
      {19, 0, award(8), false},
      {20, 0, award(0), false},
      {21, 0, award(1), false},
      {22, 0, award(2), false},
      {23, 0, award(3), false},
      {24, 0, award(4), false},
      {25, 0, award(5), false},
      {26, 0, award(7), false},
      {27, 0, award(9), false},
      {28, 0, award(10), false},
      {29, 0, award(11), false},
      {33, 0, nullptr, true},
      {34, 0, [] { net_session_count = 2; }, false},
      {35, 0, [] { progress.highest_class = 1; }, false},
      {36, 0, [] { progress.highest_class = 2; }, false},
      {37, 0, [] { controls_config.use_joystick = 1; }, false},
      {38, 0, award(13), false},
      {39, 0, award(14), false},
      {41, 0, [] { net_player_count = 2; }, false},
      {4, 0, nullptr, true},
      {5, 0, nullptr, true},
      {6, 0, nullptr, true},
      {7, 0, nullptr, true},
      {8, 0, nullptr, true},
      {9, 0, nullptr, true},
      {10, 0, nullptr, true},
      {11, 0, nullptr, true},
      {13, 0, nullptr, true},
      {42, 0, nullptr, true},
      {1000, 0, nullptr, true},
  };
  // Clears every global the cases or make_true touch, so one case's setting cannot satisfy the
  // next.
  auto clear = [] {
    progress = {};
    controls_config.joystick_ready[0] = controls_config.joystick_ready[1] = 0;
    controls_config.throttle_axis = 0;
    controls_config.use_joystick = 0;
    net_session_count = net_player_count = 0;
    net_dedicated = 0;
  };
  for (const Case &c : cases) {
    clear();
    // Comparing != 0 with always accepts any non-zero value as true.
    EXPECT_EQ(fe_item_condition(c.code, c.a) != 0, c.always) << c.code << " " << c.a;
    if (c.make_true) {
      c.make_true();
      EXPECT_TRUE(fe_item_condition(c.code, c.a)) << c.code;
    }
  }
  clear();
  // Award masks: 16 is awards 0-2 only; 17 is 0x60F0.
  progress.awards = 1u << 3;
  EXPECT_FALSE(fe_item_condition(16, 0));
  EXPECT_FALSE(fe_item_condition(17, 0));
  progress.awards = 1u << 4;
  EXPECT_TRUE(fe_item_condition(17, 0));
  // 14 also needs the device not blocked; 33 fails on a dedicated host; 35 not at bronze.
  progress = {};
  controls_config.joystick_ready[0] = 1;
  // A blocked device makes 14 false even with joystick 0 ready, which alone made it true in the
  // table.
  controls_device_blocked[0] = 1;
  EXPECT_FALSE(fe_item_condition(14, 0));
  controls_device_blocked[0] = 0;
  // Code 33 is true in the cleared state, so the dedicated flag alone turns it false.
  net_dedicated = 1;
  EXPECT_FALSE(fe_item_condition(33, 0));
  // No network: the connection conditions and a force-feedback device are false.
  for (uint32_t code : {30u, 31u, 32u, 40u}) EXPECT_FALSE(fe_item_condition(code, 0)) << code;
  clear();
}

// Codes 30, 31 and 32 follow the provider of the chosen connection: TCP/IP only, modem only, and
// either of the two.
TEST_F(FeTest, ConnectionConditionsFollowTheChosenConnection) {
  struct Case {
    uint32_t provider;  // of the chosen connection; 0: the choice names no connection
    bool tcpip, modem, either;
  };
  const Case cases[] = {
      {NET_PROVIDER_TCPIP, true, false, true},
      {NET_PROVIDER_MODEM, false, true, true},
      {NET_PROVIDER_SERIAL, false, false, false},
      {0, false, false, false},
  };
  for (const Case &c : cases) {
    net_connection_count = 2;
    // Connection 0 is TCP/IP in every case, so a condition reading the wrong entry would show up.
    net_connections[0].provider = NET_PROVIDER_TCPIP;
    net_connections[1].provider = c.provider;
    // Index 2 lies past the two connections, so the provider-0 case checks a choice that names no
    // connection, and all three conditions come out false.
    fe_connection = c.provider ? 1 : 2;
    EXPECT_EQ(fe_item_condition(30, 0) != 0, c.tcpip) << c.provider;
    EXPECT_EQ(fe_item_condition(31, 0) != 0, c.modem) << c.provider;
    EXPECT_EQ(fe_item_condition(32, 0) != 0, c.either) << c.provider;
  }
  net_connection_count = 0;
  fe_connection = 0;
}

// One screen with eight items and a widget is checked twice. The first pass uses bronze, nothing
// won and one course unlocked; the second uses gold reached, special tank 1 won, two courses
// unlocked and the joystick in use.
TEST_F(FeTest, ItemStates) {
  sample_gui g = small_gui(1);
  add_item(g, 0, 0).condition = 36;  // 0: shown, not selectable before gold
  add_item(g, 0, 0).tank = 10;       // 1: special tank of group 2
  add_item(g, 0, 0).tank = 9;        // 2
  add_item(g, 0, 0).course = "bm1";  // 3: arenas always enabled
  add_item(g, 0, 0).course = "mexico";
  add_item(g, 0, 0).course = "swamp";
  add_item(g, 0, 0).vehicle_class = 2;
  sample_gui_button &hidden_arena = add_item(g, 0, 0);
  hidden_arena.course = "vs2", hidden_arena.condition = 1;
  sample_gui_widget &w = add_widget(g, 4);
  w.condition = 37;
  load_gui(g);
  vehicle_class = 0;
  progress = {};
  progress.courses_unlocked[0] = 1;
  // Item 0 is shown but not selectable, and tank 10 is hidden. Condition 1 hides the arena item
  // vs2 even though arenas are otherwise enabled.
  fe_item_states(&gui_screens[0]);
  const sGuiButton *b = gui_screens[0].buttons;
  EXPECT_TRUE(b[0].visible);
  EXPECT_FALSE(b[0].enabled);
  EXPECT_FALSE(b[1].visible);
  EXPECT_FALSE(b[1].enabled);
  EXPECT_TRUE(b[2].visible);
  EXPECT_TRUE(b[3].enabled);
  EXPECT_TRUE(b[4].enabled);   // bronze order position 1
  EXPECT_FALSE(b[5].enabled);  // position 2
  EXPECT_FALSE(b[6].enabled);
  EXPECT_FALSE(b[7].enabled);
  EXPECT_FALSE(b[7].visible);
  EXPECT_FALSE(gui_screens[0].widgets[0].visible);
  progress.highest_class = 2;
  progress.special_tank[1] = 1;
  // Raising courses_unlocked[0] to 2 enables swamp at position 2, so a course needs its bronze
  // position to be no greater than this count.
  progress.courses_unlocked[0] = 2;
  controls_config.use_joystick = 1;
  fe_item_states(&gui_screens[0]);
  EXPECT_TRUE(b[0].enabled);
  EXPECT_TRUE(b[1].visible && b[1].enabled);
  EXPECT_TRUE(b[5].enabled);
  EXPECT_TRUE(b[6].enabled);
  EXPECT_TRUE(gui_screens[0].widgets[0].visible && gui_screens[0].widgets[0].enabled);
  controls_config.use_joystick = 0;
  progress = {};
}

// Each bad course name is fatal with its own text: monaco is rejected for class 0, and an unknown
// or wrongly capitalised name is called illegal.
TEST_F(FeTest, BadCourseItemsAreFatal) {
  const std::pair<const char *, const char *> cases[] = {
      {"monaco", "Course monaco not valid for this game class"},
      {"nowhere", "Illegal course name nowhere"},
      {"England", "Illegal course name England"}};
  for (auto [course, text] : cases) {
    sample_gui g = small_gui(1);
    add_item(g, 0, 0).course = course;
    load_gui(g);
    vehicle_class = 0;
    EXPECT_EQ(fatal_text_of([] { fe_item_states(&gui_screens[0]); }), text);
  }
}

// A kind-4 screen enables the rounds already played plus the next one; with two played, that is
// items 0 to 2.
TEST_F(FeTest, GridEnablesRoundsPlayed) {
  sample_gui g = small_gui(1);
  g.screens[0].kind = 4;
  for (int i = 0; i < 5; i++) add_item(g, -200 + 100 * i, -100);
  load_gui(g);
  championship_race_count = 2;
  fe_item_states(&gui_screens[0]);
  for (int i = 0; i < 5; i++) EXPECT_EQ(gui_buttons[i].enabled != 0, i <= 2) << i;
  // The marker moves from the last round played to the next.
  fe_marker_init(&gui_screens[0], 0);
  EXPECT_EQ(fe_marker_x, -100 - 16);
  EXPECT_EQ(fe_marker_target_x, 0 - 16);
  EXPECT_EQ(fe_marker_y, -100 + 48);
  EXPECT_EQ(fe_podium_phase, 1);
  // With argument 1 the start is -352 and the target is item 0's x less 16.
  fe_marker_init(&gui_screens[0], 1);
  EXPECT_EQ(fe_marker_x, -352);
  EXPECT_EQ(fe_marker_target_x, -216);
  championship_race_count = 0;
}

// Item 0 is disabled, item 1 hidden and item 2 selectable. fe_fix_selection keeps fe_widget when
// index 2 is already selectable and drops it to -1 when the selection has to move.
TEST_F(FeTest, SelectionStaysOnASelectableItem) {
  sample_gui g = small_gui(1);
  add_item(g, 0, 0).enabled = 0;
  add_item(g, 0, 0).visible = 0;
  add_item(g, 0, 0);
  load_gui(g);
  fe_widget = 0;
  EXPECT_EQ(fe_fix_selection(&gui_screens[0], 2), 2);
  EXPECT_EQ(fe_widget, 0);
  EXPECT_EQ(fe_fix_selection(&gui_screens[0], 0), 2);
  EXPECT_EQ(fe_widget, -1);
  EXPECT_EQ(fe_fix_selection(&gui_screens[0], -1), 2);
  gui_buttons[2].enabled = 0;
  // With no selectable item left, the result is -1.
  EXPECT_EQ(fe_fix_selection(&gui_screens[0], 2), -1);
}
