// PENDING(race): the race session's interface comes first so that the other game folders link
// against it; the real start-up chain, course loading, waypoints, race frame, results and
// settings file replace these bodies file by file. Until then nothing loads, no course is ever
// loaded, no race runs and nothing is written.
#include "game/kvworld.h"
#include "game/level.h"
#include "game/mainloop.h"
#include "game/race.h"
#include "game/settings.h"
#include "game/startup.h"
#include "game/waypoint.h"

// ---- course loading ---------------------------------------------------------------------------
const char course_table[COURSE_COUNT][COURSE_NAME_CHARS] = {
    "england", "mexico", "swamp", "east", "theme", "bio", "monaco", "circuit", "bm1", "bm2",
    "bm3",     "bm4",    "vs1",   "vs2",  "vs3",   "vs4", "bm5",    "bm6",     "bm7", "bm8"};
// Entries index course_table, and 255 fills the slots after a row's last course, so row 0 holds
// four courses (england, mexico, swamp, theme), row 1 five and row 2 six.
const uint8_t course_order[3][COURSE_ORDER_SLOTS] = {
    {0, 1, 2, 4, 255, 255}, {3, 2, 6, 1, 5, 255}, {6, 3, 4, 0, 5, 7}};
int game_mode = GAME_MODE_SINGLE_RACE;
int tank_number_p1 = 1;
int tank_number_p2 = 2;
char loaded_course_name[LOADED_NAME_SIZE];
int course_index = -1;
int championship_slot = -1;
int level_loaded = 0;
sFFRoot *tank_root = nullptr;
uint32_t player_tanks[2];
uint32_t ai_tanks[7];
int ai_tank_count = 0;
uint32_t race_tanks[RACE_TANK_SLOTS];
uint32_t demo_tank = 0;
int loading_bar_step = 0;
int music_choice = 0;
int music_more_than_five = 0;
int music_track = 0;
int race_paused = 0;
unsigned race_saved_effects_volume = 0xFFFF;
void load_level(const char *) {}
void unload_level() {}
void leave_race() {}
void find_level(const char *) {}
void level_load_step() {}
void load_texture_sets(const char *) {}
void load_level_sprites() {}
void load_hud_font() {}
void load_ingame_shapes() {}
void load_cam_file(const char *) {}
void race_reset_flags() {}
// Each of these name builders writes only a terminating zero, so out receives an empty name and
// needs room for at least one character.
void level_picture_name(const char *, char *out) { out[0] = 0; }
void level_geometry_name(const char *, char *out) { out[0] = 0; }
void level_background_name(const char *, char *out) { out[0] = 0; }
void level_world_name(const char *, char *out) { out[0] = 0; }
void level_tank_world_name(const char *, char *out) { out[0] = 0; }
// Returns 0 whatever course index and value it is given.
int level_choose_music(int, uint32_t) { return 0; }

// ---- race -------------------------------------------------------------------------------------
int race_running, race_over_time, fade_in_time, fade_out_time, pause_key_latch, idle_time;
int demo_course_counter, leave_race_requested, restart_requested, choose_course_requested;
int ai_takeover_pending, hud_extra_line;
uint32_t shadow_ai_tank;
void race_frame() {}
void tv_camera_update() {}
// Returns "england" for every counter value, so all three demo_course_counter values lead to the
// same course.
const char *demo_course_name(int) { return "england"; }
sRaceResults race_results;
int results_ready;
int32_t best_time_marks_race[6], best_time_marks_lap[6];
// The index is the place minus 1: third place gets championship_points[2] = 4, and places 5-8
// score nothing.
const int32_t championship_points[8] = {10, 6, 4, 2, 0, 0, 0, 0};
const int32_t points_needed[5] = {2, 6, 12, 22, 30};
// Each of the three entries equals its own index.
const int32_t fifth_model_make[3] = {0, 1, 2};
int championship_race_count, player_points, player_champ_rank, win_streak;
int32_t car_points[4][2], car_ranks[4][2];
void championship_reset() {}
void race_end() {}
// Both inserts do nothing, so best_time_marks_race and best_time_marks_lap keep their zero start,
// which reads as no entries marked.
void insert_best_race_time(uint32_t, int, int, int, int, int) {}
void insert_best_lap_time(uint32_t, int, int, int, int, int) {}
void seed_random() {}
void seed_random_fixed(uint32_t) {}
// Returns 0 on every call, and the seed functions ignore their arguments, so the sequence never
// varies.
int race_random() { return 0; }

