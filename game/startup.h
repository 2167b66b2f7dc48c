// The start-up chain: the logo and intro movies played one after another through movie_end_hook,
// then load_all, which loads everything that lives for the whole run (classes, parameter files,
// bindings, settings, sounds, the language and its HUD texts) and enters the menus. Also the
// language, LANG.DAT and the default best times (the HUD texts are game/hud_text.h).
#pragma once
#include <cstdint>

struct sFFRoot;

// ---- language ---------------------------------------------------------------------------------
// 1 English, 2 French, 3 German, 4 Spanish, 5 Italian; 0 and anything else count as English.
extern int language;
extern int saved_language;     // the language kept in tanksave.dat
extern sFFRoot *ff_data_root;  // the "data" root, opened on first use and kept
// The "data" root below the working folder: ff_data_root, opened on the first call that finds it
// (null while there is none).
sFFRoot *data_root();

// ---- the chain --------------------------------------------------------------------------------
// Plays the start-up movies, then runs main_loop; returns when the game quits.
void play_publisher_movie();
// The next steps, installed as movie_end_hook; skip is 1 when Escape ended the previous movie.
void play_developer_movie(int skip);
void play_intro_movie(int skip);
// The end of the chain: loads the game data and enters the menus (the argument is ignored).
void load_all(int);
// Defaults, progress reset and the session's parameter files.
void load_game_data();
// obparams.dat, surfs.dat, the fifteen AI profiles, NETPREFS.DAT.
void load_data_files();
// Fills both best-time tables with the defaults.
void default_best_times();
// Reads LANG.DAT into language and saved_language; a missing file changes nothing.
void read_language_file();

// Tests: told the name of each step of load_all before it runs; the step runs only when it
// returns non-zero (null in the game).
extern int (*startup_step_hook)(const char *step);
// The movie player of the chain: movie_play (tests put a stand-in here).
extern int (*startup_movie_player)(const char *name);
