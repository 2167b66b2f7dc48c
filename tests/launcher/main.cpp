// The launcher tests' entry. Tests whose suite starts with LauncherGtk or LauncherProcess need a
// display: without one the program starts itself again under xvfb-run. Every run gets its own
// runtime folder, so the single-instance locks of other runs are never seen.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "tests/launcher/launcher_test_support.h"

// GTK and the libraries under it keep one-time allocations to the end of the process: the
// launcher tests pass without the suppression file too.
extern "C" const char *__lsan_default_suppressions() {
  return "leak:libfontconfig\nleak:libgtk-3\nleak:libgdk-3\nleak:libgdk_pixbuf\nleak:libpango\nleak:"
         "libcairo\n"
         "leak:libharfbuzz\nleak:libgio-2.0\nleak:libgobject-2.0\nleak:libatk\nleak:libX11\nleak:libxcb\n";
}

int main(int argc, char **argv) {
  bool list = false, needs_display = false;
  for (int i = 1; i < argc; i++) {
    if (!std::strcmp(argv[i], "--gtest_list_tests")) list = true;
    const char *f = std::strstr(argv[i], "--gtest_filter=");
    if (f && (std::strstr(f, "LauncherGtk") || std::strstr(f, "LauncherProcess"))) needs_display = true;
    if (f && !std::strcmp(f + 15, "*")) needs_display = true;
  }
  if (argc == 1) needs_display = true;
  if (!list && needs_display && !getenv("DISPLAY")) {
    // A server number of its own to start from, so runs beside other programs' Xvfb rarely meet.
    static char number[16];
    std::snprintf(number, sizeof number, "%d", 100 + static_cast<int>(getpid() % 800));
    std::vector<char *> args = {const_cast<char *>("xvfb-run"), const_cast<char *>("-a"),
                                const_cast<char *>("-n"),       number,
                                const_cast<char *>("-s"),       const_cast<char *>("-screen 0 1024x768x24")};
    for (int i = 0; i < argc; i++) args.push_back(argv[i]);
    args.push_back(nullptr);
    execvp("xvfb-run", args.data());
    perror("xvfb-run");
    return 1;
  }
  launcher_test_environment();
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
