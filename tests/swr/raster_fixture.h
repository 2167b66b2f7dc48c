// Shared by the rasteriser tests: a target with guard pixels around it, a texture level, the
// rasteriser state set as the software driver sets it, and a plain reference rasteriser.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "graphics/drv.h"
#include "raster/swr_raster.h"

// A target of w x h pixels inside a frame of GUARD pixels on every side; drawing goes through
// swr_draw_lock, which addresses the inner rectangle only.
struct SwrTarget {
  static constexpr int GUARD = 8;
  int w = 0, h = 0, stride = 0;
  std::vector<uint16_t> mem;
  void make(int width, int height, uint16_t fill) {
    w = width, h = height, stride = width + 2 * GUARD;
    mem.assign(static_cast<size_t>(stride) * (height + 2 * GUARD), fill);
  }
  uint16_t *origin() { return &mem[static_cast<size_t>(GUARD) * stride + GUARD]; }
  uint16_t at(int x, int y) const { return mem[static_cast<size_t>(y + GUARD) * stride + x + GUARD]; }
  void set(int x, int y, uint16_t v) { mem[static_cast<size_t>(y + GUARD) * stride + x + GUARD] = v; }
  // Pixels of the frame that differ from fill.
  int guard_changes(uint16_t fill) const {
    int n = 0;
    for (int y = -GUARD; y < h + GUARD; y++)
      for (int x = -GUARD; x < w + GUARD; x++)
        if ((x < 0 || y < 0 || x >= w || y >= h) && at(x, y) != fill) n++;
    return n;
  }
};

// A texture level of w x h texels (powers of two), texel (c, r) at r * w + c.
struct SwrTexture {
  int w = 0, h = 0;
  std::vector<uint16_t> texels;
  void make(int width, int height) {
    w = width, h = height;
    texels.assign(static_cast<size_t>(width) * height, 0);
  }
  uint16_t &at(int c, int r) { return texels[static_cast<size_t>(r) * w + c]; }
};

// Installs target and texture as the rasteriser's screen lock and selected level, with the
// polygon state cleared (opaque, unkeyed, untinted, no magnification filter).
void swr_test_use(SwrTarget &target, SwrTexture &texture);
// Flags of the polygon state.
void swr_test_state(int translucent, int additive, int keyed, int tint, int mag_filter);
// A vertex from pixels (quarter pixels are x * 4), depth, texture coordinates in texels of the
// texture in use, colour.
sVertex swr_test_vertex(float x, float y, int32_t z, float u_texels, float v_texels, uint8_t r = 255,
                        uint8_t g = 255, uint8_t b = 255);

// The reference: the same polygon drawn by plain code written from the rules, with every state
// tested per pixel, unlimited vertex counts and no specialisation.
void swr_reference_draw(bool fmt565, int32_t count, const sVertex *vertices);
