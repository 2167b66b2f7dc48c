// File paths: the stand-in for the Windows path rules the game's data names rely on. Game paths
// use "\" or "/" and any letter case; these helpers map the separators, make paths absolute and
// find every component of a path without regard to case. The packed-file layer calls them.
#pragma once
#include <cstdio>

constexpr int PLAT_PATH_MAX = 260;  // longest full path, terminator included (MAX_PATH)

// The full path of path: made absolute against the current directory, "." and ".." taken out,
// separators "/". 1 when it fits in n bytes, else 0.
int plat_full_path(const char *path, char *out, int n);
// The path on disk of a game path: its full path with every component that does not exist as
// written replaced by the entry of its directory that matches without regard to case (an exact
// match wins; among several others the first in byte order). 1 when the whole path exists; with
// last_may_be_new, also when only the last component is missing (it stays as written).
int plat_resolve_path(const char *path, char *out, int n, int last_may_be_new);
// Opens a game path with a standard mode ("rb", "rt", "wb", "a+" ...): read modes need the file
// to exist, write modes create the last component when it is missing. "t" is accepted and
// dropped (text handling belongs to the caller). Only a regular file opens: a directory, FIFO,
// device or socket is refused as a missing file is, without waiting. Null on failure.
std::FILE *plat_fopen(const char *path, const char *mode);
// The same for a path on disk, taken as written (no case matching or separator mapping).
std::FILE *plat_fopen_regular(const char *disk_path, const char *mode);
// 1 when path names a directory the process may make current.
int plat_dir_exists(const char *path);
// The current directory, or the directory of the running program; 1 when it fits in n bytes.
int plat_current_dir(char *out, int n);
int plat_program_dir(char *out, int n);

// Replaces the file at path by size bytes so that a crash at any moment leaves either the old
// file or the new one whole: the bytes go to a temporary file beside it (a new unique hidden name,
// ".<name>.kvtmp.<process id>.<8 letters>", created exclusively and never through a link), are
// flushed to the disk, the temporary file is renamed over path and the folder is flushed. The new
// file keeps the replaced file's permission bits, and its owner and group where the process may
// set them; at a new name, or in place of a link, it is a new file. 1, or 0 with errno set, the
// old file untouched and no temporary file left (EACCES or EPERM: the folder takes no new file,
// or the file at path is one this user may not write or one with no write permission for anyone,
// root's saves included, which stays as it is; a link at path is replaced, never followed).
// Processes saving one file at once each keep their own temporary. A replacement that succeeds
// also removes what earlier ones of the same file left when killed before their rename: this
// user's regular files of exactly that form whose writing process is gone and that are older than
// ten minutes. Nothing else goes: no backup or other name of the player's, no link, folder or
// other user's file, no temporary of a live writer or a fresh one.
int plat_replace_file(const char *path, const void *data, unsigned long size);
// Rewrites the existing regular file at path in place with size bytes (written, then cut to
// size): for a file that may be written in a folder that takes no new file. Opened without
// following a link and without waiting; a link, FIFO, folder or device is refused, and so is a
// file with no write permission for anyone. Not crash-safe: a kill midway leaves a mix. 1, or 0
// with errno set.
int plat_write_in_place(const char *path, const void *data, unsigned long size);
// Tests: plat_replace_file fails once this many bytes were written (-1: never).
extern long plat_replace_fail_after;
// Tests: called with the temporary file's path once plat_replace_file has created it, before its
// owner and permissions are set and before any byte is written (null: none).
extern void (*plat_replace_temp_hook)(const char *temp);
