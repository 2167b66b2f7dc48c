// Fuzz target: PCX images (one and three planes, palettes, run-length rows) read into a texture's
// mip strip, into a picture from a first row below the top, and into 8-bit and 16-bit surfaces.
#include "fuzz/images_fuzz.h"
#include "graphics/image.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  using namespace images_fuzz;
  setup();
  put("f.pcx", data, size);
  for (int pass = 0; pass < 2; pass++) {
    format = pass ? 0x48 : 16;
    run([&] {
      gfx_surface_create_from_file(SURF_TEXTURE | 1, 32, 16, 3, 1024, 256, root, "f.pcx", pass * 8, 0);
    });
    run([&] { gfx_surface_create_from_file(0, 24, 12, 0, 0, 256, root, "f.pcx", 1, 3); });
  }
  return 0;
}
