// Writer of level geometry (.BSM, version 4) and the sample course "england".
#include <cmath>
#include <cstring>

#include "tools/sample/sample.h"
#include "tools/sample/sample_mesh.h"

using namespace sample_mesh_detail;

static void put_i16(sample_bytes &b, size_t at, int v) {
  put16(b, at, static_cast<uint16_t>(static_cast<int16_t>(v)));
}

sample_bytes sample_bsm_bytes(const sample_bsm &bsm) {
  constexpr size_t base = 20;
  sample_bytes out(base, 0);
  // Scenery nodes: each head followed by its arrays; the first node is at data offset 0.
  std::vector<uint32_t> node_at;
  std::vector<std::pair<size_t, std::string>> names;
  for (const sample_bsm_node &n : bsm.nodes) {
    pad4(out);
    const size_t head = out.size();
    node_at.push_back(static_cast<uint32_t>(head - base));
    out.resize(head + SAMPLE_NODE_HEAD, 0);
    MeshLayout l = append_mesh_body(out, base, n.mesh, false);
    put16(out, head, static_cast<uint16_t>(n.mesh.vertices.size()));
    put16(out, head + 2, static_cast<uint16_t>(n.mesh.faces.size()));
    put32(out, head + 4, l.vertices);
    put32(out, head + 8, l.faces);
    put16(out, head + 12, mesh_radius(n.mesh));
    put16(out, head + 14, n.mesh.far_distance);
    for (int k = 0; k < 3; k++) put32(out, head + 16 + 4 * k, l.centres[k]);
    put16(out, head + 28, n.flags);
    put32(out, head + 36, static_cast<uint32_t>(n.x));
    put32(out, head + 40, static_cast<uint32_t>(n.y));
    put32(out, head + 44, static_cast<uint32_t>(n.z));
    names.insert(names.end(), l.names.begin(), l.names.end());
  }
  for (size_t i = 0; i + 1 < node_at.size(); i++) put32(out, base + node_at[i] + 32, node_at[i + 1]);
  write_names(out, base, names);

  // Ground patches, each followed by its triangle lists.
  std::vector<uint32_t> patch_at;
  for (const sample_bsm_patch &p : bsm.patches) {
    pad4(out);
    const size_t at = out.size();
    patch_at.push_back(static_cast<uint32_t>(at - base));
    out.resize(at + 168, 0);
    put32(out, at + 4, node_at.at(static_cast<size_t>(p.node)));
    put16(out, at + 8, p.shift_x);
    put16(out, at + 10, p.shift_z);
    for (int e = 0; e < 64; e++) put_i16(out, at + 16 + 2 * e, -1);
    put_i16(out, at + 146, p.half_x);
    put_i16(out, at + 150, p.half_z);
    put16(out, at + 152, p.surface);
    for (int k = 0; k < 4; k++) put_i16(out, at + 154 + 2 * k, p.values[k]);
    bool any = false;
    for (const auto &list : p.subcells) any |= !list.empty();
    if (any) {
      const size_t tri = out.size();
      put32(out, at + 12, static_cast<uint32_t>(tri - base));
      for (size_t e = 0; e < p.subcells.size() && e < 64; e++) {
        if (p.subcells[e].empty()) continue;
        put_i16(out, at + 16 + 2 * e, static_cast<int>(out.size() - tri));
        out.insert(out.end(), p.subcells[e].begin(), p.subcells[e].end());
        out.push_back(255);
      }
    }
    if (p.extra) {
      // The optional offset names one reserved word after the patch.
      pad4(out);
      put32(out, at + 164, static_cast<uint32_t>(out.size() - base));
      out.resize(out.size() + 4, 0);
    }
  }
  for (size_t i = 0; i + 1 < patch_at.size(); i++) put32(out, base + patch_at[i], patch_at[i + 1]);

  // Face groups, each followed by its face list.
  std::vector<uint32_t> group_at;
  for (const sample_bsm_group &g : bsm.groups) {
    pad4(out);
    const size_t at = out.size();
    group_at.push_back(static_cast<uint32_t>(at - base));
    out.resize(at + 28, 0);
    put32(out, at + 4, node_at.at(static_cast<size_t>(g.node)));
    for (int k = 0; k < 4; k++) put_i16(out, at + 12 + 2 * k, g.rotation[k]);
    for (int k = 0; k < 4; k++) put_i16(out, at + 20 + 2 * k, g.bounds[k]);
    if (!g.faces.empty()) {
      put32(out, at + 8, static_cast<uint32_t>(out.size() - base));
      out.insert(out.end(), g.faces.begin(), g.faces.end());
      out.push_back(255);
    }
  }
  for (size_t i = 0; i + 1 < group_at.size(); i++) put32(out, base + group_at[i], group_at[i + 1]);

  // The ground grid and its two tables.
  uint32_t grid_at = 0;
  if (bsm.has_grid) {
    const sample_bsm_grid &g = bsm.grid;
    pad4(out);
    const size_t at = out.size();
    grid_at = static_cast<uint32_t>(at - base);
    out.resize(at + 280, 0);
    put32(out, at + 264, static_cast<uint32_t>(g.origin_x));
    put32(out, at + 268, static_cast<uint32_t>(g.origin_z));
    put16(out, at + 272, g.shift_x);
    put16(out, at + 274, g.shift_z);
    auto table = [&](const std::vector<std::vector<int>> &cells, const std::vector<uint32_t> &records,
                     size_t starts, size_t field, size_t count_field) {
      for (int c = 0; c < 64; c++) put_i16(out, at + starts + 2 * c, -1);
      std::vector<uint32_t> entries;
      for (size_t c = 0; c < cells.size() && c < 64; c++) {
        if (cells[c].empty()) continue;
        put_i16(out, at + starts + 2 * c, static_cast<int>(entries.size()));
        for (int r : cells[c]) entries.push_back(records.at(static_cast<size_t>(r)));
        entries.push_back(0);
      }
      put16(out, at + count_field, static_cast<uint16_t>(entries.size()));
      if (entries.empty()) return;
      pad4(out);
      put32(out, at + field, static_cast<uint32_t>(out.size() - base));
      for (uint32_t e : entries) {
        const size_t p = out.size();
        out.resize(p + 4);
        put32(out, p, e);
      }
    };
    table(g.patches, patch_at, 8, 0, 276);
    table(g.groups, group_at, 136, 4, 278);
  }
  pad4(out);
  put32(out, 0, static_cast<uint32_t>(out.size() - base));
  put32(out, 4, bsm.version);
  put32(out, 8, patch_at.empty() ? 0 : patch_at[0]);
  put32(out, 12, group_at.empty() ? 0 : group_at[0]);
  put32(out, 16, grid_at);
  return out;
}

// ---- the sample course --------------------------------------------------------------------------
namespace {

constexpr int TILE = 512;           // one ground sub-cell
constexpr int TILE_MERGE = 1;       // tiles merged into one quad along each side
constexpr int GROUND_MIN = -4096;   // ground from here ...
constexpr int GROUND_MAX = 16384;   // ... to here, on x and z
constexpr int GRID_ORIGIN = -8192;  // one empty cell of grid round the ground for the walls
constexpr int GRID_SHIFT = 12;      // 4096-unit cells
constexpr int SLOPE_START = 14336;  // grass rises 1 in 4 beyond this x
constexpr int WALL_LOW = -256, WALL_HIGH = 1024;

uint16_t rgb5(int r, int g, int b) {
  return static_cast<uint16_t>((r & 31) << 1 | (g & 31) << 6 | (b & 31) << 11);
}
const uint16_t WHITE5 = rgb5(15, 15, 15);

int floor_div(int a, int b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

// Tiles: the road ring is tiles -3..27 minus the infield 3..21 on both axes (1536 either side of
// the waypoint square's edges), the pond tiles 9..15.
int tile_surface(int tx, int tz) {
  if (tx < -8 || tx >= 32 || tz < -8 || tz >= 32) return 0;
  const bool ring = tx >= -3 && tx < 28 && tz >= -3 && tz < 28 && !(tx >= 3 && tx < 22 && tz >= 3 && tz < 22);
  if (ring) return SAMPLE_SURFACE_TRACK;
  if (tx >= 9 && tx < 16 && tz >= 9 && tz < 16) return SAMPLE_SURFACE_WATER;
  return SAMPLE_SURFACE_GRASS;
}
// Rectangles merge only tiles of one surface on one side of the slope's crease.
int tile_key(int tx, int tz) { return tile_surface(tx, tz) * 2 + (tx * TILE >= SLOPE_START ? 1 : 0); }

int height_at(int x) { return x > SLOPE_START ? (x - SLOPE_START) / 4 : 0; }

// Orients the last face of the mesh so that its normal points along (dx, dy, dz).
void face_towards(sample_mesh &m, int dx, int dy, int dz) {
  sample_face &f = m.faces.back();
  if (f.normal[0] * dx + f.normal[1] * dy + f.normal[2] * dz < 0) {
    std::swap(f.v[1], f.v[2]);
    std::swap(f.uv[2], f.uv[4]);
    std::swap(f.uv[3], f.uv[5]);
    sample_face_normals(m);
  }
}

// A wall along one edge of the ground: five segments of two faces facing (nx, nz), a face group
// over the band next to it.
void add_wall(sample_bsm &bsm, bool along_z, int fixed, int nx, int nz, uint16_t flags) {
  sample_bsm_node node;
  const int mid = (GROUND_MIN + GROUND_MAX) / 2, half = (GROUND_MAX - GROUND_MIN) / 2;
  node.x = along_z ? fixed : mid;
  node.z = along_z ? mid : fixed;
  node.flags = flags;
  sample_mesh &m = node.mesh;
  for (int k = 0; k <= 5; k++)
    for (int y : {WALL_LOW, WALL_HIGH}) {
      const int16_t t = static_cast<int16_t>(-half + 4096 * k);
      m.vertices.push_back({static_cast<int16_t>(along_z ? 0 : t), static_cast<int16_t>(y),
                            static_cast<int16_t>(along_z ? t : 0)});
    }
  const uint8_t lower[6] = {0, 255, 255, 255, 0, 0}, upper[6] = {255, 255, 255, 0, 0, 0};
  for (int k = 0; k < 5; k++) {
    const int a = 2 * k, b = 2 * k + 2, c = 2 * k + 3, d = 2 * k + 1;  // bottom, bottom, top, top
    sample_add_face(m, a, b, d, WHITE5, "wall");
    std::memcpy(m.faces.back().uv, lower, 6);
    face_towards(m, nx, 0, nz);
    sample_add_face(m, b, c, d, WHITE5, "wall");
    std::memcpy(m.faces.back().uv, upper, 6);
    face_towards(m, nx, 0, nz);
  }
  m.centres = true;
  const int index = static_cast<int>(bsm.nodes.size());
  bsm.nodes.push_back(node);
  sample_bsm_group g;
  g.node = index;
  // u is the distance across the wall, v the distance along it.
  if (along_z) {
    g.rotation[0] = 4096, g.rotation[1] = 0, g.rotation[2] = 0, g.rotation[3] = 4096;
  } else {
    g.rotation[0] = 0, g.rotation[1] = 4096, g.rotation[2] = 4096, g.rotation[3] = 0;
  }
  g.bounds[0] = -4096, g.bounds[1] = 4096, g.bounds[2] = static_cast<int16_t>(-half - 4096),
  g.bounds[3] = static_cast<int16_t>(half + 4096);
  for (int f = 0; f < 10; f++) g.faces.push_back(static_cast<uint8_t>(f));
  const int group = static_cast<int>(bsm.groups.size());
  bsm.groups.push_back(g);
  // The two cells either side of the wall line, along the whole edge.
  const int line = floor_div(fixed - GRID_ORIGIN, 1 << GRID_SHIFT);
  for (int across : {line - 1, line})
    for (int along = 0; along < 7; along++) {
      if (across < 0 || across > 7) continue;
      const int cell = along_z ? across + 8 * along : along + 8 * across;
      bsm.grid.groups[static_cast<size_t>(cell)].push_back(group);
    }
}

// A tree: one billboard quad of two faces (half width 64 x 4) from the ground to 1024 up.
void add_tree(sample_bsm &bsm, int x, int z) {
  sample_bsm_node node;
  node.x = x, node.z = z;
  sample_mesh &m = node.mesh;
  // Only the corners' heights count: the renderer rebuilds x and z round the face centre.
  m.vertices = {{0, 0, 0}, {0, 0, 0}, {0, 1024, 0}, {0, 1024, 0}};
  const uint16_t crown = rgb5(3, 22, 5);
  const uint16_t billboard = 4 << 1;
  sample_add_face(m, 0, 1, 2, crown, "", billboard | 0x20);  // third corner on the near side
  sample_add_face(m, 2, 1, 3, crown, "", billboard);
  for (sample_face &f : m.faces) f.normal[0] = 0, f.normal[1] = 0, f.normal[2] = -4096;
  m.radius = 1100;
  m.centres = true;
  bsm.nodes.push_back(node);
}

}  // namespace

int sample_course_surface(int32_t x, int32_t z) {
  return tile_surface(floor_div(x, TILE), floor_div(z, TILE));
}

int32_t sample_course_height(int32_t x, int32_t) { return height_at(x); }

sample_bsm sample_course_bsm() {
  sample_bsm bsm;
  bsm.grid.origin_x = GRID_ORIGIN;
  bsm.grid.origin_z = GRID_ORIGIN;
  bsm.grid.shift_x = GRID_SHIFT;
  bsm.grid.shift_z = GRID_SHIFT;
  bsm.grid.patches.assign(64, {});
  bsm.grid.groups.assign(64, {});
  const int cells = (GROUND_MAX - GROUND_MIN) >> GRID_SHIFT;
  const int first_cell = (GROUND_MIN - GRID_ORIGIN) >> GRID_SHIFT;
  for (int cz = first_cell; cz < first_cell + cells; cz++)
    for (int cx = first_cell; cx < first_cell + cells; cx++) {
      const int x0 = GRID_ORIGIN + (cx << GRID_SHIFT), z0 = GRID_ORIGIN + (cz << GRID_SHIFT);
      const int xc = x0 + 2048, zc = z0 + 2048;
      const int tx0 = x0 / TILE, tz0 = z0 / TILE;
      for (int surface : {SAMPLE_SURFACE_TRACK, SAMPLE_SURFACE_GRASS, SAMPLE_SURFACE_WATER}) {
        sample_bsm_node node;
        node.x = xc, node.z = zc;
        node.flags = surface == SAMPLE_SURFACE_WATER ? 0x08 : 0;  // the pond takes cloud shadows
        sample_bsm_patch patch;
        patch.surface = static_cast<uint16_t>(surface);
        patch.subcells.assign(64, {});
        bool used[8][8] = {};
        for (int lz = 0; lz < 8; lz++)
          for (int lx = 0; lx < 8; lx++) {
            if (used[lz][lx] || tile_surface(tx0 + lx, tz0 + lz) != surface) continue;
            // One quad per tile: a merged rectangle's long edge would meet several vertices of
            // its neighbours part-way along, and such T-junctions open cracks on screen.
            const int key = tile_key(tx0 + lx, tz0 + lz);
            int w = 1, h = 1;
            while (lx + w < 8 && w < TILE_MERGE && !used[lz][lx + w] &&
                   tile_key(tx0 + lx + w, tz0 + lz) == key)
              w++;
            for (bool grow = true; grow && lz + h < 8 && h < TILE_MERGE;) {
              for (int i = 0; i < w; i++)
                if (used[lz + h][lx + i] || tile_key(tx0 + lx + i, tz0 + lz + h) != key) grow = false;
              if (grow) h++;
            }
            sample_mesh &m = node.mesh;
            const int base = static_cast<int>(m.vertices.size());
            const int ax = (tx0 + lx) * TILE, az = (tz0 + lz) * TILE;
            const int bx = ax + w * TILE, bz = az + h * TILE;
            const int corners[4][2] = {{ax, az}, {bx, az}, {bx, bz}, {ax, bz}};  // A, B, C, D
            for (const auto &c : corners)
              m.vertices.push_back({static_cast<int16_t>(c[0] - xc), static_cast<int16_t>(height_at(c[0])),
                                    static_cast<int16_t>(c[1] - zc)});
            const char *texture = surface == SAMPLE_SURFACE_TRACK   ? "road"
                                  : surface == SAMPLE_SURFACE_GRASS ? "grass"
                                                                    : "";
            const uint16_t colour = surface == SAMPLE_SURFACE_WATER ? rgb5(4, 10, 28) : WHITE5;
            const int first = static_cast<int>(m.faces.size());
            // A-B-D then B-C-D: the corners run so that the normal points up.
            sample_add_face(m, base, base + 1, base + 3, colour, texture);
            sample_add_face(m, base + 1, base + 2, base + 3, colour, texture);
            const uint8_t uv1[6] = {0, 0, 255, 0, 0, 255}, uv2[6] = {255, 0, 255, 255, 0, 255};
            std::memcpy(m.faces[static_cast<size_t>(first)].uv, uv1, 6);
            std::memcpy(m.faces[static_cast<size_t>(first) + 1].uv, uv2, 6);
            for (int j = 0; j < h; j++)
              for (int i = 0; i < w; i++) {
                used[lz + j][lx + i] = true;
                patch.subcells[static_cast<size_t>(sample_subcell(lx + i - 4, lz + j - 4))] = {
                    static_cast<uint8_t>(first), static_cast<uint8_t>(first + 1)};
              }
          }
        if (node.mesh.faces.empty()) continue;
        patch.node = static_cast<int>(bsm.nodes.size());
        bsm.nodes.push_back(node);
        bsm.grid.patches[static_cast<size_t>(cx + 8 * cz)].push_back(static_cast<int>(bsm.patches.size()));
        bsm.patches.push_back(patch);
      }
    }
  add_wall(bsm, true, GROUND_MIN, 1, 0, 0);       // west, facing +x
  add_wall(bsm, true, GROUND_MAX, -1, 0, 0);      // east, facing -x
  add_wall(bsm, false, GROUND_MIN, 0, 1, 0x04);   // south, facing +z (face-group filter bit)
  add_wall(bsm, false, GROUND_MAX, 0, -1, 0x04);  // north, facing -z
  add_tree(bsm, 3000, 3000);
  add_tree(bsm, 3000, 9800);
  add_tree(bsm, 9800, 9800);
  add_tree(bsm, -3000, 6000);
  sample_bsm_node building;
  building.x = 10000, building.z = 3000;
  building.mesh = sample_box_mesh(384, 384, 384, WHITE5, "rock", 0, 384, 0);
  bsm.nodes.push_back(building);
  return bsm;
}

// Small damaged and edge-case geometry for the fuzz replays: a file cut short, a wrong version,
// a looped scenery chain, a sub-cell list past the data, and a file without sections.
static bool write_fuzz_geometry(const std::string &dir) {
  sample_bsm b;
  sample_bsm_node n;
  n.mesh.vertices = {{-512, 0, -512}, {512, 0, -512}, {512, 0, 512}, {-512, 0, 512}};
  sample_add_face(n.mesh, 0, 1, 3, 0);
  sample_add_face(n.mesh, 1, 2, 3, 0);
  n.mesh.centres = true;
  b.nodes = {n, n};
  sample_bsm_patch p;
  p.subcells.assign(64, {0, 1});
  b.patches = {p};
  sample_bsm_group g;
  g.faces = {0, 1};
  b.groups = {g};
  b.grid.origin_x = b.grid.origin_z = -4096;
  b.grid.patches.assign(64, {});
  b.grid.groups.assign(64, {});
  b.grid.patches[9] = {0};
  b.grid.groups[9] = {0};
  const sample_bytes good = sample_bsm_bytes(b);
  const std::string folder = dir + "/fuzz/geometry/";
  bool ok = sample_write_file(folder + "small.bsm", good);
  sample_bytes cut = good;
  cut.resize(cut.size() / 2);
  ok &= sample_write_file(folder + "cut.bsm", cut);
  sample_bytes version = good;
  put32(version, 4, 3);
  ok &= sample_write_file(folder + "version.bsm", version);
  sample_bytes loop = good;
  const uint32_t second =
      loop[20 + 32] | loop[20 + 33] << 8 | loop[20 + 34] << 16 | static_cast<uint32_t>(loop[20 + 35]) << 24;
  put32(loop, 20 + second + 32, second);
  ok &= sample_write_file(folder + "loop.bsm", loop);
  sample_bytes list = good;
  const uint32_t patch = list[8] | list[9] << 8 | list[10] << 16 | static_cast<uint32_t>(list[11]) << 24;
  put16(list, 20 + patch + 16, 0x7000);
  ok &= sample_write_file(folder + "subcell.bsm", list);
  b.patches.clear();
  b.groups.clear();
  b.has_grid = false;
  ok &= sample_write_file(folder + "bare.bsm", sample_bsm_bytes(b));
  return ok;
}

bool sample_write_course(const std::string &dir) {
  bool ok = sample_write_file(dir + "/levels/england/england.BSM", sample_bsm_bytes(sample_course_bsm()));
  ok &= write_fuzz_geometry(dir);
  return ok;
}
