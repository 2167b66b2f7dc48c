// Loading and saving the settings from the menus' load/save screen: the save writes the file the
// load reads back; a load keeps the menus' language and loads the paper again only when the
// stored style differs from the one on screen.
#include "game/settings.h"

#include <cstring>
#include <filesystem>

#include "game/startup.h"
#include "tests/frontend/fe_fixture.h"

namespace {

// The item of a screen whose action is `action`, or -1.
int item_with_action(int screen, uint32_t action) {
  const sGuiScreen &s = gui_screens[screen];
  for (uint32_t i = 0; i < s.button_count; i++)
    if (s.buttons[i].action == action) return int(i);
  return -1;
}

// The load/save screen: the one with a load item (action 1).
int load_save_screen() {
  for (int i = 0; i < gui_screen_count; i++)
    if (item_with_action(i, 1) >= 0) return i;
  return -1;
}

// The settings file in the folder the file layer names (its separator may be a backslash).
std::filesystem::path own_file(std::string dir) {
  while (!dir.empty() && (dir.back() == '\\' || dir.back() == '/')) dir.pop_back();
  return std::filesystem::path(dir) / SETTINGS_FILE_NAME;
}

}  // namespace

class FeSettingsTest : public FeTest {
 protected:
  // Enter on an item of the load/save screen, "yes" in its box, then ticks until the message
  // `text` is up.
  static bool choose(int screen, uint32_t action, int text) {
    fe_screen = screen;
    fe_view_at(screen);
    fe_selection = item_with_action(screen, action);
    fe_state = FE_STATE_MENU;
    fe_message_line1[0] = 0;
    if (fe_selection < 0) return false;
    tap(row_of(21));
    if (fe_state != FE_STATE_CONFIRM) return false;
    tap(row_of(17));
    tap(row_of(21));
    for (int i = 0; i < 60; i++) {
      if (std::strcmp(fe_message_line1, gui_text(text)) == 0) return true;
      fe_tick();
    }
    return false;
  }
};

TEST_F(FeSettingsTest, SaveThenLoadThroughTheMenus) {
  const std::string dir = use_own_settings_folder();
  ASSERT_FALSE(dir.empty());
  const int ls = load_save_screen();
  ASSERT_GE(ls, 0);
  settings_writable = 1;

  // What is saved (the best-time tables as a new installation has them).
  default_best_times();
  fe_paper_style = 3;
  fe_load_paper();
  option_words[2] = 1;
  tank_bob_option = 1;
  std::memcpy(player_initials[0], "XYZ", 4);
  progress.awards = AWARD_GOLD_CHAMPION;
  language = 1;
  ASSERT_TRUE(choose(ls, 2, 198)) << fe_message_line1;
  EXPECT_EQ(fe_state, FE_STATE_MESSAGE_ACTION);
  EXPECT_EQ(fe_pending_action, 3u);
  std::error_code ec;
  EXPECT_EQ(std::filesystem::file_size(own_file(dir), ec), SETTINGS_FILE_SIZE) << ec.message();
  EXPECT_EQ(settings_dirty, 0);

  struct Case {
    int paper_on_screen;  // the style shown when the load starts
    int language_on_screen;
    bool paper_loaded;  // the paper's textures made again
  };
  const Case cases[] = {{3, 1, false}, {0, 2, true}, {5, 4, true}, {3, 3, false}};
  for (const Case &c : cases) {
    SCOPED_TRACE(::testing::Message()
                 << "paper " << c.paper_on_screen << " language " << c.language_on_screen);
    fe_paper_style = c.paper_on_screen;
    fe_load_paper();
    language = c.language_on_screen;
    option_words[2] = 0;
    tank_bob_option = 0;
    std::memcpy(player_initials[0], "AAA", 4);
    progress.awards = 0;
    saved_language = 0;
    memdrv_clear_calls();
    ASSERT_TRUE(choose(ls, 1, 199)) << fe_message_line1;
    EXPECT_EQ(fe_pending_action, 3u);
    EXPECT_EQ(fe_message_frames, 180);
    // Everything stored comes back but the language the menus show.
    EXPECT_EQ(option_words[2], 1);
    EXPECT_EQ(tank_bob_option, 1);
    EXPECT_STREQ(player_initials[0], "XYZ");
    EXPECT_EQ(progress.awards, AWARD_GOLD_CHAMPION);
    EXPECT_EQ(language, c.language_on_screen);
    EXPECT_EQ(saved_language, 1);
    EXPECT_EQ(fe_paper_style, 3);
    EXPECT_EQ(memdrv_count("surface_create") > 0, c.paper_loaded);
    ASSERT_NE(fe_paper_tiles[0], nullptr);
    EXPECT_STREQ(fe_paper_tiles[0]->name, fe_paper_styles[3][0]);
  }
  // The message leaves for the screen behind the load/save screen.
  for (int i = 0; i < 200 && fe_state == FE_STATE_MESSAGE_ACTION; i++) fe_tick();
  EXPECT_EQ(fe_state, FE_STATE_SCROLL);
  EXPECT_EQ(fe_target_screen, gui_screens[ls].back);
  language = 1;
  settings_writable = 0;
  option_words[2] = tank_bob_option = 0;
}

// Without a file in the folder the load changes nothing and says so; a save before start-up has
// made the settings writable writes nothing and says so.
TEST_F(FeSettingsTest, FailedLoadAndSaveThroughTheMenus) {
  const std::string dir = use_own_settings_folder();
  ASSERT_FALSE(dir.empty());
  const int ls = load_save_screen();
  ASSERT_GE(ls, 0);
  option_words[2] = 1;
  fe_paper_style = 2;
  ASSERT_TRUE(choose(ls, 1, 101)) << fe_message_line1;
  EXPECT_EQ(fe_state, FE_STATE_MESSAGE);
  EXPECT_EQ(option_words[2], 1);
  EXPECT_EQ(fe_paper_style, 2);
  settings_writable = 0;
  ASSERT_TRUE(choose(ls, 2, 20)) << fe_message_line1;
  EXPECT_EQ(fe_state, FE_STATE_MESSAGE);
  EXPECT_FALSE(std::filesystem::exists(own_file(dir)));
  option_words[2] = 0;
}
