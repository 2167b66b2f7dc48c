// The start-up chain: the logo and intro movies, the loading of everything that lives for the
// whole run, the language and the HUD texts, then the menus.
#pragma once

// 0 and 1 English, 2 French, 3 German, 4 Spanish, 5 Italian.
extern int language;

// Reads LANG.DAT into language.
void read_language_file();
// Plays the start-up movies, then runs main_loop; returns when the game quits.
void play_publisher_movie();
// Loads the game data and enters the menus.
void load_all(int);
