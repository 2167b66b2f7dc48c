// The race session: race_frame, the frame hook of a running course (updates, cameras, idle demo,
// the end countdown, fades, the pause key), and race_end, which turns a finished race into results,
// championship points and best times for the front end's result pages.
#pragma once
#include <cstdint>

// ---- race state -------------------------------------------------------------------------------
extern int race_running;             // 1 while the race is on
extern int race_over_time;           // ms since the race ended (measured frame time)
extern int fade_in_time;             // ms left of the fade-in (1023 at load)
extern int fade_out_time;            // ms left of the fade-out (2047 when it starts)
extern int pause_key_latch;          // the pause action was held on the previous frame
extern int idle_time;                // ms without control input in a single-player race
extern int demo_course_counter;      // 0-2: the next demonstration course
extern int leave_race_requested;     // leave to the menus at the end of this frame
extern int restart_requested;        // load course_name again at the end of this frame
extern int choose_course_requested;  // the pause menu asks the menus for the course choice
extern int ai_takeover_pending;      // the takeover tank starts driving next frame
extern uint32_t shadow_ai_tank;      // the hidden AI tank that drives on for player 1
extern int hud_extra_line;           // the HUD's extra-line switch (never set)

// Time limits of the end phase (ms).
constexpr int RACE_END_DEMO_MS = 4000;
constexpr int RACE_END_BATTLE_MS = 7000;
constexpr int RACE_END_MS = 10000;
constexpr int RACE_FADE_IN_MS = 1023;
constexpr int RACE_FADE_OUT_MS = 2047;
constexpr int RACE_IDLE_DEMO_MS = 180000;

// The frame hook of a running course.
void race_frame();
// The camera step of the television mode.
void tv_camera_update();
// The demo course of a counter value: "england", "mexico" or "swamp".
const char *demo_course_name(int counter);

// ---- results ----------------------------------------------------------------------------------
constexpr uint32_t LAP_NOT_DONE_MS = 600000;  // a lap or race not completed

// One AI tank's row of the results.
struct sAiResult {
  uint32_t time;         // ms: its race time or an estimate behind player 1
  uint32_t place;        // 1-8
  uint32_t tank_number;  // 1-15
  uint32_t model;        // 0-1
  uint32_t points;       // championship_points of the place
};

// One player's rows of the results.
struct sPlayerResult {
  uint32_t lap_ms[3];    // 600000 for a lap not completed
  uint32_t race_ms;      // the sum, or 600000 with fewer than 3 laps
  uint32_t place;        // 1-8
  uint32_t tank_number;  // 1-15
  uint32_t best;         // the race gave a new best time
  uint32_t points;       // championship_points of the place
};

// The record the front end's result pages read after race_end.
struct sRaceResults {
  int32_t pending;          // results to show; cleared by the front end's entry
  sPlayerResult player[2];  // player 2: split race only
  sAiResult ai[7];          // one per AI tank; a row whose tank does not exist is all 0
  int32_t mode;             // game_mode of the race (2 also for a split battle)
  int32_t vehicle_class;
  int32_t course;          // course_index
  int32_t bt_column;       // course_order position (-1 none); split race: course index - 8
  int32_t qualified;       // the championship goes on to the next course
  int32_t champion;        // the championship is over and won
  int32_t gold_champion;   // the gold championship was won (the final sequence)
  int32_t final_round;     // the class's last championship race has been run
  int32_t award;           // 0, or the award text id (5-8, 10-14)
  int32_t initials_p1;     // player 1 set a best race or lap time (initials to enter)
  int32_t initials_p2;     // player 2 likewise
  int32_t ai_model_count;  // AI tanks that took part
};

extern sRaceResults race_results;
extern int results_ready;  // set by every non-demo race end

// Which best-time entries the last race inserted: 0 none, 1 player 1, 2 player 2.
extern int32_t best_time_marks_race[6];
extern int32_t best_time_marks_lap[6];

// ---- championship -----------------------------------------------------------------------------
extern const int32_t championship_points[8];  // by place 1-8: 10, 6, 4, 2, 0, 0, 0, 0
extern const int32_t points_needed[5];        // after championship race 1-5: 2, 6, 12, 22, 30
extern const int32_t fifth_model_make[3];     // make whose model 0 the fifth tank stands in for
extern int championship_race_count;           // championship races run in this class (0-6)
extern int player_points;                     // the player's championship points
extern int player_champ_rank;                 // the player's championship standing
extern int32_t car_points[4][2];              // AI cars' totals by make and model
extern int32_t car_ranks[4][2];               // and their standings
extern int win_streak;                        // first places in a row (championship)

// Clears the championship state (the front end, when a championship starts).
void championship_reset();

// Ends a finished race: results, points, best times; then leave_race (demo: the next course).
void race_end();
// Insert an entry into the 6-entry table of class and course at rank (who: 1 or 2 for the mark).
// Class outside 0-2 or course outside 0-15 inserts nothing.
void insert_best_race_time(uint32_t time, int tank_number, int rank, int vehicle_class, int course, int who);
void insert_best_lap_time(uint32_t time, int tank_number, int rank, int vehicle_class, int course, int who);
// Seeds the race's random numbers (race_random) from the time of day.
void seed_random();
// Seeds them with a fixed value (the tests' replays).
void seed_random_fixed(uint32_t seed);
// Replays: with on set, every later seed_random seeds with this value instead of the time.
void seed_random_pin(int on, uint32_t seed);
// The next value of the seeded sequence, 0..0x7FFF.
int race_random();
