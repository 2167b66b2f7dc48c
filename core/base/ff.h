// Packed files and roots: every data file is opened through a root (a named directory under a
// base directory) as a plain file or, when that is missing, as a member of the directory's
// FASTFILE.DAT archive. Both come back as one kind of stream, read with core/base/stream.h.
// Game paths use "\" and any letter case; platform/plat_files.h maps them onto the disk.
#pragma once
#include <cstdint>
#include <cstdio>

#include "core/base/list.h"

constexpr int FF_PATH_MAX = 260;           // longest full path of a file, terminator included
constexpr int FF_ARCHIVE_PATH_SIZE = 274;  // the archive record's path buffer
constexpr int FF_HEADER_BYTES = 28;        // FASTFILE.DAT header before the entries
constexpr int FF_ENTRY_BYTES = 24;         // one directory entry on disk
constexpr int FF_NAME_SIZE = 12;           // entry name field (upper case, zero-padded)
constexpr int FF_CTRL_Z = 0x1A;            // ends text on Windows text streams

// A base directory: absolute path ending in a separator.
struct sFFBaseDir {
  char *path;
  int32_t reserved;
};

// A root: a directory name (relative with a trailing "\", empty, or absolute for a root without
// bases) and the list of sFFBaseDir addresses it is found under (null for an absolute root).
struct sFFRoot {
  char *name;
  int32_t reserved;
  sList *bases;
};

// One searched directory entry of an archive, decoded from its 24 bytes on disk.
struct sFFEntry {
  char name[FF_NAME_SIZE];  // not terminated when 12 characters long
  uint32_t offset;          // absolute file offset of the member's data
  uint32_t size;            // bytes
  uint32_t reserved;
};

// An open plain file or archive member.
struct sFFStream {
  char *path;             // the plain file's path on disk; null for an archive member
  std::FILE *file;        // the file stream (for a member: the archive opened again)
  const sFFEntry *entry;  // the member's entry; null for a plain file
  int32_t line_pos;       // position after the last line end written (start position on open)
  int32_t binary;         // 1 binary mode, 0 text mode (reads end at Ctrl-Z)
  int64_t pos;            // members: the archive file position (reads stop at the member's end)
  int32_t end_flag;       // a read met the end (end of file, member or text); a seek clears it
};

// A loaded archive, cached by its path for the life of the process.
struct sFFArchive {
  char path[FF_ARCHIVE_PATH_SIZE];  // the path it was asked for, the cache key
  char *disk_path;                  // where it lies on disk, for opening members
  std::FILE *file;                  // kept open
  uint32_t dir_bytes;               // bytes of the directory image (header included)
  uint8_t *image;                   // the first dir_bytes bytes of the file
  int32_t count;                    // entries searched (0 when the archive yields no members)
  sFFEntry *entries;                // the searched entries, first to first + count - 1
};

// ---- packed-file state -------------------------------------------------------------------
extern sList *ff_base_dirs;         // every sFFBaseDir
extern sList *ff_roots;             // every open sFFRoot
extern sList *ff_open_streams;      // every open sFFStream
extern sList *ff_archives;          // archive cache, newest first; never freed
extern sFFBaseDir *ff_program_dir;  // the program's directory
extern sFFBaseDir *ff_cwd_dir;      // the current directory at start-up (the install directory)
extern sFFRoot *ff_program_root;    // the empty-named root on ff_program_dir
extern sFFRoot *ff_cwd_root;        // the empty-named root on ff_cwd_dir

// Start-up: the three lists, the two base directories and their empty-named roots. Returns 1.
int ff_init();
// Tidy-up: removes every base directory and root, closes every stream, forgets the lists. The
// archive cache stays.
void ff_shutdown();

// A base directory for prefix's path + name (or name), kept only when it exists; else 0.
sFFBaseDir *ff_add_base_dir(const char *name, sFFBaseDir *base);
void ff_remove_base_dir(sFFBaseDir *base);
// A root: with a base, a relative name that exists under it; without, an absolute name that
// exists. 0 otherwise.
sFFRoot *ff_open_root(const char *name, sFFBaseDir *base);
void ff_close_root(sFFRoot *root);

// Opens name in root: the plain file first, then (read modes only) an archive member. 0 when
// neither is there.
sFFStream *ff_fopen(sFFRoot *root, const char *name, const char *mode);
// Closes and frees a stream: 1 when its file closed cleanly, else 0 (0 for null).
int ff_fclose(sFFStream *stream);
// Seeks (member positions are relative to the member): 1 on success.
int ff_fseek(sFFStream *stream, int whence, long offset);
// Closes every open stream (the fatal path calls it).
void ff_close_all();

// 1 when path starts with a drive ("X:"), two backslashes or "/".
int ff_is_absolute(const char *path);
// 1 when the process could make path its current directory.
int ff_dir_exists(const char *path);
// The last three characters of name, upper-cased, into out (4 bytes).
void ff_file_extension(const char *name, char *out);

// The archive at path (loaded and cached on first use), or 0 when it is missing or bad.
sFFArchive *ff_load_archive(const char *path);
// Finds the member named by path after its first n + 1 characters (the directory) in that
// directory's FASTFILE.DAT; opens the archive again into *file at the member. Entry or 0.
const sFFEntry *ff_open_member(std::FILE **file, int n, const char *path, const char *mode);
// The member name of root as a stream (no path copy), or 0.
sFFStream *ff_open_member_in_root(sFFRoot *root, const char *name, const char *mode);
// Binary or text by the first of "B", "b", "T", "t" in mode (binary when none).
void ff_set_mode(sFFStream *stream, const char *mode);

// Tests and fuzzing only: closes every stream and forgets the archive cache (whose records the
// game keeps to the end of the process), so an archive rewritten at the same path is read anew.
void ff_archives_reset_for_tests();
