// Install lookups in the registry and the search for the game CD.
#include <cstring>
#include <string>
#include <vector>

#include "core/base/ff.h"
#include "launcher/launcher.h"
#include "platform/gtk/plat_ui.h"
#include "platform/launcher/plat_drives.h"
#include "platform/launcher/plat_registry.h"

sFFRoot *game_cd_root;        // after a successful search, until the next one
int32_t cd_search_cancelled;  // cleared by find_game_cd before it returns

namespace {

int32_t read_value(const char *group, const char *sub_key, const char *value, char *out) {
  // The sub-key name must fit its 128-byte buffer with its terminator.
  char name[LAUNCHER_REG_VALUE_SIZE] = {};
  if (!sub_key || !out || std::strlen(sub_key) >= sizeof name) return 0;
  std::strcpy(name, sub_key);
  const char *path[] = {"SOFTWARE", "MICROSOFT", "Windows", "CurrentVersion", group, name};
  std::vector<sPlatRegKey *> opened;
  sPlatRegKey *key = plat_reg_local_machine;
  int32_t result = 1;
  for (const char *p : path) {
    sPlatRegKey *next = nullptr;
    if (plat_reg_open(key, p, &next) != PLAT_REG_OK) {
      result = 0;
      break;
    }
    opened.push_back(next);
    key = next;
  }
  if (result) {
    uint8_t data[LAUNCHER_REG_VALUE_SIZE];
    uint32_t size = sizeof data;
    if (plat_reg_query(key, value, data, &size) != PLAT_REG_OK) {
      result = 0;
    } else {
      // Up to and including the first zero, never more than the query reported.
      uint32_t n = 0;
      while (n < size && n < sizeof data) {
        out[n] = static_cast<char>(data[n]);
        if (data[n++] == 0) break;
      }
    }
  }
  for (sPlatRegKey *k : opened) plat_reg_close(k);
  return result;
}

}  // namespace

int32_t read_app_path_value(const char *sub_key, const char *value, char *out) {
  return read_value("App Paths", sub_key, value, out);
}

int32_t read_uninstall_value(const char *sub_key, const char *value, char *out) {
  return read_value("Uninstall", sub_key, value, out);
}

int launcher_value_usable(const char *text) { return text && text[0] != 0 && std::strcmp(text, " ") != 0; }

int launcher_install_dir(char *out) {
  std::memset(out, 0, LAUNCHER_PATH_SIZE);
  return read_app_path_value("kravolt.exe", "Path", out) && launcher_value_usable(out);
}

int32_t probe_cd_file(sFFRoot *root, const char *file) {
  sFFStream *s = root ? ff_fopen(root, file, "r") : nullptr;
  if (!s) return 0;
  ff_fclose(s);
  return 1;
}

int32_t search_cd_drives(const char *file) {
  // A root from an earlier search is closed, not dropped.
  ff_close_root(game_cd_root);
  game_cd_root = nullptr;
  int32_t found = 0;
  for (const std::string &point : plat_cd_mounts()) {
    game_cd_root = ff_open_root(point.c_str(), nullptr);
    found = probe_cd_file(game_cd_root, file);
    if (found) break;
    ff_close_root(game_cd_root);
    game_cd_root = nullptr;
  }
  return found;
}

int32_t prompt_insert_cd() {
  char text[LAUNCHER_TEXT_SIZE], caption[LAUNCHER_TEXT_SIZE];
  launcher_text(IDS_INSERT_CD, text, LAUNCHER_TEXT_SIZE - 1);
  launcher_text(IDS_TITLE, caption, LAUNCHER_TEXT_SIZE - 1);
  // The box's own Retry and Cancel labels keep it answerable when both texts are empty.
  if (plat_ui_message_box(launcher_window, text, caption, PLAT_UI_BOX_RETRY_CANCEL) != PLAT_UI_IDRETRY) {
    cd_search_cancelled = 1;
    return 0;
  }
  return search_cd_drives("kravolt\\kravolt.exe");
}

int32_t find_game_cd() {
  if (search_cd_drives("kravolt\\kravolt.exe")) return 1;
  for (;;) {
    const int32_t found = prompt_insert_cd();
    if (cd_search_cancelled) {
      cd_search_cancelled = 0;
      return 0;
    }
    if (found) return 1;
  }
}
