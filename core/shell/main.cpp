// The program's entry: joins the arguments into the command-line text and runs WinMain.
#include <string>

#include "core/shell/app.h"
#include "script/script_hooks.h"

int main(int argc, char **argv) {
  std::string line;
  for (int i = 1; i < argc; i++) {
    if (i > 1) line += ' ';
    line += argv[i];
  }
  script_hooks_install();  // the test script's words (used only when a script is given)
  return WinMain(nullptr, nullptr, line.c_str(), 1);
}
