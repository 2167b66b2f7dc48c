// Pause menu: drawn over a paused race by the HUD and driven once per race frame. It resumes,
// asks before leaving, restarting or choosing another course, toggles the catch-up help of
// split races, and sets the effects volume, the music volume and the music track. Its results go
// out through the race's flags.
#pragma once
#include <cstdint>

constexpr int PAUSE_MAX_ROWS = 7;
constexpr int PAUSE_SLIDER_MAX = 2048;
constexpr int MUSIC_TRACK_CAPTIONS = 12;

// What a pause-menu row does.
enum {
  PAUSE_RESUME,
  PAUSE_CHOOSE_COURSE,  // confirm, then choose another course
  PAUSE_RESTART,        // confirm, then restart the course
  PAUSE_LEAVE,          // confirm, then leave
  PAUSE_KETCHUP,        // toggle ketchup_mode
  PAUSE_SFX_VOLUME,
  PAUSE_MUSIC_VOLUME,
  PAUSE_MUSIC_TRACK
};

// Adjustment states (pause_adjust).
enum { PAUSE_ADJUST_NONE, PAUSE_ADJUST_SFX, PAUSE_ADJUST_MUSIC, PAUSE_ADJUST_TRACK };

struct sPauseRow {
  int action;   // PAUSE_*
  int text_id;  // HUD text id (the ketchup row: the "on" text; off is the next id)
};
struct sPauseMenu {
  int count;
  sPauseRow rows[PAUSE_MAX_ROWS];
};

// ---- menu state -----------------------------------------------------------------------------
extern int pause_row;          // highlighted row
extern int pause_confirm;      // the confirmation box is open
extern int pause_confirm_yes;  // YES is highlighted (0: NO)
extern int pause_adjust;       // PAUSE_ADJUST_*
extern int32_t pause_slider;   // volume slider 0..2048
extern int pause_track, pause_track_first, pause_track_last;
extern int ketchup_mode;  // catch-up of the trailing tanks in split races
extern const char music_track_captions[MUSIC_TRACK_CAPTIONS][32];  // by CD track number

// The menu of the current game mode.
const sPauseMenu *pause_menu_current();
// Back to the row list, first row, no box, no adjustment (the race frame, on pause and resume).
void pause_menu_reset();
// Joystick 0's axes as menu directions while it is ready: -1 up or left, 1 down or right, 0 none.
int menu_axis_up_down();
int menu_axis_left_right();
// One frame of input while paused (race_frame).
void pause_menu_input();
// Draws the menu (hud_draw, while paused).
void hud_draw_pause_menu();
