// The launcher's registry file for the sample installation.
#include <filesystem>

#include "tools/sample/sample.h"

namespace {

// App Paths "kravolt.exe" with "Path" the folder's absolute path, no uninstall entry.
std::string sample_launcher_registry_text(const std::string &dir) {
  const std::string path = std::filesystem::absolute(dir).lexically_normal().string();
  return "# Registry entries the game's set-up would make, for the launcher (KRAVOLT_REGISTRY names this "
         "file).\n"
         "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\kravolt.exe]\n"
         "Path=" +
         path + "\n";
}

}  // namespace

bool sample_write_launcher_registry(const std::string &dir) {
  return sample_write_text(dir + "/kravolt.reg", sample_launcher_registry_text(dir));
}
