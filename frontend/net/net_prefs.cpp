// NETPREFS.DAT: one line per setting, the key right-aligned in 23 columns, a blank and the value
// quoted. Saving writes a whole new file beside the old one and puts it in its place, so a failed
// write never leaves the settings half written.
#include "frontend/net/net_prefs.h"

#include <strings.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/base/ff.h"
#include "core/base/stream.h"
#include "frontend/fe.h"
#include "frontend/fe_gui.h"
#include "frontend/net/net.h"
#include "frontend/net/net_msg.h"
#include "game/mainloop.h"
#include "platform/plat_files.h"

char netpref_player_name[16] = "Player";
char netpref_session_name[16] = "Session";
char netpref_phone_number[128] = "";
char netpref_host_address[128] = "";
int32_t netpref_comport = 0, netpref_baudrate = 3, netpref_stopbits = 0, netpref_parity = 0,
        netpref_flowcontrol = 2;
int netprefs_dirty = 0;
const char *netprefs_file_name = "NETPREFS.DAT";

namespace {
const char port_labels[][12] = {"COM1", "COM2", "COM3", "COM4"};
const char baud_labels[][12] = {"19200", "38400", "56000", "57600", "115200", "128000", "256000"};
const char stop_labels[][12] = {"1", "1.5", "2"};
const char parity_labels[][12] = {"None", "Odd", "Even", "Mark"};
const char flow_labels[][12] = {"None", "DTR", "RTS/DTR", "RTS", "XON/XOFF"};
}  // namespace

const sNetPrefsChoice netprefs_choices[NETPREFS_CHOICE_LISTS] = {
    {port_labels, 4, &netpref_comport},     {baud_labels, 7, &netpref_baudrate},
    {stop_labels, 3, &netpref_stopbits},    {parity_labels, 4, &netpref_parity},
    {flow_labels, 5, &netpref_flowcontrol},
};

const sNetPrefsEntry netprefs_table[NETPREFS_ENTRIES] = {
    {"PLAYER_NAME", 0, 0, netpref_player_name, sizeof netpref_player_name},
    {"CREATE_SESSION_NAME", 0, 0, netpref_session_name, sizeof netpref_session_name},
    {"PHONE_NUMBER", 0, 0, netpref_phone_number, sizeof netpref_phone_number},
    {"HOST_ADDRESS", 0, 0, netpref_host_address, sizeof netpref_host_address},
    {"COMPORT", 1, 0, nullptr, 0},
    {"BAUDRATE", 1, 1, nullptr, 0},
    {"STOPBITS", 1, 2, nullptr, 0},
    {"PARITY", 1, 3, nullptr, 0},
    {"FLOWCONTROL", 1, 4, nullptr, 0},
};

void netprefs_defaults() {
  std::snprintf(netpref_player_name, sizeof netpref_player_name, "Player");
  std::snprintf(netpref_session_name, sizeof netpref_session_name, "Session");
  netpref_phone_number[0] = netpref_host_address[0] = 0;
  netpref_comport = 0;
  netpref_baudrate = 3;
  netpref_stopbits = 0;
  netpref_parity = 0;
  netpref_flowcontrol = 2;
}

static const char *chosen_label(const sNetPrefsChoice &c) {
  const int i = *c.chosen >= 0 && *c.chosen < c.count ? *c.chosen : 0;
  return c.labels[i];
}

int netprefs_format(char *out, int size) {
  std::string text;
  for (const sNetPrefsEntry &e : netprefs_table) {
    // The key right-aligned in 23 columns, then a blank.
    const size_t len = strnlen(e.name, sizeof e.name);
    text.append(len < 23 ? 23 - len : 0, ' ');
    text.append(e.name, len);
    text += ' ';
    const char *value;
    if (e.kind == 0) {
      // A double quote would end the value early for other readers: it becomes a blank, in the
      // setting too.
      for (uint32_t i = 0; i < e.size && e.text[i]; i++)
        if (e.text[i] == '"') e.text[i] = ' ';
      value = e.text;
    } else {
      value = chosen_label(netprefs_choices[e.choice_list]);
    }
    const int limit = e.kind == 0 ? static_cast<int>(e.size) : 12;
    text += '"';
    for (int i = 0; value[i] && i < limit - 1; i++) {
      if (value[i] == '"' || value[i] == '\\') text += '\\';
      text += value[i];
    }
    text += "\"\n";
  }
  if (size > 0) net_copy_text(out, text.c_str(), static_cast<size_t>(size));
  return static_cast<int>(text.size());
}

void netprefs_parse(const char *text, int size) {
  if (size <= 0) return;
  std::FILE *f = fmemopen(const_cast<char *>(text), static_cast<size_t>(size), "r");
  if (!f) return;
  sFFStream stream{};
  stream.file = f;
  for (;;) {
    char word[24], value[128];
    if (!ff_read_word(&stream, word, sizeof word)) break;
    // A key without its quoted value changes nothing.
    if (!ff_read_quoted(&stream, value, sizeof value)) {
      if (ff_feof(&stream)) break;
      continue;
    }
    for (const sNetPrefsEntry &e : netprefs_table) {
      if (strcasecmp(word, e.name) != 0) continue;
      if (e.kind == 0) {
        net_copy_text(e.text, value, e.size);
      } else {
        const sNetPrefsChoice &c = netprefs_choices[e.choice_list];
        for (int i = 0; i < c.count; i++)
          if (strcasecmp(value, c.labels[i]) == 0) *c.chosen = i;
      }
    }
    if (ff_feof(&stream)) break;
  }
  std::fclose(f);
}

static std::string prefs_path() {
  std::string path = ff_cwd_dir && ff_cwd_dir->path ? ff_cwd_dir->path : "";
  return path + netprefs_file_name;
}

void load_netprefs() {
  // The folder's path is a game path (its separators may be "\"): resolved as the save resolves
  // it.
  std::FILE *f = plat_fopen(prefs_path().c_str(), "rb");
  if (!f) return;
  std::string text;
  char chunk[4096];
  size_t n;
  // The file is a few hundred bytes; anything past 1 MiB is not read.
  while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0 && text.size() < (1u << 20)) text.append(chunk, n);
  std::fclose(f);
  netprefs_parse(text.data(), static_cast<int>(text.size()));
}

int save_netprefs() {
  char text[2048];
  const int n = netprefs_format(text, sizeof text);
  if (plat_replace_file(prefs_path().c_str(), text, static_cast<unsigned long>(n))) return 0;
  // A failed save is told: in the menus' own message box while they are on screen, as a failed
  // save of the settings file is; once the game is closing, on standard error.
  if (frame_hook == fe_tick && !quit_flag)
    fe_save_failed();
  else
    std::fprintf(stderr, "Kravolt: the network settings could not be saved in %s: %s\n", netprefs_file_name,
                 std::strerror(errno));
  return -1;
}
