// HUD: layout, race timing, lap records, places and what the overlay draws on the recording
// driver.
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "hud_fixture.h"
#include "tests/support/fatal_trap.h"

namespace {

TEST_F(HudTest, LayoutAt640x480) {
  const struct {
    int element;
    int32_t x, y;
  } cases[] = {
      {HUD_PLACE, 576, 16}, {HUD_LAPS, 16, 16},    {HUD_SPEEDO, 560, 380},
      {HUD_MAP, 16, 400},   {HUD_WEAPON, 16, 300}, {HUD_LAP_TIMES, 520, 48},
      {HUD_AMMO, 40, 368},  {HUD_SPEED, 544, 448}, {HUD_TURRET, 288, 400},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(hud_elements[c.element].screen_x, c.x) << c.element;
    EXPECT_EQ(hud_elements[c.element].screen_y, c.y) << c.element;
  }
  EXPECT_EQ(hud_centre_x, 320);
  EXPECT_EQ(hud_centre_y, 240);
}

TEST_F(HudTest, LayoutIsKeptForTheRestOfTheRun) {
  gfx_screen_width = 1024;
  gfx_screen_height = 768;
  hud_layout();
  EXPECT_EQ(hud_elements[HUD_PLACE].screen_x, 576);
  EXPECT_EQ(hud_elements[HUD_SPEEDO].screen_y, 380);
}

TEST_F(HudTest, SpritesLoaded) {
  for (int i = 0; i < HUD_WEAPON_ICONS; i++) EXPECT_NE(hud_weapon_icons[i], nullptr) << i;
  EXPECT_EQ(hud_weapon_icons[5], hud_weapon_icons[4]);  // the question mark shows the concussion icon
  EXPECT_NE(hud_dotdial, nullptr);
  EXPECT_NE(hud_elements[HUD_SPEEDO].texture, nullptr);
  EXPECT_NE(hud_turret_dial, nullptr);
  EXPECT_EQ(hud_replay, nullptr);  // only in demo mode
}

TEST_F(HudTest, CountdownStartsTheRaceThenLapTimersRun) {
  uint32_t a = make_tank(0, true), b = make_tank(2);
  hud_start_countdown();
  EXPECT_EQ(start_light_phase, 1);
  const struct {
    int32_t after_ms;
    int phase;
  } phases[] = {{1480, 1}, {1500, 2}, {1960, 2}, {2000, 3}, {2980, 3}};
  int32_t elapsed = 0;
  for (const auto &p : phases) {
    while (elapsed < p.after_ms) {
      hud_frame_update();
      elapsed += 20;
    }
    EXPECT_EQ(start_light_phase, p.phase) << p.after_ms;
    EXPECT_EQ(tank_data(a)->racing, 0);
  }
  hud_frame_update();  // 3000 ms: the start
  EXPECT_EQ(hud_countdown_ms, 0);
  EXPECT_EQ(hud_go_ms, 1000);
  EXPECT_EQ(start_light_phase, 4);
  EXPECT_EQ(tank_data(a)->racing, 1);
  EXPECT_EQ(tank_data(b)->racing, 1);
  EXPECT_EQ(tank_data(a)->lap_time, 0);
  for (int i = 0; i < 60; i++) hud_frame_update();
  EXPECT_EQ(hud_go_ms, 0);
  EXPECT_EQ(tank_data(a)->lap_time, 1200);
  EXPECT_EQ(tank_data(b)->lap_time, 1200);
}

TEST_F(HudTest, LapRecordsStopAfterThree) {
  uint32_t a = make_tank(0, true);
  sTank *t = tank_data(a);
  const int32_t laps[] = {61230, 125999, 599990, 70000};
  for (int32_t ms : laps) {
    t->lap_time = ms;
    hud_finished_lap(a);
  }
  EXPECT_EQ(t->laps_recorded, 3);
  EXPECT_EQ(t->laps[0].ms, 61230);
  EXPECT_EQ(t->laps[0].minutes, 1);
  EXPECT_EQ(t->laps[0].seconds, 1);
  EXPECT_EQ(t->laps[0].hundredths, 23);
  EXPECT_EQ(t->laps[1].minutes, 2);
  EXPECT_EQ(t->laps[1].seconds, 5);
  EXPECT_EQ(t->laps[1].hundredths, 99);
  EXPECT_EQ(t->laps[2].minutes, 9);
  EXPECT_EQ(t->lap_time, 70000);  // the fourth lap is not recorded
}

TEST_F(HudTest, FinishedLapOfSomethingWithoutDataIsFatal) {
  EXPECT_EQ(fatal_text_of([] { hud_finished_lap(12345); }),
            "hud_finished_lap() : Could not get DATA for Tank (a player tank)");
}

TEST_F(HudTest, PlaceCountsTanksFurtherOn) {
  uint32_t ids[4];
  const int32_t progress[4] = {5000, 9000, 5000, 100};
  for (int i = 0; i < 4; i++) {
    ids[i] = make_tank(i == 0 ? 0 : i + 1, i == 0);
    tank_data(ids[i])->progress = progress[i];
  }
  const int expected[4] = {2, 1, 2, 4};
  for (int i = 0; i < 4; i++) {
    EXPECT_EQ(hud_place(ids[i]), expected[i]) << i;
    EXPECT_EQ(tank_data(ids[i])->place, expected[i]) << i;
  }
}

TEST_F(HudTest, LapTimeFormsAndPositions) {
  uint32_t a = make_tank(0, true);
  sTank *t = tank_data(a);
  const int32_t x = 400, y = 100;
  // One recorded lap in the one-digit form, then in the two-digit form: the short form is drawn
  // 16 pixels further right.
  t->lap_time = 61230;
  hud_finished_lap(a);
  t->lap_time = 250;
  recdrv_clear();
  hud_draw_lap_times(a, x, y);
  extent one = drawn();
  EXPECT_EQ(one.left, x + 16);
  t->laps[0].minutes = 12;
  recdrv_clear();
  hud_draw_lap_times(a, x, y);
  EXPECT_EQ(drawn().left, x);
  // "1:01:23" has two glyphs fewer than "12:01:23"; the running lap adds its own line.
  t->laps[0].minutes = 1;
  t->lap_time = 750;  // the separator is a blank in the second half of each second
  recdrv_clear();
  hud_draw_lap_times(a, x, y);
  int with_blank = drawn().count;
  t->lap_time = 250;
  recdrv_clear();
  hud_draw_lap_times(a, x, y);
  EXPECT_EQ(drawn().count, with_blank + 1);  // the separator's glyph, in the first half only
}

// The speed's unit glyph: code 181 in English, 180 in the other four languages; a language
// outside 1-5 reads as English.
TEST_F(HudTest, TheSpeedUnitGlyphFollowsTheLanguage) {
  make_tank(0, true);
  auto unit = [](int lang) {
    language = lang;
    recdrv_clear();
    hud_draw();
    const sHudElement &e = hud_elements[HUD_SPEED];
    for (const sRecPrim &p : recdrv_polygons()) {
      int32_t left = 1 << 30;
      for (const sVertex &v : p.vertices) left = std::min(left, v.x / 4);
      if (left == e.screen_x + 48) return std::make_pair(p.vertices[0].u, p.vertices[0].v);
    }
    return std::make_pair(-1, -1);
  };
  const auto english = unit(1), french = unit(2);
  ASSERT_NE(english.first, -1);
  ASSERT_NE(english, french);
  const struct {
    int language;
    bool english;
  } cases[] = {{0, true}, {3, false}, {4, false}, {5, false}, {6, true}, {-1, true}, {100, true}};
  for (const auto &c : cases) EXPECT_EQ(unit(c.language), c.english ? english : french) << c.language;
  language = 1;
}

TEST_F(HudTest, RunningLapLineGoesAfterTheThirdLap) {
  uint32_t a = make_tank(0, true);
  sTank *t = tank_data(a);
  int32_t bottom[4];
  for (int laps = 0; laps <= 3; laps++) {
    recdrv_clear();
    hud_draw_lap_times(a, 400, 100);
    int32_t lowest = -1;
    for (const sRecPrim &p : recdrv_polygons())
      for (const sVertex &v : p.vertices) lowest = std::max(lowest, v.y / 4);
    bottom[laps] = lowest;
    t->lap_time = 30000;
    hud_finished_lap(a);
  }
  EXPECT_EQ(bottom[1] - bottom[0], 16);
  EXPECT_EQ(bottom[2] - bottom[1], 16);
  EXPECT_EQ(bottom[3], bottom[2]);  // three laps and no running line
}

TEST_F(HudTest, SpeedFigureIsRightAligned) {
  uint32_t a = make_tank(0, true);
  const sHudElement &e = hud_elements[HUD_SPEED];
  // Speeds of one, two and three digits, forward and in reverse.
  const int32_t cases[] = {0, 60000, -600000, 210000, 3000000};
  for (int32_t forward : cases) {
    int expected =
        static_cast<int>(((forward < 0 ? -forward : forward) >> 6) * 1000 / 1024 * 3600 / 1000 / 256);
    tank_data(a)->local_velocity.z = forward;
    recdrv_clear();
    hud_draw();
    // The figure's first glyph and the unit glyph of the speed element's row.
    int32_t left = 1 << 30;
    int glyphs = 0;
    for (const sRecPrim &p : recdrv_polygons()) {
      int32_t l = 1 << 30, t = 1 << 30;
      for (const sVertex &v : p.vertices) l = std::min(l, v.x / 4), t = std::min(t, v.y / 4);
      if (t == e.screen_y && l >= e.screen_x && l < e.screen_x + 48) left = std::min(left, l), glyphs++;
    }
    int offset = expected < 10 ? 32 : expected < 100 ? 16 : 0;
    EXPECT_EQ(left, e.screen_x + offset) << forward;
    EXPECT_EQ(glyphs, static_cast<int>(std::to_string(expected).size())) << forward;
  }
}

TEST_F(HudTest, CourseMapDots) {
  uint32_t a = make_tank(0, true);
  uint32_t b = make_tank(2);
  // At england's origin a tank sits at (28, 28) of the map.
  tank_data(a)->kv.world.base.x = 239606;
  tank_data(a)->kv.world.base.z = 27088;
  // 2^22 / 280 (14980) world units to one map pixel; map y grows southward.
  tank_data(b)->kv.world.base.x = 239606 + 14980 * 2;
  tank_data(b)->kv.world.base.z = 27088 + 14980;
  // Less than a pixel north: truncated toward zero, not shifted down to the next pixel.
  uint32_t c = make_tank(3);
  tank_data(c)->kv.world.base.x = 239606 - 14000;
  tank_data(c)->kv.world.base.z = 27088 + 14000;
  hud_elements[HUD_MAP].texture = nullptr;
  recdrv_clear();
  hud_draw();
  bool found_player = false, found_ai = false, found_near = false;
  const sHudElement &e = hud_elements[HUD_MAP];
  for (const sRecPrim &p : recdrv_polygons()) {
    int32_t left = 1 << 30, top = 1 << 30;
    for (const sVertex &v : p.vertices) left = std::min(left, v.x / 4), top = std::min(top, v.y / 4);
    if (left == e.screen_x + 28 && top == e.screen_y + 28) found_player = true;
    if (left == e.screen_x + 30 && top == e.screen_y + 27) found_ai = true;
    if (left == e.screen_x + 28 && top == e.screen_y + 28 && p.vertices[0].v != 0) found_near = true;
  }
  EXPECT_TRUE(found_player);
  EXPECT_TRUE(found_ai);
  EXPECT_TRUE(found_near);
}

TEST_F(HudTest, DemoModeDrawsOnlyTheBanner) {
  make_tank(0, true);
  demo_mode = 1;
  hud_load_sprites();
  EXPECT_NE(hud_replay, nullptr);
  recdrv_clear();
  hud_draw();
  extent e = drawn();
  // The banner's glyphs and the replay picture; nothing at the top left (the lap counter).
  std::string banner = hud_text(HUD_TEXT_DEMO);
  EXPECT_EQ(e.count, static_cast<int>(banner.size() - std::count(banner.begin(), banner.end(), ' ')) + 1);
  EXPECT_GE(e.left, 16 + 48);
}

TEST_F(HudTest, WarningIsDrawnOnceAndCleared) {
  uint32_t a = make_tank(0, true);
  auto *p = reinterpret_cast<sPlyrTankData *>(tank_data(a));
  p->warning = 1;
  recdrv_clear();
  hud_draw_warning();
  EXPECT_EQ(drawn().count, 1);
  EXPECT_EQ(drawn().left, 640 - 80);
  EXPECT_EQ(p->warning, 0);
  p->warning = 1;
  p->tank.takeover = 1;  // not once the AI drives for the player
  recdrv_clear();
  hud_draw_warning();
  EXPECT_EQ(drawn().count, 0);
}

TEST_F(HudTest, WastedLinesLastFourSeconds) {
  uint32_t a = make_tank(2), b = make_tank(3);
  tank_data(a)->death_time = 1000;
  tank_data(b)->death_time = 3000;
  hud_add_wasted(a);
  hud_add_wasted(b);
  clock_total_ms = 4500;
  hud_draw_wasted();
  EXPECT_EQ(list_count(wasted_list), 2);
  clock_total_ms = 5001;
  hud_draw_wasted();
  EXPECT_EQ(list_count(wasted_list), 1);
  EXPECT_TRUE(list_contains(b, wasted_list));
}

TEST_F(HudTest, PlaceBannerAtTheEnd) {
  uint32_t a = make_tank(0, true);
  tank_data(a)->final_place = 3;
  race_running = 0;
  recdrv_clear();
  hud_draw();
  int over = drawn().count;
  race_running = 1;
  recdrv_clear();
  hud_draw();
  // "YOU CAME 3rd" is drawn only once the race is over.
  EXPECT_EQ(over - drawn().count, static_cast<int>(std::string("YOUCAME3").size()) + 1);
}

}  // namespace
