// Shared by the file-layer fuzz targets: one scratch folder per process with the packed-file
// layer started and a root on it, and a writer of files into it.
#pragma once
#include <signal.h>
#include <stdlib.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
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

// A scratch folder is named kv_fuzz_files_<pid>_XXXXXX after the process that made it.
inline constexpr char fuzz_scratch_prefix[] = "kv_fuzz_files_";

// The process id a scratch folder's name carries, or 0 for any other name.
inline pid_t fuzz_scratch_owner(const std::string &name) {
  const std::string prefix = fuzz_scratch_prefix;
  if (name.compare(0, prefix.size(), prefix) != 0) return 0;
  size_t at = prefix.size();
  long long pid = 0;
  while (at < name.size() && name[at] >= '0' && name[at] <= '9' && pid <= 0x7FFFFFFF)
    pid = pid * 10 + (name[at++] - '0');
  // The digits, the separator and mkdtemp's six characters, nothing else.
  if (at == prefix.size() || pid < 1 || pid > 0x7FFFFFFF || name.size() != at + 7 || name[at] != '_')
    return 0;
  return pid_t(pid);
}

// Removes the scratch folders of processes that no longer run (a crashed run never reaches its
// exit handler). A folder whose process is alive, or that cannot be asked about, is kept: the
// fuzz processes beside this one keep theirs. Other names are never touched.
inline void fuzz_sweep_scratch(const std::filesystem::path &base) {
  std::error_code ec;
  for (const auto &e : std::filesystem::directory_iterator(base, ec)) {
    const pid_t pid = fuzz_scratch_owner(e.path().filename().string());
    if (!pid || !e.is_directory(ec) || e.is_symlink(ec)) continue;
    if (kill(pid, 0) == 0 || errno != ESRCH) continue;
    std::error_code rm;
    std::filesystem::remove_all(e.path(), rm);
  }
}

// The scratch folder, created on first use (after the dead processes' folders are swept).
inline const std::string &fuzz_files_dir() {
  // Never destroyed: the exit handler below reads it after the statics are gone.
  static const std::string &dir = *new std::string([] {
    const std::filesystem::path base = fuzz_scratch_base();
    fuzz_sweep_scratch(base);
    std::string templ = (base / (fuzz_scratch_prefix + std::to_string(getpid()) + "_XXXXXX")).string();
    if (!mkdtemp(templ.data())) std::abort();
    // The folder goes when the process ends.
    std::atexit([] {
      std::error_code ec;
      std::filesystem::remove_all(fuzz_files_dir(), ec);
    });
    return templ;
  }());
  return dir;
}

// A root on the scratch folder (the file layer is started on first use).
inline sFFRoot *fuzz_files_root() {
  static sFFRoot *const root = [] {
    pool_init();
    ff_init();
    sFFBaseDir *base = ff_add_base_dir(fuzz_files_dir().c_str(), nullptr);
    if (!base) std::abort();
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
