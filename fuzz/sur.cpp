// Fuzz target: .SUR pictures as textures (every texture class, levels dropped, a raised minimum
// size) and as full-screen pictures, through load_ssurface and a reload of each surface.
#include "fuzz/images_fuzz.h"
#include "graphics/picture.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  using namespace images_fuzz;
  setup();
  put("f.sur", data, size);
  static const uint32_t caps[] = {0x80, 0x10000, 0, 0x8000};
  for (int pass = 0; pass < 6; pass++) {
    format = pass & 1 ? 0x48 : 16;
    run([&] {
      gfx_driver_caps = caps[pass & 3];
      texture_level_drop = pass == 4 ? 1 : pass == 5 ? 3 : 0;
      gfx_min_texture_size = pass == 3 ? 4 : 1;
      gfx_screen_flags = pass == 1 ? GFX_CFG_PALETTISED : 0;
      sSurface *s = load_ssurface(root, "f.sur", pass < 5 ? SURF_TEXTURE : 0);
      if (s && s->loader) s->loader(s, s->loader_arg);
      ssurface_destroy(s);
    });
  }
  return 0;
}
