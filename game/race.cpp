// The race frame and the race end: results, championship points and best times.
#include "game/race.h"

#include <cstdio>
#include <cstring>
#include <ctime>

#include "core/clock.h"
#include "core/controls.h"
#include "core/input.h"
#include "core/sound.h"
#include "core/world.h"
#include "frontend/net/net.h"
#include "game/camera.h"
#include "game/classes.h"
#include "game/hud.h"
#include "game/level.h"
#include "game/mainloop.h"
#include "game/options.h"
#include "game/pause.h"
#include "game/session.h"
#include "game/settings.h"
#include "game/trackobj/storm.h"
#include "graphics/particle.h"
#include "graphics/render.h"
#include "platform/plat_script.h"
#include "tanks/tank.h"

// ---- race state -------------------------------------------------------------------------------
int race_running = 0;
// Milliseconds since race_running was cleared. race_over_step adds clock_frame_ms to it each
// frame.
int race_over_time = 0;
// Milliseconds of fade-in left; while it runs, both views are tinted with alpha fade_in_time / 4.
int fade_in_time = 0;
// Milliseconds of fade-out left. race_over_step sets it to RACE_FADE_OUT_MS once, near the end of
// the end phase.
int fade_out_time = 0;
// Set while the pause action is held, so holding it toggles the pause only once.
int pause_key_latch = 0;
// Milliseconds without player 1's input in a local single-view race. Once it passes
// RACE_IDLE_DEMO_MS, race_frame starts a demo.
int idle_time = 0;
// Steps through 0, 1, 2 and indexes demo_course_name.
int demo_course_counter = 0;
// race_frame acts on these at the end of the frame. A leave request wins over a restart requested
// in the same frame.
int leave_race_requested = 0;
int restart_requested = 0;
int choose_course_requested = 0;
// race_frame activates shadow_ai_tank once when this is set, then clears it.
int ai_takeover_pending = 0;
uint32_t shadow_ai_tank = 0;
int hud_extra_line = 0;

// ---- results and championship -------------------------------------------------------------------
sRaceResults race_results;
// race_end sets this when it has filled race_results for a results screen.
int results_ready = 0;
// For each best-time rank, who set it in this race: 1 or 2 for a player, 0 for none. insert_best
// shifts these with the rows.
int32_t best_time_marks_race[6];
int32_t best_time_marks_lap[6];
// Points by finishing place, 1 to 8.
const int32_t championship_points[8] = {10, 6, 4, 2, 0, 0, 0, 0};
// Points needed after n championship races sit at index n-1. For example, two races need 6 points
// to qualify.
const int32_t points_needed[5] = {2, 6, 12, 22, 30};
// The make that make_of uses for the fifth tank of each class.
const int32_t fifth_model_make[3] = {0, 1, 2};
int championship_race_count = 0;
int player_points = 0;
int player_champ_rank = 0;
// Championship points and ranks by make (0..3) and model (0..1). The player's slot is model 0 of
// its own make.
int32_t car_points[4][2];
int32_t car_ranks[4][2];
int win_streak = 0;

namespace {

// The state of race_random's linear congruential generator.
uint32_t random_state = 1;
// When set, seed_random uses pinned_seed and nothing else.
int seed_pinned = 0;
uint32_t pinned_seed = 0;

// Player 1's action held: its key, or its joystick button while the joystick is in use.
bool action_held(int action) {
  if (input_key_state(controls_keys[action])) return true;
  return controls_config.use_joystick && controls_buttons[action] &&
         input_key_state(controls_buttons[action]);
}

// Network play is decided by the session flag, not by the game mode.
bool network_game() { return net_in_session != 0; }

// The tank record of an id, when the object has one.
sTank *race_tank(uint32_t id) {
  // An id of 0, an object with no class, or a class whose instances are smaller than sTank gives
  // null. An object that is not a tank is therefore never read as one.
  sClass *c = id ? object_class(id) : nullptr;
  if (!c || c->instance_size < static_cast<int32_t>(sizeof(sTank))) return nullptr;
  return tank_data(id);
}

// Gives both viewports the same tint and alpha.
void both_tints(int on, int alpha) {
  for (int view = 0; view < 2; view++) set_screen_tint(on, view, 0, alpha, 0, 0, 0);
}

void restore_effects_volume() {
  sound_volumes()->effects = static_cast<uint16_t>(race_saved_effects_volume);
  sound_apply_volumes();
}

// Any of player 1's controls in use this frame.
bool player_input() {
  // Actions 1 to 11 held count as input.
  for (int a = 1; a <= 11; a++)
    if (action_held(a)) return true;
  // On a ready joystick, any non-zero value on its first four axes counts.
  if (controls_config.joystick_ready[0]) {
    for (int s = 0; s < 4; s++)
      if (controls_axis_value(0, s)) return true;
  }
  // Beyond that, the steering and second axes count when they pass ±2000.
  const int steer = controls_axis_value(0, 0), second = controls_axis_value(0, 3);
  if (steer > 2000 || steer < -2000 || second > 2000 || second < -2000) return true;
  // Also the twelve key rows from KEY_ROW_JOYSTICK onward.
  for (int row = KEY_ROW_JOYSTICK; row < KEY_ROW_JOYSTICK + 12; row++)
    if (input_key_state(row)) return true;
  return false;
}

// The next demonstration course into course_name; the counter steps 0, 1, 2, 0 ...
void next_demo_course() {
  // A counter of 2 writes "swamp" and moves the counter back to 0.
  std::snprintf(course_name, sizeof course_name, "%s", demo_course_name(demo_course_counter));
  demo_course_counter = (demo_course_counter + 1) % 3;
}

// Sets up a bronze single race with tank 1 and the TV camera, then loads the next demo course at
// once.
void start_demo() {
  idle_time = 0;
  next_demo_course();
  vehicle_class = 0;
  game_mode = GAME_MODE_SINGLE_RACE;
  tank_number_p1 = 1;
  std::snprintf(tank_file_p1, sizeof tank_file_p1, "tank%d.dat", 1);
  demo_mode = 1;
  tv_camera_mode = 1;
  race_paused = 0;
  load_level(course_name);
}

// The first setting that applies wins: free camera, then TV camera, then TV after death, then the
// players' views, then the demo tank.
void cameras_step() {
  if (free_camera) return;
  if (tv_camera_mode) {
    tv_camera_update();
  } else if (tv_after_death) {
    update_tv_view();
  } else if (!demo_mode) {
    // Player 2's view is updated only in split screen.
    if (viewport_cameras[0]) msg_send1(viewport_cameras[0], MSG_CAMERA_VIEW, player_tanks[0]);
    if (split_screen && viewport_cameras[1]) msg_send1(viewport_cameras[1], MSG_CAMERA_VIEW, player_tanks[1]);
  } else if (viewport_cameras[0]) {
    msg_send1(viewport_cameras[0], MSG_CAMERA_VIEW, demo_tank);
  }
}

// The end phase: counts the end time down, lets the player skip it, starts the fade-out. True
// when the frame ends here.
bool race_over_step() {
  // The length of the end phase depends on the mode: demo, split battle, or any other race.
  const int end_time = demo_mode                             ? RACE_END_DEMO_MS
                       : game_mode == GAME_MODE_SPLIT_BATTLE ? RACE_END_BATTLE_MS
                                                             : RACE_END_MS;
  // In a network game the session handles the end of the game: there is no local countdown, skip
  // or fade.
  if (network_game()) {
    net_end_game_tick();
    return false;
  }
  // The player may skip the end phase with action 12 or 5 after 2 s, or after 5 s in split modes.
  const int skip_time = split_mode() ? 5000 : 2000;
  race_over_time += clock_frame_ms;
  if (race_over_time > end_time || (race_over_time > skip_time && (action_held(12) || action_held(5)))) {
    race_over_time = 0;
    // A demo picks its next course before race_end reloads course_name.
    if (demo_mode) next_demo_course();
    race_end();
    return true;
  }
  // The fade-out starts once, when the time left drops to RACE_FADE_OUT_MS. A paused race is
  // unpaused so the fade can run.
  if (fade_out_time == 0 && end_time - race_over_time <= RACE_FADE_OUT_MS && !network_mode()) {
    fade_out_time = RACE_FADE_OUT_MS;
    if (race_paused) {
      race_paused = 0;
      restore_effects_volume();
    }
  }
  return false;
}

// The fade-in advances only when the race is not frozen. The fade-out advances in every frame.
void fades_step(bool fade_in) {
  if (fade_in && fade_in_time) {
    fade_in_time -= game_frame_ms;
    if (fade_in_time <= 0) {
      fade_in_time = 0;
      both_tints(0, 0);
    } else {
      // For example, 1000 ms left gives alpha 250.
      both_tints(1, fade_in_time / 4);
    }
  }
  if (fade_out_time) {
    fade_out_time -= game_frame_ms;
    if (fade_out_time <= 0) {
      fade_out_time = 0;
      // The fade ends with both views fully tinted at 255.
      both_tints(1, 255);
    } else {
      // The alpha rises from 0 toward RACE_FADE_OUT_MS / 8, and the volume scale falls. Halfway
      // through, the volumes are scaled by 32768 / 65536.
      both_tints(1, (RACE_FADE_OUT_MS - fade_out_time) / 8);
      sound_scale_volumes(static_cast<uint32_t>(fade_out_time) * 65536u / RACE_FADE_OUT_MS);
    }
  }
}

// Acts only on the frame the pause action goes down.
void pause_key_step() {
  if (!action_held(16)) {
    pause_key_latch = 0;
    return;
  }
  if (pause_key_latch) return;
  pause_key_latch = 1;
  // In a demo the pause key ends the demo and leaves for the menus.
  if (demo_mode) {
    demo_mode = 0;
    tv_camera_mode = 0;
    leave_race_requested = 1;
  } else if (race_paused) {
    race_paused = 0;
    restore_effects_volume();
    pause_menu_reset();
  } else if (!fade_in_time && !fade_out_time && !screen_tint[0].on && !(split_screen && screen_tint[1].on)) {
    race_paused = 1;
    race_saved_effects_volume = sound_volumes()->effects;
    // In network mode the effects stay audible, because the race keeps running.
    if (!network_mode()) sound_volumes()->effects = 0;
    sound_apply_volumes();
    pause_menu_reset();
  } else {
    race_paused = 0;
  }
}

}  // namespace

// A counter outside 0..2 gives the first course.
const char *demo_course_name(int counter) {
  static const char *const names[3] = {"england", "mexico", "swamp"};
  return names[counter >= 0 && counter < 3 ? counter : 0];
}

void race_frame() {
  // A network race never freezes: pausing there only shows the menu.
  const bool frozen = race_paused && !network_game();
  if (!frozen) {
    // Cleared each running frame; set again below while paused.
    weather_frozen = 0;
    if (ai_takeover_pending) {
      world_activate(shadow_ai_tank);
      ai_takeover_pending = 0;
      if (sTank *t = race_tank(shadow_ai_tank)) t->turret_moving = 0;
    }
    aitank_rails_warmup();
    // After frame 200, every 32nd frame, each AI tank looks for the nearest tank.
    if (clock_frame_count % 32 == 0 && clock_frame_count > 200)
      for (uint32_t id : ai_tanks)
        if (id) aitank_find_nearest_tank(id);
    hud_frame_update();
    storm_update();
    world_update_all();
    cameras_step();
    world_flush_pending();
    // Idle time counts only in a local, single-view race that is not a demo.
    if (!network_game() && !demo_mode && !split_screen) {
      if (player_input()) {
        idle_time = 0;
      } else {
        idle_time += game_frame_ms;
        // Starting a demo ends this frame here; the fades, the pause key and the requests are not
        // processed.
        if (idle_time > RACE_IDLE_DEMO_MS) return start_demo();
      }
    }
    // When race_running is clear, the race is in its end phase.
    if (!race_running) {
      if (race_over_step()) return;
    } else {
      if (game_mode == GAME_MODE_SPLIT_RACE && player_tanks[0] && player_tanks[1]) {
        sTank *a = race_tank(player_tanks[0]), *b = race_tank(player_tanks[1]);
        // A split race ends when both tanks have stopped racing with at least 3 laps each.
        if (a && b && !a->racing && !b->racing && a->laps_done >= 3 && b->laps_done >= 3) race_running = 0;
      }
      if (network_game()) net_check_timeouts();
    }
  }
  fades_step(!frozen);
  pause_key_step();
  // A demo never drives the pause menu; its pause key leaves the demo instead.
  if (race_paused && !demo_mode) {
    weather_frozen = 1;
    pause_menu_input();
  }
  hud_extra_line = 0;
  if (leave_race_requested) {
    leave_race_requested = 0;
    // The network session is closed before leaving for the menus.
    if (net_in_session) net_close();
    leave_race();
  } else if (restart_requested) {
    restart_requested = 0;
    load_level(course_name);
  }
}

// Follows the demo tank or player 1 with the track camera that covers its position.
void tv_camera_update() {
  const uint32_t followed = demo_mode ? demo_tank : player_tanks[0];
  sWorldData *w = world_data(followed);
  if (!w) return;
  const sVector at = {w->base.x, w->base.y, w->base.z};
  const uint32_t c = camera_covering_point(&at);
  const bool switched = c != tv_current_camera;
  // The view position is taken before a switch, so the weather cut starts from the old camera.
  const sVector before = view_camera_pos[0];
  if (switched) {
    // The camera being left is reset before the new one takes over.
    if (tv_current_camera) trackcam_reset(tv_current_camera);
    tv_current_camera = c;
  }
  if (c) msg_send1(c, MSG_CAMERA_VIEW, followed);
  if (switched) camera_cut_weather(0, &before);
}

// ---- random numbers ---------------------------------------------------------------------------

void seed_random_fixed(uint32_t seed) { random_state = seed; }

// The pin takes effect at the next seed_random call.
void seed_random_pin(int on, uint32_t seed) {
  seed_pinned = on;
  pinned_seed = seed;
}

// The seed comes from the pin first, then from a platform script, then from the time of day.
void seed_random() {
  uint32_t seed = 0;
  // A replay or a test script may fix the seed; otherwise the time of day.
  if (seed_pinned)
    seed = pinned_seed;
  else if (!plat_script_seed(&seed))
    seed = static_cast<uint32_t>(std::time(nullptr));
  seed_random_fixed(seed);
}

// Returns 0..32767 from bits 16 to 30 of the state. From state 1 the state becomes 1103527590 and
// the result is 16838.
int race_random() {
  random_state = random_state * 1103515245u + 12345u;
  return static_cast<int>((random_state >> 16) & 0x7FFF);
}

// ---- best times -------------------------------------------------------------------------------

static void insert_best(sBestTime (&table)[3][BEST_COURSES][BEST_RANKS], int32_t (&marks)[6], uint32_t time,
                        int tank_number, int rank, int c, int course, int who) {
  // Out-of-range class, course or rank changes nothing.
  if (c < 0 || c > 2 || course < 0 || course >= BEST_COURSES || rank < 0 || rank >= BEST_RANKS) return;
  sBestTime *row = table[c][course];
  // The rows from rank onward move down one place, and the last row drops off.
  for (int r = BEST_RANKS - 1; r > rank; r--) {
    row[r] = row[r - 1];
    marks[r] = marks[r - 1];
  }
  row[rank].time = time;
  // The new row gets "---" as initials; marks records which player it belongs to.
  std::memcpy(row[rank].initials, "---", 3);
  row[rank].tank_number = static_cast<uint8_t>(tank_number);
  marks[rank] = who;
}

void insert_best_race_time(uint32_t time, int tank_number, int rank, int c, int course, int who) {
  insert_best(progress.race, best_time_marks_race, time, tank_number, rank, c, course, who);
}

void insert_best_lap_time(uint32_t time, int tank_number, int rank, int c, int course, int who) {
  insert_best(progress.lap, best_time_marks_lap, time, tank_number, rank, c, course, who);
}

// The first rank a time beats, or -1.
static int best_rank(const sBestTime *row, uint32_t time) {
  // A time must be strictly lower to beat a row; an equal time does not.
  for (int r = 0; r < BEST_RANKS; r++)
    if (time < row[r].time) return r;
  return -1;
}

// Records only for a known class and course.
static void record_best_times(const sPlayerResult &p, int who) {
  const int c = vehicle_class, k = course_index;
  if (c < 0 || c > 2 || k < 0 || k >= BEST_COURSES) return;
  // Only driven times count: a lap or race not completed is no record.
  if (p.race_ms != LAP_NOT_DONE_MS) {
    const int r = best_rank(progress.race[c][k], p.race_ms);
    if (r >= 0) insert_best_race_time(p.race_ms, static_cast<int>(p.tank_number), r, c, k, who);
  }
  // Each lap is checked against the table as it stands after any earlier lap was inserted.
  for (uint32_t lap : p.lap_ms) {
    if (lap == LAP_NOT_DONE_MS) continue;
    const int r = best_rank(progress.lap[c][k], lap);
    if (r >= 0) insert_best_lap_time(lap, static_cast<int>(p.tank_number), r, c, k, who);
  }
}

// ---- race end ---------------------------------------------------------------------------------

static int32_t points_of(uint32_t place) {
  // Places outside 1..8 score 0.
  return place >= 1 && place <= 8 ? championship_points[place - 1] : 0;
}

// The make a tank number stands for in the championship: the fifth tank of a class counts as the
// class's own make.
static int make_of(int tank_number) {
  // Tank numbers 1..5 give makes 0..4 and 6 wraps to 0. The second modulo keeps 0 and below in
  // range: tank 0 gives 4.
  int make = ((tank_number - 1) % 5 + 5) % 5;
  // Make 4, the fifth tank, is replaced by the make of the current class.
  if (make == 4) make = fifth_model_make[vehicle_class >= 0 && vehicle_class <= 2 ? vehicle_class : 0];
  return make;
}

// With no tank, the result has no laps, place 8 and 0 points.
static void player_result(uint32_t id, sPlayerResult &r) {
  std::memset(&r, 0, sizeof r);
  sTank *t = race_tank(id);
  int recorded = t ? t->laps_recorded : 0;
  uint32_t sum = 0;
  for (int i = 0; i < 3; i++) {
    r.lap_ms[i] = i < recorded ? static_cast<uint32_t>(t->laps[i].ms) : LAP_NOT_DONE_MS;
    // Missing laps hold LAP_NOT_DONE_MS; the sum is used only when all three laps were recorded.
    sum += r.lap_ms[i];
  }
  r.race_ms = recorded >= 3 ? sum : LAP_NOT_DONE_MS;
  // final_place is used when it is non-zero; otherwise the tank's current place.
  r.place = t ? (t->final_place ? t->final_place : t->place) : 8;
  r.tank_number = t ? t->tank_number : 0;
  r.points = static_cast<uint32_t>(points_of(r.place));
}

// Gives each AI tank a time and a place around player 1's result. In championships it also adds
// the AI tanks' points.
static void ai_results() {
  const uint32_t p1_time = race_results.player[0].race_ms, p1_place = race_results.player[0].place;
  bool real[7] = {};
  uint32_t times[7] = {};
  for (int i = 0; i < 7; i++) {
    sTank *t = race_tank(ai_tanks[i]);
    if (!t) continue;
    const int laps = t->laps_recorded;
    // Three laps give the real time. Two laps are estimated as lap 1 plus twice lap 2. Fewer laps
    // give a random time of 300000 ms or more.
    if (laps >= 3) {
      times[i] = static_cast<uint32_t>(t->laps[0].ms) + t->laps[1].ms + t->laps[2].ms;
      real[i] = true;
    } else if (laps == 2) {
      times[i] = static_cast<uint32_t>(t->laps[0].ms) + 2u * static_cast<uint32_t>(t->laps[1].ms);
    } else {
      times[i] = (static_cast<uint32_t>(race_random()) & 0x8FFF) + 300000;
    }
    // An estimated time is never ahead of player 1. For example, player 1 at 180000 ms and an
    // estimate of 170000 becomes 190000 plus up to 4999.
    if (!real[i] && times[i] <= p1_time)
      times[i] = p1_time + 10000 + static_cast<uint32_t>(race_random() % 5000);
  }
  race_results.ai_model_count = 0;
  for (int i = 0; i < 7; i++) {
    sTank *t = race_tank(ai_tanks[i]);
    if (!t) continue;
    race_results.ai_model_count++;
    // The place is 1 plus the AI tanks that are faster; on an equal time the lower index counts as
    // faster.
    uint32_t place = 1;
    for (int j = 0; j < 7; j++) {
      if (j == i || !race_tank(ai_tanks[j])) continue;
      if (times[j] < times[i] || (times[j] == times[i] && j > i)) place++;
    }
    // Player 1 counts ahead when faster, and the AI tank skips the place player 1 holds.
    if (times[i] > p1_time) place++;
    if (place == p1_place) place++;
    const int32_t points = points_of(place);
    const int model = t->ai_model <= 1 ? t->ai_model : 1;
    // Only championships add to the standings.
    if (game_mode == GAME_MODE_CHAMPIONSHIP) car_points[make_of(t->tank_number)][model] += points;
    race_results.ai[i] = {times[i], place, t->tank_number, static_cast<uint32_t>(model),
                          static_cast<uint32_t>(points)};
  }
}

// Fires only when win_streak equals streak_needed exactly, and each award only once. The first
// award sets its flag or bit in progress, marks the settings for saving and sets the message.
static void award(int streak_needed, bool special, int which, uint16_t bit, int message) {
  if (win_streak != streak_needed) return;
  if (special) {
    if (progress.special_tank[which]) return;
    progress.special_tank[which] = 1;
  } else {
    if (progress.awards & bit) return;
    progress.awards |= bit;
  }
  race_results.award = message;
  settings_dirty = 1;
}

static void championship_step() {
  const int c = vehicle_class >= 0 && vehicle_class <= 2 ? vehicle_class : 0;
  const uint32_t place = race_results.player[0].place;
  // A win adds to the streak; any other place resets it to 0.
  win_streak = place == 1 ? win_streak + 1 : 0;
  if (c == 0) {
    award(3, false, 0, AWARD_BRONZE_STREAK_3, 13);
    award(4, true, 0, 0, 10);
  } else if (c == 1) {
    award(3, false, 0, AWARD_SILVER_STREAK_3, 14);
    award(4, false, 0, AWARD_SILVER_STREAK_4, 7);
    award(5, true, 1, 0, 11);
  } else {
    award(3, false, 0, AWARD_GOLD_STREAK_3, 5);
    award(4, false, 0, AWARD_GOLD_STREAK_4, 6);
    award(5, true, 2, 0, 12);
    award(6, false, 0, AWARD_GOLD_STREAK_6, 8);
  }
  // Standings: the player stands in for model 0 of its make.
  const int pmake = make_of(tank_number_p1);
  // The player's own slot is left out of the AI comparisons, because player_points stands for it.
  auto counted = [&](int m, int k) { return !(m == pmake && k == 0); };
  for (int m = 0; m < 4; m++)
    for (int k = 0; k < 2; k++) {
      // The rank is 1 plus the number of slots with more points, so equal scores share a rank. For
      // example, 10 points against 14 and 10 gives rank 2.
      const int32_t mine = (m == pmake && k == 0) ? player_points : car_points[m][k];
      int rank = 1;
      for (int m2 = 0; m2 < 4; m2++)
        for (int k2 = 0; k2 < 2; k2++)
          if ((m2 != m || k2 != k) && counted(m2, k2) && car_points[m2][k2] > mine) rank++;
      if (!(m == pmake && k == 0) && player_points > mine) rank++;
      car_ranks[m][k] = rank;
    }
  player_champ_rank = car_ranks[pmake][0];
  championship_race_count++;
  // The championship ends after six races or at a NONE slot. The short-circuit keeps index 6 from
  // being read.
  const bool finished =
      championship_race_count >= 6 || course_order[c][championship_race_count] == COURSE_ORDER_NONE;
  if (finished) {
    race_results.final_round = 1;
    if (player_champ_rank == 1) {
      race_results.champion = 1;
      const uint16_t bit = c == 0   ? AWARD_BRONZE_CHAMPION
                           : c == 1 ? AWARD_SILVER_CHAMPION
                                    : AWARD_GOLD_CHAMPION;
      if (!(progress.awards & bit)) {
        progress.awards |= bit;
        settings_dirty = 1;
      }
      if (c == 2) race_results.gold_champion = 1;
      // Winning the highest class reached so far opens the next one; gold opens nothing further.
      if (c < 2 && static_cast<int>(progress.highest_class) == c) {
        progress.highest_class++;
        settings_dirty = 1;
      }
    }
  } else if (player_points >= points_needed[championship_race_count - 1]) {
    // The unlocked-course count only ever grows.
    if (progress.courses_unlocked[c] < championship_race_count) {
      progress.courses_unlocked[c] = championship_race_count;
      settings_dirty = 1;
    }
    race_results.qualified = 1;
  }
}

void race_end() {
  // A demo only reloads course_name, which race_over_step has already moved to the next demo
  // course.
  if (demo_mode) return load_level(course_name);
  results_ready = 1;
  race_results.pending = 1;
  race_results.award = 0;
  race_results.qualified = race_results.champion = race_results.gold_champion = race_results.final_round = 0;
  // The marks are cleared so only this race's new records can ask for initials.
  for (int r = 0; r < 6; r++) best_time_marks_race[r] = best_time_marks_lap[r] = 0;
  // Only the AI tanks of this race get rows: no row of an earlier race may stay on the pages.
  for (sAiResult &a : race_results.ai) a = {};
  race_results.vehicle_class = vehicle_class;
  race_results.course = course_index;
  // A split battle records no times or places: it sets mode 2 and leaves.
  if (game_mode == GAME_MODE_SPLIT_BATTLE) {
    race_results.player[0].best = race_results.player[1].best = 0;
    race_results.initials_p1 = race_results.initials_p2 = 0;
    race_results.mode = 2;
    return leave_race();
  }
  player_result(player_tanks[0], race_results.player[0]);
  race_results.mode = game_mode;
  race_results.bt_column = -1;
  if (game_mode == GAME_MODE_SPLIT_RACE) {
    // The column is course_index - 8; for example, course 10 gives column 2.
    race_results.bt_column = course_index - 8;
    player_result(player_tanks[1], race_results.player[1]);
  }
  // Single races add to player_points too, not only championships.
  if (game_mode == GAME_MODE_CHAMPIONSHIP || game_mode == GAME_MODE_SINGLE_RACE) {
    player_points += static_cast<int>(race_results.player[0].points);
    // The column is the course's slot in its class's championship order.
    for (int i = 0; i < COURSE_ORDER_SLOTS && vehicle_class >= 0 && vehicle_class <= 2; i++)
      if (course_order[vehicle_class][i] == course_index) race_results.bt_column = i;
    ai_results();
  }
  // Best times are kept only while option_words[4] is 0.
  if (option_words[4] == 0) {
    record_best_times(race_results.player[0], 1);
    if (game_mode == GAME_MODE_SPLIT_RACE) record_best_times(race_results.player[1], 2);
  }
  // A player has a new record if any rank this race is marked with their number; that sets their
  // best and initials flags.
  bool p1 = false, p2 = false;
  for (int r = 0; r < 6; r++) {
    p1 |= best_time_marks_race[r] == 1 || best_time_marks_lap[r] == 1;
    p2 |= best_time_marks_race[r] == 2 || best_time_marks_lap[r] == 2;
  }
  race_results.player[0].best = race_results.initials_p1 = p1;
  race_results.player[1].best = race_results.initials_p2 = p2;
  // The championship standings are computed after the player's and AI results are in.
  if (game_mode == GAME_MODE_CHAMPIONSHIP) championship_step();
  leave_race();
}

// Clears the championship in progress; the saved progress and awards stay.
void championship_reset() {
  championship_race_count = 0;
  player_points = 0;
  player_champ_rank = 0;
  win_streak = 0;
  std::memset(car_points, 0, sizeof car_points);
  std::memset(car_ranks, 0, sizeof car_ranks);
}
