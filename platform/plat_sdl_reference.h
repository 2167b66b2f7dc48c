// SDL2's own software renderer drawing textured, Gouraud-shaded triangles into a 16-bit 5-6-5
// surface: the reference the rasteriser benchmark compares against. Benchmarks only; SDL stays
// inside platform/.
#pragma once
#include <cstdint>

// A vertex for SDL's renderer: pixel position, colour 0xAARRGGBB, texture coordinates 0..1.
struct sPlatRefVertex {
  float x, y;
  uint32_t colour;
  float u, v;
};

struct sPlatSdlReference;

// A width x height 5-6-5 target with SDL's software renderer and a tw x th 5-6-5 texture made
// from texels (rows packed); null when SDL refuses.
sPlatSdlReference *plat_sdl_reference_create(int width, int height, const uint16_t *texels, int tw, int th);
// Draws count vertices as a triangle list (count a multiple of 3) and waits until it is drawn.
void plat_sdl_reference_draw(sPlatSdlReference *ref, const sPlatRefVertex *vertices, int count);
void plat_sdl_reference_release(sPlatSdlReference *ref);
