// The application shell: the program's entry, start-up and tidy-up, the window procedure, the
// message pump and the per-frame platform hooks.
#pragma once
#include <cstdint>

int WinMain(void *instance, void *previous, const char *command_line, int show);
