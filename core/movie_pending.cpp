// PENDING(movies): the movie player arrives with its own issue; until then no movie plays and
// the movie sound is never opened.
#include "core/movie.h"

int movie_done_code = 0;

int movie_sound_init() { return 0; }
int movie_sound_release() { return 1; }
