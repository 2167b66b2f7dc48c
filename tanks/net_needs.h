// What the network game calls of the weapons that the weapons' own code will provide. Their owner
// replaces these lines.
#pragma once
#include <cstdint>

// Tells the Ufo to let its tank go.
void release_ufo_victim(uint32_t ufo);
