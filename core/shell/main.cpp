// The program's entry: joins the arguments into the command-line text and runs WinMain.
#include <string>

#include "core/shell/app.h"

int main(int argc, char **argv) {
  std::string line;
  for (int i = 1; i < argc; i++) {
    if (i > 1) line += ' ';
    line += argv[i];
  }
  return WinMain(nullptr, nullptr, line.c_str(), 1);
}
