// The menu file and character map: the sample files load whole and round-trip, kinds are
// rewritten and recorded, captions resolved, and every malformed field is fatal naming the file
// and the field.
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>

#include "core/base/stream.h"
#include "tests/frontend/fe_fixture.h"
#include "tests/support/temp_dir.h"

// Checks the state present on entry, before the test loads anything itself: the menu state on
// screen 0, the three hooks set to fe_tick, fe_render and fe_overlay, character-map entries
// present for letters, space, quote, backslash and three codes above 127 while code 1 stays
// absent, and the screens recorded by kind.
TEST_F(FeTest, SampleMenusLoadOnEntry) {
  EXPECT_STREQ(gui_file_name, "guipceng.gui");
  EXPECT_EQ(fe_state, FE_STATE_MENU);
  EXPECT_EQ(fe_screen, 0);
  EXPECT_EQ(frame_hook, fe_tick);
  EXPECT_EQ(render_custom_hook, fe_render);
  EXPECT_EQ(render_overlay_hook, fe_overlay);
  // Each code is cast to int so the braced list has one element type, and the failing code is
  // streamed into the message.
  for (int c : {int('A'), int('z'), int(' '), int('"'), int('\\'), 0xB5, 0xBA, 0xE9})
    EXPECT_TRUE(fe_cmap[c].present) << c;
  EXPECT_FALSE(fe_cmap[1].present);
  EXPECT_NE(fe_best_times_screen, 0);
  EXPECT_NE(fe_quit_screen, 0);
  EXPECT_NE(fe_language_screen, 0);
  // If both room screens were left at 0 they would be equal, so this also requires at least one of
  // them to be recorded.
  EXPECT_NE(fe_join_room_screen, fe_other_room_screen);
  EXPECT_STREQ(fe_axis_names[0], "X axis");
  EXPECT_STREQ(gui_fixed_texts[70], "Network");
}

TEST_F(FeTest, LanguageNamesTheFile) {
  // Language numbers 0 and 1 both name the English file, and 9, outside 0 to 5, falls back to it;
  // each of 2 to 5 names its own file.
  const std::pair<int, const char *> cases[] = {{0, "guipceng.gui"}, {1, "guipceng.gui"}, {2, "guipcfre.gui"},
                                                {3, "guipcger.gui"}, {4, "guipcspa.gui"}, {5, "guipcita.gui"},
                                                {9, "guipceng.gui"}};
  // Each pass loads the file for the current language, so the pass for 5 replaces the texts left
  // by the pass before it.
  for (auto [lang, name] : cases) {
    language = lang;
    load_gui_file();
    EXPECT_STREQ(gui_file_name, name) << lang;
    // Only the Italian pass checks a text, which shows that gui_text reads from the file just
    // loaded.
    if (lang == 5) {
      EXPECT_STREQ(gui_text(29), "S\xEC");  // Italian "on"
    }
  }
}

// The writer's records come back field for field.
TEST_F(FeTest, MenuFileRoundTrip) {
  // Loads the writer's English sample and compares every loaded record with the record it was
  // written from.
  const sample_gui g = sample_gui_menus(1);
  load_gui(g);
  ASSERT_EQ(gui_screen_count, int(g.screens.size()));
  ASSERT_EQ(gui_button_count, int(g.buttons.size()));
  ASSERT_EQ(gui_widget_count, int(g.widgets.size()));
  // Screens keep their back link and two-player flag, col and row arrive as grid_x and grid_y, and
  // first_button and first_widget become pointers, so first_button 3 must give gui_buttons + 3.
  for (size_t i = 0; i < g.screens.size(); i++) {
    const sGuiScreen &s = gui_screens[i];
    const sample_gui_screen &w = g.screens[i];
    EXPECT_EQ(s.back, w.back);
    EXPECT_EQ(s.two_player, w.two_player);
    EXPECT_EQ(s.grid_x, w.col);
    EXPECT_EQ(s.grid_y, w.row);
    EXPECT_EQ(s.button_count, w.button_count);
    EXPECT_EQ(s.buttons, gui_buttons + w.first_button);
    EXPECT_EQ(s.widgets, gui_widgets + w.first_widget);
  }
  for (size_t i = 0; i < g.buttons.size(); i++) {
    const sGuiButton &b = gui_buttons[i];
    const sample_gui_button &w = g.buttons[i];
    EXPECT_EQ(b.kind, w.kind);
    EXPECT_EQ(b.caption_number, w.caption);
    EXPECT_EQ(b.x, w.x);
    EXPECT_EQ(b.y, w.y);
    EXPECT_EQ(b.link, w.link);
    EXPECT_EQ(b.tank, w.tank);
    EXPECT_EQ(b.condition, w.condition);
    EXPECT_EQ(b.condition_arg, w.condition_arg);
    EXPECT_EQ(b.action, w.action);
    EXPECT_EQ(b.race_start, w.race_start);
    EXPECT_EQ(b.widget, w.widget);
    EXPECT_EQ(b.vehicle_class, w.vehicle_class);
    EXPECT_EQ(b.language, w.language);
    EXPECT_EQ(b.plate, w.plate);
    // course is a fixed 8-byte field that need not end in a terminator, so strnlen caps its length
    // at 8 before the comparison.
    EXPECT_EQ(std::string(b.course, strnlen(b.course, 8)), w.course);
    // Caption numbers count from 1 and 0 means none: caption 5 resolves to gui_texts[4], and
    // caption 0 to a null pointer.
    if (w.caption) {
      EXPECT_EQ(b.caption, gui_texts[w.caption - 1]);
    } else {
      EXPECT_EQ(b.caption, nullptr);
    }
  }
  for (size_t i = 0; i < g.widgets.size(); i++) {
    const sGuiWidget &a = gui_widgets[i];
    const sample_gui_widget &w = g.widgets[i];
    EXPECT_EQ(a.type, w.type);
    EXPECT_EQ(a.x, w.x);
    EXPECT_EQ(a.width, w.width);
    EXPECT_EQ(a.min, w.min);
    EXPECT_EQ(a.max, w.max);
    EXPECT_EQ(a.slot, w.slot);
    EXPECT_EQ(a.condition, w.condition);
    EXPECT_EQ(a.source, w.source);
    EXPECT_EQ(a.setting, w.setting);
    EXPECT_EQ(a.label_number, w.label);
  }
  // Each text is a fixed 80-byte record compared whole, so the bytes after its terminator must
  // match as well.
  for (size_t i = 0; i < g.texts.size(); i++)
    EXPECT_EQ(std::memcmp(gui_texts[i], g.texts[i].data(), 80), 0) << i;
}

// One layout in five languages: the same screens, items and widgets, the same text numbers. The
// language screen holds the same items, each in its place, but each file lists its own
// language first.
TEST_F(FeTest, FiveFilesShareLayoutAndTextNumbers) {
  // The language screen is the English layout's screen of kind 6, and its items are buttons
  // [first_button, first_button + button_count); if no such screen exists both bounds stay 0 and
  // the ASSERT_LT stops the test.
  const sample_gui en = sample_gui_menus(1);
  size_t languages_from = 0, languages_to = 0;
  for (const sample_gui_screen &s : en.screens)
    if (s.kind == 6) languages_from = s.first_button, languages_to = s.first_button + s.button_count;
  ASSERT_LT(languages_from, languages_to);
  // Runs for English too: the first language item must carry the file's own language, and each
  // language item is matched by linear search to the English item of that language, whose caption,
  // position and plate it must share.
  for (int l = 1; l <= 5; l++) {
    const sample_gui g = sample_gui_menus(l);
    ASSERT_EQ(g.buttons.size(), en.buttons.size());
    EXPECT_EQ(g.buttons[languages_from].language, l);
    for (size_t i = languages_from; i < languages_to; i++) {
      size_t k = languages_from;
      while (k < languages_to && en.buttons[k].language != g.buttons[i].language) k++;
      ASSERT_LT(k, languages_to) << l << " " << i;
      EXPECT_EQ(g.buttons[i].caption, en.buttons[k].caption) << l << " " << i;
      EXPECT_EQ(g.buttons[i].x, en.buttons[k].x) << l << " " << i;
      EXPECT_EQ(g.buttons[i].y, en.buttons[k].y) << l << " " << i;
      EXPECT_EQ(g.buttons[i].plate, en.buttons[k].plate) << l << " " << i;
    }
  }
  // Languages 2 to 5 against English: the same counts, fixed text base and text count, and outside
  // the language screen each button keeps its caption number, position, action and link.
  for (int l = 2; l <= 5; l++) {
    const sample_gui g = sample_gui_menus(l);
    ASSERT_EQ(g.screens.size(), en.screens.size());
    ASSERT_EQ(g.buttons.size(), en.buttons.size());
    ASSERT_EQ(g.widgets.size(), en.widgets.size());
    EXPECT_EQ(g.fixed_text_base, en.fixed_text_base);
    EXPECT_EQ(g.texts.size(), en.texts.size());
    for (size_t i = 0; i < g.buttons.size(); i++) {
      if (i >= languages_from && i < languages_to) continue;
      EXPECT_EQ(g.buttons[i].caption, en.buttons[i].caption) << l << " " << i;
      EXPECT_EQ(g.buttons[i].x, en.buttons[i].x);
      EXPECT_EQ(g.buttons[i].y, en.buttons[i].y);
      EXPECT_EQ(g.buttons[i].action, en.buttons[i].action);
      EXPECT_EQ(g.buttons[i].link, en.buttons[i].link);
    }
    for (size_t i = 0; i < g.screens.size(); i++) EXPECT_EQ(g.screens[i].kind, en.screens[i].kind);
    // Every numbered text the menus name exists in each file, and texts shown in notices and
    // formatted lines fit 63 bytes.
    for (int n : {2,   4,   5,   6,   8,   9,   10,  11,  12,  15,  20,  22,  23,  24,  27,  28,  29,  30,
                  31,  32,  33,  34,  35,  36,  101, 102, 119, 120, 121, 142, 144, 145, 146, 147, 153, 162,
                  165, 166, 167, 193, 195, 198, 199, 203, 204, 205, 207, 208, 209, 210, 211, 212, 213, 214})
      EXPECT_NE(g.texts[size_t(n - 1)][0], 0) << "language " << l << " text " << n;
    // Fixed texts count from 1 above fixed_text_base, so fixed text 13 is texts[base + 12]; each
    // of 13 to 70 must be shorter than 64 bytes.
    for (int n = 13; n <= 70; n++) {
      const auto &t = g.texts[size_t(int(g.fixed_text_base) + n - 1)];
      EXPECT_LT(strnlen(t.data(), 80), 64u) << l << " B+" << n;
    }
    // These eight texts must stay under 40 bytes in every language.
    for (int n : {4, 5, 6, 142, 203, 207, 209, 210})
      EXPECT_LT(strnlen(g.texts[size_t(n - 1)].data(), 80), 40u) << l << " " << n;
  }
}

// The kinds of the file and what they become, with the screens recorded.
TEST_F(FeTest, KindRewritesAndRecordedScreens) {
  // One screen kind, the kind it must have after loading, and the variable that must record its
  // screen index, or null when none does.
  struct Case {
    uint32_t kind, after;
    int32_t *recorded;
  };
  // Kinds with after 0 are cleared once loaded, 19 becomes 15, and 1, 2, 4, 7, 10, 17 and 21 keep
  // their kind.
  const Case cases[] = {{1, 1, &fe_best_times_screen},
                        {3, 0, nullptr},
                        {5, 0, nullptr},
                        {6, 0, &fe_language_screen},
                        {12, 0, &fe_network_screen},
                        {13, 0, &fe_sessions_screen},
                        {16, 0, &fe_serial_screen},
                        {17, 17, &fe_modem_screen},
                        {18, 0, &fe_host_screen},
                        {19, 15, &fe_host_room_screen},
                        {20, 0, &fe_lobby_host_screen},
                        {21, 21, &fe_lobby_screen},
                        {22, 0, nullptr},
                        {23, 0, &fe_quit_screen},
                        {2, 2, nullptr},
                        {4, 4, nullptr},
                        {7, 7, nullptr},
                        {10, 10, nullptr}};
  // The appended screens start at index 1, after the one small_gui(1) gives, so results are read
  // at gui_screens[i + 1] and recorded indexes are i + 1.
  sample_gui g = small_gui(1);
  for (const Case &c : cases) {
    sample_gui_screen s;
    s.kind = c.kind;
    g.screens.push_back(s);
  }
  load_gui(g);
  for (size_t i = 0; i < std::size(cases); i++) {
    EXPECT_EQ(gui_screens[i + 1].kind, cases[i].after) << cases[i].kind;
    if (cases[i].recorded) {
      EXPECT_EQ(*cases[i].recorded, int(i + 1)) << cases[i].kind;
    }
  }
}

// With the kind 13 and kind 14 screens in either order, the join room is the kind-14 screen whose
// back names the kind-13 screen (2 when 13 comes first, 1 otherwise), and of two kind-12 screens
// at 3 and 4 the later is recorded and both are cleared to kind 0.
TEST_F(FeTest, LaterScreenOfAKindIsRecordedAndSessionRoomsFindTheirBack) {
  for (bool thirteen_first : {true, false}) {
    sample_gui g = small_gui(1);
    sample_gui_screen a, b, net1, net2;
    a.kind = 13;
    b.kind = 14;
    b.back = thirteen_first ? 1 : 2;
    net1.kind = net2.kind = 12;
    if (thirteen_first)
      g.screens.push_back(a), g.screens.push_back(b);
    else
      g.screens.push_back(b), g.screens.push_back(a);
    g.screens.push_back(net1);
    g.screens.push_back(net2);
    // Both are zeroed first so values left by an earlier load cannot pass the checks.
    fe_join_room_screen = fe_other_room_screen = 0;
    load_gui(g);
    EXPECT_EQ(fe_join_room_screen, thirteen_first ? 2 : 1);
    EXPECT_EQ(fe_other_room_screen, 0);
    EXPECT_EQ(fe_network_screen, 4);
    EXPECT_EQ(gui_screens[3].kind, 0u);
    EXPECT_EQ(gui_screens[4].kind, 0u);
  }
}

// line2 and line3 are byte offsets into the caption's text; with each line ending in a terminator,
// "ONE" occupies bytes 0 to 3, so offset 4 finds "TWO" and offset 8 finds "THREE".
TEST_F(FeTest, CaptionLinesFollowTheirRules) {
  sample_gui g = small_gui(1);
  g.texts[4] = sample_gui_text({"ONE", "TWO", "THREE"});
  // add_item returns a reference, so assigning {} resets the new item's fields before they are
  // set.
  add_item(g, 0, 0) = {};
  g.buttons[0].caption = 5, g.buttons[0].line2 = 4, g.buttons[0].line3 = 8;
  // With no caption, neither extra line resolves even though its offsets are set.
  add_item(g, 0, 0).caption = 0;
  g.buttons[1].line2 = 4, g.buttons[1].line3 = 8;
  // With line2 at 0 the third line stays null too, though line3 is 8.
  add_item(g, 0, 0).caption = 5;
  g.buttons[2].line2 = 0, g.buttons[2].line3 = 8;
  load_gui(g);
  EXPECT_STREQ(gui_buttons[0].caption, "ONE");
  EXPECT_STREQ(gui_buttons[0].caption2, "TWO");
  EXPECT_STREQ(gui_buttons[0].caption3, "THREE");
  EXPECT_EQ(gui_buttons[1].caption, nullptr);
  EXPECT_EQ(gui_buttons[1].caption2, nullptr);
  EXPECT_EQ(gui_buttons[1].caption3, nullptr);
  EXPECT_STREQ(gui_buttons[2].caption, "ONE");
  EXPECT_EQ(gui_buttons[2].caption2, nullptr);
  EXPECT_EQ(gui_buttons[2].caption3, nullptr);
}

// Every malformed field: the fatal text names the file and the field.
TEST_F(FeTest, BadMenuFilesAreFatalNamingTheField) {
  // The field name the fatal text must contain, and a change that spoils one field of an otherwise
  // valid file.
  struct Case {
    const char *field;
    std::function<void(sample_gui &)> spoil;
  };
  const Case cases[] = {
      {"back screen", [](sample_gui &g) { g.screens[0].back = 5; }},
      {"back screen", [](sample_gui &g) { g.screens[0].back = -1; }},
      {"grid position", [](sample_gui &g) { g.screens[0].col = 5000000; }},
      {"first item", [](sample_gui &g) { g.screens[1].first_button = 3; }},
      {"first item", [](sample_gui &g) { g.screens[1].button_count = 5; }},
      {"first widget", [](sample_gui &g) { g.screens[1].first_widget = 9; }},
      {"item count",
       [](sample_gui &g) {
         // Resizing the buttons to 140 keeps the range inside the button array, so only the count
         // of 129 can be faulted.
         g.screens[1].button_count = 129;
         g.buttons.resize(140);
       }},
      {"item link screen", [](sample_gui &g) { g.buttons[0].link = 7; }},
      {"item link screen", [](sample_gui &g) { g.buttons[0].kind = 1, g.buttons[0].link = -1; }},
      {"item caption", [](sample_gui &g) { g.buttons[0].caption = 101; }},
      {"item second line offset", [](sample_gui &g) { g.buttons[0].line2 = 80; }},
      {"item third line offset", [](sample_gui &g) { g.buttons[0].line3 = 200; }},
      {"item icon name", [](sample_gui &g) { g.buttons[0].icon = 40; }},
      {"item icon name",
       [](sample_gui &g) {
         // Icon numbers are offsets into the name pool; the name at offset 1 is terminated but too
         // long for the field.
         g.pool = std::string("averyveryverylongname") + '\0';
         g.buttons[0].icon = 1;
       }},
      {"name pool", [](sample_gui &g) { g.pool = "abc"; }},
      {"item tank number", [](sample_gui &g) { g.buttons[0].tank = 16; }},
      {"item tank number", [](sample_gui &g) { g.buttons[0].tank = -1; }},
      {"item language", [](sample_gui &g) { g.buttons[0].language = 6; }},
      {"item vehicle class", [](sample_gui &g) { g.buttons[0].vehicle_class = 3; }},
      {"item vehicle class", [](sample_gui &g) { g.buttons[0].vehicle_class = -2; }},
      {"item condition argument",
       [](sample_gui &g) { g.buttons[0].condition = 3, g.buttons[0].condition_arg = 2; }},
      {"item widget index", [](sample_gui &g) { g.buttons[0].widget = 1; }},
      {"item position", [](sample_gui &g) { g.buttons[0].x = 1 << 30; }},
      {"widget type", [](sample_gui &g) { g.widgets[0].type = 11; }},
      {"widget type", [](sample_gui &g) { g.widgets[0].type = 0; }},
      {"widget data source", [](sample_gui &g) { g.widgets[0].source = 29; }},
      {"widget label", [](sample_gui &g) { g.widgets[0].label = 300; }},
      {"binding slot", [](sample_gui &g) { g.widgets[0].type = 5, g.widgets[0].slot = 25; }},
      {"binding slot", [](sample_gui &g) { g.widgets[0].type = 10, g.widgets[0].slot = 0; }},
      {"slider range",
       [](sample_gui &g) { g.widgets[0].type = 1, g.widgets[0].width = 10, g.widgets[0].min = 5; }},
      {"widget width", [](sample_gui &g) { g.widgets[0].type = 9, g.widgets[0].width = 0; }},
      {"widget setting index", [](sample_gui &g) { g.widgets[0].source = 2, g.widgets[0].setting = 2; }},
      {"widget setting index",
       [](sample_gui &g) { g.widgets[0].type = 5, g.widgets[0].slot = 3, g.widgets[0].setting = -1; }},
      {"widget setting index", [](sample_gui &g) { g.widgets[0].condition = 14, g.widgets[0].setting = 5; }},
      {"fixed text base", [](sample_gui &g) { g.fixed_text_base = 31; }},
      {"text (not terminated)", [](sample_gui &g) { g.texts[6].fill('x'); }},
  };
  // Each case starts from a two-screen file with one item and one widget of type 6, applies one
  // spoil, and needs both the file name and the field name in the fatal text; several fields are
  // tested at both ends of their range.
  for (const Case &c : cases) {
    sample_gui g = small_gui(2);
    add_item(g, 0, 0);
    add_widget(g, 6);
    c.spoil(g);
    const std::string text = fatal_text_of([&] { load_gui(g); });
    EXPECT_NE(text.find("test.gui"), std::string::npos) << c.field << ": " << text;
    EXPECT_NE(text.find(c.field), std::string::npos) << c.field << ": " << text;
  }
}

// A slider's value outside its range and a list box's value below -1 load as they stand: the
// knob stops at the track's end and the list shows no entry, so such a file draws.
TEST_F(FeTest, ValuesOutsideTheirRangesLoadAndDraw) {
  // position is checked only for types 1 to 3, the slider types here.
  struct Case {
    int type;
    int16_t width;
    int32_t min, max, value;
    int32_t position;  // the knob after loading (sliders)
  };
  // Traced: range 1000 to 2000 with a value far below gives knob 0, 2001 gives 10 (the width), and
  // INT32_MAX with width 40 gives 40, so the knob stays within 0 to width; the type 9 values fall
  // below -1.
  const Case cases[] = {
      {1, 10, 1000, 2000, -2147483600, 0}, {3, 10, 1000, 2000, 2001, 10}, {2, 40, 0, 100, 2147483647, 40},
      {9, 100, 0, 0, -2147483600, 0},      {9, 3, 0, 0, -2, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(::testing::Message() << "type " << c.type << ", value " << c.value);
    sample_gui g = small_gui(2);
    add_item(g, 0, 0);
    sample_gui_widget &w = add_widget(g, c.type);
    w.width = c.width, w.min = c.min, w.max = c.max, w.value = c.value;
    // An empty fatal text means the load completed.
    EXPECT_EQ(fatal_text_of([&] { load_gui(g); }), "");
    EXPECT_EQ(gui_widgets[0].value, c.value);
    if (c.type <= 3) {
      fe_slider_position(&gui_widgets[0]);
      EXPECT_EQ(gui_widgets[0].position, c.position);
    }
    // Drawing screen 1 at 320 by 240 with these values must not be fatal either.
    EXPECT_EQ(fatal_text_of([&] { fe_draw_widgets(&gui_screens[1], 320, 240, 0, -1); }), "");
  }
}

TEST_F(FeTest, BadBlockSizesAreFatal) {
  // The header holds 32-bit little-endian counts at offsets 0, 4, 8, 12 and 16. The tests expect a
  // screens size that is a multiple of 44, nonzero and under 97 records, and a buttons size that
  // is a multiple of 64 and under 257 records.
  const sample_bytes good = sample_gui_bytes(small_gui(2));
  struct Case {
    const char *field;
    size_t at;
    uint32_t value;
  };
  const Case cases[] = {{"screens block size", 0, 45},
                        {"screens block size", 0, 97 * 44},
                        {"screens block size", 0, 0},
                        {"buttons block size", 4, 63},
                        {"buttons block size", 4, 257 * 64},
                        {"widgets block size", 8, 57 * 129},
                        {"name pool size", 12, 1025},
                        {"text count", 16, 481},
                        {"length", 16, 101}};
  // Writes the value low byte first into a copy of the good image, changing only that header
  // field.
  for (const Case &c : cases) {
    sample_bytes b = good;
    for (int i = 0; i < 4; i++) b[c.at + size_t(i)] = uint8_t(c.value >> (8 * i));
    const std::string text = fatal_text_of([&] { gui_load_image("test.gui", b.data(), b.size(), 0); });
    EXPECT_NE(text.find(c.field), std::string::npos) << c.field << ": " << text;
  }
  // Truncating at 0 bytes, inside the header at 23, or one byte short must each be fatal naming
  // the file.
  for (size_t cut : {size_t(0), size_t(23), good.size() - 1}) {
    const std::string text = fatal_text_of([&] { gui_load_image("test.gui", good.data(), cut, 0); });
    EXPECT_NE(text.find("test.gui"), std::string::npos) << cut;
  }
}

TEST_F(FeTest, MissingFilesAreFatal) {
  // An empty directory holding only GUI becomes the current base; gui_forget_root drops the root
  // opened earlier so the loader looks here, and language 5 names guipcita.gui.
  const std::filesystem::path empty = temp_dir_new("fe_empty");
  ASSERT_FALSE(empty.empty());
  std::filesystem::create_directories(empty / "GUI");
  ff_cwd_dir = ff_add_base_dir(empty.c_str(), nullptr);
  gui_forget_root();
  language = 5;
  EXPECT_EQ(fatal_text_of([] { load_gui_file(); }), "Gui file guipcita.gui missing!");
  EXPECT_EQ(fatal_text_of([] { load_cmap(); }), "Character map (cmap.dat) missing!");
  std::filesystem::remove_all(empty);
}

// cmap.dat entries read from a stream.
static std::string load_cmap_text(const std::string &text) {
  // Writes the text as cmap.dat in a new directory, opens it through a base dir and root, and
  // returns the fatal text of cmap_load_stream, empty on success; the stream is closed before its
  // root and base dir, and the directory is removed last.
  const std::filesystem::path path = temp_dir_new("fe_cmap");
  sample_write_text((path / "cmap.dat").string(), text);
  sFFBaseDir *base = ff_add_base_dir(path.c_str(), nullptr);
  sFFRoot *root = ff_open_root("", base);
  sFFStream *f = ff_fopen(root, "cmap.dat", "rb");
  std::string err = fatal_text_of([&] { cmap_load_stream(f); });
  if (err.empty()) ff_fclose(f);  // the fatal path closes every open stream itself
  ff_close_root(root);
  ff_remove_base_dir(base);
  std::filesystem::remove_all(path);
  return err;
}

// A line holds a quoted name, then the code when the name is not one character, then font, u, v
// and advance; "A" takes its code from its character, and its second line replaces the first.
TEST_F(FeTest, CharacterMapEntries) {
  EXPECT_EQ(load_cmap_text(
                "# a comment\n\"special\" 128 1 0 16 12\n\"A\" 0 32 0 14\n\"A\" 2 48 16 9\n\"\" 0 0 0 3\n"),
            "");
  EXPECT_TRUE(fe_cmap[128].present);
  EXPECT_EQ(fe_cmap[128].font, 1u);
  EXPECT_EQ(fe_cmap[128].v, 16u);
  EXPECT_EQ(fe_cmap[128].advance, 12u);
  EXPECT_EQ(fe_cmap[int{'A'}].font, 2u);
  EXPECT_EQ(fe_cmap[int{'A'}].u, 48u);
  EXPECT_EQ(fe_cmap[int{'A'}].advance, 9u);
  EXPECT_TRUE(fe_cmap[0].present);
  EXPECT_FALSE(fe_cmap[int{'B'}].present);  // every entry is cleared before reading
  // Code 256 is over 255, u 250 and advance 500 are out of range, two fields are too few, and a
  // code that is not a number fails after the name.
  const std::pair<const char *, const char *> bad[] = {{"\"special\" 256 0 0 0 5\n", "bad code 256"},
                                                       {"\"B\" 0 250 0 5\n", "bad texel position"},
                                                       {"\"B\" 0 0 0 500\n", "bad advance"},
                                                       {"\"B\" 0 0\n", "incomplete"},
                                                       {"\"special\" x\n", "bad code after"}};
  for (auto [text, want] : bad) EXPECT_NE(load_cmap_text(text).find(want), std::string::npos) << text;
}
