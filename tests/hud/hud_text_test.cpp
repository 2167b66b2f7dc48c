// HUD texts: the built-in table, the reader's rules (ignored ids, long texts, unclosed quotes,
// NUL bytes, the 4096-byte read) and the sample installation's five language files.
#include "game/hud_text.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cctype>
#include <string>

#include "core/base/ff.h"
#include "core/base/list.h"
#include "core/base/pool.h"
#include "game/startup.h"
#include "tests/support/german_register.h"
#include "tests/support/temp_dir.h"

namespace {

class HudTextTest : public ::testing::Test {
 protected:
  void SetUp() override { hud_texts_defaults(); }
  void parse(const std::string &s) { hud_parse_texts(s.data(), static_cast<int>(s.size())); }
};

TEST_F(HudTextTest, BuiltInTexts) {
  const struct {
    int id;
    const char *text;
  } cases[] = {
      {2, "DEMO MODE - PRESS P TO EXIT"},
      {3, "RESUME"},
      {9, "LAP"},
      {22, "YES"},
      {23, "NO"},
      {24, "RESTART RACE"},
      {25, "WRONG WAY"},
      {27, "KETCHUP MODE:OFF"},
      {31, "Waiting for other players"},
      {0, ""},
      {11, ""},
      {28, ""},
      {-1, ""},
      {32, ""},
  };
  for (const auto &c : cases) EXPECT_STREQ(hud_text(c.id), c.text) << c.id;
}

TEST_F(HudTextTest, ReaderCases) {
  const struct {
    const char *file;
    int id;
    const char *expected;
  } cases[] = {
      {"9 \"TOUR\"", 9, "TOUR"},
      {"9 \"TOUR\"", 25, "WRONG WAY"},  // only the named id changes
      {"  junk 25 \"FALSCH\" trailing", 25, "FALSCH"},
      {"9 \"RUNDE", 9, "RUNDE"},                       // no closing quote: the rest of the text
      {"9 \"A\"\r\n9 \"B\"", 9, "B"},                  // the last line of an id wins
      {"11 \"X\" 0 \"Y\" 28 \"Z\" 99 \"W\"", 11, ""},  // ignored ids stay empty
      {"99999999999999 \"W\"", 9, "LAP"},              // a huge id is out of range
      {"3 \"0123456789012345678901234567890123456789\"", 3, "0123456789012345678901234567890"},
      {"22 \"0123456789ABCDEFGH\"", 22, "0123456789ABCDE"},  // YES keeps 15
      {"23 \"\"", 23, ""},
      {"9", 9, "LAP"},  // no quote: nothing
  };
  for (const auto &c : cases) {
    hud_texts_defaults();
    parse(c.file);
    EXPECT_STREQ(hud_text(c.id), c.expected) << c.file;
  }
}

TEST_F(HudTextTest, NulBytesEndTheTextButNotTheFile) {
  static const char bytes[] = "9 \"L\0AP\"\n25 \"FALSCH\"";
  std::string file(bytes, sizeof bytes - 1);
  parse(file);
  EXPECT_STREQ(hud_text(9), "L");
  EXPECT_STREQ(hud_text(25), "FALSCH");
}

TEST_F(HudTextTest, LongTextReadsAtMost255Characters) {
  // A 300-character text, then an id that must still be found after it.
  std::string file = "9 \"" + std::string(300, 'A') + "\" 25 \"NEXT\"";
  parse(file);
  EXPECT_EQ(std::string(hud_text(9)), std::string(31, 'A'));
  EXPECT_STREQ(hud_text(25), "NEXT");
}

// Files of the sample installation, read through the packed-file layer from its folder.
class HudTextFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char buf[4096];
    ASSERT_NE(getcwd(buf, sizeof buf), nullptr);
    old_dir_ = buf;
    hud_texts_defaults();
  }
  void TearDown() override {
    ff_shutdown();
    ff_data_root = nullptr;  // closed with every other root
    ASSERT_EQ(chdir(old_dir_.c_str()), 0);
    language = 0;
    hud_texts_defaults();
  }
  void enter(const std::string &dir) {
    ASSERT_EQ(chdir(dir.c_str()), 0);
    pool_init();
    ASSERT_EQ(ff_init(), 1);
    ff_data_root = nullptr;
  }
  std::string old_dir_;
};

TEST_F(HudTextFileTest, SampleLanguages) {
  enter(KV_SAMPLE_DIR);
  const struct {
    int language;
    const char *lap, *yes, *wrong_way, *demo;
  } cases[] = {
      // The demo banner names Escape, the key that leaves a demonstration race.
      {0, "LAP", "YES", "WRONG WAY", "DEMO - PRESS ESC TO EXIT"},
      {1, "LAP", "YES", "WRONG WAY", "DEMO - PRESS ESC TO EXIT"},
      {2, "TOUR", "OUI", "MAUVAIS SENS", "DEMO - ECHAP POUR QUITTER"},
      {3, "RUNDE", "JA", "FALSCHE RICHTUNG", "DEMO - ENDE MIT ESC"},
      {4, "VUELTA", "SI", "DIRECCION CONTRARIA", "DEMO - ESC PARA SALIR"},
      {5, "GIRO", "SI", "SENSO VIETATO", "DEMO - ESC PER USCIRE"},
      {9, "LAP", "YES", "WRONG WAY", "DEMO - PRESS ESC TO EXIT"},
  };
  for (const auto &c : cases) {
    hud_texts_defaults();
    hud_parse_texts("9 \"X\"", 5);
    language = c.language;
    load_hud_texts();
    EXPECT_STREQ(hud_text(HUD_TEXT_LAP), c.lap) << c.language;
    EXPECT_STREQ(hud_text(HUD_TEXT_YES), c.yes) << c.language;
    EXPECT_STREQ(hud_text(HUD_TEXT_WRONG_WAY), c.wrong_way) << c.language;
    EXPECT_STREQ(hud_text(HUD_TEXT_DEMO), c.demo) << c.language;
  }
}

// The German texts address the player as the menus do ("Sind Sie sicher?"): no familiar form.
TEST_F(HudTextFileTest, GermanTextsAddressThePlayerAsSie) {
  enter(KV_SAMPLE_DIR);
  language = 3;
  load_hud_texts();
  ASSERT_STREQ(hud_text(HUD_TEXT_LAP), "RUNDE");
  for (int id = 0; id < 32; id++)
    EXPECT_EQ(german_familiar_words(hud_text(id)), std::vector<std::string>{})
        << "text " << id << ": " << hud_text(id);
}

// The shared check finds the familiar forms in any case, word by word, across the NULs that part a
// record's lines, and nothing in the polite form or inside longer words.
TEST(GermanRegister, FindsTheFamiliarFormsOnly) {
  using words = std::vector<std::string>;
  EXPECT_EQ(german_familiar_words("Sind Sie sicher?"), words{});
  EXPECT_EQ(german_familiar_words("BIST DU SICHER?"), (words{"bist", "du"}));
  EXPECT_EQ(german_familiar_words(std::string_view("DEINEN\0Wagen\0dir", 17)), (words{"deinen", "dir"}));
  EXPECT_EQ(german_familiar_words("Dudelsack, Hastig, Ihr Dienst"), words{});
}

TEST_F(HudTextFileTest, OnlyTheFirst4096BytesAreRead) {
  std::string dir = temp_dir_new("hudtext");
  ASSERT_FALSE(dir.empty());
  std::string data = dir + "/data";
  ASSERT_EQ(system(("mkdir -p " + data).c_str()), 0);
  // Id 9 inside the first 4096 bytes, id 25 beyond them.
  std::string file = "9 \"TOUR\"" + std::string(4100, ' ') + "25 \"FALSCH\"";
  FILE *f = fopen((data + "/enghud.txt").c_str(), "wb");
  ASSERT_NE(f, nullptr);
  fwrite(file.data(), 1, file.size(), f);
  fclose(f);
  enter(dir);
  language = 1;
  load_hud_texts();
  EXPECT_STREQ(hud_text(HUD_TEXT_LAP), "TOUR");
  EXPECT_STREQ(hud_text(HUD_TEXT_WRONG_WAY), "WRONG WAY");
}

TEST_F(HudTextFileTest, MissingFileKeepsTheTexts) {
  std::string dir = temp_dir_new("hudtext");
  ASSERT_FALSE(dir.empty());
  ASSERT_EQ(system(("mkdir -p " + dir + "/data").c_str()), 0);
  enter(dir);
  language = 3;
  load_hud_texts();
  EXPECT_STREQ(hud_text(HUD_TEXT_LAP), "LAP");
}

TEST_F(HudTextFileTest, TheDataRootIsOpenedOnceAndKept) {
  enter(KV_SAMPLE_DIR);
  const int roots = list_count(ff_roots);
  language = 2;
  load_hud_texts();
  sFFRoot *const kept = ff_data_root;
  ASSERT_NE(kept, nullptr);
  EXPECT_EQ(list_count(ff_roots), roots + 1);
  language = 3;
  load_hud_texts();
  EXPECT_EQ(ff_data_root, kept);
  EXPECT_EQ(list_count(ff_roots), roots + 1);
  EXPECT_STREQ(hud_text(HUD_TEXT_LAP), "RUNDE");
}

}  // namespace
