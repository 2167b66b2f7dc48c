// PENDING(pause menu): the menu arrives with the race flags it sets; until then a paused race
// shows nothing and no key does anything in it.
#include "game/pause.h"

int pause_row;
int pause_confirm;
int pause_confirm_yes;
int pause_adjust;
int32_t pause_slider;
int pause_track, pause_track_first, pause_track_last;
const char music_track_captions[MUSIC_TRACK_CAPTIONS][32] = {};

const sPauseMenu *pause_menu_current() {
  static const sPauseMenu none = {};
  return &none;
}
void pause_menu_reset() {
  pause_row = 0;
  pause_confirm = 0;
  pause_confirm_yes = 0;
  pause_adjust = PAUSE_ADJUST_NONE;
}
void pause_menu_input() {}
void hud_draw_pause_menu() {}
