// PENDING(start-up chain): the movies, the game data and the menus arrive with later issues.
// Until then play_publisher_movie enters the main loop directly with no game state installed,
// read_language_file leaves the language as it is, and load_all loads nothing.
#include "game/startup.h"

#include "game/mainloop.h"

int language = 0;

void read_language_file() {}
void play_publisher_movie() { main_loop(); }
void load_all(int) {}
