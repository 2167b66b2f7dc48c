// Best-time initials (a letter wheel per player, driven by left and right or by typing) and the
// yes/no box.
#include <cctype>
#include <cstring>

#include "core/input.h"
#include "frontend/fe.h"
#include "frontend/fe_game.h"
#include "frontend/fe_gui.h"
#include "frontend/fe_local.h"
#include "frontend/net/net.h"
#include "game/mainloop.h"
#include "game/session.h"
#include "game/settings.h"

uint32_t fe_initials_active[2];
int32_t fe_initials_pos[2];
int32_t fe_initials_cursor[2], fe_initials_speed[2];
// The wheel's 39 characters in order; index 0, the dash, is also what fe_alphabet_index gives for
// any character not listed.
const char fe_initials_alphabet[40] = "-ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789.\xB5";
int32_t fe_glow_x, fe_glow_y, fe_glow_ms = 1, fe_glow_spark_ms;
uint32_t fe_confirm_choice, fe_confirm_action;
const char *fe_confirm_text;
uint32_t fe_bind_armed, fe_back_armed;
int32_t fe_confirm_delay_ms;

constexpr int ALPHABET = 39;

// Held flags per player: left, right, select, back.
static uint32_t held[2][4];

// Linear search of the wheel; an unknown character yields 0, so a caller that must know whether c
// is listed compares the entry it gets back.
int fe_alphabet_index(int c) {
  for (int i = 0; i < ALPHABET; i++)
    if (uint8_t(fe_initials_alphabet[i]) == uint8_t(c)) return i;
  return 0;
}

// The cursor is 16.16 fixed point: letter index in the high half, plus 0x8000 to rest in the
// middle of the cell, e.g. 'C' at index 3 gives 0x38000.
void fe_initials_cursor_init() {
  for (int p = 0; p < 2; p++)
    if (fe_initials_active[p])
      fe_initials_cursor[p] = (fe_alphabet_index(player_initials[p][0]) << 16) + 0x8000;
}

// The glow runs once round the w by h box every 2000 ms; a and b are the milliseconds spent on a
// horizontal and a vertical edge, split by length (w 128, h 48 gives a 727, b 272).
void fe_initials_glow() {
  const int w = fe_initials_active[1] ? 136 : 128;
  const int h = fe_initials_active[0] && fe_initials_active[1] ? 80 : 48;
  const int a = 2000 * w / (2 * (w + h)), b = 2000 * h / (2 * (w + h));
  const int T = fe_glow_ms;
  if (T < a)
    fe_glow_x = w * T / a, fe_glow_y = 0;
  else if (T < a + b)
    fe_glow_x = w, fe_glow_y = h * (T - a) / b;
  else if (T < 2 * a + b)
    fe_glow_x = w - w * (T - a - b) / a, fe_glow_y = h;
  else
    fe_glow_x = 0, fe_glow_y = h - h * (T - 2 * a - b) / b;
  fe_glow_ms += game_frame_ms;
  while (fe_glow_ms > 2000) fe_glow_ms -= 2000;
  fe_glow_spark_ms += game_frame_ms;
  if (fe_glow_spark_ms >= 100) {
    // The remainder is kept so the 100 ms sparkle period does not drift with frame length.
    fe_glow_spark_ms %= 100;
    fe_glow_sparkle();
  }
}

// The letter under a player's cursor becomes the initial at its position.
static void set_letter(int p) {
  player_initials[p][fe_initials_pos[p]] = fe_initials_alphabet[fe_initials_cursor[p] >> 16];
}

static void rest_on_stored(int p) {
  fe_initials_cursor[p] = (fe_alphabet_index(player_initials[p][fe_initials_pos[p]]) << 16) + 0x8000;
}

// The letter is accepted: sound, burst, next position, or the initials stored after the third.
static void accept(int p) {
  fe_sound_accept();
  fe_initials_pos[p] += 1;
  fe_initials_burst(p);
  if (fe_initials_pos[p] < 3)
    rest_on_stored(p);
  else {
    store_best_time_initials(p);
    settings_dirty = 1;
  }
}

// Moves one player's wheel and writes the letter under it into the current initial; a letter
// change plays a tick pitched by index / 4.
static void wheel(int p, bool left, bool right) {
  const int t = game_frame_ms;
  const char before = player_initials[p][fe_initials_pos[p]];
  int32_t &cur = fe_initials_cursor[p];
  int32_t &speed = fe_initials_speed[p];
  if (left) {
    // A fresh press steps exactly one letter: clearing the fraction and subtracting half a cell
    // lands mid-cell on the previous letter (0x38000 becomes 0x28000, 'B').
    if (!held[p][0]) {
      cur = (cur & ~0xFFFF) - 0x8000;
      speed = 0;
    } else {
      // While held, speed grows by the frame time up to 1000 and the cursor moves speed * t units,
      // 65536 being one letter; 16 ms at full speed moves 16000, about a quarter letter.
      speed = speed - t < -1000 ? -1000 : speed - t;
      cur += speed * t;
    }
    while (cur < 0) cur += ALPHABET << 16;
    set_letter(p);
  } else if (right) {
    if (!held[p][1]) {
      // A fresh press to the right lands mid-cell on the next letter (0x38000 becomes 0x48000).
      cur = (cur & ~0xFFFF) + 0x18000;
      speed = 0;
    } else {
      speed = speed + t > 1000 ? 1000 : speed + t;
      cur += speed * t;
    }
    while ((cur >> 16) >= ALPHABET) cur -= ALPHABET << 16;
    set_letter(p);
  } else {
    // On release the cursor snaps to the middle of its letter, so the next press steps from a
    // whole cell.
    speed = 0;
    cur = (cur & ~0xFFFF) + 0x8000;
  }
  held[p][0] = left, held[p][1] = right;
  if (player_initials[p][fe_initials_pos[p]] != before) fe_sound_tick(cur >> 18);
}

static bool entering(int p) { return fe_initials_active[p] && fe_initials_pos[p] < 3; }

// Player 1's select and back, held last frame.
static uint32_t select_held, back_held;

void fe_initials_tick() {
  if (entering(0) || entering(1)) fe_initials_glow();
  fe_flush_events();
  const bool select = fe_control_down(21) || fe_control_down(23);
  const bool back = fe_control_down(22);
  // Select and back act on the frame they go down, not while held.
  const bool select_pressed = select && !select_held, back_pressed = back && !back_held;
  select_held = select, back_held = back;
  // The menu controls act for player 1 while it enters its initials, then for player 2 by the
  // same rules (the second joystick also turns player 2's wheel throughout).
  const int p = entering(0) ? 0 : entering(1) ? 1 : -1;
  // With no initials being entered, a select press leaves: to the results page after a
  // championship or single race, else to the course screen.
  if (p < 0) {
    if (!select_pressed) return;
    if (race_results.mode == GAME_MODE_CHAMPIONSHIP || race_results.mode == GAME_MODE_SINGLE_RACE) {
      fe_state = FE_STATE_RESULTS;
      fe_result_page = 1;
    } else {
      fe_goto_screen(fe_course_screen, 0);
    }
    fe_initials_active[0] = fe_initials_active[1] = 0;
    return;
  }
  bool left = fe_control_down(17) || fe_axis_event(0, FE_EVENT_LEFT);
  bool right = fe_control_down(18) || fe_axis_event(0, FE_EVENT_RIGHT);
  if (p == 1)
    left = left || fe_axis_event(1, FE_EVENT_LEFT), right = right || fe_axis_event(1, FE_EVENT_RIGHT);
  // Left wins when both are down.
  wheel(p, left, !left && right);
  if (select_pressed) {
    accept(p);
  } else if (!select) {
    const int c = input_get_char();
    if (c >= 0) {
      const int u = toupper(c);
      const int i = fe_alphabet_index(u);
      if (uint8_t(fe_initials_alphabet[i]) == uint8_t(u)) {
        player_initials[p][fe_initials_pos[p]] = char(u);
        accept(p);
      }
    }
  }
  // Back returns to the previous initial, never before the first, and rests the wheel on its
  // stored letter.
  if (back_pressed && entering(p) && fe_initials_pos[p] > 0) {
    fe_sound_bind();
    fe_initials_pos[p] -= 1;
    rest_on_stored(p);
  }
  // Player 2 may turn its wheel on the second joystick while player 1 is still entering, but
  // cannot accept yet.
  if (p == 0 && entering(1)) {
    const bool l2 = fe_axis_event(1, FE_EVENT_LEFT);
    wheel(1, l2, !l2 && fe_axis_event(1, FE_EVENT_RIGHT));
  }
  if (entering(0) || entering(1)) fe_copy_text(fe_notice, sizeof fe_notice, gui_text(6));
}

void fe_confirm_tick() {
  fe_flush_events();
  // Choice 1 is yes and 0 no until select adds 2 (3 yes, 2 no), after which input is ignored for
  // 500 ms.
  if (fe_confirm_choice < 2) {
    const bool left =
        fe_control_down(17) || fe_axis_event(0, FE_EVENT_LEFT) || fe_axis_event(1, FE_EVENT_LEFT);
    const bool right =
        fe_control_down(18) || fe_axis_event(0, FE_EVENT_RIGHT) || fe_axis_event(1, FE_EVENT_RIGHT);
    if (left) {
      if (fe_confirm_choice != 1) fe_sound_tick(1);
      fe_confirm_choice = 1;
    } else if (right) {
      if (fe_confirm_choice != 0) fe_sound_tick(0);
      fe_confirm_choice = 0;
    }
    const bool select = fe_control_down(21) || fe_control_down(23);
    // Select counts only after being seen up, so a press that opened the box does not answer it.
    if (!select)
      fe_bind_armed = 1;
    else if (fe_bind_armed) {
      fe_sound_tick(10);
      fe_confirm_delay_ms = 500;
      fe_confirm_choice += 2;
    }
    const bool back = fe_control_down(22);
    if (!back)
      fe_back_armed = 1;
    else if (fe_back_armed && fe_confirm_choice < 2) {
      fe_state = FE_STATE_MENU;
      return;
    }
  }
  if (fe_confirm_choice < 2) return;
  fe_confirm_delay_ms -= game_frame_ms;
  if (fe_confirm_delay_ms > 0) return;
  fe_confirm_delay_ms = 0;
  const bool yes = fe_confirm_choice == 3;
  const sGuiScreen *s = fe_screen_rec(fe_screen);
  const sGuiButton *b = s && fe_selection >= 0 && uint32_t(fe_selection) < s->button_count
                            ? &s->buttons[fe_selection]
                            : nullptr;
  const uint32_t a = b ? b->action : 0;
  // For these item actions with no stored action, the answer becomes net_option_flag (yes gives 0)
  // and the item's link is followed.
  if (a == 13 || a == 14 || a == 17 || a == 18) {
    if (fe_confirm_action != 0) {
      if (yes)
        fe_do_action(fe_confirm_action);
      else
        fe_state = FE_STATE_MENU;
    } else {
      net_option_flag = yes ? 0 : 1;
      fe_sound_go();
      fe_goto_screen(b->link, 1);
      // A link back to the screen the question stands on starts no scroll: the question closes
      // and the player stays on the item (otherwise it would be answered again every frame).
      if (fe_state == FE_STATE_CONFIRM) fe_state = FE_STATE_MENU;
    }
  } else {
    if (yes) {
      // Changed settings are written before the confirmed action runs.
      if (settings_dirty) save_settings();
      fe_do_action(fe_confirm_action);
    } else {
      fe_state = FE_STATE_MENU;
    }
  }
}
