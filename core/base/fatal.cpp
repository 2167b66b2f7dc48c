#include "core/base/fatal.h"

#include <cstdio>

#include "core/base/ff.h"
#include "core/base/list.h"
#include "platform/plat_window.h"

namespace {
[[noreturn]] void fatal_show_and_exit(const char *text);
}  // namespace

// ---- fatal path state -------------------------------------------------------------------
int fatal_error_entered = 0;                 // the callbacks run only for the first fatal error
static sList *exit_callback_list = nullptr;  // exit callbacks, newest first
fatal_final_fn fatal_final_hook = fatal_show_and_exit;

void add_exit_callback(exit_callback_fn fn) {
  if (!exit_callback_list) exit_callback_list = list_new();
  if (exit_callback_list) list_push_front(reinterpret_cast<uintptr_t>(fn), exit_callback_list);
}

namespace {

// The default last step (leave full screen, show the box, exit with FATAL_EXIT_STATUS).
void fatal_show_and_exit(const char *text) {
  plat_window_leave_fullscreen();
  plat_fatal_exit("Fatal Error", text, FATAL_EXIT_STATUS);
}

}  // namespace

void fatal_error(const char *format, ...) {
  char text[FATAL_TEXT_SIZE];
  if (format) {
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
  } else {
    std::snprintf(text, sizeof text, "No Message");
  }
  if (!fatal_error_entered) {
    fatal_error_entered = 1;
    if (exit_callback_list) {
      for (sListNode *n = exit_callback_list->next; n != exit_callback_list; n = n->next) {
        auto fn = reinterpret_cast<exit_callback_fn>(n->data);
        if (fn) fn();
      }
    }
  }
  ff_close_all();
  fatal_final_hook(text);
  // The hook must not return; make sure the process ends if it does.
  fatal_show_and_exit(text);
}

void show_warning_box(const char *caption, const char *format, va_list args) {
  char text[FATAL_TEXT_SIZE];
  std::vsnprintf(text, sizeof text, format ? format : "", args);
  plat_message_box(caption, text);
}

void fatal_reset_for_tests() {
  fatal_error_entered = 0;
  if (exit_callback_list) list_destroy(exit_callback_list);
  exit_callback_list = nullptr;
  fatal_final_hook = fatal_show_and_exit;
}

void no_op() {}
