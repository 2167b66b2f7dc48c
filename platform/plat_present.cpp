// Presentation of the display's primary page in the SDL window: the page (or its window region)
// goes into a streaming texture that is drawn scaled to the window with its aspect kept and black
// bars around it. Without a window, or under a video driver that shows nothing, presenting does
// nothing, so headless runs draw into memory only.
#include <SDL.h>

#include <vector>

#include "platform/plat_display_private.h"
#include "platform/plat_sdl.h"

// ---- presentation state -------------------------------------------------------------------
static SDL_Renderer *renderer;  // the window's renderer we drew with last
static SDL_Texture *texture;    // streaming texture of tex_w x tex_h in tex_format
static int tex_w, tex_h;
static Uint32 tex_format;
static std::vector<uint16_t> converted;  // 8-bit pages converted through their palette
// What the window shows: the page region last presented and the size it was drawn at. A page
// that has not changed since is not presented again (start-up presents 200 black frames; a virtual
// frame buffer takes milliseconds for each), so the page goes to the window in one copy, the
// texture's.
static int shown_x, shown_y, shown_w, shown_h, shown_ow, shown_oh;
static Uint32 shown_format;
static bool shown_stale = true;  // the window needs drawing whatever the page holds
static bool page_changed;        // the page changed since the window last showed it

void plat_present_invalidate() { shown_stale = true; }

static void drop_texture() {
  if (texture) SDL_DestroyTexture(texture);
  texture = nullptr;
}

void plat_present(const sPlatSurface *page, const sPlatRect *region, int changed) {
  if (changed) page_changed = true;
  SDL_Window *window = plat_sdl_window();
  if (!window || !plat_video_is_real()) return;
  SDL_Renderer *r = SDL_GetRenderer(window);
  if (!r) r = SDL_CreateRenderer(window, -1, 0);
  if (!r) return;
  if (r != renderer) {
    // A renderer of ours that is gone took its textures with it.
    texture = nullptr;
    renderer = r;
    shown_stale = true;
  }
  int w = region->right - region->left, h = region->bottom - region->top;
  if (w <= 0 || h <= 0) return;
  Uint32 format =
      plat_format_equal(&page->format, &plat_format_rgb555) ? SDL_PIXELFORMAT_RGB555 : SDL_PIXELFORMAT_RGB565;
  if (!texture || tex_w != w || tex_h != h || tex_format != format) {
    drop_texture();
    texture = SDL_CreateTexture(renderer, format, SDL_TEXTUREACCESS_STREAMING, w, h);
    if (!texture) return;
    shown_stale = true;
    tex_w = w;
    tex_h = h;
    tex_format = format;
  }
  int ow = 0, oh = 0;
  if (SDL_GetRendererOutputSize(renderer, &ow, &oh) != 0 || ow <= 0 || oh <= 0) return;
  // The same picture at the same size is on the window already.
  if (!shown_stale && !page_changed && shown_x == region->left && shown_y == region->top && shown_w == w &&
      shown_h == h && shown_ow == ow && shown_oh == oh && shown_format == format)
    return;
  shown_x = region->left;
  shown_y = region->top;
  shown_w = w;
  shown_h = h;
  shown_ow = ow;
  shown_oh = oh;
  shown_format = format;
  shown_stale = false;
  page_changed = false;
  const uint8_t *first = page->pixels + static_cast<size_t>(region->top) * static_cast<size_t>(page->pitch) +
                         static_cast<size_t>(region->left) * static_cast<size_t>(page->bytes_per_pixel);
  const uint8_t *rows = first;
  int pitch = page->pitch;
  if (page->bytes_per_pixel != 2) {
    // An 8-bit page shows through its palette (black without one).
    converted.assign(static_cast<size_t>(w) * static_cast<size_t>(h), 0);
    for (int y = 0; y < h && page->palette; ++y)
      for (int x = 0; x < w; ++x) {
        const sPlatPaletteEntry &e = page->palette->entries[first[y * page->pitch + x]];
        converted[static_cast<size_t>(y * w + x)] =
            static_cast<uint16_t>(((e.red >> 3) << 11) | ((e.green >> 2) << 5) | (e.blue >> 3));
      }
    rows = reinterpret_cast<const uint8_t *>(converted.data());
    pitch = w * 2;
  }
  SDL_UpdateTexture(texture, nullptr, rows, pitch);
  // The largest rectangle of the page's aspect that fits the window, centred.
  SDL_Rect dst;
  if (static_cast<int64_t>(ow) * h <= static_cast<int64_t>(oh) * w) {
    dst.w = ow;
    dst.h = static_cast<int>(static_cast<int64_t>(ow) * h / w);
  } else {
    dst.h = oh;
    dst.w = static_cast<int>(static_cast<int64_t>(oh) * w / h);
  }
  dst.x = (ow - dst.w) / 2;
  dst.y = (oh - dst.h) / 2;
  SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
  SDL_RenderClear(renderer);
  SDL_RenderCopy(renderer, texture, nullptr, &dst);
  SDL_RenderPresent(renderer);
}

void plat_present_fullscreen(int on) {
  SDL_Window *window = plat_sdl_window();
  if (!window) return;
  SDL_SetWindowFullscreen(window, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
}

void plat_present_shutdown() {
  if (renderer && plat_sdl_window() && SDL_GetRenderer(plat_sdl_window()) == renderer) drop_texture();
  texture = nullptr;
  renderer = nullptr;
  converted.clear();
  shown_stale = true;
}
