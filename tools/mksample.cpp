// mksample [--list] <folder>: writes the sample installation (every file format the game reads).
// With --list it prints the names of the files it wrote, relative to the folder, one a line.
// mksample --marker <folder>: puts its standard input at <folder>/.kravolt-sample, mode 0644, the
// way it writes the sample's files (tools/prepare_run_folder.sh marks its folders so).
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <set>
#include <string>

#include "tools/sample/sample.h"

int main(int argc, char **argv) {
  const bool list = argc == 3 && std::strcmp(argv[1], "--list") == 0;
  const bool marker = argc == 3 && std::strcmp(argv[1], "--marker") == 0;
  if (argc != 2 && !list && !marker) {
    std::fprintf(stderr, "usage: mksample [--list | --marker] <folder>\n");
    return 2;
  }
  const char *folder = argv[argc - 1];
  if (marker) {
    std::string text;
    char chunk[4096];
    for (size_t n; (n = std::fread(chunk, 1, sizeof chunk, stdin)) > 0;) text.append(chunk, n);
    if (std::ferror(stdin)) {
      std::fprintf(stderr, "mksample: could not read the marker's text\n");
      return 1;
    }
    ::umask(022);
    const bool ok = sample_begin_installation(folder, nullptr) &&
                    sample_write_text(std::string(folder) + "/.kravolt-sample", text);
    sample_end_installation();
    return ok ? 0 : 1;
  }
  std::set<std::string> written;
  if (!sample_write_installation(folder, &written)) {
    std::fprintf(stderr, "mksample: could not write %s: the sample installation there is not whole\n",
                 folder);
    return 1;
  }
  if (list)
    for (const std::string &name : written) std::printf("%s\n", name.c_str());
  return 0;
}
