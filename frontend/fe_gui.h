// The menu file and the character map: every screen, item, widget and text of the menus is data
// in the language's "guipc???.gui", and "cmap.dat" maps each byte to a glyph of the three menu
// fonts. Both are read on every front-end entry, checked whole (a bad file is fatal, naming the
// file and the field) and kept in the fixed tables below, addressed by index and text number.
#pragma once
#include <cstddef>
#include <cstdint>

struct sTexture;
struct sGuiButton;
struct sGuiWidget;

constexpr int GUI_MAX_SCREENS = 96;
constexpr int GUI_MAX_BUTTONS = 256;
constexpr int GUI_MAX_WIDGETS = 128;
constexpr int GUI_POOL_SIZE = 1024;
constexpr int GUI_MAX_TEXTS = 480;
constexpr int GUI_TEXT_SIZE = 80;
constexpr int GUI_SCREEN_BYTES = 44;
constexpr int GUI_BUTTON_BYTES = 64;
constexpr int GUI_WIDGET_BYTES = 56;
constexpr int GUI_SCREEN_MAX_ITEMS = 128;  // saved selections are signed bytes

// The file header: five block sizes and the fixed-text base.
struct sGuiHeader {
  uint32_t screens_size;  // bytes
  uint32_t buttons_size;  // bytes
  uint32_t widgets_size;  // bytes
  uint32_t pool_size;     // bytes
  uint32_t text_count;    // 80-byte records
  uint32_t fixed_text_base;
};

// A screen (44 bytes in the file); the first item and widget are resolved to addresses.
struct sGuiScreen {
  uint32_t reserved;
  int32_t back;  // the screen fe_back returns to
  uint32_t two_player;
  uint32_t kind;  // gui_screen_kind after the load-time rewrites
  int32_t grid_x, grid_y;
  uint32_t button_count;
  sGuiButton *buttons;  // the first item (the file holds its index)
  uint32_t widget_count;
  sGuiWidget *widgets;  // the first widget (the file holds its index)
  uint32_t centre;
  uint32_t first_button, first_widget;  // the file's indices, kept for the writer's round trip
};

// An item of a screen (64 bytes in the file).
struct sGuiButton {
  uint32_t kind;         // 1 link item; 0-2 drawn with plates
  const char *caption;   // null none
  const char *caption2;  // null none
  const char *caption3;  // null none
  char course[8];        // NUL-padded, not necessarily terminated
  sTexture *icon;        // null none (or the sprite is missing)
  int32_t x, y;
  uint8_t enabled, visible;
  int8_t link;
  int8_t tank;
  int16_t condition_arg;
  uint8_t plate;
  uint8_t language;
  uint32_t race_start;
  int32_t widget;  // index among the screen's widgets, -1 none
  uint32_t condition;
  uint32_t action;
  int32_t vehicle_class;  // -1 none
  // The file's words behind the resolved fields.
  uint32_t caption_number, line2_offset, line3_offset, icon_offset;
};

// A widget of a screen (56 bytes in the file).
struct sGuiWidget {
  uint32_t type;  // 1-3 sliders, 4 toggle, 5 key binding, 6 label, 7 course panel, 8 text field,
                  // 9 list box, 10 joystick-button binding
  int32_t x, y;
  int16_t width;
  uint8_t enabled, visible;
  int32_t min, max, value, position;
  int32_t slot;  // the control slot of a binding
  uint32_t condition;
  uint32_t calibration;
  uint32_t source;  // gui_data_source
  int32_t setting;
  const char *label;  // null none
  uint32_t label_number;
};

// One glyph of the character map.
struct sCmapEntry {
  uint32_t present;
  uint32_t font;  // 0 "gfont", 2 "gfont3", others "gfont2b"
  uint32_t u, v;  // top-left texel of the 16 x 16 glyph
  uint32_t advance;
};

// ---- the loaded menu file ------------------------------------------------------------------
extern sGuiScreen gui_screens[GUI_MAX_SCREENS];
extern sGuiButton gui_buttons[GUI_MAX_BUTTONS];
extern sGuiWidget gui_widgets[GUI_MAX_WIDGETS];
extern char gui_texts[GUI_MAX_TEXTS][GUI_TEXT_SIZE];
extern int gui_screen_count, gui_button_count, gui_widget_count, gui_text_count;
extern int32_t gui_fixed_text_base;  // B
extern char gui_file_name[16];       // the file loaded last, "guipceng.gui"
extern char fe_axis_names[6][16];    // B+53 to B+58
// The fixed texts B+13, B+14, B+15, B+16, B+29, B+44, B+65 ... B+70.
extern const char *gui_fixed_texts[71];

// Screens recorded by kind at load: 0 until a loaded file records them; a later file without the
// kind leaves the index it had (the language and session screens go back to 0 on every load).
extern int32_t fe_best_times_screen, fe_language_screen, fe_network_screen, fe_sessions_screen,
    fe_join_room_screen, fe_other_room_screen, fe_serial_screen, fe_modem_screen, fe_host_screen,
    fe_host_room_screen, fe_lobby_host_screen, fe_lobby_screen, fe_quit_screen;

// ---- the character map ----------------------------------------------------------------------
extern sCmapEntry fe_cmap[256];

// Text n of the menu file, counted from 1; "" for a number the file does not hold.
const char *gui_text(int n);
// Reads the language's menu file into the tables (fatal when missing or malformed).
void load_gui_file();
// Reads cmap.dat into fe_cmap (fatal when missing or malformed); after load_gui_file.
void load_cmap();
struct sFFStream;
// Reads cmap.dat's entries from an open stream into fe_cmap (fatal on a malformed entry).
void cmap_load_stream(sFFStream *f);
// Forgets the "GUI" root (after the packed-file layer was shut down).
void gui_forget_root();
// The menu file's name for a language: "guipceng.gui" for 0, 1 and unknown values.
const char *gui_file_name_for(int language);

// Checks and loads a menu-file image held in memory (the loader's work after reading the file):
// fatal, naming `name` and the field, when it is malformed. Icons are loaded when load_icons.
void gui_load_image(const char *name, const uint8_t *data, size_t size, int load_icons);
