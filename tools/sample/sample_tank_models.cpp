// The sample tank model: hull, turret, gun, the two tracks, the distance model and the hull
// bottom, and their textures in each tank set's folder. The hull, turret and distance model come
// once per team, each painted in its team's camouflage (128 texels, what the debris chips of a hit
// cut their squares from); the
// tracks carry a tread texture on top and a link texture on the outer side, laid out the way the
// tank loader's track animation rewrites them:
// - a tread face's corner with the smallest v keeps v floored to a multiple of 10, the other two
//   take the largest v floored likewise, each plus 2 per step of five: the tread pattern repeats
//   every 10 units of v. A top quad is two triangles; the one holding both front corners has its
//   second front corner moved back a whole period, so it is textured with the pattern sheared by
//   that period across u ("ttreadx"), which puts the plates back square.
// - an outer side face's corner with the smallest u moves to the frame's left edge (frame x 32),
//   the others to its right edge: each 32-texel column of "tside" is one frame of the links
//   rolling by, and the same across its width, so the rewrite never distorts it.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "tools/sample/sample.h"

namespace {

uint16_t rgb5(int r, int g, int b) {
  return static_cast<uint16_t>((r & 31) << 1 | (g & 31) << 6 | (b & 31) << 11);
}
const uint16_t TEXTURED = rgb5(15, 15, 15);  // textured faces show the texture unchanged

// ---- textures -----------------------------------------------------------------------------------
struct Rgb {
  double r, g, b;
};
Rgb mix(const Rgb &a, const Rgb &b, double t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}
Rgb scale(const Rgb &a, double k) { return {a.r * k, a.g * k, a.b * k}; }

uint32_t hash(uint32_t x) {
  x ^= x >> 16;
  x *= 0x7feb352dU;
  x ^= x >> 15;
  x *= 0x846ca68bU;
  x ^= x >> 16;
  return x;
}
double hash01(int x, int y, uint32_t seed) {
  return (hash(static_cast<uint32_t>(x) * 73856093u ^ static_cast<uint32_t>(y) * 19349663u ^ seed) & 0xFFFF) /
         65535.0;
}

// Smooth value noise in 0..1 that tiles every `period` texels, on a lattice of `cell` texels.
double tile_noise(double x, double y, int cell, int period, uint32_t seed) {
  const int n = period / cell;
  const double fx = x / cell, fy = y / cell;
  const int ix = static_cast<int>(std::floor(fx)), iy = static_cast<int>(std::floor(fy));
  double tx = fx - ix, ty = fy - iy;
  tx = tx * tx * (3 - 2 * tx);
  ty = ty * ty * (3 - 2 * ty);
  auto at = [&](int cx, int cy) { return hash01(((cx % n) + n) % n, ((cy % n) + n) % n, seed); };
  const double a = at(ix, iy) + (at(ix + 1, iy) - at(ix, iy)) * tx;
  const double b = at(ix, iy + 1) + (at(ix + 1, iy + 1) - at(ix, iy + 1)) * tx;
  return a + (b - a) * ty;
}

uint32_t pack(const Rgb &c) {
  auto ch = [](double v) { return static_cast<uint32_t>(std::clamp(std::lround(v), 0L, 255L)); };
  return 0xFF000000u | ch(c.r) << 16 | ch(c.g) << 8 | ch(c.b);
}

// A picture with its smaller levels, each the average of four texels of the one above.
struct Picture {
  int width, height, mips;
  std::vector<std::vector<Rgb>> levels;
};

Picture make_picture(int width, int height, int mips, const std::function<Rgb(double x, double y)> &colour) {
  Picture p{width, height, mips, {}};
  std::vector<Rgb> top(static_cast<size_t>(width) * height);
  // Four samples a texel: the patterns' edges fall between texels.
  for (int y = 0; y < height; y++)
    for (int x = 0; x < width; x++) {
      Rgb sum{0, 0, 0};
      for (int s = 0; s < 4; s++) {
        const Rgb c = colour(x + 0.25 + 0.5 * (s & 1), y + 0.25 + 0.5 * (s >> 1));
        sum = {sum.r + c.r / 4, sum.g + c.g / 4, sum.b + c.b / 4};
      }
      top[static_cast<size_t>(y) * width + x] = sum;
    }
  p.levels.push_back(top);
  // The stored chain runs on past the levels named as mips (see picture_bytes).
  int smallest = std::min(width, height), halvings = 0;
  while (smallest >= 2) smallest >>= 1, halvings++;
  for (int k = 1; k <= std::max(mips, halvings); k++) {
    const int w = std::max(1, width >> k), h = std::max(1, height >> k);
    const int pw = std::max(1, width >> (k - 1)), ph = std::max(1, height >> (k - 1));
    const std::vector<Rgb> &up = p.levels.back();
    std::vector<Rgb> level(static_cast<size_t>(w) * h);
    for (int y = 0; y < h; y++)
      for (int x = 0; x < w; x++) {
        Rgb sum{0, 0, 0};
        for (int s = 0; s < 4; s++) {
          const int ux = std::min(pw - 1, 2 * x + (s & 1)), uy = std::min(ph - 1, 2 * y + (s >> 1));
          const Rgb &c = up[static_cast<size_t>(uy) * pw + ux];
          sum = {sum.r + c.r / 4, sum.g + c.g / 4, sum.b + c.b / 4};
        }
        level[static_cast<size_t>(y) * w + x] = sum;
      }
    p.levels.push_back(level);
  }
  return p;
}

sample_bytes picture_bytes(const std::string &name, const Picture &p) {
  sample_sur sur;
  sur.name = name;
  sur.width = static_cast<uint16_t>(p.width);
  sur.height = static_cast<uint16_t>(p.height);
  sur.mips = static_cast<uint16_t>(p.mips);
  sur.formats = {{2, 2, 0, 1, "", nullptr}};  // true colour, run-length per level
  // Every smaller level follows, down to a side of 1, so that a reader dropping levels for a low
  // texture detail still finds its chain.
  sur.extra_levels = static_cast<uint16_t>(p.levels.size() - 1 - p.mips);
  sur.texel = [p](int level, int x, int y) -> uint32_t {
    if (level < 0 || level >= static_cast<int>(p.levels.size())) return 0;
    const int w = std::max(1, p.width >> level), h = std::max(1, p.height >> level);
    if (x < 0 || y < 0 || x >= w || y >= h) return 0;
    return pack(p.levels[level][static_cast<size_t>(y) * w + x]);
  };
  return sample_bytes(sample_sur_bytes(sur));
}

// A paint: base, two camouflage blotch colours.
struct Paint {
  Rgb base, blotch1, blotch2;
  uint32_t seed;
};
// The classes' colours: olive drab (bronze), winter grey (silver), desert sand (gold).
const Rgb class_colours[3] = {{96, 104, 52}, {176, 182, 186}, {194, 168, 108}};
// The five teams' colours, one per tank model of a class: red, blue, green, yellow, white.
const Rgb team_colours[SAMPLE_TEAMS] = {
    {150, 42, 34}, {44, 78, 152}, {56, 118, 46}, {204, 160, 40}, {214, 214, 204}};

// Each team of a class wears its own paint, so that a player tells the tanks of a race apart: the
// team's colour as the base with darker blotches of it, and blotches of the class's colour, so that
// the class still shows.
Paint team_paint(int cls, int team) {
  const Rgb &t = team_colours[team];
  return {t, scale(t, 0.62), class_colours[cls], static_cast<uint32_t>(11 + 12 * cls + 5 * team)};
}

// 128 x 128 hull plates: camouflage blotches, welded panel seams every 32 texels with rivets
// along them, and a little grime.
Rgb hull_texel(const Paint &paint, double x, double y) {
  const double n1 =
      tile_noise(x, y, 16, 128, paint.seed) * 0.7 + tile_noise(x, y, 8, 128, paint.seed + 1) * 0.3;
  const double n2 = tile_noise(x + 40, y + 72, 16, 128, paint.seed + 2) * 0.7 +
                    tile_noise(x, y, 8, 128, paint.seed + 3) * 0.3;
  Rgb c = paint.base;
  if (n1 > 0.58) c = paint.blotch1;
  if (n2 > 0.64) c = paint.blotch2;
  const int ix = static_cast<int>(x), iy = static_cast<int>(y);
  const double grime =
      0.92 + 0.08 * tile_noise(x, y, 4, 128, paint.seed + 4) - 0.05 * hash01(ix, iy, paint.seed);
  c = scale(c, grime);
  const int px = ix % 32, py = iy % 32;
  if (px == 0 || py == 0) return scale(c, 0.55);                    // seam
  if (px == 1 || py == 1) return scale(c, 1.12);                    // its lit edge
  if ((px == 4 || px == 28) && py % 8 == 4) return scale(c, 1.35);  // rivet
  if ((py == 4 || py == 28) && px % 8 == 4) return scale(c, 1.35);  // rivet
  return c;
}

const Rgb steel{58, 56, 52}, steel_lit{120, 116, 108}, steel_dark{26, 25, 24};

// The tread seen from above: a grouser bar across every 10 units of v, the plate between them
// with a guide horn in the middle. v in texture units of a 256-texel height.
Rgb tread_texel(double x, double v) {
  double phase = std::fmod(v, 10.0);
  if (phase < 0) phase += 10.0;
  if (phase < 2.5) return mix(steel_lit, steel, phase / 2.5);  // bar, lit on its leading edge
  if (phase < 3.5) return steel_dark;                          // shadow behind the bar
  const bool horn = x >= 26 && x < 38 && phase >= 5 && phase < 8.5;
  if (horn) return mix(steel_lit, steel, (x - 26) / 12.0);
  return mix(steel, steel_dark, 0.35 + 0.15 * std::sin(phase));
}

// One 32-texel column of the side per frame: links of 64 texels along v, each a plate and a pin,
// frame f shifted by 8 texels (a whole link over the eight frames).
Rgb side_texel(double x, double y) {
  const int frame = static_cast<int>(x) / 32;
  double phase = std::fmod(y + 8.0 * frame, 64.0);
  if (phase < 0) phase += 64.0;
  if (phase < 6) return steel_dark;                                 // gap between links
  if (phase < 14) return mix(steel_lit, steel, (phase - 6) / 8.0);  // the pin boss
  return mix(steel, steel_dark, (phase - 14) / 50.0 * 0.6);         // the plate, darkening
}

// ---- meshes ---------------------------------------------------------------------------------------
using V3 = std::vector<int16_t>;

// Adds triangle (a, b, c) facing away from `inside`, keeping a as its first corner, with its
// texture coordinates (per corner u, v).
void add_triangle(sample_mesh &m, int a, int b, int c, const int uv[3][2], uint16_t colour,
                  const std::string &texture, uint8_t overlay, const double inside[3]) {
  sample_add_face(m, a, b, c, colour, texture);
  double centre = 0;
  for (int k = 0; k < 3; k++) {
    const double fc = (m.vertices[a][k] + m.vertices[b][k] + m.vertices[c][k]) / 3.0;
    centre += (fc - inside[k]) * m.faces.back().normal[k];
  }
  int order[3] = {0, 1, 2};
  if (centre < 0) {
    m.faces.pop_back();
    sample_add_face(m, a, c, b, colour, texture);
    order[1] = 2, order[2] = 1;
  }
  sample_face &f = m.faces.back();
  f.overlay = overlay;
  for (int k = 0; k < 3; k++) {
    f.uv[2 * k] = static_cast<uint8_t>(uv[order[k]][0]);
    f.uv[2 * k + 1] = static_cast<uint8_t>(uv[order[k]][1]);
  }
}

// Quad a-b-c-d (in order round its edge) as triangles (a, b, d) and (b, c, d), the whole texture
// across it.
void add_quad(sample_mesh &m, int a, int b, int c, int d, uint16_t colour, const std::string &texture,
              uint8_t overlay, const double inside[3]) {
  const int uv1[3][2] = {{0, 0}, {255, 0}, {0, 255}}, uv2[3][2] = {{255, 0}, {255, 255}, {0, 255}};
  add_triangle(m, a, b, d, uv1, colour, texture, overlay, inside);
  add_triangle(m, b, c, d, uv2, colour, texture, overlay, inside);
}

// A box whose sides carry the damage overlay bit of their face (0 +x, 1 -x, 2 +y, 3 -y, 4 +z,
// 5 -z), textured all over (or plain when texture is empty).
sample_mesh plated_box(int hx, int hy, int hz, int y, uint16_t colour, const std::string &texture) {
  sample_mesh m;
  for (int i = 0; i < 8; i++)
    m.vertices.push_back({static_cast<int16_t>((i & 1) ? hx : -hx),
                          static_cast<int16_t>(y + ((i & 2) ? hy : -hy)),
                          static_cast<int16_t>((i & 4) ? hz : -hz)});
  const double inside[3] = {0, static_cast<double>(y), 0};
  const struct {
    int q[4];
    int face;
  } sides[6] = {{{1, 3, 7, 5}, 0}, {{0, 4, 6, 2}, 1}, {{2, 6, 7, 3}, 2},
                {{0, 1, 5, 4}, 3}, {{4, 5, 7, 6}, 4}, {{0, 2, 3, 1}, 5}};
  const uint16_t c = texture.empty() ? colour : TEXTURED;
  for (const auto &s : sides)
    add_quad(m, s.q[0], s.q[1], s.q[2], s.q[3], c, texture, static_cast<uint8_t>(1 << s.face), inside);
  return m;
}

constexpr int TRACK_HX = 48, TRACK_H = 112, TRACK_HZ = 320, TRACK_SEGMENTS = 6;

// A track: the top in six segments of tread (first, as the animation takes the first faces), the
// outer side in links (outer: -x for the left track, +x for the right), then the plain inner
// side, ends and bottom.
sample_mesh track_mesh(bool left) {
  sample_mesh m;
  for (int s = 0; s <= TRACK_SEGMENTS; s++) {
    const int16_t z = static_cast<int16_t>(TRACK_HZ - s * 2 * TRACK_HZ / TRACK_SEGMENTS);
    m.vertices.push_back(V3{-TRACK_HX, TRACK_H, z});  // 2s: top, -x
    m.vertices.push_back(V3{TRACK_HX, TRACK_H, z});   // 2s + 1: top, +x
  }
  const int bottom = static_cast<int>(m.vertices.size());
  m.vertices.push_back(V3{-TRACK_HX, 0, TRACK_HZ});   // front, -x
  m.vertices.push_back(V3{TRACK_HX, 0, TRACK_HZ});    // front, +x
  m.vertices.push_back(V3{-TRACK_HX, 0, -TRACK_HZ});  // rear, -x
  m.vertices.push_back(V3{TRACK_HX, 0, -TRACK_HZ});   // rear, +x
  const double inside[3] = {0, TRACK_H / 2.0, 0};
  for (int s = 0; s < TRACK_SEGMENTS; s++) {
    const int a = 2 * s, b = 2 * s + 1, c = 2 * s + 3, d = 2 * s + 2;  // front -x, front +x, rear +x, rear -x
    // v runs backwards over one period, so the pattern moves forward as the offset grows (the
    // top run of a track moves forward over the hull).
    const int uv1[3][2] = {{0, 0}, {255, 0}, {0, 10}};     // a first: b is the corner moved back
    const int uv2[3][2] = {{255, 0}, {255, 10}, {0, 10}};  // one front corner: nothing moves
    add_triangle(m, a, b, d, uv1, TEXTURED, "ttreadx", 0, inside);
    add_triangle(m, b, c, d, uv2, TEXTURED, "ttread", 0, inside);
  }
  const int last = 2 * TRACK_SEGMENTS;
  const int ox = left ? 0 : 1, ix = 1 - ox;  // outer and inner columns of the top vertices
  const int fb_o = bottom + ox, fb_i = bottom + ix, rb_o = bottom + 2 + ox, rb_i = bottom + 2 + ix;
  {
    // Outer side: v from the front (0) to the rear (255); u inside frame 0.
    const int t1[3][2] = {{0, 0}, {31, 0}, {31, 255}}, t2[3][2] = {{0, 0}, {31, 255}, {0, 255}};
    add_triangle(m, fb_o, ox, last + ox, t1, TEXTURED, "tside", 0, inside);
    add_triangle(m, fb_o, last + ox, rb_o, t2, TEXTURED, "tside", 0, inside);
  }
  const uint16_t plain = rgb5(5, 5, 5);
  const int none[3][2] = {{0, 0}, {0, 0}, {0, 0}};
  auto quad = [&](int a, int b, int c, int d) {
    add_triangle(m, a, b, d, none, plain, "", 0, inside);
    add_triangle(m, b, c, d, none, plain, "", 0, inside);
  };
  quad(fb_i, ix, last + ix, rb_i);                   // inner side
  quad(bottom, bottom + 1, 1, 0);                    // front end
  quad(bottom + 2, bottom + 3, last + 1, last);      // rear end
  quad(bottom, bottom + 1, bottom + 3, bottom + 2);  // bottom
  return m;
}

}  // namespace

std::vector<sample_ss_member> sample_tank_parts() {
  // Extents as the tuning was made with: the hull 320 x 128 x 576 renderer units, the turret on
  // top, the gun forward, the tracks 96 x 112 x 640 on each side.
  sample_mesh gun = sample_box_mesh(16, 16, 192, rgb5(6, 7, 4), "", 0, 0, 192);
  // The hull bottom seen from inside.
  sample_mesh fbottom = sample_box_mesh(150, 8, 270, rgb5(8, 8, 8), "", 0, 0, 0);
  // Far distances (units): the parts beyond the 65 units where the tank changes to its distance
  // model, the distance model as far as the course is seen.
  for (sample_mesh *m : {&gun, &fbottom}) m->far_distance = 100;
  sample_mesh ltrack = track_mesh(true), rtrack = track_mesh(false);
  ltrack.far_distance = rtrack.far_distance = 100;
  std::vector<sample_ss_member> parts = {
      {"tgun", gun}, {"tltrack", ltrack}, {"trtrack", rtrack}, {"tfbottom", fbottom}};
  // The painted parts, one of each per team, in the team's paint: the hull, the turret and the
  // distance model (the whole tank in one box).
  for (int team = 1; team <= SAMPLE_TEAMS; team++) {
    const std::string n = std::to_string(team), paint = sample_tank_paint_name(team);
    sample_mesh body = plated_box(160, 64, 288, 96, 0, paint);
    body.vertex_normals = true;
    sample_mesh turret = plated_box(112, 48, 128, 48, 0, paint);
    turret.vertex_normals = true;
    sample_mesh dist = plated_box(200, 100, 320, 60, 0, paint);
    body.far_distance = turret.far_distance = 100;
    dist.far_distance = 500;
    parts.push_back({"tbody" + n, body});
    parts.push_back({"tturret" + n, turret});
    parts.push_back({"tdist" + n, dist});
  }
  return parts;
}

std::string sample_tank_paint_name(int team) { return "thull" + std::to_string(team); }

bool sample_write_tank_textures(const std::string &dir) {
  const char *const sets[3] = {"tanks/bronze/", "tanks/silver/", "tanks/gold/"};
  const Picture tread = make_picture(64, 256, 3, [](double x, double y) { return tread_texel(x, y); });
  // The sheared tread: texel (x, y) shows the pattern at v = y - 10 u, u = x / 64 of the width.
  const Picture treadx =
      make_picture(64, 256, 3, [](double x, double y) { return tread_texel(x, y - 10.0 * x / 64.0); });
  const Picture side = make_picture(256, 256, 3, side_texel);
  bool ok = true;
  for (int s = 0; s < 3; s++) {
    const std::string folder = dir + "/" + sets[s];
    for (int team = 1; team <= SAMPLE_TEAMS; team++) {
      const Paint paint = team_paint(s, team - 1);
      const Picture hull =
          make_picture(128, 128, 4, [&paint](double x, double y) { return hull_texel(paint, x, y); });
      const std::string name = sample_tank_paint_name(team);
      ok &= sample_write_file(folder + name + ".SUR", picture_bytes(name, hull));
    }
    ok &= sample_write_file(folder + "ttread.SUR", picture_bytes("ttread", tread));
    ok &= sample_write_file(folder + "ttreadx.SUR", picture_bytes("ttreadx", treadx));
    ok &= sample_write_file(folder + "tside.SUR", picture_bytes("tside", side));
  }
  return ok;
}
