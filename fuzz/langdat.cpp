// Fuzz target: LANG.DAT. Any text picks a language 0 to 5 or keeps the one before; nothing is
// read past the file.
#include <cstdlib>

#include "core/base/ff.h"
#include "fuzz/fuzz_files.h"
#include "fuzz/fuzz_support.h"
#include "game/startup.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  sFFRoot *root = fuzz_files_root();
  fuzz_files_write("LANG.DAT", data, size);
  sFFRoot *cwd = ff_cwd_root;
  ff_cwd_root = root;
  language = 3;
  fuzz_guard([] { read_language_file(); });
  if (language < 0 || language > 5) std::abort();
  ff_cwd_root = cwd;
  ff_close_all();
  return 0;
}
