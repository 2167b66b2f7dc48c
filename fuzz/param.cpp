// Parameter text comes from world files: any bytes, and any size and position a caller might
// leave in a block, must tokenise and read within the block's buffer and always end.
#include "core/param.h"

#include <cstdint>
#include <cstring>

#include "fuzz/fuzz_support.h"

static void read_all(sParamBlock *b) {
  static const char *const keys[] = {":type", ":Type", ":name", ":speed", "(", ")", " "};
  char tok[PARAM_TEXT_MAX];
  int32_t i = 0;
  int16_t s = 0;
  uint8_t u = 0;
  float f = 0;
  for (const char *key : keys) {
    if (param_find_key(b, key)) {
      param_read_int(b, &i);
      param_read_short(b, &s);
      param_read_byte(b, &u);
      param_read_float(b, &f);
      param_read_word(b, tok);
    }
  }
  b->pos = 0;
  // Every call either ends the text or moves forward, so this ends well within the limit.
  for (int n = 0; n < 4 * PARAM_TEXT_MAX && param_next_token(b, tok); n++) {
    if (param_find_key(b, tok)) param_read_float(b, &f);
  }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  fuzz_guard([&] {
    sParamBlock b;
    param_clear(&b);
    size_t n = size < PARAM_TEXT_MAX - 1 ? size : PARAM_TEXT_MAX - 1;
    if (n) std::memcpy(b.text, data, n);
    b.text[n] = 0;
    b.size = static_cast<int32_t>(n);
    read_all(&b);
    // The same bytes with a size and position taken from the input (possibly out of range).
    if (size >= 8) {
      int32_t fields[2];
      std::memcpy(fields, data, sizeof fields);
      b.size = fields[0];
      b.pos = fields[1];
      read_all(&b);
    }
  });
  return 0;
}
