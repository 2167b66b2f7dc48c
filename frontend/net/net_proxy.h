// The proxies of what other machines own: NetTank (another player's tank), NetShell (its shells),
// NetPower (the host's power-ups on a client) and NetMine (another player's mines).
#pragma once
#include <cstdint>

#include "frontend/net/net_msg.h"

// ---- NetTank -------------------------------------------------------------------------------------
// A new NetTank for the player at that index, placed by the 33-byte state; fatal when none can be
// made or no race slot is free.
uint32_t new_nettank(int index, const uint8_t *state);
int nettank_is(uint32_t id);
// Recomputes the correction rates toward the received position.
void nettank_set_correction(uint32_t id);
// An impulse: adds to the velocity last received, then recomputes the corrections.
void nettank_add_velocity(uint32_t id, int32_t dvx, int32_t dvz);
// Angle differences within -32760..32760 (steps of 65520).
int32_t normalise_angle_diff(int32_t d);
// The correction rate of a position error, position units x 16384 per ms.
int32_t nettank_correction_rate(int32_t diff);
// The turret's catch-up rate for an angle error.
int32_t nettank_turret_catch_up(int32_t n);

// ---- NetShell ------------------------------------------------------------------------------------
// The most NetShells one owner may have here at once, in flight, flashing before they go, or
// killed and not yet deleted: an owner lists at most NET_MAX_SHELLS shells in a state, and those
// it stops listing go within their flash; records beyond the bound are dropped.
constexpr int NET_MAX_PEER_SHELLS = 3 * NET_MAX_SHELLS;
// A new NetShell of the owner from its record; 0 when the owner has its most already.
uint32_t new_netshell(uint32_t owner, const uint8_t *record);
// The owner's NetShells here, from their making until their deletion.
int netshell_count(uint32_t owner);
// 1 when the object is a NetShell of that owner.
int netshell_is_remote(uint32_t id, uint32_t owner);
// The refresh of one owner's shells by a tank state: before, each refreshed one, then the rest
// retire.
void netshell_begin_refresh(uint32_t owner);
void netshell_mark_refreshed(uint32_t id, uint32_t owner);
void netshell_retire_unrefreshed(uint32_t owner);
// Retires every NetShell of an owner who leaves: killed at once, or once a running flash ends.
void netshell_retire_owner(uint32_t owner);

// ---- NetPower ------------------------------------------------------------------------------------
// A client's copy of one of the host's crates, entered in net_powerups under the entry's index; it
// waits hidden at the host's spot. Nothing is made for an index already taken or a kind without a
// crate shape here.
void new_netpower(const sNetPowerupEntry *entry);
// One bit of the host's world state: a live crate drops into view, a crate gone from the host's
// track breaks up here; a crate taken here stays hidden 5000 ms and the pick-up is told again
// every second while the host still has it.
void netpower_set_live(int index, int live);

// ---- NetMine -------------------------------------------------------------------------------------
// The most NetMines one owner may have here at once, from their making until their deletion:
// twice the live mines a machine keeps (MINE_LIVE_MAX, its oldest goes when it lays one more),
// for those set off and waiting for the host's word; a record beyond the bound makes nothing.
constexpr int NET_MAX_PEER_MINES = 60;
// A new NetMine from the host's record; 0 when its owner has its most already.
uint32_t new_netmine(const sNetMineRecord *record);
// The owner's NetMines here, from their making until their deletion.
int netmine_count(uint32_t owner);

// ---- the weapons' network fields -----------------------------------------------------------------
// A networked Powerup's object-list entry (position, power-up index, kind); 1 while it is on the
// track, else 0 (also for an object that is no Powerup).
int powerup_net_entry(uint32_t id, sNetPowerupEntry *out);
// 1 when the object is a Mine or a NetMine, with its owner, network id and network state.
int mine_net_info(uint32_t id, uint32_t *owner, uint8_t *netobj_id, uint32_t *net_state);
// Sets a mine's network state (0 announced, 1 confirmed, 2 gone off here and reported).
void mine_set_net_state(uint32_t id, uint32_t state);
