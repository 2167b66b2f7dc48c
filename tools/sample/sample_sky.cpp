// Backgrounds (.BGN): the sample course's panorama, ten panels of a colour gradient with a band of
// skyline ("sky1") near the horizon and clouds ("cloud1") above it on every other panel.
#include <cstdio>
#include <string>

#include "tools/sample/sample.h"

std::string sample_bgn_text(const std::vector<sample_bgn_panel> &panels) {
  std::string text = "# panel  texture A  texture B  rectangle A  rectangle B  colours TL TR BL BR\n";
  char line[256];
  for (const sample_bgn_panel &p : panels) {
    std::snprintf(line, sizeof line, "%d %s %s", p.index, p.a.c_str(), p.b.c_str());
    text += line;
    auto number = [&text](int v) {
      text += ' ';
      text += std::to_string(v);
    };
    for (int v : p.rect_a) number(v);
    for (int v : p.rect_b) number(v);
    for (const auto &c : p.colours)
      for (int v : c) number(v);
    text += '\n';
  }
  return text;
}

std::vector<sample_bgn_panel> sample_course_sky(bool evening) {
  // Colours at the ten panel boundaries, so that neighbouring panels meet without a seam.
  auto top = [evening](int j) {
    return evening ? std::array<int, 3>{60 + 6 * j, 30 + 2 * j, 90 - 3 * j}
                   : std::array<int, 3>{40 + 3 * j, 80 + 4 * j, 170 + 5 * j};
  };
  auto bottom = [evening](int j) {
    return evening ? std::array<int, 3>{230 - 4 * j, 140 + 3 * j, 90 + 2 * j}
                   : std::array<int, 3>{160 + 2 * j, 200 + 2 * j, 235 + 2 * j};
  };
  std::vector<sample_bgn_panel> panels;
  for (int i = 0; i < 10; i++) {
    sample_bgn_panel p;
    p.index = i;
    p.a = "sky1";
    p.b = i % 2 == 0 ? "cloud1" : (i == 3 ? "NIL" : "nil");
    // The sky maps a rectangle byte b to the texture coordinate b / 256 of the texture's width or
    // height, whatever its size in texels: 0..255 spans the whole picture.
    p.rect_a = {0, 0, 255, 255};
    p.rect_b = {0, 0, 255, 255};
    const int next = (i + 1) % 10;
    p.colours = {top(i), top(next), bottom(i), bottom(next)};
    panels.push_back(p);
  }
  return panels;
}

bool sample_write_backgrounds(const std::string &dir) {
  const std::string level = dir + "/levels/england";
  bool ok = sample_write_text(level + "/england.BGN", sample_bgn_text(sample_course_sky(false)));
  // The gold class races England in the evening.
  ok &= sample_write_text(level + "/englandg.BGN", sample_bgn_text(sample_course_sky(true)));
  return ok;
}
