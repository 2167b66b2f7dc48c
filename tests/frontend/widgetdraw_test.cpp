// Widget drawing through the quad queue: the list box's window of entries and its arrows, the
// text field's overflow marks, the bars' widths, the toggle's words, the tank statistics panel,
// the championship target of the course panel.
#include <cstring>
#include <string>
#include <vector>

#include "frontend/fe_local.h"
#include "frontend/net/net_prefs.h"
#include "frontend/net/net_session.h"
#include "tests/frontend/fe_fixture.h"

namespace {

// True when want is the start of got, quad for quad.
bool starts_with(const std::vector<sFeQuad> &got, const std::vector<sFeQuad> &want) {
  if (got.size() < want.size()) return false;
  for (size_t i = 0; i < want.size(); i++)
    if (got[i].surface != want[i].surface ||
        std::memcmp(got[i].vertices, want[i].vertices, sizeof got[i].vertices) != 0)
      return false;
  return true;
}

// Loads one screen holding one widget (and an item to select it) and returns the widget.
sGuiWidget &one_widget(uint32_t type, uint32_t source, int16_t width, int x, int y) {
  sample_gui g = small_gui(1);
  sample_gui_widget &w = add_widget(g, type);
  w.source = source, w.width = width, w.x = x, w.y = y;
  if (type >= 1 && type <= 3) w.min = 0, w.max = 100;
  add_item(g, 0, 0).widget = 0;
  load_gui(g);
  return gui_screens[0].widgets[0];
}

}  // namespace

// The list box shows a window of `width` lines with the chosen entry in the middle (the extra
// line of an even count below); entries outside the list are skipped; the arrows show what lies
// beyond the window, dim when not edited, bright and blinking when edited.
TEST_F(FeTest, ListBoxWindowAndArrows) {
  // Baud rates: 7 entries. Origin (320, 240), widget at (0, 0): cx 320, top = 238 - 10 (n - 1).
  struct Case {
    int lines, value;
    bool edited, blink;
    std::vector<int> shown;  // entry indexes drawn, top to bottom
    int first_line;          // the line of the first shown entry, counted from the window's top
    bool up, down;
  };
  const Case cases[] = {
      {5, 0, false, true, {0, 1, 2}, 2, false, true},
      {4, 5, false, true, {4, 5, 6}, 0, true, false},
      {3, 3, false, true, {2, 3, 4}, 0, true, true},
      {3, 3, true, true, {2, 3, 4}, 0, true, true},
      {3, 3, true, false, {2, 3, 4}, 0, false, false},
      {3, 3, false, false, {2, 3, 4}, 0, true, true},
      {1, 6, false, true, {6}, 0, true, false},
      {7, 3, false, true, {0, 1, 2, 3, 4, 5, 6}, 0, false, false},
      {3, -1, false, true, {}, 0, false, false},
      // Values the running game may set at the int range's ends: nothing lies in the window,
      // and the arrows point to the list.
      {100, -2147483600, false, true, {}, 0, false, true},
      {100, 2147483597, false, true, {}, 0, true, false},
      {100, 2147483647, false, true, {}, 0, true, false},
      {1, 2147483647, false, true, {}, 0, true, false},
      {32767, -2147483647 - 1, false, true, {}, 0, false, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(::testing::Message() << c.lines << " lines, value " << c.value << (c.edited ? " edited" : "")
                                      << (c.blink ? "" : " blink off"));
    sGuiWidget &w = one_widget(9, 17, int16_t(c.lines), 0, 0);
    w.value = c.value;
    fe_anim_clock = c.blink ? 0 : 512;
    const auto got = drawn([&] { fe_draw_widgets(&gui_screens[0], 320, 240, 0, c.edited ? 0 : -1); });
    const int top = 238 - 10 * (c.lines - 1);
    const auto want = drawn([&] {
      fe_layer = 3;
      for (size_t k = 0; k < c.shown.size(); k++) {
        const int i = c.shown[k];
        const int grey = c.edited ? 128 : 0;
        const int r = i == c.value ? 128 : grey, gb = i == c.value ? 0 : grey;
        fe_draw_text_centred(fe_list_item_text(17, i), 320, top + 20 * (c.first_line + int(k)), r, gb, gb);
      }
      const int a = c.edited ? 128 : 64;
      if (c.up) {
        fe_set_sprite(fe_spr("arrowud"));
        fe_draw_sprite_quad(288, top - 36, 64, 32, 0, 0, a, a, a);
        fe_reset_blend();
      }
      if (c.down) {
        fe_set_sprite(fe_spr("arrowud"));
        fe_draw_sprite_quad(288, top + 20 * c.lines, 64, 32, 0, 32, a, a, a);
        fe_reset_blend();
      }
    });
    EXPECT_EQ(got.size(), want.size());
    EXPECT_TRUE(starts_with(got, want));
  }
  // The session list with no session found: its fixed notice, nothing else.
  net_session_count = 0;
  sGuiWidget &w = one_widget(9, 12, 3, 0, 0);
  w.value = 0;
  const auto got = drawn([&] { fe_draw_widgets(&gui_screens[0], 320, 240, 0, -1); });
  const auto want = drawn([] { fe_draw_text_centred(gui_fixed_texts[60], 320, 232, 128, 128, 128); });
  EXPECT_EQ(got.size(), want.size());
  EXPECT_TRUE(starts_with(got, want));
}

// A text field shows what fits: the whole text when it fits; otherwise the part that ends at the
// cursor, right-aligned, with "-" for what is cut on the left and "+" when text follows the
// cursor; or, while the text up to the cursor fits, the longest prefix that fits and "+".
TEST_F(FeTest, TextFieldOverflowMarks) {
  // A 60-pixel field at cx 320: L = 290, right edge 350, text row 232.
  const std::string name = "abcdefghijklmno";
  auto tail_within = [](std::string t) {
    while (fe_text_width(t.c_str()) > 60) t.erase(0, 1);
    return t;
  };
  std::string head = name;
  while (fe_text_width(head.c_str()) > 60) head.pop_back();
  ASSERT_LT(head.size(), name.size());
  ASSERT_GT(fe_text_width(name.substr(0, 12).c_str()), 60);
  ASSERT_LE(fe_text_width("ab"), 60);
  struct Case {
    std::string text;
    int cursor;
    std::string shown;
    bool right_aligned, minus, plus;
  };
  const Case cases[] = {
      {"abc", 3, "abc", false, false, false},
      {name, 15, tail_within(name), true, true, false},
      {name, 12, tail_within(name.substr(0, 12)), true, true, true},
      {name, 0, head, false, false, true},
      {name, 2, head, false, false, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(::testing::Message() << c.text << " cursor " << c.cursor);
    sGuiWidget &w = one_widget(8, 14, 60, 0, 0);
    std::snprintf(netpref_session_name, sizeof netpref_session_name, "%s", c.text.c_str());
    w.position = c.cursor;
    const auto got = drawn([&] { fe_draw_widgets(&gui_screens[0], 320, 240, 0, -1); });
    const auto want = drawn([&] {
      fe_layer = 3;
      fe_draw_text(c.shown.c_str(), c.right_aligned ? 350 - fe_text_width(c.shown.c_str()) : 290, 232, 0, 0,
                   0);
      if (c.minus) fe_draw_text("-", 278, 232, 0, 0, 0);
      if (c.plus) fe_draw_text("+", 354, 232, 0, 0, 0);
    });
    EXPECT_TRUE(starts_with(got, want));
    // What follows is the track: no further text quad of the field (the track's quads are
    // textured by the "bar" sprite).
    if (got.size() > want.size()) {
      EXPECT_EQ(got[want.size()].surface, fe_spr("bar") ? fe_spr("bar")->surface : nullptr);
    }
  }
  std::strcpy(netpref_session_name, "Kravolt");
}

// The bars: a centred bar grows from the middle and is at least one pixel wide; a left-aligned
// bar grows from the track's left end. Bright gold while edited, dark gold otherwise.
TEST_F(FeTest, BarWidthsByPosition) {
  struct Case {
    uint32_t type;
    int position;
    bool edited;
    int x, width;  // of the bar; the field is 100 wide at cx 320 (L = 270)
  };
  const Case cases[] = {
      {2, 0, false, 320, 1}, {2, 40, false, 300, 40}, {2, 41, true, 300, 41},    {2, 100, false, 270, 100},
      {3, 0, false, 270, 0}, {3, 40, true, 270, 40},  {3, 100, false, 270, 100},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(::testing::Message() << "type " << c.type << " position " << c.position);
    sGuiWidget &w = one_widget(c.type, 0, 100, 0, 0);
    w.position = c.position;
    const auto got = drawn([&] { fe_draw_widgets(&gui_screens[0], 320, 240, 0, c.edited ? 0 : -1); });
    const auto want = drawn([&] {
      fe_layer = 3;
      if (c.edited)
        fe_draw_flat_quad(c.x, 227, c.width, 26, 190, 175, 22);
      else
        fe_draw_flat_quad(c.x, 227, c.width, 26, 106, 98, 12);
    });
    EXPECT_TRUE(starts_with(got, want));
  }
}

// The toggle: the word on the left lights for on, the one on the right for off; the "onoff"
// halves light the same way only while the toggle's item is selected and nothing is edited.
TEST_F(FeTest, ToggleWordsAndHalves) {
  struct Case {
    int value, selection, edited;
    int left, right;  // brightness of the two halves
  };
  const Case cases[] = {
      {1, 0, -1, 128, 72},
      {0, 0, -1, 72, 128},
      {1, -1, -1, 72, 72},
      {0, 0, 0, 72, 72},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(::testing::Message()
                 << "value " << c.value << " selection " << c.selection << " edited " << c.edited);
    sGuiWidget &w = one_widget(4, 6, 0, 0, 0);
    w.value = c.value;
    const auto got = drawn([&] { fe_draw_widgets(&gui_screens[0], 320, 240, c.selection, c.edited); });
    const auto want = drawn([&] {
      fe_layer = 3;
      const int on = c.value != 0 ? 128 : 0, off = c.value != 1 ? 128 : 0;
      fe_draw_text(gui_text(29), 316 - fe_text_width(gui_text(29)), 234, on, on, on);
      fe_draw_text(gui_text(30), 326, 234, off, off, off);
      fe_set_sprite(fe_spr("onoff"));
      fe_draw_sprite_quad(262, 224, 59, 32, 0, 0, c.left, c.left, c.left);
      fe_draw_sprite_quad(320, 224, 59, 32, 0, 32, c.right, c.right, c.right);
      fe_reset_blend();
    });
    EXPECT_EQ(got.size(), want.size());
    EXPECT_TRUE(starts_with(got, want));
  }
}

// The tank statistics panel: the model centred, four grey labels, and per line the tank's pips,
// or "???" on every line for the special tank of a group.
TEST_F(FeTest, TankStatisticsPanel) {
  struct Case {
    int k;        // tank index (tank number - 1)
    int pips[4];  // 0: the special tank
  };
  const Case cases[] = {
      {0, {3, 2, 3, 3}},  {1, {1, 3, 4, 3}},  {6, {2, 3, 2, 3}}, {8, {1, 4, 3, 2}}, {11, {1, 4, 2, 3}},
      {12, {4, 1, 2, 3}}, {13, {1, 3, 3, 3}}, {4, {0, 0, 0, 0}}, {9, {0, 0, 0, 0}}, {14, {0, 0, 0, 0}},
  };
  // A panel of label width 60 centred at x 320 with its top at y 100: the labels' left edge at
  // x 250 on the rows 132, 148, 164 and 180; "???" at x 326; the pips 16 apart from x 327, each a
  // pixel below its label row.
  const int rows[4] = {132, 148, 164, 180};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.k);
    const auto got = drawn([&] { fe_draw_tank_stats(320, 100, c.k, car_models[c.k], 60); });
    const auto want = drawn([&] {
      fe_draw_text_centred(car_models[c.k], 320, 100, 128, 128, 128);
      const int labels[4] = {145, 146, 147, 162};
      for (int r = 0; r < 4; r++) fe_draw_text(gui_text(labels[r]), 250, rows[r], 96, 96, 96);
      if (c.pips[0] == 0) {
        for (int r = 0; r < 4; r++) fe_draw_text("???", 326, rows[r], 96, 96, 96);
      } else {
        fe_set_sprite(fe_spr("bubmicro"));
        for (int r = 0; r < 4; r++)
          for (int j = 0; j < c.pips[r]; j++)
            fe_draw_sprite_quad(327 + 16 * j, rows[r] + 1, 14, 14, 0, 0, 128, 128, 128);
        fe_reset_blend();
      }
    });
    EXPECT_EQ(got.size(), want.size());
    EXPECT_TRUE(starts_with(got, want));
  }
  EXPECT_STREQ(car_models[6], "EBZ Turbo 308");
  EXPECT_STREQ(car_models[12], "Kyoto Danzer  3.8i");  // two blanks
}

// The course panel on the championship grid ends with the target: the lowest place that still
// reaches the points the next round needs, in the language's ordinals; before the class's last
// race the closing text instead. A course named in other letter case is still found.
TEST_F(FeTest, ChampionshipTargetOnTheGrid) {
  struct Case {
    int vehicle_class, round, points, language;
    const char *ordinal;  // null: the last race's text
  };
  const Case cases[] = {
      {1, 2, 8, 1, "3rd"}, {1, 2, 12, 1, "8th"}, {1, 2, 13, 1, "8th"},   {1, 0, 0, 1, "4th"},
      {1, 1, 0, 1, "2nd"}, {2, 4, 0, 1, "1st"},  {1, 4, 30, 1, nullptr}, {0, 3, 30, 1, nullptr},
      {0, 2, 8, 2, "3e"},  {0, 2, 8, 3, "3"},    {0, 2, 8, 4, "3\xBA"},  {2, 5, 0, 1, nullptr},
      {0, 2, 8, 0, "3rd"},
  };
  sample_gui g = small_gui(1);
  g.screens[0].kind = 4;
  sample_gui_widget &w = add_widget(g, 7);
  w.x = 40, w.y = 20;
  add_item(g, 0, 0).course = "ENGLAND";
  load_gui(g);
  const int o = fe_course_picture(0) ? 176 : 0;
  for (const Case &c : cases) {
    SCOPED_TRACE(::testing::Message() << "class " << c.vehicle_class << " round " << c.round << " points "
                                      << c.points << " language " << c.language);
    vehicle_class = c.vehicle_class;
    championship_race_count = c.round;
    player_points = c.points;
    language = c.language;
    const auto got = drawn([] { fe_draw_course_info(&gui_screens[0], 320, 240, 0); });
    std::string text = c.ordinal ? std::string(gui_text(207)) + " " + c.ordinal : gui_text(208);
    const auto want = drawn([&] { fe_draw_text_centred(text.c_str(), 360 + o, 306, 128, 128, 128); });
    ASSERT_GE(got.size(), want.size());
    EXPECT_TRUE(starts_with(std::vector<sFeQuad>(got.end() - long(want.size()), got.end()), want));
  }
  language = 1;
  vehicle_class = 0;
  championship_race_count = 0;
  player_points = 0;
}
