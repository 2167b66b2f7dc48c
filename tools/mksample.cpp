// mksample [--list] <folder>: writes the sample installation (every file format the game reads).
// With --list it prints the names of the files it wrote, relative to the folder, one a line.
#include <cstdio>
#include <cstring>
#include <set>
#include <string>

#include "tools/sample/sample.h"

int main(int argc, char **argv) {
  const bool list = argc == 3 && std::strcmp(argv[1], "--list") == 0;
  if (argc != 2 && !list) {
    std::fprintf(stderr, "usage: mksample [--list] <folder>\n");
    return 2;
  }
  const char *folder = argv[argc - 1];
  std::set<std::string> written;
  if (!sample_write_installation(folder, &written)) {
    std::fprintf(stderr, "mksample: could not write %s\n", folder);
    return 1;
  }
  if (list)
    for (const std::string &name : written) std::printf("%s\n", name.c_str());
  return 0;
}
