// PENDING(objects): the scorch mark a shell leaves where it goes into the ground (only x and z
// count); until then no mark is left.
#include "game/weapons_needs.h"

void scorch_add(const sVector *) {}
