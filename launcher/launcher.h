// The launcher: a small window program that starts the game from its install folder, runs the
// game CD's installer and DirectX set-up and the uninstall command, and edits RES.DAT. One thread;
// its window procedure carries out the buttons' actions. The program's entry is launcher_main.cpp.
#pragma once
#include <cstdint>

struct sFFRoot;
struct sPlatStrings;
struct sPlatUiWindow;
struct sPlatUiDialog;

// ---- resource and control ids -----------------------------------------------------------------
enum : int {
  IDS_INSERT_CD = 12,
  IDS_PLAY = 14,
  IDS_INSTALL_GAME = 15,
  IDS_INSTALL_DIRECTX = 16,
  IDS_UNINSTALL = 17,
  IDS_PLAY_ALT = 18,
  IDS_EXIT = 20,
  IDS_TITLE = 21,
  IDS_LAUNCHER_TITLE = 22,
  IDS_CD_ERROR = 23,
  IDS_INSTALL_ERROR = 24,
  IDS_GAME_CLASS = 25,
  IDS_GAME_TITLE = 26,
  IDS_LAUNCHER_CLASS = 27,
  IDS_PERFORMANCE = 28,
  IDS_DISPLAY = 29,
  IDS_DISTANCE = 30,
  IDS_FULLSCREEN = 31,
  IDS_WINDOWED = 32,
  IDS_HIGH = 33,
  IDS_LOW = 34,
  IDS_OK = 35,
  IDS_CANCEL = 36,
  IDS_RESOLUTION = 37,
  IDS_SETTINGS_ERROR = 38,  // the settings could not be saved in RES.DAT
};
enum : int {
  IDC_INSTALL_GAME = 8001,
  IDC_PLAY = 8002,
  IDC_PLAY_ALT = 8003,
  IDC_INSTALL_DIRECTX = 8004,
  IDC_EXIT = 8005,
  IDC_UNINSTALL = 8006,
  IDC_PERFORMANCE = 8011,
  IDC_WINDOWED = 1024,
  IDC_FULLSCREEN = 1025,
  IDC_DISTANCE_HIGH = 1026,
  IDC_DISTANCE_LOW = 1027,
  IDC_DISPLAY_GROUP = 1029,
  IDC_DISTANCE_GROUP = 1030,
  IDC_RESOLUTION_LABEL = 1031,
  IDC_RESOLUTION = 1032,
};
constexpr int IDI_LAUNCHER = 107;
constexpr int IDB_LAUNCHER = 127;
constexpr int IDD_PERFORMANCE = 151;

constexpr int LAUNCHER_TEXT_SIZE = 256;  // caption and message buffers (255 passed as the size)
constexpr int LAUNCHER_PATH_SIZE = 260;  // folder and registry value buffers

// ---- start-up (launcher_start.cpp) ------------------------------------------------------------
extern sPlatStrings *lang_library;      // the chosen language table; null: the own table
extern const char *launcher_instance;   // the launcher's own folder: picture, icon, tables
extern sPlatUiWindow *launcher_window;  // the main window

// The text of a string id from lang_library, or from the launcher's own table without one, into
// buffer (at most size - 1 characters): its length; an id the table lacks gives an empty text.
int launcher_text(int id, char *buffer, int size);
// The launcher's own table (English): the text of id, or null.
const char *launcher_own_text(int id);
// The language table for a lang.dat in the current folder, or the locale without one: the file
// name of the table ("qz_ger"), or null when none is chosen.
const char *launcher_choose_language();
// Start-up, the message loop and the end: the program's exit code.
int launcher_run(int show);

// ---- the window (launcher_window.cpp) ---------------------------------------------------------
intptr_t launcher_window_proc(sPlatUiWindow *window, uint32_t message, uintptr_t wparam, intptr_t lparam);
// Moves a top-level window to the middle of the screen.
void center_window(sPlatUiWindow *window);
// The error box for a code: 5 the CD's text, any other the installation's.
void show_launch_error(int code);
// 1 once the closing steps have run (every later message is ignored).
extern int launcher_closed;
// Forgets the window's state (tests that build several windows).
void launcher_window_reset_for_tests();

// ---- install lookups and CD search (launcher_install.cpp) -------------------------------------
constexpr int LAUNCHER_REG_VALUE_SIZE = 128;  // the value and sub-key buffers
extern sFFRoot *game_cd_root;                 // the root of the CD holding the marker, or null
extern int32_t cd_search_cancelled;           // 1 between a Cancel in the prompt and the search's end

int32_t read_app_path_value(const char *sub_key, const char *value, char *out);
int32_t read_uninstall_value(const char *sub_key, const char *value, char *out);
// The install folder into a zero-filled buffer of LAUNCHER_PATH_SIZE: 1 when the game is
// installed (the value read, not empty, not a single blank).
int launcher_install_dir(char *out);
// 1 when the text is a usable value (not empty, not a single blank).
int launcher_value_usable(const char *text);
int32_t find_game_cd();
int32_t search_cd_drives(const char *file);
int32_t probe_cd_file(sFFRoot *root, const char *file);
int32_t prompt_insert_cd();

// ---- display settings (launcher_display.cpp) --------------------------------------------------
struct sDisplaySettings {
  int32_t video_mode_code;    // resolution code, any integer read is kept
  int32_t windowed;           // 1 in a window
  int32_t low_draw_distance;  // 1 low drawing distance
};
extern sDisplaySettings display_settings;

void read_display_settings();
// Writes display_settings into RES.DAT in the install folder: 0, or -1 when nothing was written
// (the game not installed, its folder missing, or RES.DAT not writable).
int write_display_settings();
intptr_t performance_dialog_proc(sPlatUiDialog *dialog, uint32_t message, uintptr_t wparam, intptr_t lparam);
// Runs the Performance Settings dialog over the window: its result (0 OK, -1 Cancel).
int launcher_performance_dialog();
// Scans one res.dat line as "%d %c %c" into settings (the number saturates at the int range).
void display_scan_line(const char *line, sDisplaySettings *settings);
// The resolution list's index for a code (3 for unknown codes) and code for an index (6 outside).
int display_code_to_index(int32_t code);
int32_t display_index_to_code(int index);
