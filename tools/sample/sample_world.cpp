#include <cmath>
#include <cstdio>

#include "tools/sample/sample.h"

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
  if (world.version >= 1 && world.version <= 4 && world.objects_word) {
    const int count = world.count >= 0 ? world.count : static_cast<int>(world.objects.size());
    out += "Objects " + std::to_string(count) + eol;
  }
  for (const sample_world_object &o : world.objects) {
    out += o.cls + " " + o.name + " ";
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
  w.comment = "england: a short circuit of four gates with some scenery";
  auto add = [&](std::string cls, std::string name, double x, double y, double z, int heading,
                 std::string params) {
    sample_world_object o;
    o.cls = std::move(cls);
    o.name = std::move(name);
    o.x = x, o.y = y, o.z = z;
    o.heading = heading;
    o.params = std::move(params);
    w.objects.push_back(o);
  };
  add("WayPoint", "wp1", 0, 0, 0, 90, ":next wp2 :lap :width 20");
  add("WayPoint", "wp2", 100, 0, 0, 0, ":next wp3 :width 24");
  add("WayPoint", "wp3", 100, 0, 100, 270, ":next wp4 :hairpin");
  add("WayPoint", "wp4", 0, 0, 100, 180, ":next wp1");
  add("Spin", "nil", 50.5, 0, 20.25, 45, ":elasticity 50 :friction 10");
  add("Bounce", "nil", 20, 0, 80, 0, ":elasticity 40");
  add("Smoker", "chimney1", -30, 5.5, 40, 0, ":white :billow");
  return w;
}

bool sample_write_worlds(const std::string &dir) {
  const std::string level = dir + "/levels/england";
  const std::string text = sample_world_text(sample_course_world());
  const sample_bytes bytes(text.begin(), text.end());
  bool ok = sample_write_file(level + "/engB.DAT", bytes);
  sample_ff_archive archive;
  archive.members = {{"ENGB.DAT", bytes}, {"ENGS.DAT", bytes}, {"ENGG.DAT", bytes}};
  ok &= sample_write_fastfile(level, archive);
  return ok;
}
