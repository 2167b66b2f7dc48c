// HUD text files come from the installation: any bytes must parse within the text table, keep
// every text terminated inside its buffer and leave the ignored ids empty.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "fuzz/fuzz_support.h"
#include "game/hud_text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  fuzz_guard([&] {
    hud_texts_defaults();
    // The game reads at most this much of a file.
    size_t n = size < HUD_TEXT_FILE_MAX ? size : HUD_TEXT_FILE_MAX;
    hud_parse_texts(reinterpret_cast<const char *>(data), static_cast<int>(n));
    for (int id = 0; id < HUD_TEXT_COUNT; id++) {
      size_t limit = id == HUD_TEXT_YES || id == HUD_TEXT_NO ? HUD_TEXT_SHORT : HUD_TEXT_SIZE;
      if (strnlen(hud_texts[id], HUD_TEXT_SIZE) >= limit) std::abort();
    }
    for (int id : {0, 1, 11, 12, 13, 14, 15, 16, 17, 18, 28})
      if (hud_text(id)[0]) std::abort();
  });
  return 0;
}
