// The menu file loader and the character map. The file is outside input: every block size,
// index, offset and code is checked before it is used, and a bad one ends the program naming
// the file and the field. The 32-bit address fields of the file become runtime records with real
// pointers into the fixed tables (the file holds indices and offsets).
#include "frontend/fe_gui.h"

#include <cstring>
#include <vector>

#include "core/base/fatal.h"
#include "core/base/ff.h"
#include "core/base/stream.h"
#include "frontend/fe.h"
#include "game/startup.h"
#include "graphics/texture.h"

// ---- the loaded menu file ------------------------------------------------------------------

namespace {

sGuiHeader gui_header;

}  // namespace

sGuiScreen gui_screens[GUI_MAX_SCREENS];
sGuiButton gui_buttons[GUI_MAX_BUTTONS];
sGuiWidget gui_widgets[GUI_MAX_WIDGETS];

namespace {

char gui_name_pool[GUI_POOL_SIZE];

}  // namespace

char gui_texts[GUI_MAX_TEXTS][GUI_TEXT_SIZE];
int gui_screen_count, gui_button_count, gui_widget_count, gui_text_count;
int32_t gui_fixed_text_base;
char gui_file_name[16];
char fe_axis_names[6][16];
const char *gui_fixed_texts[71];

int32_t fe_best_times_screen, fe_language_screen, fe_network_screen, fe_sessions_screen, fe_join_room_screen,
    fe_other_room_screen, fe_serial_screen, fe_modem_screen, fe_host_screen, fe_host_room_screen,
    fe_lobby_host_screen, fe_lobby_screen, fe_quit_screen;

sCmapEntry fe_cmap[256];

static sFFRoot *gui_root;  // "GUI" under the current directory, opened once and kept

// Coordinates beyond this are refused: positions are multiplied into quarter pixels and grid
// cells into view pixels, which must stay inside 32 bits.
constexpr int32_t GUI_MAX_COORD = 100000;
constexpr int32_t GUI_MAX_GRID = 1000;

const char *gui_text(int n) {
  // A whole empty record, so that a reader looking for a second line stays inside it.
  static const char empty[GUI_TEXT_SIZE] = {};
  if (n < 1 || n > gui_text_count) return empty;
  return gui_texts[n - 1];
}

const char *gui_file_name_for(int lang) {
  switch (lang) {
    case 2: return "guipcfre.gui";
    case 3: return "guipcger.gui";
    case 4: return "guipcspa.gui";
    case 5: return "guipcita.gui";
    default: return "guipceng.gui";
  }
}

// ---- reading the image ---------------------------------------------------------------------
namespace {
struct Reader {
  const char *name;
  const uint8_t *data;
  size_t size;
  uint32_t u32(size_t at) const {
    return uint32_t(data[at]) | uint32_t(data[at + 1]) << 8 | uint32_t(data[at + 2]) << 16 |
           uint32_t(data[at + 3]) << 24;
  }
  int32_t i32(size_t at) const { return int32_t(u32(at)); }
  int16_t i16(size_t at) const { return int16_t(uint16_t(data[at] | data[at + 1] << 8)); }
  [[noreturn]] void bad(const char *field, long index) const {
    if (index >= 0) fatal_error("Gui file %s: bad %s in record %ld", name, field, index);
    fatal_error("Gui file %s: bad %s", name, field);
  }
};

// A text number of the file: 0 none, else 1..count.
void check_text_number(const Reader &r, uint32_t n, const char *field, long index) {
  if (n > uint32_t(gui_text_count)) r.bad(field, index);
}
bool in_range(int32_t v, int32_t lo, int32_t hi) { return v >= lo && v <= hi; }
}  // namespace

void gui_load_image(const char *name, const uint8_t *data, size_t size, int load_icons) {
  Reader r{name, data, size};
  // Header and block sizes: whole records within the capacities, all present in the file.
  if (size < 24) r.bad("header", -1);
  sGuiHeader h;
  h.screens_size = r.u32(0);
  h.buttons_size = r.u32(4);
  h.widgets_size = r.u32(8);
  h.pool_size = r.u32(12);
  h.text_count = r.u32(16);
  h.fixed_text_base = r.u32(20);
  if (h.screens_size % GUI_SCREEN_BYTES || h.screens_size > GUI_MAX_SCREENS * GUI_SCREEN_BYTES)
    r.bad("screens block size", -1);
  if (h.buttons_size % GUI_BUTTON_BYTES || h.buttons_size > GUI_MAX_BUTTONS * GUI_BUTTON_BYTES)
    r.bad("buttons block size", -1);
  if (h.widgets_size % GUI_WIDGET_BYTES || h.widgets_size > GUI_MAX_WIDGETS * GUI_WIDGET_BYTES)
    r.bad("widgets block size", -1);
  if (h.pool_size > GUI_POOL_SIZE) r.bad("name pool size", -1);
  if (h.text_count > GUI_MAX_TEXTS) r.bad("text count", -1);
  const size_t screens_at = 24, buttons_at = screens_at + h.screens_size,
               widgets_at = buttons_at + h.buttons_size, pool_at = widgets_at + h.widgets_size,
               texts_at = pool_at + h.pool_size, end = texts_at + size_t(h.text_count) * GUI_TEXT_SIZE;
  if (size < end) r.bad("length (file ends inside a block)", -1);
  const int nscreens = int(h.screens_size / GUI_SCREEN_BYTES);
  const int nbuttons = int(h.buttons_size / GUI_BUTTON_BYTES);
  const int nwidgets = int(h.widgets_size / GUI_WIDGET_BYTES);
  const int ntexts = int(h.text_count);
  if (nscreens < 1) r.bad("screens block size", -1);

  // Texts: each record holds its strings within its 80 bytes.
  for (int i = 0; i < ntexts; i++) {
    if (data[texts_at + size_t(i) * GUI_TEXT_SIZE + GUI_TEXT_SIZE - 1] != 0)
      r.bad("text (not terminated)", i + 1);
  }
  // B+70 is the highest fixed text the menus use.
  const int64_t base = int64_t(int32_t(h.fixed_text_base));
  if (base + 13 < 1 || base + 70 > ntexts) r.bad("fixed text base", -1);
  // Name pool: the last name ends inside the pool.
  if (h.pool_size && data[pool_at + h.pool_size - 1] != 0) r.bad("name pool (not terminated)", -1);

  gui_header = h;
  gui_screen_count = nscreens;
  gui_button_count = nbuttons;
  gui_widget_count = nwidgets;
  gui_text_count = ntexts;
  gui_fixed_text_base = int32_t(base);
  memset(gui_texts, 0, sizeof gui_texts);
  if (ntexts) memcpy(gui_texts, data + texts_at, size_t(ntexts) * GUI_TEXT_SIZE);
  memset(gui_name_pool, 0, sizeof gui_name_pool);
  if (h.pool_size) memcpy(gui_name_pool, data + pool_at, h.pool_size);

  // Widgets.
  for (int i = 0; i < nwidgets; i++) {
    const size_t a = widgets_at + size_t(i) * GUI_WIDGET_BYTES;
    sGuiWidget &w = gui_widgets[i];
    w.type = r.u32(a);
    w.x = r.i32(a + 4);
    w.y = r.i32(a + 8);
    w.width = r.i16(a + 12);
    w.enabled = data[a + 14];
    w.visible = data[a + 15];
    w.min = r.i32(a + 16);
    w.max = r.i32(a + 20);
    w.value = r.i32(a + 24);
    w.position = r.i32(a + 28);
    w.slot = r.i32(a + 32);
    w.condition = r.u32(a + 36);
    w.calibration = r.u32(a + 40);
    w.source = r.u32(a + 44);
    w.setting = r.i32(a + 48);
    w.label_number = r.u32(a + 52);
    if (w.type < 1 || w.type > 10) r.bad("widget type", i);
    if (!in_range(w.x, -GUI_MAX_COORD, GUI_MAX_COORD) || !in_range(w.y, -GUI_MAX_COORD, GUI_MAX_COORD))
      r.bad("widget position", i);
    if (w.source > 28) r.bad("widget data source", i);
    check_text_number(r, w.label_number, "widget label", i);
    const bool slider = w.type >= 1 && w.type <= 3;
    if ((slider || w.type == 8 || w.type == 9) && w.width < 1) r.bad("widget width", i);
    if (slider && !(w.min < w.max)) r.bad("slider range", i);
    if (slider && int64_t(w.max) - int64_t(w.min) > 0x7FFFFF) r.bad("slider range", i);
    if ((w.type == 5 || w.type == 10) && !in_range(w.slot, 1, 24)) r.bad("binding slot", i);
    // Settings that index two-entry tables: per player or per joystick device.
    const bool two_entry = w.type == 5 || w.source == 1 || w.source == 2 || w.calibration != 0 ||
                           w.condition == 2 || w.condition == 3 || w.condition == 14;
    if (two_entry && !in_range(w.setting, 0, 1)) r.bad("widget setting index", i);
    w.label = w.label_number ? gui_texts[w.label_number - 1] : nullptr;
  }

  // Buttons.
  for (int i = 0; i < nbuttons; i++) {
    const size_t a = buttons_at + size_t(i) * GUI_BUTTON_BYTES;
    sGuiButton &b = gui_buttons[i];
    b.kind = r.u32(a);
    b.caption_number = r.u32(a + 4);
    b.line2_offset = r.u32(a + 8);
    b.line3_offset = r.u32(a + 12);
    memcpy(b.course, data + a + 16, 8);
    b.icon_offset = r.u32(a + 24);
    b.x = r.i32(a + 28);
    b.y = r.i32(a + 32);
    b.enabled = data[a + 36];
    b.visible = data[a + 37];
    b.link = int8_t(data[a + 38]);
    b.tank = int8_t(data[a + 39]);
    b.condition_arg = r.i16(a + 40);
    b.plate = data[a + 42];
    b.language = data[a + 43];
    b.race_start = r.u32(a + 44);
    b.widget = r.i32(a + 48);
    b.condition = r.u32(a + 52);
    b.action = r.u32(a + 56);
    b.vehicle_class = r.i32(a + 60);
    if (!in_range(b.x, -GUI_MAX_COORD, GUI_MAX_COORD) || !in_range(b.y, -GUI_MAX_COORD, GUI_MAX_COORD))
      r.bad("item position", i);
    check_text_number(r, b.caption_number, "item caption", i);
    if (b.line2_offset >= GUI_TEXT_SIZE) r.bad("item second line offset", i);
    if (b.line3_offset >= GUI_TEXT_SIZE) r.bad("item third line offset", i);
    if (b.icon_offset > h.pool_size) r.bad("item icon name", i);
    if (b.tank < 0 || b.tank > 15) r.bad("item tank number", i);
    if (b.language > 5) r.bad("item language", i);
    if (!in_range(b.vehicle_class, -1, 2)) r.bad("item vehicle class", i);
    if ((b.condition == 2 || b.condition == 3 || b.condition == 14) && !in_range(b.condition_arg, 0, 1))
      r.bad("item condition argument", i);
    if (!in_range(b.link, -1, nscreens - 1) || (b.kind == 1 && b.link < 0)) r.bad("item link screen", i);
    // Captions: the number gives the text; the line offsets count only when the lines before
    // them are set.
    b.caption = b.caption2 = b.caption3 = nullptr;
    if (b.caption_number) {
      char *t = gui_texts[b.caption_number - 1];
      b.caption = t;
      if (b.line2_offset) {
        b.caption2 = t + b.line2_offset;
        if (b.line3_offset) b.caption3 = t + b.line3_offset;
      }
    }
    b.icon = nullptr;
    if (b.icon_offset) {
      const char *icon = gui_name_pool + b.icon_offset - 1;
      if (strlen(icon) > TEXTURE_NAME_MAX) r.bad("item icon name", i);
      if (load_icons) b.icon = load_texture(icon, TEX_LEVEL);
    }
  }

  // Screens: items and widgets within the blocks, back screens within the table.
  fe_language_screen = 0;
  fe_sessions_screen = 0;
  for (int i = 0; i < nscreens; i++) {
    const size_t a = screens_at + size_t(i) * GUI_SCREEN_BYTES;
    sGuiScreen &s = gui_screens[i];
    s.reserved = r.u32(a);
    s.back = r.i32(a + 4);
    s.two_player = r.u32(a + 8);
    s.kind = r.u32(a + 12);
    s.grid_x = r.i32(a + 16);
    s.grid_y = r.i32(a + 20);
    s.button_count = r.u32(a + 24);
    s.first_button = r.u32(a + 28);
    s.widget_count = r.u32(a + 32);
    s.first_widget = r.u32(a + 36);
    s.centre = r.u32(a + 40);
    if (!in_range(s.back, 0, nscreens - 1)) r.bad("back screen", i);
    if (!in_range(s.grid_x, -GUI_MAX_GRID, GUI_MAX_GRID) || !in_range(s.grid_y, -GUI_MAX_GRID, GUI_MAX_GRID))
      r.bad("grid position", i);
    if (s.button_count > GUI_SCREEN_MAX_ITEMS) r.bad("item count", i);
    if (s.widget_count > GUI_SCREEN_MAX_ITEMS) r.bad("widget count", i);
    if (s.first_button > uint32_t(nbuttons) || s.button_count > uint32_t(nbuttons) - s.first_button)
      r.bad("first item", i);
    if (s.first_widget > uint32_t(nwidgets) || s.widget_count > uint32_t(nwidgets) - s.first_widget)
      r.bad("first widget", i);
    s.buttons = gui_buttons + s.first_button;
    s.widgets = gui_widgets + s.first_widget;
    for (uint32_t k = 0; k < s.button_count; k++) {
      const int32_t w = s.buttons[k].widget;
      if (w != -1 && !in_range(w, 0, int32_t(s.widget_count) - 1))
        r.bad("item widget index", long(s.first_button + k));
    }
  }
  // The kind rules, in file order (the kind-14 rule looks at its back screen as it stands).
  int kind13 = -1;
  for (int i = 0; i < nscreens; i++) {
    sGuiScreen &s = gui_screens[i];
    switch (s.kind) {
      case 3: s.kind = 0; break;
      case 22: s.kind = 0; break;
      case 1: fe_best_times_screen = i; break;
      case 5: s.kind = 0; break;
      case 6:
        fe_language_screen = i;
        s.kind = 0;
        break;
      case 23:
        fe_quit_screen = i;
        s.kind = 0;
        break;
      case 12:
        fe_network_screen = i;
        s.kind = 0;
        break;
      case 13:
        fe_sessions_screen = i;
        kind13 = i;
        s.kind = 0;
        break;
      case 16:
        fe_serial_screen = i;
        s.kind = 0;
        break;
      case 17: fe_modem_screen = i; break;
      case 18:
        fe_host_screen = i;
        s.kind = 0;
        break;
      case 19:
        fe_host_room_screen = i;
        s.kind = 15;
        break;
      case 20:
        fe_lobby_host_screen = i;
        s.kind = 0;
        break;
      case 21: fe_lobby_screen = i; break;
      case 14:
        if (gui_screens[s.back].kind == 13 || s.back == kind13)
          fe_join_room_screen = i;
        else
          fe_other_room_screen = i;
        break;
      default: break;
    }
  }
  // The fixed texts and the axis names.
  for (int k = 0; k <= 70; k++) gui_fixed_texts[k] = gui_text(int(base) + k);
  for (int k = 0; k < 6; k++) {
    memset(fe_axis_names[k], 0, 16);
    strncpy(fe_axis_names[k], gui_text(int(base) + 53 + k), 15);
  }
}

// ---- the files -------------------------------------------------------------------------------
// The stream into a buffer, read until it holds more than limit bytes (the blocks of the largest
// menu file): whatever lies beyond a file's blocks is never looked at.
static std::vector<uint8_t> read_whole(sFFStream *f, size_t limit) {
  std::vector<uint8_t> out;
  uint8_t chunk[4096];
  for (;;) {
    const int n = ff_read_bytes(f, chunk, int(sizeof chunk));
    if (n <= 0) break;
    out.insert(out.end(), chunk, chunk + n);
    if (out.size() > limit) break;
  }
  return out;
}

void gui_forget_root() { gui_root = nullptr; }

void load_gui_file() {
  fe_language_screen = 0;
  if (!gui_root) gui_root = ff_open_root("GUI", ff_cwd_dir);
  fe_sessions_screen = 0;
  const char *name = gui_file_name_for(language);
  snprintf(gui_file_name, sizeof gui_file_name, "%s", name);
  sFFStream *f = gui_root ? ff_fopen(gui_root, name, "rb") : nullptr;
  if (!f) fatal_error("Gui file %s missing!", name);
  const size_t limit = 24 + GUI_MAX_SCREENS * GUI_SCREEN_BYTES + GUI_MAX_BUTTONS * GUI_BUTTON_BYTES +
                       GUI_MAX_WIDGETS * GUI_WIDGET_BYTES + GUI_POOL_SIZE + GUI_MAX_TEXTS * GUI_TEXT_SIZE;
  std::vector<uint8_t> image = read_whole(f, limit);
  ff_fclose(f);
  gui_load_image(name, image.data(), image.size(), 1);
}

void cmap_load_stream(sFFStream *f) {
  for (auto &e : fe_cmap) e.present = 0;
  while (!ff_feof(f)) {
    char token[8];
    if (!ff_read_quoted(f, token, sizeof token)) break;
    uint32_t code = uint8_t(token[0]);
    if (strcmp(token, "special") == 0) {
      if (!ff_read_uint(f, &code)) fatal_error("Character map (cmap.dat): bad code after \"special\"");
    }
    uint32_t font = 0, u = 0, v = 0, advance = 0;
    if (!ff_read_uint(f, &font) || !ff_read_uint(f, &u) || !ff_read_uint(f, &v) || !ff_read_uint(f, &advance))
      fatal_error("Character map (cmap.dat): entry for code %u incomplete", code);
    if (code > 255) fatal_error("Character map (cmap.dat): bad code %u", code);
    // Glyph cells lie inside a 256-texel font sheet; advances are a glyph or two wide.
    if (u > 240 || v > 240) fatal_error("Character map (cmap.dat): bad texel position for code %u", code);
    if (advance > 64) fatal_error("Character map (cmap.dat): bad advance for code %u", code);
    fe_cmap[code] = {1, font, u, v, advance};
  }
}

void load_cmap() {
  for (auto &e : fe_cmap) e.present = 0;
  sFFStream *f = gui_root ? ff_fopen(gui_root, "cmap.dat", "rb") : nullptr;
  if (!f) fatal_error("Character map (cmap.dat) missing!");
  cmap_load_stream(f);
  ff_fclose(f);
}
