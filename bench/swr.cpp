// Fill rate of the software rasteriser: opaque, affine, textured triangles covering a 640 x 480
// page through swr_draw_polygon_565, beside a plain hand-written affine span loop in 16.16 fixed
// point (the same triangles, spans and texture) and beside the platform 3-D device drawing the
// same triangles (nearest, decal, opaque, affine). BM_SwrVersus times all three in one loop and
// reports the ratios; BM_SwrPerspective565 gives the perspective path's rate.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "bench/bench_device.h"
#include "graphics/gfx.h"
#include "raster/swr_raster.h"

namespace {

using bench_device::H, bench_device::PIXELS, bench_device::TEX, bench_device::W;
// Sixteen columns by twelve rows of 40-pixel cells cover the 640 x 480 page, 384 triangles in all.
// TEX_SHIFT is the row shift of a texel index, so the hand loop and swr_tex_v_shift both take rows
// of 1 << 6 = 64 texels.
constexpr int CELL = 40, TEX_SHIFT = 6;

// One triangle corner: whole-pixel position, texel coordinates where TEX spans the texture once,
// and a depth that only the perspective vertex set uses.
struct Corner {
  int x, y;    // pixels
  int tu, tv;  // texels
  int z;
};

struct Scene {
  std::vector<uint16_t> texels;
  std::vector<Corner> tris;  // 3 per triangle, two per cell
  Scene() {
    for (int y = 0; y < TEX; ++y)
      for (int x = 0; x < TEX; ++x)
        texels.push_back(static_cast<uint16_t>((((x * 4) << 11) ^ ((y * 8) << 6) ^ ((x + y) & 31)) | 0x20));
    // Cells are laid row by row, each split along its a–c diagonal into the triangles a,b,c and
    // a,c,d.
    for (int j = 0; j < H / CELL; ++j)
      for (int i = 0; i < W / CELL; ++i) {
        const int x0 = i * CELL, x1 = x0 + CELL, y0 = j * CELL, y1 = y0 + CELL;
        // Depth grows 20 per cell row down the page: row 0 runs from 100 to 120, row 11 from 320
        // to 340.
        const int z0 = 100 + 20 * j, z1 = z0 + 20;
        const Corner a = {x0, y0, 0, 0, z0}, b = {x1, y0, TEX, 0, z0}, c = {x1, y1, TEX, TEX, z1},
                     d = {x0, y1, 0, TEX, z1};
        for (const Corner &k : {a, b, c, a, c, d}) tris.push_back(k);
      }
  }
};
// Built on the first call and shared, so the rasteriser, the hand loop and the device all read the
// same texels and corners.
const Scene &scene() {
  static const Scene s;
  return s;
}

// ---- the software rasteriser on a memory page ------------------------------------------------
struct Swr {
  std::vector<uint16_t> page = std::vector<uint16_t>(static_cast<size_t>(W) * H);
  std::vector<sVertex> affine, persp;
  sSurface texture_record{};
  Swr() {
    for (const Corner &k : scene().tris) {
      // Positions go in at four times the pixel value; texel coordinates become 16.16, so tu = TEX
      // gives 65536. The affine copy keeps every z at 100, while the perspective copy takes the
      // corner's depth.
      sVertex v{k.x * 4, k.y * 4, 100, k.tu * 65536 / TEX, k.tv * 65536 / TEX, {255, 255, 255, 255}, 0, 0};
      affine.push_back(v);
      v.z = k.z;
      persp.push_back(v);
    }
  }
  // Points the rasteriser's globals at this page and the shared texture, so it must run before
  // draw(). Another Swr calling use() later takes the globals over. The masks wrap u and v inside
  // the texture. The zeroed flags give opaque texels with no tint, key or filter.
  void use() {
    swr_draw_lock = {};
    swr_draw_lock.pixels = reinterpret_cast<uint8_t *>(page.data());
    swr_draw_lock.pitch = W * 2;
    swr_draw_lock.width = W;
    swr_draw_lock.height = H;
    swr_screen_locked = 1;
    swr_texture = &texture_record;
    swr_texture_lock = {};
    swr_texture_lock.pixels = reinterpret_cast<uint8_t *>(const_cast<uint16_t *>(scene().texels.data()));
    swr_tex_u_scale = swr_tex_v_scale = TEX;
    swr_tex_u_mask = swr_tex_v_mask = TEX - 1;
    swr_tex_v_shift = TEX_SHIFT;
    swr_tex_width = TEX;
    swr_tex_outside_mask = ~static_cast<uint32_t>(TEX * TEX - 1);
    swr_translucent = swr_blend_additive = swr_colour_key = swr_tint_enabled = swr_mag_filter_enabled = 0;
    gfx_render_mask = 0x84F1;
  }
  // Each call takes one triangle, so the vertex count must be a multiple of 3, which the six
  // corners per cell guarantee.
  void draw(const std::vector<sVertex> &v) {
    for (size_t i = 0; i < v.size(); i += 3) swr_draw_polygon_565(3, &v[i]);
  }
};

// ---- the hand-written affine loop ---------------------------------------------------------------
struct Hand {
  std::vector<uint16_t> page = std::vector<uint16_t>(static_cast<size_t>(W) * H);
  // Sorts the corners so a is the top and c the bottom. A triangle with no height draws nothing.
  // The long edge a–c is stepped across both halves, against a–b and then b–c.
  void triangle(Corner a, Corner b, Corner c) {
    if (a.y > b.y) std::swap(a, b);
    if (b.y > c.y) std::swap(b, c);
    if (a.y > b.y) std::swap(a, b);
    if (a.y == c.y) return;
    const uint16_t *tex = scene().texels.data();
    // Shifts in 64 bits so that d << 16 cannot overflow before the divide; a 40-pixel run over 40
    // rows gives 65536, one pixel a row.
    auto slope = [](int d, int dy) { return static_cast<int32_t>((static_cast<int64_t>(d) << 16) / dy); };
    const int dyl = c.y - a.y;
    const int32_t dxl = slope(c.x - a.x, dyl), dul = slope(c.tu - a.tu, dyl), dvl = slope(c.tv - a.tv, dyl);
    int32_t xl = a.x << 16, ul = a.tu << 16, vl = a.tv << 16;
    for (int half = 0; half < 2; half++) {
      const Corner &s0 = half ? b : a, &s1 = half ? c : b;
      const int dys = s1.y - s0.y;
      // A flat-topped or flat-bottomed triangle has an empty half, which is skipped. Rows are
      // half-open, so a half never draws its s1.y row.
      if (dys <= 0) continue;
      const int32_t dxs = slope(s1.x - s0.x, dys), dus = slope(s1.tu - s0.tu, dys),
                    dvs = slope(s1.tv - s0.tv, dys);
      int32_t xs = s0.x << 16, us = s0.tu << 16, vs = s0.tv << 16;
      for (int y = s0.y; y < s1.y; y++) {
        int32_t x0 = xl, u0 = ul, v0 = vl, x1 = xs, u1 = us, v1 = vs;
        // Orders the span left to right, carrying its texture coordinates along.
        if (x1 < x0) std::swap(x0, x1), std::swap(u0, u1), std::swap(v0, v1);
        // n counts both end pixels: x from 0 to 40 gives n = 41. The step divides by n, so the
        // last pixel stops one step short of u1.
        const int px0 = x0 >> 16, n = (x1 >> 16) - px0 + 1;
        const int32_t du = n > 1 ? (u1 - u0) / n : 0, dv = n > 1 ? (v1 - v0) / n : 0;
        // The start is clamped and the count cut to the page width. A span starting at x = 640
        // gets m = 0 and writes nothing.
        uint16_t *d = &page[static_cast<size_t>(y) * W + static_cast<size_t>(std::min(px0, W - 1))];
        const int m = std::min(n, W - px0);
        int32_t u = u0, v = v0;
        for (int i = 0; i < m; i++, u += du, v += dv)
          d[i] = tex[(((v >> 16) & (TEX - 1)) << TEX_SHIFT) + ((u >> 16) & (TEX - 1))];
        // Both edges advance one row together, whichever side is left.
        xl += dxl, ul += dul, vl += dvl, xs += dxs, us += dus, vs += dvs;
      }
    }
  }
  void draw() {
    const std::vector<Corner> &t = scene().tris;
    for (size_t i = 0; i < t.size(); i += 3) triangle(t[i], t[i + 1], t[i + 2]);
  }
};

// ---- the platform 3-D device ----------------------------------------------------------------------
struct Device {
  std::vector<sPlatTLVertex> tris;
  // State chosen to match the rasteriser's work: decal, nearest, no perspective, flat, opaque.
  bench_device::Page page{scene().texels.data(),
                          {{PLAT_RS_TEXTURE_BLEND, PLAT_TBLEND_DECAL},
                           {PLAT_RS_TEXTURE_MAG, PLAT_FILTER_NEAREST},
                           {PLAT_RS_TEXTURE_MIN, PLAT_FILTER_NEAREST},
                           {PLAT_RS_TEXTURE_ADDRESS, PLAT_ADDRESS_WRAP},
                           {PLAT_RS_PERSPECTIVE, 0},
                           {PLAT_RS_SHADE_MODE, PLAT_SHADE_MODE_FLAT},
                           {PLAT_RS_ALPHA_BLEND_ENABLE, 0}}};
  Device() {
    // Every rhw is 1 and every colour white; dividing by TEX maps a corner at tu = TEX to u = 1.0.
    for (const Corner &k : scene().tris)
      tris.push_back({static_cast<float>(k.x), static_cast<float>(k.y), 0.5f, 1.0f, 0xFFFFFFFFu, 0xFF000000u,
                      static_cast<float>(k.tu) / TEX, static_cast<float>(k.tv) / TEX});
  }
  // A draw takes at most PLAT_DEVICE_MAX_VERTICES: whole triangles in batches.
  void draw() {
    // Rounds the device's vertex limit down to a multiple of 3 so that no triangle straddles two
    // draws; the last batch takes whatever remains.
    constexpr size_t BATCH = PLAT_DEVICE_MAX_VERTICES / 3 * 3;
    for (size_t i = 0; i < tris.size(); i += BATCH)
      plat_device_draw_primitive(page.dev, PLAT_PRIM_TRIANGLE_LIST, &tris[i],
                                 static_cast<int32_t>(std::min(BATCH, tris.size() - i)), 0);
  }
};

using bench_device::rate;

// The rasteriser drawing the page from one of its vertex sets.
void swr_fill(benchmark::State &state, std::vector<sVertex> Swr::*vertices) {
  // The member pointer picks the affine or the perspective set. use() runs once, outside the timed
  // loop.
  Swr swr;
  swr.use();
  for (auto _ : state) swr.draw(swr.*vertices);
  rate(state);
}

void BM_SwrAffine565(benchmark::State &state) { swr_fill(state, &Swr::affine); }
BENCHMARK(BM_SwrAffine565)->Unit(benchmark::kMillisecond);

void BM_SwrPerspective565(benchmark::State &state) { swr_fill(state, &Swr::persp); }
BENCHMARK(BM_SwrPerspective565)->Unit(benchmark::kMillisecond);

// The hand loop needs no set-up that can fail, so it has no skip.
void BM_HandAffine(benchmark::State &state) {
  Hand hand;
  for (auto _ : state) hand.draw();
  rate(state);
}
BENCHMARK(BM_HandAffine)->Unit(benchmark::kMillisecond);

void BM_DeviceAffine(benchmark::State &state) {
  Device device;
  if (!device.page.ok) {
    state.SkipWithError("device set-up failed");
    return;
  }
  for (auto _ : state) device.draw();
  rate(state);
}
BENCHMARK(BM_DeviceAffine)->Unit(benchmark::kMillisecond);

// All three in one loop, so that the ratios compare the same machine state: swr_vs_hand is the
// rasteriser's rate over the hand-written loop's (the target is at least 0.5), swr_vs_device its
// rate over the device's.
void BM_SwrVersus(benchmark::State &state) {
  Swr swr;
  Hand hand;
  Device device;
  if (!device.page.ok) {
    state.SkipWithError("device set-up failed");
    return;
  }
  // Done after the device set-up check, before the timed loop, since every draw reads these
  // globals.
  swr.use();
  using clock = std::chrono::steady_clock;
  double swr_s = 0, hand_s = 0, device_s = 0;
  for (auto _ : state) {
    auto t0 = clock::now();
    swr.draw(swr.affine);
    auto t1 = clock::now();
    hand.draw();
    auto t2 = clock::now();
    device.draw();
    auto t3 = clock::now();
    swr_s += std::chrono::duration<double>(t1 - t0).count();
    hand_s += std::chrono::duration<double>(t2 - t1).count();
    device_s += std::chrono::duration<double>(t3 - t2).count();
  }
  state.counters["swr_Mpixels/s"] = bench_device::mpixels(state, swr_s);
  state.counters["hand_Mpixels/s"] = bench_device::mpixels(state, hand_s);
  state.counters["device_Mpixels/s"] = bench_device::mpixels(state, device_s);
  // Every draw covers the same pixels, so a time ratio is a rate ratio. If swr takes 2 ms and the
  // hand loop 1 ms, swr_vs_hand is 0.5.
  state.counters["swr_vs_hand"] = hand_s / swr_s;
  state.counters["swr_vs_device"] = device_s / swr_s;
}
BENCHMARK(BM_SwrVersus)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
