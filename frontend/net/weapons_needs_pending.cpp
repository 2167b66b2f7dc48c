// PENDING(net): the network object ids, the own-shell list and the mine messages of a session;
// until then there is no session (net_in_session stays 0), so these are never reached: ids are
// 0, nothing is entered, removed or sent.
#include "frontend/net/weapons_needs.h"

uint32_t net_own_id = 0;
int net_player_count = 0;
int net_remote_count = 0;
sList *net_own_shells = nullptr;

uint8_t register_local_netobj(uint32_t) { return 0; }
void free_netobj_id(uint8_t) {}
void net_hash_remove(uint32_t, uint8_t) {}
void net_send_mine_created(uint8_t, int32_t, int32_t, int) {}
void net_send_mine_destroyed(uint8_t, uint32_t) {}
