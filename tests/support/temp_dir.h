// Test support: scratch folders for a test's files.
#pragma once
#include <filesystem>
#include <string>

// Makes a new empty folder <base>/kv_<tag>_XXXXXX, unique even between test programs that run at
// once, and removes it with everything in it when the program ends (a caller may remove it
// sooner). Fails the current test and returns "" when none can be made.
std::string temp_dir_new(const std::string &tag,
                         const std::filesystem::path &base = std::filesystem::temp_directory_path());
