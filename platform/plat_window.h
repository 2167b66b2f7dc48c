// Window, message queue and message box: the stand-in for the Win32 window services.
// The shell creates one window and pumps its messages; SDL events arrive here already
// translated into window messages carrying virtual-key rows, so game code never sees SDL.
#pragma once
#include <cstdint>

// Window messages (our own numbering; the meanings are those the shell and input expect).
enum : uint32_t {
  PLAT_MSG_NONE = 0,
  PLAT_MSG_QUIT,        // the queue's quit message (posted by plat_post_quit)
  PLAT_MSG_CLOSE,       // the user asked to close the window (or SIGINT/SIGTERM)
  PLAT_MSG_MOVE,        // wparam 0
  PLAT_MSG_SIZE,        // wparam PLAT_SIZE_*
  PLAT_MSG_ACTIVATE,    // wparam low word 1 active / 0 inactive, high word 1 when minimised
  PLAT_MSG_KEYDOWN,     // wparam virtual key, lparam scan-code bits 16-24, bit 30 auto-repeat
  PLAT_MSG_KEYUP,       // as KEYDOWN
  PLAT_MSG_SYSKEYDOWN,  // key with Alt held (does not reach the key table)
  PLAT_MSG_SYSKEYUP,
  PLAT_MSG_CHAR,  // wparam a Latin-1 character (8, 13 and 27 synthesised from keys)
  PLAT_MSG_ERASEBKGND,
  PLAT_MSG_SETCURSOR,
  PLAT_MSG_GETMINMAXINFO,
  PLAT_MSG_SYSCOMMAND,  // wparam PLAT_SC_*
  PLAT_MSG_CD_NOTIFY,   // end of a CD track (posted by the CD stand-in)
  PLAT_MSG_PAINT,
  PLAT_MSG_USER = 0x400,  // first number free for callers
};

enum : uint32_t { PLAT_SIZE_RESTORED = 0, PLAT_SIZE_MINIMIZED = 1, PLAT_SIZE_MAXIMIZED = 2 };
enum : uint32_t { PLAT_SC_TASKLIST = 1, PLAT_SC_SCREENSAVE, PLAT_SC_MONITORPOWER, PLAT_SC_OTHER };

// lparam bits of key messages
constexpr int32_t PLAT_KEY_REPEAT = 1 << 30;
constexpr int32_t PLAT_KEY_SCAN_MASK = 0x1FF0000;

struct sPlatMsg {
  uint32_t message;
  uintptr_t wparam;
  intptr_t lparam;
};

struct sPlatRect {
  int32_t left, top, right, bottom;
};

// Initialises the video subsystem (once); 1 on success, 0 when no video driver answers.
int plat_video_init();
// Shuts the window and the video subsystem down (safe to call twice).
void plat_video_shutdown();
// 1 when the video driver in use shows real windows (not SDL's dummy driver).
int plat_video_is_real();

// Creates the one window with a client area of w x h centred on the screen; title in Latin-1.
// Posts PLAT_MSG_ACTIVATE once the window is shown, as Windows does. 1 on success.
int plat_window_create(const char *title, int w, int h, int fullscreen);
// 1 while a window exists.
int plat_window_exists();
// The window's client area in screen coordinates (0,0,0,0 without a window).
void plat_window_client_rect(sPlatRect *r);
// The desktop size.
void plat_screen_size(int *w, int *h);
// Shows or hides the mouse cursor over the window.
void plat_show_cursor(int show);
// 1 while the mouse cursor is shown over the window (1 without video).
int plat_cursor_shown();
// Leaves full screen (the fatal path calls it before showing its box).
void plat_window_leave_fullscreen();

// Queue: 1 when a message is waiting (SDL events are translated first), without removing it.
int plat_peek_message();
// Removes the oldest message into *m: 1, 0 for PLAT_MSG_QUIT, -1 on failure (no message).
int plat_get_message(sPlatMsg *m);
// Appends a message to the queue.
void plat_post_message(uint32_t message, uintptr_t wparam, intptr_t lparam);
// Appends the quit message.
void plat_post_quit();
// Empties the queue (tests).
void plat_flush_messages();

// Keyboard state as GetKeyboardState: per virtual key, bit 7 down, bit 0 toggled.
void plat_keyboard_state(uint8_t state[256]);

// SIGINT and SIGTERM post PLAT_MSG_CLOSE (installed once).
void plat_install_signal_handlers();

// Shows a warning box (caption and text Latin-1). The text always goes to standard error;
// a box appears only under a real video driver, so headless runs never block.
void plat_message_box(const char *caption, const char *text);
// Ends the process with the status.
[[noreturn]] void plat_exit(int status);
// The fatal path's end: shows the box as plat_message_box does, then ends the process with the
// status. A SIGINT or SIGTERM while the box is up ends the process at once with that status.
[[noreturn]] void plat_fatal_exit(const char *caption, const char *text, int status);

// Single instance: takes the lock named by the window title; 1 when taken, 0 when another
// process holds it. plat_instance_held tests without taking. The lock file lies in
// XDG_RUNTIME_DIR, else in "kravolt-<uid>" of TMPDIR (or /tmp), a folder of this user's own that
// only this user may write to; it is never opened through a link. Without such a folder there is
// no lock: taking it succeeds and nothing is held.
int plat_instance_lock(const char *title);
int plat_instance_held(const char *title);

// Test hook: queues an SDL key event (SDL key code and scan code numbers, as SDL defines them)
// so that a test can follow it through the translation into window messages.
void plat_test_push_key(int sdl_keycode, int sdl_scancode, int down, int repeat);
// Test hook: queues an SDL mouse-motion event over the game window at (x, y).
void plat_test_push_mouse_motion(int x, int y);
// Test hook: plat_keyboard_state reports these 256 bytes instead of the keyboard (null: the
// keyboard again); the caller keeps them alive meanwhile.
void plat_test_set_keyboard_state(const uint8_t *state);
// Test hook: queues an SDL text-input event carrying UTF-8 text.
void plat_test_push_text(const char *utf8);
// Test hook: what the window shows, as width x height x 3 RGB bytes, top row first. 1 when the
// window's renderer is SDL's software renderer (SDL_RENDER_DRIVER=software) and its output is
// width x height; else 0 and rgb untouched.
int plat_test_read_window(uint8_t *rgb, int width, int height);
