// Reads what the screen shows: the front page of the installed driver as 8-bit RGB rows.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// width x height x 3 bytes, top row first; pixels the screen does not have stay black.
std::vector<uint8_t> screen_read_rgb(int width, int height);

// Writes what the screen shows (width x height) to path as a binary PPM; a file that cannot be
// made is left out quietly (the pictures are for a person to look at).
void screen_write_ppm(const std::string &path, int width = 640, int height = 480);
