// Level geometry and the level buffer: a course's ".BSM" geometry read whole into one fixed
// buffer; the rest of the buffer is the level's static memory, handed out while the course loads
// and reclaimed wholesale when the next course's geometry is read.
#pragma once
#include <cstddef>

// Level-lifetime memory from the static part of the level buffer; fatal when no level geometry
// has been read or the buffer is exhausted.
void *static_level_alloc(size_t size);
