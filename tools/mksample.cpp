// mksample <folder>: writes the sample installation (every file format the game reads).
#include <cstdio>

#include "tools/sample/sample.h"

int main(int argc, char **argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: mksample <folder>\n");
    return 2;
  }
  if (!sample_write_installation(argv[1])) {
    std::fprintf(stderr, "mksample: could not write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
