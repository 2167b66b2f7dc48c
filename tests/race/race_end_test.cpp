// Race end: results, places, championship points and awards, best times, on tanks whose records
// the test fills.
#include <gtest/gtest.h>

#include <cstring>

#include "core/objects.h"
#include "core/world.h"
#include "game/kvworld.h"
#include "game/level.h"
#include "game/options.h"
#include "game/race.h"
#include "game/session.h"
#include "game/settings.h"
#include "game/startup.h"
#include "tanks/tank.h"
#include "tests/support/race_harness.h"

namespace {

// Created on the first call and kept in a static, so every tank in every test of this file shares
// one class, built on kvworld_class with room for an sAITankData record.
sClass *test_tank_class() {
  static sClass *cls = nullptr;
  if (!cls) cls = class_create(CLASS_GAME_RECORD_SIZE, "RaceEndTank", sizeof(sAITankData), kvworld_class);
  return cls;
}

// A tank with its laps (ms each; fewer than three: the race not finished), place and number.
uint32_t tank(std::initializer_list<int> laps, int place, int number, int model = 0) {
  // The laps fill the record in order and laps_recorded counts them: {} gives a tank with no lap,
  // and fewer than three entries is an unfinished race as race_end sees it.
  const uint32_t id = new_object(test_tank_class());
  sTank *t = tank_data(id);
  int i = 0;
  for (int ms : laps) t->laps[i++].ms = ms;
  t->laps_recorded = i;
  // The same place goes into both place and final_place, and the numbers are cut to uint8_t.
  t->place = t->final_place = static_cast<uint8_t>(place);
  t->tank_number = static_cast<uint8_t>(number);
  t->ai_model = static_cast<uint8_t>(model);
  return id;
}

class RaceEndTest : public ::testing::Test {
 protected:
  // Resets every global race_end reads or writes, so results, awards and best times from an
  // earlier test cannot leak into this one.
  void SetUp() override {
    harness_start();
    championship_reset();
    std::memset(&race_results, 0, sizeof race_results);
    game_mode = GAME_MODE_CHAMPIONSHIP;
    vehicle_class = 0;
    course_index = 0;
    tank_number_p1 = 1;
    // Word 4 is the tank boost; with it non-zero race_end keeps no best time.
    option_words[4] = 0;
    demo_mode = 0;
    default_best_times();
    progress.awards = 0;
    for (int16_t &s : progress.special_tank) s = 0;
    progress.highest_class = 0;
    for (int32_t &c : progress.courses_unlocked) c = 0;
  }
  // A race: player 1 with its laps and place, the AI tanks after it.
  void race(std::initializer_list<int> laps, int place, int ai_count = 7) {
    // Clears every AI slot first, so tanks from an earlier race() in the same test are not counted
    // again.
    for (uint32_t &t : ai_tanks) t = 0;
    player_tanks[0] = tank(laps, place, tank_number_p1);
    // Each AI tank finishes in 150000 ms with place 0 for race_end to set; numbers cycle 2 to 5,
    // and model i / 4 gives 0 to the first four and 1 to the other three.
    for (int i = 0; i < ai_count; i++) ai_tanks[i] = tank({50000, 50000, 50000}, 0, 2 + i % 4, i / 4);
    race_end();
  }
};

TEST_F(RaceEndTest, ARetiredPlayerIsFollowedByEveryUnfinishedAiTank) {
  game_mode = GAME_MODE_SINGLE_RACE;
  for (uint32_t &t : ai_tanks) t = 0;
  // Player 1 has one lap only, so its race time and every later lap read LAP_NOT_DONE_MS.
  player_tanks[0] = tank({70000}, 1, 1);
  ai_tanks[0] = tank({60000}, 0, 2);
  ai_tanks[1] = tank({}, 0, 3);
  ai_tanks[2] = tank({60000, 61000}, 0, 4);
  race_end();
  const sRaceResults &r = race_results;
  EXPECT_EQ(r.player[0].race_ms, LAP_NOT_DONE_MS);
  EXPECT_EQ(r.player[0].lap_ms[0], 70000u);
  EXPECT_EQ(r.player[0].lap_ms[1], LAP_NOT_DONE_MS);
  for (int i = 0; i < 3; i++) {
    EXPECT_GT(r.ai[i].time, LAP_NOT_DONE_MS) << i;
    EXPECT_GT(r.ai[i].place, r.player[0].place) << i;
  }
  EXPECT_EQ(r.player[0].place, 1u);
  EXPECT_EQ(r.mode, GAME_MODE_SINGLE_RACE);
}

TEST_F(RaceEndTest, PlacesAreOneToEightOnce) {
  game_mode = GAME_MODE_SINGLE_RACE;
  for (uint32_t &t : ai_tanks) t = 0;
  player_tanks[0] = tank({60000, 60000, 60000}, 4, 1);
  const int ai_laps[7] = {50000, 55000, 59000, 65000, 70000, 70000, 80000};
  for (int i = 0; i < 7; i++) ai_tanks[i] = tank({ai_laps[i], ai_laps[i], ai_laps[i]}, 0, 2 + i % 4);
  race_end();
  // Indexed by place, so nine entries cover places up to 8.
  bool seen[9] = {};
  seen[race_results.player[0].place] = true;
  for (int i = 0; i < 7; i++) {
    ASSERT_GE(race_results.ai[i].place, 1u);
    ASSERT_LE(race_results.ai[i].place, 8u);
    EXPECT_FALSE(seen[race_results.ai[i].place]) << i;
    seen[race_results.ai[i].place] = true;
  }
  // Equal times: the lower slot is behind.
  EXPECT_EQ(race_results.ai[4].place, 7u);
  // Totals: AI 150000, 165000, 177000, player 180000 at place 4, then AI 195000, ai[4] and ai[5]
  // both 210000, ai[6] 240000; of the tie, ai[5] gets 6th and ai[4] 7th.
  EXPECT_EQ(race_results.ai[5].place, 6u);
  // ai[6] is last, 8th, and scores no points.
  EXPECT_EQ(race_results.ai[6].points, 0u);
}

TEST_F(RaceEndTest, PlacesBeyondTheTableScoreNothing) {
  // Player 1 placed last of eight, every AI tank slower still: the slowest comes out 9th.
  for (uint32_t &t : ai_tanks) t = 0;
  player_tanks[0] = tank({90000, 90000, 90000}, 8, 1);
  // AI totals run from 273000 to 279000, all slower than player 1's 270000, which keeps its given
  // 8th place.
  for (int i = 0; i < 7; i++) ai_tanks[i] = tank({91000 + 1000 * i, 91000, 91000}, 0, 2 + i % 3);
  race_end();
  EXPECT_EQ(race_results.player[0].points, 0u);
  EXPECT_EQ(race_results.ai[6].place, 9u);
  EXPECT_EQ(race_results.ai[6].points, 0u);
  EXPECT_EQ(race_results.ai[5].place, 7u);
}

TEST_F(RaceEndTest, GoldWinStreaksGiveTheirAwardsOnce) {
  vehicle_class = 2;
  tank_number_p1 = 11;
  const struct {
    int place;
    int award;
    uint16_t bits;
  } steps[] = {{1, 0, 0},    {1, 0, 0},    {1, 5, 0x10}, {1, 6, 0x30},
               {2, 0, 0x30}, {1, 0, 0x30}, {1, 0, 0x30}, {1, 0, 0x30}};
  for (const auto &s : steps) {
    // Without this the championship would reach its end partway through the loop.
    championship_race_count = 0;  // keep the championship going
    player_points = 100;
    race({50000, 50000, 50000}, s.place);
    EXPECT_EQ(race_results.award, s.award);
    EXPECT_EQ(progress.awards & 0xF0, s.bits);
  }
}

TEST_F(RaceEndTest, ThirdBronzeRaceWithElevenPointsEndsTheChampionship) {
  // Two races already run, so this one is the third.
  championship_race_count = 2;
  player_points = 9;  // + 2 for fourth place: 11 of the 12 needed
  race({70000, 70000, 70000}, 4);
  EXPECT_EQ(player_points, 11);
  EXPECT_EQ(race_results.qualified, 0);
  EXPECT_EQ(race_results.final_round, 0);
}

TEST_F(RaceEndTest, TheBronzeChampionshipEndsAfterFourCourses) {
  // Three races run and course 4: this race is the final round of the bronze class.
  championship_race_count = 3;
  player_points = 30;
  course_index = 4;
  race({50000, 50000, 50000}, 1);
  EXPECT_EQ(race_results.final_round, 1);
  EXPECT_EQ(race_results.champion, 1);
  EXPECT_EQ(progress.awards & AWARD_BRONZE_CHAMPION, AWARD_BRONZE_CHAMPION);
  EXPECT_EQ(progress.highest_class, 1u);
  EXPECT_EQ(race_results.bt_column, 3);
}

TEST_F(RaceEndTest, ANewBestTimeAtRankTwoPushesTheOthersDown) {
  game_mode = GAME_MODE_SINGLE_RACE;
  sBestTime *row = progress.race[0][0];
  // Ranks 0 to 5 hold 100000, 120000, 140000, 160000, 180000 and 200000 ms.
  for (int r = 0; r < 6; r++) row[r].time = 100000 + 20000 * static_cast<uint32_t>(r);
  const sBestTime old2 = row[2], old4 = row[4];
  race({49000, 49000, 49000}, 1);  // 147000: between ranks 2 (140000) and 3
  EXPECT_EQ(row[3].time, 147000u);
  EXPECT_EQ(std::string(row[3].initials, 3), "---");
  EXPECT_EQ(row[2].time, old2.time);
  // The old rank 4 moves to rank 5, and the old rank 5 falls off the table.
  EXPECT_EQ(row[5].time, old4.time);
  EXPECT_EQ(best_time_marks_race[3], 1);
  EXPECT_EQ(race_results.player[0].best, 1u);
  // Four bytes copies the three initials and the terminator.
  std::memcpy(player_initials[0], "ABC", 4);
  store_best_time_initials(0);
  EXPECT_EQ(std::string(row[3].initials, 3), "ABC");
}

TEST_F(RaceEndTest, WithTheTankBoostNoBestTimeIsKept) {
  option_words[4] = 1;
  race({10000, 10000, 10000}, 1);
  EXPECT_EQ(race_results.player[0].best, 0u);
  // 300000 is the default rank-0 time that default_best_times set.
  EXPECT_EQ(progress.race[0][0][0].time, 300000u);
  option_words[4] = 0;
}

TEST_F(RaceEndTest, CoursesOutsideTheTablesKeepNoBestTimes) {
  game_mode = GAME_MODE_SINGLE_RACE;
  // Indexes outside the best-time tables: one below and two above.
  for (int course : {-1, 16, 19}) {
    course_index = course;
    race({10000, 10000, 10000}, 1);
    EXPECT_EQ(race_results.player[0].best, 0u) << course;
  }
}

TEST_F(RaceEndTest, AnAiTankOfTheFifthMakeScoresForTheClassMake) {
  vehicle_class = 1;
  tank_number_p1 = 6;
  for (uint32_t &t : ai_tanks) t = 0;
  player_tanks[0] = tank({90000, 90000, 90000}, 2, 6);
  // It wins the race, so its 10 points go to car_points[1][1].
  ai_tanks[0] = tank({50000, 50000, 50000}, 0, 10, 1);  // the silver class's fifth tank
  race_end();
  EXPECT_EQ(race_results.ai[0].place, 1u);
  EXPECT_EQ(car_points[1][1], 10);
}

// A race with fewer AI tanks than the last one shows no row of the last one's.
TEST_F(RaceEndTest, RowsOfAnEarlierRaceDoNotStay) {
  struct Case {
    const char *what;
    int mode;
    int ai_count;
  };
  const Case cases[] = {{"single race with 3 AI tanks", GAME_MODE_SINGLE_RACE, 3},
                        {"championship race with none", GAME_MODE_CHAMPIONSHIP, 0},
                        {"split race", GAME_MODE_SPLIT_RACE, 7}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // Each case first runs a single race with all seven AI tanks, so every row holds a place.
    game_mode = GAME_MODE_SINGLE_RACE;
    race({60000, 60000, 60000}, 1);
    for (const sAiResult &a : race_results.ai) ASSERT_NE(a.place, 0u);
    game_mode = c.mode;
    race({60000, 60000, 60000}, 1, c.ai_count);
    // A split race keeps no AI row; the other modes keep one row for each AI tank.
    const int kept = c.mode == GAME_MODE_SPLIT_RACE ? 0 : c.ai_count;
    for (int i = 0; i < 7; i++) {
      const sAiResult &a = race_results.ai[i];
      if (i < kept) {
        EXPECT_NE(a.place, 0u) << i;
      } else {
        EXPECT_EQ(a.place, 0u) << i;
        EXPECT_EQ(a.tank_number, 0u) << i;
        EXPECT_EQ(a.time, 0u) << i;
        EXPECT_EQ(a.points, 0u) << i;
      }
    }
  }
}

TEST_F(RaceEndTest, ADemoRaceOnlyLoadsTheNextCourse) {
  demo_mode = 1;
  results_ready = 0;
  // With demo_mode set, race_end makes no results and loads the course after the one named here
  // (index 1), which leave_race then unloads.
  std::snprintf(course_name, sizeof course_name, "mexico");
  race_end();
  EXPECT_EQ(results_ready, 0);
  EXPECT_EQ(level_loaded, 1);
  EXPECT_EQ(course_index, 1);
  demo_mode = 0;
  leave_race();
}

}  // namespace
