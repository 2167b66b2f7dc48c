// Placeholders of the weapons that the network game calls.
#include "tanks/net_needs.h"

// PENDING(weapons): the Ufo lets its tank go; until then a proxy's Ufo holds on until it ends.
void release_ufo_victim(uint32_t) {}
