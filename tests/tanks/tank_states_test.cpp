// Tank state tables: the wrong-way warning of a player's tank, step by step, and the switch of
// a tank's drawing between its part models and its distance model by depth in front of the
// camera.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "core/fix.h"
#include "core/view.h"
#include "core/world.h"
#include "game/camera.h"
#include "game/mainloop.h"
#include "game/session.h"
#include "graphics/mesh.h"
#include "graphics/render.h"
#include "graphics/shape.h"
#include "graphics/surface.h"
#include "graphics/texture.h"
#include "tanks/tank.h"
#include "tanks/tank_internal.h"
#include "tests/support/race_harness.h"
#include "tests/support/rec_screen.h"
#include "tests/support/recdrv.h"
#include "tests/tanks/tank_race.h"

namespace {

// ---- wrong way ----------------------------------------------------------------------------------
struct WrongWayCase {
  const char *what;
  uint8_t state;
  int16_t timer;
  int32_t progress;  // against a last progress of 1000
  int32_t dt;
  uint8_t want_state;
  int16_t want_timer;
};

const WrongWayCase wrong_way_cases[] = {
    {"right way stays right", 0, 0, 1001, 20, 0, 0},
    {"standing still is not wrong", 0, 0, 1000, 20, 0, 0},
    {"a drop raises suspicion", 0, 0, 999, 20, 1, 175},
    {"suspicion ends when progress holds", 1, 175, 1000, 20, 0, 175},
    {"suspicion ends when progress grows", 1, 100, 1200, 20, 0, 100},
    {"suspicion counts down", 1, 175, 999, 20, 1, 155},
    {"suspicion counts down to one", 1, 21, 999, 20, 1, 1},
    {"suspicion runs out: wrong way", 1, 20, 999, 20, 2, 50},
    {"suspicion runs out at a long frame", 1, 90, 500, 100, 2, 50},
    {"warning holds while timing, going back", 2, 50, 999, 20, 2, 30},
    {"warning holds while timing, going right", 2, 50, 1001, 20, 2, 30},
    {"warning renewed while still going back", 2, 20, 999, 20, 2, 50},
    {"warning ends going right", 2, 20, 1001, 20, 0, 20},
    {"warning ends standing still", 2, 10, 1000, 20, 0, 10},
};

// Failures name the case rather than dump its bytes.
void PrintTo(const WrongWayCase &c, std::ostream *os) { *os << c.what; }

class WrongWay : public ::testing::TestWithParam<WrongWayCase> {};

TEST_P(WrongWay, OneTestMovesTheStateAsTheTableSays) {
  const WrongWayCase &c = GetParam();
  sPlyrTankData p{};
  p.wrong_way_state = c.state;
  p.wrong_way_timer = c.timer;
  p.last_progress = 1000;
  plyrtank_wrong_way_step(&p, c.progress, c.dt);
  EXPECT_EQ(p.wrong_way_state, c.want_state) << c.what;
  EXPECT_EQ(p.wrong_way_timer, c.want_timer) << c.what;
}

INSTANTIATE_TEST_SUITE_P(Table, WrongWay, ::testing::ValuesIn(wrong_way_cases));

// A run of tests as the tick makes them (last progress follows the progress): backwards for a
// while, then forwards again, through suspicion and the warning back to the right way.
TEST(WrongWayRun, BackwardsThenForwardsGoesThroughEveryStateAndBack) {
  struct Step {
    int32_t progress;
    uint8_t state;
    int16_t timer;
  };
  const Step steps[] = {
      {5000, 0, 0},  {4900, 1, 175}, {4800, 1, 135}, {4700, 1, 95},  {4600, 1, 55},
      {4500, 1, 15}, {4400, 2, 50},  {4300, 2, 10},  {4200, 2, 50},  {4300, 2, 10},
      {4400, 0, 10}, {4500, 0, 10},  {4400, 1, 175}, {4500, 0, 175},
  };
  sPlyrTankData p{};
  p.last_progress = 5000;
  for (const Step &s : steps) {
    plyrtank_wrong_way_step(&p, s.progress, 40);
    p.last_progress = s.progress;
    EXPECT_EQ(p.wrong_way_state, s.state) << "at progress " << s.progress;
    EXPECT_EQ(p.wrong_way_timer, s.timer) << "at progress " << s.progress;
  }
}

// ---- near and far drawing -----------------------------------------------------------------------
// Near, a tank is drawn as its part models (the tracks with their tread and link textures) and
// scrolls its track textures (outside split screen); far, or on the simple step, as its distance
// model, painted in the hull's colours, with no track; a tank more than 5120 behind the camera
// is not drawn at all. Each case draws one whole frame with only that tank in it, through the
// recording driver. Depth is measured from the camera along its forward axis, in eighths of
// world units scaled by the axis (4096) and >> 9: a camera dz behind the tank gives depth dz x 8.
enum class Seen { parts, distance_model, nothing };

struct DrawCase {
  const char *what;
  int32_t dz;  // camera behind the tank along z, in eighth units
  uint8_t physics_on;
  bool scrolls;  // the near drawing ran
  Seen seen;     // what reached the driver
};

const DrawCase draw_cases[] = {
    {"close by", 1000, 1, true, Seen::parts},
    {"just inside (66552)", 8319, 1, true, Seen::parts},
    {"just outside (66560)", 8320, 1, false, Seen::distance_model},
    {"far away", 12000, 1, false, Seen::distance_model},
    {"close by, simple (no physics)", 1000, 0, false, Seen::distance_model},
    // Drawn near, but behind the camera: every polygon is clipped away.
    {"just behind the camera (-5120)", -640, 1, true, Seen::nothing},
    {"further behind (-5128): not drawn at all", -641, 1, false, Seen::nothing},
};

// The texture surfaces a part's faces use, each once.
std::vector<const sSurface *> distinct_part_surfaces(const sShapeMesh *mesh) {
  std::vector<const sSurface *> out;
  if (!mesh) return out;
  for (int f = 0; f < mesh->face_count; f++)
    if (const sTexture *tex = mesh_face_texture(&shape_faces(mesh)[f]))
      if (std::find(out.begin(), out.end(), tex->surface) == out.end()) out.push_back(tex->surface);
  return out;
}

// One game start for the whole table (each test runs in a process of its own).
TEST(TankDrawDistance, NearDrawsThePartsFarTheDistanceModel) {
  tank_race_start_recorded();
  ASSERT_EQ(split_screen, 0);
  uint32_t id = 0;
  for (uint32_t a : ai_tanks)
    if (a) id = a;
  ASSERT_NE(id, 0u);
  sTank *t = tank_data(id);
  ASSERT_NE(t, nullptr);
  ASSERT_NE(t->distance_node.shape, nullptr);  // the sample tank sets carry a distance model
  const std::vector<const sSurface *> tracks = distinct_part_surfaces(t->parts[TANK_PART_LTRACK].shape);
  const std::vector<const sSurface *> hull = distinct_part_surfaces(t->parts[TANK_PART_BODY].shape);
  ASSERT_FALSE(tracks.empty());
  ASSERT_EQ(hull.size(), 1u);
  ASSERT_EQ(distinct_part_surfaces(t->distance_node.shape),
            hull);  // the distance model wears the hull's paint
  static const DrawCase *current;
  static uint32_t drawn;
  render_overlay_hook = nullptr;
  size_t fewest_parts = SIZE_MAX, most_distance = 0;
  for (const DrawCase &c : draw_cases) {
    const uint8_t physics_was = t->physics_on;
    t->physics_on = c.physics_on;
    t->track_speed = 100000;
    t->yaw_speed = 0;
    t->slide_active = 0;
    const sVector cam_was = view_camera_pos[0];
    const sMatrix m_was = view_camera_matrix[0];
    const int32_t before = t->track_scroll[0];
    current = &c;
    drawn = id;
    // Only this tank in the frame, seen from dz behind it, looking along +z.
    render_custom_hook = [] {
      const sTank *tank = tank_data(drawn);
      const sVector p8{tank->kv.world.base.x >> 3, tank->kv.world.base.y >> 3, tank->kv.world.base.z >> 3};
      view_camera_pos[0] = {p8.x, p8.y + 100, p8.z - current->dz};
      view_camera_matrix[0] = fix_identity;
      tank_draw(drawn, 0, 0);
    };
    recdrv_clear();
    render_custom_frame();
    const bool scrolled = t->track_scroll[0] != before;
    int track_polys = 0, hull_polys = 0, plain_polys = 0;
    const std::vector<sRecPrim> polys = recdrv_polygons();
    for (const sRecPrim &p : polys) {
      if (std::find(tracks.begin(), tracks.end(), p.texture) != tracks.end()) track_polys++;
      if (std::find(hull.begin(), hull.end(), p.texture) != hull.end()) hull_polys++;
      if (!p.texture) plain_polys++;
    }
    render_custom_hook = [] {};
    view_camera_pos[0] = cam_was;
    view_camera_matrix[0] = m_was;
    t->physics_on = physics_was;
    EXPECT_EQ(scrolled, c.scrolls) << c.what;
    switch (c.seen) {
      case Seen::parts:
        EXPECT_GT(track_polys, 0) << c.what;
        EXPECT_GT(hull_polys, 0) << c.what;   // hull and turret
        EXPECT_GT(plain_polys, 0) << c.what;  // gun, plain track sides, shadow
        break;
      case Seen::distance_model:
        EXPECT_EQ(track_polys, 0) << c.what;
        EXPECT_GT(hull_polys, 0) << c.what;
        EXPECT_GT(plain_polys, 0) << c.what;  // the shadow
        break;
      case Seen::nothing: EXPECT_EQ(polys.size(), 0u) << c.what; break;
    }
    if (c.seen == Seen::parts) fewest_parts = std::min(fewest_parts, polys.size());
    if (c.seen == Seen::distance_model) most_distance = std::max(most_distance, polys.size());
  }
  // The distance model is the cheap drawing: fewer polygons than any near one.
  EXPECT_LT(most_distance, fewest_parts);
}

// ---- damage textures and sliding tracks ----------------------------------------------------------
// The camera for a tank seen from in front of its turret (side 1) or from behind it (side -1):
// 8000 units out along the turret's axis and 3000 up, looking at the turret.
void look_at_turret(const sTank *t, int side) {
  const sTankPart &tu = t->parts[TANK_PART_TURRET];
  sVector out{0, 3000, side * 8000}, eye;
  fix_mat_mul_vec(&out, &eye, &tu.matrix);
  eye = {eye.x + tu.position.x, eye.y + tu.position.y, eye.z + tu.position.z};
  view_camera_pos[0] = {eye.x >> 3, eye.y >> 3, eye.z >> 3};
  sVector dir{tu.position.x - eye.x, tu.position.y - eye.y, tu.position.z - eye.z};
  view_camera_matrix[0] = fix_identity;
  fix_look_at(&dir, &view_camera_matrix[0]);
}

// Faces hit once to three times show "damage1" over their paint, four or more "damage2"; a tank
// carried by a Ufo shows none. Each part shows its own damage whichever side the camera is on:
// seen from in front of the turret the gun is drawn before the turret. The tracks of a sliding
// tank keep their texture position.
TEST(TankDrawDamage, HitFacesShowTheirDamageTexturesFromEitherSide) {
  tank_race_start_recorded();
  uint32_t id = 0;
  for (uint32_t a : ai_tanks)
    if (a) id = a;
  sTank *t = tank_data(id);
  ASSERT_NE(t, nullptr);
  const sTexture *d1 = load_texture("damage1", TEX_INGAME), *d2 = load_texture("damage2", TEX_INGAME);
  ASSERT_TRUE(d1 && d2);
  struct Case {
    const char *what;
    uint8_t hits;
    uint8_t ufo_held, sliding;
    bool want1, want2;
    int32_t want_scroll;
  };
  const Case cases[] = {
      {"no hits", 0, 0, 0, false, false, 100000},
      {"hit once", 1, 0, 0, true, false, 100000},
      {"three hits", 3, 0, 0, true, false, 100000},
      {"four hits", 4, 0, 0, false, true, 100000},
      {"ten hits", 10, 0, 0, false, true, 100000},
      {"four hits, held by a Ufo", 4, 1, 0, false, false, 100000},
      {"sliding: the tracks stand", 0, 0, 1, false, false, 0},
  };
  static uint32_t drawn;
  static int side;
  drawn = id;
  render_overlay_hook = nullptr;
  render_custom_hook = [] {
    look_at_turret(tank_data(drawn), side);
    tank_draw(drawn, 0, 0);
  };
  for (int s : {1, -1}) {
    side = s;
    // The camera really is on that side of the turret (the gun first from in front).
    look_at_turret(t, s);
    const sTankPart &tu = t->parts[TANK_PART_TURRET];
    sVector rel{view_camera_pos[0].x * 8 - tu.position.x, view_camera_pos[0].y * 8 - tu.position.y,
                view_camera_pos[0].z * 8 - tu.position.z};
    fix_mat_tmul_vec(&rel, &rel, &tu.matrix);
    ASSERT_EQ(rel.z > 0, s > 0);
    for (int part : {TANK_PART_BODY, TANK_PART_TURRET}) {
      ASSERT_NE(t->parts[part].shape, nullptr);
      for (const Case &c : cases) {
        const char *side_name = s > 0 ? "from in front" : "from behind";
        const char *part_name = part == TANK_PART_BODY ? "body" : "turret";
        for (int other : {TANK_PART_BODY, TANK_PART_TURRET})
          for (uint8_t &h : t->parts[other].hits) h = other == part ? c.hits : 0;
        t->ufo_held = c.ufo_held;
        t->slide_active = c.sliding;
        t->track_speed = 100000;
        t->yaw_speed = 0;
        const int32_t before = t->track_scroll[0];
        recdrv_clear();
        render_custom_frame();
        int with1 = 0, with2 = 0;
        for (const sRecPrim &p : recdrv_polygons()) {
          with1 += p.texture == d1->surface;
          with2 += p.texture == d2->surface;
        }
        EXPECT_EQ(with1 > 0, c.want1) << c.what << ", " << part_name << ", " << side_name;
        EXPECT_EQ(with2 > 0, c.want2) << c.what << ", " << part_name << ", " << side_name;
        EXPECT_EQ(t->track_scroll[0] - before, c.want_scroll) << c.what;
      }
    }
  }
  for (int part : {TANK_PART_BODY, TANK_PART_TURRET})
    for (uint8_t &h : t->parts[part].hits) h = 0;
  t->ufo_held = t->slide_active = 0;
  render_custom_hook = [] {};
}

// ---- depth order ----------------------------------------------------------------------------------
// The records each depth bucket holds after one tank was drawn (before the flush).
std::vector<int> bucket_counts() {
  std::vector<int> counts(DEPTH_CHAIN_SIZE, 0);
  int bucket = 0;
  for (const sPolyRecord *r = &depth_chain[0]; r; r = r->next) {
    if (r >= &depth_chain[0] && r < &depth_chain[DEPTH_CHAIN_SIZE])
      bucket = static_cast<int>(r - &depth_chain[0]);
    else
      counts[static_cast<size_t>(bucket)]++;
  }
  return counts;
}

// A tank's parts go to the bucket of its sort position plus its Crush offset, its shadow six
// behind its sort position, its turbo flame with the parts' depth at the flame; seen from inside,
// the hull bottom 100 in front of its sort position. The camera looks along +z from 3200 eighth
// units behind the tank, so that the unbiased depth value is 100 (bucket 899).
TEST(TankDrawDepth, GroupsTakeTheirSortPositionCrushOffsetAndShadowBias) {
  tank_race_start_recorded();
  uint32_t id = 0;
  for (uint32_t a : ai_tanks)
    if (a) id = a;
  sTank *t = tank_data(id);
  ASSERT_NE(t, nullptr);
  ASSERT_NE(t->shadow.mesh, nullptr);
  const int16_t sort_was = t->kv.world.sort_pos;
  t->kv.world.sort_pos = 40;
  t->crush_sort = 200;
  t->brake = t->throttle = 0;
  static uint32_t drawn;
  static std::vector<int> counts;
  drawn = id;
  render_overlay_hook = nullptr;
  render_custom_hook = [] {
    const sTank *tank = tank_data(drawn);
    const sVector p8{tank->phys_pos.x >> 3, tank->phys_pos.y >> 3, tank->phys_pos.z >> 3};
    view_camera_pos[0] = {p8.x, p8.y + 100, p8.z - 3200};
    view_camera_matrix[0] = fix_identity;
    tank_draw(drawn, 0, 0);
    counts = bucket_counts();
  };
  recdrv_clear();
  render_custom_frame();
  EXPECT_GT(counts[999 - (100 + 40 + 200)], 10) << "the parts";
  EXPECT_GT(counts[999 - (100 + 40 + 6)], 0) << "the shadow";
  EXPECT_EQ(counts[999 - 100], 0) << "nothing unbiased";
  ASSERT_FALSE(recdrv_polygons().empty());

  // Over water the shadow is cut by the water plane like the hull: a plane that keeps nothing
  // leaves no polygon of the tank at all.
  t->ground_extra_valid = 1;
  t->ground_extra[0] = t->ground_extra[1] = t->ground_extra[2] = 0;
  t->ground_extra[3] = -1;
  recdrv_clear();
  render_custom_frame();
  EXPECT_EQ(counts[999 - (100 + 40 + 6)], 0) << "the shadow over water";
  t->ground_extra_valid = 0;

  // The turbo flame: the parts' depth, fixed at the flame.
  t->turbo_on = 1;
  t->turbo_sent = 1;
  recdrv_clear();
  render_custom_frame();
  sVector flame;
  fix_mat_mul_vec(&t->turbo_offset, &flame, &t->kv.world.matrix);
  const int32_t flame_z = ((flame.z + t->kv.world.base.z) >> 3) - ((t->phys_pos.z >> 3) - 3200);
  const int flame_bucket = depth_bucket((flame_z >> 5) + 240);
  int without_flame = 0;
  t->turbo_on = 0;
  t->turbo_sent = 0;
  {
    const std::vector<int> with = counts;
    recdrv_clear();
    render_custom_frame();
    without_flame = counts[static_cast<size_t>(flame_bucket)];
    // More than the flame's three glow sprites (which take the depth as their own bias).
    EXPECT_GT(with[static_cast<size_t>(flame_bucket)], without_flame + 3)
        << "the flame, bucket " << flame_bucket;
  }

  // Inside: the player's tank from its own in-tank camera.
  const uint32_t p = player_tanks[0];
  sTank *pt = tank_data(p);
  ASSERT_NE(viewport_cameras[0], 0u);
  auto *cam = static_cast<sChasecamData *>(object_data(viewport_cameras[0]));
  const int32_t mode_was = cam->view_mode;
  cam->view_mode = CHASE_FIRST_PERSON;
  const int16_t psort_was = pt->kv.world.sort_pos;
  pt->kv.world.sort_pos = 40;
  drawn = p;
  recdrv_clear();
  render_custom_frame();
  EXPECT_EQ(pt->drawn_from_inside, 1);
  // The in-tank camera stands at the turret.
  const sBaseData &cb = world_data(viewport_cameras[0])->base;
  const sVector &tp = pt->parts[TANK_PART_TURRET].position;
  EXPECT_EQ(cb.x, tp.x);
  EXPECT_EQ(cb.y, tp.y);
  EXPECT_EQ(cb.z, tp.z);
  EXPECT_GT(counts[999 - (100 + 40 - 100)], 0) << "the hull bottom";
  cam->view_mode = mode_was;
  pt->kv.world.sort_pos = psort_was;
  t->kv.world.sort_pos = sort_was;
  t->crush_sort = 0;
  render_custom_hook = [] {};
}

// ---- electric arcs ----------------------------------------------------------------------------------
// Arcs are drawn while the tank is electrified; an AI tank whose arcs another shocked AI tank
// took keeps its shock time but shows no arcs.
TEST(TankDrawArcs, OnlyAnElectrifiedTankShowsItsArcs) {
  tank_race_start_recorded();
  uint32_t id = 0;
  for (uint32_t a : ai_tanks)
    if (a) id = a;
  sTank *t = tank_data(id);
  ASSERT_NE(t, nullptr);
  const sTexture *flare = load_texture("Flare3", TEX_INGAME);
  ASSERT_NE(flare, nullptr);
  static uint32_t drawn;
  drawn = id;
  render_overlay_hook = nullptr;
  render_custom_hook = [] {
    const sTank *tank = tank_data(drawn);
    const sVector p8{tank->phys_pos.x >> 3, tank->phys_pos.y >> 3, tank->phys_pos.z >> 3};
    view_camera_pos[0] = {p8.x, p8.y + 100, p8.z - 1000};
    view_camera_matrix[0] = fix_identity;
    tank_draw(drawn, 0, 0);
  };
  struct Case {
    const char *what;
    uint8_t electrified;
    int16_t ms;
    bool arcs;
  } cases[] = {
      {"shocked", 1, 3000, true},
      {"its arcs taken by another AI tank", 0, 3000, false},
      {"not shocked", 0, 0, false},
  };
  for (const Case &c : cases) {
    t->electrified = 1;
    t->electrified_ms = 3000;
    tank_simple_effects(t);  // the arcs stand around the tank
    t->electrified = c.electrified;
    t->electrified_ms = c.ms;
    recdrv_clear();
    render_custom_frame();
    int arcs = 0;
    for (const sRecPrim &p : recdrv_polygons()) arcs += p.texture == flare->surface;
    EXPECT_EQ(arcs > 0, c.arcs) << c.what;
    // Nor does a tank without arcs move them on.
    const int32_t before = electric_arc_size(t, 0);
    tank_simple_effects(t);
    EXPECT_EQ(electric_arc_size(t, 0) != before, c.arcs) << c.what;
  }
  t->electrified = 0;
  t->electrified_ms = 0;
  render_custom_hook = [] {};
}

}  // namespace

namespace {

// The sample tank's track textures as the track animation rewrites them: at every frame and
// step the tread of each top face sits square and moved by 2 units of v a step (the sheared
// "ttreadx" triangles seen through their shear), and every outer-side corner lies in the
// frame's column of "tside". The hull's texture is 128 texels, inside which the debris chips
// cut their 16-texel squares.
TEST(TankLoad, TheSampleTracksScrollSquareInEveryFrameAndStep) {
  tank_race_start_recorded();
  sTank *t = tank_data(player_tanks[0]);
  ASSERT_NE(t, nullptr);
  for (int side = 0; side < 2; side++) {
    sShapeMesh *track = t->parts[TANK_PART_LTRACK + side].shape;
    ASSERT_NE(track, nullptr);
    sTrackAnim *anim = &t->track_anim[side];
    EXPECT_EQ(anim->tread_high_count, 24) << side;  // six top segments fill the records
    EXPECT_GE(anim->side_high_count, 4) << side;
    const sMeshFace *faces = shape_faces(track);
    const sMeshVertex *verts = shape_vertices(track);
    int tread_faces = 0, side_faces = 0;
    for (int frame = 0; frame < 8; frame++)
      for (int step = 0; step < 5; step++) {
        track_anim_apply(frame, step, anim);
        for (int f = 0; f < track->face_count; f++) {
          const sTexture *tex = mesh_face_texture(&faces[f]);
          if (!tex) continue;
          const std::string name = tex->name;
          int zmin = 1 << 30, zmax = -(1 << 30);
          for (int k = 0; k < 3; k++) {
            zmin = std::min<int>(zmin, verts[faces[f].vertex[k]].z);
            zmax = std::max<int>(zmax, verts[faces[f].vertex[k]].z);
          }
          for (int k = 0; k < 3; k++) {
            const int u = faces[f].uv[2 * k], v = faces[f].uv[2 * k + 1];
            const int z = verts[faces[f].vertex[k]].z;
            if (name == "ttread" || name == "ttreadx") {
              // The pattern's v: the sheared copy shows the plain one at v - 10 u / 255.
              const double seen = name == "ttreadx" ? v - 10.0 * u / 255.0 : v;
              const double want = 2 * step + 10.0 * (zmax - z) / (zmax - zmin);
              EXPECT_NEAR(seen, want, 0.01) << "track " << side << " face " << f << " frame " << frame
                                            << " step " << step << " corner " << k;
              tread_faces += frame == 0 && step == 0 && k == 0;
            } else if (name == "tside") {
              EXPECT_GE(u, 32 * frame) << "face " << f << " frame " << frame;
              EXPECT_LE(u, 32 * frame + 31) << "face " << f << " frame " << frame;
              side_faces += frame == 0 && step == 0 && k == 0;
            }
          }
        }
      }
    EXPECT_EQ(tread_faces, 12) << side;
    EXPECT_EQ(side_faces, 2) << side;
  }
  const sShapeMesh *hull = t->parts[TANK_PART_BODY].shape;
  ASSERT_NE(hull, nullptr);
  const sTexture *paint = nullptr;
  for (int f = 0; f < hull->face_count && !paint; f++) paint = mesh_face_texture(&shape_faces(hull)[f]);
  ASSERT_NE(paint, nullptr);
  EXPECT_EQ(paint->surface->width, 128);
  EXPECT_EQ(paint->surface->height, 128);
}

}  // namespace
