// The network game's course files: start positions ("xxxnet.dat") for every course offered for a
// network race (eight on the grid behind the lap gate) and for the arena bm1 (eight round its
// walls, facing the middle), and the network race's pick-ups ("xxxpc" + b, s or g + ".dat").
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "tools/sample/sample.h"

namespace {

struct Start {
  double x, z;
  int heading;
};

int heading_of(double dx, double dz) {
  double h = std::atan2(-dx, dz) * 180.0 / M_PI;
  if (h < 0) h += 360;
  return static_cast<int>(std::lround(h)) % 360;
}

// Eight starts in four rows of two behind a gate, facing its heading.
std::vector<Start> grid_behind(double x, double z, int heading) {
  const double h = heading * M_PI / 180.0;
  const double fx = -std::sin(h), fz = std::cos(h), sx = -fz, sz = fx;
  std::vector<Start> out;
  for (double back : {12.0, 22.0, 32.0, 42.0})
    for (double side : {5.0, -5.0})
      out.push_back({x - fx * back + sx * side, z - fz * back + sz * side, heading});
  return out;
}

// The lap gate of a generated course: the last gate of the closing side before the first corner.
std::vector<Start> circuit_grid(const sample_circuit &c) {
  const auto &a = c.centre.back(), &b = c.centre.front();
  const double dx = b[0] - a[0], dz = b[1] - a[1];
  const int pieces = std::max(2, static_cast<int>(std::ceil(std::hypot(dx, dz) / 140.0)));
  const double k = static_cast<double>(pieces - 1) / pieces;
  return grid_behind(a[0] + dx * k, a[1] + dz * k, heading_of(dx, dz));
}

std::string start_file(const std::string &key, const std::vector<Start> &starts, const std::string &comment) {
  std::string text = "# " + comment + "\n";
  char line[128];
  for (const Start &s : starts) {
    std::snprintf(line, sizeof line, "%s %.2f 0.00 %.2f 0 %d 0\n", key.c_str(), s.x, s.z, s.heading);
    text += line;
  }
  return text;
}

// Pick-ups of a network race by class: the silver class adds electro mines, the gold class warps.
std::vector<std::string> pickup_kinds(char cls) {
  std::vector<std::string> k = {":turbo", ":shield", ":homer", ":mine", ":normal", ":conc"};
  if (cls == 's') k[3] = ":electro_mine";
  if (cls == 'g') k[5] = ":warper";
  return k;
}

sample_world pickups(const std::vector<std::array<double, 2>> &places, char cls) {
  sample_world w;
  w.comment = std::string("network race pick-ups, class ") + cls;
  const std::vector<std::string> kinds = pickup_kinds(cls);
  for (size_t i = 0; i < places.size(); i++) {
    sample_world_object o;
    o.cls = "Powerup";
    o.x = std::round(places[i][0] * 100) / 100;
    o.z = std::round(places[i][1] * 100) / 100;
    o.params = kinds[i % kinds.size()];
    w.objects.push_back(o);
  }
  return w;
}

// Halfway along each side of a course's centre line.
std::vector<std::array<double, 2>> side_middles(const sample_circuit &c) {
  std::vector<std::array<double, 2>> out;
  for (size_t i = 0; i < c.centre.size(); i++) {
    const auto &a = c.centre[i], &b = c.centre[(i + 1) % c.centre.size()];
    out.push_back({(a[0] + b[0]) / 2, (a[1] + b[1]) / 2});
  }
  return out;
}

bool write_race_course(const std::string &dir, const sample_circuit &c, const std::vector<Start> &grid,
                       const std::vector<std::array<double, 2>> &places) {
  const std::string level = dir + "/levels/" + c.name + "/";
  bool ok = sample_write_text(level + c.abc + "net.dat",
                              start_file("race_start_pos", grid, c.name + ": the network race's start grid"));
  for (char cls : {'b', 's', 'g'})
    ok &= sample_write_text(level + c.abc + "pc" + cls + ".dat", sample_world_text(pickups(places, cls)));
  return ok;
}

}  // namespace

bool sample_write_net_courses(const std::string &dir) {
  bool ok = true;
  // england: the grid behind its lap gate; pick-ups on the gates between the corners.
  const std::vector<sample_course_gate> gates = sample_england_gates();
  const sample_course_gate &lap = gates.front();
  std::vector<std::array<double, 2>> places;
  for (size_t i = 2; i + 1 < gates.size(); i += 2) places.push_back({gates[i].x, gates[i].z});
  ok &= write_race_course(dir, sample_england(), grid_behind(lap.x, lap.z, lap.heading), places);
  for (const sample_circuit &c : {sample_mexico(), sample_swamp()})
    ok &= write_race_course(dir, c, circuit_grid(c), side_middles(c));
  // bm1 (100 units square): round the walls, each facing the middle; a network race there uses
  // the same places.
  std::vector<Start> arena;
  for (const auto &p : std::vector<std::array<double, 2>>{
           {10, 10}, {90, 90}, {10, 90}, {90, 10}, {50, 8}, {50, 92}, {8, 50}, {92, 50}})
    arena.push_back({p[0], p[1], heading_of(50 - p[0], 50 - p[1])});  // the arena is not stretched
  std::string text = start_file("battle_start_pos", arena, "bm1: the network battle's starts");
  text += start_file("race_start_pos", arena, "bm1: a network race on the arena");
  ok &= sample_write_text(dir + "/levels/bm1/bm1net.dat", text);
  return ok;
}
