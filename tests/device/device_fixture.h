// Test fixture for the display and 3-D device stand-ins: an open display, a 16-bit page the
// device draws into (optionally with a z-buffer), the device with a viewport over the whole page,
// and helpers to read pixels, make textures and build vertices.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/plat_device.h"

inline uint16_t rgb565(int r, int g, int b) {
  return static_cast<uint16_t>(((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3));
}
inline uint32_t argb(int a, int r, int g, int b) {
  return (static_cast<uint32_t>(a) << 24) | (static_cast<uint32_t>(r) << 16) |
         (static_cast<uint32_t>(g) << 8) | static_cast<uint32_t>(b);
}

// Reads and writes the 16-bit pixels of a surface through a lock.
inline std::vector<uint16_t> read_pixels(sPlatSurface *s) {
  sPlatLock lk;
  EXPECT_EQ(plat_surface_lock(s, nullptr, PLAT_LOCK_READ_ONLY, &lk), PLAT_OK);
  std::vector<uint16_t> out(static_cast<size_t>(lk.width * lk.height));
  for (int y = 0; y < lk.height; ++y)
    std::memcpy(&out[static_cast<size_t>(y * lk.width)], lk.pixels + y * lk.pitch,
                static_cast<size_t>(lk.width * 2));
  plat_surface_unlock(s, lk.pixels);
  return out;
}
inline void write_pixels(sPlatSurface *s, const std::vector<uint16_t> &px) {
  sPlatLock lk;
  ASSERT_EQ(plat_surface_lock(s, nullptr, PLAT_LOCK_WRITE_ONLY, &lk), PLAT_OK);
  for (int y = 0; y < lk.height; ++y)
    std::memcpy(lk.pixels + y * lk.pitch, &px[static_cast<size_t>(y * lk.width)],
                static_cast<size_t>(lk.width * 2));
  plat_surface_unlock(s, lk.pixels);
}

inline sPlatSurface *make_surface(uint32_t caps, int w, int h, const sPlatPixelFormat *format = nullptr) {
  sPlatSurfaceDesc d = {};
  d.caps = caps;
  d.width = w;
  d.height = h;
  if (format) {
    d.has_format = 1;
    d.format = *format;
  }
  sPlatSurface *s = nullptr;
  EXPECT_EQ(plat_surface_create(&d, &s), PLAT_OK);
  return s;
}

inline sPlatTLVertex vtx(float x, float y, float u = 0, float v = 0, uint32_t colour = 0xFFFFFFFFu,
                         float rhw = 1.0f, float z = 0.5f, uint32_t specular = 0xFF000000u) {
  return {x, y, z, rhw, colour, specular, u, v};
}

class DeviceTest : public ::testing::Test {
 protected:
  static constexpr int W = 64, H = 64;
  sPlatSurface *page = nullptr, *zbuf = nullptr;
  sPlatDevice *dev = nullptr;
  sPlatViewport *vp = nullptr;

  void SetUp() override { open(false); }
  void TearDown() override { close(); }

  void open(bool with_z) {
    ASSERT_EQ(plat_display_open(nullptr), PLAT_OK);
    page = make_surface(PLAT_SURF_OFFSCREEN | PLAT_SURF_3D_DEVICE | PLAT_SURF_SYSTEM_MEMORY, W, H);
    ASSERT_NE(page, nullptr);
    if (with_z) {
      sPlatSurfaceDesc d = {};
      d.caps = PLAT_SURF_ZBUFFER | PLAT_SURF_SYSTEM_MEMORY;
      d.width = W;
      d.height = H;
      d.zbuffer_bits = 16;
      ASSERT_EQ(plat_surface_create(&d, &zbuf), PLAT_OK);
      ASSERT_EQ(plat_surface_attach(page, zbuf), PLAT_OK);
    }
    ASSERT_EQ(plat_device_create(plat_device_id, page, &dev), PLAT_OK);
    ASSERT_EQ(plat_viewport_create(dev, &vp), PLAT_OK);
    ASSERT_EQ(plat_device_add_viewport(dev, vp), PLAT_OK);
    sPlatViewportDesc vd = {0, 0, W, H, -1.0f, 1.0f, 2.0f, 2.0f, 0.0f, 1.0f};
    ASSERT_EQ(plat_viewport_set(vp, &vd), PLAT_OK);
    ASSERT_EQ(plat_device_set_current_viewport(dev, vp), PLAT_OK);
    // Plain drawing: no culling, no blending, untextured Gouraud, nearest filtering.
    rs(PLAT_RS_CULL_MODE, PLAT_CULL_NONE);
    rs(PLAT_RS_Z_ENABLE, with_z ? 1 : 0);
    ASSERT_EQ(plat_device_begin_scene(dev), PLAT_OK);
  }
  void close() {
    if (dev) plat_device_end_scene(dev);
    plat_viewport_release(vp);
    plat_device_release(dev);
    plat_surface_release(zbuf);
    plat_surface_release(page);
    plat_display_close();
    dev = nullptr;
    vp = nullptr;
    page = zbuf = nullptr;
  }
  void rs(uint32_t id, uint32_t value) { ASSERT_EQ(plat_device_set_render_state(dev, id, value), PLAT_OK); }
  void fill(uint16_t v) { write_pixels(page, std::vector<uint16_t>(W * H, v)); }
  uint16_t at(int x, int y) { return read_pixels(page)[static_cast<size_t>(y * W + x)]; }
  // A quad from (x0, y0) to (x1, y1) as one fan, texture corners (0,0) to (u1, v1).
  PlatResult quad(float x0, float y0, float x1, float y1, uint32_t colour = 0xFFFFFFFFu, float u1 = 1,
                  float v1 = 1, uint32_t specular = 0xFF000000u) {
    sPlatTLVertex v[4] = {
        vtx(x0, y0, 0, 0, colour, 1, 0.5f, specular), vtx(x1, y0, u1, 0, colour, 1, 0.5f, specular),
        vtx(x1, y1, u1, v1, colour, 1, 0.5f, specular), vtx(x0, y1, 0, v1, colour, 1, 0.5f, specular)};
    return plat_device_draw_primitive(dev, PLAT_PRIM_TRIANGLE_FAN, v, 4, 0);
  }
  // A texture surface of the format with the given raw texels, and its handle selected.
  sPlatSurface *texture(int w, int h, const sPlatPixelFormat &f, const std::vector<uint16_t> &texels,
                        const sPlatColourKey *key = nullptr) {
    sPlatSurface *t = make_surface(PLAT_SURF_TEXTURE | PLAT_SURF_SYSTEM_MEMORY, w, h, &f);
    EXPECT_NE(t, nullptr);
    write_pixels(t, texels);
    if (key) {
      EXPECT_EQ(plat_surface_set_colour_key(t, key), PLAT_OK);
    }
    uint32_t handle = 0;
    EXPECT_EQ(plat_texture_get_handle(dev, t, &handle), PLAT_OK);
    EXPECT_NE(handle, 0u);
    rs(PLAT_RS_TEXTURE_HANDLE, handle);
    return t;
  }
};
