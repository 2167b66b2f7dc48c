// Placeholders of the weapons that the network game reads.
#include "tanks/net_needs.h"

// PENDING(weapons): the Powerup's position, index, kind and on-track flag; until then no networked
// power-up exists, so none is ever listed or shown.
int powerup_net_entry(uint32_t, sNetPowerupEntry *) { return 0; }
// PENDING(weapons): the Mine's owner, id and network state; until then no object is a mine.
int mine_net_info(uint32_t, uint32_t *, uint8_t *, uint32_t *) { return 0; }
// PENDING(weapons): stores the mine's network state; until then there is no mine to store it in.
void mine_set_net_state(uint32_t, uint32_t) {}
// PENDING(weapons): the mine's explosion; until then there is no mine to set off.
void mine_explode(uint32_t) {}
// PENDING(weapons): the Ufo lets its tank go; until then a proxy's Ufo holds on until it ends.
void release_ufo_victim(uint32_t) {}
