// Fill rate of the 3-D device's rasteriser against SDL2's software renderer: the same 600
// textured, Gouraud-shaded triangles covering a 640 x 480 page (a floor receding into the
// distance, one texture per cell), drawn perspective-correct by our device and affine by SDL.
// Rates are in Mpixels/s; BM_RasterVersusSdl times both in the same loop and reports the ratio.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <vector>

#include "platform/plat_device.h"
#include "platform/plat_sdl_reference.h"

namespace {

constexpr int W = 640, H = 480, CELL = 32, TEX = 64;
constexpr double PIXELS = static_cast<double>(W) * H;

struct Scene {
  std::vector<uint16_t> texels;
  std::vector<sPlatTLVertex> fans;   // 4 vertices per cell
  std::vector<sPlatRefVertex> tris;  // 6 vertices per cell

  Scene() {
    for (int y = 0; y < TEX; ++y)
      for (int x = 0; x < TEX; ++x)
        texels.push_back(static_cast<uint16_t>(((x * 4) << 11) ^ ((y * 8) << 5) ^ ((x + y) & 31)));
    // Depth grows toward the top of the page, as on a floor seen from a car.
    auto rhw = [](float y) { return 1.0f / (1.0f + 3.0f * (1.0f - y / static_cast<float>(H))); };
    auto colour = [](int i, int j) {
      return 0xFF000000u | (static_cast<uint32_t>(128 + 6 * i) << 16) |
             (static_cast<uint32_t>(255 - 8 * j) << 8) | static_cast<uint32_t>(160 + 4 * ((i + j) % 16));
    };
    for (int j = 0; j < H / CELL; ++j)
      for (int i = 0; i < W / CELL; ++i) {
        float x0 = static_cast<float>(i * CELL), x1 = x0 + CELL, y0 = static_cast<float>(j * CELL),
              y1 = y0 + CELL;
        sPlatTLVertex a = {x0, y0, 0.5f, rhw(y0), colour(i, j), 0xFF000000u, 0, 0};
        sPlatTLVertex b = {x1, y0, 0.5f, rhw(y0), colour(i + 1, j), 0xFF000000u, 1, 0};
        sPlatTLVertex c = {x1, y1, 0.5f, rhw(y1), colour(i + 1, j + 1), 0xFF000000u, 1, 1};
        sPlatTLVertex d = {x0, y1, 0.5f, rhw(y1), colour(i, j + 1), 0xFF000000u, 0, 1};
        for (const sPlatTLVertex &v : {a, b, c, d}) fans.push_back(v);
        for (const sPlatTLVertex &v : {a, b, c, a, c, d}) tris.push_back({v.x, v.y, v.colour, v.u, v.v});
      }
  }
};

const Scene &scene() {
  static const Scene s;
  return s;
}

// Our device on an off-screen 5-6-5 page with the scene's texture selected.
struct Ours {
  sPlatSurface *page = nullptr, *tex = nullptr;
  sPlatDevice *dev = nullptr;
  sPlatViewport *vp = nullptr;
  bool ok = false;

  Ours() {
    if (plat_display_open(nullptr) != PLAT_OK) return;
    sPlatSurfaceDesc d = {};
    d.caps = PLAT_SURF_OFFSCREEN | PLAT_SURF_3D_DEVICE | PLAT_SURF_SYSTEM_MEMORY;
    d.width = W;
    d.height = H;
    if (plat_surface_create(&d, &page) != PLAT_OK) return;
    sPlatSurfaceDesc t = {};
    t.caps = PLAT_SURF_TEXTURE | PLAT_SURF_SYSTEM_MEMORY;
    t.width = t.height = TEX;
    if (plat_surface_create(&t, &tex) != PLAT_OK) return;
    sPlatLock lk;
    if (plat_surface_lock(tex, nullptr, PLAT_LOCK_WRITE_ONLY, &lk) != PLAT_OK) return;
    for (int y = 0; y < TEX; ++y)
      std::memcpy(lk.pixels + y * lk.pitch, &scene().texels[static_cast<size_t>(y * TEX)], TEX * 2);
    plat_surface_unlock(tex, lk.pixels);
    if (plat_device_create(plat_device_id, page, &dev) != PLAT_OK) return;
    plat_viewport_create(dev, &vp);
    plat_device_add_viewport(dev, vp);
    sPlatViewportDesc vd = {0, 0, W, H, -1, 1, 2, 2, 0, 1};
    plat_viewport_set(vp, &vd);
    plat_device_set_current_viewport(dev, vp);
    uint32_t handle = 0;
    plat_texture_get_handle(dev, tex, &handle);
    plat_device_set_render_state(dev, PLAT_RS_TEXTURE_HANDLE, handle);
    plat_device_set_render_state(dev, PLAT_RS_TEXTURE_BLEND, PLAT_TBLEND_MODULATE);
    plat_device_set_render_state(dev, PLAT_RS_TEXTURE_ADDRESS, PLAT_ADDRESS_CLAMP);
    plat_device_set_render_state(dev, PLAT_RS_PERSPECTIVE, 1);
    plat_device_set_render_state(dev, PLAT_RS_SHADE_MODE, PLAT_SHADE_MODE_GOURAUD);
    plat_device_set_render_state(dev, PLAT_RS_CULL_MODE, PLAT_CULL_NONE);
    plat_device_set_render_state(dev, PLAT_RS_Z_ENABLE, 0);
    ok = plat_device_begin_scene(dev) == PLAT_OK;
  }
  ~Ours() {
    if (dev) plat_device_end_scene(dev);
    plat_viewport_release(vp);
    plat_device_release(dev);
    plat_display_close();
  }
  void draw() {
    const std::vector<sPlatTLVertex> &f = scene().fans;
    for (size_t i = 0; i < f.size(); i += 4)
      plat_device_draw_primitive(dev, PLAT_PRIM_TRIANGLE_FAN, &f[i], 4, 0);
  }
};

struct Sdl {
  sPlatSdlReference *ref;
  Sdl() : ref(plat_sdl_reference_create(W, H, scene().texels.data(), TEX, TEX)) {}
  ~Sdl() { plat_sdl_reference_release(ref); }
  void draw() { plat_sdl_reference_draw(ref, scene().tris.data(), static_cast<int>(scene().tris.size())); }
};

void BM_RasterOurs(benchmark::State &state) {
  Ours ours;
  if (!ours.ok) {
    state.SkipWithError("device set-up failed");
    return;
  }
  for (auto _ : state) ours.draw();
  state.counters["Mpixels/s"] =
      benchmark::Counter(PIXELS * static_cast<double>(state.iterations()) / 1e6, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_RasterOurs)->Unit(benchmark::kMillisecond);

void BM_RasterSdlSoftware(benchmark::State &state) {
  Sdl sdl;
  if (!sdl.ref) {
    state.SkipWithError("SDL software renderer unavailable");
    return;
  }
  for (auto _ : state) sdl.draw();
  state.counters["Mpixels/s"] =
      benchmark::Counter(PIXELS * static_cast<double>(state.iterations()) / 1e6, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_RasterSdlSoftware)->Unit(benchmark::kMillisecond);

// Both in one loop, so that the ratio compares the same machine state.
void BM_RasterVersusSdl(benchmark::State &state) {
  Ours ours;
  Sdl sdl;
  if (!ours.ok || !sdl.ref) {
    state.SkipWithError("set-up failed");
    return;
  }
  using clock = std::chrono::steady_clock;
  double ours_s = 0, sdl_s = 0;
  for (auto _ : state) {
    auto t0 = clock::now();
    ours.draw();
    auto t1 = clock::now();
    sdl.draw();
    auto t2 = clock::now();
    ours_s += std::chrono::duration<double>(t1 - t0).count();
    sdl_s += std::chrono::duration<double>(t2 - t1).count();
  }
  double n = static_cast<double>(state.iterations());
  state.counters["ours_Mpixels/s"] = PIXELS * n / ours_s / 1e6;
  state.counters["sdl_Mpixels/s"] = PIXELS * n / sdl_s / 1e6;
  state.counters["ratio"] = sdl_s / ours_s;
}
BENCHMARK(BM_RasterVersusSdl)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
