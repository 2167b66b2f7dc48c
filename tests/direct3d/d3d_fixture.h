// Shared set-up of the Direct3D driver tests: the fatal path throws, and the graphics library runs
// the Direct3D driver on the display and device stand-ins, windowed at 640 x 480 x 16.
#pragma once
#include <gtest/gtest.h>

#include <vector>

#include "core/base/pool.h"
#include "graphics/drv.h"
#include "graphics/dxvid/dxvid_local.h"
#include "graphics/gfx.h"
#include "platform/plat_window.h"
#include "tests/support/fatal_trap.h"

class D3DTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fatal_trap_install();
    pool_init();
    plat_video_init();
    config = {GFX_SCREEN_D3D, 640, 480, 16, GFX_CFG_HARDWARE, 0, 0, 0, {}};
    ASSERT_EQ(gfx_setup(&config), 1);
  }
  void TearDown() override {
    gfx_tidyup();
    fatal_trap_remove();
  }

  // Reads the pixels of a level of a surface (16-bit), row by row.
  static std::vector<uint16_t> pixels_of(sSurface *s, int32_t level = 0) {
    sLockDesc d{};
    d.flags = LOCK_WHOLE_LEVEL | LOCK_READ_ONLY;
    d.level = static_cast<uint32_t>(level);
    std::vector<uint16_t> out;
    if (!drv_lock(s, &d)) return out;
    for (int32_t y = 0; y < d.height; y++)
      for (int32_t x = 0; x < d.width; x++)
        out.push_back(reinterpret_cast<const uint16_t *>(d.pixels + static_cast<intptr_t>(y) * d.pitch)[x]);
    drv_unlock(&d);
    return out;
  }
  // Writes 16-bit pixel values into a level, row by row.
  static void write_pixels(sSurface *s, const std::vector<uint16_t> &values, int32_t level = 0) {
    sLockDesc d{};
    d.flags = LOCK_WHOLE_LEVEL | LOCK_WRITE_ONLY;
    d.level = static_cast<uint32_t>(level);
    ASSERT_TRUE(drv_lock(s, &d));
    size_t i = 0;
    for (int32_t y = 0; y < d.height; y++)
      for (int32_t x = 0; x < d.width && i < values.size(); x++)
        reinterpret_cast<uint16_t *>(d.pixels + static_cast<intptr_t>(y) * d.pitch)[x] = values[i++];
    drv_unlock(&d);
  }
  static uint16_t pixel_at(sSurface *s, int32_t x, int32_t y) {
    sLockDesc d{};
    d.flags = LOCK_READ_ONLY;
    d.x = x;
    d.y = y;
    d.width = d.height = 1;
    if (!drv_lock(s, &d)) return 0xDEAD;
    uint16_t v = *reinterpret_cast<const uint16_t *>(d.pixels);
    drv_unlock(&d);
    return v;
  }

  sScreenConfig config{};
};
