// The game's display settings in RES.DAT and the Performance Settings dialog.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/base/ff.h"
#include "core/base/stream.h"
#include "launcher/launcher.h"
#include "platform/gtk/plat_ui.h"
#include "platform/plat_files.h"

// Code 6 (640x480), full screen and high distance; these stay when RES.DAT is absent or
// unreadable.
sDisplaySettings display_settings = {6, 0, 0};

namespace {

constexpr int LINE_SIZE = 63;    // one line of at most 62 characters is read
constexpr int DIALOG_TEXT = 64;  // the dialog's caption buffers

struct Resolution {
  const char *text;
  int32_t code;
};
// The list's order is the dropdown's order; an index maps to its code here and back.
const Resolution resolutions[6] = {{"320x200", 3}, {"400x300", 4}, {"512x384", 5},
                                   {"640x480", 6}, {"800x600", 8}, {"1024x768", 1}};

// The template, in tab order; its texts are replaced from the string table.
const sPlatUiItem performance_items[] = {
    {PLAT_UI_ITEM_STATIC, IDC_RESOLUTION_LABEL, 5, 5, 36, 8, "Resolution:", 1},
    {PLAT_UI_ITEM_GROUPBOX, IDC_DISPLAY_GROUP, 5, 20, 90, 40, "Display", 0},
    {PLAT_UI_ITEM_RADIO, IDC_FULLSCREEN, 10, 30, 80, 10, "Full Screen", 1},
    {PLAT_UI_ITEM_RADIO, IDC_WINDOWED, 10, 45, 80, 10, "Windowed", 0},
    {PLAT_UI_ITEM_GROUPBOX, IDC_DISTANCE_GROUP, 105, 20, 85, 40, "Drawing Distance", 0},
    {PLAT_UI_ITEM_RADIO, IDC_DISTANCE_HIGH, 111, 30, 69, 10, "High", 1},
    {PLAT_UI_ITEM_RADIO, IDC_DISTANCE_LOW, 111, 44, 69, 10, "Low", 0},
    {PLAT_UI_ITEM_DEFPUSH, 1, 5, 65, 40, 14, "OK", 0},
    {PLAT_UI_ITEM_PUSH, 2, 150, 65, 42, 14, "Cancel", 0},
    {PLAT_UI_ITEM_DROPLIST, IDC_RESOLUTION, 45, 5, 65, 75, nullptr, 0},
};
// The dialog is 197 by 83 units; the item count follows the array.
const sPlatUiTemplate performance_template = {
    "Performance Settings", 197, 83, performance_items,
    static_cast<int>(sizeof performance_items / sizeof performance_items[0])};

// Matches the C locale's white space without calling isspace on a possibly negative char.
bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

}  // namespace

// A code missing from the table, such as 2, gives index 3, the 640x480 entry.
int display_code_to_index(int32_t code) {
  for (int i = 0; i < 6; i++)
    if (resolutions[i].code == code) return i;
  return 3;
}

// Any index outside 0 to 5, such as -1 when nothing is selected, gives code 6.
int32_t display_index_to_code(int index) { return index >= 0 && index < 6 ? resolutions[index].code : 6; }

// Without digits the code is left as it was and both flags are cleared: "8 W L" gives 8, windowed,
// low; "abc" keeps the code and gives full screen, high.
void display_scan_line(const char *line, sDisplaySettings *settings) {
  // "%d %c %c", with a number beyond the int range saturating instead of overflowing.
  const char *p = line;
  char window = 0, distance = 0;
  while (is_space(*p)) p++;
  int sign = 1;
  const char *digits = p;
  if (*digits == '-' || *digits == '+') sign = *digits++ == '-' ? -1 : 1;
  if (*digits >= '0' && *digits <= '9') {
    long long v = 0;
    for (; *digits >= '0' && *digits <= '9'; digits++)
      if (v <= 0x80000000LL) v = v * 10 + (*digits - '0');
    v *= sign;
    settings->video_mode_code = static_cast<int32_t>(v > INT32_MAX   ? INT32_MAX
                                                     : v < INT32_MIN ? INT32_MIN
                                                                     : v);
    p = digits;
    while (is_space(*p)) p++;
    // The window letter is the first non-blank after the number and the distance letter the next;
    // a missing letter reads as full screen or high.
    if (*p) {
      window = *p++;
      while (is_space(*p)) p++;
      distance = *p;
    }
  }
  settings->windowed = window == 'W' || window == 'w';
  settings->low_draw_distance = distance == 'L' || distance == 'l';
}

// Does nothing when the game is not installed or the folder or RES.DAT cannot be opened; only the
// first line is read.
void read_display_settings() {
  char dir[LAUNCHER_PATH_SIZE];
  if (!launcher_install_dir(dir)) return;
  sFFRoot *root = ff_open_root(dir, nullptr);
  if (!root) return;
  sFFStream *s = ff_fopen(root, "res.dat", "rb");
  if (s) {
    // Zero-filled so the scan sees an empty line if the read stores nothing.
    char line[LINE_SIZE] = {};
    ff_read_line(s, line, LINE_SIZE);
    display_scan_line(line, &display_settings);
    ff_fclose(s);
  }
  ff_close_root(root);
}

int write_display_settings() {
  char dir[LAUNCHER_PATH_SIZE];
  if (!launcher_install_dir(dir)) return -1;
  sFFRoot *root = ff_open_root(dir, nullptr);
  if (!root) return -1;
  // An existing RES.DAT is replaced whatever the case of its name; the file is swapped in whole,
  // so a planted link is replaced rather than written through and a kill leaves old or new.
  const std::string path = std::string(root->name) + "res.dat";
  ff_close_root(root);
  char text[64];
  const int n =
      std::snprintf(text, sizeof text, "%d %c %c\r\n", display_settings.video_mode_code,
                    display_settings.windowed ? 'W' : 'F', display_settings.low_draw_distance ? 'L' : 'H');
  // A failed or cut-off format writes nothing; the longest line, "-2147483648 W L\r\n", is 17
  // characters.
  if (n <= 0 || n >= static_cast<int>(sizeof text)) return -1;
  if (plat_replace_file(path.c_str(), text, static_cast<unsigned long>(n))) return 0;
  // An install folder the player may not write can still hold a RES.DAT the player may: that one
  // is rewritten in place (a regular file only, never through a link).
  if (errno != EACCES && errno != EPERM) return -1;
  return plat_write_in_place(path.c_str(), text, static_cast<unsigned long>(n)) ? 0 : -1;
}

intptr_t performance_dialog_proc(sPlatUiDialog *dialog, uint32_t message, uintptr_t wparam, intptr_t) {
  if (message == PLAT_UI_INITDIALOG) {
    struct Caption {
      int id, control;
    };
    static const Caption captions[] = {{IDS_PERFORMANCE, 0},
                                       {IDS_DISPLAY, IDC_DISPLAY_GROUP},
                                       {IDS_DISTANCE, IDC_DISTANCE_GROUP},
                                       {IDS_FULLSCREEN, IDC_FULLSCREEN},
                                       {IDS_WINDOWED, IDC_WINDOWED},
                                       {IDS_HIGH, IDC_DISTANCE_HIGH},
                                       {IDS_LOW, IDC_DISTANCE_LOW},
                                       {IDS_OK, 1},
                                       {IDS_CANCEL, 2},
                                       {IDS_RESOLUTION, IDC_RESOLUTION_LABEL}};
    // Each caption comes from the string table; a missing entry leaves that caption empty.
    for (const Caption &c : captions) {
      char text[DIALOG_TEXT];
      launcher_text(c.id, text, DIALOG_TEXT);
      plat_ui_dlg_set_text(dialog, c.control, text);
    }
    // Clicking the radio buttons sets both groups from the current settings before the dialog
    // shows.
    plat_ui_dlg_click(dialog, display_settings.windowed ? IDC_WINDOWED : IDC_FULLSCREEN);
    plat_ui_dlg_click(dialog, display_settings.low_draw_distance ? IDC_DISTANCE_LOW : IDC_DISTANCE_HIGH);
    for (const Resolution &r : resolutions) plat_ui_dlg_add_string(dialog, IDC_RESOLUTION, r.text);
    plat_ui_dlg_set_selection(dialog, IDC_RESOLUTION,
                              display_code_to_index(display_settings.video_mode_code));
    return 1;
  }
  if (message != PLAT_UI_COMMAND) return 0;
  // The low 16 bits carry the control id; 1 and 2 are OK and Cancel from the template.
  const int id = static_cast<int>(wparam & 0xFFFF);
  if (id == 1) {
    // Only OK copies the controls back into display_settings; Cancel leaves them as read.
    display_settings.video_mode_code = display_index_to_code(plat_ui_dlg_selection(dialog, IDC_RESOLUTION));
    display_settings.windowed = plat_ui_dlg_checked(dialog, IDC_WINDOWED) ? 1 : 0;
    display_settings.low_draw_distance = plat_ui_dlg_checked(dialog, IDC_DISTANCE_LOW) ? 1 : 0;
    plat_ui_end_dialog(dialog, 0);
    return 1;
  }
  if (id == 2) {
    plat_ui_end_dialog(dialog, -1);
    return 1;
  }
  // Other commands, such as radio and list changes, are left to the dialog itself.
  return 0;
}

// Runs modal over launcher_window and returns the code given to plat_ui_end_dialog.
int launcher_performance_dialog() {
  return plat_ui_dialog_box(&performance_template, launcher_window, performance_dialog_proc, 0);
}
