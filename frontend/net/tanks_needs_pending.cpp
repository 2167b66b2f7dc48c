// Placeholders of the network game that the tank code calls.
#include "tanks/tank_needs.h"

// PENDING(network): the session options and battle state; until then no session, no battle.
int net_option_flag = 0;
int net_battle_state = 0;
// PENDING(network): the race-finished and player-out reports; until then nothing is sent.
void net_send_race_finished() {}
void net_send_player_out() {}
