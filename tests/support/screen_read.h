// Reads what the screen shows: the front page of the installed driver as 8-bit RGB rows.
#pragma once
#include <cstdint>
#include <vector>

// width x height x 3 bytes, top row first; pixels the screen does not have stay black.
std::vector<uint8_t> screen_read_rgb(int width, int height);
