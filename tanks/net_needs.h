// What the network game reads of the weapons that the weapons' own code will provide: the host's
// networked power-ups and the mines' network fields. Their owner replaces these lines.
#pragma once
#include <cstdint>

struct sNetPowerupEntry;

// A networked Powerup's object-list entry (position, power-up index, kind); 1 while it is on the
// track, else 0.
int powerup_net_entry(uint32_t id, sNetPowerupEntry *out);
// 1 when the object is a Mine or a NetMine, with its owner, network id and network state.
int mine_net_info(uint32_t id, uint32_t *owner, uint8_t *netobj_id, uint32_t *net_state);
// Sets a mine's network state (0 announced, 1 confirmed, 2 gone off here and reported).
void mine_set_net_state(uint32_t id, uint32_t state);
// Sets the mine off here: its explosion, sound and removal.
void mine_explode(uint32_t id);
// Tells the Ufo to let its tank go.
void release_ufo_victim(uint32_t ufo);
