// NETPREFS.DAT is read from the install folder: any bytes must leave every text setting
// terminated within its buffer and every choice on one of its labels.
#include "frontend/net/net_prefs.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  fuzz_guard([&] {
    netprefs_defaults();
    netprefs_parse(reinterpret_cast<const char *>(data), static_cast<int>(size));
    for (const sNetPrefsEntry &e : netprefs_table)
      if (e.kind == 0 && strnlen(e.text, e.size) >= e.size) std::abort();
    for (const sNetPrefsChoice &c : netprefs_choices)
      if (*c.chosen < 0 || *c.chosen >= c.count) std::abort();
    char text[2048];
    if (netprefs_format(text, sizeof text) >= static_cast<int>(sizeof text)) std::abort();
  });
  return 0;
}
