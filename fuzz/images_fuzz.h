// Shared by the picture and image fuzz targets: the input becomes a file in a scratch folder opened
// as a root, and a small memory driver holds the surfaces the readers fill. Driver parts left
// behind by a fatal error inside a loader are freed after each input.
#pragma once
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>

#include "core/base/ff.h"
#include "core/base/pool.h"
#include "core/cmdline.h"
#include "fuzz/fuzz_files.h"
#include "fuzz/fuzz_support.h"
#include "graphics/drv.h"
#include "graphics/gfx.h"
#include "graphics/null_driver.h"
#include "graphics/pixfmt.h"

namespace images_fuzz {

constexpr int MAX_LEVELS = 17;
struct Part {
  sSurfaceDriverHead head;  // first, as every driver's per-surface record
  int bytes;
  uint8_t *levels[MAX_LEVELS];
  int32_t pitch[MAX_LEVELS];
};
inline std::set<Part *> parts;  // every driver part alive
inline uint32_t format = 16;    // format of new surfaces: 5-6-5, or 8-bit indices
inline sFFRoot *root = nullptr;
inline std::string folder;

inline void free_part(Part *p) {
  parts.erase(p);
  for (uint8_t *l : p->levels) std::free(l);
  std::free(p);
}

inline int32_t surface_create(sSurface *s) {
  const int last = (s->flags & SURF_TEXTURE) ? s->last_level : 0;
  if (last >= MAX_LEVELS) return 0;
  auto *p = static_cast<Part *>(std::calloc(1, sizeof(Part)));
  if (!p) return 0;
  parts.insert(p);
  p->bytes = format == 16 ? 2 : 1;
  for (int k = 0; k <= last; k++) {
    const int32_t w = s->width >> k, h = s->height >> k;
    p->pitch[k] = (w > 0 ? w : 1) * p->bytes;
    p->levels[k] = static_cast<uint8_t *>(std::calloc(static_cast<size_t>(p->pitch[k]) * (h > 0 ? h : 1), 1));
  }
  s->format = format;
  s->layout = format == 16 ? sChannelLayout{0, 0, 11, 5, 5, 6, 0, 5} : sChannelLayout{};
  s->driver_data = p;
  if (!gfx_match_pixel_format(s)) {
    free_part(p);
    s->driver_data = nullptr;
    return 0;
  }
  return 1;
}

inline void surface_destroy(sSurface *s) {
  if (auto *p = static_cast<Part *>(s->driver_data)) free_part(p);
  s->driver_data = nullptr;
}

inline int32_t lock(sSurface *s, sLockDesc *d) {
  auto *p = static_cast<Part *>(s->driver_data);
  if (!p || d->level >= MAX_LEVELS || !p->levels[d->level]) {
    d->flags |= LOCK_FAILED;
    return 0;
  }
  if (d->flags & LOCK_WHOLE_LEVEL) {
    d->x = d->y = 0;
    d->width = s->width >> d->level;
    d->height = s->height >> d->level;
  }
  d->pitch = p->pitch[d->level];
  d->pixels = p->levels[d->level] + static_cast<ptrdiff_t>(d->y) * d->pitch + d->x * p->bytes;
  gfx_lock_set_spans(d, gfx_surface_spans(s));
  d->surface = s;
  d->flags &= ~LOCK_FAILED;
  list_push_front(reinterpret_cast<uintptr_t>(d), s->locks);
  return 1;
}

inline int32_t unlock(sLockDesc *d) {
  if (d->surface && d->surface->locks) list_remove(reinterpret_cast<uintptr_t>(d), d->surface->locks);
  d->surface = nullptr;
  d->pixels = nullptr;
  d->pitch = 0;
  return 1;
}

// Once: the file layer on a scratch folder, the surface list, the driver.
inline void setup() {
  static bool done = false;
  if (done) return;
  done = true;
  pool_init();
  ff_init();
  std::string templ = (fuzz_scratch_base() / "kv_fuzz_images_XXXXXX").string();
  if (!mkdtemp(templ.data())) std::abort();
  folder = templ;
  std::atexit([] {
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
  });
  root = ff_open_root(folder.c_str(), nullptr);
  if (!root) std::abort();
  gfx_default_palette();
  null_install();
  drv_surface_create = surface_create;
  drv_surface_destroy = surface_destroy;
  drv_lock = lock;
  drv_unlock = unlock;
}

// Writes the input as the named file of the scratch root.
inline void put(const char *name, const uint8_t *data, size_t size) {
  std::FILE *f = std::fopen((folder + "/" + name).c_str(), "wb");
  if (!f) std::abort();
  if (size) std::fwrite(data, 1, size, f);
  std::fclose(f);
}

// Runs fn under the fatal guard on a fresh surface list; afterwards every surface and every
// driver part a fatal error left behind is gone.
template <typename F>
void run(F &&fn) {
  gfx_surface_list_init();
  fuzz_guard(fn);
  gfx_surface_destroy_all();
  while (!parts.empty()) free_part(*parts.begin());
  ff_close_all();
  texture_level_drop = 0;
  gfx_min_texture_size = 1;
  gfx_driver_caps = 0;
}

}  // namespace images_fuzz
