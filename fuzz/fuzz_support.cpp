#include "fuzz/fuzz_support.h"

#include "core/base/fatal.h"

static void throw_fatal(const char *) { throw FuzzFatal{}; }

void fuzz_setup() {
  fatal_reset_for_tests();
  fatal_final_hook = throw_fatal;
}
