// Filtered against nearest texturing on the 3-D device: a 640 x 480 floor of 300 perspective
// quads, Gouraud-modulated, wrapping a 64 x 64 texture, drawn with nearest and with bilinear
// filtering. Rates are in Mpixels/s; BM_SpansLinearVersusNearest times both in one loop and
// reports how fast the filtered spans run against the nearest ones. BM_ShortcutsSkyPanels and
// BM_ShortcutsOneTexelAPixel time pictures that take the rasteriser's shortcuts (flat 1/w, one
// texel to a pixel) with and without them in one loop and report the speed-up;
// BM_ShortcutsKeyedSkyPanels the sky panels as the game draws them (keyed, opaque texels under the
// translucent blend), BM_SkyGradient the untextured Gouraud fill the sky draws under them.
#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

#include "bench/bench_device.h"
#include "platform/plat_raster.h"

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

// Pictures that take the rasteriser's shortcuts, each drawn by the general path and with the
// shortcuts in one loop (thread CPU time): a sky of translucent panels whose 1/w is the same at
// every corner, magnified 2.5 times, and a screen of 32 x 32 rectangles drawn one texel to a pixel
// at a constant 1/w, as the HUD draws its pictures and glyphs. Both filtered.
struct Shortcuts {
  std::vector<sPlatTLVertex> fans;
  bench_device::Page page;

  explicit Shortcuts(bool sky)
      : page(texels().data(), {{PLAT_RS_TEXTURE_BLEND, PLAT_TBLEND_MODULATE},
                               {PLAT_RS_TEXTURE_ADDRESS, PLAT_ADDRESS_CLAMP},
                               {PLAT_RS_PERSPECTIVE, 1},
                               {PLAT_RS_SHADE_MODE, PLAT_SHADE_MODE_GOURAUD},
                               {PLAT_RS_TEXTURE_MAG, PLAT_FILTER_LINEAR},
                               {PLAT_RS_TEXTURE_MIN, PLAT_FILTER_LINEAR},
                               {PLAT_RS_ALPHA_BLEND_ENABLE, sky ? 1u : 0u},
                               {PLAT_RS_SRC_BLEND, PLAT_BLEND_SRC_ALPHA},
                               {PLAT_RS_DST_BLEND, PLAT_BLEND_INV_SRC_ALPHA}}) {
    const int cw = sky ? 160 : 32, ch = sky ? 160 : 32;
    const float rhw = sky ? 0.0002f : 0.5f;
    const float du = sky ? 1.0f : 0.5f;  // sky: the whole texture on 160 pixels; else 32 texels
    for (int y = 0; y < H; y += ch)
      for (int x = 0; x < W; x += cw) {
        const float x0 = static_cast<float>(x), x1 = x0 + static_cast<float>(cw), y0 = static_cast<float>(y),
                    y1 = y0 + static_cast<float>(ch);
        const uint32_t c = sky ? 0xC0FFFFFFu : 0xFFFFFFFFu;
        for (const sPlatTLVertex &v : {sPlatTLVertex{x0, y0, 0.5f, rhw, c, 0xFF000000u, 0, 0},
                                       sPlatTLVertex{x1, y0, 0.5f, rhw, c, 0xFF000000u, du, 0},
                                       sPlatTLVertex{x1, y1, 0.5f, rhw, c, 0xFF000000u, du, du},
                                       sPlatTLVertex{x0, y1, 0.5f, rhw, c, 0xFF000000u, 0, du}})
          fans.push_back(v);
      }
  }
  void draw() {
    for (size_t i = 0; i < fans.size(); i += 4)
      plat_device_draw_primitive(page.dev, PLAT_PRIM_TRIANGLE_FAN, &fans[i], 4, 0);
  }
};

void shortcuts(benchmark::State &state, bool sky, bool keyed = false) {
  Shortcuts pic(sky);
  if (!pic.page.ok) {
    state.SkipWithError("device set-up failed");
    return;
  }
  if (keyed) {
    // As the game's sky panels are drawn: opaque where not keyed (alpha 255), a quarter of the
    // texels (stripes two texels wide) keyed out, still under the translucent blend.
    const sPlatColourKey key = {0x0000, 0x3FFF};
    plat_surface_set_colour_key(pic.page.tex, &key);
    plat_device_set_render_state(pic.page.dev, PLAT_RS_COLOUR_KEY_ENABLE, 1);
    for (sPlatTLVertex &v : pic.fans) v.colour = 0xFFFFFFFFu;
  }
  double general_s = 0, fast_s = 0;
  auto now = [] {
    timespec ts;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
  };
  for (auto _ : state) {
    raster_fast_paths = 0;
    double t0 = now();
    pic.draw();
    double t1 = now();
    raster_fast_paths = 1;
    pic.draw();
    double t2 = now();
    general_s += t1 - t0;
    fast_s += t2 - t1;
  }
  state.counters["general_Mpixels/s"] = bench_device::mpixels(state, general_s);
  state.counters["shortcuts_Mpixels/s"] = bench_device::mpixels(state, fast_s);
  state.counters["speed-up"] = general_s / fast_s;
}
void BM_ShortcutsSkyPanels(benchmark::State &state) { shortcuts(state, true); }
BENCHMARK(BM_ShortcutsSkyPanels)->Unit(benchmark::kMillisecond);
void BM_ShortcutsKeyedSkyPanels(benchmark::State &state) { shortcuts(state, true, true); }
BENCHMARK(BM_ShortcutsKeyedSkyPanels)->Unit(benchmark::kMillisecond);
void BM_ShortcutsOneTexelAPixel(benchmark::State &state) { shortcuts(state, false); }
BENCHMARK(BM_ShortcutsOneTexelAPixel)->Unit(benchmark::kMillisecond);

// The sky's gradient: the page filled with Gouraud quads (a colour at the top edge, another at
// the bottom), untextured, opaque.
void BM_SkyGradient(benchmark::State &state) {
  Shortcuts pic(true);
  if (!pic.page.ok) {
    state.SkipWithError("device set-up failed");
    return;
  }
  plat_device_set_render_state(pic.page.dev, PLAT_RS_TEXTURE_HANDLE, 0);
  plat_device_set_render_state(pic.page.dev, PLAT_RS_ALPHA_BLEND_ENABLE, 0);
  for (size_t i = 0; i < pic.fans.size(); ++i) pic.fans[i].colour = i % 4 < 2 ? 0xFF3060C0u : 0xFF90B0F0u;
  for (auto _ : state) pic.draw();
  bench_device::rate(state);
}
BENCHMARK(BM_SkyGradient)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
