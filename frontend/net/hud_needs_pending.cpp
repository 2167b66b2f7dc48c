// Placeholders of the network game that the pause menu calls.
#include "frontend/net/net.h"

// PENDING(network): set when a lobby application started the program; until then never.
int net_lobby_launched = 0;
// PENDING(network): sends the leaving message to every player; until then there is no session.
void net_send_leaving() {}
