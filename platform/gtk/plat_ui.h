// The launcher's window toolkit over GTK 3 (the stand-in for the Win32 window, button, dialog
// and message-box services): one fixed-size window with a picture and push buttons at fixed
// places, a modal dialog built from a control template, message boxes and the message loop.
// Texts cross it in Latin-1. Events reach the caller's procedure as the messages below; a test
// input script (KRAVOLT_UI_SCRIPT, see plat_ui_script_set_text) can drive every loop.
#pragma once
#include <cstdint>

struct sPlatUiWindow;   // the main window
struct sPlatUiControl;  // a button of the main window
struct sPlatUiDialog;   // a running dialog
struct sPlatUiPicture;  // a loaded picture

// Messages (Win32 numbers, so the procedures read as the game's).
enum : uint32_t {
  PLAT_UI_CREATE = 0x0001,
  PLAT_UI_DESTROY = 0x0002,
  PLAT_UI_PAINT = 0x000F,
  PLAT_UI_INITDIALOG = 0x0110,
  PLAT_UI_COMMAND = 0x0111,
};
// Button notifications (the high word of a command's wparam).
enum : uint32_t {
  PLAT_UI_BN_CLICKED = 0,
  PLAT_UI_BN_DOUBLECLICKED = 5,
  PLAT_UI_BN_SETFOCUS = 6,
  PLAT_UI_BN_KILLFOCUS = 7,
};
inline uintptr_t plat_ui_command_wparam(int id, uint32_t code) {
  return (static_cast<uintptr_t>(code & 0xFFFF) << 16) | (static_cast<uint32_t>(id) & 0xFFFF);
}

using plat_ui_window_proc = intptr_t (*)(sPlatUiWindow *window, uint32_t message, uintptr_t wparam,
                                         intptr_t lparam);
using plat_ui_dialog_proc = intptr_t (*)(sPlatUiDialog *dialog, uint32_t message, uintptr_t wparam,
                                         intptr_t lparam);

// Opens the display: 1 when GTK answers, else 0 (no display). Loads the test input script named
// by KRAVOLT_UI_SCRIPT when set.
int plat_ui_init();

// ---- the main window --------------------------------------------------------------------------
// A fixed-size window with a client area of client_w x client_h and the title, its outer size
// counted as outer_w x outer_h; icon from a picture file (null: none). Calls proc with
// PLAT_UI_CREATE before it returns. Null when it cannot be made.
sPlatUiWindow *plat_ui_create_window(const char *title, const char *icon_path, int outer_w, int outer_h,
                                     int client_w, int client_h, plat_ui_window_proc proc);
void plat_ui_show_window(sPlatUiWindow *window);
// Destroys the window and its controls (the end of the program, tests).
void plat_ui_destroy_window(sPlatUiWindow *window);
// The window's position and outer size; the desktop's size; moving the window. A window manager
// may still place the window elsewhere.
void plat_ui_window_rect(sPlatUiWindow *window, int *left, int *top, int *right, int *bottom);
void plat_ui_screen_size(int *w, int *h);
void plat_ui_move_window(sPlatUiWindow *window, int x, int y);
// A push button at (x, y) of the client area with the command id; its notifications arrive as
// PLAT_UI_COMMAND. Tab and the arrow keys never move between buttons.
sPlatUiControl *plat_ui_create_button(sPlatUiWindow *window, const char *caption, int x, int y, int w, int h,
                                      int id);
// Greys a button out (0) or makes it usable (1).
void plat_ui_enable(sPlatUiControl *control, int enabled);

// Pictures: a file (BMP and the other formats the system can read), null when unreadable.
sPlatUiPicture *plat_ui_load_picture(const char *path);
void plat_ui_free_picture(sPlatUiPicture *picture);
// Draws w x h of the picture at (x, y) of the client area while the window paints (inside
// PLAT_UI_PAINT from the system); outside a paint only asks for a repaint.
void plat_ui_paint_picture(sPlatUiWindow *window, sPlatUiPicture *picture, int x, int y, int w, int h);

// The message loop: runs until plat_ui_quit, returns its code.
int plat_ui_run();
void plat_ui_quit(int code);

// ---- message boxes ----------------------------------------------------------------------------
enum { PLAT_UI_BOX_OK_ERROR = 0, PLAT_UI_BOX_RETRY_CANCEL = 1 };
enum { PLAT_UI_IDOK = 1, PLAT_UI_IDCANCEL = 2, PLAT_UI_IDRETRY = 4 };
// A modal box over owner (may be null) with the text, the caption and the buttons of kind; the
// text also goes to standard error. Closing the box answers Cancel (OK for a box with OK alone).
int plat_ui_message_box(sPlatUiWindow *owner, const char *text, const char *caption, int kind);

// ---- dialogs ----------------------------------------------------------------------------------
enum {
  PLAT_UI_ITEM_STATIC,    // left-aligned text
  PLAT_UI_ITEM_GROUPBOX,  // a frame with a caption
  PLAT_UI_ITEM_RADIO,     // automatic radio button; group 1 starts a new group
  PLAT_UI_ITEM_DEFPUSH,   // the default push button
  PLAT_UI_ITEM_PUSH,
  PLAT_UI_ITEM_DROPLIST,  // a drop-down list without an edit field
};
struct sPlatUiItem {
  int kind;
  int id;
  int x, y, w, h;    // dialog units
  const char *text;  // Latin-1, may be null
  int group;         // starts a group
};
struct sPlatUiTemplate {
  const char *caption;  // Latin-1
  int w, h;             // dialog units
  const sPlatUiItem *items;
  int count;
};
// Runs a modal dialog at the owner's top-left: PLAT_UI_INITDIALOG with param first, then a
// PLAT_UI_COMMAND per click (Escape and the close box give id 2). The result given to
// plat_ui_end_dialog, or -1 when the dialog cannot be made.
int plat_ui_dialog_box(const sPlatUiTemplate *tmpl, sPlatUiWindow *owner, plat_ui_dialog_proc proc,
                       intptr_t param);
void plat_ui_end_dialog(sPlatUiDialog *dialog, int result);
// Controls by id (0 names the dialog itself for plat_ui_dlg_set_text).
void plat_ui_dlg_set_text(sPlatUiDialog *dialog, int id, const char *text);
void plat_ui_dlg_click(sPlatUiDialog *dialog, int id);                         // BM_CLICK
int plat_ui_dlg_checked(sPlatUiDialog *dialog, int id);                        // BM_GETCHECK: 1 checked
void plat_ui_dlg_add_string(sPlatUiDialog *dialog, int id, const char *text);  // CB_ADDSTRING
void plat_ui_dlg_set_selection(sPlatUiDialog *dialog, int id, int index);      // CB_SETCURSEL
int plat_ui_dlg_selection(sPlatUiDialog *dialog, int id);                      // CB_GETCURSEL, -1 none

// ---- test input ---------------------------------------------------------------------------
// A script of one command a line, run one command per tick of whatever loop is running (nested
// loops of dialogs and boxes too):
//   click ID | focus ID | dclick ID   a button of the window, or a control of the open dialog
//   choose ID INDEX                   a row of the open dialog's drop-down list
//   escape | close                    Escape in the open dialog; the close box of the top window
//   box ok|retry|cancel               answers the open message box
//   state | dialog | cwd              print the buttons, the dialog's controls, the current folder
//   shot FILE                         save the top window as it shows as a PNG picture
//   wait                              let one tick pass
// Commands for a box or a dialog wait until one is open. Replaces any script loaded before.
void plat_ui_script_set_text(const char *text);
// 1 while script commands remain.
int plat_ui_script_pending();

// In-process tests: emit a button's signals, read its state, close the window, run what the
// loop has pending, and pretend another desktop size (0 x 0 restores the real one).
void plat_ui_test_click(sPlatUiWindow *window, int id);
void plat_ui_test_focus(sPlatUiWindow *window, int id);
void plat_ui_test_double_click(sPlatUiWindow *window, int id);
int plat_ui_test_button(sPlatUiWindow *window, int id, int *enabled, char *caption, int n);
// The place and size GTK gave a button inside the window's client area; 0 when there is none.
int plat_ui_test_button_box(sPlatUiWindow *window, int id, int *x, int *y, int *w, int *h);
// Where the open dialog stands on the screen and how large it is, and the client area of the
// main window, as the input script's "place" command last found them.
struct sPlatUiTestDialogPlace {
  int x, y, w, h;
  int owner_x, owner_y, owner_w, owner_h;
};
extern sPlatUiTestDialogPlace plat_ui_test_dialog_place;
void plat_ui_test_close(sPlatUiWindow *window);
// A key press on the window (a GDK key name such as "Tab"): 1 when the window kept it from the
// widgets; the id of the button with the focus (0: none).
int plat_ui_test_key(sPlatUiWindow *window, const char *key_name);
int plat_ui_test_focus_id(sPlatUiWindow *window);
// The colour the client area shows at (x, y): 1 and rgb, or 0 when it cannot be read.
int plat_ui_test_pixel(sPlatUiWindow *window, int x, int y, uint8_t rgb[3]);
void plat_ui_test_iterate();
void plat_ui_test_set_screen_size(int w, int h);
