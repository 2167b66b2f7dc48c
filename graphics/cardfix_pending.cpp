// PENDING(direct3d): the card fix-ups arrive with the Direct3D driver; until then a selected
// card and ramp size are accepted and change nothing.
#include "graphics/cardfix.h"

void dxvid_select_card(const char *) {}
void dxvid_set_ramp_size(int) {}
