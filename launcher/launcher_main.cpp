// The launcher program's entry.
#include "launcher/launcher.h"

// The previous instance and the command line are not used.
int WinMain(void *instance, void *previous, const char *command_line, int show) {
  (void)instance;
  (void)previous;
  (void)command_line;
  return launcher_run(show);
}

int main() { return WinMain(nullptr, nullptr, "", 1); }
