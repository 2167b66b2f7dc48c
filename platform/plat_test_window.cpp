// Test hook: what the game window shows, read back from its renderer. Only SDL's software
// renderer keeps the presented picture readable (it draws into the window's own surface), so
// the hook reads nothing from any other.
#include <SDL.h>

#include "platform/plat_sdl.h"
#include "platform/plat_window.h"

int plat_test_read_window(uint8_t *rgb, int width, int height) {
  SDL_Window *window = plat_sdl_window();
  SDL_Renderer *renderer = window ? SDL_GetRenderer(window) : nullptr;
  SDL_RendererInfo info;
  if (!rgb || !renderer || SDL_GetRendererInfo(renderer, &info) != 0 || !(info.flags & SDL_RENDERER_SOFTWARE))
    return 0;
  int w = 0, h = 0;
  if (SDL_GetRendererOutputSize(renderer, &w, &h) != 0 || w != width || h != height) return 0;
  return SDL_RenderReadPixels(renderer, nullptr, SDL_PIXELFORMAT_RGB24, rgb, width * 3) == 0;
}
