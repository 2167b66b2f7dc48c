// What the race session calls of the tanks and weapons before their own headers exist; the
// owners' headers replace these declarations.
#pragma once
#include <cstdint>

#include "core/fix.h"

// Session parameter files (start-up).
void load_obparams(const char *file_name);
void read_surface_file(const char *file_name);
void load_aitank_params(const char *file_name, int index);
