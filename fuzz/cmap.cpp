// Fuzz target: the character map ("cmap.dat"). The input is read as the map's text; every bad
// entry must end in a handled fatal error, every good one in the map, and text is then measured
// with it.
#include "frontend/fe_draw.h"
#include "frontend/fe_gui.h"
#include "fuzz/fuzz_files.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  sFFRoot *root = fuzz_files_root();
  fuzz_files_write("cmap.dat", data, size);
  sFFStream *f = ff_fopen(root, "cmap.dat", "rb");
  if (!f) return 0;
  bool fatal = true;
  fuzz_guard([&] {
    cmap_load_stream(f);
    fatal = false;
  });
  if (!fatal) ff_fclose(f);  // the fatal path closes every open stream itself
  char all[256];
  for (int i = 0; i < 255; i++) all[i] = char(i + 1);
  all[255] = 0;
  (void)fe_text_width(all);
  return 0;
}
