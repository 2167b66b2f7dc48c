// The start-up chain, the game data that live for the whole run, the language and the default
// best times.
#include "game/startup.h"

#include <cstdio>
#include <cstring>

#include "core/base/ff.h"
#include "core/base/stream.h"
#include "core/controls.h"
#include "core/fix.h"
#include "core/movie.h"
#include "frontend/net/net.h"
#include "game/classes.h"
#include "game/gsound.h"
#include "game/hud_text.h"
#include "game/level.h"
#include "game/mainloop.h"
#include "game/settings.h"
#include "graphics/render.h"
#include "tanks/aiprofile.h"
#include "tanks/ground_surface.h"
#include "tanks/obparams.h"

// ---- language -----------------------------------------------------------------------------------
int language = 0;
int saved_language = 0;
sFFRoot *ff_data_root = nullptr;

// Opens the root only while ff_cwd_dir is set; a failed open keeps ff_data_root null, so a later
// call tries again.
sFFRoot *data_root() {
  if (!ff_data_root && ff_cwd_dir) ff_data_root = ff_open_root("data", ff_cwd_dir);
  return ff_data_root;
}
int (*startup_step_hook)(const char *) = nullptr;
int (*startup_movie_player)(const char *name) = movie_play;

// #call hands the hook the step's source text, such as "load_settings()"; the step's own return
// value is thrown away, and do-while(0) makes the macro one statement.
#define STARTUP_STEP(call)                                    \
  do {                                                        \
    if (!startup_step_hook || startup_step_hook(#call)) call; \
  } while (0)

// ---- the movie chain ----------------------------------------------------------------------------
// Each step clears the frame hook and names the next step before its movie starts; a movie that
// cannot be opened costs nothing: the next step runs at once.

void play_publisher_movie() {
  // A lobby launch skips every movie and goes straight to load_all; both paths then run main_loop
  // until the game quits.
  if (net_lobby_launch()) {
    load_all(0);
  } else {
    // The hook is installed before the movie starts; when startup_movie_player returns 0, the next
    // step is called at once with skip 0.
    frame_hook = nullptr;
    movie_end_hook = play_developer_movie;
    if (!startup_movie_player("MERIDAN")) play_developer_movie(0);
  }
  main_loop();
}

void play_developer_movie(int skip) {
  // Escape on the previous movie skips the rest of the chain.
  if (skip == 1) return load_all(0);
  frame_hook = nullptr;
  movie_end_hook = play_intro_movie;
  if (!startup_movie_player("FENWY")) play_intro_movie(0);
}

void play_intro_movie(int skip) {
  if (skip == 1) return load_all(0);
  frame_hook = nullptr;
  movie_end_hook = load_all;
  if (!startup_movie_player("INTRO")) load_all(0);
}

void load_all(int) {
  STARTUP_STEP(show_picture("loadall"));
  STARTUP_STEP(register_game_classes());
  STARTUP_STEP(load_game_data());
  STARTUP_STEP(controls_init());
  // English is the value if load_settings takes nothing from tanksave.dat.
  STARTUP_STEP(saved_language = 1);
  // A missing or bad tanksave.dat leaves the defaults; nothing is reported at start-up.
  STARTUP_STEP(load_settings());
  STARTUP_STEP(gsound_init());
  STARTUP_STEP(language = saved_language);
  // LANG.DAT, when present, wins over the saved language.
  STARTUP_STEP(read_language_file());
  STARTUP_STEP(load_hud_texts());
  STARTUP_STEP(leave_race());
}

// Progress and options are reset before load_settings runs, so a refused tanksave.dat leaves these
// values; settings_writable is set last, so save_settings writes nothing until this has finished.
void load_game_data() {
  default_best_times();
  progress.highest_class = 0;
  for (int16_t &s : progress.special_tank) s = 0;
  progress.awards = 0;
  for (int32_t &c : progress.courses_unlocked) c = 0;
  for (int32_t &o : option_words) o = 0;
  tank_bob_option = 0;
  low_gravity_option = 0;
  data_root();
  load_data_files();
  level_loaded = 0;
  fix_noise_init();
  settings_writable = 1;
}

void load_data_files() {
  STARTUP_STEP(load_obparams("obparams.dat"));
  STARTUP_STEP(read_surface_file("surfs.dat"));
  // aitank1.dat to aitank15.dat go to slots 0 to 14; unlike the other loads, they are not wrapped
  // in STARTUP_STEP.
  for (int n = 1; n <= 15; n++) {
    char name[24];
    std::snprintf(name, sizeof name, "aitank%d.dat", n);
    load_aitank_params(name, n - 1);
  }
  STARTUP_STEP(load_netprefs());
  // Cleared after the read, so the preferences just loaded do not count as changed.
  netprefs_dirty = 0;
}

// ---- best times ---------------------------------------------------------------------------------
// The initials of the default tables, best first.
static const char default_initials[6][4] = {"KRV", "TNK", "ACE", "MUD", "GUN", "ZAP"};

void default_best_times() {
  for (int c = 0; c < 3; c++)
    for (int k = 0; k < BEST_COURSES; k++)
      for (int r = 0; r < BEST_RANKS; r++) {
        // Tank numbers cycle four per class: class 1, course 2, rank 3 gives 5*1 + (3+2)%4 + 1 =
        // 7; class 0 uses 1-4, class 1 uses 6-9, class 2 uses 11-14.
        const auto tank = static_cast<uint8_t>(5 * c + (r + k) % 4 + 1);
        sBestTime &race = progress.race[c][k][r];
        sBestTime &lap = progress.lap[c][k][r];
        race.time = 300000;
        lap.time = 120000;
        std::memcpy(race.initials, default_initials[r], 3);
        std::memcpy(lap.initials, default_initials[r], 3);
        race.tank_number = lap.tank_number = tank;
      }
}

// ---- LANG.DAT -----------------------------------------------------------------------------------

void read_language_file() {
  sFFStream *file = ff_fopen(ff_cwd_root, "LANG.DAT", "rb");
  if (!file) return;
  // Zero-filled, so a read that yields no token leaves word[0] at '\0' and the language unchanged;
  // only the first letter counts, in either case.
  char word[5] = {};
  ff_read_token(file, word, sizeof word);
  switch (word[0]) {
    case 'E':
    case 'e': language = 1; break;
    case 'F':
    case 'f': language = 2; break;
    case 'G':
    case 'g': language = 3; break;
    case 'S':
    case 's': language = 4; break;
    case 'I':
    case 'i': language = 5; break;
    default: break;
  }
  // Runs whether or not a letter matched, so saved_language always ends equal to language.
  saved_language = language;
  ff_fclose(file);
}
