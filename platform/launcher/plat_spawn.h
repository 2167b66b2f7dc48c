// Starting programs: the stand-in for WinExec. A program is started from an argument vector,
// never through a shell, in the current folder; the launcher never waits for it.
#pragma once
#include <string>
#include <vector>

// Starts the program at an absolute path with the arguments (args[0] is what the program sees as
// its name): 1 when the new process runs it, 0 when the path is not absolute or it could not be
// started. Finished children are reaped without blocking.
int plat_spawn(const char *program, const std::vector<std::string> &args);
// Splits a command line into arguments without a shell: words separated by blanks or tabs,
// double quotes group a word and are dropped ("C:\Program Files\x" stays one word).
std::vector<std::string> plat_split_command(const char *command);
// Makes a folder current (its components found without regard to case): 1 on success.
int plat_set_current_dir(const char *path);
// The path on disk of dir + "/" + name with every component found without regard to case, into
// out: 1 when it exists.
int plat_find_in_dir(const char *dir, const char *name, char *out, int n);
