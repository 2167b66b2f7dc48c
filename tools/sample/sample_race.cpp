// The sample race courses and the battle arena, made by one generator from parameters: the
// course's centre line and road width, its textures and sky, a pond, a slope, trees, buildings
// and walls; plus each course's world files (waypoints, track cameras, scenery) and tank files.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "tools/sample/sample.h"
#include "tools/sample/sample_mesh.h"

using namespace sample_mesh_detail;

namespace {

constexpr double R = 128.0;  // renderer units per unit

uint16_t rgb5(int r, int g, int b) {
  return static_cast<uint16_t>((r & 31) << 1 | (g & 31) << 6 | (b & 31) << 11);
}
const uint16_t WHITE5 = rgb5(15, 15, 15);

int floor_div(int a, int b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }
double round2(double v) { return std::round(v * 100.0) / 100.0; }

// Distance from a point to a segment (units).
double segment_distance(double px, double pz, double ax, double az, double bx, double bz) {
  const double dx = bx - ax, dz = bz - az, len = dx * dx + dz * dz;
  double t = len > 0 ? ((px - ax) * dx + (pz - az) * dz) / len : 0;
  t = std::clamp(t, 0.0, 1.0);
  const double ex = ax + t * dx - px, ez = az + t * dz - pz;
  return std::sqrt(ex * ex + ez * ez);
}

void face_towards(sample_mesh &m, int dx, int dz) {
  sample_face &f = m.faces.back();
  if (f.normal[0] * dx + f.normal[2] * dz < 0) {
    std::swap(f.v[1], f.v[2]);
    std::swap(f.uv[2], f.uv[4]);
    std::swap(f.uv[3], f.uv[5]);
    sample_face_normals(m);
  }
}

}  // namespace

// ---- the generator --------------------------------------------------------------------------------

namespace {

// Surface and height in the course's own frame (before its shift).
int circuit_surface(const sample_circuit &c, int32_t x, int32_t z) {
  const int tx = floor_div(x, c.tile), tz = floor_div(z, c.tile);
  const int lo = floor_div(c.ground_min, c.tile), hi = floor_div(c.ground_max, c.tile);
  if (tx < lo || tx >= hi || tz < lo || tz >= hi) return 0;
  // The tile's centre decides, in units.
  const double cx = (tx + 0.5) * c.tile / R, cz = (tz + 0.5) * c.tile / R;
  const size_t n = c.centre.size();
  for (size_t i = 0; i < n && c.road_half > 0; i++) {
    const auto &a = c.centre[i], &b = c.centre[(i + 1) % n];
    if (segment_distance(cx, cz, a[0], a[1], b[0], b[1]) < c.road_half) return SAMPLE_SURFACE_TRACK;
  }
  if (c.pond[2] > c.pond[0] && cx >= c.pond[0] && cx < c.pond[2] && cz >= c.pond[1] && cz < c.pond[3])
    return SAMPLE_SURFACE_WATER;
  return c.road_half > 0 ? SAMPLE_SURFACE_GRASS : SAMPLE_SURFACE_TRACK;
}

// The rise of the slope (renderer units), the pond left out.
int32_t slope_height(const sample_circuit &c, int32_t x) {
  if (c.slope_start <= 0) return 0;
  const int32_t s = static_cast<int32_t>(c.slope_start * R);
  return x > s ? (x - s) / 4 : 0;
}

// The pond's bed sinks POND_STEP deeper for each ring of water tiles round a tile corner, down to
// POND_RINGS steps: its shore is level with the land, its middle lies well under the water.
constexpr int32_t POND_STEP = 96;
constexpr int POND_RINGS = 2;

bool water_tile(const sample_circuit &c, int tx, int tz) {
  return circuit_surface(c, tx * c.tile, tz * c.tile) == SAMPLE_SURFACE_WATER;
}

int32_t pond_depth(const sample_circuit &c, int32_t x, int32_t z) {
  const int tx = floor_div(x, c.tile), tz = floor_div(z, c.tile);
  int rings = 0;
  for (int k = 1; k <= POND_RINGS; k++) {
    for (int j = -k; j < k; j++)
      for (int i = -k; i < k; i++)
        if (!water_tile(c, tx + i, tz + j)) return rings * POND_STEP;
    rings = k;
  }
  return rings * POND_STEP;
}

// The height of a tile corner.
int32_t corner_height(const sample_circuit &c, int32_t x, int32_t z) {
  return slope_height(c, x) - pond_depth(c, x, z);
}

// The height anywhere: over the two triangles of its tile, as the ground queries see them (corners
// a, b, d and b, c, d of the tile a (x0, z0), b (x1, z0), c (x1, z1), d (x0, z1)).
int32_t circuit_height(const sample_circuit &c, int32_t x, int32_t z) {
  const int32_t ax = floor_div(x, c.tile) * c.tile, az = floor_div(z, c.tile) * c.tile;
  const int32_t bx = ax + c.tile, bz = az + c.tile;
  const double fx = static_cast<double>(x - ax) / c.tile, fz = static_cast<double>(z - az) / c.tile;
  const double ha = corner_height(c, ax, az), hb = corner_height(c, bx, az);
  const double hc = corner_height(c, bx, bz), hd = corner_height(c, ax, bz);
  const double h = fx + fz <= 1.0 ? ha + fx * (hb - ha) + fz * (hd - ha)
                                  : hc + (1.0 - fx) * (hd - hc) + (1.0 - fz) * (hb - hc);
  return static_cast<int32_t>(std::lround(h));
}

// The water's level: the highest ground of the pond's shore (renderer units), 0 without a pond.
int32_t water_level(const sample_circuit &c) {
  int32_t level = -32768;
  const int lo = floor_div(c.ground_min, c.tile), hi = floor_div(c.ground_max, c.tile);
  for (int tz = lo; tz < hi; tz++)
    for (int tx = lo; tx < hi; tx++)
      if (water_tile(c, tx, tz))
        level = std::max({level, slope_height(c, tx * c.tile), slope_height(c, (tx + 1) * c.tile)});
  return level == -32768 ? 0 : level;
}

}  // namespace

int sample_circuit_surface(const sample_circuit &c, int32_t x, int32_t z) {
  return circuit_surface(c, x - c.shift_x, z - c.shift_z);
}

int32_t sample_circuit_height(const sample_circuit &c, int32_t x, int32_t z) {
  return circuit_height(c, x - c.shift_x, z - c.shift_z);
}

int32_t sample_circuit_water_level(const sample_circuit &c) { return water_level(c); }

namespace {

const uint16_t BED5 = rgb5(7, 7, 4);
// A scenery face's depth bias (flag bits 9-11 the amount, bit 12 added): sorted 7 steps further
// than its depth, so that it is drawn before what lies over it.
constexpr uint16_t BEHIND = 0x1000 | 7 << 9;

// The water over a cell's pond bed: a quad at the water's level over each of its tiles, in the
// course's translucent "water" picture tinted with its water colour. Scenery only: the ground
// under the water is the bed's patch, which carries the level for the tanks.
sample_bsm_node water_surface(const sample_circuit &c, const sample_bsm_node &bed, int32_t level) {
  sample_bsm_node n;
  n.x = bed.x, n.z = bed.z;
  sample_mesh &m = n.mesh;
  for (size_t v = 0; v + 3 < bed.mesh.vertices.size(); v += 4) {
    const int base = static_cast<int>(m.vertices.size());
    for (size_t k = 0; k < 4; k++)
      m.vertices.push_back(
          {bed.mesh.vertices[v + k][0], static_cast<int16_t>(level), bed.mesh.vertices[v + k][2]});
    const int first = static_cast<int>(m.faces.size());
    sample_add_face(m, base, base + 1, base + 3, c.water_colour, "water");
    sample_add_face(m, base + 1, base + 2, base + 3, c.water_colour, "water");
    const uint8_t uv1[6] = {0, 0, 255, 0, 0, 255}, uv2[6] = {255, 0, 255, 255, 0, 255};
    std::memcpy(m.faces[static_cast<size_t>(first)].uv, uv1, 6);
    std::memcpy(m.faces[static_cast<size_t>(first) + 1].uv, uv2, 6);
  }
  return n;
}

// A wall along one edge of the ground, one node per grid cell of the edge (their vertices stay
// within 16 bits), each with a face group over the band next to it.
void add_walls(sample_bsm &bsm, const sample_circuit &c, bool along_z, int fixed, int nx, int nz,
               uint16_t flags) {
  const int cell = 1 << c.grid_shift;
  const int seg = cell / 2;
  for (int start = c.ground_min; start < c.ground_max; start += cell) {
    sample_bsm_node node;
    const int mid = start + cell / 2;
    node.x = along_z ? fixed : mid;
    node.z = along_z ? mid : fixed;
    node.flags = flags;
    sample_mesh &m = node.mesh;
    for (int k = 0; k <= 2; k++)
      for (int y : {-256, 1024}) {
        const int16_t t = static_cast<int16_t>(-cell / 2 + seg * k);
        m.vertices.push_back({static_cast<int16_t>(along_z ? 0 : t), static_cast<int16_t>(y),
                              static_cast<int16_t>(along_z ? t : 0)});
      }
    const uint8_t lower[6] = {0, 255, 255, 255, 0, 0}, upper[6] = {255, 255, 255, 0, 0, 0};
    for (int k = 0; k < 2; k++) {
      const int a = 2 * k, b = 2 * k + 2, cc = 2 * k + 3, d = 2 * k + 1;
      sample_add_face(m, a, b, d, WHITE5, "wall");
      std::memcpy(m.faces.back().uv, lower, 6);
      face_towards(m, nx, nz);
      sample_add_face(m, b, cc, d, WHITE5, "wall");
      std::memcpy(m.faces.back().uv, upper, 6);
      face_towards(m, nx, nz);
    }
    m.centres = true;
    const int index = static_cast<int>(bsm.nodes.size());
    bsm.nodes.push_back(node);
    sample_bsm_group g;
    g.node = index;
    if (along_z) {
      g.rotation[0] = 4096, g.rotation[1] = 0, g.rotation[2] = 0, g.rotation[3] = 4096;
    } else {
      g.rotation[0] = 0, g.rotation[1] = 4096, g.rotation[2] = 4096, g.rotation[3] = 0;
    }
    g.bounds[0] = -4096, g.bounds[1] = 4096;
    g.bounds[2] = static_cast<int16_t>(-cell / 2 - 2048), g.bounds[3] = static_cast<int16_t>(cell / 2 + 2048);
    for (int f = 0; f < 4; f++) g.faces.push_back(static_cast<uint8_t>(f));
    const int group = static_cast<int>(bsm.groups.size());
    bsm.groups.push_back(g);
    const int line = floor_div(fixed - c.grid_origin, cell);
    const int along = floor_div(start - c.grid_origin, cell);
    for (int across : {line - 1, line}) {
      if (across < 0 || across > 7 || along < 0 || along > 7) continue;
      const int cellno = along_z ? across + 8 * along : along + 8 * across;
      bsm.grid.groups[static_cast<size_t>(cellno)].push_back(group);
    }
  }
}

void add_tree(sample_bsm &bsm, int x, int z) {
  sample_bsm_node node;
  node.x = x, node.z = z;
  sample_mesh &m = node.mesh;
  m.vertices = {{0, 0, 0}, {0, 0, 0}, {0, 1024, 0}, {0, 1024, 0}};
  const uint16_t billboard = 4 << 1;
  // Corners: bottom left, bottom right, top left (third corner flipped to the left); then top
  // left, bottom right, top right. The keyed "tree" picture's top row is the tree's top.
  sample_add_face(m, 0, 1, 2, WHITE5, "tree", billboard | 0x20);
  sample_add_face(m, 2, 1, 3, WHITE5, "tree", billboard);
  const uint8_t uv[2][6] = {{0, 255, 255, 255, 0, 0}, {0, 0, 255, 255, 255, 0}};
  for (int f = 0; f < 2; f++)
    for (int k = 0; k < 6; k++) m.faces[static_cast<size_t>(f)].uv[k] = uv[f][k];
  for (sample_face &f : m.faces) f.normal[0] = 0, f.normal[1] = 0, f.normal[2] = -4096;
  m.radius = 1100;
  m.centres = true;
  bsm.nodes.push_back(node);
}

// Land beyond the walls, out to FAR_LAND renderer units past the ground's square on every side
// (more than a view reaches), so that no view from the course sees past the ground's edge: flat
// quads of the course's grass at the height of the ground's edge, in nodes of 128 units that
// are scenery only (no grid cell lists them, so nothing stands or drives on them).
constexpr int FAR_LAND = 49152;

void add_far_land(sample_bsm &bsm, const sample_circuit &c) {
  constexpr int step = 4096, block = 16384;
  const int lo = c.ground_min - FAR_LAND, hi = c.ground_max + FAR_LAND;
  std::vector<int> edges;
  for (int v = lo; v < c.ground_min; v += step) edges.push_back(v);
  const int inner = std::max(1, (c.ground_max - c.ground_min + step - 1) / step);
  for (int k = 0; k < inner; k++) edges.push_back(c.ground_min + (c.ground_max - c.ground_min) * k / inner);
  for (int v = c.ground_max; v <= hi; v += step) edges.push_back(v);
  const int blocks = (hi - lo + block - 1) / block;
  std::vector<sample_bsm_node> nodes(static_cast<size_t>(blocks * blocks));
  for (int bz = 0; bz < blocks; bz++)
    for (int bx = 0; bx < blocks; bx++) {
      sample_bsm_node &n = nodes[static_cast<size_t>(bx + blocks * bz)];
      n.x = lo + bx * block + block / 2;
      n.z = lo + bz * block + block / 2;
      n.mesh.far_distance = 1000;
    }
  auto height = [&c](int x) { return slope_height(c, std::clamp(x, c.ground_min, c.ground_max)); };
  for (size_t j = 0; j + 1 < edges.size(); j++)
    for (size_t i = 0; i + 1 < edges.size(); i++) {
      const int ax = edges[i], bx = edges[i + 1], az = edges[j], bz = edges[j + 1];
      const bool inside_x = ax >= c.ground_min && bx <= c.ground_max;
      const bool inside_z = az >= c.ground_min && bz <= c.ground_max;
      if (inside_x && inside_z) continue;
      sample_bsm_node &n = nodes[static_cast<size_t>((ax - lo) / block + blocks * ((az - lo) / block))];
      sample_mesh &m = n.mesh;
      const int base = static_cast<int>(m.vertices.size());
      const int corners[4][2] = {{ax, az}, {bx, az}, {bx, bz}, {ax, bz}};
      for (const auto &p : corners)
        m.vertices.push_back({static_cast<int16_t>(p[0] - n.x), static_cast<int16_t>(height(p[0])),
                              static_cast<int16_t>(p[1] - n.z)});
      const int first = static_cast<int>(m.faces.size());
      sample_add_face(m, base, base + 1, base + 3, WHITE5, c.grass_texture);
      sample_add_face(m, base + 1, base + 2, base + 3, WHITE5, c.grass_texture);
      const uint8_t uv1[6] = {0, 0, 255, 0, 0, 255}, uv2[6] = {255, 0, 255, 255, 0, 255};
      std::memcpy(m.faces[static_cast<size_t>(first)].uv, uv1, 6);
      std::memcpy(m.faces[static_cast<size_t>(first) + 1].uv, uv2, 6);
    }
  for (sample_bsm_node &n : nodes)
    if (!n.mesh.faces.empty()) bsm.nodes.push_back(n);
}

}  // namespace

sample_bsm sample_circuit_bsm(const sample_circuit &c) {
  sample_bsm bsm;
  bsm.grid.origin_x = bsm.grid.origin_z = c.grid_origin;
  bsm.grid.shift_x = bsm.grid.shift_z = static_cast<uint16_t>(c.grid_shift);
  bsm.grid.patches.assign(64, {});
  bsm.grid.groups.assign(64, {});
  const int cell = 1 << c.grid_shift;
  const int tiles_per_cell = cell / c.tile;  // 8: one tile per sub-cell
  uint16_t subshift = 0;
  while ((8192 >> subshift) > c.tile) subshift++;
  const int32_t level = water_level(c);
  for (int cz = 0; cz < 8; cz++)
    for (int cx = 0; cx < 8; cx++) {
      const int x0 = c.grid_origin + cx * cell, z0 = c.grid_origin + cz * cell;
      if (x0 < c.ground_min || x0 >= c.ground_max || z0 < c.ground_min || z0 >= c.ground_max) continue;
      const int xc = x0 + cell / 2, zc = z0 + cell / 2;
      for (int surface : {SAMPLE_SURFACE_TRACK, SAMPLE_SURFACE_GRASS, SAMPLE_SURFACE_WATER}) {
        sample_bsm_node node;
        node.x = xc, node.z = zc;
        // All of the open ground receives the clouds' shadows (0x08). Water also carries its
        // surface plane {a, b, c, d} (a·x + b·y + c·z + d = 0, renderer units, normal 4096 =
        // 1.0): tanks over it splash and are drawn only above it.
        node.flags = surface == SAMPLE_SURFACE_WATER ? 0x08 | 0x10 : 0x08;
        sample_bsm_patch patch;
        patch.shift_x = patch.shift_z = subshift;
        patch.half_x = patch.half_z = static_cast<int16_t>(cell / 2);
        patch.surface = static_cast<uint16_t>(surface);
        patch.subcells.assign(64, {});
        for (int lz = 0; lz < tiles_per_cell; lz++)
          for (int lx = 0; lx < tiles_per_cell; lx++) {
            const int ax = x0 + lx * c.tile, az = z0 + lz * c.tile;
            if (circuit_surface(c, ax, az) != surface) continue;
            sample_mesh &m = node.mesh;
            const int base = static_cast<int>(m.vertices.size());
            const int bx = ax + c.tile, bz = az + c.tile;
            const int corners[4][2] = {{ax, az}, {bx, az}, {bx, bz}, {ax, bz}};
            for (const auto &p : corners)
              m.vertices.push_back({static_cast<int16_t>(p[0] - xc),
                                    static_cast<int16_t>(corner_height(c, p[0], p[1])),
                                    static_cast<int16_t>(p[1] - zc)});
            const std::string texture = surface == SAMPLE_SURFACE_TRACK   ? c.road_texture
                                        : surface == SAMPLE_SURFACE_GRASS ? c.grass_texture
                                                                          : "";
            // The pond's bed: mud, sorted behind the water drawn over it.
            const uint16_t colour = surface == SAMPLE_SURFACE_WATER ? BED5 : WHITE5;
            const uint16_t flags = surface == SAMPLE_SURFACE_WATER ? BEHIND : 0;
            const int first = static_cast<int>(m.faces.size());
            sample_add_face(m, base, base + 1, base + 3, colour, texture, flags);
            sample_add_face(m, base + 1, base + 2, base + 3, colour, texture, flags);
            const uint8_t uv1[6] = {0, 0, 255, 0, 0, 255}, uv2[6] = {255, 0, 255, 255, 0, 255};
            std::memcpy(m.faces[static_cast<size_t>(first)].uv, uv1, 6);
            std::memcpy(m.faces[static_cast<size_t>(first) + 1].uv, uv2, 6);
            patch.subcells[static_cast<size_t>(sample_subcell(lx - 4, lz - 4))] = {
                static_cast<uint8_t>(first), static_cast<uint8_t>(first + 1)};
          }
        if (node.mesh.faces.empty()) continue;
        if (surface == SAMPLE_SURFACE_WATER) {
          const int16_t plane[4] = {0, 4096, 0, static_cast<int16_t>(-level)};
          std::copy(plane, plane + 4, patch.values);
        }
        patch.node = static_cast<int>(bsm.nodes.size());
        bsm.nodes.push_back(node);
        bsm.grid.patches[static_cast<size_t>(cx + 8 * cz)].push_back(static_cast<int>(bsm.patches.size()));
        bsm.patches.push_back(patch);
        if (surface == SAMPLE_SURFACE_WATER) bsm.nodes.push_back(water_surface(c, node, level));
      }
    }
  // No wall carries the face-group filter flag: a tank on the course's ground meets every one of
  // them as a wall.
  add_walls(bsm, c, true, c.ground_min, 1, 0, 0);
  add_walls(bsm, c, true, c.ground_max, -1, 0, 0);
  add_walls(bsm, c, false, c.ground_min, 0, 1, 0);
  add_walls(bsm, c, false, c.ground_max, 0, -1, 0);
  add_far_land(bsm, c);
  for (const auto &t : c.trees) add_tree(bsm, static_cast<int>(t[0] * R), static_cast<int>(t[1] * R));
  for (const auto &b : c.buildings) {
    sample_bsm_node building;
    building.x = static_cast<int>(b[0] * R), building.z = static_cast<int>(b[1] * R);
    const int h = static_cast<int>(b[2] * R);
    building.mesh = sample_box_mesh(h, h, h, WHITE5, c.building_texture, 0, h, 0);
    bsm.nodes.push_back(building);
  }
  // The course was built round the origin of its plan; now it moves to where it stands.
  for (sample_bsm_node &n : bsm.nodes) n.x += c.shift_x, n.z += c.shift_z;
  bsm.grid.origin_x += c.shift_x;
  bsm.grid.origin_z += c.shift_z;
  return bsm;
}

// ---- the courses ----------------------------------------------------------------------------------

namespace {

// A point of the 100-unit plan on the built course.
std::array<double, 2> plan(double x, double z) { return {sample_plan(x), sample_plan(z)}; }

// The race-course frame every circuit shares: ground -32..608 units in 16-unit tiles on a grid
// of 128-unit cells, with one empty cell round it for the walls; the walls of the south and west
// straights stand 32 units from the centre line.
sample_circuit race_frame() {
  sample_circuit c;
  c.grid_shift = 14;
  c.grid_origin = -20480;
  c.ground_min = -4096;
  c.ground_max = -4096 + 5 * 16384;
  c.tile = 2048;
  c.road_half = 16;
  return c;
}

}  // namespace

sample_circuit sample_england() {
  sample_circuit c = race_frame();
  c.name = "england";
  c.abc = "eng";
  for (const auto &p : {plan(0, 0), plan(100, 0), plan(100, 100), plan(0, 100)}) c.centre.push_back(p);
  const auto a = plan(36, 36), b = plan(64, 64);
  c.pond = {a[0], a[1], b[0], b[1]};
  c.slope_start = SAMPLE_PLAN_SIDE + 48;  // on a tile's edge: the crease runs between quads
  for (const auto &t : {plan(23, 23), plan(23, 77), plan(77, 77), plan(-23, 47)}) c.trees.push_back(t);
  const auto h = plan(78, 23);
  c.buildings.push_back({h[0], h[1], 3});
  // By the south straight, seen from the start of it: a tree on the infield and a rock house
  // beside the road.
  c.trees.push_back({50.78, 26.56});
  c.buildings.push_back({78.125, 23.4375, 3});
  return c;
}

int sample_gate_width(double road_half, double turn_degrees) {
  // A tank passes a gate only inside its width: the gate spans the road and the run-off beside
  // it; at a corner it reaches as far along the bisector as the inner edges of the two legs'
  // run-off meet, where a tank cutting the corner crosses it.
  const double reach = (road_half + SAMPLE_GATE_RUN_OFF) / std::cos(turn_degrees * M_PI / 360.0);
  return static_cast<int>(std::ceil(2 * reach)) + 2;
}

std::vector<sample_course_gate> sample_england_gates() {
  // The eight gates of the plan keep their places (x, z, heading on the plan), the lap gate
  // first, then in the direction of travel; the long straights carry gates in between (built
  // units), so no two gates are 150 units apart or more (race progress looks no further).
  const double P = SAMPLE_PLAN_SIDE;
  struct Gate {
    bool on_plan;
    double x, z;
    int heading;
  };
  const Gate g[] = {{true, 70, 0, 270},   {true, 100, 0, 315},  {false, P, 100, 0},   {true, 100, 50, 0},
                    {false, P, 300, 0},   {true, 100, 100, 45}, {false, 300, P, 90},  {true, 50, 100, 90},
                    {false, 100, P, 90},  {true, 0, 100, 135},  {false, 0, 300, 180}, {true, 0, 50, 180},
                    {false, 0, 100, 180}, {true, 0, 0, 225},    {false, 100, 0, 270}, {false, 190, 0, 270}};
  std::vector<sample_course_gate> gates;
  const double road_half = sample_england().road_half;
  for (const Gate &p : g) {
    const bool corner = p.on_plan && (p.x == 0 || p.x == 100) && (p.z == 0 || p.z == 100);
    const double x = p.on_plan ? sample_plan(p.x) : p.x, z = p.on_plan ? sample_plan(p.z) : p.z;
    gates.push_back({round2(x), round2(z), p.heading, sample_gate_width(road_half, corner ? 90 : 0)});
  }
  return gates;
}

// Gates along a closed centre line: one at each corner (bisecting the turn) and others along each
// side at most 100 units apart (140 on the last side, which holds the start grid); the lap gate is
// the last side's last gate before the closing corner.
std::vector<sample_course_gate> sample_circuit_gates(const sample_circuit &c) {
  std::vector<sample_course_gate> gates;
  const size_t n = c.centre.size();
  auto heading = [](double dx, double dz) {
    // z turns to (-sin h, 0, cos h).
    double h = std::atan2(-dx, dz) * 180.0 / M_PI;
    if (h < 0) h += 360;
    return static_cast<int>(std::lround(h)) % 360;
  };
  for (size_t i = 0; i < n; i++) {
    const auto &a = c.centre[i], &b = c.centre[(i + 1) % n], &nx = c.centre[(i + 2) % n];
    const double d1x = b[0] - a[0], d1z = b[1] - a[1], d2x = nx[0] - b[0], d2z = nx[1] - b[1];
    const double l1 = std::hypot(d1x, d1z), l2 = std::hypot(d2x, d2z);
    const int pieces = std::max(2, static_cast<int>(std::ceil(l1 / (i + 1 == n ? 140.0 : 100.0))));
    for (int k = 1; k < pieces; k++)
      gates.push_back({round2(a[0] + d1x * k / pieces), round2(a[1] + d1z * k / pieces), heading(d1x, d1z),
                       sample_gate_width(c.road_half, 0)});
    const double turn = std::acos(std::clamp((d1x * d2x + d1z * d2z) / (l1 * l2), -1.0, 1.0)) * 180.0 / M_PI;
    gates.push_back({round2(b[0]), round2(b[1]), heading(d1x / l1 + d2x / l2, d1z / l1 + d2z / l2),
                     sample_gate_width(c.road_half, turn)});
  }
  std::rotate(gates.begin(), gates.end() - 2, gates.end());
  return gates;
}

sample_circuit sample_mexico() {
  sample_circuit c = race_frame();
  c.name = "mexico";
  c.abc = "mex";
  // A long dog-leg through the desert.
  c.centre = {{0, 0}, {400, 0}, {400, 240}, {200, 240}, {200, 400}, {0, 400}};
  c.road_texture = "dirt";
  c.grass_texture = "sand";
  c.building_texture = "adobe";
  c.pond = {300, 300, 360, 360};
  c.water_colour = rgb5(6, 14, 24);
  for (const auto &t : std::vector<std::array<double, 2>>{{100, 100}, {300, 120}, {100, 300}})
    c.trees.push_back(t);
  c.buildings = {{60, 200, 4}, {320, 320, 2}};
  c.sky_evening = true;
  return c;
}

sample_circuit sample_swamp() {
  sample_circuit c = race_frame();
  c.name = "swamp";
  c.abc = "swa";
  // A winding loop round the bog, narrow and wet.
  c.centre = {{0, 0}, {200, 20}, {400, 0}, {440, 200}, {400, 400}, {200, 320}, {0, 400}, {30, 200}};
  c.road_half = 12;
  c.road_texture = "mud";
  c.grass_texture = "moss";
  c.pond = {120, 80, 300, 240};
  c.water_colour = rgb5(5, 12, 8);
  for (const auto &t :
       std::vector<std::array<double, 2>>{{60, 100}, {320, 100}, {100, 300}, {300, 330}, {200, 40}})
    c.trees.push_back(t);
  // The swamp lies far west of the origin: its beacon, at a fixed place (-452.4, 56.6, 124 units),
  // stands 11 units off the road beside the left straight.
  c.shift_x = -448 * static_cast<int32_t>(R);
  return c;
}

namespace {

sample_circuit sample_bm1() {
  sample_circuit c;
  c.name = "bm1";
  c.abc = "bm1";
  // A flat arena 100 units square, all hard ground, walled; crates for cover.
  c.grid_shift = 12;
  c.grid_origin = -4096;
  c.ground_min = 0;
  c.ground_max = 12800;
  c.tile = 512;
  c.road_half = 0;
  c.road_texture = "road";
  c.buildings = {{30, 30, 3}, {70, 70, 3}, {30, 70, 2}, {70, 30, 2}, {50, 50, 4}};
  return c;
}

}  // namespace

// ---- world and tank files ----------------------------------------------------------------------

namespace {

sample_world_object object(const std::string &cls, const std::string &name, double x, double y, double z,
                           int heading, const std::string &params) {
  sample_world_object o;
  o.cls = cls;
  o.name = name;
  o.x = round2(x), o.y = round2(y), o.z = round2(z);
  o.heading = heading;
  o.params = params;
  return o;
}

// The waypoint circuit: the lap gate carries the lap weather.
void add_waypoints(sample_world &w, const std::string &abc, const std::vector<sample_course_gate> &gates,
                   const std::string &lap_extra) {
  for (size_t i = 0; i < gates.size(); i++) {
    const sample_course_gate &g = gates[i];
    std::string params = ":next " + abc + "wp" + std::to_string((i + 1) % gates.size());
    if (i == 0) params += " :lap" + lap_extra;
    params += " :width " + std::to_string(g.width);
    params += sample_waypoint_tank_keys(gates, i);
    w.objects.push_back(object("WayPoint", abc + "wp" + std::to_string(i), g.x, 0, g.z, g.heading, params));
  }
}

// Track cameras at the corners of the plan, each covering its corner of the course.
void add_trackcams(sample_world &w, double lo, double hi, double range) {
  for (double x : {lo, hi})
    for (double z : {lo, hi})
      w.objects.push_back(object("Trackcam", "nil", x, 8, z, 0,
                                 ":pan_cam :range " + std::to_string(static_cast<int>(range))));
}

// The start grid behind the lap gate (heading h): player 1 in the back row on the left, the AI
// tanks in pairs ahead; every start is nearer to the lap gate than to any other gate.
sample_world tank_file(const sample_course_gate &lap, bool split, const std::array<double, 4> &rows) {
  sample_world w;
  w.comment = split ? "start grid of a split-screen race" : "start grid";
  const double h = lap.heading * M_PI / 180.0;
  const double fx = -std::sin(h), fz = std::cos(h);  // forward
  const double sx = -fz, sz = fx;                    // sideways (left of the travel)
  auto at = [&](double back, double side, const std::string &cls, const std::string &params) {
    w.objects.push_back(object(cls, "nil", lap.x - fx * back + sx * side, 0, lap.z - fz * back + sz * side,
                               lap.heading, params));
  };
  at(rows[3], 5, "PlyrTank", ":player 0");
  for (int r = 0; r < 3; r++)
    for (double side : {5.0, -5.0}) at(rows[static_cast<size_t>(r)], side, "AITank", "");
  if (split)
    at(rows[3], -5, "PlyrTank", ":player 1");
  else
    at(rows[3], -5, "AITank", "");
  return w;
}

bool write_course_files(const std::string &dir, const sample_circuit &c, const sample_world &world,
                        const sample_course_gate &lap, bool archive) {
  const std::string level = dir + "/levels/" + c.name + "/";
  bool ok = sample_write_file(level + c.name + ".BSM", sample_bsm_bytes(sample_circuit_bsm(c)));
  const std::string text = sample_world_text(world);
  const sample_bytes bytes(text.begin(), text.end());
  for (char cls : {'B', 'S', 'G'}) ok &= sample_write_file(level + c.abc + cls + ".DAT", bytes);
  if (archive) {
    sample_ff_archive a;
    for (char cls : {'B', 'S', 'G'}) a.members.push_back({c.abc + cls + ".DAT", bytes});
    ok &= sample_write_fastfile(level, a);
  }
  const std::array<double, 4> rows = {8, 18, 28, 38};
  ok &= sample_write_text(level + c.abc + "tank.dat", sample_world_text(tank_file(lap, false, rows)));
  ok &= sample_write_text(level + c.abc + "tankv.dat", sample_world_text(tank_file(lap, true, rows)));
  ok &= sample_write_file(level + c.name + ".SS",
                          sample_ss_bytes({{"crate", sample_crate_mesh()}, {"tree", sample_tree_mesh()}}));
  ok &= sample_write_text(level + c.name + ".BGN", sample_bgn_text(sample_course_sky(c.sky_evening)));
  return ok;
}

// A flat texture of two colours in checks.
bool write_texture(const std::string &folder, const std::string &name, uint32_t a, uint32_t b, int cell) {
  sample_sur sur;
  sur.name = name;
  sur.width = sur.height = 64;
  sur.mips = 3;
  sur.formats = {sample_sur_format{}};
  sur.texel = [a, b, cell](int level, int x, int y) {
    const int c = std::max(1, cell >> level);
    return ((x / c + y / c) & 1) ? b : a;
  };
  return sample_write_file(folder + "/" + name + ".SUR", sample_sur_bytes(sur));
}

}  // namespace

sample_world sample_england_tanks(bool split) {
  return tank_file(sample_england_gates()[0], split, {12, 28, 44, 60});
}

bool sample_write_race_courses(const std::string &dir) {
  bool ok = true;
  // england: its world file is sample_course_world (the objects of every class live there).
  {
    const sample_circuit c = sample_england();
    const std::string level = dir + "/levels/england/";
    ok &= sample_write_text(level + "engtank.dat", sample_world_text(sample_england_tanks(false)));
    ok &= sample_write_text(level + "engtankv.dat", sample_world_text(sample_england_tanks(true)));
    (void)c;
  }
  for (const sample_circuit &c : {sample_mexico(), sample_swamp()}) {
    sample_world w;
    w.comment = c.name + ": a circuit of the sample generator";
    std::vector<sample_course_gate> gates = sample_circuit_gates(c);
    // swamp's storm brings lightning from the first lap on.
    add_waypoints(w, c.abc, gates,
                  c.name == "swamp" ? " :weather_1 rain_and_lightning heavy" : " :weather_3 rain light");
    add_trackcams(w, -6, SAMPLE_PLAN_SIDE + 6, 242);
    for (const auto &b : c.buildings)
      w.objects.push_back(object("Smoker", "nil", b[0], b[2] * 2, b[1], 0, ":white :billow"));
    // Everything placed on the course's own plan moves with it.
    const double dx = c.shift_x / R, dz = c.shift_z / R;
    for (sample_world_object &o : w.objects) o.x = round2(o.x + dx), o.z = round2(o.z + dz);
    for (sample_course_gate &g : gates) g.x = round2(g.x + dx), g.z = round2(g.z + dz);
    ok &= write_course_files(dir, c, w, gates[0], false);
    const std::string folder = dir + "/levels/" + c.name;
    ok &= write_texture(folder, c.road_texture, 0xFF8C6B3Fu, 0xFF7A5C33u, 16);
    ok &= write_texture(folder, c.grass_texture, c.name == "mexico" ? 0xFFD9C27Au : 0xFF3F5A2Au,
                        c.name == "mexico" ? 0xFFC9B06Au : 0xFF334A22u, 8);
    if (!c.building_texture.empty() && c.building_texture != "rock")
      ok &= write_texture(folder, c.building_texture, 0xFFC08050u, 0xFFA06840u, 4);
  }
  // mexico's silver-class sky.
  ok &= sample_write_text(dir + "/levels/mexico/mexicos.BGN", sample_bgn_text(sample_course_sky(true)));
  // bm1: the battle arena; a network race on it uses the same files.
  {
    const sample_circuit c = sample_bm1();
    const std::string level = dir + "/levels/bm1/";
    ok &= sample_write_file(level + "bm1.BSM", sample_bsm_bytes(sample_circuit_bsm(c)));
    ok &= sample_write_file(level + "bm1.SS", sample_ss_bytes({{"crate", sample_crate_mesh()}}));
    ok &= sample_write_text(level + "bm1.BGN", sample_bgn_text(sample_course_sky(false)));
    sample_world arena;
    arena.comment = "bm1: a walled arena with cover";
    for (const auto &b : c.buildings)
      arena.objects.push_back(object("Smoker", "nil", b[0], b[2] * 2, b[1], 0, ":white"));
    sample_weapon_objects("bm1", arena);
    const std::string text = sample_world_text(arena);
    for (const char *name : {"bm1Bb.DAT", "bm1Sb.DAT", "bm1Gb.DAT", "bm1Bv.DAT", "bm1Sv.DAT", "bm1Gv.DAT"})
      ok &= sample_write_text(level + name, text);
    sample_world tanks;
    tanks.comment = "bm1: the two players in opposite corners";
    tanks.objects.push_back(object("PlyrTank", "nil", 10, 0, 10, 315, ":player 0"));
    tanks.objects.push_back(object("PlyrTank", "nil", 90, 0, 90, 135, ":player 1"));
    ok &= sample_write_text(level + "bm1tank.dat", sample_world_text(tanks));
    ok &= sample_write_text(level + "bm1tankv.dat", sample_world_text(tanks));
    sample_world cams;
    cams.comment = "bm1: cameras of a network battle";
    add_trackcams(cams, 5, 95, 60);
    ok &= sample_write_text(level + "bm1cam.dat", sample_world_text(cams));
  }
  return ok;
}
