// PENDING(projection): the view projection and frustum arrive with the scene renderer; until
// then the centre and scale are accepted and nothing is projected.
#include "core/view.h"

void fix_set_view_centre(int, int) {}
void fix_set_view_scale(float) {}
