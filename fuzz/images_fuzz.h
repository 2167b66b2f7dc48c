// Shared by the picture and image fuzz targets: the input becomes a file in a scratch folder opened
// as a root, and the tests' memory driver holds the surfaces the readers fill. Driver parts left
// behind by a fatal error inside a loader are freed after each input.
#pragma once
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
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
#include "tests/support/memdrv.h"

namespace images_fuzz {

inline uint32_t format = 16;  // format of new surfaces: 5-6-5, or 8-bit indices
inline sFFRoot *root = nullptr;
inline std::string folder;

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
  memdrv_install_surfaces();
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
  memdrv_format = format;
  memdrv_layout = format == 16 ? sChannelLayout{0, 0, 11, 5, 5, 6, 0, 5} : sChannelLayout{};
  fuzz_guard(fn);
  gfx_surface_destroy_all();
  memdrv_free_parts();
  memdrv_clear_calls();
  ff_close_all();
  texture_level_drop = 0;
  gfx_min_texture_size = 1;
  gfx_driver_caps = 0;
}

}  // namespace images_fuzz
