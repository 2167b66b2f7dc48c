// Registry stand-in for the launcher's install and uninstall lookups: a small text file of
// sections and values, read again on every lookup, for example
//   [HKEY_LOCAL_MACHINE\SOFTWARE\Microsoft\Windows\CurrentVersion\App Paths\kravolt.exe]
//   Path=/home/me/games/kravolt
// Key and value names compare without regard to case; a value is the text after "=" to the end
// of its line. The file is named by KRAVOLT_REGISTRY, else it is kravolt/registry in the user's
// config folder ($XDG_CONFIG_HOME, or ~/.config).
#pragma once
#include <cstddef>
#include <cstdint>

constexpr size_t PLAT_REG_FILE_MAX = 65536;  // bytes of the file read at most; the rest is ignored
constexpr int PLAT_REG_NAME_MAX = 1024;      // longest key path or value name kept

// Results, with the numbers Windows gives them.
enum : int32_t { PLAT_REG_OK = 0, PLAT_REG_NOT_FOUND = 2, PLAT_REG_MORE_DATA = 234 };

struct sPlatRegKey;                                // an open key (its full path)
extern sPlatRegKey *const plat_reg_local_machine;  // the predefined root key, never closed

// Opens sub (one or more names joined by "\") under parent: PLAT_REG_OK and *out, or
// PLAT_REG_NOT_FOUND. A key exists when a section names it or a key below it. Opening the root
// itself rereads the file.
int32_t plat_reg_open(sPlatRegKey *parent, const char *sub, sPlatRegKey **out);
// Queries a value: its text and a terminating zero into data, whose size *size gives on entry;
// *size becomes the bytes of the value (terminator included). PLAT_REG_MORE_DATA when they do
// not fit (nothing copied), PLAT_REG_NOT_FOUND without such a value.
int32_t plat_reg_query(sPlatRegKey *key, const char *value, uint8_t *data, uint32_t *size);
// Closes a key (the root and null are ignored).
void plat_reg_close(sPlatRegKey *key);

// Replaces what the registry holds by the parsed text (at most PLAT_REG_FILE_MAX bytes are
// looked at). Tests and fuzzing; the lookups load the file themselves.
void plat_reg_parse(const char *text, size_t size);
// The path of the registry file (empty when no folder can be named).
const char *plat_reg_file_path();
