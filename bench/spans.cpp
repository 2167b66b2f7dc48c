// Filtered against nearest texturing on the 3-D device: a 640 x 480 floor of 300 perspective
// quads, Gouraud-modulated, wrapping a 64 x 64 texture, drawn with nearest and with bilinear
// filtering. Rates are in Mpixels/s; BM_SpansLinearVersusNearest times both in one loop and
// reports how fast the filtered spans run against the nearest ones.
#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

#include "bench/bench_device.h"

namespace {

using bench_device::H, bench_device::PIXELS, bench_device::TEX, bench_device::W;
constexpr int CELL = 32;

// The texture: 5-6-5 values with a red ramp across, a green one down and a fine blue pattern.
std::vector<uint16_t> texels() {
  std::vector<uint16_t> t;
  for (int y = 0; y < TEX; ++y)
    for (int x = 0; x < TEX; ++x)
      t.push_back(static_cast<uint16_t>(((x * 4) << 11) ^ ((y * 8) << 5) ^ ((x + y) & 31)));
  return t;
}

struct Floor {
  std::vector<sPlatTLVertex> fans;
  bench_device::Page page{texels().data(),
                          {{PLAT_RS_TEXTURE_BLEND, PLAT_TBLEND_MODULATE},
                           {PLAT_RS_TEXTURE_ADDRESS, PLAT_ADDRESS_WRAP},
                           {PLAT_RS_PERSPECTIVE, 1},
                           {PLAT_RS_SHADE_MODE, PLAT_SHADE_MODE_GOURAUD}}};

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
  }
  void filter(uint32_t f) {
    plat_device_set_render_state(page.dev, PLAT_RS_TEXTURE_MAG, f);
    plat_device_set_render_state(page.dev, PLAT_RS_TEXTURE_MIN, f);
  }
  void draw() {
    for (size_t i = 0; i < fans.size(); i += 4)
      plat_device_draw_primitive(page.dev, PLAT_PRIM_TRIANGLE_FAN, &fans[i], 4, 0);
  }
};

void spans(benchmark::State &state, uint32_t f) {
  Floor floor;
  if (!floor.page.ok) {
    state.SkipWithError("device set-up failed");
    return;
  }
  floor.filter(f);
  for (auto _ : state) floor.draw();
  bench_device::rate(state);
}

void BM_SpansNearest(benchmark::State &state) { spans(state, PLAT_FILTER_NEAREST); }
BENCHMARK(BM_SpansNearest)->Unit(benchmark::kMillisecond);

void BM_SpansLinear(benchmark::State &state) { spans(state, PLAT_FILTER_LINEAR); }
BENCHMARK(BM_SpansLinear)->Unit(benchmark::kMillisecond);

// Both in one loop (thread CPU time), so that the ratio compares the same machine state.
void BM_SpansLinearVersusNearest(benchmark::State &state) {
  Floor floor;
  if (!floor.page.ok) {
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
  state.counters["nearest_Mpixels/s"] = bench_device::mpixels(state, nearest_s);
  state.counters["linear_Mpixels/s"] = bench_device::mpixels(state, linear_s);
  state.counters["linear_vs_nearest"] = nearest_s / linear_s;
}
BENCHMARK(BM_SpansLinearVersusNearest)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
