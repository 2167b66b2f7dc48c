// Writers of shape meshes (.SM) and shape sets (.SS), and the sample installation's shapes.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "tools/sample/sample.h"
#include "tools/sample/sample_mesh.h"

namespace sample_mesh_detail {

void put16(sample_bytes &b, size_t at, uint16_t v) {
  b[at] = static_cast<uint8_t>(v);
  b[at + 1] = static_cast<uint8_t>(v >> 8);
}
void put32(sample_bytes &b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; i++) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}
void pad4(sample_bytes &b) {
  while (b.size() % 4) b.push_back(0);
}

uint16_t mesh_radius(const sample_mesh &m) {
  if (m.radius) return m.radius;
  double r = 0;
  for (const auto &v : m.vertices)
    r = std::max(r, std::sqrt(double(v[0]) * v[0] + double(v[1]) * v[1] + double(v[2]) * v[2]));
  return static_cast<uint16_t>(std::min(65535.0, std::ceil(r)));
}

static void centre_of(const sample_mesh &m, const sample_face &f, double c[3]) {
  for (int k = 0; k < 3; k++)
    c[k] = (m.vertices[f.v[0]][k] + m.vertices[f.v[1]][k] + m.vertices[f.v[2]][k]) / 3.0;
}

static std::vector<uint8_t> default_order(const sample_mesh &m, int n) {
  const double dir[3] = {(n & 4) ? -1.0 : 1.0, (n & 2) ? -1.0 : 1.0, (n & 1) ? -1.0 : 1.0};
  std::vector<std::pair<double, int>> keyed;
  for (size_t i = 0; i < m.faces.size(); i++) {
    double c[3];
    centre_of(m, m.faces[i], c);
    keyed.push_back({c[0] * dir[0] + c[1] * dir[1] + c[2] * dir[2], static_cast<int>(i)});
  }
  // The camera lies far along dir: faces with the largest projection are the nearest. The
  // renderer draws a list's faces last to first (each goes in at the head of the object's
  // bucket), so the nearest come first, to be drawn over the farther ones.
  std::stable_sort(keyed.begin(), keyed.end(), [](auto &a, auto &b) { return a.first > b.first; });
  std::vector<uint8_t> list;
  for (auto &k : keyed) list.push_back(static_cast<uint8_t>(k.second));
  return list;
}

MeshLayout append_mesh_body(sample_bytes &out, size_t base, const sample_mesh &m, bool shape) {
  MeshLayout l;
  const size_t vc = m.vertices.size();
  pad4(out);
  l.vertices = static_cast<uint32_t>(out.size() - base);
  for (const auto &v : m.vertices) {
    const size_t at = out.size();
    out.resize(at + 8, 0);
    for (int k = 0; k < 3; k++) put16(out, at + 2 * k, static_cast<uint16_t>(v[k]));
  }
  pad4(out);
  l.faces = static_cast<uint32_t>(out.size() - base);
  for (const sample_face &f : m.faces) {
    const size_t at = out.size();
    out.resize(at + 24, 0);
    for (int k = 0; k < 3; k++) put16(out, at + 2 * k, static_cast<uint16_t>(f.normal[k]));
    put16(out, at + 6, f.colour);
    for (int k = 0; k < 3; k++) out[at + 8 + k] = f.v[k];
    out[at + 11] = f.overlay;
    for (int k = 0; k < 6; k++) out[at + 12 + k] = f.uv[k];
    put16(out, at + 18, f.flags);
    if (!f.texture.empty()) l.names.push_back({at + 20, f.texture});
  }
  if (m.centres) {
    for (int axis = 0; axis < 3; axis++) {
      l.centres[axis] = static_cast<uint32_t>(out.size() - base);
      for (const sample_face &f : m.faces) {
        double c[3];
        centre_of(m, f, c);
        const size_t at = out.size();
        out.resize(at + 2);
        put16(out, at, static_cast<uint16_t>(static_cast<int16_t>(std::lround(c[axis]))));
      }
      pad4(out);
    }
  }
  if (shape && m.vertex_normals) {
    std::vector<std::array<double, 3>> sum(vc, {0, 0, 0});
    for (const sample_face &f : m.faces)
      for (uint8_t v : f.v)
        for (int k = 0; k < 3; k++) sum[v][k] += f.normal[k];
    for (int axis = 0; axis < 3; axis++) {
      l.normals[axis] = static_cast<uint32_t>(out.size() - base);
      for (size_t v = 0; v < vc; v++) {
        const double len = std::sqrt(sum[v][0] * sum[v][0] + sum[v][1] * sum[v][1] + sum[v][2] * sum[v][2]);
        const long n = len > 0 ? std::lround(sum[v][axis] / len * 4096) : 0;
        const size_t at = out.size();
        out.resize(at + 2);
        put16(out, at, static_cast<uint16_t>(static_cast<int16_t>(n)));
      }
      pad4(out);
    }
  }
  if (shape) {
    for (int n = 0; n < 8; n++) {
      l.orders[n] = static_cast<uint32_t>(out.size() - base);
      const std::vector<uint8_t> list =
          n < static_cast<int>(m.orders.size()) ? m.orders[n] : default_order(m, n);
      out.insert(out.end(), list.begin(), list.end());
      out.push_back(255);
    }
  }
  pad4(out);
  return l;
}

void write_names(sample_bytes &out, size_t base, const std::vector<std::pair<size_t, std::string>> &names) {
  std::vector<std::pair<std::string, uint32_t>> written;
  for (const auto &[field, name] : names) {
    uint32_t offset = 0;
    for (auto &w : written)
      if (w.first == name) offset = w.second;
    if (!offset) {
      offset = static_cast<uint32_t>(out.size() - base);
      out.insert(out.end(), name.begin(), name.end());
      out.push_back(0);
      written.push_back({name, offset});
    }
    put32(out, field, offset);
  }
  pad4(out);
}

}  // namespace sample_mesh_detail

using namespace sample_mesh_detail;

static void face_normal(const sample_mesh &m, sample_face &f) {
  double a[3], b[3];
  for (int k = 0; k < 3; k++) {
    a[k] = m.vertices[f.v[1]][k] - m.vertices[f.v[0]][k];
    b[k] = m.vertices[f.v[2]][k] - m.vertices[f.v[0]][k];
  }
  // n = b x a
  const double n[3] = {b[1] * a[2] - b[2] * a[1], b[2] * a[0] - b[0] * a[2], b[0] * a[1] - b[1] * a[0]};
  const double len = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
  for (int k = 0; k < 3; k++)
    f.normal[k] = static_cast<int16_t>(len > 0 ? std::lround(n[k] / len * 4096) : 0);
}

void sample_face_normals(sample_mesh &mesh) {
  for (sample_face &f : mesh.faces) face_normal(mesh, f);
}

void sample_add_face(sample_mesh &mesh, int a, int b, int c, uint16_t colour, const std::string &texture,
                     uint16_t flags) {
  sample_face f;
  f.v[0] = static_cast<uint8_t>(a);
  f.v[1] = static_cast<uint8_t>(b);
  f.v[2] = static_cast<uint8_t>(c);
  f.colour = colour;
  f.texture = texture;
  f.flags = flags;
  face_normal(mesh, f);
  mesh.faces.push_back(f);
}

// Adds the quad a-b-c-d (in order round its edge) as two triangles facing away from (x, y, z).
static void add_outward_quad(sample_mesh &m, int a, int b, int c, int d, uint16_t colour,
                             const std::string &texture, const int centre[3]) {
  sample_add_face(m, a, b, d, colour, texture);
  double fc[3], dot = 0;
  centre_of(m, m.faces.back(), fc);
  for (int k = 0; k < 3; k++) dot += (fc[k] - centre[k]) * m.faces.back().normal[k];
  m.faces.pop_back();
  if (dot < 0) std::swap(b, d);
  sample_add_face(m, a, b, d, colour, texture);
  sample_add_face(m, b, c, d, colour, texture);
  if (!texture.empty()) {
    // Corners in quad order get (0,0), (255,0), (255,255), (0,255).
    const uint8_t quad_uv[4][2] = {{0, 0}, {255, 0}, {255, 255}, {0, 255}};
    const int corner_of[4] = {a, b, c, d};
    for (size_t i = m.faces.size() - 2; i < m.faces.size(); i++)
      for (int k = 0; k < 3; k++)
        for (int q = 0; q < 4; q++)
          if (corner_of[q] == m.faces[i].v[k]) {
            m.faces[i].uv[2 * k] = quad_uv[q][0];
            m.faces[i].uv[2 * k + 1] = quad_uv[q][1];
          }
  }
}

sample_mesh sample_box_mesh(int hx, int hy, int hz, uint16_t colour, const std::string &texture, int x, int y,
                            int z) {
  sample_mesh m;
  for (int i = 0; i < 8; i++)
    m.vertices.push_back({static_cast<int16_t>(x + ((i & 1) ? hx : -hx)),
                          static_cast<int16_t>(y + ((i & 2) ? hy : -hy)),
                          static_cast<int16_t>(z + ((i & 4) ? hz : -hz))});
  const int centre[3] = {x, y, z};
  const int quads[6][4] = {{0, 1, 3, 2}, {4, 5, 7, 6}, {0, 1, 5, 4},
                           {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 3, 7, 5}};
  for (const auto &q : quads) add_outward_quad(m, q[0], q[1], q[2], q[3], colour, texture, centre);
  return m;
}

// Appends another mesh's vertices and faces (at most 256 vertices in all).
static void merge(sample_mesh &into, const sample_mesh &from) {
  const size_t base = into.vertices.size();
  into.vertices.insert(into.vertices.end(), from.vertices.begin(), from.vertices.end());
  for (sample_face f : from.faces) {
    for (uint8_t &v : f.v) v = static_cast<uint8_t>(v + base);
    into.faces.push_back(f);
  }
}

// A four-sided pyramid: base half extent h at y = y0, apex at y = y1.
static sample_mesh pyramid(int h, int y0, int y1, uint16_t colour) {
  sample_mesh m;
  for (int i = 0; i < 4; i++)
    m.vertices.push_back({static_cast<int16_t>((i & 1) ? h : -h), static_cast<int16_t>(y0),
                          static_cast<int16_t>((i & 2) ? h : -h)});
  m.vertices.push_back({0, static_cast<int16_t>(y1), 0});
  const int centre[3] = {0, (y0 + y1) / 2, 0};
  add_outward_quad(m, 0, 1, 3, 2, colour, "", centre);
  const int sides[4][2] = {{0, 1}, {1, 3}, {3, 2}, {2, 0}};
  for (const auto &s : sides) {
    sample_add_face(m, s[0], s[1], 4, colour);
    double fc[3], dot = 0;
    centre_of(m, m.faces.back(), fc);
    for (int k = 0; k < 3; k++) dot += (fc[k] - centre[k]) * m.faces.back().normal[k];
    if (dot < 0) {
      m.faces.pop_back();
      sample_add_face(m, s[1], s[0], 4, colour);
    }
  }
  return m;
}

sample_bytes sample_mesh_image(const sample_mesh &mesh) {
  sample_bytes out(SAMPLE_SHAPE_HEAD, 0);
  MeshLayout l = append_mesh_body(out, 0, mesh, true);
  put16(out, 0, static_cast<uint16_t>(mesh.vertices.size()));
  put16(out, 2, static_cast<uint16_t>(mesh.faces.size()));
  put32(out, 4, l.vertices);
  put32(out, 8, l.faces);
  put16(out, 12, mesh_radius(mesh));
  put16(out, 14, mesh.far_distance);
  for (int k = 0; k < 3; k++) put32(out, 16 + 4 * k, l.centres[k]);
  for (int n = 0; n < 8; n++) put32(out, 40 + 4 * n, l.orders[n]);
  for (int k = 0; k < 3; k++) put32(out, 72 + 4 * k, l.normals[k]);
  write_names(out, 0, l.names);
  return out;
}

sample_bytes sample_sm_bytes(const sample_mesh &mesh) {
  const sample_bytes image = sample_mesh_image(mesh);
  // Sized once and filled: the size word, then the image.
  sample_bytes out(4 + image.size());
  put32(out, 0, static_cast<uint32_t>(image.size()));
  std::copy(image.begin(), image.end(), out.begin() + 4);
  return out;
}

sample_bytes sample_ss_bytes(const std::vector<sample_ss_member> &members) {
  sample_bytes out(8 + 12 * members.size(), 0);
  pad4(out);
  put32(out, 4, static_cast<uint32_t>(members.size()));
  for (size_t i = 0; i < members.size(); i++) {
    const size_t rec = 8 + 12 * i;
    for (size_t k = 0; k < 8 && k < members[i].name.size(); k++)
      out[rec + k] = static_cast<uint8_t>(members[i].name[k]);
    put32(out, rec + 8, static_cast<uint32_t>(out.size()));
    const sample_bytes sm = sample_sm_bytes(members[i].mesh);
    out.insert(out.end(), sm.begin(), sm.end());
    pad4(out);
  }
  put32(out, 0, static_cast<uint32_t>(out.size()));
  return out;
}

// ---- the sample's shapes ------------------------------------------------------------------------
static uint16_t rgb5(int r, int g, int b) {
  return static_cast<uint16_t>((r & 31) << 1 | (g & 31) << 6 | (b & 31) << 11);
}
static const uint16_t WHITE5 = rgb5(15, 15, 15);  // textured faces show the texture unchanged

sample_mesh sample_crate_mesh() {
  sample_mesh m = sample_box_mesh(128, 128, 128, WHITE5, "crate", 0, 128, 0);
  m.far_distance = 200;
  return m;
}

sample_mesh sample_tree_mesh() {
  sample_mesh m = sample_box_mesh(24, 96, 24, rgb5(12, 7, 2), "", 0, 96, 0);
  merge(m, pyramid(160, 160, 640, rgb5(2, 20, 4)));
  m.far_distance = 300;
  return m;
}

// The course's own tree: taller, with a second crown (the set's tree of the same name is hidden
// by it).
static sample_mesh tall_tree_mesh() {
  sample_mesh m = sample_tree_mesh();
  merge(m, pyramid(120, 480, 900, rgb5(3, 24, 6)));
  return m;
}

static sample_mesh cone_mesh() {
  sample_mesh m = pyramid(64, 0, 192, rgb5(31, 14, 0));
  m.far_distance = 150;
  return m;
}

// Adds the triangle a-b-c facing away from the point c0.
static void add_outward_tri(sample_mesh &m, int a, int b, int c, uint16_t colour, const double c0[3],
                            const std::string &texture = "") {
  sample_add_face(m, a, b, c, colour, texture);
  double fc[3], dot = 0;
  centre_of(m, m.faces.back(), fc);
  for (int k = 0; k < 3; k++) dot += (fc[k] - c0[k]) * m.faces.back().normal[k];
  if (dot < 0) {
    m.faces.pop_back();
    sample_add_face(m, a, c, b, colour, texture);
  }
}

static int16_t coord(double v) { return static_cast<int16_t>(std::lround(v)); }

// An ellipsoid of half extents (rx, ry, rz) round (x, y, z), its axis along x: `rings` steps from
// end to end and `segments` round the axis.
static sample_mesh ellipsoid(double x, double y, double z, double rx, double ry, double rz, int rings,
                             int segments, uint16_t colour) {
  sample_mesh m;
  m.vertices.push_back({coord(x - rx), coord(y), coord(z)});
  for (int k = 1; k < rings; k++) {
    const double phi = M_PI * k / rings, along = -std::cos(phi), across = std::sin(phi);
    for (int i = 0; i < segments; i++) {
      const double t = 2 * M_PI * i / segments;
      m.vertices.push_back({coord(x + rx * along), coord(y + ry * across * std::cos(t)),
                            coord(z + rz * across * std::sin(t))});
    }
  }
  m.vertices.push_back({coord(x + rx), coord(y), coord(z)});
  const double c0[3] = {x, y, z};
  const int last = static_cast<int>(m.vertices.size()) - 1;
  auto ring = [segments](int k, int i) { return 1 + (k - 1) * segments + (i % segments); };
  for (int i = 0; i < segments; i++) {
    add_outward_tri(m, 0, ring(1, i), ring(1, i + 1), colour, c0);
    add_outward_tri(m, last, ring(rings - 1, i), ring(rings - 1, i + 1), colour, c0);
    for (int k = 1; k + 1 < rings; k++) {
      add_outward_tri(m, ring(k, i), ring(k, i + 1), ring(k + 1, i), colour, c0);
      add_outward_tri(m, ring(k, i + 1), ring(k + 1, i + 1), ring(k + 1, i), colour, c0);
    }
  }
  return m;
}

// A four-sided point: a base rectangle of half extents (hy, hz) across x at base_x round
// (y, z), and its tip at (tip_x, tip_y, tip_z).
static sample_mesh point_x(int base_x, int y, int z, int hy, int hz, int tip_x, int tip_y, int tip_z,
                           uint16_t colour) {
  sample_mesh m;
  for (int i = 0; i < 4; i++)
    m.vertices.push_back({static_cast<int16_t>(base_x), static_cast<int16_t>(y + ((i & 1) ? hy : -hy)),
                          static_cast<int16_t>(z + ((i & 2) ? hz : -hz))});
  m.vertices.push_back(
      {static_cast<int16_t>(tip_x), static_cast<int16_t>(tip_y), static_cast<int16_t>(tip_z)});
  const double c0[3] = {(3.0 * base_x + tip_x) / 4, (3.0 * y + tip_y) / 4, (3.0 * z + tip_z) / 4};
  add_outward_tri(m, 0, 1, 3, colour, c0);
  add_outward_tri(m, 0, 3, 2, colour, c0);
  const int sides[4][2] = {{0, 1}, {1, 3}, {3, 2}, {2, 0}};
  for (const auto &e : sides) add_outward_tri(m, e[0], e[1], 4, colour, c0);
  return m;
}

// The mesh moved by (dx, dy, dz), without the faces that look straight down (what it stands on
// hides them).
static sample_mesh placed(sample_mesh m, int dx, int dy, int dz) {
  for (auto &v : m.vertices) {
    v[0] = static_cast<int16_t>(v[0] + dx);
    v[1] = static_cast<int16_t>(v[1] + dy);
    v[2] = static_cast<int16_t>(v[2] + dz);
  }
  std::erase_if(m.faces, [](const sample_face &f) { return f.normal[1] <= -4000; });
  return m;
}

// A mine as it lies on the road: a flat disc with a striped warning rim and a low dome on top;
// under a unit across and a third of a unit high. Few faces: the mines of four machines may lie in
// view at once, with the tanks, and each costs the frame a triangle record per face it shows
// (about twenty). Its collision box comes from these extents: the rim keeps the 96 units across
// the races were tuned with.
static sample_mesh mine_mesh(bool electro) {
  const std::string rim = electro ? "estripe" : "mstripe";
  const uint16_t disc = electro ? rgb5(4, 8, 16) : rgb5(7, 9, 3);
  const uint16_t dome = electro ? rgb5(8, 15, 27) : rgb5(13, 16, 7);
  const uint16_t cap = electro ? rgb5(11, 19, 30) : rgb5(16, 19, 9);
  constexpr int RIM = 8, DOME = 6, TOP = 12;
  sample_mesh m;
  // The rim: eight sides, 48 units out at the road (on both axes) and 46 at the disc's top.
  for (int ring = 0; ring < 2; ring++)
    for (int i = 0; i < RIM; i++) {
      const double a = 2 * M_PI * i / RIM, r = ring ? 46 : 48;
      m.vertices.push_back(
          {coord(r * std::cos(a)), static_cast<int16_t>(ring ? TOP : 0), coord(r * std::sin(a))});
    }
  // The dome: six facets from its foot on the disc to its top, shaded in turn.
  for (int i = 0; i < DOME; i++) {
    const double a = 2 * M_PI * (i + 0.5) / DOME;
    m.vertices.push_back({coord(32 * std::cos(a)), static_cast<int16_t>(TOP), coord(32 * std::sin(a))});
  }
  m.vertices.push_back({0, 30, 0});
  const int centre[3] = {0, TOP / 2, 0};
  const double c0[3] = {0, TOP / 2.0, 0};
  // Each face's layer in the drawing order: the disc (rim and top), then the dome.
  std::vector<int> layers;
  for (int i = 0; i < RIM; i++)
    add_outward_quad(m, i, (i + 1) % RIM, RIM + (i + 1) % RIM, RIM + i, WHITE5, rim, centre);
  // The disc's top, a fan from one corner: the dome hides its middle.
  for (int i = 1; i + 1 < RIM; i++) add_outward_tri(m, RIM, RIM + i, RIM + i + 1, disc, c0);
  layers.resize(m.faces.size(), 0);
  const int top = 2 * RIM + DOME;
  for (int i = 0; i < DOME; i++)
    add_outward_tri(m, top, 2 * RIM + i, 2 * RIM + (i + 1) % DOME, i % 2 ? cap : dome, c0);
  layers.resize(m.faces.size(), 1);
  for (int n = 0; n < 8; n++) {
    const double dir[3] = {(n & 4) ? -1.0 : 1.0, (n & 2) ? -1.0 : 1.0, (n & 1) ? -1.0 : 1.0};
    std::vector<std::pair<double, int>> keyed;
    for (size_t f = 0; f < m.faces.size(); f++) {
      double c[3];
      centre_of(m, m.faces[f], c);
      keyed.push_back({layers[f] * 1e6 + c[0] * dir[0] + c[1] * dir[1] + c[2] * dir[2], static_cast<int>(f)});
    }
    // Sorted in drawing order; the list holds it last to first.
    std::stable_sort(keyed.begin(), keyed.end(), [](auto &p, auto &q) { return p.first > q.first; });
    std::vector<uint8_t> list;
    for (auto &k : keyed) list.push_back(static_cast<uint8_t>(k.second));
    m.orders.push_back(list);
  }
  return m;
}

// A chicken, about three quarters of a unit long, facing -x (a running flock turns its chickens'
// -x along their way): a white body and tail, white wings of feathers, a red comb and wattle, a
// yellow beak, black eyes and orange legs.
static sample_mesh chicken_mesh() {
  const uint16_t white = rgb5(31, 31, 30), red = rgb5(31, 3, 3), beak = rgb5(31, 22, 2),
                 leg = rgb5(31, 16, 2);
  sample_mesh m = ellipsoid(0, 38, 0, 30, 20, 18, 4, 6, white);
  merge(m, ellipsoid(-30, 64, 0, 11, 12, 10, 3, 5, white));
  merge(m, point_x(22, 46, 0, 10, 10, 44, 70, 0, white));                    // tail
  merge(m, placed(sample_box_mesh(7, 5, 2, red, "", 0, 0, 0), -30, 80, 0));  // comb
  merge(m, placed(pyramid(3, 0, 8, red), -30, 85, 0));                       // the comb's peak
  merge(m, placed(sample_box_mesh(2, 4, 2, red, "", 0, 0, 0), -38, 52, 0));  // wattle
  merge(m, point_x(-39, 62, 0, 3, 3, -52, 61, 0, beak));                     // beak
  for (int side : {-1, 1}) {
    merge(m, placed(sample_box_mesh(2, 2, 1, rgb5(1, 1, 1), "", 0, 0, 0), -37, 67, side * 8));  // eye
    merge(m, placed(sample_box_mesh(18, 9, 3, WHITE5, "feather", 0, 0, 0), 2, 38, side * 18));  // wing
    merge(m, placed(sample_box_mesh(2, 9, 2, leg, "", 0, 0, 0), -2, 9, side * 7));              // leg
  }
  return m;
}

// The shapes the weapons, power-ups and effects load by name from the "ingame" root: small
// solids in distinct colours; the power-up crates textured; the mines and the chickens modelled.
static std::vector<sample_ss_member> ingame_shapes() {
  std::vector<sample_ss_member> set;
  const struct {
    const char *name;
    int kind;  // 0 box, 1 pyramid
    int size;
    uint16_t colour;
  } shapes[] = {
      {"Cpara", 1, 96, rgb5(31, 31, 31)},     {"Omine", 0, 48, rgb5(20, 0, 0)},
      {"emine", 0, 48, rgb5(0, 12, 31)},      {"homing", 1, 40, rgb5(31, 20, 0)},
      {"ufo_beam", 1, 160, rgb5(10, 31, 10)}, {"shield", 0, 200, rgb5(8, 16, 31)},
      {"cshell", 0, 64, rgb5(31, 31, 0)},     {"cmine", 0, 64, rgb5(31, 0, 0)},
      {"cemine", 0, 64, rgb5(0, 0, 31)},      {"chomer", 0, 64, rgb5(31, 16, 0)},
      {"cconc", 0, 64, rgb5(16, 16, 16)},     {"cturbo", 0, 64, rgb5(0, 31, 31)},
      {"cshield", 0, 64, rgb5(8, 8, 31)},     {"cufo", 0, 64, rgb5(0, 31, 0)},
      {"cwarp", 0, 64, rgb5(31, 0, 31)},      {"chevron", 1, 96, rgb5(31, 31, 0)},
      {"handsign", 0, 96, rgb5(31, 31, 31)},  {"umbrella", 1, 160, rgb5(31, 0, 8)},
      {"light", 0, 32, rgb5(31, 31, 24)},     {"batty", 1, 48, rgb5(4, 4, 4)},
      {"birdy2", 1, 48, rgb5(20, 20, 20)},    {"chicken", 0, 48, rgb5(31, 28, 20)},
      {"aerial", 0, 8, rgb5(2, 2, 2)},
  };
  // The power-up crates (names "c..." of boxes) wear the crate picture of the same name, so they
  // and the pieces they shatter into are crates, not plain colours.
  for (const auto &s : shapes) {
    const bool crate = !s.kind && s.name[0] == 'c' && s.size == 64;
    set.push_back({s.name, s.kind ? pyramid(s.size, 0, 2 * s.size, s.colour)
                                  : sample_box_mesh(s.size, s.size, s.size, crate ? WHITE5 : s.colour,
                                                    crate ? s.name : "", 0, s.size, 0)});
  }
  for (sample_ss_member &m : set) {
    if (m.name == "Omine" || m.name == "emine") m.mesh = mine_mesh(m.name == "emine");
    if (m.name == "chicken") m.mesh = chicken_mesh();
  }
  // The shadow: one flat quad of four vertices and two faces, reshaped by the tank loader.
  sample_mesh shadow;
  shadow.vertices = {{-128, 0, -256}, {128, 0, -256}, {128, 0, 256}, {-128, 0, 256}};
  sample_add_face(shadow, 0, 1, 3, rgb5(0, 0, 0));
  sample_add_face(shadow, 1, 2, 3, rgb5(0, 0, 0));
  set.push_back({"shadow", shadow});
  // The turbo flame: a wedge whose two lowest vertices are the flame tips.
  sample_mesh flame;
  flame.vertices = {{-32, 0, 0}, {32, 0, 0}, {0, 48, 0}, {-8, -160, 0}, {8, -160, 0}};
  sample_add_face(flame, 0, 1, 2, rgb5(31, 16, 0), "", 1);
  sample_add_face(flame, 0, 3, 1, rgb5(31, 24, 0), "", 1);
  sample_add_face(flame, 3, 4, 1, rgb5(31, 24, 0), "", 1);
  set.push_back({"flame4", flame});
  // A shape drawn on its own is seen out to its far distance (units): 0 would hide it.
  for (sample_ss_member &m : set)
    if (!m.mesh.far_distance) m.mesh.far_distance = 150;
  return set;
}

// Damaged meshes and sets for the fuzz replays: a face-order list without its end, a corner past
// the vertex count, a set whose members overlap and one whose count runs past the file.
static bool write_fuzz_shapes(const std::string &dir) {
  const std::string folder = dir + "/fuzz/geometry/";
  const sample_bytes good = sample_sm_bytes(sample_crate_mesh());
  bool ok = sample_write_file(folder + "crate.sm", good);
  sample_bytes list = good;
  const uint32_t last = list[4 + 68] | list[4 + 69] << 8;
  for (size_t i = 4 + last; i < list.size(); i++) list[i] = 1;
  ok &= sample_write_file(folder + "nolistend.sm", list);
  sample_bytes corner = good;
  const uint32_t faces = corner[4 + 8] | corner[4 + 9] << 8;
  corner[4 + faces + 9] = 200;
  ok &= sample_write_file(folder + "corner.sm", corner);
  sample_bytes set = sample_ss_bytes({{"crate", sample_crate_mesh()}, {"cone", cone_mesh()}});
  ok &= sample_write_file(folder + "set.ss", set);
  sample_bytes overlap = set;
  for (int k = 0; k < 4; k++) overlap[28 + k] = overlap[16 + k];
  ok &= sample_write_file(folder + "overlap.ss", overlap);
  sample_bytes count = set;
  put32(count, 4, 5000);
  ok &= sample_write_file(folder + "count.ss", count);
  return ok;
}

bool sample_write_shapes(const std::string &dir) {
  bool ok = write_fuzz_shapes(dir);
  const std::string level = dir + "/levels/england/";
  std::vector<sample_ss_member> england = {
      {"crate", sample_crate_mesh()}, {"tree", sample_tree_mesh()}, {"cone", cone_mesh()}};
  for (sample_ss_member &m : sample_england_object_shapes()) england.push_back(m);
  ok &= sample_write_file(level + "england.SS", sample_ss_bytes(england));
  ok &= sample_write_file(level + "tree.sm", sample_sm_bytes(tall_tree_mesh()));
  ok &= sample_write_file(dir + "/ingame/INGAME.SS", sample_ss_bytes(ingame_shapes()));
  const std::vector<sample_ss_member> parts = sample_tank_parts();
  ok &= sample_write_file(dir + "/tanks/bronze/TANKB.SS", sample_ss_bytes(parts));
  ok &= sample_write_file(dir + "/tanks/silver/TANKS.SS", sample_ss_bytes(parts));
  ok &= sample_write_file(dir + "/tanks/gold/TANKG.SS", sample_ss_bytes(parts));
  return ok;
}
