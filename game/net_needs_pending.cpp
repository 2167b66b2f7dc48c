// Placeholders of the track objects that the network game calls.
#include "game/net_needs.h"

// PENDING(objects): creates and shows a Fall from the host's object list; until then nothing is
// created (a host never lists Falls: every machine reads its own from the world file).
void fall_create_from_net(const sNetFallEntry *) {}
