// render_course: loads a course of the installation (england unless --course names another) with
// the game's loaders, renders it through the Direct3D driver (or, with --software, the software
// driver) into the game window and writes what the window shows as a picture (PPM, or PNG when
// the name ends in ".png"). The camera stands on england's south straight unless --camera places
// it: x, y, z in units, heading and pitch (down) in degrees. Run it under a real video driver
// (Xvfb) to see the course in a window.
//   render_course [--software] [--course name] [--camera x y z heading pitch]
//                 <install folder> <picture> [frames [second picture]]
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/base/fatal.h"
#include "core/shell/app.h"
#include "graphics/drv.h"
#include "graphics/gfx.h"
#include "graphics/render.h"
#include "tools/course_view.h"

namespace {

constexpr int WIDTH = 640, HEIGHT = 480;

// The window's picture: the front page's client area, read through the driver while it draws to
// the front, as 8-bit red, green, blue.
std::vector<uint8_t> read_window() {
  std::vector<uint8_t> rgb(static_cast<size_t>(WIDTH) * HEIGHT * 3);
  drv_draw_to_front(1);
  sLockDesc d{};
  d.flags = LOCK_WHOLE_LEVEL | LOCK_READ_ONLY;
  if (gfx_surface_lock(gfx_screen_surface, &d)) {
    std::vector<sColour> row(WIDTH);
    for (int y = 0; y < HEIGHT && y < d.height; y++) {
      d.read_colours(&d, 0, y, d.width < WIDTH ? d.width : WIDTH, row.data());
      for (int x = 0; x < WIDTH && x < d.width; x++) {
        uint8_t *p = &rgb[(static_cast<size_t>(y) * WIDTH + x) * 3];
        p[0] = row[x].red;
        p[1] = row[x].green;
        p[2] = row[x].blue;
      }
    }
    gfx_surface_unlock(&d);
  }
  drv_draw_to_front(0);
  return rgb;
}

uint32_t crc32(const uint8_t *p, size_t n, uint32_t crc = 0) {
  crc = ~crc;
  for (size_t i = 0; i < n; i++) {
    crc ^= p[i];
    for (int k = 0; k < 8; k++) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
  }
  return ~crc;
}

void put32(std::vector<uint8_t> &out, uint32_t v) {
  for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<uint8_t>(v >> s));
}

void chunk(std::vector<uint8_t> &out, const char *type, const std::vector<uint8_t> &data) {
  put32(out, static_cast<uint32_t>(data.size()));
  size_t start = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), data.begin(), data.end());
  put32(out, crc32(&out[start], out.size() - start));
}

// A PNG with stored (uncompressed) deflate blocks: no library needed.
bool write_png(const char *name, const std::vector<uint8_t> &rgb) {
  std::vector<uint8_t> raw;
  for (int y = 0; y < HEIGHT; y++) {
    raw.push_back(0);
    raw.insert(raw.end(), rgb.begin() + static_cast<long>(y) * WIDTH * 3,
               rgb.begin() + static_cast<long>(y + 1) * WIDTH * 3);
  }
  std::vector<uint8_t> z = {0x78, 0x01};
  for (size_t pos = 0; pos < raw.size();) {
    size_t n = raw.size() - pos < 65535 ? raw.size() - pos : 65535;
    z.push_back(pos + n == raw.size() ? 1 : 0);
    z.push_back(static_cast<uint8_t>(n));
    z.push_back(static_cast<uint8_t>(n >> 8));
    z.push_back(static_cast<uint8_t>(~n));
    z.push_back(static_cast<uint8_t>(~n >> 8));
    z.insert(z.end(), raw.begin() + static_cast<long>(pos), raw.begin() + static_cast<long>(pos + n));
    pos += n;
  }
  uint32_t a = 1, b = 0;
  for (uint8_t c : raw) a = (a + c) % 65521, b = (b + a) % 65521;
  put32(z, b << 16 | a);
  std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::vector<uint8_t> header;
  put32(header, WIDTH);
  put32(header, HEIGHT);
  header.insert(header.end(), {8, 2, 0, 0, 0});
  chunk(png, "IHDR", header);
  chunk(png, "IDAT", z);
  chunk(png, "IEND", {});
  FILE *f = std::fopen(name, "wb");
  if (!f) return false;
  bool ok = std::fwrite(png.data(), 1, png.size(), f) == png.size();
  return std::fclose(f) == 0 && ok;
}

bool write_ppm(const char *name, const std::vector<uint8_t> &rgb) {
  FILE *f = std::fopen(name, "wb");
  if (!f) return false;
  std::fprintf(f, "P6\n%d %d\n255\n", WIDTH, HEIGHT);
  bool ok = std::fwrite(rgb.data(), 1, rgb.size(), f) == rgb.size();
  return std::fclose(f) == 0 && ok;
}

}  // namespace

int main(int argc, char **argv) {
  bool software = false;
  std::string course = "england";
  sAngles angles = COURSE_VIEW_ANGLES;
  sVector camera = COURSE_VIEW_CAMERA;
  for (;;) {
    if (argc > 1 && std::strcmp(argv[1], "--software") == 0) {
      software = true;
      argc--, argv++;
    } else if (argc > 2 && std::strcmp(argv[1], "--course") == 0) {
      course = argv[2];
      argc -= 2, argv += 2;
    } else if (argc > 6 && std::strcmp(argv[1], "--camera") == 0) {
      const double unit = 1024, turn = 65536.0 / 360;
      camera = {static_cast<int32_t>(std::atof(argv[2]) * unit),
                static_cast<int32_t>(std::atof(argv[3]) * unit),
                static_cast<int32_t>(std::atof(argv[4]) * unit)};
      angles = {static_cast<int32_t>(std::atof(argv[6]) * turn) & 0xFFFF,
                static_cast<int32_t>(std::atof(argv[5]) * turn) & 0xFFFF, 0};
      argc -= 6, argv += 6;
    } else {
      break;
    }
  }
  if (argc < 3 || course.empty() || course.size() > 16) {
    std::fprintf(stderr,
                 "usage: render_course [--software] [--course name] [--camera x y z heading pitch]\n"
                 "                     <install folder> <picture.ppm|picture.png> [frames]\n");
    return 2;
  }
  const int frames = argc > 3 ? std::atoi(argv[3]) : 3;

  const sScreenConfig screen =
      software ? sScreenConfig{GFX_SCREEN_SOFTWARE, WIDTH, HEIGHT, 16, 0, 0, 0, 0, {}}
               : sScreenConfig{GFX_SCREEN_D3D, WIDTH, HEIGHT, 16, GFX_CFG_HARDWARE, 0, 0, 0, {}};
  if (!course_view_open_window(screen)) fatal_error("No video driver");

  sScreenConfig config = app_screen_config;
  if (software) {
    if (!gfx_setup(&config)) fatal_error("The software driver did not start");
  } else if (!gfx_setup(&config) || !(config.flags & GFX_CFG_HARDWARE)) {
    fatal_error("No Direct3D device");
  }
  course_view_projection();
  // The filters the game sets as it loads a course: bilinear, mip-mapped when minified.
  gfx_set_shading(FILTER_LINEAR, FILTER_MIP_LINEAR);
  const std::string missing = course_view_load(argv[1], course, camera, angles);
  if (!missing.empty()) fatal_error("%s", missing.c_str());

  for (int i = 0; i < frames; i++) {
    render_frame();
    gfx_end_frame();
    app_pump_messages();
  }
  std::vector<uint8_t> rgb = read_window();
  bool ok = true;
  for (int i = 2; i < argc; i += 2) {
    const size_t n = std::strlen(argv[i]);
    if (!(n > 4 && std::strcmp(argv[i] + n - 4, ".png") == 0 ? write_png(argv[i], rgb)
                                                             : write_ppm(argv[i], rgb))) {
      std::fprintf(stderr, "render_course: cannot write %s\n", argv[i]);
      ok = false;
    }
  }
  app_tidyup();
  return ok ? 0 : 1;
}
