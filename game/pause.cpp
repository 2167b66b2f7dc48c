// The pause menu: the three menus by game mode, the confirmation box, the volume sliders and the
// music track list, driven by player 1's menu actions and drawn over the paused race.
#include "game/pause.h"

#include <algorithm>

#include "core/cd.h"
#include "core/controls.h"
#include "core/input.h"
#include "core/sound.h"
#include "frontend/net/net.h"
#include "game/hud.h"
#include "game/hud_text.h"
#include "game/level.h"
#include "game/mainloop.h"
#include "game/race.h"
#include "game/session.h"
#include "graphics/font.h"
#include "graphics/render.h"
#include "graphics/sprite.h"

// ---- menu state -----------------------------------------------------------------------------
int pause_row;
// Set by choosing the course, restart or leave row. While it is set, pause_menu_input sends up,
// down and select to the YES/NO box instead of the row list.
int pause_confirm;
int pause_confirm_yes;
// While this is not PAUSE_ADJUST_NONE, pause_menu_input drives the slider or the track list and
// returns before reaching the confirmation box or the rows.
int pause_adjust;
// Maps to a volume as (pause_slider >> 4) * 65535 / 128. For example 2048 gives 65535 and 1024
// gives 32767, so the slider has 129 distinct levels.
int32_t pause_slider;
// The track under the cursor and the range the list may move in; enter_adjust sets all three from
// the disc before the list opens.
int pause_track, pause_track_first, pause_track_last;
// Flipped by the ketchup row; row_text_id reads it to show the on or off caption.
int ketchup_mode;

// The pieces of music on the game disc, by CD track (track 1 is the data track).
const char music_track_captions[MUSIC_TRACK_CAPTIONS][32] = {
    "",
    "",
    "GREEN AND PLEASANT",
    "DESERT HEAT",
    "BAYOU BLUES",
    "EASTERN PROMISE",
    "FUNFAIR FRENZY",
    "BIO HAZARD",
    "HARBOUR LIGHTS",
    "FULL THROTTLE",
    "ARENA OF STEEL",
    "VICTORY LAP",
};

namespace {

// The default menu, for every game mode not named in pause_menu_current. confirm_row recognises it
// by its count of 5, and leaving from it also tells a network session.
const sPauseMenu menu_five = {5,
                              {{PAUSE_RESUME, HUD_TEXT_RESUME},
                               {PAUSE_LEAVE, HUD_TEXT_QUIT_RACE},
                               {PAUSE_SFX_VOLUME, HUD_TEXT_SFX_VOLUME},
                               {PAUSE_MUSIC_VOLUME, HUD_TEXT_MUSIC_VOLUME},
                               {PAUSE_MUSIC_TRACK, HUD_TEXT_MUSIC_TRACK}}};
// Used for single races and split-screen battles.
const sPauseMenu menu_single = {7,
                                {{PAUSE_RESUME, HUD_TEXT_RESUME},
                                 {PAUSE_CHOOSE_COURSE, HUD_TEXT_CHOOSE_COURSE},
                                 {PAUSE_RESTART, HUD_TEXT_RESTART},
                                 {PAUSE_LEAVE, HUD_TEXT_QUIT_RACE},
                                 {PAUSE_SFX_VOLUME, HUD_TEXT_SFX_VOLUME},
                                 {PAUSE_MUSIC_VOLUME, HUD_TEXT_MUSIC_VOLUME},
                                 {PAUSE_MUSIC_TRACK, HUD_TEXT_MUSIC_TRACK}}};
// Split races get the ketchup toggle and no restart row.
const sPauseMenu menu_split_race = {7,
                                    {{PAUSE_RESUME, HUD_TEXT_RESUME},
                                     {PAUSE_CHOOSE_COURSE, HUD_TEXT_CHOOSE_COURSE},
                                     {PAUSE_LEAVE, HUD_TEXT_QUIT_RACE},
                                     {PAUSE_KETCHUP, HUD_TEXT_KETCHUP_ON},
                                     {PAUSE_SFX_VOLUME, HUD_TEXT_SFX_VOLUME},
                                     {PAUSE_MUSIC_VOLUME, HUD_TEXT_MUSIC_VOLUME},
                                     {PAUSE_MUSIC_TRACK, HUD_TEXT_MUSIC_TRACK}}};

// Player 1's menu actions.
constexpr int ACTION_LEFT = 17, ACTION_RIGHT = 18, ACTION_UP = 19, ACTION_DOWN = 20, ACTION_SELECT = 21,
              ACTION_BACK = 22;
// Axis values from -AXIS_THRESHOLD to AXIS_THRESHOLD count as centred; only values beyond them
// give a direction.
constexpr int32_t AXIS_THRESHOLD = 0x4000;

// Colours.
constexpr int TITLE_R = 220, TITLE_G = 205, TITLE_B = 40;
// HIGH marks the highlighted row or track, LOW the others, CAP the slider's end caps; TITLE is the
// heading line.
constexpr int HIGH_R = 255, HIGH_G = 30, HIGH_B = 30;
constexpr int LOW_R = 150, LOW_G = 135, LOW_B = 0;
constexpr int CAP_R = 190, CAP_G = 175, CAP_B = 0;

// Edge latches: the event was down on the previous frame.
int latch_up, latch_down, latch_select;

// Held if the action's key is down, or if the joystick is in use, a button is assigned (non-zero)
// and that button is down.
bool action_down(int action) {
  if (input_key_state(controls_keys[action])) return true;
  int32_t button = controls_buttons[action];
  return controls_config.use_joystick && button && input_key_state(button);
}

// Joystick 0's second axis and steering axis as menu directions while the joystick is ready:
// -1 up (left), 1 down (right), 0 neither.
int axis_direction(int selector) {
  // Without a ready joystick every axis reads as centred, so the menu works from keys alone.
  if (!controls_config.joystick_ready[0]) return 0;
  int v = controls_axis_value(0, selector);
  // For example, a value of -20000 gives -1 and a value of 100 gives 0.
  return v < -AXIS_THRESHOLD ? -1 : v > AXIS_THRESHOLD ? 1 : 0;
}

}  // namespace

// Selector 3 is read as the vertical direction and selector 0 as the horizontal one.
int menu_axis_up_down() { return axis_direction(3); }
int menu_axis_left_right() { return axis_direction(0); }

namespace {

// The held states of the menu events.
struct menu_events {
  // These are held states. up, down and select become single presses through the latches; left and
  // right stay held so the slider keeps moving.
  bool up, down, left, right, select;
};
// Select and Back both produce select, so Back also confirms. Each direction comes from its key or
// from the joystick axis.
menu_events read_events() {
  int vertical = menu_axis_up_down(), horizontal = menu_axis_left_right();
  return {action_down(ACTION_UP) || vertical < 0, action_down(ACTION_DOWN) || vertical > 0,
          action_down(ACTION_LEFT) || horizontal < 0, action_down(ACTION_RIGHT) || horizontal > 0,
          action_down(ACTION_SELECT) || action_down(ACTION_BACK)};
}

// Pressed: down now with the latch clear; the latch follows the event.
bool edge(bool down, int *latch) {
  // A press held for three frames returns true, false, false. Only a release and a new press give
  // true again.
  bool pressed = down && !*latch;
  *latch = down ? 1 : 0;
  return pressed;
}

// Puts back the effects level saved when the race was paused, which pausing may have set to 0.
void restore_effects() {
  sound_volumes()->effects = static_cast<uint16_t>(race_saved_effects_volume);
  sound_apply_volumes();
}

// The ketchup row's caption follows ketchup_mode; every other row keeps its own text id.
int row_text_id(const sPauseRow &row) {
  if (row.action == PAUSE_KETCHUP) return ketchup_mode ? HUD_TEXT_KETCHUP_ON : HUD_TEXT_KETCHUP_OFF;
  return row.text_id;
}

// YES in the confirmation box.
void confirm_row(const sPauseMenu &menu, const sPauseRow &row) {
  // A count of 5 identifies menu_five, the default menu.
  bool five_rows = menu.count == 5;
  switch (row.action) {
    case PAUSE_LEAVE:
      if (five_rows) {
        race_paused = 0;
        leave_race_requested = 1;
        if (net_in_session) net_send_leaving();
      } else if (net_lobby_launched) {
        quit_flag = 1;
      } else {
        race_paused = 0;
        leave_race_requested = 1;
      }
      break;
    case PAUSE_CHOOSE_COURSE:
      if (net_lobby_launched) {
        quit_flag = 1;
      } else {
        // Choosing a course goes out through the leave request, with choose_course_requested set
        // alongside it.
        choose_course_requested = 1;
        race_paused = 0;
        leave_race_requested = 1;
      }
      break;
    case PAUSE_RESTART:
      if (net_lobby_launched) {
        quit_flag = 1;
      } else {
        race_paused = 0;
        // race_frame picks up restart_requested at its end and reloads course_name.
        restart_requested = 1;
      }
      break;
    default: break;
  }
  // Runs whatever the row did, so the muted effects come back even when the program is about to
  // quit.
  restore_effects();
}

// Each adjustment starts from the current state: the slider from the live volume, the track list
// from music_choice.
void enter_adjust(int adjust) {
  pause_adjust = adjust;
  sVolumeSettings *v = sound_volumes();
  if (adjust == PAUSE_ADJUST_SFX) {
    // The level is heard while it is set.
    restore_effects();
    // Effects 65535 gives 2048 and 32768 gives 1024. The level is restored first, so changes to it
    // can be heard.
    pause_slider = static_cast<int32_t>(v->effects * 2048 / 65535);
  } else if (adjust == PAUSE_ADJUST_MUSIC) {
    pause_slider = static_cast<int32_t>(v->music * 2048 / 65535);
  } else if (adjust == PAUSE_ADJUST_TRACK) {
    pause_track = music_choice;
    // When music_more_than_five is set, the disc's last track is left out of the list. The list
    // never goes above track 10, the last caption.
    pause_track_last = music_more_than_five ? cd_last_track - 1 : cd_last_track;
    if (pause_track_last > 10) pause_track_last = 10;
    // A disc whose last track is 2 starts the list at 2; any other disc starts at 3. For example,
    // cd_last_track 8 with more than five tracks gives the range 3..7.
    pause_track_first = cd_last_track == 2 ? 2 : 3;
  }
}

// Left and right are held, and each frame moves the slider by game_frame_ms units. A full sweep of
// 2048 units therefore takes about 2048 ms of game time at any frame rate.
void adjust_slider(const menu_events &e) {
  int32_t before = pause_slider;
  // Clamped at 0 on the left and at PAUSE_SLIDER_MAX on the right.
  if (e.left) pause_slider = pause_slider > game_frame_ms ? pause_slider - game_frame_ms : 0;
  if (e.right)
    pause_slider =
        pause_slider + game_frame_ms < PAUSE_SLIDER_MAX ? pause_slider + game_frame_ms : PAUSE_SLIDER_MAX;
  // Volumes are written only when the slider actually moved.
  if (pause_slider == before) return;
  uint16_t volume = static_cast<uint16_t>(((pause_slider >> 4) * 65535) / 128);
  if (pause_adjust == PAUSE_ADJUST_SFX) {
    sound_volumes()->effects = volume;
    // The saved level is updated too, so resuming keeps the new value instead of restoring the old
    // one.
    race_saved_effects_volume = volume;
  } else {
    sound_volumes()->music = volume;
  }
  sound_apply_volumes();
}

}  // namespace

// game_mode alone picks the menu; split battles share the single-race menu.
const sPauseMenu *pause_menu_current() {
  switch (game_mode) {
    case GAME_MODE_SINGLE_RACE:
    case GAME_MODE_SPLIT_BATTLE: return &menu_single;
    case GAME_MODE_SPLIT_RACE: return &menu_split_race;
    default: return &menu_five;
  }
}

// Leaves ketchup_mode and the key latches as they are.
void pause_menu_reset() {
  pause_row = 0;
  pause_confirm = 0;
  pause_confirm_yes = 0;
  pause_adjust = PAUSE_ADJUST_NONE;
}

void pause_menu_input() {
  const sPauseMenu &menu = *pause_menu_current();
  menu_events e = read_events();
  // Only up, down and select pass through latches; the slider reads the held left and right from
  // e.
  bool up = edge(e.up, &latch_up), down = edge(e.down, &latch_down), select = edge(e.select, &latch_select);
  // Keeps pause_row inside whichever menu is current now, even if the mode's menu changed since
  // the last frame.
  if (pause_row < 0 || pause_row >= menu.count) pause_row = 0;

  if (pause_adjust != PAUSE_ADJUST_NONE) {
    if (pause_adjust == PAUSE_ADJUST_SFX || pause_adjust == PAUSE_ADJUST_MUSIC) {
      adjust_slider(e);
    } else {
      int before = pause_track;
      // Up moves to a lower track number, matching the list drawn from its first track downward.
      if (up && pause_track > pause_track_first) pause_track--;
      if (down && pause_track < pause_track_last) pause_track++;
      // A new track plays at once and becomes both music_choice and the repeated music_track.
      if (pause_track != before) {
        music_choice = pause_track;
        cd_play_track(music_choice);
        music_track = music_choice;
      }
    }
    // Select, or Back, closes the slider or list and returns to the rows.
    if (select) {
      // Leaving the effects slider silences the paused race again (network races keep running).
      if (pause_adjust == PAUSE_ADJUST_SFX && !network_mode()) {
        sound_volumes()->effects = 0;
        sound_apply_volumes();
      }
      pause_adjust = PAUSE_ADJUST_NONE;
    }
    return;
  }

  // Uses the held directions: holding down keeps YES highlighted. The box opens with NO, set when
  // the row is chosen.
  if (pause_confirm) {
    if (e.up) pause_confirm_yes = 0;
    if (e.down) pause_confirm_yes = 1;
    if (select) {
      pause_confirm = 0;
      // pause_row still holds the row that opened the box, so that row's action is confirmed.
      if (pause_confirm_yes) confirm_row(menu, menu.rows[pause_row]);
    }
    return;
  }

  // The cursor stops at the first and last rows; it does not wrap.
  if (up && pause_row > 0) pause_row--;
  if (down && pause_row < menu.count - 1) pause_row++;
  if (!select) return;
  switch (menu.rows[pause_row].action) {
    case PAUSE_RESUME:
      // Resuming here also restores the effects volume, as the pause key does in race_frame.
      race_paused = 0;
      restore_effects();
      break;
    case PAUSE_CHOOSE_COURSE:
    case PAUSE_RESTART:
    case PAUSE_LEAVE:
      // Each of these three opens the box with NO highlighted; nothing happens until YES is
      // confirmed.
      pause_confirm = 1;
      pause_confirm_yes = 0;
      break;
    case PAUSE_KETCHUP: ketchup_mode = !ketchup_mode; break;
    case PAUSE_SFX_VOLUME: enter_adjust(PAUSE_ADJUST_SFX); break;
    case PAUSE_MUSIC_VOLUME: enter_adjust(PAUSE_ADJUST_MUSIC); break;
    case PAUSE_MUSIC_TRACK: enter_adjust(PAUSE_ADJUST_TRACK); break;
    default: break;
  }
}

// Draws one of three views in the same box: the adjustment view, the confirmation box, or the row
// list, checked in that order.
void hud_draw_pause_menu() {
  const sPauseMenu &menu = *pause_menu_current();
  int32_t cx = hud_centre_x, cy = hud_centre_y;
  bool track_list = pause_adjust == PAUSE_ADJUST_TRACK;
  int n = menu.count;
  int32_t w = 0;
  // In split screen the track list shows only the current track, so the box keeps the menu's size.
  if (track_list && !split_screen) {
    // The rows are the heading, one gap and the tracks. For example, tracks 3..7 give 7 rows; a
    // disc with no music tracks gives 3.
    n = cd_last_track <= 1 ? 3 : pause_track_last - pause_track_first + 3;
    if (n < 3) n = 3;
    // The width comes only from captions that exist in music_track_captions.
    for (int t = pause_track_first; t <= pause_track_last && t < MUSIC_TRACK_CAPTIONS; t++)
      if (t >= 0) w = std::max(w, font_string_width(music_track_captions[t]));
  } else {
    for (int i = 0; i < menu.count; i++)
      w = std::max(w, font_string_width(hud_text(row_text_id(menu.rows[i]))));
  }
  // The box is never narrower than 144 pixels.
  if (w < 144) w = 144;
  // Split-screen races have no second frame value to take the top from: the menu stays centred.
  int32_t y0 = cy - 8 * n, x0 = cx - w / 2;
  // An 8-pixel margin on every side: n rows of 16 pixels plus 16 for the margins.
  draw_rect(x0 - 8, y0 - 8, w + 16, (n + 1) * 16, 0, 0, 128, 1);

  if (pause_adjust != PAUSE_ADJUST_NONE) {
    // The heading is the row that opened the adjustment.
    int row = pause_row >= 0 && pause_row < menu.count ? pause_row : 0;
    font_draw_string(hud_text(row_text_id(menu.rows[row])), x0, y0, TITLE_R, TITLE_G, TITLE_B);
    // The content starts two rows below the heading.
    int32_t y = y0 + 32;
    if (!track_list) {
      // The left cap sits at cx-74, sixteen 8-pixel segments run from cx-64 to cx+56, and the
      // right cap sits at cx+64. The knob moves from cx-66 at slider 0 to cx+62 at 2048.
      draw_textured_rect(hud_dotdial, cx - 74, y, 10, 12, 31, 51, 41, 63, CAP_R, CAP_G, CAP_B);
      for (int32_t x = cx - 64; x < cx + 64; x += 8)
        draw_textured_rect(hud_dotdial, x, y, 8, 12, 44, 51, 52, 63, 255, 255, 255);
      draw_textured_rect(hud_dotdial, cx + 64, y, 10, 12, 53, 51, 63, 63, CAP_R, CAP_G, CAP_B);
      draw_textured_rect(hud_dotdial, cx - 66 + (pause_slider >> 4), y - 2, 4, 16, 0, 35, 4, 53, 255, 255,
                         255);
    } else if (cd_last_track > 1) {
      // Split screen shows only the caption of the track being played.
      if (split_screen) {
        if (music_choice >= 0 && music_choice < MUSIC_TRACK_CAPTIONS)
          font_draw_string(music_track_captions[music_choice], x0, y, HIGH_R, HIGH_G, HIGH_B);
      } else {
        // Tracks are drawn 16 pixels apart, with the one under the cursor highlighted.
        for (int t = pause_track_first; t <= pause_track_last && t < MUSIC_TRACK_CAPTIONS; t++, y += 16) {
          if (t < 0) continue;
          bool high = t == pause_track;
          font_draw_string(music_track_captions[t], x0, y, high ? HIGH_R : LOW_R, high ? HIGH_G : LOW_G,
                           high ? HIGH_B : LOW_B);
        }
      }
    }
    return;
  }

  // The question sits on the heading line, NO two rows below it and YES one row further down.
  if (pause_confirm) {
    font_draw_string(hud_text(HUD_TEXT_SURE), x0, y0, TITLE_R, TITLE_G, TITLE_B);
    bool yes = pause_confirm_yes != 0;
    font_draw_string(hud_text(HUD_TEXT_NO), x0, y0 + 32, yes ? LOW_R : HIGH_R, yes ? LOW_G : HIGH_G,
                     yes ? LOW_B : HIGH_B);
    font_draw_string(hud_text(HUD_TEXT_YES), x0, y0 + 48, yes ? HIGH_R : LOW_R, yes ? HIGH_G : LOW_G,
                     yes ? HIGH_B : LOW_B);
    return;
  }

  // Rows are 16 pixels apart, starting at the top of the box.
  for (int i = 0; i < menu.count; i++) {
    bool high = i == pause_row;
    font_draw_string(hud_text(row_text_id(menu.rows[i])), x0, y0 + 16 * i, high ? HIGH_R : LOW_R,
                     high ? HIGH_G : LOW_G, high ? HIGH_B : LOW_B);
  }
}
