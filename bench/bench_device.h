// What the fill-rate benchmarks share: the 3-D device drawing into a 640 x 480 off-screen 5-6-5
// page with one 64 x 64 texture selected, no culling and no z-buffer, and the Mpixels/s counter
// of a loop that covers the page once an iteration.
#pragma once
#include <benchmark/benchmark.h>

#include <cstring>
#include <initializer_list>
#include <utility>

#include "platform/plat_device.h"

namespace bench_device {

constexpr int W = 640, H = 480, TEX = 64;
constexpr double PIXELS = static_cast<double>(W) * H;

// The device with its page, viewport and texture; ok once the scene has begun. The render states
// given are set after the texture, culling and depth states.
struct Page {
  sPlatSurface *page = nullptr, *tex = nullptr;
  sPlatDevice *dev = nullptr;
  sPlatViewport *vp = nullptr;
  bool ok = false;

  // texels: TEX x TEX 5-6-5 values, rows packed.
  Page(const uint16_t *texels, std::initializer_list<std::pair<uint32_t, uint32_t>> states) {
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
    for (int y = 0; y < TEX; ++y) std::memcpy(lk.pixels + y * lk.pitch, texels + y * TEX, TEX * 2);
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
    plat_device_set_render_state(dev, PLAT_RS_CULL_MODE, PLAT_CULL_NONE);
    plat_device_set_render_state(dev, PLAT_RS_Z_ENABLE, 0);
    for (const auto &[state, value] : states) plat_device_set_render_state(dev, state, value);
    ok = plat_device_begin_scene(dev) == PLAT_OK;
  }
  ~Page() {
    if (dev) plat_device_end_scene(dev);
    plat_viewport_release(vp);
    plat_device_release(dev);
    plat_display_close();
  }
  Page(const Page &) = delete;
  Page &operator=(const Page &) = delete;
};

// Mpixels/s of a loop that covered the page once an iteration in `seconds` all told (for the
// benchmarks that time two or three drawers in one loop).
inline double mpixels(const benchmark::State &state, double seconds) {
  return PIXELS * static_cast<double>(state.iterations()) / seconds / 1e6;
}

// Mpixels/s of a loop that covered the page once an iteration.
inline void rate(benchmark::State &state) {
  state.counters["Mpixels/s"] =
      benchmark::Counter(PIXELS * static_cast<double>(state.iterations()) / 1e6, benchmark::Counter::kIsRate);
}

}  // namespace bench_device
