#include <filesystem>
#include <fstream>

#include "tools/sample/sample.h"

bool sample_write_file(const std::string &path, const sample_bytes &bytes) {
  std::error_code ec;
  auto parent = std::filesystem::path(path).parent_path();
  if (!parent.empty()) std::filesystem::create_directories(parent, ec);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) return false;
  out.write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

bool sample_write_text(const std::string &path, const std::string &text) {
  return sample_write_file(path, sample_bytes(text.begin(), text.end()));
}
