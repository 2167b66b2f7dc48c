// The frame's records held for the tanks, on the sample race's tanks through the recording driver:
// a tank near the camera and cut by the view's edges, with its effects, takes no more records than
// were held for it; a tank that cannot be seen holds none, so that what is drawn before the tanks
// and may be left out gets the room.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "core/fix.h"
#include "core/objects.h"
#include "core/view.h"
#include "core/world.h"
#include "game/classes.h"
#include "game/mainloop.h"
#include "game/session.h"
#include "graphics/mesh.h"
#include "graphics/render.h"
#include "graphics/sprite.h"
#include "tanks/tank.h"
#include "tanks/tank_internal.h"
#include "tanks/weapons/shield.h"
#include "tests/support/race_harness.h"
#include "tests/support/rec_screen.h"
#include "tests/support/recdrv.h"
#include "tests/support/view_camera.h"

namespace {

// A single race on the sample course through the recording driver, its tanks on the grid.
void start_budget_race() {
  sHarnessConfig config;
  config.seed = 7;
  config.draw = false;
  harness_start(config);
  rec_screen_driver();
  harness_start_race("england", GAME_MODE_SINGLE_RACE, 0, 1);
  harness_run_frames(5);
  render_overlay_hook = nullptr;
}

// A point near_tank (right), ahead of (fwd) and above (up) a tank, in units of 1024 along its axes.
sVector near_tank(const sTank *t, double right, double fwd, double up) {
  const int32_t *m = t->kv.world.matrix.m;
  auto along = [&](int k) {
    return static_cast<int32_t>((right * m[k] + up * m[3 + k] + fwd * m[6 + k]) / 4);
  };
  return {t->kv.world.base.x + along(0), t->kv.world.base.y + along(1), t->kv.world.base.z + along(2)};
}

// Every effect a tank near the camera draws: its shield, its turbo flame and glows, damage on
// every face, smoke and dust about it.
void light_every_effect(sTank *t) {
  t->shield_strength = 1000;
  t->turbo_on = t->turbo_sent = 1;
  for (sTankPart &part : t->parts)
    for (uint8_t &h : part.hits) h = 4;
  for (int i = 0; i < TANK_SMOKE_PUFFS; i++) {
    sSmokePuff &p = t->smoke[i];
    p.position = near_tank(t, -1.5 + 0.2 * i, -1, 0.5);
    p.life = 2000;
    p.size = 8000;
    p.rotation = static_cast<int16_t>(4000 * i);
  }
  t->smoke_live = TANK_SMOKE_PUFFS;
  for (int i = 0; i < TANK_SPRAY_PARTICLES; i++) {
    sSprayParticle &p = t->spray[i];
    p.position = near_tank(t, i % 2 ? 1.2 : -1.2, -0.5 - 0.2 * i, 0.2);
    p.life = 2000;
    p.size = 6000;
    p.rotation = static_cast<int16_t>(5000 * i);
    p.kind = 0;
  }
  t->spray_live = TANK_SPRAY_PARTICLES;
}

// Where the camera stands and looks, relative to the tank (units along its axes).
struct CloseView {
  const char *what;
  double eye[3], target[3];  // right, forward, up
  bool cut;                  // the view's edges cut the tank's faces
};

const CloseView close_views[] = {
    {"across the view's left edge", {2.2, -3, 0.6}, {2.2, 6, 0.6}, true},
    {"across the top left corner", {2.0, -2.5, -1.2}, {2.0, 6, -1.2}, true},
    {"through the near distance, from the front", {0, 1.3, 0.5}, {0, -6, 0.3}, true},
    {"from just behind and above", {0.3, -1.8, 1.4}, {0, 3, -0.5}, true},
    {"whole in the middle of the view", {0, -8, 2.5}, {0, 0, 0}, false},
};

uint32_t drawn_tank;
int held_for_it, records_before;

// Each close view of the player's tank (the aerial and the highlight are drawn only for it) and
// of a computer's, with every effect lit: drawn alone, the tank takes no more records than the
// renderer holds for it. The cut views would take more than one record a face.
TEST(TankBudget, ACloseTankCutByTheViewsEdgesTakesNoMoreThanWasHeld) {
  start_budget_race();
  ASSERT_NE(shield_mesh, nullptr);
  ASSERT_NE(turbo_flame_mesh(), nullptr);
  uint32_t computers = 0;
  for (uint32_t a : ai_tanks)
    if (a) computers = a;
  ASSERT_NE(computers, 0u);
  for (uint32_t id : {player_tanks[0], computers}) {
    sTank *t = tank_data(id);
    ASSERT_NE(t, nullptr);
    light_every_effect(t);
    for (const CloseView &v : close_views) {
      view_look_at(near_tank(t, v.eye[0], v.eye[1], v.eye[2]),
                   near_tank(t, v.target[0], v.target[1], v.target[2]));
      drawn_tank = id;
      render_custom_hook = [] {
        held_for_it = render_kept_records_hook(drawn_tank);
        records_before = polygon_count;
        tank_draw(drawn_tank, 0, 0);
      };
      recdrv_clear();
      render_custom_frame();
      render_custom_hook = nullptr;
      const int records = polygon_count - records_before;
      const char *who = id == player_tanks[0] ? "player's tank " : "computer's tank ";
      EXPECT_EQ(polygon_refused, 0) << who << v.what;
      EXPECT_GT(records, 0) << who << v.what << ": not drawn";
      EXPECT_LE(records, held_for_it) << who << v.what << ": took more than was held for it";
      bool at_edge = false;
      for (const sRecPrim &p : recdrv_polygons())
        for (int k = 0; k < p.count; k++)
          at_edge = at_edge || p.vertices[k].x == view_viewport.left ||
                    p.vertices[k].x == view_viewport.right || p.vertices[k].y == view_viewport.top ||
                    p.vertices[k].y == view_viewport.bottom;
      EXPECT_TRUE(at_edge || !v.cut) << who << v.what << ": the view's edges cut nothing";
    }
  }
}

// A stand-in for what is drawn before the tanks and may be left out: rotated sprites over the
// whole view, each cut into a fan of records, until one is refused.
int filler_start, filler_end;
int fill_records(uint32_t, intptr_t, intptr_t) {
  filler_start = polygon_count;
  const int refused = polygon_refused;
  sSprite s = {};
  sVector ahead = {0, 0, 8192};
  fix_mat_mul_vec(&ahead, &ahead, &view_camera_matrix[0]);
  const sVector &cam = view_camera_pos[0];
  s.x = (cam.x << 3) + ahead.x, s.y = (cam.y << 3) + ahead.y, s.z = (cam.z << 3) + ahead.z;
  s.width = s.height = 30000;
  s.angle = 8192;
  s.kind = -1;
  for (int n = 0; n < POLYGON_BUFFER_SIZE && polygon_refused == refused && draw_sprite3d(&s); n++) {
  }
  filler_end = polygon_count;
  return 0;
}

// Where the camera of the grid's frame stands and looks, relative to the player's tank.
struct GridView {
  const char *what;
  double eye[3], target[3];  // right, forward, up
  bool tanks_seen;
};

const GridView grid_views[] = {
    {"every tank behind the camera", {0, 70, 2}, {0, 90, 2}, false},
    {"every tank below the view", {-40, 24, 3}, {-40, 26, 40}, false},
    {"down the grid", {0, -6, 3}, {0, 10, 0}, true},
};

// Before the tanks, what may be left out takes every record but those held for the tanks that can
// be drawn in this frame: none when no tank is in view, each one's bound when they are; and the
// tanks then draw whole.
TEST(TankBudget, OnlyTheTanksInViewHoldRecords) {
  start_budget_race();
  sClass *filler = class_create(CLASS_GAME_RECORD_SIZE, "Filler", sizeof(sWorldData), world_class);
  class_add_method(filler, MSG_DRAW, 1, fill_records);
  const uint32_t id = new_object(filler);
  list_insert_before(id, special_draw_list->next);
  std::vector<uint32_t> tanks;
  for (sListNode *p = special_draw_list->next; p != special_draw_list; p = p->next)
    if (object_is_a(static_cast<uint32_t>(p->data), tank_class))
      tanks.push_back(static_cast<uint32_t>(p->data));
  ASSERT_EQ(tanks.size(), 8u);
  const sTank *own = tank_data(player_tanks[0]);
  for (const GridView &v : grid_views) {
    view_look_at(near_tank(own, v.eye[0], v.eye[1], v.eye[2]),
                 near_tank(own, v.target[0], v.target[1], v.target[2]));
    int held = 0, seen = 0;
    for (uint32_t t : tanks) {
      const int records = render_kept_records_hook(t);
      held += records;
      seen += records > 0;
    }
    EXPECT_EQ(seen > 0, v.tanks_seen) << v.what << ": " << seen << " tanks hold records";
    filler_start = filler_end = -1;
    recdrv_clear();
    render_frame();
    EXPECT_GT(filler_end, filler_start) << v.what << ": nothing was left for the sprites";
    EXPECT_EQ(filler_end, POLYGON_BUFFER_SIZE - 1 - held)
        << v.what << ": the sprites before the tanks stopped short of the records held (" << held << ")";
    EXPECT_EQ(mesh_records_held, 0) << v.what;
  }
  list_remove(id, special_draw_list);
}

}  // namespace
