// The sample menus as a player meets them, in every language: the language screen keeps an idle
// player in the language of the menus, every slider sets a volume and looks alike, the quit box
// asks its question, the key screens name their player, the German texts say "Sie", and the
// credits speak the language of the menus.
#include <cctype>
#include <string>
#include <vector>

#include "frontend/fe_local.h"
#include "tests/frontend/fe_fixture.h"
#include "tests/support/german_register.h"

namespace {

std::vector<std::string> sample_menus_drawn;
void sample_menus_record(const char *text, int, int, int) { sample_menus_drawn.emplace_back(text); }

struct SampleMenusTest : FeTest {
  void TearDown() override {
    fe_text_hook = nullptr;
    language = 1;
    FeTest::TearDown();
  }
  // Loads the menus of language l as the game does.
  static void load_language(int l) {
    language = l;
    load_gui_file();
    load_cmap();
  }
  // The texts the frame draws.
  static std::vector<std::string> drawn_frame() {
    sample_menus_drawn.clear();
    fe_text_hook = sample_menus_record;
    fe_render();
    fe_text_hook = nullptr;
    return sample_menus_drawn;
  }
};

// A player who opens the language screen and waits is taken by the idle rule to the highlighted
// language: the screen opens on the language of its menus, so the player stays in it.
TEST_F(SampleMenusTest, AnIdlePlayerKeepsTheLanguageOfTheMenus) {
  for (int l = 1; l <= 5; l++) {
    SCOPED_TRACE(::testing::Message() << "language " << l);
    reset_race_state();
    load_language(l);
    ASSERT_NE(fe_language_screen, 0);
    fe_view_at(0);
    fe_goto_screen(fe_language_screen, 1);
    for (int i = 0; i < 100 && fe_state != FE_STATE_MENU; i++) fe_tick();
    ASSERT_EQ(fe_screen, fe_language_screen);
    ASSERT_EQ(fe_state, FE_STATE_MENU);
    game_frame_ms = 20;
    for (int i = 0; i < 1510 && fe_state == FE_STATE_MENU; i++) fe_tick();
    EXPECT_EQ(fe_state, FE_STATE_MESSAGE_ACTION) << "the idle rule took no language";
    EXPECT_EQ(language, l);
  }
}

// Every slider of the menus sets a volume (a slider of any other source changes nothing) and is
// drawn as a knob on its track, like the others.
TEST_F(SampleMenusTest, EverySliderIsAKnobThatSetsAVolume) {
  for (int l = 1; l <= 5; l++) {
    const sample_gui g = sample_gui_menus(l);
    int sliders = 0;
    for (size_t i = 0; i < g.widgets.size(); i++) {
      const sample_gui_widget &w = g.widgets[i];
      if (w.type < 1 || w.type > 3) continue;
      sliders++;
      EXPECT_EQ(w.type, 1u) << "language " << l << " widget " << i;
      EXPECT_TRUE(w.source == 4 || w.source == 5)
          << "language " << l << " widget " << i << " source " << w.source;
    }
    EXPECT_EQ(sliders, 2) << "language " << l;
  }
}

// Escape's quit box shows its question over QUIT and STAY.
TEST_F(SampleMenusTest, TheQuitBoxAsksAreYouSure) {
  for (int l = 1; l <= 5; l++) {
    load_language(l);
    fe_state = FE_STATE_QUIT_CONFIRM;
    fe_quit_choice = 1;
    const std::vector<std::string> texts = drawn_frame();
    bool asked = false;
    for (const std::string &t : texts) asked |= t == gui_text(27);
    EXPECT_TRUE(asked) << "language " << l << ": no \"" << gui_text(27) << "\"";
  }
  fe_state = FE_STATE_MENU;
}

// The key screens name their player: a label after the bindings (the first widget stays a
// binding, which the reset key and the hint look for), drawn with the screen.
TEST_F(SampleMenusTest, TheKeyScreensNameTheirPlayer) {
  for (int l = 1; l <= 5; l++) {
    load_language(l);
    int screens = 0;
    for (int i = 0; i < gui_screen_count; i++) {
      const sGuiScreen &s = gui_screens[i];
      if (!s.widget_count || s.widgets[0].type != 5) continue;
      screens++;
      SCOPED_TRACE(::testing::Message() << "language " << l << " screen " << i);
      const int player = s.widgets[0].setting;
      uint32_t first_label = s.widget_count;
      for (uint32_t j = 0; j < s.widget_count; j++) {
        if (s.widgets[j].type == 5) {
          EXPECT_LT(j, first_label) << "a binding after the title";
          EXPECT_EQ(s.widgets[j].setting, player);
        } else if (s.widgets[j].type == 6 && first_label == s.widget_count) {
          first_label = j;
        }
      }
      ASSERT_LT(first_label, s.widget_count) << "no title";
      const sGuiWidget &title = s.widgets[first_label];
      ASSERT_NE(title.label, nullptr);
      const std::string text = title.label;
      EXPECT_NE(text.find(char('1' + player)), std::string::npos) << text;
      fe_screen = i;
      fe_view_at(i);
      fe_selection = 0;
      fe_widget = -1;
      fe_state = FE_STATE_MENU;
      fe_item_states(&gui_screens[i]);
      bool drawn = false;
      for (const std::string &t : drawn_frame()) drawn |= t == text;
      EXPECT_TRUE(drawn) << text;
    }
    EXPECT_EQ(screens, 2) << "language " << l;
  }
}

// Every German menu text says "Sie" where it speaks to the player, as "Sind Sie sicher?" does.
TEST_F(SampleMenusTest, GermanMenuTextsAddressThePlayerAsSie) {
  const sample_gui g = sample_gui_menus(3);
  for (size_t n = 0; n < g.texts.size(); n++)  // every line of the record: NULs part them
    EXPECT_EQ(german_familiar_words({g.texts[n].data(), g.texts[n].size()}), std::vector<std::string>{})
        << "text " << n + 1 << ": " << g.texts[n].data();
}

// The lines of a credits text as the credits page splits them (CR, LF or CR LF), empty ones left
// out.
std::vector<std::string> credits_lines(const char *text) {
  std::vector<std::string> lines;
  std::string line;
  for (const char *p = text;; p++) {
    if (*p == '\r' || *p == '\n' || !*p) {
      if (!line.empty()) lines.push_back(line);
      line.clear();
      if (*p == '\r' && p[1] == '\n') p++;
      if (!*p) break;
    } else {
      line += *p;
    }
  }
  return lines;
}

// The credits page and the end credits of French, German, Spanish and Italian say every line in
// their own language, the game's name aside: no line of the English credits comes back in them.
// Every letter is one the menu font has.
TEST_F(SampleMenusTest, TheCreditsSpeakTheLanguageOfTheMenus) {
  for (const bool end : {false, true}) {
    language = 1;
    end ? load_end_credits() : load_credits();
    const std::vector<std::string> english = credits_lines(end ? fe_end_credits_text : fe_credits_text);
    ASSERT_GT(english.size(), 10u) << (end ? "end credits" : "credits page");
    const struct {
      int language;
      const char *name;
    } others[] = {{2, "French"}, {3, "German"}, {4, "Spanish"}, {5, "Italian"}};
    for (const auto &o : others) {
      load_language(o.language);
      end ? load_end_credits() : load_credits();
      const std::vector<std::string> lines = credits_lines(end ? fe_end_credits_text : fe_credits_text);
      EXPECT_EQ(lines.size(), english.size()) << o.name << (end ? " end credits" : " credits page");
      for (const std::string &line : lines) {
        if (line == "KRAVOLT") continue;
        for (const std::string &e : english)
          EXPECT_NE(line, e) << o.name << (end ? " end credits" : " credits page") << ": an English line";
        for (unsigned char ch : line)
          EXPECT_TRUE(fe_cmap[ch].present)
              << o.name << " \"" << line << "\": the menu font lacks " << int(ch);
      }
    }
  }
}

}  // namespace
