// The network settings (NETPREFS.DAT): player name, name of a created session, phone number, host
// address and the five serial choices. Read once at start-up, written at exit when changed.
#pragma once
#include <cstdint>

constexpr int NETPREFS_ENTRIES = 9;
constexpr int NETPREFS_CHOICE_LISTS = 5;

// The texts.
extern char netpref_player_name[16];
extern char netpref_session_name[16];
extern char netpref_phone_number[128];
extern char netpref_host_address[128];
// The chosen index of each choice list (port, baud rate, stop bits, parity, flow control).
extern int32_t netpref_comport, netpref_baudrate, netpref_stopbits, netpref_parity, netpref_flowcontrol;

// A choice list: its labels (at most 11 characters), their count and the chosen index.
struct sNetPrefsChoice {
  const char (*labels)[12];
  int count;
  int32_t *chosen;
};
extern const sNetPrefsChoice netprefs_choices[NETPREFS_CHOICE_LISTS];

// One line of the file: key, kind 0 text or 1 choice, the choice list, the text buffer and size.
struct sNetPrefsEntry {
  char name[24];
  uint32_t kind;
  uint32_t choice_list;
  char *text;
  uint32_t size;
};
extern const sNetPrefsEntry netprefs_table[NETPREFS_ENTRIES];

// The file's name in the current directory.
extern const char *netprefs_file_name;
// The settings as the file's text (what save_netprefs writes); double quotes in the texts become
// blanks first. Returns the length (out holds size bytes, terminated).
int netprefs_format(char *out, int size);
// Reads settings from a file's text (what load_netprefs does with the file).
void netprefs_parse(const char *text, int size);
// Back to the defaults.
void netprefs_defaults();
