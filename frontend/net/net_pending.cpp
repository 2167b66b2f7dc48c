// PENDING(network): sessions, players and messages arrive with the network game. Until then no
// session is ever open, nothing is received or sent, and NETPREFS.DAT is neither read nor written.
#include "frontend/net/net.h"

int net_in_session = 0;
int netprefs_dirty = 0;

void net_close() { net_in_session = 0; }
void net_release() {}
void net_receive() {}
void net_update() {}
void load_netprefs() {}
void save_netprefs() {}
