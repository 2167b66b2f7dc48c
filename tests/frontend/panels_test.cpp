// Item drawing through the quad queue: the selection glow's pulse, the two-player pick screen
// (each player's glow, marker and statistics panel) and the best-time rows of the course panel.
#include <cstring>
#include <string>
#include <vector>

#include "frontend/fe_local.h"
#include "game/session.h"
#include "tests/frontend/fe_fixture.h"

namespace {

bool same_quad(const sFeQuad &a, const sFeQuad &b) {
  return a.surface == b.surface && std::memcmp(a.vertices, b.vertices, sizeof a.vertices) == 0;
}

// How often want appears in got as a run of quads.
int occurrences(const std::vector<sFeQuad> &got, const std::vector<sFeQuad> &want) {
  if (want.empty() || got.size() < want.size()) return 0;
  int n = 0;
  for (size_t i = 0; i + want.size() <= got.size(); i++) {
    bool all = true;
    for (size_t k = 0; k < want.size() && all; k++) all = same_quad(got[i + k], want[k]);
    n += all;
  }
  return n;
}

// One glow quad as the glow draws it.
std::vector<sFeQuad> glow(int x, int y, int r, int g, int b) {
  return drawn([&] {
    fe_set_sprite(fe_spr("bglow"));
    fe_blend = 4;  // as the glow sets it, after its sprite
    fe_draw_sprite_quad(x - 64, y - 64, 128, 128, 0, 0, r, g, b);
    fe_reset_blend();
  });
}

// One 64 x 64 sprite quad in full colour.
std::vector<sFeQuad> sprite_quad(sTexture *sprite, int x, int y, int w, int h) {
  return drawn([&] {
    fe_set_sprite(sprite);
    fe_draw_sprite_quad(x, y, w, h, 0, 0, 128, 128, 128);
    fe_reset_blend();
  });
}

std::vector<sFeQuad> text_at(const char *text, int x, int y) {
  return drawn([&] { fe_draw_text(text, x, y, 128, 128, 128); });
}

// Moves the glow's pulse to `phase` (one draw with the frame time that gets there).
void pulse_to(const sGuiScreen *s, int phase) {
  game_frame_ms = (phase - fe_glow_pulse_ms() + 1024) % 1024;
  drawn([&] { fe_draw_generic_screen(s, 320, 240, 0, -1, -1); });
}

}  // namespace

// The glow under the selected item brightens over 512 ms and dims over the next 512, by the frame
// time of each draw; long frames wrap round the cycle as often as they need.
TEST_F(FeTest, SelectionGlowPulses) {
  sample_gui g = small_gui(1);
  add_item(g, -100, 20);
  add_item(g, 100, 20);
  load_gui(g);
  const sGuiScreen *s = &gui_screens[0];
  ASSERT_NE(fe_spr("bglow"), nullptr);
  struct Case {
    int from, frame_ms;
    int phase, level;  // after the draw
  };
  const Case cases[] = {
      {0, 0, 0, 0},         {0, 256, 256, 64},
      {0, 512, 512, 128},   {500, 13, 513, 127},
      {0, 768, 768, 64},    {0, 1020, 1020, 1},
      {1000, 40, 16, 4},    {1000, 2100, 28, 7},
      {100, 1024, 100, 25}, {600, 3 * 1024 + 4, 604, 105},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(::testing::Message() << c.from << " + " << c.frame_ms);
    pulse_to(s, c.from);
    ASSERT_EQ(fe_glow_pulse_ms(), c.from);
    game_frame_ms = c.frame_ms;
    const auto got = drawn([&] { fe_draw_generic_screen(s, 320, 240, 1, -1, -1); });
    EXPECT_EQ(fe_glow_pulse_ms(), c.phase);
    ASSERT_FALSE(got.empty());
    const auto want = glow(320 + 100, 240 + 20, c.level, c.level, c.level);
    EXPECT_TRUE(same_quad(got[0], want[0]));
  }
  // No selection, or a widget being edited: no glow, and the pulse waits.
  pulse_to(s, 300);
  game_frame_ms = 40;
  for (int selection : {-1, 0}) {
    fe_widget = selection == 0 ? 0 : -1;
    const auto got = drawn([&] { fe_draw_generic_screen(s, 320, 240, selection, -1, -1); });
    EXPECT_EQ(fe_glow_pulse_ms(), 300) << selection;
    for (const sFeQuad &q : got) EXPECT_NE(q.surface, fe_spr("bglow")->surface) << selection;
  }
  fe_widget = -1;
  game_frame_ms = 20;
}

// On a two-player pick screen each player has a glow of its own colour (player 1 red, player 2
// blue), a marker at the item's top-left (player 1) or top-centre (player 2) that changes once
// the player has picked, and a statistics panel of the tank under it: player 1's on the left,
// player 2's on the right, both of one tank when both stand on it.
TEST_F(FeTest, TwoPlayerPickDrawing) {
  sample_gui g = small_gui(1);
  g.screens[0].two_player = 1;
  const int item_x[2] = {-100, 100}, item_y = 40;
  for (int i = 0; i < 2; i++) {
    sample_gui_button &b = add_item(g, item_x[i], item_y);
    b.kind = 3;
    b.tank = int8_t(i + 1);
  }
  load_gui(g);
  const sGuiScreen *s = &gui_screens[0];
  ASSERT_EQ(s->two_player, 1u);
  for (const char *name : {"bglow", "1play", "1plays", "2play", "2plays"})
    ASSERT_NE(fe_spr(name), nullptr) << name;
  pulse_to(s, 512);
  game_frame_ms = 0;
  const int x = 320, y = 240;
  int W = fe_text_width(gui_text(145));
  if (fe_text_width(gui_text(146)) > W) W = fe_text_width(gui_text(146));
  if (fe_text_width(gui_text(147)) > W) W = fe_text_width(gui_text(147));
  // The panel of tank t (1, 2) on side 0 (left) or 1 (right).
  const auto panel = [&](int t, int side) {
    return drawn([&] { fe_draw_tank_stats(side ? x + 160 : x - 160, y - 80, t - 1, car_models[t - 1], W); });
  };
  struct Case {
    int p1, p2;
    uint32_t picked_1, picked_2;
  };
  const Case cases[] = {{0, 1, 0, 0}, {1, 0, 1, 0}, {0, 0, 1, 0}, {1, 1, 0, 1}, {0, 1, 1, 1}};
  vehicle_class = 0;
  for (const Case &c : cases) {
    SCOPED_TRACE(::testing::Message()
                 << "p1 " << c.p1 << " p2 " << c.p2 << " picked " << c.picked_1 << c.picked_2);
    fe_picked_1 = c.picked_1;
    fe_picked_2 = c.picked_2;
    const auto got = drawn([&] { fe_draw_generic_screen(s, x, y, 0, c.p1, c.p2); });
    const int x1 = x + item_x[c.p1], x2 = x + item_x[c.p2], iy = y + item_y;
    EXPECT_EQ(occurrences(got, glow(x1, iy, 128, 0, 0)), 1);
    EXPECT_EQ(occurrences(got, glow(x2, iy, 0, 0, 128)), 1);
    EXPECT_EQ(occurrences(got, glow(x1, iy, 128, 128, 128)), 0);
    // The markers, and not the other state's.
    for (int picked = 0; picked < 2; picked++) {
      const bool want1 = picked == int(c.picked_1), want2 = picked == int(c.picked_2);
      EXPECT_EQ(occurrences(got, sprite_quad(fe_spr(picked ? "1plays" : "1play"), x1 - 64, iy - 64, 64, 64)),
                want1 ? 1 : 0)
          << picked;
      EXPECT_EQ(occurrences(got, sprite_quad(fe_spr(picked ? "2plays" : "2play"), x2, iy - 64, 64, 64)),
                want2 ? 1 : 0)
          << picked;
    }
    // Exactly two panels: the tank under player 1 on the left, under player 2 on the right.
    for (int t = 1; t <= 2; t++)
      for (int side = 0; side < 2; side++) {
        const int under = side == 0 ? c.p1 : c.p2;
        EXPECT_EQ(occurrences(got, panel(t, side)), under == t - 1 ? 1 : 0)
            << "tank " << t << " side " << side;
      }
  }
  fe_picked_1 = fe_picked_2 = 0;
  game_frame_ms = 20;
}

// The course panel shows the class's best race time and best lap of the selected course (initials,
// time, and the tank's team badge when the entry has a tank) under their headings; courses past
// the eighth show none but in a network race.
TEST_F(FeTest, CoursePanelBestTimeRows) {
  struct Case {
    const char *course;
    int vehicle_class, game_mode;
    uint8_t tank;  // of the best race; its badge is the tank's team's
    bool rows;
  };
  const Case cases[] = {
      {"ENGLAND", 0, GAME_MODE_SINGLE_RACE, 7, true},  {"swamp", 1, GAME_MODE_CHAMPIONSHIP, 1, true},
      {"circuit", 2, GAME_MODE_SINGLE_RACE, 15, true}, {"BM1", 0, GAME_MODE_SINGLE_RACE, 5, false},
      {"vs2", 1, GAME_MODE_NET_RACE, 9, true},         {"bm1", 2, GAME_MODE_NET_BATTLE, 3, false},
  };
  const sBestTime lap_entry = {27890, {'D', 'E', 'F'}, 0};
  const sBestTime other = {11111, {'Z', 'Z', 'Z'}, 3};
  for (int team = 0; team < 5; team++) ASSERT_NE(fe_team_badge_small(team), nullptr) << team;
  for (const Case &c : cases) {
    SCOPED_TRACE(::testing::Message() << c.course << " class " << c.vehicle_class << " mode " << c.game_mode);
    const sBestTime race_entry = {83456, {'A', 'B', 'C'}, c.tank};
    sample_gui g = small_gui(1);
    // The headings' texts.
    for (int i = 101; i <= 170; i++) g.texts.push_back(sample_gui_text({"T" + std::to_string(i)}));
    sample_gui_widget &w = add_widget(g, 7);
    w.x = 40, w.y = 20;
    add_item(g, 0, 0).course = c.course;
    load_gui(g);
    const int k = fe_course_index(c.course);
    ASSERT_GE(k, 0);
    for (int cls = 0; cls < 3; cls++)
      for (int r = 0; r < BEST_RANKS; r++) progress.race[cls][k][r] = progress.lap[cls][k][r] = other;
    progress.race[c.vehicle_class][k][0] = race_entry;
    progress.lap[c.vehicle_class][k][0] = lap_entry;
    vehicle_class = c.vehicle_class;
    game_mode = c.game_mode;
    const int o = fe_course_picture(k) ? 176 : 0, cx = 320 + 40 + o, wy = 240 + 20;
    const auto got = drawn([] { fe_draw_course_info(&gui_screens[0], 320, 240, 0); });
    const int n = c.rows ? 1 : 0;
    EXPECT_EQ(
        occurrences(got, drawn([&] { fe_draw_text_centred(gui_text(165), cx, wy - 58, 128, 128, 128); })), n);
    EXPECT_EQ(
        occurrences(got, drawn([&] { fe_draw_text_centred(gui_text(166), cx, wy - 6, 128, 128, 128); })), n);
    char time[16];
    fe_format_time(time, race_entry.time);
    EXPECT_EQ(occurrences(got, text_at("ABC", cx - 84, wy - 38)), n);
    EXPECT_EQ(occurrences(got, text_at(time, cx - 28, wy - 38)), n);
    EXPECT_EQ(occurrences(got, sprite_quad(fe_team_badge_small((c.tank - 1) % 5), cx + 68, wy - 42, 24, 24)),
              n);
    fe_format_time(time, lap_entry.time);
    EXPECT_EQ(occurrences(got, text_at("DEF", cx - 84, wy + 14)), n);
    EXPECT_EQ(occurrences(got, text_at(time, cx - 28, wy + 14)), n);
    // The other classes' and ranks' entries never show, nor a badge for the lap without a tank.
    EXPECT_EQ(occurrences(got, text_at("ZZZ", cx - 84, wy - 38)), 0);
    EXPECT_EQ(occurrences(got, text_at("ZZZ", cx - 84, wy + 14)), 0);
    for (int team = 0; team < 5; team++)
      EXPECT_EQ(occurrences(got, sprite_quad(fe_team_badge_small(team), cx + 68, wy + 10, 24, 24)), 0)
          << team;
  }
  progress = {};
  vehicle_class = 0;
  game_mode = GAME_MODE_SINGLE_RACE;
}
