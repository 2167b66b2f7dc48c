// Placeholders of the weapons that the track objects call.
#include "game/bckgrdob.h"

// PENDING(weapons): creates a Shell of the bomb's kind, shape, sprite, position, velocity and
// orientation, activated and drawn by MSG_DRAW (networked on a host); until then no bomb falls.
uint32_t shell_new_bomb(const sBombSpec *) { return 0; }
// PENDING(weapons): a Ufo comes down on the victim and sets it down at the point; until then the
// victim stays where it is.
uint32_t spawn_ufo(uint32_t, const sVector *) { return 0; }
