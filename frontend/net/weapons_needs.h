// What the weapons (shells and mines) call of the network game before its own header has these
// entry points; the owner's header replaces these declarations.
#pragma once
#include <cstdint>

#include "core/base/list.h"

extern uint32_t net_own_id;    // the own player's id (owner of local shells and mines)
extern int net_player_count;   // players taking part, counted at the start
extern int net_remote_count;   // remote players (proxy tanks) present
extern sList *net_own_shells;  // locally created networked shells, sent with the tank state

// A free network object id for a local object, entered in the own player's table.
uint8_t register_local_netobj(uint32_t object);
// Returns the id to the free list.
void free_netobj_id(uint8_t netobj);
// Removes the (player, netobj) entry.
void net_hash_remove(uint32_t player, uint8_t netobj);
// Announces a mine laid here, and its destruction, to the server player.
void net_send_mine_created(uint8_t netobj, int32_t x, int32_t z, int electro);
void net_send_mine_destroyed(uint8_t netobj, uint32_t owner);
