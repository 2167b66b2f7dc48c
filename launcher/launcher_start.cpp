// Start-up: the language, the single-instance test, the file layer, the window and its loop.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/base/ff.h"
#include "launcher/launcher.h"
#include "platform/gtk/plat_ui.h"
#include "platform/launcher/plat_strings.h"
#include "platform/plat_files.h"
#include "platform/plat_window.h"

// ---- launcher-wide state ----------------------------------------------------------------------
sPlatStrings *lang_library;      // set once before the first text is looked up
const char *launcher_instance;   // set after the single-instance test
sPlatUiWindow *launcher_window;  // set when the window is made

namespace {

struct OwnText {
  int id;
  const char *text;
};

// The launcher's own table (English, United Kingdom). Ids 18 and 28 to 37 live only in the
// language tables; the settings' error text is here too, so that no error box shows empty.
const OwnText own_table[] = {
    {IDS_INSERT_CD,
     "Please insert the Kravolt CD into your CD-Rom drive and ensure that no other application is using the "
     "CD "
     "Player"},
    {IDS_PLAY, "Play Kravolt"},
    {IDS_INSTALL_GAME, "Install Game"},
    {IDS_INSTALL_DIRECTX, "Install DirectX"},
    {IDS_UNINSTALL, "Uninstall Game"},
    {IDS_EXIT, "Exit"},
    {IDS_TITLE, "Kravolt"},
    {IDS_LAUNCHER_TITLE, "Kravolt Startup"},
    {IDS_CD_ERROR,
     "Failed to locate a required file on the CD-ROM. Please make sure the CD is in the correct drive."},
    {IDS_INSTALL_ERROR,
     "Failed to locate a required file in your installation. You may need to re-install Kravolt."},
    {IDS_GAME_CLASS, "Kravolt"},
    {IDS_GAME_TITLE, "Kravolt"},
    {IDS_LAUNCHER_CLASS, "Kravolt Startup"},
    {IDS_SETTINGS_ERROR,
     "The display settings could not be saved: RES.DAT in the game's folder cannot be written."},
};

std::string program_dir;

// The launcher window's outer size; its client area holds the picture and the buttons.
constexpr int OUTER_W = 325, OUTER_H = 515;
constexpr int CLIENT_W = 320, CLIENT_H = 490;

}  // namespace

const char *launcher_own_text(int id) {
  for (const OwnText &t : own_table)
    if (t.id == id) return t.text;
  return nullptr;
}

int launcher_text(int id, char *buffer, int size) {
  if (!buffer || size < 1) return 0;
  buffer[0] = 0;
  if (lang_library) return plat_strings_get(lang_library, static_cast<uint32_t>(id), buffer, size);
  const char *t = launcher_own_text(id);
  if (!t) return 0;
  std::snprintf(buffer, static_cast<size_t>(size), "%s", t);
  return static_cast<int>(std::strlen(buffer));
}

const char *launcher_choose_language() {
  char path[PLAT_PATH_MAX];
  // Only a regular file counts: a FIFO or a folder at its name reads as no file, at once.
  std::FILE *f =
      plat_resolve_path("lang.dat", path, sizeof path, 0) ? plat_fopen_regular(path, "r") : nullptr;
  if (f) {
    // Only the first character of the first word counts, however long the word is.
    int c = std::fgetc(f);
    while (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f') c = std::fgetc(f);
    std::fclose(f);
    switch (c) {
      case 'E':
      case 'e': return "qz_eng";
      case 'F':
      case 'f': return "qz_fre";
      case 'G':
      case 'g': return "qz_ger";
      case 'I':
      case 'i': return "qz_ita";
      case 'S':
      case 's': return "qz_spa";
      default: return nullptr;
    }
  }
  char info[32];
  if (!plat_locale_language(info, sizeof info)) return "qz_eng";
  switch (std::strtol(info, nullptr, 16) & 0x3FF) {
    case 0x07: return "qz_ger";
    case 0x0A: return "qz_spa";
    case 0x0C: return "qz_fre";
    case 0x10: return "qz_ita";
    default: return "qz_eng";
  }
}

namespace {

// Loads the chosen table from launcher_instance into lang_library (null when none or missing).
void launcher_load_language() {
  if (program_dir.empty()) {
    char dir[PLAT_PATH_MAX];
    program_dir = plat_program_dir(dir, sizeof dir) ? dir : "/";
  }
  plat_strings_free(lang_library);
  lang_library = nullptr;
  const char *chosen_table = launcher_choose_language();
  // By absolute path beside the program: no search path can put another table in its place.
  if (chosen_table) lang_library = plat_strings_load((program_dir + "/" + chosen_table).c_str());
}

// The single-instance test: 1 when the launcher may run (it then holds its own lock), 0 when
// the game or another launcher runs.
int launcher_single_instance() {
  char launcher_class[LAUNCHER_TEXT_SIZE], launcher_title[LAUNCHER_TEXT_SIZE];
  char game_class[LAUNCHER_TEXT_SIZE], game_title[LAUNCHER_TEXT_SIZE];
  launcher_text(IDS_LAUNCHER_CLASS, launcher_class, LAUNCHER_TEXT_SIZE - 1);
  launcher_text(IDS_LAUNCHER_TITLE, launcher_title, LAUNCHER_TEXT_SIZE - 1);
  launcher_text(IDS_GAME_CLASS, game_class, LAUNCHER_TEXT_SIZE - 1);
  launcher_text(IDS_GAME_TITLE, game_title, LAUNCHER_TEXT_SIZE - 1);
  // A window is known by its class and title; the lock files carry the titles alone. The game
  // holds the lock of its title while its window is open.
  if (plat_instance_held(game_title)) return 0;
  // Taking the launcher's lock is the test itself, so two launchers started together cannot both
  // pass it.
  return plat_instance_lock(launcher_title);
}

}  // namespace

int launcher_run(int show) {
  (void)show;
  launcher_load_language();
  if (!launcher_single_instance()) return 0;
  launcher_instance = program_dir.c_str();
  ff_init();
  if (!plat_ui_init()) {
    std::fprintf(stderr,
                 "launcher: cannot open its window: no display answers (DISPLAY is not set or its X server "
                 "cannot be reached)\n");
    ff_shutdown();
    return 1;
  }
  char title[LAUNCHER_TEXT_SIZE];
  launcher_text(IDS_LAUNCHER_CLASS, title, LAUNCHER_TEXT_SIZE - 1);
  const std::string icon = program_dir + "/launcher_icon.bmp";
  launcher_window =
      plat_ui_create_window(title, icon.c_str(), OUTER_W, OUTER_H, CLIENT_W, CLIENT_H, launcher_window_proc);
  if (!launcher_window) {
    std::fprintf(stderr, "launcher: cannot open its window\n");
    ff_shutdown();
    return 1;
  }
  plat_ui_show_window(launcher_window);
  const int code = plat_ui_run();
  plat_ui_destroy_window(launcher_window);
  launcher_window = nullptr;
  plat_strings_free(lang_library);
  lang_library = nullptr;
  return code;
}
