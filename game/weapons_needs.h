// What the weapons call of the track objects before their own header has it; the owner's header
// replaces this declaration.
#pragma once
#include "core/fix.h"

// A scorch mark on the ground under the point (only x and z count).
void scorch_add(const sVector *point);
