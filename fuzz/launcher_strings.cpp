// The launcher's string tables are outside text: any bytes give texts that fit the caller's
// buffer, never an overrun.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "platform/launcher/plat_strings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  sPlatStrings *t = plat_strings_parse(reinterpret_cast<const char *>(data), size);
  char small[16], big[2048];
  for (uint32_t id : {0u, 12u, 14u, 18u, 20u, 22u, 27u, 28u, 37u, 65535u, 65536u}) {
    const int n = plat_strings_get(t, id, small, sizeof small);
    if (n < 0 || n > 15 || (n > 0 && std::strlen(small) != static_cast<size_t>(n))) std::abort();
    const int m = plat_strings_get(t, id, big, sizeof big);
    if (m < 0 || m > PLAT_STRINGS_TEXT_MAX) std::abort();
  }
  plat_strings_free(t);
  return 0;
}
