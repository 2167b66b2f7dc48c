// Fill rate of the 3-D device's rasteriser against SDL2's software renderer: the same 600
// textured, Gouraud-shaded triangles covering a 640 x 480 page (a floor receding into the
// distance, one texture per cell), drawn perspective-correct by our device and affine by SDL.
// Rates are in Mpixels/s; BM_RasterVersusSdl times both in the same loop and reports the ratio
// (SDL's time / ours). Its vertices carry colours, which sends SDL down its slowest path;
// BM_RasterVersusSdlUnmodulated draws the same triangles with white vertices, where SDL copies
// texels unmodulated on its fast path (our device does the same work either way).
#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

#include "bench/bench_device.h"
#include "platform/plat_sdl_reference.h"

namespace {

using bench_device::H, bench_device::PIXELS, bench_device::TEX, bench_device::W;
constexpr int CELL = 32;

struct Scene {
  std::vector<uint16_t> texels;
  std::vector<sPlatTLVertex> fans;   // 4 vertices per cell
  std::vector<sPlatRefVertex> tris;  // 6 vertices per cell

  explicit Scene(bool white) {
    for (int y = 0; y < TEX; ++y)
      for (int x = 0; x < TEX; ++x)
        texels.push_back(static_cast<uint16_t>(((x * 4) << 11) ^ ((y * 8) << 5) ^ ((x + y) & 31)));
    // Depth grows toward the top of the page, as on a floor seen from a car.
    auto rhw = [](float y) { return 1.0f / (1.0f + 3.0f * (1.0f - y / static_cast<float>(H))); };
    auto colour = [white](int i, int j) {
      if (white) return 0xFFFFFFFFu;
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

const Scene &scene(bool white = false) {
  static const Scene coloured(false), plain(true);
  return white ? plain : coloured;
}

// Our device on an off-screen 5-6-5 page with the scene's texture selected.
struct Ours {
  bool white = false;
  bench_device::Page page{scene().texels.data(),
                          {{PLAT_RS_TEXTURE_BLEND, PLAT_TBLEND_MODULATE},
                           {PLAT_RS_TEXTURE_ADDRESS, PLAT_ADDRESS_CLAMP},
                           {PLAT_RS_PERSPECTIVE, 1},
                           {PLAT_RS_SHADE_MODE, PLAT_SHADE_MODE_GOURAUD}}};

  void draw() {
    const std::vector<sPlatTLVertex> &f = scene(white).fans;
    for (size_t i = 0; i < f.size(); i += 4)
      plat_device_draw_primitive(page.dev, PLAT_PRIM_TRIANGLE_FAN, &f[i], 4, 0);
  }
};

struct Sdl {
  bool white = false;
  sPlatSdlReference *ref;
  Sdl() : ref(plat_sdl_reference_create(W, H, scene().texels.data(), TEX, TEX)) {}
  ~Sdl() { plat_sdl_reference_release(ref); }
  void draw() {
    const std::vector<sPlatRefVertex> &t = scene(white).tris;
    plat_sdl_reference_draw(ref, t.data(), static_cast<int>(t.size()));
  }
};

void BM_RasterOurs(benchmark::State &state) {
  Ours ours;
  if (!ours.page.ok) {
    state.SkipWithError("device set-up failed");
    return;
  }
  for (auto _ : state) ours.draw();
  bench_device::rate(state);
}
BENCHMARK(BM_RasterOurs)->Unit(benchmark::kMillisecond);

void BM_RasterSdlSoftware(benchmark::State &state) {
  Sdl sdl;
  if (!sdl.ref) {
    state.SkipWithError("SDL software renderer unavailable");
    return;
  }
  for (auto _ : state) sdl.draw();
  bench_device::rate(state);
}
BENCHMARK(BM_RasterSdlSoftware)->Unit(benchmark::kMillisecond);

// Both in one loop, so that the ratio compares the same machine state; white: every vertex white.
void versus_sdl(benchmark::State &state, bool white) {
  Ours ours;
  Sdl sdl;
  ours.white = sdl.white = white;
  if (!ours.page.ok || !sdl.ref) {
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
  state.counters["ours_Mpixels/s"] = bench_device::mpixels(state, ours_s);
  state.counters["sdl_Mpixels/s"] = bench_device::mpixels(state, sdl_s);
  state.counters["ratio"] = sdl_s / ours_s;
}
void BM_RasterVersusSdl(benchmark::State &state) { versus_sdl(state, false); }
BENCHMARK(BM_RasterVersusSdl)->Unit(benchmark::kMillisecond);
void BM_RasterVersusSdlUnmodulated(benchmark::State &state) { versus_sdl(state, true); }
BENCHMARK(BM_RasterVersusSdlUnmodulated)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
