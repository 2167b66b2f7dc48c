// What the menus use of the race session that is not built yet: the game mode, the course
// tables, the settings-and-progress file, the results record of the last race and the
// championship state. Declared here until the race session's own headers hold them.
#pragma once
#include <cstdint>

struct sFFRoot;

enum : int32_t {
  GAME_MODE_CHAMPIONSHIP = 0,
  GAME_MODE_SINGLE_RACE = 1,
  GAME_MODE_SPLIT_BATTLE = 2,
  GAME_MODE_SPLIT_RACE = 3,
  GAME_MODE_NET_BATTLE = 4,
  GAME_MODE_NET_RACE = 5,
};

// ---- race session ------------------------------------------------------------------------------
extern int game_mode;
extern const char course_table[20][12];
extern const uint8_t course_order[3][6];
extern int tank_number_p1, tank_number_p2;
extern int demo_course_counter;
extern int32_t option_words[5];
extern char player_initials[2][4];
extern int settings_dirty;
extern int choose_course_requested;
extern int music_more_than_five;  // the CD holds more than five tracks
extern const char music_track_captions[10][32];
extern sFFRoot *ff_data_root;
extern int flat_vertex_colours;
extern int32_t tank_bob_option;
extern int32_t low_gravity_option;

// ---- progress and best times -----------------------------------------------------------------
struct sBestTime {
  uint32_t time;
  char initials[3];
  uint8_t tank;
};
struct sProgress {
  uint32_t highest_class;
  int16_t special_tank[3];
  uint16_t awards;
  int32_t courses_unlocked[3];
  sBestTime race[3][16][6];
  sBestTime lap[3][16][6];
};
struct sBestTimeMarks {
  int32_t race[6];
  int32_t lap[6];
};
extern sProgress progress;
extern sBestTimeMarks best_time_marks;

// ---- results of the last race -----------------------------------------------------------------
struct sAiResult {
  uint32_t time, place, tank_number, model, points;
};
struct sPlayerResult {
  uint32_t laps[3];
  uint32_t race_ms;
  uint32_t place;
  uint32_t tank_number;
  uint32_t best;  // the race gave this player a new best time
  uint32_t points;
};
struct sRaceResults {
  sPlayerResult player[2];
  sAiResult ai[7];
  int32_t mode;
  int32_t vehicle_class;
  int32_t course;
  int32_t slot;  // the course's position in the class's order (-1 none); split race: course - 8
  int32_t qualified;
  int32_t champion;
  int32_t gold_champion;
  int32_t finished;
  int32_t award;
};
extern sRaceResults race_results;
extern int results_ready;
extern int championship_race_count;
extern int32_t player_points, player_champ_rank;
extern int32_t car_points[4][2], car_ranks[4][2];
extern int32_t win_streak;
extern const int32_t championship_points[8];
extern const int32_t points_needed[5];
extern const int32_t fifth_model_make[3];

// Copies the player's initials into the best-time entries the last race marked for that player.
void store_best_time_initials(int player);
// tanksave.dat: 0 read, -1 not read (nothing changed).
int load_settings();
// The HUD texts of the language.
void load_hud_texts();

// ---- game sounds -------------------------------------------------------------------------------
struct sSoundSample;
// Loads a sample by name into the level list (1) or the session list (2), once; null if missing.
sSoundSample *gsound_load(const char *name, int list);
