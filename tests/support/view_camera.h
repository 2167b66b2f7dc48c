// Points the renderer's first view for the next frame, as a test or a picture for a person wants it.
#pragma once
#include "core/fix.h"

// The view's camera at pos (world units) looking at target, level (no roll).
void view_look_at(const sVector &pos, const sVector &target);
