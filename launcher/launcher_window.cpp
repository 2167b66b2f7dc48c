// The launcher window: a picture, seven buttons enabled by whether the game is registered, and
// their actions.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/base/ff.h"
#include "launcher/launcher.h"
#include "platform/gtk/plat_ui.h"
#include "platform/launcher/plat_drives.h"
#include "platform/launcher/plat_spawn.h"
#include "platform/plat_files.h"

int launcher_closed;

namespace {

struct ButtonDef {
  int id;
  int caption;
  int y, h;
  bool when_registered, when_not_registered;
};

// In order of creation, at x 5 and 310 wide.
const ButtonDef button_defs[7] = {
    {IDC_PLAY, IDS_PLAY, 245, 45, true, false},
    {IDC_PLAY_ALT, IDS_PLAY_ALT, 290, 45, true, false},
    {IDC_INSTALL_GAME, IDS_INSTALL_GAME, 335, 30, false, true},
    {IDC_INSTALL_DIRECTX, IDS_INSTALL_DIRECTX, 365, 30, true, true},
    {IDC_PERFORMANCE, IDS_PERFORMANCE, 395, 30, true, false},
    {IDC_UNINSTALL, IDS_UNINSTALL, 425, 30, true, false},
    {IDC_EXIT, IDS_EXIT, 455, 30, true, true},
};

// ---- the window's state (for its life) --------------------------------------------------------
sPlatUiControl *buttons[7];
sPlatUiPicture *picture;  // 320 x 240, released by the closing steps

constexpr int PICTURE_W = 320, PICTURE_H = 240;

sPlatUiControl *create_caption_button(int caption, int x, int y, int w, int h, sPlatUiWindow *parent,
                                      int id) {
  char text[LAUNCHER_TEXT_SIZE];
  launcher_text(caption, text, LAUNCHER_TEXT_SIZE - 1);
  return plat_ui_create_button(parent, text, x, y, w, h, id);
}

int registered() {
  char value[LAUNCHER_PATH_SIZE] = {};
  return read_app_path_value("kravolt.exe", "Path", value);
}

void paint_steps(sPlatUiWindow *window) {
  plat_ui_paint_picture(window, picture, 0, 0, PICTURE_W, PICTURE_H);
  const int reg = registered();
  for (int i = 0; i < 7; i++)
    plat_ui_enable(buttons[i], reg ? button_defs[i].when_registered : button_defs[i].when_not_registered);
}

void closing_steps() {
  if (launcher_closed) return;
  launcher_closed = 1;
  plat_ui_free_picture(picture);
  picture = nullptr;
  ff_shutdown();
  game_cd_root = nullptr;  // freed with every other root
  plat_ui_quit(0);
}

std::string current_dir() {
  char dir[LAUNCHER_PATH_SIZE];
  return plat_current_dir(dir, sizeof dir) ? std::string(dir) : std::string();
}

// The CD's root for a set-up program: the current folder's mount when it lies on a CD, else the
// game CD the search finds. Empty when the search was given up.
std::string cd_root(const std::string &cwd, bool *on_cd) {
  char point[LAUNCHER_PATH_SIZE];
  *on_cd = plat_path_on_cd(cwd.c_str(), point, sizeof point) != 0;
  if (*on_cd) return point;
  if (!find_game_cd() || !game_cd_root) return std::string();
  return game_cd_root->name;
}

int start(const std::string &program, const std::vector<std::string> &args) {
  return plat_spawn(program.c_str(), args);
}

void install_game() {
  const std::string cwd = current_dir();
  if (cwd.empty()) return;
  bool on_cd = false;
  const std::string root = cd_root(cwd, &on_cd);
  if (root.empty()) return;
  char program[LAUNCHER_PATH_SIZE] = {};
  if (on_cd) {
    // The launcher's own folder first, then the current one; started by its absolute path.
    if (!plat_find_in_dir(launcher_instance ? launcher_instance : "/", "setup.exe", program, sizeof program))
      plat_find_in_dir(cwd.c_str(), "setup.exe", program, sizeof program);
  } else {
    plat_find_in_dir(root.c_str(), "setup.exe", program, sizeof program);
  }
  if (!start(program, {program})) {
    show_launch_error(5);
    return;
  }
  char dir[LAUNCHER_PATH_SIZE] = {};
  if (launcher_install_dir(dir)) closing_steps();
}

void play(sPlatUiWindow *window, bool alt) {
  char dir[LAUNCHER_PATH_SIZE] = {};
  if (!launcher_install_dir(dir)) return;
  sFFRoot *root = ff_open_root(dir, nullptr);
  if (!root) {
    paint_steps(window);
    return;
  }
  const std::string before = current_dir();
  plat_set_current_dir(dir);
  // The program "kravolt" in the install folder, given whole as one argument: no character of
  // the folder's name can add arguments.
  char program[LAUNCHER_PATH_SIZE] = {};
  const std::string path = std::string(dir) + "\\kravolt";
  if (!plat_resolve_path(path.c_str(), program, sizeof program, 0))
    plat_full_path(path.c_str(), program, sizeof program);
  std::vector<std::string> args = {program};
  if (alt) args.emplace_back("-0v");
  ff_close_root(root);
  if (start(program, args)) {
    closing_steps();
    return;
  }
  plat_set_current_dir(before.c_str());
  show_launch_error(3);
}

void install_directx() {
  const std::string cwd = current_dir();
  if (cwd.empty()) return;
  bool on_cd = false;
  const std::string root = cd_root(cwd, &on_cd);
  if (root.empty()) return;
  char program[LAUNCHER_PATH_SIZE] = {};
  plat_find_in_dir(root.c_str(), "redist\\directx6\\directx\\dxsetup.exe", program, sizeof program);
  if (!start(program, {program})) show_launch_error(5);
}

// The error box for settings that could not be saved.
void show_settings_error() {
  char caption[LAUNCHER_TEXT_SIZE], text[LAUNCHER_TEXT_SIZE];
  launcher_text(IDS_TITLE, caption, LAUNCHER_TEXT_SIZE - 1);
  launcher_text(IDS_SETTINGS_ERROR, text, LAUNCHER_TEXT_SIZE - 1);
  plat_ui_message_box(launcher_window, text, caption, PLAT_UI_BOX_OK_ERROR);
}

void performance(sPlatUiWindow *window) {
  read_display_settings();
  if (launcher_performance_dialog() == 0 && write_display_settings() != 0) show_settings_error();
  if (!launcher_closed) paint_steps(window);
}

void uninstall() {
  char command[LAUNCHER_PATH_SIZE] = {};
  if (!read_uninstall_value("Kravolt", "UninstallString", command) || !launcher_value_usable(command)) {
    closing_steps();
    return;
  }
  // Split into arguments without a shell; the program must be named by an absolute path.
  std::vector<std::string> args = plat_split_command(command);
  if (args.empty() || !start(args[0], args)) {
    show_launch_error(3);
    return;
  }
  closing_steps();
}

void command(sPlatUiWindow *window, uintptr_t wparam) {
  const int id = static_cast<int>(wparam & 0xFFFF);
  const uint32_t code = static_cast<uint32_t>((wparam >> 16) & 0xFFFF);
  if (code != PLAT_UI_BN_CLICKED) {
    paint_steps(window);
    return;
  }
  switch (id) {
    case IDC_INSTALL_GAME: install_game(); break;
    case IDC_PLAY: play(window, false); break;
    case IDC_PLAY_ALT: play(window, true); break;
    case IDC_INSTALL_DIRECTX: install_directx(); break;
    case IDC_PERFORMANCE: performance(window); break;
    case IDC_UNINSTALL: uninstall(); break;
    case IDC_EXIT: closing_steps(); break;
    default: paint_steps(window); break;
  }
}

}  // namespace

void center_window(sPlatUiWindow *window) {
  // The launcher's window is top-level, so the reference is always the screen.
  int w = 0, h = 0;
  plat_ui_screen_size(&w, &h);
  int left, top, right, bottom;
  plat_ui_window_rect(window, &left, &top, &right, &bottom);
  const int x = (w - (right - left) - 1) / 2;
  const int y = (h - (bottom - top) - 1) / 2;
  plat_ui_move_window(window, x, y);
}

void show_launch_error(int code) {
  char caption[LAUNCHER_TEXT_SIZE], text[LAUNCHER_TEXT_SIZE];
  launcher_text(IDS_TITLE, caption, LAUNCHER_TEXT_SIZE - 1);
  launcher_text(code == 5 ? IDS_CD_ERROR : IDS_INSTALL_ERROR, text, LAUNCHER_TEXT_SIZE - 1);
  plat_ui_message_box(launcher_window, text, caption, PLAT_UI_BOX_OK_ERROR);
}

intptr_t launcher_window_proc(sPlatUiWindow *window, uint32_t message, uintptr_t wparam, intptr_t) {
  // After the closing steps the picture and the file layer are gone and no action may start.
  if (launcher_closed) return 0;
  switch (message) {
    case PLAT_UI_CREATE: {
      center_window(window);
      for (int i = 0; i < 7; i++) {
        const ButtonDef &b = button_defs[i];
        buttons[i] = create_caption_button(b.caption, 5, b.y, 310, b.h, window, b.id);
      }
      const std::string bmp = std::string(launcher_instance ? launcher_instance : ".") + "/launcher.bmp";
      picture = plat_ui_load_picture(bmp.c_str());
      return 0;
    }
    case PLAT_UI_PAINT: paint_steps(window); return 0;
    case PLAT_UI_COMMAND: command(window, wparam); return 0;
    case PLAT_UI_DESTROY: closing_steps(); return 0;
    default: return 0;
  }
}

void launcher_window_reset_for_tests() {
  launcher_closed = 0;
  plat_ui_free_picture(picture);
  picture = nullptr;
  for (auto &b : buttons) b = nullptr;
}
