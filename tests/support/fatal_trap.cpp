/*
 * Makes the fatal path's last step throw, so that fatal_text_of catches the text.
 */
#include "tests/support/fatal_trap.h"

#include "core/base/fatal.h"

static void throw_fatal(const char *text) { throw FatalError{text}; }

void fatal_trap_install() {
  fatal_reset_for_tests();
  fatal_final_hook = throw_fatal;
}

void fatal_trap_remove() { fatal_reset_for_tests(); }
