// Filtered against nearest texturing on the 3-D device: a 640 x 480 floor of 300 perspective
// quads, Gouraud-modulated, wrapping a 64 x 64 texture, drawn with nearest and with bilinear
// filtering. Rates are in Mpixels/s; BM_SpansLinearVersusNearest times both in one loop and
// reports how fast the filtered spans run against the nearest ones.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <vector>

#include "platform/plat_device.h"

namespace {

constexpr int W = 640, H = 480, CELL = 32, TEX = 64;
constexpr double PIXELS = static_cast<double>(W) * H;

struct Floor {
  sPlatSurface *page = nullptr, *tex = nullptr;
  sPlatDevice *dev = nullptr;
  sPlatViewport *vp = nullptr;
  std::vector<sPlatTLVertex> fans;
  bool ok = false;

  Floor() {
    // Depth grows toward the top of the page; each cell spans two repeats of the texture.
    auto rhw = [](float y) { return 1.0f / (1.0f + 3.0f * (1.0f - y / static_cast<float>(H))); };
    for (int j = 0; j < H / CELL; ++j)
      for (int i = 0; i < W / CELL; ++i) {
        float x0 = static_cast<float>(i * CELL), x1 = x0 + CELL, y0 = static_cast<float>(j * CELL),
              y1 = y0 + CELL;
        const uint32_t c = 0xFF000000u | static_cast<uint32_t>(200 + i) << 16 | 0xE0C0u;
        for (const sPlatTLVertex &v :
             {sPlatTLVertex{x0, y0, 0.5f, rhw(y0), c, 0xFF000000u, 0, 0},
              sPlatTLVertex{x1, y0, 0.5f, rhw(y0), c, 0xFF000000u, 2 * rhw(y0), 0},
              sPlatTLVertex{x1, y1, 0.5f, rhw(y1), c, 0xFF000000u, 2 * rhw(y1), 2 * rhw(y1)},
              sPlatTLVertex{x0, y1, 0.5f, rhw(y1), c, 0xFF000000u, 0, 2 * rhw(y1)}})
          fans.push_back(v);
      }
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
      for (int x = 0; x < TEX; ++x) {
        const auto v = static_cast<uint16_t>(((x * 4) << 11) ^ ((y * 8) << 5) ^ ((x + y) & 31));
        std::memcpy(lk.pixels + y * lk.pitch + 2 * x, &v, 2);
      }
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
    plat_device_set_render_state(dev, PLAT_RS_TEXTURE_ADDRESS, PLAT_ADDRESS_WRAP);
    plat_device_set_render_state(dev, PLAT_RS_PERSPECTIVE, 1);
    plat_device_set_render_state(dev, PLAT_RS_SHADE_MODE, PLAT_SHADE_MODE_GOURAUD);
    plat_device_set_render_state(dev, PLAT_RS_CULL_MODE, PLAT_CULL_NONE);
    plat_device_set_render_state(dev, PLAT_RS_Z_ENABLE, 0);
    ok = plat_device_begin_scene(dev) == PLAT_OK;
  }
  ~Floor() {
    if (dev) plat_device_end_scene(dev);
    plat_viewport_release(vp);
    plat_device_release(dev);
    plat_display_close();
  }
  void filter(uint32_t f) {
    plat_device_set_render_state(dev, PLAT_RS_TEXTURE_MAG, f);
    plat_device_set_render_state(dev, PLAT_RS_TEXTURE_MIN, f);
  }
  void draw() {
    for (size_t i = 0; i < fans.size(); i += 4)
      plat_device_draw_primitive(dev, PLAT_PRIM_TRIANGLE_FAN, &fans[i], 4, 0);
  }
};

void spans(benchmark::State &state, uint32_t f) {
  Floor floor;
  if (!floor.ok) {
    state.SkipWithError("device set-up failed");
    return;
  }
  floor.filter(f);
  for (auto _ : state) floor.draw();
  state.counters["Mpixels/s"] =
      benchmark::Counter(PIXELS * static_cast<double>(state.iterations()) / 1e6, benchmark::Counter::kIsRate);
}

void BM_SpansNearest(benchmark::State &state) { spans(state, PLAT_FILTER_NEAREST); }
BENCHMARK(BM_SpansNearest)->Unit(benchmark::kMillisecond);

void BM_SpansLinear(benchmark::State &state) { spans(state, PLAT_FILTER_LINEAR); }
BENCHMARK(BM_SpansLinear)->Unit(benchmark::kMillisecond);

// Both in one loop (thread CPU time), so that the ratio compares the same machine state.
void BM_SpansLinearVersusNearest(benchmark::State &state) {
  Floor floor;
  if (!floor.ok) {
    state.SkipWithError("device set-up failed");
    return;
  }
  double nearest_s = 0, linear_s = 0;
  auto now = [] {
    timespec ts;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
  };
  for (auto _ : state) {
    floor.filter(PLAT_FILTER_NEAREST);
    double t0 = now();
    floor.draw();
    double t1 = now();
    floor.filter(PLAT_FILTER_LINEAR);
    floor.draw();
    double t2 = now();
    nearest_s += t1 - t0;
    linear_s += t2 - t1;
  }
  double n = static_cast<double>(state.iterations());
  state.counters["nearest_Mpixels/s"] = PIXELS * n / nearest_s / 1e6;
  state.counters["linear_Mpixels/s"] = PIXELS * n / linear_s / 1e6;
  state.counters["linear_vs_nearest"] = nearest_s / linear_s;
}
BENCHMARK(BM_SpansLinearVersusNearest)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
