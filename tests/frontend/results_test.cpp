// After a race: the result pages and their paging, the championship grid's marker, the medal
// movies, the award page and the end credits; the best-times page; particles.
#include "core/cd.h"
#include "core/clock.h"
#include "core/feedback.h"
#include "game/session.h"
#include "game/settings.h"
#include "platform/plat_files.h"
#include "tests/frontend/fe_fixture.h"

namespace {

// The texts queued in a frame, glyph by glyph, as (x, y) of each glyph's top-left corner.
struct Glyphs {
  std::vector<std::pair<int, int>> at;
};

bool drew_text_at(int x, int y) {
  for (int i = 0; i < fe_quad_count; i++)
    if (fe_quad_pool[i].vertices[0].x == 4 * x && fe_quad_pool[i].vertices[0].y == 4 * y) return true;
  return false;
}

void finished_race(int mode, int place) {
  race_results.pending = 1;
  race_results.mode = mode;
  race_results.vehicle_class = 0;
  race_results.player[0].place = uint32_t(place);
  race_results.player[0].tank_number = 3;
  race_results.player[0].race_ms = 75230;
  race_results.player[0].points = uint32_t(championship_points[place - 1]);
  int p = 1;
  for (int i = 0; i < 7; i++, p++) {
    if (p == place) p++;
    race_results.ai[i] = {uint32_t(80000 + 1000 * i), uint32_t(p), uint32_t(i % 4 + 1), uint32_t(i / 4),
                          uint32_t(championship_points[p - 1])};
  }
}
}  // namespace

TEST_F(FeTest, TimesFormat) {
  const std::pair<uint32_t, const char *> cases[] = {
      {75230, "01:15.23"}, {3599999, "59:59.99"}, {600000, "10:00.00"}, {0, "00:00.00"}};
  for (auto [ms, text] : cases) {
    char out[16];
    fe_format_time(out, ms);
    EXPECT_STREQ(out, text);
  }
}

TEST_F(FeTest, SingleRaceResultsReturnToTheCourseScreen) {
  fe_course_screen = 6;
  finished_race(GAME_MODE_SINGLE_RACE, 3);
  enter_front_end();
  ASSERT_EQ(fe_state, FE_STATE_RESULTS);
  // Page 1: the player's row at place 3 (y - 48), its badge, its marker.
  fe_reset_quads();
  fe_draw_screen(fe_screen, 0, 0, 0);
  const int x = 320, y = 272;
  EXPECT_TRUE(drew_text_at(x - 256, y - 48));
  EXPECT_TRUE(drew_text_at(x - 280, y - 52));   // own-row marker
  EXPECT_TRUE(drew_text_at(x + 208, y - 52));   // badge
  EXPECT_TRUE(drew_text_at(x - 256, y - 112));  // place 1
  tap(row_of(21));
  EXPECT_EQ(fe_state, FE_STATE_MENU);
  EXPECT_EQ(fe_screen, 6);
  EXPECT_EQ(fe_view_x, 640 * gui_screens[6].grid_x);
}

TEST_F(FeTest, ChampionshipOutOfTheRunnings) {
  finished_race(GAME_MODE_CHAMPIONSHIP, 6);
  race_results.final_round = 0;
  race_results.bt_column = 2;
  player_points = 4;
  settings_dirty = 0;
  enter_front_end();
  EXPECT_NE(fe_over_picture, nullptr);
  for (uint32_t page : {2u, 3u, 5u}) {
    tap(row_of(21));
    EXPECT_EQ(fe_result_page, page);
    EXPECT_EQ(fe_state, FE_STATE_RESULTS);
  }
  // Page 5 shows the picture through the overlay.
  recdrv_clear();
  fe_overlay();
  EXPECT_EQ(recdrv_polygons().size(), 2u);
  tap(row_of(21));
  EXPECT_EQ(fe_state, FE_STATE_MENU);
  EXPECT_EQ(fe_screen, 0);
}

// The results' last page, the award page, the end credits and the return from a championship
// race left through the pause menu save the settings when they changed: a save that fails shows
// the saving-failed message over the main menu, as the load/save screen's own save does, and the
// settings stay to be saved; a save that succeeds goes straight to the menu.
TEST_F(FeTest, AFailedSaveAfterAChampionshipShowsTheMenusFileMessage) {
  enum Exit { RESULTS, AWARD_PAGE, END_CREDITS, LEFT_RACE };
  struct Case {
    const char *what;
    Exit exit;
    bool fails;
  };
  const Case cases[] = {
      {"the results' last page", RESULTS, true}, {"the results' last page", RESULTS, false},
      {"the award page", AWARD_PAGE, true},      {"the award page", AWARD_PAGE, false},
      {"the end credits", END_CREDITS, true},    {"the end credits", END_CREDITS, false},
      {"a race left", LEFT_RACE, true},          {"a race left", LEFT_RACE, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(::testing::Message() << c.what << (c.fails ? ", failing" : ", saved"));
    const std::string dir = use_own_settings_folder();
    ASSERT_FALSE(dir.empty());  // ends in the folder separator "\\"
    settings_writable = 1;
    if (c.exit == LEFT_RACE) {
      race_results = {};
      game_mode = GAME_MODE_CHAMPIONSHIP;
      settings_dirty = 1;
      plat_replace_fail_after = c.fails ? 0 : -1;
      enter_front_end();
    } else if (c.exit == RESULTS) {
      finished_race(GAME_MODE_CHAMPIONSHIP, 6);
      race_results.final_round = 0;
      enter_front_end();
      for (int i = 0; i < 3; i++) tap(row_of(21));
      ASSERT_EQ(fe_result_page, 5u);
    } else {
      fe_state = c.exit == AWARD_PAGE ? FE_STATE_AWARD_PAGE : FE_STATE_END_CREDITS;
      fe_gold_credits = 0;
      fe_screen = 3;
    }
    if (c.exit != LEFT_RACE) {
      settings_dirty = 1;
      plat_replace_fail_after = c.fails ? 0 : -1;
      tap(row_of(21));
    }
    plat_replace_fail_after = -1;
    EXPECT_EQ(fe_screen, 0);
    EXPECT_EQ(fe_state, c.fails ? FE_STATE_MESSAGE : FE_STATE_MENU);
    EXPECT_EQ(settings_dirty, c.fails ? 1 : 0);
    EXPECT_EQ(std::filesystem::exists(dir.substr(0, dir.size() - 1) + "/tanksave.dat"), !c.fails);
    if (c.fails) {
      EXPECT_STREQ(fe_message_line1, gui_text(20));
      // The message goes after its time, back to the menu.
      for (int i = 0; i < 400 && fe_state == FE_STATE_MESSAGE; i++) pass();
      EXPECT_EQ(fe_state, FE_STATE_MENU);
    }
  }
  settings_writable = 0;
  settings_dirty = 0;
  race_results = {};
}

TEST_F(FeTest, NextRoundMovesTheMarkerOverTheGrid) {
  int grid = -1;
  for (int i = 0; i < gui_screen_count; i++)
    if (gui_screens[i].kind == 4 && grid < 0) grid = i;
  fe_course_screen = grid;
  finished_race(GAME_MODE_CHAMPIONSHIP, 1);
  race_results.qualified = 1;
  race_results.award = 0;
  championship_race_count = 1;
  enter_front_end();
  tap(row_of(21));
  tap(row_of(21));
  EXPECT_EQ(fe_result_page, 3u);
  tap(row_of(21));  // page 4 skipped without an award
  EXPECT_EQ(fe_state, FE_STATE_PODIUM);
  EXPECT_EQ(fe_screen, grid);
  EXPECT_EQ(fe_selection, 0);
  const int target = fe_marker_target_x;
  for (int i = 0; i < 200 && fe_state == FE_STATE_PODIUM; i++) pass();
  EXPECT_EQ(fe_state, FE_STATE_MENU);
  EXPECT_EQ(fe_marker_x, target);
  EXPECT_EQ(fe_selection, 1);
}

TEST_F(FeTest, WonChampionshipPlaysTheMovieThenTheAwardPage) {
  finished_race(GAME_MODE_CHAMPIONSHIP, 1);
  race_results.champion = 1;
  race_results.final_round = 1;
  race_results.award = 5;
  race_results.vehicle_class = 1;
  enter_front_end();
  EXPECT_EQ(fe_over_picture, nullptr);
  tap(row_of(21));
  tap(row_of(21));
  tap(row_of(21));
  EXPECT_EQ(fe_result_page, 4u);
  tap(row_of(21));
  // The movie cannot be opened in the tests: its end hook runs at once.
  EXPECT_EQ(fe_state, FE_STATE_AWARD_PAGE);
  EXPECT_EQ(frame_hook, fe_tick);
  EXPECT_EQ(fe_screen, 0);
  tap(row_of(21));
  EXPECT_EQ(fe_state, FE_STATE_MENU);
  // Gold: the end credits roll from 4096.
  finished_race(GAME_MODE_CHAMPIONSHIP, 1);
  race_results.champion = race_results.gold_champion = 1;
  race_results.vehicle_class = 2;
  race_results.award = 0;
  enter_front_end();
  EXPECT_NE(fe_end_credits_text[0], 0);
  for (int i = 0; i < 3; i++) tap(row_of(21));
  EXPECT_EQ(fe_state, FE_STATE_END_CREDITS);
  EXPECT_EQ(fe_credits_y, 4096 - 20);  // set to 4096, then the release frame's 20 ms
  pass();
  EXPECT_EQ(fe_credits_y, 4096 - 40);
  tap(row_of(21));
  EXPECT_EQ(fe_state, FE_STATE_MENU);
}

TEST_F(FeTest, StreakPageWritesTheDigit) {
  std::strcpy(gui_texts[119], "X wins, x-x in a row x X");
  win_streak = 4;
  race_results.award = 13;
  fe_reset_quads();
  fe_draw_streak_page(320, 272);
  // Position 0 and the last are never replaced; "x" between blanks or before "-" is.
  EXPECT_STREQ(gui_texts[119], "X wins, 4-x in a row 4 X");
}

TEST_F(FeTest, StandingsShareTiedPlaces) {
  finished_race(GAME_MODE_CHAMPIONSHIP, 1);
  race_results.player[0].tank_number = 5;  // the bronze special tank stands in for team 0, model 0
  player_champ_rank = 1;
  player_points = 20;
  const int32_t ranks[4][2] = {{0, 2}, {2, 4}, {5, 6}, {7, 8}};
  std::memcpy(car_ranks, ranks, sizeof ranks);
  fe_reset_quads();
  fe_draw_standings_page(320, 272);
  // Ranks drawn at x - 256: "1.", "2=", "2=", "4.", ...; no row for standing 3.
  int rows = 0, ties = 0;
  const int tie_u = int(fe_cmap[int{'='}].u) * 256 + 32, tie_v = int(fe_cmap[int{'='}].v) * 256 + 32;
  for (int i = 0; i < fe_quad_count; i++) {
    const sVertex &v = fe_quad_pool[i].vertices[0];
    rows += v.x == 4 * (320 - 256);
    ties += v.u == tie_u && v.v == tie_v;
  }
  EXPECT_EQ(rows, 8);
  EXPECT_EQ(ties, 2);
}

TEST_F(FeTest, ParticlesSpawnMoveAndFade) {
  fe_clear_particles();
  fe_particle_spawn(10, 10, 0, 10, 2);
  int live = 0;
  for (const sFeParticle &p : fe_particles) live += p.life != 0;
  EXPECT_EQ(live, 0);
  fe_particle_spawn(10, 10, 300, 10, 2);
  live = 0;
  for (const sFeParticle &p : fe_particles) {
    live += p.life != 0;
    EXPECT_GE(p.vx, -20);
    EXPECT_LE(p.vx, 18);
    EXPECT_EQ(p.blue, 0);
  }
  EXPECT_EQ(live, 256);
  fe_particles[0].red = 3000;
  fe_particles[0].life = 50;
  game_frame_ms = 100;
  fe_particles_update();
  EXPECT_EQ(fe_particles[0].red, 0);
  EXPECT_EQ(fe_particles[0].life, 0);
  EXPECT_EQ(fe_particles[1].life, 924);
  // Drawn after the flush, additively, 4 x 4.
  recdrv_clear();
  fe_render();
  const auto prims = recdrv_polygons();
  ASSERT_FALSE(prims.empty());
  EXPECT_EQ(prims.back().poly_mode, 3);
  EXPECT_EQ(prims.back().vertices[2].x - prims.back().vertices[0].x, 16);
  fe_clear_particles();
}

TEST_F(FeTest, BestTimesPageRowsAndArrows) {
  fe_screen = fe_best_times_screen;
  fe_view_at(fe_screen);
  fe_state = FE_STATE_MENU;
  fe_bt_row = 0, fe_bt_column = 0;
  progress.race[0][0][0] = {75230, {'A', 'B', 'C'}, 7};
  fe_anim_clock = 0;  // arrows on
  fe_reset_quads();
  fe_draw_best_times(&gui_screens[fe_screen], 320, 272);
  // The first row's time at x - 152 and its badge ("team2m" for tank 7) at x - 56.
  EXPECT_TRUE(drew_text_at(320 - 152, 272 - 48));
  EXPECT_TRUE(drew_text_at(320 - 56, 272 - 52));
  // Right and down arrows on the first page; no left or up.
  EXPECT_TRUE(drew_text_at(320 + 264, 272 - 32));
  EXPECT_TRUE(drew_text_at(320 - 32, 272 + 144));
  EXPECT_FALSE(drew_text_at(320 - 288, 272 - 32));
  EXPECT_FALSE(drew_text_at(320 - 32, 272 - 204));
  // A column outside the table draws no page.
  fe_bt_column = -1;
  fe_reset_quads();
  fe_draw_best_times(&gui_screens[fe_screen], 320, 272);
  EXPECT_EQ(fe_quad_count, 0);
  fe_bt_column = 9;
  fe_draw_best_times(&gui_screens[fe_screen], 320, 272);
  EXPECT_EQ(fe_quad_count, 0);
  progress = {};
}

// The disc's track count, taken on entry, decides the music after the championship movies: with
// more than five tracks a won gold championship's end credits play the last track; otherwise, and
// for the other classes, the menus' track 2.
TEST_F(FeTest, TrackCountDecidesTheEndCreditsMusic) {
  struct Case {
    int last_track;
    int gold;
    int many;
    int music;  // after the championship movie
    uint32_t state;
  };
  const Case cases[] = {
      {5, 1, 0, 2, FE_STATE_END_CREDITS},   {6, 1, 1, 6, FE_STATE_END_CREDITS},
      {12, 1, 1, 12, FE_STATE_END_CREDITS}, {12, 0, 1, 2, FE_STATE_AWARD_PAGE},
      {0, 1, 0, 2, FE_STATE_END_CREDITS},
  };
  for (const Case &c : cases) {
    reset_race_state();
    cd_last_track = c.last_track;
    music_more_than_five = 1 - c.many;
    enter_front_end();
    EXPECT_EQ(music_more_than_five, c.many) << c.last_track;
    EXPECT_EQ(music_track, 2) << c.last_track;
    race_results.gold_champion = c.gold;
    race_results.champion = 1;
    fe_final_movie_end(0);
    EXPECT_EQ(fe_state, c.state) << c.last_track << " " << c.gold;
    EXPECT_EQ(music_track, c.music) << c.last_track << " " << c.gold;
    EXPECT_EQ(cd_requested_track, c.music) << c.last_track << " " << c.gold;
    // The gold medal movie from the awards screen: its credits take the last track likewise.
    fe_music_choice = 2;
    fe_gold_credits = uint32_t(c.gold);
    fe_medal_movie_end(0);
    EXPECT_EQ(music_track, c.gold && c.many ? c.last_track : 2) << c.last_track << " " << c.gold;
    EXPECT_EQ(fe_state, c.gold ? FE_STATE_END_CREDITS : FE_STATE_MENU) << c.last_track << " " << c.gold;
  }
  cd_last_track = 0;
  fe_gold_credits = 0;
  race_results = {};
}
