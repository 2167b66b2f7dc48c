// The shell's services to the whole engine: the one fatal path, exit callbacks, the warning
// box and no_op. Code that meets a fault it cannot recover from calls fatal_error; it runs the
// exit callbacks once, closes all open file streams, shows "Fatal Error" with the text and ends
// the process with FATAL_EXIT_STATUS.
#pragma once
#include <cstdarg>

constexpr int FATAL_TEXT_SIZE = 256;  // the formatted text is cut to 255 characters
constexpr int FATAL_EXIT_STATUS = 3;  // a fatal error never ends the process with success

using exit_callback_fn = int (*)();

// Set by the first fatal_error.
extern int fatal_error_entered;

// Formats the text like printf (null format: "No Message") and never returns.
[[noreturn]] void fatal_error(const char *format, ...) __attribute__((format(printf, 1, 2)));
// Registers a function for fatal_error to run (newest first).
void add_exit_callback(exit_callback_fn fn);
// Formats into a 256-byte text and shows a warning box with the caption.
void show_warning_box(const char *caption, const char *format, va_list args);

// The last step of the fatal path: shows the text and ends the process. Tests replace it with
// one that throws; it must not return.
using fatal_final_fn = void (*)(const char *text);
extern fatal_final_fn fatal_final_hook;
// Forgets the callbacks and the entered flag (tests only).
void fatal_reset_for_tests();

// An empty function: called at fixed points of start-up and tidy-up and installed as a
// do-nothing handler.
void no_op();
