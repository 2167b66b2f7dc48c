// Private to the 3-D device: the rasteriser of transformed-and-lit vertices. The device turns its
// render states into a sRasterState and calls these for each primitive; the rasteriser writes only
// inside the target's clip rectangle. Pixels follow fixed rules so that every run draws the same
// picture: vertices snap to 1/16 pixel, a pixel is drawn when its centre lies inside (top-left
// rule on ties), and all rounding goes through the helpers of plat_raster.cpp.
#pragma once
#include <cstdint>

#include "platform/plat_device.h"

// A texture as the rasteriser reads it: texels expanded to 0xAARRGGBB, one byte per texel that
// is 1 where the texel lies inside the surface's colour key, and its size.
struct sRasterTexture {
  const uint32_t *argb;  // width x height, rows packed
  const uint8_t *keyed;  // laid out like argb; null when the surface has no colour key
  int32_t width, height;
  int32_t has_alpha;              // the format carries alpha
  const sRasterTexture *smaller;  // the next mip level (half the size), null for the last
  // For bilinear filtering: null, or for each texel the 2 x 2 block it starts (itself, its
  // right-hand neighbour, the one below, the one below right, 0xAARRGGBB each; neighbours past
  // an edge wrapped around), so that one 16-byte load brings a point's four corners. Built by
  // the device when a linear filter first reads the texture.
  const uint32_t *quads;
  // With quads and a colour key: for each texel 1 where its 2 x 2 block holds a keyed texel.
  const uint8_t *quads_keyed;
};

// Where the rasteriser draws: a 16-bit 5-6-5 page, an optional 16-bit z-buffer, and the clip
// rectangle (inclusive left/top, exclusive right/bottom) inside both.
struct sRasterTarget {
  uint8_t *pixels;
  int32_t pitch;    // bytes
  uint8_t *z;       // null: no z-buffer
  int32_t z_pitch;  // bytes
  int32_t clip_left, clip_top, clip_right, clip_bottom;
};

// The render states that decide a pixel.
struct sRasterState {
  const sRasterTexture *texture;    // null: untextured
  uint32_t texture_blend;           // PLAT_TBLEND_*
  uint32_t address_u, address_v;    // PLAT_ADDRESS_*
  uint32_t mag_filter, min_filter;  // PLAT_FILTER_*
  int32_t perspective;
  int32_t gouraud;
  int32_t colour_key;
  int32_t alpha_blend;
  uint32_t src_blend, dst_blend;  // PLAT_BLEND_*
  int32_t fog;
  uint32_t fog_colour;  // 0xAARRGGBB
  int32_t specular;
  int32_t z_enable, z_write;
  uint32_t z_func;  // PLAT_CMP_*
  uint32_t cull;    // PLAT_CULL_*
};

// Which spans draw triangles: the best the processor runs (AVX2, else SSE2), or one named form, so
// that tests can check every form gives the pixels of the portable one. AVX2 falls back to SSE2 on
// a processor without it.
enum { RASTER_SPANS_BEST, RASTER_SPANS_PORTABLE, RASTER_SPANS_SSE2, RASTER_SPANS_AVX2 };
extern int raster_span_path;
// 1 when the processor runs the AVX2 spans.
int raster_has_avx2();

// Shortcuts the spans take only where they give the pixels of the general path exactly: one
// divide per span where 1/w is the same along a row, and one texel read per pixel where every
// bilinear weight falls on a texel centre (a texture drawn one texel to a pixel). 1 (the
// default) takes them; tests set 0 to compare against the general path.
extern int raster_fast_paths;

// Draws the triangle a, b, c (vertices as given to the device).
void raster_triangle(const sRasterTarget &t, const sRasterState &s, const sPlatTLVertex &a,
                     const sPlatTLVertex &b, const sPlatTLVertex &c);
// Draws one point: the pixel that holds (x, y).
void raster_point(const sRasterTarget &t, const sRasterState &s, const sPlatTLVertex &p);
// Draws a line from a to b, both end pixels included.
void raster_line(const sRasterTarget &t, const sRasterState &s, const sPlatTLVertex &a,
                 const sPlatTLVertex &b);
// Fills the clip rectangle of the page with a 5-6-5 value and/or the z-buffer with a depth.
void raster_clear(const sRasterTarget &t, int32_t clear_colour, uint16_t colour, int32_t clear_z, uint16_t z);
