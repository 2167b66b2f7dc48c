// Tanks in the two-player and network modes: two player tanks with their own cameras, what the
// split screen leaves out, the in-tank view seen from the other player, the network tuning and
// catch-up, plain shells under the session option, the turret light of a network colour, and the
// network proxy's reduced step.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <vector>

#include "core/fix.h"
#include "core/view.h"
#include "frontend/net/net.h"
#include "game/camera.h"
#include "game/mainloop.h"
#include "game/options.h"
#include "game/session.h"
#include "graphics/mesh.h"
#include "graphics/render.h"
#include "graphics/shape.h"
#include "graphics/texture.h"
#include "tanks/ground_surface.h"
#include "tanks/tank.h"
#include "tanks/tank_internal.h"
#include "tanks/weapons/powerup.h"
#include "tests/support/race_harness.h"
#include "tests/support/rec_screen.h"
#include "tests/support/recdrv.h"

namespace {

// A race on the sample course through the recording driver (textures load, polygons are kept).
void start_recorded_race(int mode, bool two_views) {
  sHarnessConfig config;
  config.seed = 7;
  config.draw = false;
  harness_start(config);
  rec_screen_driver();
  split_screen = two_views ? 1 : 0;
  tank_number_p2 = 4;
  std::snprintf(tank_file_p2, sizeof tank_file_p2, "tank4.dat");
  harness_start_race("england", mode, 0, 1);
  harness_run_frames(3);
  render_overlay_hook = nullptr;
}

uint32_t an_ai_tank() {
  for (uint32_t a : ai_tanks)
    if (a) return a;
  return 0;
}

// The texture surfaces a part's faces use.
std::vector<const sSurface *> part_surfaces(const sShapeMesh *mesh) {
  std::vector<const sSurface *> out;
  if (!mesh) return out;
  for (int f = 0; f < mesh->face_count; f++)
    if (const sTexture *tex = mesh_face_texture(&shape_faces(mesh)[f])) out.push_back(tex->surface);
  return out;
}

bool in(const std::vector<const sSurface *> &set, const sSurface *s) {
  for (const sSurface *x : set)
    if (x == s) return true;
  return false;
}

// One frame with only the tank in it, seen from dz (eighth units) behind it along +z.
struct Frame {
  int polygons = 0, track_polygons = 0;
};
uint32_t frame_tank;
int32_t frame_dz;
Frame draw_one(uint32_t id, int32_t dz) {
  frame_tank = id;
  frame_dz = dz;
  const sVector cam_was = view_camera_pos[0];
  const sMatrix m_was = view_camera_matrix[0];
  render_custom_hook = [] {
    const sTank *t = tank_data(frame_tank);
    view_camera_pos[0] = {t->kv.world.base.x >> 3, (t->kv.world.base.y >> 3) + 100,
                          (t->kv.world.base.z >> 3) - frame_dz};
    view_camera_matrix[0] = fix_identity;
    tank_draw(frame_tank, 0, 0);
  };
  recdrv_clear();
  render_custom_frame();
  render_custom_hook = [] {};
  view_camera_pos[0] = cam_was;
  view_camera_matrix[0] = m_was;
  const std::vector<const sSurface *> tracks = part_surfaces(tank_data(id)->parts[TANK_PART_LTRACK].shape);
  Frame f;
  for (const sRecPrim &p : recdrv_polygons()) {
    f.polygons++;
    if (in(tracks, p.texture)) f.track_polygons++;
  }
  return f;
}

void set_view_mode(int viewport, int32_t mode) {
  auto *c = static_cast<sChasecamData *>(object_data(viewport_cameras[viewport]));
  ASSERT_NE(c, nullptr);
  c->view_mode = mode;
}

// ---- two players ------------------------------------------------------------------------------------
TEST(TankSplitScreen, TwoPlayerTanksEachWithItsViewport) {
  start_recorded_race(GAME_MODE_SPLIT_RACE, true);
  ASSERT_EQ(split_screen, 1);
  ASSERT_NE(player_tanks[0], 0u);
  ASSERT_NE(player_tanks[1], 0u);
  EXPECT_NE(player_tanks[0], player_tanks[1]);
  for (int i = 0; i < 2; i++) {
    const sTank *t = tank_data(player_tanks[i]);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->player_index, i);
    EXPECT_EQ(t->is_player, 1);
    EXPECT_EQ(race_tanks[i], player_tanks[i]);
    ASSERT_NE(viewport_cameras[i], 0u) << i;
    EXPECT_EQ(static_cast<const sCameraData *>(object_data(viewport_cameras[i]))->viewport, i);
  }
  EXPECT_EQ(tank_data(player_tanks[0])->tank_number, 1);
  EXPECT_EQ(tank_data(player_tanks[1])->tank_number, 4);
  split_screen = 0;
}

// The renderer draws view 0: a player's tank is drawn from inside only there, with its camera in
// the tank; the other player's tank is drawn whole whatever its own camera does. With two views
// the tracks scroll once a frame, near or far.
TEST(TankSplitScreen, InsideViewsAndTrackScrollByTheTable) {
  start_recorded_race(GAME_MODE_SPLIT_RACE, true);
  ASSERT_EQ(split_screen, 1);
  struct Case {
    const char *what;
    int tank;  // 0, 1 player 1, 2; 2 a computer's tank
    int32_t view0, view1;
    int32_t dz;
    bool inside;
    bool tracks_seen;
  };
  const Case cases[] = {
      {"player 1 from its in-tank camera: the hull bottom only", 0, CHASE_FIRST_PERSON, CHASE_NEAR, 1000,
       true, false},
      {"player 1 from its chase camera", 0, CHASE_NEAR, CHASE_FIRST_PERSON, 1000, false, true},
      {"player 2 with its camera in the tank, seen in view 0", 1, CHASE_NEAR, CHASE_FIRST_PERSON, 1000, false,
       true},
      {"player 2, both cameras in the tanks", 1, CHASE_FIRST_PERSON, CHASE_FIRST_PERSON, 1000, false, true},
      {"a computer's tank near", 2, CHASE_FIRST_PERSON, CHASE_FIRST_PERSON, 1000, false, true},
      {"a computer's tank far (the distance model)", 2, CHASE_NEAR, CHASE_NEAR, 9000, false, false},
  };
  for (const Case &c : cases) {
    const uint32_t id = c.tank < 2 ? player_tanks[c.tank] : an_ai_tank();
    sTank *t = tank_data(id);
    ASSERT_NE(t, nullptr);
    set_view_mode(0, c.view0);
    set_view_mode(1, c.view1);
    t->track_speed = 100000;
    t->yaw_speed = 0;
    t->slide_active = 0;
    const int32_t before = t->track_scroll[0];
    const Frame f = draw_one(id, c.dz);
    EXPECT_EQ(t->drawn_from_inside, c.inside ? 1 : 0) << c.what;
    EXPECT_EQ(f.track_polygons > 0, c.tracks_seen) << c.what;
    if (c.inside) {
      EXPECT_GT(f.polygons, 0) << c.what;  // the hull bottom and the crosshair
    } else {
      EXPECT_EQ(t->track_scroll[0] - before, 100000) << c.what;  // once, near or far
    }
  }
  set_view_mode(0, CHASE_NEAR);
  set_view_mode(1, CHASE_NEAR);
  split_screen = 0;
}

// With two views a tank leaves no tyre smoke and no splash; skid marks are off in the split modes
// with or without the second view.
TEST(TankSplitScreen, NoSmokeOrSplashWithTwoViews) {
  start_recorded_race(GAME_MODE_SPLIT_RACE, true);
  const uint32_t id = player_tanks[0];
  sTank *t = tank_data(id);
  ASSERT_NE(t, nullptr);
  for (sSmokePuff &p : t->smoke) p.life = 0;
  t->slide_rate = -90000;
  t->surface_left = t->surface_right = SURFACE_TRACK;
  t->smoke_timer = 100;
  t->ground_extra_valid = 1;
  t->was_over_water = 0;
  t->splash_timer = 0;
  t->splash_active = 0;
  t->kv.velocity = {300000, 0, 0};
  for (sTrackCorner &c : t->corners) c.state = CORNER_TOUCHING, c.compression = 50000;
  const int marks = t->skid_live;
  for (int tick = 0; tick < 3; tick++) tank_effects_tick(t, id);
  int puffs = 0;
  for (const sSmokePuff &p : t->smoke) puffs += p.life > 0;
  EXPECT_EQ(puffs, 0);
  EXPECT_EQ(t->splash_active, 0);
  EXPECT_EQ(t->skid_live, marks);
  // The same tank with one view lays smoke and splashes.
  split_screen = 0;
  t->splash_timer = 0;
  t->ground_extra[3] = -(t->kv.world.base.y >> 3) + 50;
  tank_effects_tick(t, id);
  for (const sSmokePuff &p : t->smoke) puffs += p.life > 0;
  EXPECT_GT(puffs, 0);
  EXPECT_EQ(t->splash_active, 1);
  EXPECT_EQ(t->skid_live, marks);  // still the split race
}

// ---- network modes ------------------------------------------------------------------------------------
TEST(TankNetwork, ModeTuningTurnsFasterWithMoreRotationalDrag) {
  struct Case {
    int mode;
    int32_t turn;
    int16_t drag;
    int32_t want_turn;
    int16_t want_drag;
  };
  const Case cases[] = {
      {GAME_MODE_SINGLE_RACE, 260, 10, 260, 10},    {GAME_MODE_SPLIT_BATTLE, 260, 10, 260, 10},
      {GAME_MODE_NET_RACE, 260, 10, 390, 120},      {GAME_MODE_NET_BATTLE, 261, 10, 391, 120},
      {GAME_MODE_NET_RACE, 100, 3000, 150, -29536},  // the drag speed keeps 16 bits
  };
  const int mode_was = game_mode;
  for (const Case &c : cases) {
    static sTank t;
    t = sTank{};
    t.max_turn = c.turn;
    t.rotational_drag.speed = c.drag;
    game_mode = c.mode;
    tank_mode_tuning(&t);
    EXPECT_EQ(t.max_turn, c.want_turn) << c.mode;
    EXPECT_EQ(t.rotational_drag.speed, c.want_drag) << c.mode;
  }
  game_mode = mode_was;
}

TEST(TankNetwork, CatchUpOfATrailingPlayerByTheTable) {
  struct Case {
    const char *what;
    uint8_t place;
    int32_t lead, own, dt;
    int32_t want_traction, want_power;  // above the base values; -1: left as they were
  };
  const Case cases[] = {
      {"leading: the base values", 1, 5000000, 100000, 20, 0, 0},
      {"a little behind", 5, 100000, 90000, 20, 78, 80000},
      {"far behind: capped", 3, 3000000, 200000, 20, 500, 900000},
      {"far behind at long frames: traction capped at 50", 3, 3000000, 200000, 71, 50, 900000},
      {"at 70 ms frames still 500", 3, 3000000, 200000, 70, 500, 900000},
      {"seventh: the divisor 0 counts as 1", 7, 100000, 90000, 20, 156, 160000},
      {"eighth: a negative divisor counts as 1", 8, 100000, 90000, 20, 156, 160000},
      {"ahead of the computers' leader", 4, 100000, 200000, 20, -1, -1},
      {"no leader", 4, 0, 200000, 20, -1, -1},
  };
  for (const Case &c : cases) {
    static sPlyrTankData p;
    p = sPlyrTankData{};
    p.base_traction_limit = 100;
    p.base_initial_power = 1000000;
    p.tank.traction_limit = 7;
    p.tank.initial_power = 7;
    p.tank.place = c.place;
    p.tank.progress = c.own;
    plyrtank_catch_up_step(&p, c.lead, c.dt);
    EXPECT_EQ(p.tank.traction_limit, c.want_traction < 0 ? 7 : 100 + c.want_traction) << c.what;
    EXPECT_EQ(p.tank.initial_power, c.want_power < 0 ? 7 : 1000000 + c.want_power) << c.what;
  }
}

// Without a power-up the fire key shoots a plain shell in the single race and the championship,
// elsewhere only while the session option is clear.
TEST(TankNetwork, PlainShellsUnderTheSessionOption) {
  start_recorded_race(GAME_MODE_SINGLE_RACE, false);
  const uint32_t id = player_tanks[0];
  sTank *t = tank_data(id);
  ASSERT_NE(t, nullptr);
  struct Case {
    int mode;
    int option;
    int want;
  };
  const Case cases[] = {
      {GAME_MODE_SINGLE_RACE, 1, 1}, {GAME_MODE_CHAMPIONSHIP, 1, 1}, {GAME_MODE_NET_RACE, 0, 1},
      {GAME_MODE_NET_RACE, 1, 0},    {GAME_MODE_NET_BATTLE, 1, 0},   {GAME_MODE_SPLIT_RACE, 1, 0},
      {GAME_MODE_SPLIT_RACE, 0, 1},
  };
  const int mode_was = game_mode, option_was = net_option_flag;
  for (const Case &c : cases) {
    game_mode = c.mode;
    net_option_flag = c.option;
    t->weapon = POWERUP_NONE;
    t->last_shot_kind = 7;
    EXPECT_EQ(plyrtank_use_weapon(id, t), c.want) << c.mode << " " << c.option;
    EXPECT_EQ(t->last_shot_kind, c.want ? 0 : 7) << c.mode << " " << c.option;
  }
  game_mode = mode_was;
  net_option_flag = option_was;
}

// On the dark arenas the turret light takes the tank's network colour, halved; a colour above 9
// lights nothing.
TEST(TankNetwork, TurretLightOfANetworkColour) {
  start_recorded_race(GAME_MODE_SINGLE_RACE, false);
  const uint32_t id = an_ai_tank();
  sTank *t = tank_data(id);
  ASSERT_NE(t, nullptr);
  const int light_was = tank_turret_light_course, head_was = tank_headlight_course;
  tank_turret_light_course = 1;
  tank_headlight_course = 0;
  struct Case {
    uint8_t colour;
    bool lit;
  };
  const Case cases[] = {{0, true}, {3, true}, {9, true}, {10, false}, {255, false}};
  const int base = draw_one(id, 1000).polygons;  // colour 0: lit
  for (const Case &c : cases) {
    t->net_colour = c.colour;
    const int polygons = draw_one(id, 1000).polygons;
    EXPECT_EQ(polygons, c.lit ? base : base - 1) << int(c.colour);
  }
  tank_turret_light_course = 0;
  t->net_colour = 0;
  EXPECT_EQ(draw_one(id, 1000).polygons, base - 1);  // no dark arena: no turret light
  tank_turret_light_course = light_was;
  tank_headlight_course = head_was;
}

// A network proxy's reduced step: the ground and suspension as for a driven tank, the vertical
// speed damped and lifted, the gear chosen; the position is the network's (not moved by the step).
TEST(TankNetwork, TheProxyStepLeavesThePositionToTheNetwork) {
  start_recorded_race(GAME_MODE_SINGLE_RACE, false);
  sTank *t = tank_data(an_ai_tank());
  ASSERT_NE(t, nullptr);
  const int32_t dt_was = game_frame_ms;
  const sDamp drag_was = t->gravity_drag;
  game_frame_ms = 20;
  t->gravity_drag = {100, 1, 0};  // 100 per ms: 2000 in a 20 ms frame
  // The vertical speed moves 2000 towards 0 and stops there; then the springs' lift is added.
  const struct {
    int32_t vy, damped;
  } cases[] = {{-30000, -28000}, {30000, 28000}, {1500, 0}, {-2000, 0}, {-2001, -1}};
  for (const auto &c : cases) {
    const sVector pos = t->phys_pos;
    t->kv.velocity = {200000, c.vy, 100000};
    t->pitch_speed = 20000;
    t->roll_speed = -20000;
    t->track_speed = 300000;  // 85000 into the second band
    t->stepped = 0;
    t->track_probes[0].probed = t->track_probes[1].probed = 1;
    tank_proxy_tick(t);
    EXPECT_EQ(t->stepped, 1);
    EXPECT_EQ(t->phys_pos.x, pos.x);
    EXPECT_EQ(t->phys_pos.z, pos.z);
    EXPECT_EQ(t->kv.velocity.x, 200000);
    EXPECT_EQ(t->kv.velocity.z, 100000);
    EXPECT_EQ(t->kv.velocity.y - t->support_lift, c.damped) << c.vy;
    EXPECT_NE(t->support_lift, 0);  // standing on the ground: the springs push
    EXPECT_EQ(t->gear, 1);
  }
  t->gravity_drag = drag_was;
  game_frame_ms = dt_was;
}

}  // namespace
