/*
 * Builds the sample England course as an in-memory world, renders it as text and writes that text
 * to disk. sample_course_world fills the object list with waypoints from the gate table, corner
 * cameras, a few props and the shared scenery and weapon objects. sample_world_text turns any
 * world into lines: an optional comment, the version line, an optional object count, then one line
 * per object and an optional "Paths" line. sample_write_worlds chains the two and stores the same
 * bytes as a loose file and as three fastfile members.
 */
#include <cmath>
#include <cstdio>

#include "tools/sample/sample.h"

// The result is cut short if the formatted text would exceed the 127 characters the buffer can
// hold.
static std::string format(const char *fmt, double a, double b, double c) {
  char text[128];
  std::snprintf(text, sizeof text, fmt, a, b, c);
  return text;
}

std::string sample_world_text(const sample_world &world) {
  const char *eol = world.crlf ? "\r\n" : "\n";
  std::string out;
  if (!world.comment.empty()) out += "# " + world.comment + eol;
  out += "VUVED " + std::to_string(world.version) + eol;
  // The count line is written only for versions 1 to 4 with objects_word set; a negative count
  // falls back to the list size, so count -1 with 16 objects gives "Objects 16".
  if (world.version >= 1 && world.version <= 4 && world.objects_word) {
    const int count = world.count >= 0 ? world.count : static_cast<int>(world.objects.size());
    out += "Objects " + std::to_string(count) + eol;
  }
  for (const sample_world_object &o : world.objects) {
    out += o.cls + " " + o.name + " ";
    // Only version 5 keeps fractions, at two decimals; other versions round each coordinate to the
    // nearest integer, halves away from zero, so 12.5 becomes 13.
    if (world.version == 5) {
      out += format("%0.2f %0.2f %0.2f ", o.x, o.y, o.z);
    } else {
      out += std::to_string(std::lround(o.x)) + " " + std::to_string(std::lround(o.y)) + " " +
             std::to_string(std::lround(o.z)) + " ";
    }
    out += std::to_string(o.pitch) + " " + std::to_string(o.heading) + " " + std::to_string(o.roll) + " ";
    out += o.shape + " ( " + o.params + " )" + eol;
  }
  if (world.paths) out += std::string("Paths") + eol;
  return out;
}

sample_world sample_course_world() {
  sample_world w;
  w.version = 5;
  w.comment = "england: a circuit of sixteen gates round the square, with some scenery";
  auto add = [&](std::string cls, std::string name, double x, double y, double z, int heading,
                 std::string params) {
    sample_world_object o;
    o.cls = std::move(cls);
    o.name = std::move(name);
    // x and z are rounded to hundredths to match the two decimals version 5 writes; y is kept as
    // given.
    o.x = std::round(x * 100) / 100, o.y = y, o.z = std::round(z * 100) / 100;
    o.heading = heading;
    o.params = std::move(params);
    w.objects.push_back(o);
  };
  // The waypoints: the lap gate first (its lap weather: rain on lap 2, a storm on lap 3).
  const std::vector<sample_course_gate> gates = sample_england_gates();
  for (size_t i = 0; i < gates.size(); i++) {
    // The gates form a loop: with 16 gates, wp15 gets ":next wp" plus (15 + 1) % 16, which is wp0.
    std::string params = ":next wp" + std::to_string((i + 1) % gates.size());
    if (i == 0) params += " :lap :weather_2 rain medium :weather_3 rain_and_lightning heavy";
    params += " :width " + std::to_string(gates[i].width);
    params += sample_waypoint_tank_keys(gates, i);
    add("WayPoint", "wp" + std::to_string(i), gates[i].x, 0, gates[i].z, gates[i].heading, params);
  }
  // Television cameras at the four corners, each covering its corner of the course.
  const double range = sample_plan(56) + 6;
  // Every pairing of the two x values with the two z values gives four cameras.
  for (double x : {-6.0, 106.0})
    for (double z : {-6.0, 106.0})
      add("Trackcam", "nil", sample_plan(x), 8, sample_plan(z), 0,
          ":pan_cam :range " + std::to_string(static_cast<int>(range)));
  add("Spin", "nil", sample_plan(50.5), 0, sample_plan(20.25), 45, ":elasticity 50 :friction 10");
  add("Bounce", "nil", sample_plan(20), 0, sample_plan(80), 0, ":elasticity 40");
  add("Smoker", "chimney1", sample_plan(-30), 5.5, sample_plan(40), 0, ":white :billow");
  sample_england_objects(w);
  sample_weapon_objects("england", w);
  return w;
}

bool sample_write_worlds(const std::string &dir) {
  const std::string level = dir + "/levels/england";
  const std::string text = sample_world_text(sample_course_world());
  const sample_bytes bytes(text.begin(), text.end());
  bool ok = sample_write_file(level + "/engB.DAT", bytes);
  sample_ff_archive archive;
  archive.members = {{"ENGB.DAT", bytes}, {"ENGS.DAT", bytes}, {"ENGG.DAT", bytes}};
  // With &= the fastfile is written even when the loose file failed, and ok stays true only if
  // both writes succeed.
  ok &= sample_write_fastfile(level, archive);
  return ok;
}
