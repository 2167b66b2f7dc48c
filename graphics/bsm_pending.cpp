// PENDING(graphics): the level buffer arrives with the level geometry reader. The real
// static_level_alloc hands out memory behind the course's geometry; until then no geometry is
// ever read, so it ends the program as the real one does before any geometry is loaded.
#include "core/base/fatal.h"
#include "graphics/bsm.h"

void *static_level_alloc(size_t) { fatal_error("static_level_alloc cannot be called after level loading"); }
