// Test support: the fatal path throws FatalError with its text instead of ending the process.
#pragma once
#include <string>

struct FatalError {
  std::string text;
};

// Installs the throwing last step and forgets earlier callbacks; call in set-up.
void fatal_trap_install();
// Puts the real last step back; call in tear-down.
void fatal_trap_remove();

// The text of the fatal error fn raised, or "" when it returned normally.
template <typename F>
std::string fatal_text_of(F &&fn) {
  try {
    fn();
  } catch (const FatalError &e) {
    return e.text;
  }
  return "";
}
