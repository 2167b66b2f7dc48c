// Writers of the game's file formats and of the sample installation. mksample calls
// sample_write_installation; tests call the single writers to make small fixtures.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

using sample_bytes = std::vector<uint8_t>;

// Writes bytes to a file, creating its folders; false on failure.
bool sample_write_file(const std::string &path, const sample_bytes &bytes);
bool sample_write_text(const std::string &path, const std::string &text);

// Writes the whole sample installation under dir; false on failure.
bool sample_write_installation(const std::string &dir);
