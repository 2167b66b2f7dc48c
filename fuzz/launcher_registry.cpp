// The launcher's registry file is outside text: any bytes give values of at most 127 characters
// or none, never an overrun.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "launcher/launcher.h"
#include "platform/launcher/plat_registry.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static const std::string path = "/tmp/kv-fuzz-registry-" + std::to_string(getpid());
  if (std::FILE *f = std::fopen(path.c_str(), "wb")) {
    if (size) std::fwrite(data, 1, size, f);
    std::fclose(f);
  }
  setenv("KRAVOLT_REGISTRY", path.c_str(), 1);
  char out[LAUNCHER_PATH_SIZE] = {};
  if (read_app_path_value("kravolt.exe", "Path", out) && std::strlen(out) >= LAUNCHER_REG_VALUE_SIZE)
    std::abort();
  std::memset(out, 0, sizeof out);
  if (read_uninstall_value("Kravolt", "UninstallString", out) && std::strlen(out) >= LAUNCHER_REG_VALUE_SIZE)
    std::abort();
  launcher_install_dir(out);
  // The parser alone, on the bytes as they are.
  plat_reg_parse(reinterpret_cast<const char *>(data), size);
  std::remove(path.c_str());
  return 0;
}
