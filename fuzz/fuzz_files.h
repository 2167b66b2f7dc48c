// Shared by the file-layer fuzz targets: one scratch folder per process with the packed-file
// layer started and a root on it, and a writer of files into it.
#pragma once
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

#include "core/base/ff.h"
#include "core/base/pool.h"

// Where scratch folders go: in memory (/dev/shm) where there is such a folder, since every input
// rewrites a file and a disk's file system turns that into a write-back.
inline std::filesystem::path fuzz_scratch_base() {
  std::error_code ec;
  const std::filesystem::path shm = "/dev/shm";
  if (std::filesystem::is_directory(shm, ec) && access(shm.c_str(), W_OK) == 0) return shm;
  return std::filesystem::temp_directory_path();
}

// The scratch folder, created on first use.
inline const std::string &fuzz_files_dir() {
  static const std::string dir = [] {
    const std::filesystem::path base = fuzz_scratch_base();
    std::string templ = (base / "kv_fuzz_files_XXXXXX").string();
    if (!mkdtemp(templ.data())) std::abort();
    return templ;
  }();
  return dir;
}

// A root on the scratch folder (the file layer is started on first use).
inline sFFRoot *fuzz_files_root() {
  static sFFRoot *const root = [] {
    pool_init();
    ff_init();
    sFFBaseDir *base = ff_add_base_dir(fuzz_files_dir().c_str(), nullptr);
    if (!base) std::abort();
    // The folder goes when the process ends (the folder's name outlives this handler).
    std::atexit([] {
      std::error_code ec;
      std::filesystem::remove_all(fuzz_files_dir(), ec);
    });
    return ff_open_root("", base);
  }();
  return root;
}

// Writes bytes to a file of the scratch folder.
inline void fuzz_files_write(const char *name, const uint8_t *data, size_t size) {
  std::string path = fuzz_files_dir() + "/" + name;
  std::FILE *f = std::fopen(path.c_str(), "wb");
  if (!f) std::abort();
  if (size) std::fwrite(data, 1, size, f);
  std::fclose(f);
}
