// PENDING(media): the movie player plays a ".SMK" from the movie folder with its skip keys and
// sets movie_done_code; until then no movie can be opened and every step of a movie chain is
// skipped.
#include "core/movie.h"

int movie_play(const char *) { return 0; }

// PENDING(media): force feedback plays effects on the first force-feedback joystick once enabled;
// until then there is no device and switching does nothing.
#include "core/feedback.h"

void feedback_enable() {}
void feedback_disable() {}
