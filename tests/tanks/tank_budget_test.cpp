// The frame's records held for the tanks, on the sample race's tanks through the recording driver:
// a tank near the camera and cut by the view's edges, with its effects, takes no more records than
// were held for it; a tank that cannot be seen holds none, so that what is drawn before the tanks
// and may be left out gets the room.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "core/fix.h"
#include "core/objects.h"
#include "core/view.h"
#include "core/world.h"
#include "game/camera.h"
#include "game/classes.h"
#include "game/mainloop.h"
#include "game/session.h"
#include "graphics/mesh.h"
#include "graphics/render.h"
#include "graphics/shape.h"
#include "graphics/sprite.h"
#include "tanks/tank.h"
#include "tanks/tank_internal.h"
#include "tanks/weapons/shield.h"
#include "tests/support/race_harness.h"
#include "tests/support/rec_screen.h"
#include "tests/support/recdrv.h"
#include "tests/support/view_camera.h"
#include "tests/tanks/tank_race.h"
#include "tools/sample/sample.h"

namespace {

// A single race on the sample course through the recording driver, its tanks on the grid.
void start_budget_race() {
  tank_race_start_recorded();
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

// A tank of few faces, so that its bound is small: every part (and its distance model) is one
// triangle, drawn from both sides and damaged, so large that close to the camera the view's edges
// cut it into a fan of several records in every pass. Kept for the whole run: a part's shape
// outlives the test.
sShapeMesh *few_faces_part() {
  static std::vector<uint64_t> storage;
  if (storage.empty()) {
    sample_mesh m;
    m.vertices = {{-1000, 0, -1000}, {1000, 0, -1000}, {0, 300, 1000}};
    m.far_distance = 200;
    sample_add_face(m, 0, 1, 2, face_colour(20, 10, 5), "", FACE_DOUBLE_SIDED);
    m.faces[0].overlay = 0x01;
    const sample_bytes image = sample_mesh_image(m);
    storage.resize((image.size() + 7) / 8);
    std::memcpy(storage.data(), image.data(), image.size());
    if (!relocate_shape_mesh(reinterpret_cast<sShapeMesh *>(storage.data()),
                             static_cast<uint32_t>(image.size())))
      return nullptr;
  }
  return reinterpret_cast<sShapeMesh *>(storage.data());
}

// A tank's shapes: its parts' and its distance model.
struct TankShapes {
  sShapeMesh *parts[TANK_PART_COUNT];
  sShapeMesh *distance;
};
TankShapes shapes_of(const sTank *t) {
  TankShapes s;
  for (int i = 0; i < TANK_PART_COUNT; i++) s.parts[i] = t->parts[i].shape;
  s.distance = t->distance_node.shape;
  return s;
}
void wear(sTank *t, const TankShapes &s) {
  for (int i = 0; i < TANK_PART_COUNT; i++) t->parts[i].shape = s.parts[i];
  t->distance_node.shape = s.distance;
}

// Where the camera stands and looks, relative to the tank (units along its axes), and the tank
// it sees: the sample's or the one of few faces; from inside (the player's in-tank camera: the
// hull bottom and the crosshair) or from outside.
struct CloseView {
  const char *what;
  bool few_faces, inside;
  double eye[3], target[3];  // right, forward, up
  bool cut;                  // the view's edges cut the tank's faces
};

const CloseView close_views[] = {
    {"across the view's left edge", false, false, {2.2, -3, 0.6}, {2.2, 6, 0.6}, true},
    {"across the top left corner", false, false, {2.0, -2.5, -1.2}, {2.0, 6, -1.2}, true},
    {"through the near distance, from the front", false, false, {0, 1.3, 0.5}, {0, -6, 0.3}, true},
    {"from just behind and above", false, false, {0.3, -1.8, 1.4}, {0, 3, -0.5}, true},
    {"whole in the middle of the view", false, false, {0, -8, 2.5}, {0, 0, 0}, false},
    {"few faces, across the view's left edge", true, false, {2.2, -3, 0.6}, {2.2, 6, 0.6}, true},
    {"few faces, across the top left corner", true, false, {2.0, -2.5, -1.2}, {2.0, 6, -1.2}, true},
    {"few faces, through the near distance", true, false, {0, 1.3, 0.5}, {0, -6, 0.3}, true},
    {"few faces, from just behind and above", true, false, {0.3, -1.8, 1.4}, {0, 3, -0.5}, true},
    {"few faces, from inside", true, true, {0, 0.5, 0.6}, {0, 6, 0.3}, true},
    {"few faces, from farther back", true, false, {0, -30, 10}, {0, 0, 0}, false},
};

uint32_t drawn_tank;
int held_for_it, records_taken;

// Each close view of the player's tank (the aerial and the highlight are drawn only for it) and
// of a computer's, with every effect lit, drawn alone in the frame's budget while the kept shapes
// still to come hold every other record: the tank takes no more records than the renderer holds
// for it, so it draws whole and leaves the others theirs. Its sprites may be left out and get
// nothing. The cut views would take more than one record a face.
TEST(TankBudget, ACloseTankCutByTheViewsEdgesTakesNoMoreThanWasHeld) {
  start_budget_race();
  ASSERT_NE(shield_mesh, nullptr);
  ASSERT_NE(turbo_flame_mesh(), nullptr);
  ASSERT_NE(few_faces_part(), nullptr);
  uint32_t computers = 0;
  for (uint32_t a : ai_tanks)
    if (a) computers = a;
  ASSERT_NE(computers, 0u);
  TankShapes few;
  for (sShapeMesh *&part : few.parts) part = few_faces_part();
  few.distance = few_faces_part();
  ASSERT_TRUE(viewport_cameras[0] && object_is_a(viewport_cameras[0], class_find("Chasecam")));
  auto *camera = static_cast<sChasecamData *>(object_data(viewport_cameras[0]));
  const int32_t view_mode = camera->view_mode;
  for (uint32_t id : {player_tanks[0], computers}) {
    sTank *t = tank_data(id);
    ASSERT_NE(t, nullptr);
    const TankShapes sample = shapes_of(t);
    light_every_effect(t);
    for (const CloseView &v : close_views) {
      if (v.inside && id != player_tanks[0]) continue;  // only a player has an in-tank camera
      wear(t, v.few_faces ? few : sample);
      camera->view_mode = v.inside ? CHASE_FIRST_PERSON : view_mode;
      view_look_at(near_tank(t, v.eye[0], v.eye[1], v.eye[2]),
                   near_tank(t, v.target[0], v.target[1], v.target[2]));
      drawn_tank = id;
      render_custom_hook = [] {
        held_for_it = render_kept_records_hook(drawn_tank);
        mesh_start_waiting();
        mesh_hold_records(POLYGON_BUFFER_SIZE);
        mesh_keep_shapes(1);
        const int records_before = polygon_count;
        tank_draw(drawn_tank, 0, 0);
        records_taken = polygon_count - records_before;
        mesh_shapes_draw_waiting();
      };
      recdrv_clear();
      render_custom_frame();
      render_custom_hook = nullptr;
      camera->view_mode = view_mode;
      wear(t, sample);
      const char *who = id == player_tanks[0] ? "player's tank " : "computer's tank ";
      EXPECT_GT(records_taken, 0) << who << v.what << ": not drawn";
      EXPECT_LE(records_taken, held_for_it) << who << v.what << ": took more than was held for it";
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
