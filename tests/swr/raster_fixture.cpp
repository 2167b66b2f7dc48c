/*
 * Points the rasteriser's global screen lock and texture state at test-owned memory, and builds
 * vertices in the rasteriser's units. Call swr_test_use before swr_test_vertex, because vertex
 * texture coordinates are divided by the scales it sets.
 */
#include "tests/swr/raster_fixture.h"

#include <cmath>

#include "graphics/gfx.h"

namespace {
sSurface texture_record;  // stands for the selected surface; only its address is tested
}

void swr_test_use(SwrTarget &target, SwrTexture &texture) {
  swr_draw_lock = {};
  swr_draw_lock.pixels = reinterpret_cast<uint8_t *>(target.origin());
  // Pitch is in bytes and counts the guard columns, so each row steps over the frame.
  swr_draw_lock.pitch = target.stride * 2;
  swr_draw_lock.width = target.w;
  swr_draw_lock.height = target.h;
  swr_screen_locked = 1;
  swr_texture = &texture_record;
  swr_texture_lock = {};
  swr_texture_lock.pixels = reinterpret_cast<uint8_t *>(texture.texels.data());
  swr_texture_lock.pitch = texture.w * 2;
  swr_tex_u_scale = static_cast<float>(texture.w);
  swr_tex_v_scale = static_cast<float>(texture.h);
  swr_tex_u_mask = static_cast<uint32_t>(texture.w - 1);
  swr_tex_v_mask = static_cast<uint32_t>(texture.h - 1);
  // The row shift is log2 of the width, rounded up: width 32 gives 5.
  uint32_t shift = 0;
  while ((1 << shift) < texture.w) shift++;
  swr_tex_v_shift = shift;
  swr_tex_width = static_cast<uint32_t>(texture.w);
  // For 32 x 32 texels, 1023 is inverted, so any address at or past the level has a bit set.
  swr_tex_outside_mask = ~static_cast<uint32_t>(texture.w * texture.h - 1);
  gfx_render_mask = 0x84F1;
  swr_test_state(0, 0, 0, 0, 0);
}

void swr_test_state(int translucent, int additive, int keyed, int tint, int mag_filter) {
  swr_translucent = translucent;
  swr_blend_additive = additive;
  swr_colour_key = keyed;
  swr_tint_enabled = tint;
  swr_mag_filter_enabled = mag_filter;
}

sVertex swr_test_vertex(float x, float y, int32_t z, float u_texels, float v_texels, uint8_t r, uint8_t g,
                        uint8_t b) {
  sVertex v{};
  // Positions are in quarter pixels: 2.5 becomes 10.
  v.x = static_cast<int32_t>(std::lround(x * 4));
  v.y = static_cast<int32_t>(std::lround(y * 4));
  v.z = z;
  // u is a 16.16 fraction of the width: 8 texels of 32 gives 16384.
  v.u = static_cast<int32_t>(std::lround(static_cast<double>(u_texels) * 65536.0 / swr_tex_u_scale));
  v.v = static_cast<int32_t>(std::lround(static_cast<double>(v_texels) * 65536.0 / swr_tex_v_scale));
  v.colour = {b, g, r, 255};
  return v;
}
