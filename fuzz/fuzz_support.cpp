#include "fuzz/fuzz_support.h"

#include <cstdio>

#include "core/base/fatal.h"

char fuzz_last_fatal[256] = "";

static void throw_fatal(const char *text) {
  std::snprintf(fuzz_last_fatal, sizeof fuzz_last_fatal, "%s", text ? text : "");
  throw FuzzFatal{};
}

void fuzz_setup() {
  fatal_reset_for_tests();
  fatal_final_hook = throw_fatal;
}
