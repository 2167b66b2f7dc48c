// What the network game calls of the weapons.
#pragma once
#include <cstdint>

// A remote tank's owner asked its Ufo to let go of the tank and take it again (a second UFO hit
// while held): the Ufo here starts its grab again. An id that is no Ufo (any more) does nothing.
void release_ufo_victim(uint32_t ufo);
