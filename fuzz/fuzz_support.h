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

// Brackets one input of a target that builds the game's object system afresh for each input:
// fuzz_input_begin notes the pool's bytes in use before anything is made; fuzz_input_end, called
// last in the tear-down, destroys and forgets the lists the class registrations make and aborts
// (naming the difference) unless the pool holds exactly the bytes it held before, so whatever an
// input's objects keep is found on the input that kept it, under libFuzzer and in the seed replay
// alike. With check false the pool is not compared: a target's first input, whose first-use state
// the process keeps.
void fuzz_input_begin();
void fuzz_input_end(bool check = true);

// Runs fn, treating a fatal error as a normal end of the input.
template <typename F>
void fuzz_guard(F &&fn) {
  fuzz_setup();
  try {
    fn();
  } catch (const FuzzFatal &) {
  }
}
