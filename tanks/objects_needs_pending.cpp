// Placeholders of the weapons that the track objects call.
#include "game/bckgrdob.h"

// PENDING(weapons): creates a Shell of the bomb's kind, shape, sprite, position, velocity and
// orientation, activated and drawn by MSG_DRAW (networked on a host); until then no bomb falls.
uint32_t shell_new_bomb(const sBombSpec *) { return 0; }
