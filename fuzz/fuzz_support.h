// Shared by the fuzz targets: the fatal path throws instead of ending the process, so a parser
// that meets bad data and calls fatal_error is a handled outcome, not a crash.
#pragma once
#include <cstddef>
#include <cstdint>

struct FuzzFatal {};

// The text of the last fatal error a fuzz_guard caught.
extern char fuzz_last_fatal[256];

// Installs the throwing fatal hook (once) and forgets earlier exit callbacks.
void fuzz_setup();

// The lists the game's class registrations make anew each time (and the lists their objects
// join), destroyed and forgotten: a target that registers the classes on a fresh object system
// for every input calls this in its tear-down, or the pool's fixed budget fills from input to
// input until a registration fails for want of it.
void fuzz_forget_class_lists();

// Runs fn, treating a fatal error as a normal end of the input.
template <typename F>
void fuzz_guard(F &&fn) {
  fuzz_setup();
  try {
    fn();
  } catch (const FuzzFatal &) {
  }
}
