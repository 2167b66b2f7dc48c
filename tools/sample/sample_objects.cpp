// The track objects of the sample course england: their places in its world files, their shapes
// (in england.SS), pictures, sounds, lamps.dat and their material blocks in obparams.dat.
#include <cmath>
#include <cstdio>

#include "tools/sample/sample.h"

namespace {

// Packs three 5-bit channels into 16 bits: red in bits 1-5, green in 6-10, blue in 11-15, bit 0
// left clear. Each channel is masked to 0..31, so larger values wrap; rgb5(31, 0, 0) gives 31 << 1
// = 0x003E.
uint16_t rgb5(int r, int g, int b) {
  return static_cast<uint16_t>((r & 31) << 1 | (g & 31) << 6 | (b & 31) << 11);
}

constexpr uint16_t DOUBLE_SIDED = 1;

// A box of half extents around (x, y, z), every face seen from both sides.
void add_box(sample_mesh &m, int hx, int hy, int hz, uint16_t colour, int x = 0, int y = 0, int z = 0) {
  // Index of the first new corner, so the faces point at this box's own vertices even when the
  // mesh already holds others, as in gatearm_mesh and bus_mesh.
  const int base = static_cast<int>(m.vertices.size());
  // Bits 0, 1 and 2 of i choose the sign on x, y and z; i = 5 (binary 101) gives (x + hx, y - hy,
  // z + hz).
  for (int i = 0; i < 8; i++)
    m.vertices.push_back({static_cast<int16_t>(x + (i & 1 ? hx : -hx)),
                          static_cast<int16_t>(y + (i & 2 ? hy : -hy)),
                          static_cast<int16_t>(z + (i & 4 ? hz : -hz))});
  // Six quads as corner indices in winding order; each is split along f[0]-f[2] into two
  // triangles, so a box adds 8 vertices and 12 faces.
  const int q[6][4] = {{0, 1, 3, 2}, {4, 6, 7, 5}, {0, 4, 5, 1}, {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 5, 7, 3}};
  for (const auto &f : q) {
    sample_add_face(m, base + f[0], base + f[1], base + f[2], colour, "", DOUBLE_SIDED);
    sample_add_face(m, base + f[0], base + f[2], base + f[3], colour, "", DOUBLE_SIDED);
  }
}

sample_mesh box(int hx, int hy, int hz, uint16_t colour, int x = 0, int y = 0, int z = 0,
                uint16_t far = 200) {
  sample_mesh m;
  add_box(m, hx, hy, hz, colour, x, y, z);
  m.far_distance = far;
  return m;
}

// An eight-sided drum standing on the ground.
sample_mesh barrel_mesh() {
  sample_mesh m;
  const int r = 56, h = 176;
  for (int i = 0; i < 8; i++) {
    // Eight corners 45 degrees apart; corner i puts its ground vertex at 2i and its top vertex at
    // 2i + 1.
    const double a = i * 3.14159265 / 4;
    const auto x = static_cast<int16_t>(std::lround(r * std::cos(a))),
               z = static_cast<int16_t>(std::lround(r * std::sin(a)));
    m.vertices.push_back({x, 0, z});
    m.vertices.push_back({x, static_cast<int16_t>(h), z});
  }
  for (int i = 0; i < 8; i++) {
    // b wraps side 7 back to corner 0, which closes the drum.
    const int a = 2 * i, b = 2 * ((i + 1) % 8);
    const uint16_t c = i & 1 ? rgb5(20, 4, 2) : rgb5(26, 6, 2);
    sample_add_face(m, a, b, b + 1, c, "", DOUBLE_SIDED);
    sample_add_face(m, a, b + 1, a + 1, c, "", DOUBLE_SIDED);
  }
  // Fans the lid from top vertex 1 over top vertices 3..15: i = 1..6 gives (1,3,5) through
  // (1,13,15), six triangles covering the octagon. The bottom stays open.
  for (int i = 1; i < 7; i++) sample_add_face(m, 1, 2 * i + 1, 2 * i + 3, rgb5(14, 14, 14), "", DOUBLE_SIDED);
  m.far_distance = 200;
  return m;
}

// The barrel's fragments: each face pair of its sides with vertices of its own, so the pairs fly
// apart as whole staves.
sample_mesh barrel_fragments() {
  sample_mesh m;
  const int r = 56, h = 176;
  for (int i = 0; i < 8; i++) {
    // Each stave gets four vertices of its own in the order bottom a0, top a0, bottom a1, top a1.
    // Its faces below therefore wind the same way as the sides in barrel_mesh.
    const double a0 = i * 3.14159265 / 4, a1 = (i + 1) * 3.14159265 / 4;
    const int base = static_cast<int>(m.vertices.size());
    for (double a : {a0, a1})
      for (int y : {0, h})
        m.vertices.push_back({static_cast<int16_t>(std::lround(r * std::cos(a))), static_cast<int16_t>(y),
                              static_cast<int16_t>(std::lround(r * std::sin(a)))});
    const uint16_t c = i & 1 ? rgb5(20, 4, 2) : rgb5(26, 6, 2);
    sample_add_face(m, base, base + 2, base + 3, c, "", DOUBLE_SIDED);
    sample_add_face(m, base, base + 3, base + 1, c, "", DOUBLE_SIDED);
  }
  // Asks append_mesh_body to write the optional centre arrays for this mesh.
  m.centres = true;
  m.far_distance = 200;
  return m;
}

// A car whose roof is a grid of vertices that tanks press down.
sample_mesh car_mesh() {
  sample_mesh m;
  // The roof is a 5 x 9 grid at height 144 over 224 x 480. The steps are 2 * 112 / 4 = 56 in x and
  // 2 * 240 / 8 = 60 in z; both divide exactly, so the edges land on plus or minus hx and hz.
  const int hx = 112, hz = 240, top = 144, nx = 5, nz = 9;
  for (int j = 0; j < nz; j++)
    for (int i = 0; i < nx; i++)
      m.vertices.push_back({static_cast<int16_t>(-hx + 2 * hx * i / (nx - 1)), static_cast<int16_t>(top),
                            static_cast<int16_t>(-hz + 2 * hz * j / (nz - 1))});
  const uint16_t body = rgb5(4, 6, 26), roof = rgb5(28, 28, 28);
  for (int j = 0; j + 1 < nz; j++)
    for (int i = 0; i + 1 < nx; i++) {
      // Grid vertex (i, j) is at j * nx + i; each cell is split into two triangles along its a to
      // a + nx + 1 diagonal.
      const int a = j * nx + i;
      sample_add_face(m, a, a + 1, a + nx + 1, roof, "", DOUBLE_SIDED);
      sample_add_face(m, a, a + nx + 1, a + nx, roof, "", DOUBLE_SIDED);
    }
  // The four ground corners follow the 45 roof vertices, so b is 45.
  const int b = static_cast<int>(m.vertices.size());
  for (int k = 0; k < 4; k++)
    m.vertices.push_back({static_cast<int16_t>(k & 1 ? hx : -hx), 0, static_cast<int16_t>(k & 2 ? hz : -hz)});
  // Roof corners: 0 (-x,-z), 4 (+x,-z), 36 (-x,+z) and 44 (+x,+z).
  const int t00 = 0, t10 = nx - 1, t01 = (nz - 1) * nx, t11 = nz * nx - 1;
  // The walls at -z, +z, -x and +x each join two ground corners to the matching roof corners. The
  // inner roof vertices belong to roof faces only, so pressing them down leaves the walls in
  // place.
  const int side[4][4] = {
      {b, b + 1, t10, t00}, {b + 2, b + 3, t11, t01}, {b, b + 2, t01, t00}, {b + 1, b + 3, t11, t10}};
  for (const auto &s : side) {
    sample_add_face(m, s[0], s[1], s[2], body, "", DOUBLE_SIDED);
    sample_add_face(m, s[0], s[2], s[3], body, "", DOUBLE_SIDED);
  }
  m.far_distance = 250;
  return m;
}

// A gate arm lying along +x from its hinge, on a post.
sample_mesh gatearm_mesh() {
  // A bar 1024 long centred at x = 512, so it runs from the hinge at the origin to x = 1024, 112
  // up. Two red bands sit at a quarter and three quarters of its length.
  sample_mesh m = box(512, 12, 12, rgb5(31, 31, 31), 512, 112, 0, 250);
  add_box(m, 64, 14, 14, rgb5(31, 0, 0), 256, 112, 0);
  add_box(m, 64, 14, 14, rgb5(31, 0, 0), 768, 112, 0);
  return m;
}

sample_mesh bus_mesh() {
  // The body's half height is 176 and its centre 176 up, so it stands on y = 0. The window band
  // below is 162 wide against the body's 160, so it shows through both sides.
  sample_mesh m = box(160, 176, 560, rgb5(31, 22, 0), 0, 176, 0, 400);
  add_box(m, 162, 40, 500, rgb5(6, 10, 16), 0, 256, 0);
  return m;
}

sample_mesh house_mesh() {
  // The house's top is at 2 * 224 = 448. The chimney, centred at 512 with half height 64, starts
  // exactly on that roof.
  sample_mesh m = box(320, 224, 320, rgb5(24, 20, 16), 0, 224, 0, 400);
  add_box(m, 40, 64, 40, rgb5(14, 8, 6), 160, 512, 0);
  return m;
}

// A true-colour picture with an alpha key.
sample_bytes picture(const std::string &name, int w, int h, sample_texel_fn texel) {
  sample_sur sur;
  sur.name = name;
  sur.width = static_cast<uint16_t>(w);
  sur.height = static_cast<uint16_t>(h);
  // Key mode 2, the mode Writer::picture in the pictures code also passes for its alpha pictures.
  sur.flags = 2;
  // One format: kind 2, true colour (four planes), bpp 0 so format_bpp writes 32, coding 0 (plain
  // planes), no external image. Its texel is null, so sur.texel draws it.
  sur.formats = {{2, 2, 0, 0, "", nullptr}};
  sur.texel = std::move(texel);
  return sample_sur_bytes(sur);
}

// Packs 0xAARRGGBB, the layout pixel_byte reads as blue, green, red, alpha.
uint32_t argb(int a, int r, int g, int b) {
  return static_cast<uint32_t>(a) << 24 | static_cast<uint32_t>(r) << 16 | static_cast<uint32_t>(g) << 8 |
         static_cast<uint32_t>(b);
}

// A soft spot of the colour, fading to the edge of a cell.
uint32_t spot(int x, int y, int size, int r, int g, int b) {
  // c is the cell's centre and d the distance in radii. For size 32, c = 15.5; pixel (15, 15) has
  // d of about 0.046 and alpha 243, while corner (0, 0) has d above 1 and is clear.
  const double c = (size - 1) / 2.0, d = std::hypot(x - c, y - c) / c;
  const int a = d >= 1 ? 0 : static_cast<int>(255 * (1 - d));
  // The colour is scaled by the alpha too, so the rim darkens as it fades.
  return argb(a, r * a / 255, g * a / 255, b * a / 255);
}

// A short sound: a tone or noise under an envelope, sliding from hz to end_hz.
sample_bytes sound(double hz, double end_hz, double seconds, bool noise, bool loop) {
  const int rate = 22050;
  // The sample count is truncated; 0.25 s at 22050 Hz gives 5512 samples.
  const int n = static_cast<int>(rate * seconds);
  std::vector<int16_t> s(static_cast<size_t>(n));
  uint32_t seed = 12345;
  double phase = 0;
  for (int i = 0; i < n; i++) {
    const double t = static_cast<double>(i) / n;
    // The phase accumulates each sample's frequency, so a slide from hz to end_hz glides without
    // jumps in the waveform.
    phase += 2 * 3.14159265 * (hz + (end_hz - hz) * t) / rate;
    // The generator advances on every sample, tones included. Its fixed start seed makes every run
    // write the same noise.
    seed = seed * 1103515245u + 12345u;
    // Fifteen bits of the state give 0..32767, mapped onto [-1, 1).
    const double v = noise ? ((seed >> 16) & 0x7FFF) / 16384.0 - 1.0 : std::sin(phase);
    // One-shot sounds fade linearly to silence; looping sounds keep their full level throughout.
    const double env = loop ? 1.0 : (1.0 - t);
    s[static_cast<size_t>(i)] = static_cast<int16_t>(v * env * 9000);
  }
  return sample_wav_bytes(rate, 1, 16, s);
}

// The format must take exactly three doubles; output longer than 95 characters is cut off.
std::string fmt(const char *f, double a, double b, double c) {
  char text[96];
  std::snprintf(text, sizeof text, f, a, b, c);
  return text;
}

}  // namespace

std::vector<sample_ss_member> sample_england_object_shapes() {
  return {{"barrel", barrel_mesh()}, {"barrelfr", barrel_fragments()},
          {"car", car_mesh()},       {"gatearm", gatearm_mesh()},
          {"bus", bus_mesh()},       {"plank", box(64, 8, 16, rgb5(22, 14, 6), 0, 8, 0, 150)},
          {"house", house_mesh()}};
}

std::string sample_obparams_objects_section() {
  return "object crate ( :friction 10 :elasticity 40 :solidity 100 :threshold 10 :expand_coll_radius 1024 "
         ":bash_sound woodhit )\n"
         "object cone ( :friction 12 :elasticity 40 :height_factor 30 :threshold 10 :solidity 20 "
         ":slow_spin_mul 30 "
         ":slow_spin_shf 0 :hit_rtsp_xmul 1 :hit_rtsp_xshf 4 :max_deflect 20 :bash_sound clang3 )\n"
         "object barrel ( :friction 20 :elasticity 70 :solidity 40 :threshold 10 :y_spin_factor 12 "
         ":stop_spin_spd 800 :max_deflect 15 :bash_sound crash9 )\n";
}

void sample_england_objects(sample_world &w) {
  // Plan coordinates go through sample_plan before they are written.
  auto P = [](double c) { return sample_plan(c); };
  auto add = [&](const std::string &cls, const std::string &name, double x, double y, double z, int heading,
                 const std::string &shape, const std::string &params, int roll = 0) {
    sample_world_object o;
    o.cls = cls;
    o.name = name;
    // x and z are mapped and rounded to two decimals; y is written as given, unmapped.
    o.x = std::round(P(x) * 100) / 100, o.y = y, o.z = std::round(P(z) * 100) / 100;
    o.heading = heading;
    o.roll = roll;
    o.shape = shape;
    o.params = params;
    w.objects.push_back(o);
  };
  // The course's own Spin and Bounce get their shapes.
  for (sample_world_object &o : w.objects) {
    if (o.cls == "Spin" && o.shape == "nil") o.shape = "barrel.sm";
    if (o.cls == "Bounce" && o.shape == "nil") o.shape = "cone.sm";
  }
  // "crate1" is the target of the ufo object below.
  add("Obstacle", "crate1", 30, 0, 116, 0, "crate.sm", ":type crate");
  // "cone1" is named by box1's :attached_object.
  add("Bounce", "cone1", 100, 0, 30, 0, "cone.sm", ":type cone");
  add("Bounce", "nil", 100, 0, 34, 0, "cone.sm", ":type cone");
  add("Bounce", "nil", 100, 0, 38, 0, "cone.sm", ":type cone");
  add("Bounce", "nil", 100, 0, 60, 0, "cone.sm", ":type cone :lap_to_add 2");
  add("Bounce", "nil", 100, 0, 70, 0, "cone.sm", ":type cone :lap_to_remove 3");
  add("Spin", "nil", 70, 0, 100, 0, "barrel.sm", ":type barrel");
  add("Spin", "nil", 100, 0, 90, 0, "barrel.sm", ":type barrel :shatter barrelfr :shat_gravity 150");
  add("Mover", "nil", 40, 0, 30, 270, "car.sm",
      ":lights :dist 30 :speed 6 :move_range 40 :oscillating true :flip_180 true :collidable true :beep "
      "beep1");
  add("Fall", "nil", 30, 0, 100, 270, "chevron.sm", ":solidity 40");
  add("Fall", "nil", 0, 0, 20, 0, "chevron.sm",
      ":still_fall :shatter3dvfp splinter 512 6 90 60 90 60 90 60 90 60 90 60 90 60");
  add("Fall", "box1", 0, 0, 70, 0, "crate.sm",
      ":kick :shatter3d 3 plank.sm 100 40 plank.sm 100 40 plank.sm 100 40 :anim burst ADD 128 32 1024 1 40 "
      ":attached_object 1 cone1");
  add("Closer", "nil", 50, 0, 84, 270, "gatearm.sm", ":solidity 100", -80);
  add("Crush", "nil", 0, 0, 40, 0, "car.sm",
      ":multi_crush car.sm :crush_limit 40 :police_glow 2 255 0 0 -1000 2000 0 0 0 255 1000 2000 0 :siren "
      ":bash_sound crunch");
  add("Train", "nil", 20, 0, -24, 90, "bus.sm",
      fmt(":Speed 1 :Start_pos %.0f 0 %.0f :End_pos %.0f 0 -24 :Sound busloop :Cue_range 80", P(20), P(-24),
          P(100)));
  add("Train", "eagle1", 50, 20, 50, 0, "birdy2.sm", ":Speed 15730 :Eagle :radius 15 :Cue_range 150");
  add("Flock", "nil", 20, 0, 60, 0, "nil", ":activate_range 25 :take_off_sound flap");
  add("Flock", "nil", 80, 0, 40, 0, "nil", ":chicken :activate_range 25 :take_off_sound flap");
  add("BckgrdOb", "nil", 100, 0, 80, 0, "nil", ":screen_shake :time 2 :max_amount 600 :inrange 20");
  add("BckgrdOb", "nil", 30, 0, 116, 0, "nil",
      fmt(":ufo :target crate1 :new_pos %.0f %.0f %.0f :inrange 40", P(70), 0, P(116)));
  // Scales the trigger box's 60-unit extent by the same ratio as the plan side; a side of 100
  // gives a stretch of 1.
  const double stretch = (SAMPLE_PLAN_SIDE - 40.0) / 60.0;
  add("Bomber", "nil", 50, 0, 100, 0, "nil",
      fmt(":bomber_type SKY :trigger_type BOX %.0f %.0f %.0f", P(50), P(100), 60 * stretch) +
          " 24 :bomb_times 4 :bomb_tex bombglow");
  add("Lamps", "nil", 0, 0, 0, 0, "nil", ":sortpos -8");
  add("Obstacle", "house1", 78, 0, 23, 0, "house.sm", ":solidity 128");
  add("Smoker", "nil", 78, 6, 23, 0, "nil", ":white :sortpos -8");
  // Each format has two fields, so the third argument, 0, is passed but not printed.
  add("Noisy", "nil", 0, 0, 0, 0, "nil",
      fmt(":sound_list 2 birds %.0f 0 %.0f 30", P(20), P(60), 0) +
          fmt(" wind %.0f 0 %.0f 30", P(100), P(0), 0));
}

namespace {

// The text of levels\england\lamps.dat.
std::string sample_england_lamps() {
  std::string t =
      "# the street lights of england: count, then x y z red green blue type [on off phase]\n12\n";
  for (int i = 0; i < 12; i++) {
    const bool right = i >= 6;
    // Six positions per row along the course: plan 10, 26, ..., 90.
    const double along = sample_plan(10 + (i % 6) * 16);
    const double x = right ? sample_plan(108) : sample_plan(-8), z = along;
    // Lamps 1, 5 and 9 blink. They are orange with type 2 and get the on, off and phase fields;
    // the others are steady warm white with type 0.
    const bool blink = i % 4 == 1;
    char line[128];
    std::snprintf(line, sizeof line, "%.1f 6 %.1f %d %d %d %d%s\n", x, z, blink ? 255 : 255,
                  blink ? 120 : 230, blink ? 0 : 160, blink ? 2 : 0, blink ? " 500 500 1" : "");
    t += line;
  }
  return t;
}

}  // namespace

// Every write is attempted even after a failure; the result is false if any of them failed.
bool sample_write_objects(const std::string &dir) {
  bool ok = true;
  const std::string level = dir + "/levels/england/";
  ok &= sample_write_text(level + "lamps.dat", sample_england_lamps());
  // Opaque checks of two browns, 4 texels wide and 8 high.
  ok &= sample_write_file(level + "splinter.SUR", picture("splinter", 32, 32, [](int, int x, int y) {
                            return (x / 4 + y / 8) % 2 ? argb(255, 150, 100, 50) : argb(255, 110, 70, 30);
                          }));
  ok &= sample_write_file(level + "bombglow.SUR", picture("bombglow", 32, 32, [](int, int x, int y) {
                            return spot(x, y, 32, 255, 80, 40);
                          }));
  // The burst: four by four cells of 32, a flash growing and fading cell by cell.
  ok &= sample_write_file(dir + "/ingame/burst.SUR", picture("burst", 128, 128, [](int, int x, int y) {
                            // Cells are numbered 0..15 row by row; green falls from 200 to 80
                            // across them.
                            const int cell = (y / 32) * 4 + x / 32;
                            const uint32_t c = spot(x % 32, y % 32, 32, 255, 200 - cell * 8, 60);
                            // The spot's alpha is scaled by (16 - cell) / 16, so cell 0 keeps all
                            // of it and cell 15 keeps a sixteenth. The colour keeps the spot's own
                            // scaling.
                            const uint32_t a = (c >> 24) * static_cast<uint32_t>(16 - cell) / 16;
                            return (c & 0xFFFFFF) | a << 24;
                          }));
  for (const char *name : {"glow", "pcglow"})
    ok &= sample_write_file(dir + "/common/" + name + ".SUR", picture(name, 32, 32, [](int, int x, int y) {
                              return spot(x, y, 32, 255, 204, 102);
                            }));
  // Each entry is a start and end frequency, a length in seconds, noise or tone, and looped or
  // one-shot.
  const struct {
    const char *name;
    double hz, end_hz, seconds;
    bool noise, loop;
  } sounds[] = {{"crunch", 300, 120, 0.4, true, false},   {"pig", 700, 1100, 1.0, false, true},
                {"beep1", 1200, 1200, 0.5, false, true},  {"busloop", 90, 90, 1.0, false, true},
                {"eagle", 2200, 1400, 0.6, false, false}, {"flap", 400, 200, 0.3, true, false},
                {"birds", 3000, 3600, 1.0, false, true},  {"wind", 200, 260, 1.5, true, true},
                {"woodhit", 220, 120, 0.25, true, false}};
  for (const auto &s : sounds)
    ok &= sample_write_file(dir + "/sound/" + s.name + ".WAV",
                            sound(s.hz, s.end_hz, s.seconds, s.noise, s.loop));
  return ok;
}
