// Parameter text comes from world files: any bytes, and any size and position a caller might
// leave in a block, must tokenise and read within the block's buffer and always end.
#include "core/param.h"

#include <cstdint>
#include <cstring>

#include "fuzz/fuzz_support.h"

// Lookups scan the whole text each time: the first few tokens are enough to reach every path.
constexpr int LOOKUPS = 16;

static void read_all(const sParamBlock &block) {
  static const char *const keys[] = {":type", ":Type", ":name", ":speed", "(", ")", " "};
  char tok[PARAM_TEXT_MAX];
  int32_t i = 0;
  int16_t s = 0;
  uint8_t u = 0;
  float f = 0;
  {
    sParamBlock b = block;  // reads from the position as given, in range or not
    param_read_int(&b, &i);
    param_read_word(&b, tok);
  }
  for (const char *key : keys) {
    sParamBlock b = block;
    if (param_find_key(&b, key)) {
      param_read_int(&b, &i);
      param_read_short(&b, &s);
      param_read_byte(&b, &u);
      param_read_float(&b, &f);
      param_read_word(&b, tok);
    }
  }
  // Every token once, in order (each call ends the text or moves forward); the first ones are
  // also looked up as keys in a copy, which leaves the walk where it was.
  sParamBlock walk = block;
  walk.pos = 0;
  for (int n = 0; n < PARAM_TEXT_MAX && param_next_token(&walk, tok); n++) {
    if (n >= LOOKUPS) continue;
    sParamBlock probe = block;
    if (param_find_key(&probe, tok)) param_read_float(&probe, &f);
  }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  fuzz_guard([&] {
    // The whole block is defined: bytes past the text are zeros, as param_clear leaves a block
    // that a world file then fills.
    sParamBlock b{};
    param_clear(&b);
    size_t n = size < PARAM_TEXT_MAX - 1 ? size : PARAM_TEXT_MAX - 1;
    if (n) std::memcpy(b.text, data, n);
    b.text[n] = 0;
    b.size = static_cast<int32_t>(n);
    read_all(b);
    // The same bytes with a size and position taken from the input (possibly out of range).
    if (size >= 8) {
      int32_t fields[2];
      std::memcpy(fields, data, sizeof fields);
      b.size = fields[0];
      b.pos = fields[1];
      read_all(b);
    }
  });
  return 0;
}
