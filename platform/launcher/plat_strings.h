// Language string tables and the user's language: the stand-ins for the launcher's language
// libraries (LoadLibraryA / LoadStringA) and for GetLocaleInfoA. A table is a Latin-1 text file,
// one string a line: its id in decimal, a blank, and the text to the end of the line.
#pragma once
#include <cstddef>
#include <cstdint>

constexpr size_t PLAT_STRINGS_FILE_MAX = 65536;  // bytes of a table read at most
constexpr int PLAT_STRINGS_TEXT_MAX = 1024;      // characters of one text kept at most

struct sPlatStrings;  // a loaded table

// Loads the table at an absolute path; null when the path is relative or the file cannot be read.
sPlatStrings *plat_strings_load(const char *path);
// A table from text (at most PLAT_STRINGS_FILE_MAX bytes are looked at); never null.
sPlatStrings *plat_strings_parse(const char *text, size_t size);
void plat_strings_free(sPlatStrings *table);
// Copies the text of id, at most n - 1 characters and a zero, into buffer: its length, or 0
// (buffer untouched) when the table has no such id or n < 1.
int plat_strings_get(const sPlatStrings *table, uint32_t id, char *buffer, int n);
// Number of strings held (tests).
int plat_strings_count(const sPlatStrings *table);

// The user's language as the four hexadecimal digits of a Windows language id ("0407" German),
// from LC_ALL, LC_MESSAGES or LANG (the first one set): 1 and the text in out, or 0 when none is
// set or it is "C" or "POSIX" (the query fails). Languages without a table here give "0000".
int plat_locale_language(char *out, int n);
