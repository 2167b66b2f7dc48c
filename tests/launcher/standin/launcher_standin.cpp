// A stand-in for the programs the launcher starts (the game, the CD's set-up, the uninstaller):
// appends its name, arguments and folder to the file KRAVOLT_STANDIN_LOG names. With
// KRAVOLT_STANDIN_HOLD set it takes the game's single-instance lock, says "held" on standard
// output and waits to be ended (it ends by itself when the test that started it has gone, or
// after ten minutes). With KRAVOLT_STANDIN_CHECK set it waits for the program that started it to
// end (at most two minutes: a launcher under the sanitizers on a busy machine takes its time)
// and adds whether the launcher's lock is still held.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "platform/plat_window.h"

int main(int argc, char **argv) {
  if (std::getenv("KRAVOLT_STANDIN_HOLD")) {
    if (!plat_instance_lock("Kravolt")) return 1;
    std::printf("held\n");
    std::fflush(stdout);
    const pid_t parent = getppid();
    for (int i = 0; i < 6000 && getppid() == parent; i++) usleep(100000);
    return 0;
  }
  const char *log = std::getenv("KRAVOLT_STANDIN_LOG");
  if (!log) return 1;
  std::FILE *f = std::fopen(log, "a");
  if (!f) return 1;
  char dir[4096];
  std::fprintf(f, "started %s\n", argv[0]);
  for (int i = 1; i < argc; i++) std::fprintf(f, "arg %s\n", argv[i]);
  std::fprintf(f, "cwd %s\n", getcwd(dir, sizeof dir) ? dir : "?");
  std::fflush(f);
  if (std::getenv("KRAVOLT_STANDIN_CHECK")) {
    const pid_t parent = getppid();
    for (int i = 0; i < 12000 && getppid() == parent; i++) usleep(10000);
    std::fprintf(f, "launcher lock %s\n", plat_instance_held("Kravolt Startup") ? "held" : "free");
  }
  std::fclose(f);
  return 0;
}
