// The command line and the RES.DAT line are outside text: any bytes must end in a parsed
// configuration or a fatal error, never an overrun.
#include "core/cmdline.h"

#include <cstdint>
#include <string>

#include "core/shell/app.h"
#include "fuzz/fuzz_support.h"
#include "game/options.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  std::string text(reinterpret_cast<const char *>(data), size);
  std::string line = text.substr(0, text.find('\n'));
  cmdline_word_hook = level_name_option;
  cmdline_option_hook = game_option;
  fuzz_guard([&] { app_apply_res_line(line.c_str()); });
  fuzz_guard([&] { cmdline_parse(text.c_str()); });
  cmdline_word_hook = nullptr;
  cmdline_option_hook = nullptr;
  fuzz_guard([&] { cmdline_parse(text.c_str()); });
  return 0;
}
