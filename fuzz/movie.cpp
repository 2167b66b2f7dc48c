// Fuzz target: a movie image read by the movie decoder from memory and shown frame by frame
// through the movie player's palette and blit code onto 16-bit and 8-bit targets.
#include "core/movie.h"

#include "fuzz/images_fuzz.h"
#include "platform/plat_movie.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  using namespace images_fuzz;
  setup();
  plat_movie_set_real_time(0);
  for (int pass = 0; pass < 2; pass++) {
    format = pass ? 0x48 : 16;
    run([&] {
      sPlatMovie *h = plat_movie_open_memory(data, size);
      if (!h) return;
      sPlatMovieInfo info;
      plat_movie_info(h, &info);
      auto *m = static_cast<sMovie *>(pool_alloc_zeroed(sizeof(sMovie)));
      m->kind = MOVIE_KIND_SMACKER;
      m->handle = h;
      m->width = info.width;
      m->height = info.height;
      // A target the movie fits when it is small, else the game's screen (the lock then fails).
      const int32_t w = info.width <= 256 ? info.width : 640, hgt = info.height <= 256 ? info.height : 480;
      sSurface *target = gfx_surface_create(0, w, hgt, 0, 0, 256, nullptr, nullptr);
      gfx_screen_surface = target;
      const sRect rect = {0, 0, info.width, info.height};
      if (target && movie_start(m, target, 0, &rect, 0))
        for (int n = 0; n < 64 && movie_advance(m); n++) {
        }
      movie_close(m);
      gfx_screen_surface = nullptr;
    });
  }
  return 0;
}
