// SDL2's software renderer as the rasteriser benchmark's reference (affine texturing with vertex
// colours, SDL_RenderGeometry on a software renderer over a 5-6-5 surface).
#include "platform/plat_sdl_reference.h"

#include <SDL.h>

#include <new>
#include <vector>

struct sPlatSdlReference {
  SDL_Surface *surface;
  SDL_Renderer *renderer;
  SDL_Texture *texture;
  std::vector<SDL_Vertex> vertices;
};

sPlatSdlReference *plat_sdl_reference_create(int width, int height, const uint16_t *texels, int tw, int th) {
  // Each SDL object is made only if the one before exists, so a failure leaves later pointers null
  // and release frees just what was made.
  auto *r = new (std::nothrow) sPlatSdlReference{};
  if (!r) return nullptr;
  r->surface = SDL_CreateRGBSurfaceWithFormat(0, width, height, 16, SDL_PIXELFORMAT_RGB565);
  if (r->surface) r->renderer = SDL_CreateSoftwareRenderer(r->surface);
  if (r->renderer)
    r->texture = SDL_CreateTexture(r->renderer, SDL_PIXELFORMAT_RGB565, SDL_TEXTUREACCESS_STATIC, tw, th);
  // The pitch is tw * 2 because a 5-6-5 texel takes two bytes and rows are packed.
  if (!r->texture || SDL_UpdateTexture(r->texture, nullptr, texels, tw * 2) != 0) {
    plat_sdl_reference_release(r);
    return nullptr;
  }
  // Without blending, drawn pixels replace the target's instead of mixing with them.
  SDL_SetTextureBlendMode(r->texture, SDL_BLENDMODE_NONE);
  SDL_SetTextureScaleMode(r->texture, SDL_ScaleModeNearest);
  return r;
}

void plat_sdl_reference_draw(sPlatSdlReference *r, const sPlatRefVertex *v, int count) {
  if (!r || count < 3) return;
  r->vertices.resize(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) {
    SDL_Vertex &s = r->vertices[static_cast<size_t>(i)];
    s.position = {v[i].x, v[i].y};
    // The 0xAARRGGBB colour is split by shifts and truncation: 0x80FF2010 gives r 0xFF, g 0x20, b
    // 0x10, a 0x80.
    s.color = {static_cast<Uint8>(v[i].colour >> 16), static_cast<Uint8>(v[i].colour >> 8),
               static_cast<Uint8>(v[i].colour), static_cast<Uint8>(v[i].colour >> 24)};
    s.tex_coord = {v[i].u, v[i].v};
  }
  // With no index list, SDL takes the vertices three at a time as triangles.
  SDL_RenderGeometry(r->renderer, r->texture, r->vertices.data(), count, nullptr, 0);
  // The flush makes SDL run its batched commands now, so the surface holds the triangles on
  // return.
  SDL_RenderFlush(r->renderer);
}

void plat_sdl_reference_release(sPlatSdlReference *r) {
  if (!r) return;
  if (r->texture) SDL_DestroyTexture(r->texture);
  if (r->renderer) SDL_DestroyRenderer(r->renderer);
  if (r->surface) SDL_FreeSurface(r->surface);
  delete r;
}
