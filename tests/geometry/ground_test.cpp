// Ground queries: heights on a known plane, shared edges and cell boundaries, what ground_info
// reports, no ground where there is none, the nearest wall face, and the sample course driven
// round a whole lap.
#include "graphics/ground.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <vector>

#include "graphics/shape.h"
#include "tests/geometry/geometry_fixture.h"

namespace {

class GroundTest : public GeometryTest {
 protected:
  // A grid at (-6144, -6144) with 4096-unit cells: cell (1, 1) (number 9) spans -2048..2048.
  static sample_bsm with_grid() {
    sample_bsm b;
    b.grid.origin_x = b.grid.origin_z = -6144;
    b.grid.patches.assign(64, {});
    b.grid.groups.assign(64, {});
    return b;
  }
  void load(const sample_bsm &b) { ASSERT_NE(load_level_bytes(sample_bsm_bytes(b)), nullptr); }
};

// A 45-degree slope rising along x, 2048 square, around (0, 100, 0) in cell (1, 1): the plane's
// height is exactly (100 + x / 8) x 8 world units.
sample_bsm slope_level() {
  sample_bsm b;
  b.grid.origin_x = b.grid.origin_z = -6144;
  b.grid.patches.assign(64, {});
  sample_bsm_node n;
  n.y = 100;
  n.mesh.vertices = {{-1024, -1024, -1024}, {1024, 1024, -1024}, {1024, 1024, 1024}, {-1024, -1024, 1024}};
  sample_add_face(n.mesh, 0, 1, 3, 0);
  sample_add_face(n.mesh, 1, 2, 3, 0);
  n.mesh.faces[0].flags = FACE_GROUND_A;  // tells the two triangles apart
  b.nodes.push_back(n);
  sample_bsm_patch p = every_subcell(0);
  p.half_x = p.half_z = 1024;
  b.patches.push_back(p);
  b.grid.patches[9] = {0};
  return b;
}

TEST_F(GroundTest, HeightOnAKnownPlane) {
  load(slope_level());
  const int32_t points[][2] = {{0, 0},        {8000, 0}, {-8000, 5000}, {8184, -8184},
                               {-8192, 8192}, {4000, 7}, {-3, -3}};
  for (const auto &p : points) {
    const int32_t want = (100 + (p[0] >> 3)) * 8;
    EXPECT_EQ(ground_height(p[0], p[1]), want) << p[0] << ", " << p[1];
    int32_t normal[3] = {1, 1, 1};
    EXPECT_EQ(ground_height_normal(p[0], p[1], normal), want);
    EXPECT_EQ(normal[0], -2896);
    EXPECT_EQ(normal[1], 2896);
    EXPECT_EQ(normal[2], 0);
  }
  // Only x and z count: the answer is the same for any height of the asker.
  sGroundInfo info{};
  ground_info(800, 800, &info);
  EXPECT_EQ(info.height, (100 + 100) * 8);
}

TEST_F(GroundTest, SharedEdgeBelongsToTheFirstTriangleListed) {
  sample_bsm b = slope_level();
  const int32_t on_diagonal[][2] = {{800, -800}, {-4000, 4000}, {0, 0}, {8184, -8184}};
  for (bool reversed : {false, true}) {
    b.patches[0] = every_subcell(0, reversed ? std::vector<uint8_t>{1, 0} : std::vector<uint8_t>{0, 1});
    b.patches[0].half_x = b.patches[0].half_z = 1024;
    load(b);
    for (const auto &p : on_diagonal) {
      sGroundInfo info{};
      ground_info(p[0], p[1], &info);
      EXPECT_EQ(info.triangle_flag, reversed ? 0 : 1) << p[0] << ", " << p[1];
      sGroundPatch *patch = nullptr;
      const sMeshFace *f = ground_find_triangle(p[0] >> 3, p[1] >> 3, &patch);
      ASSERT_NE(f, nullptr);
      EXPECT_EQ(patch, bsm_patches);
    }
    // Off the diagonal each side has its own triangle whatever the order.
    sGroundInfo below{}, above{};
    ground_info(800, -1600, &below);
    ground_info(800, 1600, &above);
    EXPECT_EQ(below.triangle_flag, 1);
    EXPECT_EQ(above.triangle_flag, 0);
  }
}

TEST_F(GroundTest, CellBoundaryBelongsToTheCellOnThePositiveSide) {
  sample_bsm b = with_grid();
  // Flat patches at height 10 in cell (0, 1) and 20 in cell (1, 1), meeting at x = -2048.
  for (int side = 0; side < 2; side++) {
    sample_bsm_node n = flat_node(2048, static_cast<int16_t>(10 * (side + 1)));
    n.x = side ? 0 : -4096;
    b.nodes.push_back(n);
    b.patches.push_back(every_subcell(side));
    b.grid.patches[static_cast<size_t>(side + 8)] = {side};
  }
  load(b);
  const int32_t boundary = -2048 * 8;  // world units
  EXPECT_EQ(ground_height(boundary, 0), 160);
  EXPECT_EQ(ground_height(boundary + 7, 0), 160);  // the same renderer unit
  EXPECT_EQ(ground_height(boundary - 1, 0), 80);
  EXPECT_EQ(ground_height(boundary - 8, 0), 80);
  // The row boundary at z = -2048: on it row 1, just below it row 0 (empty).
  EXPECT_EQ(ground_height(-100, boundary), 160);
  EXPECT_EQ(ground_height(-100, boundary - 1), GROUND_NONE);
}

TEST_F(GroundTest, NoGroundOutsideEmptyOrBetween) {
  sample_bsm b = with_grid();
  sample_bsm_node n = flat_node(2048, 0);
  b.nodes.push_back(n);
  sample_bsm_patch p;
  p.node = 0;
  p.subcells.assign(64, {});
  // Sub-cell (-1, 0) is crossed by the diagonal; only the lower triangle (x + z <= 0) is listed.
  p.subcells[static_cast<size_t>(sample_subcell(-1, 0))] = {0};
  b.patches.push_back(p);
  b.grid.patches[9] = {0};
  load(b);
  struct Case {
    const char *what;
    int32_t x, z;  // world units
    bool ground;
  } cases[] = {
      {"in the listed triangle", -300 * 8, 100 * 8, true},
      {"on the diagonal", -200 * 8, 200 * 8, true},
      {"between triangles (the unlisted half)", -100 * 8, 300 * 8, false},
      {"empty sub-cell", 100 * 8, 100 * 8, false},
      {"empty cell", 5000 * 8, 100 * 8, false},
      {"left of the grid", -7000 * 8, 0, false},
      {"past the grid", 40000 * 8, 0, false},
      {"far beyond the numbers", INT_MAX, INT_MIN, false},
      {"the most negative", INT_MIN, INT_MIN, false},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(ground_height(c.x, c.z) != GROUND_NONE, c.ground) << c.what;
    sGroundPatch *patch = nullptr;
    EXPECT_EQ(ground_find_triangle(c.x >> 3, c.z >> 3, &patch) != nullptr, c.ground) << c.what;
  }
}

TEST_F(GroundTest, NothingBeforeAnyLevel) {
  EXPECT_EQ(ground_grid(), nullptr);
  EXPECT_EQ(ground_height(0, 0), GROUND_NONE);
  int32_t normal[3] = {7, 8, 9};
  EXPECT_EQ(ground_height_normal(0, 0, normal), GROUND_NONE);
  EXPECT_EQ(normal[0], 7);
  sGroundInfo info;
  info.surface = 55;
  info.patch = nullptr;
  ground_info(0, 0, &info);
  EXPECT_EQ(info.height, GROUND_NONE);
  EXPECT_EQ(info.surface, 55);  // nothing else is written
  const int32_t pos[3] = {0, 0, 0};
  EXPECT_EQ(ground_nearest_vertex(pos, normal, 0), 0);
  EXPECT_EQ(ground_find_triangle(0, 0, nullptr), nullptr);
}

TEST_F(GroundTest, InfoReportsSurfaceValuesAndFlags) {
  sample_bsm b = with_grid();
  // Two patches in one cell: the first covers only the left half of the sub-cells.
  sample_bsm_node plain = flat_node(2048, 5);  // both nodes at the centre of cell 9
  plain.mesh.faces[0].flags = FACE_GROUND_B | FACE_GROUND_A;
  plain.mesh.faces[1].flags = FACE_GROUND_B | FACE_GROUND_A;
  plain.flags = 0x08;
  sample_bsm_node valued = flat_node(2048, 9);
  valued.flags = SCENERY_SURFACE_VALUES | 0x04;
  b.nodes = {plain, valued};
  sample_bsm_patch left;
  left.node = 0;
  left.surface = 2;
  left.values[0] = 11;
  left.subcells.assign(64, {});
  for (int r = -4; r < 4; r++)
    for (int c = -4; c < 0; c++) left.subcells[static_cast<size_t>(sample_subcell(c, r))] = {0, 1};
  sample_bsm_patch all = every_subcell(1);
  all.surface = 3;
  all.values[0] = -1, all.values[1] = 2, all.values[2] = -3, all.values[3] = 4;
  all.extra = true;
  b.patches = {left, all};
  b.grid.patches[9] = {0, 1};
  load(b);

  sGroundInfo info;
  info.values[0] = info.values[1] = info.values[2] = info.values[3] = 77;
  ground_info(-1000 * 8, 300, &info);
  EXPECT_EQ(info.height, 5 * 8);
  EXPECT_EQ(info.patch, bsm_patches);
  EXPECT_EQ(info.normal[1], 4096);
  EXPECT_EQ(info.surface, 2);
  EXPECT_EQ(info.triangle_flag, 1);
  EXPECT_EQ(info.surface_flags, 0x2000 | 0x08);
  EXPECT_EQ(info.values[0], 77);  // the node has no surface values: left as they were

  ground_info(1000 * 8, 300, &info);
  EXPECT_EQ(info.height, 9 * 8);
  EXPECT_NE(info.patch, bsm_patches);
  EXPECT_EQ(info.surface, 3);
  EXPECT_EQ(info.triangle_flag, 0);
  EXPECT_EQ(info.surface_flags, SCENERY_SURFACE_VALUES | 0x04 | GROUND_FLAG_EXTRA);
  EXPECT_EQ(info.values[0], -1);
  EXPECT_EQ(info.values[1], 2);
  EXPECT_EQ(info.values[2], -3);
  EXPECT_EQ(info.values[3], 4);
}

// A node of small upright triangles whose centres lie at the given points (renderer units,
// relative to the node), with the given normals, and a face group over it.
sample_bsm_node walls_node(std::vector<std::array<int, 3>> centres,
                           std::vector<std::array<int16_t, 3>> normals, uint16_t flags) {
  sample_bsm_node n;
  n.flags = flags;
  for (size_t i = 0; i < centres.size(); i++) {
    const auto &c = centres[i];
    const int base = static_cast<int>(n.mesh.vertices.size());
    n.mesh.vertices.push_back(
        {static_cast<int16_t>(c[0] - 30), static_cast<int16_t>(c[1] - 30), static_cast<int16_t>(c[2])});
    n.mesh.vertices.push_back(
        {static_cast<int16_t>(c[0] + 30), static_cast<int16_t>(c[1] - 30), static_cast<int16_t>(c[2])});
    n.mesh.vertices.push_back(
        {static_cast<int16_t>(c[0]), static_cast<int16_t>(c[1] + 60), static_cast<int16_t>(c[2])});
    sample_add_face(n.mesh, base, base + 1, base + 2, 0);
    for (int k = 0; k < 3; k++) n.mesh.faces.back().normal[k] = normals[i][k];
  }
  n.mesh.centres = true;
  n.mesh.radius = 2000;
  return n;
}

TEST_F(GroundTest, NearestWallFace) {
  sample_bsm b = with_grid();
  // Node 0 at (-1000, 0, 0), reaching 1200: faces at z +500 and -500; node 1 (filter bit) at
  // (1000, 0, 0): one face at z +100. Each group's bounds are 1500 either way.
  sample_bsm_node a = walls_node({{0, 0, 500}, {0, 0, -500}}, {{0, 0, -4096}, {0, 0, 4096}}, 0);
  a.x = -1000;
  a.mesh.radius = 600;
  sample_bsm_node f = walls_node({{0, 0, 100}}, {{4096, 0, 0}}, SCENERY_GROUP_FILTER);
  f.x = 1000;
  b.nodes = {a, f};
  for (int i = 0; i < 2; i++) {
    sample_bsm_group g;
    g.node = i;
    g.faces = i == 0 ? std::vector<uint8_t>{0, 1} : std::vector<uint8_t>{0};
    g.bounds[0] = -1500, g.bounds[1] = 1500, g.bounds[2] = -1500, g.bounds[3] = 1500;
    b.groups.push_back(g);
  }
  b.grid.groups[9] = {0, 1};
  load(b);
  auto nearest = [](int x, int y, int z, int kind, int32_t *normal) {
    const int32_t pos[3] = {x * 8, y * 8, z * 8};
    return ground_nearest_vertex(pos, normal, kind);
  };
  int32_t n[3] = {0, 0, 0};
  EXPECT_EQ(nearest(-1000, 0, 300, 0, n), 1);
  EXPECT_EQ(n[2], -4096);  // the face at +500
  EXPECT_EQ(nearest(-1000, 0, -300, 0, n), 1);
  EXPECT_EQ(n[2], 4096);  // the face at -500
  EXPECT_EQ(nearest(600, 0, 100, 0, n), 1);
  EXPECT_EQ(n[0], 4096);  // node 1's face is nearer
  // Kind 1 skips groups with the filter bit, kind 2 those without it.
  EXPECT_EQ(nearest(600, 0, 100, 1, n), 0);  // node 1 filtered, node 0 out of its reach
  n[0] = n[2] = 0;
  EXPECT_EQ(nearest(-700, 0, 100, 1, n), 1);
  EXPECT_EQ(n[0], 0);
  EXPECT_EQ(n[2], -4096);
  EXPECT_EQ(nearest(200, 0, 300, 2, n), 1);
  EXPECT_EQ(n[0], 4096);
  // Beyond twice node 0's radius; outside node 1's bounds (v = dz past 1500).
  EXPECT_EQ(nearest(-1000, 0, 1300, 1, n), 0);
  EXPECT_EQ(nearest(1000, 0, 1600, 2, n), 0);
  // Outside the grid, or in a cell without groups.
  EXPECT_EQ(nearest(-7000, 0, 0, 0, n), 0);
  EXPECT_EQ(nearest(5000, 0, 0, 0, n), 0);
}

TEST_F(GroundTest, NearestFaceIgnoresTheLimitDistance) {
  sample_bsm b = with_grid();
  sample_bsm_node a = walls_node({{0, 0, 0}}, {{0, 4096, 0}}, 0);
  b.nodes = {a};
  sample_bsm_group g;
  g.node = 0;
  g.faces = {0};
  b.groups.push_back(g);
  b.grid.groups[9] = {0};
  load(b);
  // The face centre is (0, 0, 0); only dy differs: the distance is dy itself.
  int32_t n[3] = {0, 0, 0};
  const int32_t at_limit[3] = {0, GROUND_NEAREST_LIMIT * 8, 0};
  EXPECT_EQ(ground_nearest_vertex(at_limit, n, 0), 0);
  const int32_t inside[3] = {0, (GROUND_NEAREST_LIMIT - 1) * 8, 0};
  EXPECT_EQ(ground_nearest_vertex(inside, n, 0), 1);
  EXPECT_EQ(n[1], 4096);
}

// ---- the sample course ----------------------------------------------------------------------------
class CourseGroundTest : public GroundTest {
 protected:
  void SetUp() override {
    GroundTest::SetUp();
    sFFBaseDir *sample = ff_add_base_dir(KV_SAMPLE_DIR, nullptr);
    ASSERT_NE(sample, nullptr);
    level_root = ff_open_root("levels\\england", sample);
    ASSERT_NE(load_bsm("england.BSM", nullptr), nullptr);
  }
  static int32_t world(double units) { return static_cast<int32_t>(units * 1024); }
};

TEST_F(CourseGroundTest, AFullLapOfTheWaypointsIsRoad) {
  // The corners of the waypoint square in units; steps of 1/200 along each side, and across the
  // road's width either side of the line.
  const double S = SAMPLE_PLAN_SIDE;
  const double corners[5][2] = {{0, 0}, {S, 0}, {S, S}, {0, S}, {0, 0}};
  int points = 0;
  for (int side = 0; side < 4; side++)
    for (double t = 0; t < 1; t += 0.005) {
      const double x = corners[side][0] + (corners[side + 1][0] - corners[side][0]) * t;
      const double z = corners[side][1] + (corners[side + 1][1] - corners[side][1]) * t;
      for (double across : {-10.0, 0.0, 10.0}) {
        const double px = side % 2 ? x + across : x, pz = side % 2 ? z : z + across;
        sGroundInfo info{};
        ground_info(world(px), world(pz), &info);
        ASSERT_EQ(info.height, 0) << px << ", " << pz;
        EXPECT_EQ(info.surface, SAMPLE_SURFACE_TRACK) << px << ", " << pz;
        EXPECT_EQ(info.normal[1], 4096);
        points++;
      }
    }
  EXPECT_EQ(points, 4 * 200 * 3);
}

TEST_F(CourseGroundTest, SurfacesAndHeightsMatchTheLayout) {
  int seen[4] = {0, 0, 0, 0};
  const sample_circuit england = sample_england();
  const int32_t slope = static_cast<int32_t>(england.slope_start * 128);
  const int32_t level = sample_circuit_water_level(england);
  for (int32_t z = england.ground_min - 1000; z <= england.ground_max + 1000; z += 692)
    for (int32_t x = england.ground_min - 1000; x <= england.ground_max + 1000; x += 724) {
      const int surface = sample_course_surface(x, z);
      sGroundInfo info{};
      ground_info(x * 8, z * 8, &info);
      if (surface == 0) {
        EXPECT_EQ(info.height, GROUND_NONE) << x << ", " << z;
        seen[0]++;
        continue;
      }
      ASSERT_NE(info.height, GROUND_NONE) << x << ", " << z;
      EXPECT_EQ(info.surface, surface) << x << ", " << z;
      EXPECT_NEAR(info.height, sample_course_height(x, z) * 8, 16) << x << ", " << z;
      // All of the ground receives the clouds' shadows.
      EXPECT_EQ(info.surface_flags & 0x08, 0x08) << x << ", " << z;
      // Water carries its level plane: tanks on it splash.
      EXPECT_EQ(info.surface_flags & SCENERY_SURFACE_VALUES, surface == SAMPLE_SURFACE_WATER ? 0x10 : 0);
      if (surface == SAMPLE_SURFACE_WATER) {
        EXPECT_EQ(std::vector<int32_t>(info.values, info.values + 4),
                  std::vector<int32_t>({0, 4096, 0, -level}))
            << x << ", " << z;
        EXPECT_LE(info.height, level * 8) << x << ", " << z;
      } else if (x >= slope) {
        EXPECT_LT(info.normal[0], -900);
      } else {
        EXPECT_EQ(info.normal[1], 4096);
      }
      seen[surface]++;
    }
  for (int s = 0; s < 4; s++) EXPECT_GT(seen[s], 0) << s;
}

// The pond's bed lies under its water: every corner of the ground inside the pond (the four tiles
// round it water) lies below the water's level, which its patches report; the shore is level with
// the water; the middle is deep enough to take a tank's tracks and the lower half of its hull.
TEST_F(CourseGroundTest, ThePondsBedLiesUnderItsWater) {
  const sample_circuit england = sample_england();
  const int32_t level = sample_circuit_water_level(england), t = england.tile;
  EXPECT_EQ(level, 0);  // the pond lies on the flat
  int inside = 0, shore = 0;
  int32_t deepest = 0;
  for (int32_t z = england.ground_min; z <= england.ground_max; z += t)
    for (int32_t x = england.ground_min; x <= england.ground_max; x += t) {
      int water = 0;
      for (int32_t dz : {-t / 2, t / 2})
        for (int32_t dx : {-t / 2, t / 2})
          if (sample_course_surface(x + dx, z + dz) == SAMPLE_SURFACE_WATER) water++;
      if (!water) continue;
      sGroundInfo info{};
      ground_info(x * 8, z * 8, &info);
      ASSERT_NE(info.height, GROUND_NONE) << x << ", " << z;
      if (water < 4) {
        EXPECT_EQ(info.height, level * 8) << "shore " << x << ", " << z;
        shore++;
        continue;
      }
      inside++;
      EXPECT_LT(info.height, level * 8) << x << ", " << z;
      EXPECT_EQ(info.surface, SAMPLE_SURFACE_WATER) << x << ", " << z;
      EXPECT_EQ(info.values[3], -level) << x << ", " << z;
      deepest = std::min(deepest, info.height - level * 8);
    }
  EXPECT_GT(inside, 50);
  EXPECT_GT(shore, 20);
  EXPECT_LE(deepest, -1536);
}

TEST_F(CourseGroundTest, WallsTurnTanksBackOffTheEdge) {
  int32_t n[3] = {0, 0, 0};
  const sample_circuit england = sample_england();
  const int32_t lo = england.ground_min, hi = england.ground_max, mid = (lo + hi) / 2;
  struct Case {
    const char *what;
    int32_t x, z;  // renderer units, just off the ground
    int kind;
    int found;
    int32_t normal[3];
  } cases[] = {
      {"west", lo - 400, mid, 0, 1, {4096, 0, 0}},
      {"east", hi + 400, mid - 9000, 0, 1, {-4096, 0, 0}},
      {"south", mid, lo - 1000, 0, 1, {0, 0, 4096}},
      {"north", mid, hi + 200, 0, 1, {0, 0, -4096}},
      // A tank on the course's ground (no filter flag under its corners) meets every wall.
      {"south, from the course's ground", mid, lo - 1000, 1, 1, {0, 0, 4096}},
      {"north, from the course's ground", mid, hi + 200, 1, 1, {0, 0, -4096}},
      {"west, from the course's ground", lo - 400, mid, 1, 1, {4096, 0, 0}},
      {"east, from the course's ground", hi + 400, mid - 9000, 1, 1, {-4096, 0, 0}},
      // No wall carries the filter flag: kind 2 finds none.
      {"south, kind 2", mid, lo - 1000, 2, 0, {0, 0, 0}},
      {"north, kind 2", mid, hi + 200, 2, 0, {0, 0, 0}},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(ground_height(c.x * 8, c.z * 8), GROUND_NONE) << c.what;
    const int32_t pos[3] = {c.x * 8, 0, c.z * 8};
    n[0] = n[1] = n[2] = 0;
    ASSERT_EQ(ground_nearest_vertex(pos, n, c.kind), c.found) << c.what;
    if (!c.found) continue;
    for (int k = 0; k < 3; k++) EXPECT_EQ(n[k], c.normal[k]) << c.what;
  }
}

}  // namespace
