// PENDING(race): the race session's tables, settings file, results record and championship
// state arrive with the race session; until then these are the menus' own stand-ins: the
// course tables and championship constants hold their real values, the settings file is never
// read (load_settings reports failure), nothing stores initials and no race leaves results.
// PENDING(hud): load_hud_texts and gsound_load arrive with the HUD and game sounds; until then
// no HUD text is read and no sample loads (gsound_load gives null, so the menus stay silent).
#include "game/frontend_needs.h"

int game_mode = GAME_MODE_SINGLE_RACE;
const char course_table[20][12] = {"england", "mexico", "swamp", "east", "theme", "bio", "monaco",
                                   "circuit", "bm1",    "bm2",   "bm3",  "bm4",   "vs1", "vs2",
                                   "vs3",     "vs4",    "bm5",   "bm6",  "bm7",   "bm8"};
const uint8_t course_order[3][6] = {{0, 1, 2, 4, 255, 255}, {3, 2, 6, 1, 5, 255}, {6, 3, 4, 0, 5, 7}};
int tank_number_p1 = 1, tank_number_p2 = 2;
int demo_course_counter;
int32_t option_words[5];
char player_initials[2][4] = {"---", "---"};
int settings_dirty;
int choose_course_requested;
int music_more_than_five;
const char music_track_captions[10][32] = {"",        "",        "Track 2", "Track 3", "Track 4",
                                           "Track 5", "Track 6", "Track 7", "Track 8", "Track 9"};
sFFRoot *ff_data_root;
int flat_vertex_colours;
int32_t tank_bob_option;
int32_t low_gravity_option;

sProgress progress;
sBestTimeMarks best_time_marks;

sRaceResults race_results;
int results_ready;
int championship_race_count;
int32_t player_points, player_champ_rank;
int32_t car_points[4][2], car_ranks[4][2];
int32_t win_streak;
const int32_t championship_points[8] = {10, 6, 4, 2, 0, 0, 0, 0};
const int32_t points_needed[5] = {2, 6, 12, 22, 30};
const int32_t fifth_model_make[3] = {0, 1, 2};

void store_best_time_initials(int) {}
int load_settings() { return -1; }
void load_hud_texts() {}
sSoundSample *gsound_load(const char *, int) { return nullptr; }
