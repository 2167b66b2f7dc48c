// Fuzz target: backgrounds (".BGN"). The input is read as the course's background file from the
// scratch folder, then the sky is drawn through the null driver from level, rolled and pitched
// cameras; every file must load or stop early without harm.
#include "core/fix.h"
#include "core/shell/app.h"
#include "fuzz/fuzz_files.h"
#include "fuzz/fuzz_support.h"
#include "graphics/null_driver.h"
#include "graphics/render.h"
#include "graphics/sky.h"
#include "graphics/texture.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static const bool ready = [] {
    fix_trig_init();
    null_install();
    view_fov_factor = 2.0f;
    return true;
  }();
  (void)ready;
  level_root = fuzz_files_root();
  fuzz_files_write("f.BGN", data, size);
  fuzz_guard([] {
    load_background("f.BGN");
    static const sAngles views[] = {{0, 0, 0}, {0x300, 0x1234, 0x800}, {-0x2000, 0x9000, -0x3000}};
    for (const sAngles &a : views) {
      sMatrix m;
      fix_mat_from_angles(&m, &a);
      const sVector origin = {0, 0, 0};
      set_view_camera(0, &origin, &m);
      draw_sky();
    }
  });
  // Failed texture names stay cached until their list is freed: free them per input.
  free_textures(TEX_LEVEL);
  ff_close_all();
  return 0;
}
