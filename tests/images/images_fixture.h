// Fixture of the picture, image and texture tests: a fresh folder per test opened as the root
// "pics" (and "common", "ingame", "level" for the texture kinds), the memory driver installed,
// and helpers that write pictures with the sample writers and read texels back.
#pragma once
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "core/base/ff.h"
#include "core/base/pool.h"
#include "core/cmdline.h"
#include "graphics/gfx.h"
#include "graphics/image.h"
#include "graphics/null_driver.h"
#include "graphics/picture.h"
#include "graphics/pixfmt.h"
#include "tests/support/fatal_trap.h"
#include "tests/support/memdrv.h"
#include "tests/support/temp_dir.h"
#include "tools/sample/sample.h"

// Memory-driver formats.
constexpr uint32_t FMT_565 = 16;
constexpr sChannelLayout LAYOUT_565 = {0, 0, 11, 5, 5, 6, 0, 5};
constexpr uint32_t FMT_4444 = 0x210;
constexpr sChannelLayout LAYOUT_4444 = {12, 4, 8, 4, 4, 4, 0, 4};
constexpr uint32_t FMT_INDEX8 = 0x48;
constexpr sChannelLayout LAYOUT_NONE = {0, 0, 0, 0, 0, 0, 0, 0};

// Driver capability words giving each texture class.
constexpr uint32_t caps_for_class[4] = {0x80, 0x10000, 0, 0x8000};

// A texel source whose every value survives 4-4-4-4 and 5-6-5 exactly enough to compare packed
// values: level, x and y in separate channels (multiples of 17), opaque.
inline uint32_t coded_texel(int level, int x, int y) {
  return 0xFF000000u | static_cast<uint32_t>((level % 15) * 17) << 16 |
         static_cast<uint32_t>((x % 15) * 17) << 8 | static_cast<uint32_t>((y % 15) * 17);
}
// An index source for palettised pictures: distinct per level, column and row.
inline uint32_t coded_index(int level, int x, int y) {
  return static_cast<uint32_t>((level * 50 + x * 7 + y * 3) % 255 + 1);
}

class ImagesTest : public ::testing::Test {
 public:
  void write(const std::string &rel, const sample_bytes &bytes) {
    ASSERT_TRUE(sample_write_file(dir + "/" + rel, bytes));
  }

 protected:
  std::string dir;
  sFFBaseDir *base = nullptr;
  sFFRoot *pics = nullptr;

  void SetUp() override {
    fatal_trap_install();
    pool_init();
    dir = temp_dir_new("images");
    ASSERT_FALSE(dir.empty());
    ff_init();
    base = ff_add_base_dir(dir.c_str(), nullptr);
    ASSERT_NE(base, nullptr);
    pics = root("pics");
    ASSERT_NE(pics, nullptr);
    gfx_default_palette();
    gfx_surface_list_init();
    gfx_driver_caps = caps_for_class[2];
    gfx_screen_flags = 0;
    gfx_min_texture_size = 1;
    texture_level_drop = 0;
    ssurface_fit_levels = 0;
    use_format(FMT_INDEX8, LAYOUT_NONE);
    memdrv_fail_lock = 0;
    memdrv_install();
    memdrv_clear_calls();
  }
  void TearDown() override {
    gfx_surface_destroy_all();
    null_install();
    gfx_driver_caps = 0;
    texture_level_drop = 0;
    gfx_min_texture_size = 1;
    ff_shutdown();
    fatal_trap_remove();
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }

  void use_format(uint32_t format, sChannelLayout layout) {
    memdrv_format = format;
    memdrv_layout = layout;
  }
  sFFRoot *root(const std::string &name) {
    std::filesystem::create_directories(dir + "/" + name);
    return ff_open_root(name.c_str(), base);
  }
  // The raw pixel value of (x, y) of a level.
  static uint32_t raw(const sSurface *s, int level, int x, int y) {
    const uint8_t *p = memdrv_level_pixels(s, level);
    const int32_t pitch = memdrv_level_pitch(s, level);
    if ((s->format & PIXFMT_DEPTH_MASK) > 8) {
      const uint8_t *q = p + static_cast<ptrdiff_t>(y) * pitch + 2 * x;
      return static_cast<uint32_t>(q[0] | q[1] << 8);
    }
    return p[static_cast<ptrdiff_t>(y) * pitch + x];
  }
  // What the surface stores for a colour given as 0xAARRGGBB.
  static uint32_t packed(const sSurface *s, uint32_t argb) {
    const sColour c = {static_cast<uint8_t>(argb), static_cast<uint8_t>(argb >> 8),
                       static_cast<uint8_t>(argb >> 16), static_cast<uint8_t>(argb >> 24)};
    return s->pack(s, &c) & 0xFFFF;
  }
  // Compares every texel of every level with a source (colours, or indices on an index surface);
  // returns the first difference as text, "" when all match.
  static std::string compare(const sSurface *s, const sample_texel_fn &expected, int file_level_offset = 0,
                             bool indices = false) {
    for (int k = 0; k <= ((s->flags & SURF_TEXTURE) ? s->last_level : 0); k++)
      for (int y = 0; y < (s->height >> k); y++)
        for (int x = 0; x < (s->width >> k); x++) {
          const uint32_t want = indices ? expected(k + file_level_offset, x, y) & 0xFF
                                        : packed(s, expected(k + file_level_offset, x, y));
          const uint32_t got = raw(s, k, x, y);
          if (got != want)
            return "level " + std::to_string(k) + " (" + std::to_string(x) + ", " + std::to_string(y) +
                   "): " + std::to_string(got) + " != " + std::to_string(want);
        }
    return "";
  }
};
