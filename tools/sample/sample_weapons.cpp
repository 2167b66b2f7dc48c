// The weapons' sample data: the crates (and a world-file electro mine) on england and bm1, and
// the effect pictures the weapons draw: the concussion shell's second glow "glowy5", the
// fireball sheet "a_exp02" (4 x 4 cells of 32) and the concussion glow sheet "ball1" (2 x 2).
#include <algorithm>
#include <cmath>

#include "tools/sample/sample.h"

namespace {

sample_world_object thing(const std::string &cls, double x, double z, const std::string &shape,
                          const std::string &params) {
  sample_world_object o;
  o.cls = cls;
  o.name = "nil";
  o.x = std::round(x * 100) / 100, o.y = 0, o.z = std::round(z * 100) / 100;
  o.shape = shape;
  o.params = params;
  return o;
}

// A soft round spot of the colour, brightest at the centre, in a cell of the sheet.
uint32_t spot(int x, int y, int cx, int cy, int radius, uint32_t rgb, int strength) {
  const double d = std::hypot(x + 0.5 - cx, y + 0.5 - cy) / radius;
  if (d >= 1) return 0;
  const int a = static_cast<int>(255 * (1 - d) * strength / 255);
  const auto ch = [&](int shift) {
    return static_cast<uint32_t>(((rgb >> shift) & 255) * (0.5 + 0.5 * (1 - d)));
  };
  return static_cast<uint32_t>(std::clamp(a, 0, 255)) << 24 | ch(16) << 16 | ch(8) << 8 | ch(0);
}

sample_bytes sheet(const char *name, int size, sample_texel_fn texel) {
  sample_sur sur;
  sur.version = 3;
  sur.name = name;
  sur.width = sur.height = static_cast<uint16_t>(size);
  sur.flags = 2;  // alpha key mode
  sur.formats = {{2, 2, 0, 0, "", nullptr}};
  sur.texel = std::move(texel);
  return sample_sur_bytes(sur);
}

}  // namespace

void sample_weapon_objects(const std::string &course, sample_world &w) {
  if (course == "england") {
    // Lap 1: a crate of every kind a race knows, round the square (electro mines and warp shells
    // stay only in the classes that have them); laps 2 and 3 have crates of their own.
    const struct {
      double x, z;
      const char *shape;
      const char *params;
    } crates[] = {
        {100, 20, "chomer.sm", ""}, {100, 40, "cmine.sm", ""},  {100, 60, "cshield.sm", ""},
        {100, 80, "cemine.sm", ""}, {80, 100, "cconc.sm", ""},  {60, 100, "cturbo.sm", ""},
        {40, 100, "cufo.sm", ""},   {20, 100, "cwarp.sm", ""},  {0, 50, "chomer.sm", ":incr_lap_for_next"},
        {100, 30, "cconc.sm", ""},  {60, 100, "cemine.sm", ""}, {0, 60, "cufo.sm", ":incr_lap_for_next"},
        {100, 50, "cwarp.sm", ""},  {50, 100, "chomer.sm", ""}, {0, 40, "cmine.sm", ""},
    };
    for (const auto &c : crates)
      w.objects.push_back(thing("Powerup", sample_plan(c.x), sample_plan(c.z), c.shape, c.params));
    w.objects.push_back(thing("Mine", sample_plan(30), sample_plan(0), "emine.sm", ":electro"));
  } else if (course == "bm1") {
    const char *const shapes[] = {"cmine.sm",  "cemine.sm",  "chomer.sm", "cufo.sm", "cconc.sm",
                                  "cturbo.sm", "cshield.sm", "cshell.sm", "cwarp.sm"};
    for (int i = 0; i < 9; i++) {
      const double a = i * 2 * 3.14159265 / 9;
      w.objects.push_back(thing("Powerup", 50 + 25 * std::cos(a), 50 + 25 * std::sin(a), shapes[i], ""));
    }
  }
}

bool sample_write_weapons(const std::string &dir) {
  const std::string folder = dir + "/ingame/";
  bool ok = true;
  // glowy5: a white-hot core in a blue halo (texels 0..31).
  ok &= sample_write_file(folder + "glowy5.SUR", sheet("glowy5", 32, [](int level, int x, int y) -> uint32_t {
                            if (level) return 0;
                            const uint32_t core = spot(x, y, 16, 16, 8, 0xFFFFFF, 255);
                            return core ? core : spot(x, y, 16, 16, 16, 0x6699FF, 160);
                          }));
  // a_exp02: sixteen 32 x 32 cells, left to right and down: a fireball that swells, reddens and
  // thins out.
  ok &= sample_write_file(folder + "a_exp02.SUR",
                          sheet("a_exp02", 128, [](int level, int x, int y) -> uint32_t {
                            if (level) return 0;
                            const int cell = (y / 32) * 4 + x / 32;
                            const int radius = 6 + cell * 10 / 15;
                            const uint32_t colour = cell < 6 ? 0xFFEE66 : cell < 11 ? 0xFF8822 : 0x995533;
                            return spot(x % 32, y % 32, 16, 16, radius, colour, 255 - cell * 12);
                          }));
  // ball1: four 32 x 32 quarters, a pale ball pulsing in size.
  ok &= sample_write_file(folder + "ball1.SUR", sheet("ball1", 64, [](int level, int x, int y) -> uint32_t {
                            if (level) return 0;
                            const int quarter = (y / 32) * 2 + x / 32;
                            return spot(x % 32, y % 32, 16, 16, 10 + quarter * 2, 0xFFFF99, 255);
                          }));
  return ok;
}
