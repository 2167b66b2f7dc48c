// The start-up chain and the course-file rules that need no race: LANG.DAT, the default best times,
// the names of a course's files by mode and class, the course lookup, the music choice and the
// loading bar.
#include "game/startup.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "core/base/ff.h"
#include "game/level.h"
#include "game/options.h"
#include "game/session.h"
#include "game/settings.h"
#include "tests/support/race_harness.h"

namespace {

class StartupTest : public ::testing::Test {
 protected:
  void SetUp() override { harness_start(); }
  // LangDatPicksTheLanguageByItsFirstLetter overwrites LANG.DAT, so every test ends by writing
  // English back for the tests that read the file afterwards.
  void TearDown() override { std::ofstream(harness_dir() + "/LANG.DAT") << "English\n"; }
};

TEST_F(StartupTest, LangDatPicksTheLanguageByItsFirstLetter) {
  // The expected number follows the first letter whatever its case: g gives 3, e 1, f 2, s 4, i 5;
  // "Deutsch" and the empty file expect 4, the value preset before each read.
  const struct {
    const char *text;
    int want;
  } cases[] = {{"german", 3},   {"English", 1}, {"FRANCAIS", 2}, {"spanish", 4},
               {"italiano", 5}, {"Deutsch", 4}, {"", 4}};
  for (const auto &c : cases) {
    language = 4;
    std::ofstream(harness_dir() + "/LANG.DAT") << c.text;
    // Called between writing the file and reading it, so each case's read starts from reset
    // archive state.
    ff_archives_reset_for_tests();
    read_language_file();
    EXPECT_EQ(language, c.want) << c.text;
    // The read leaves saved_language equal to language.
    EXPECT_EQ(saved_language, language) << c.text;
  }
}

TEST_F(StartupTest, DefaultBestTimesRotateTheFirstFourTanks) {
  default_best_times();
  // Class c's tanks stay within 5c+1 to 5c+4, so class 2 uses tanks 11 to 14, and every default
  // lap time is 120000.
  for (int c = 0; c < 3; c++)
    for (int k = 0; k < BEST_COURSES; k++)
      for (int r = 0; r < BEST_RANKS; r++) {
        const int tank = progress.race[c][k][r].tank_number;
        EXPECT_GE(tank, 5 * c + 1);
        EXPECT_LE(tank, 5 * c + 4);
        EXPECT_EQ(progress.lap[c][k][r].time, 120000u);
      }
  // Successive courses of class 2 start on successive tanks, 11 then 12.
  EXPECT_EQ(progress.race[2][0][0].tank_number, 11);
  EXPECT_EQ(progress.race[2][1][0].tank_number, 12);
}

// One course under one mode and class, with the five file names each name function is expected to
// write.
struct NameCase {
  const char *course;
  int mode, vclass;
  const char *picture, *geometry, *background, *world, *tanks;
};

TEST_F(StartupTest, FileNamesFollowModeClassAndCourse) {
  const NameCase cases[] = {
      {"england", GAME_MODE_SINGLE_RACE, 0, "loadeng", "england.BSM", "england.BGN", "engB.DAT",
       "engtank.dat"},
      {"england", GAME_MODE_CHAMPIONSHIP, 2, "loadeng", "england.BSM", "englandg.BGN", "engG.DAT",
       "engtank.dat"},
      {"mexico", GAME_MODE_SPLIT_RACE, 1, "loadmex", "mexico.BSM", "mexicos.BGN", "mexS.DAT", "mextankv.dat"},
      {"bm2", GAME_MODE_NET_BATTLE, 2, "loadbm", "bm2.BSM", "bm2.BGN", "bm2Gb.DAT", "bm2tank.dat"},
      {"bm1", GAME_MODE_NET_RACE, 2, "loadvs", "bm1V.BSM", "bm1.BGN", "bm1Gv.DAT", "bm1tankv.dat"},
      {"bm1", GAME_MODE_SPLIT_BATTLE, 0, "loadbm1", "bm1.BSM", "bm1.BGN", "bm1Bb.DAT", "bm1tank.dat"},
      {"monaco", GAME_MODE_SINGLE_RACE, 2, "loadmon", "monaco.BSM", "monacog.BGN", "monG.DAT", "montank.dat"},
      {"vs1", GAME_MODE_NET_RACE, 0, "loadvs", "vs1.BSM", "vs1.BGN", "vs1B.DAT", "vs1tankv.dat"},
  };
  for (const NameCase &c : cases) {
    SCOPED_TRACE(c.course);
    game_mode = c.mode;
    vehicle_class = c.vclass;
    // One buffer of LEVEL_FILE_NAME bytes is reused for all five names.
    char out[LEVEL_FILE_NAME];
    level_picture_name(c.course, out);
    EXPECT_STREQ(out, c.picture);
    level_geometry_name(c.course, out);
    EXPECT_STREQ(out, c.geometry);
    level_background_name(c.course, out);
    EXPECT_STREQ(out, c.background);
    level_world_name(c.course, out);
    EXPECT_STREQ(out, c.world);
    level_tank_world_name(c.course, out);
    EXPECT_STREQ(out, c.tanks);
  }
  // The name functions read these globals; they are put back to single race, class 0 for the tests
  // that follow.
  game_mode = GAME_MODE_SINGLE_RACE;
  vehicle_class = 0;
}

TEST_F(StartupTest, FindLevelTakesTheLastMatchAndTheChampionshipSlot) {
  const struct {
    const char *name;
    // index and slot are the expected course_index and championship_slot; -1 where no course
    // matches or the course has no slot, as for "nowhere".
    int mode, vclass, index, slot;
  } cases[] = {
      {"ENGLAND", GAME_MODE_CHAMPIONSHIP, 0, 0, 0}, {"theme", GAME_MODE_SINGLE_RACE, 0, 4, 3},
      {"swamp", GAME_MODE_SINGLE_RACE, 1, 2, 1},    {"england", GAME_MODE_CHAMPIONSHIP, 2, 0, 3},
      {"circuit", GAME_MODE_SPLIT_RACE, 2, 7, -1},  {"nowhere", GAME_MODE_SINGLE_RACE, 0, -1, -1},
      {"bm8", GAME_MODE_NET_BATTLE, 0, 19, -1},
  };
  for (const auto &c : cases) {
    game_mode = c.mode;
    vehicle_class = c.vclass;
    // The results are read from the globals course_index and championship_slot.
    find_level(c.name);
    EXPECT_EQ(course_index, c.index) << c.name;
    EXPECT_EQ(championship_slot, c.slot) << c.name;
  }
  game_mode = GAME_MODE_SINGLE_RACE;
  vehicle_class = 0;
}

TEST_F(StartupTest, MusicTracksByTheDiscsTrackCount) {
  // With 0 or 1 track the choice is 0 and with 2 it is 2, for the same second argument 7.
  EXPECT_EQ(level_choose_music(0, 7), 0);
  EXPECT_EQ(level_choose_music(1, 7), 0);
  EXPECT_EQ(level_choose_music(2, 7), 2);
  // Fifty values of the second argument check the ranges: 3 tracks give 3 each time, 6 give 3 to
  // 5, 12 give 3 to 9.
  for (uint32_t r = 0; r < 50; r++) {
    EXPECT_EQ(level_choose_music(3, r), 3);
    const int six = level_choose_music(6, r), twelve = level_choose_music(12, r);
    EXPECT_GE(six, 3);
    EXPECT_LE(six, 5);
    EXPECT_GE(twelve, 3);
    EXPECT_LE(twelve, 9);
  }
}

}  // namespace
