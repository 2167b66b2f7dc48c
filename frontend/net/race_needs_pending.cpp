// PENDING(net): a lobby application's launch connects with the lobby's settings; until then the
// program is never started by a lobby.
#include "frontend/net/net.h"

int net_lobby_launch() { return 0; }
