// Placeholders of the sound layer that the cameras and game sounds call.
#include "core/sound.h"

// PENDING(sound): moves the 3-D listener to the camera; until then there is no listener to move.
void sound_set_listener(const sMatrix *, const sVector *, int) {}
