// Control events and menu navigation: keys, joystick buttons and axes become eight edge-
// triggered events in a queue of eight; fe_navigate takes one per frame and moves the selection
// to the nearest item, moves the best-times cursor, changes paper and music, edits the widget
// being edited, activates the selected item or goes back; and runs the idle timers.
#include <cstdio>
#include <cstdlib>

#include "core/cd.h"
#include "core/controls.h"
#include "core/feedback.h"
#include "core/input.h"
#include "frontend/fe.h"
#include "frontend/fe_draw.h"
#include "frontend/fe_game.h"
#include "frontend/fe_gui.h"
#include "frontend/fe_local.h"
#include "frontend/net/net.h"
#include "game/mainloop.h"
#include "game/options.h"
#include "game/session.h"
#include "game/startup.h"
#include "graphics/render.h"

// The event queue is a ring buffer. Write and read wrap modulo FE_EVENT_QUEUE_SIZE, and count
// guards both the full and the empty case. fe_capture_events fills it; fe_navigate and
// fe_screen_position_input each take at most one entry per call.
sFeEventQueue fe_event_queue;
// Holds one flag per event code 17-24 (index code-17). A flag stays 1 while its control is held,
// so a press queues one event rather than one per frame.
uint32_t fe_control_held[8];
// Holds one auto-repeat countdown in ms for each screen-position direction. A value of 0 means the
// next frame on which that direction is held steps at once.
int32_t fe_screen_pos_repeat_ms[4];

// Rows 0-2 list 4, 5 and 6 cells. Every unlisted cell, including all of rows 3-5, is zero-filled,
// so its present field is 0 and bt_move refuses to enter it.
const sFeBtCell fe_bt_cells[6][8] = {
    {{1, 0, 0, 0}, {1, 0, 1, 0}, {1, 0, 2, 0}, {1, 0, 3, 0}},
    {{1, 1, 0, 0}, {1, 1, 1, 0}, {1, 1, 2, 0}, {1, 1, 3, 0}, {1, 1, 4, 0}},
    {{1, 2, 0, 0}, {1, 2, 1, 0}, {1, 2, 2, 0}, {1, 2, 3, 0}, {1, 2, 4, 0}, {1, 2, 5, 0}},
};

// The binding index is CONTROLS_SLOTS*player+slot. The key is always checked. The joystick button
// counts only when joystick use is on and its binding is nonzero.
static int row_down(int player, int slot) {
  const int k = CONTROLS_SLOTS * player + slot;
  if (input_key_state(controls_keys[k])) return 1;
  return controls_config.use_joystick && controls_buttons[k] != 0 && input_key_state(controls_buttons[k]);
}
int fe_control_down(int slot) { return row_down(0, slot); }

int fe_axis_event(int device, uint32_t code) {
  // Axis 0 gives left/right and axis 3 gives up/down. Only values beyond ±0x4000 count. A device
  // outside 0-1, a device that is not ready, or any other code gives 0.
  if (device < 0 || device > 1 || !controls_config.joystick_ready[device]) return 0;
  switch (code) {
    case FE_EVENT_LEFT: return controls_axis_value(device, 0) < -0x4000;
    case FE_EVENT_RIGHT: return controls_axis_value(device, 0) > 0x4000;
    case FE_EVENT_UP: return controls_axis_value(device, 3) < -0x4000;
    case FE_EVENT_DOWN: return controls_axis_value(device, 3) > 0x4000;
    default: return 0;
  }
}

static sGuiWidget *edited_widget(const sGuiScreen *s) {
  // Returns null when there is no screen, when nothing is being edited (fe_widget -1), or when the
  // index is past the screen's widget count.
  return s && fe_widget >= 0 && uint32_t(fe_widget) < s->widget_count ? &s->widgets[fe_widget] : nullptr;
}

void fe_capture_events() {
  const sGuiWidget *w = edited_widget(fe_screen_rec(fe_screen));
  // While a type-8 widget is being edited, nothing is queued and the held flags keep their values.
  if (w && w->type == 8) return;
  for (int i = 0; i < 8; i++) {
    // Codes 17-24 serve both as control slot numbers for fe_control_down and as the queued event
    // codes. fe_axis_event answers only for the four direction codes.
    const uint32_t code = 17 + uint32_t(i);
    const bool held = fe_control_down(int(code)) || fe_axis_event(0, code);
    if (!held) {
      fe_control_held[i] = 0;
    } else if (!fe_control_held[i]) {
      fe_control_held[i] = 1;
      // When the queue is full the press is dropped, but its flag is still set. It is therefore
      // not queued later while the control stays held.
      if (fe_event_queue.count < FE_EVENT_QUEUE_SIZE) {
        fe_event_queue.entries[fe_event_queue.write] = {code, 0};
        fe_event_queue.write = (fe_event_queue.write + 1) % FE_EVENT_QUEUE_SIZE;
        fe_event_queue.count++;
      }
    }
  }
}

// ---- nearest-item moves ----------------------------------------------------------------------------
static int32_t *selection_of(int which) {
  // Which 1 and 2 select the two players' pick highlights. Any other value selects the main
  // selection.
  return which == 1 ? &fe_pick_1 : which == 2 ? &fe_pick_2 : &fe_selection;
}

// dir: 0 up, 1 down, 2 left, 3 right.
static void move(int which, int dir) {
  // An up or down move uses two passes. The first considers items strictly above or below within
  // 100 horizontally and takes the smallest vertical distance. The second runs only if the first
  // found none and takes the smallest squared distance. The current item never qualifies, since
  // its own offset is 0.
  const sGuiScreen *s = fe_screen_rec(fe_screen);
  int32_t *sel = selection_of(which);
  if (!s || *sel < 0 || uint32_t(*sel) >= s->button_count) return;
  const sGuiButton &c = s->buttons[*sel];
  // Sets the vertical tolerance for left/right moves: 16 when the first item is a flat plate,
  // otherwise 100.
  const int t = s->button_count && s->buttons[0].plate ? 16 : 100;
  int best = -1;
  for (int pass = 0; pass < 2 && best < 0; pass++) {
    int64_t best_d = 10000000;
    for (uint32_t i = 0; i < s->button_count; i++) {
      const sGuiButton &b = s->buttons[i];
      if (!b.enabled || !b.visible) continue;
      const int64_t dx = int64_t(b.x) - c.x, dy = int64_t(b.y) - c.y;
      int64_t d;
      if (dir <= 1) {
        if (dir == 0 ? dy >= 0 : dy <= 0) continue;
        if (pass == 0) {
          if (std::llabs(dx) >= 100) continue;
          // Example: from (320,200) moving up, an item at (340,100) scores 100. An item at
          // (500,150) is rejected in this pass because its dx is 180.
          d = std::llabs(dy);
        } else {
          d = dx * dx + dy * dy;
        }
      } else {
        // Left/right moves have no fallback pass. Breaking here leaves best at -1, so the outer
        // loop ends.
        if (pass == 1) break;
        if (dir == 2 ? dx >= 0 : dx <= 0) continue;
        if (std::llabs(dy) >= t) continue;
        d = std::llabs(dx);
      }
      // The comparison is strict, so on equal distances the lower item index wins.
      if (d < best_d) best_d = d, best = int(i);
    }
  }
  // When no item qualifies, the selection stays and no tick sound plays.
  if (best < 0) return;
  *sel = best;
  fe_sound_tick(best);
}

void fe_move_up(int which) { move(which, 0); }
void fe_move_down(int which) { move(which, 1); }
void fe_move_left(int which) { move(which, 2); }
void fe_move_right(int which) { move(which, 3); }

// ---- best times, paper, music ------------------------------------------------------------------------
static void bt_move(int dr, int dc) {
  // The target must lie inside the 6x8 table and be present. The cursor does not move yet:
  // fe_tick's fade-out copies the next row and column when the fade reaches 0, then fades back in.
  const int r = fe_bt_row + dr, c = fe_bt_column + dc;
  if (r < 0 || r > 5 || c < 0 || c > 7 || !fe_bt_cells[r][c].present) return;
  fe_bt_next_row = r;
  fe_bt_next_column = c;
  fe_fade = 256;
  fe_state = FE_STATE_FADE_OUT;
}
void fe_bt_up() { bt_move(-1, 0); }
void fe_bt_down() { bt_move(1, 0); }
void fe_bt_left() { bt_move(0, -1); }
void fe_bt_right() { bt_move(0, 1); }

// Shows text 144. After frames passes of FE_STATE_MESSAGE_ACTION, run_pending_action runs the
// action: 5 reloads the paper and 6 plays the chosen music.
static void show_then(uint32_t action, int frames) {
  fe_set_message(gui_text(144));
  fe_pending_action = action;
  fe_message_frames = frames;
  fe_state = FE_STATE_MESSAGE_ACTION;
}
void fe_paper_prev() {
  // Paper styles run from 0 to 5; a step past either end does nothing.
  if (fe_paper_style <= 0) return;
  fe_paper_style--;
  show_then(5, 3);
}
void fe_paper_next() {
  if (fe_paper_style >= 5) return;
  fe_paper_style++;
  show_then(5, 3);
}
void fe_music_prev() {
  // Music choice works only when the CD's last track is 5 or more. The choice then ranges from 2
  // to cd_last_track; for example, with 7 tracks it runs 2..7.
  if (cd_last_track < 5 || fe_music_choice <= 2) return;
  fe_music_choice--;
  show_then(6, 2);
}
void fe_music_next() {
  if (cd_last_track < 5 || int(fe_music_choice) >= cd_last_track) return;
  fe_music_choice++;
  show_then(6, 2);
}

void fe_language_changed(int changed) {
  // Texts are reloaded only for a real change. Either way text 205 is shown, and three ticks later
  // action 23 lands on the main menu.
  if (changed) {
    load_gui_file();
    load_credits();
    load_hud_texts();
  }
  fe_set_message(gui_text(205));
  fe_state = FE_STATE_MESSAGE_ACTION;
  fe_pending_action = 23;
  fe_message_frames = 3;
  fe_screen = 0;
  fe_selection = 0;
}

// ---- the event table ---------------------------------------------------------------------------
static void open_question(const char *question, uint32_t action) {
  fe_sound_question();
  // Starts the confirm box at choice 0 and clears both arming flags. The confirm state then asks
  // for yes/no and carries out action on yes.
  fe_confirm_action = action;
  fe_confirm_choice = 0;
  fe_bind_armed = fe_back_armed = 0;
  fe_confirm_text = question;
  fe_state = FE_STATE_CONFIRM;
}

// The move of "moves": on a pick screen, player 1's highlight until it has picked, then the
// menu controls move player 2's.
static void moves(const sGuiScreen *s, uint32_t p, void (*fn)(int)) {
  if (!s->two_player) {
    fn(0);
    return;
  }
  // p is the player carried by the event. While player 1 has not picked, its events move highlight
  // 1. Once player 1 has picked, any event moves highlight 2 until player 2 picks. After both have
  // picked, nothing moves.
  if (p == 0 && !fe_picked_1)
    fn(1);
  else if ((p == 1 || fe_picked_1) && !fe_picked_2)
    fn(2);
}

// Widget types 1 to 3 are sliders, which own a running slider sound that must be stopped when
// editing ends.
static bool is_slider(const sGuiWidget *w) { return w && w->type >= 1 && w->type <= 3; }

static void handle_event(sGuiScreen *s, uint32_t code, uint32_t p) {
  sGuiWidget *w = edited_widget(s);
  // The response depends on both the event and the screen kind. A kind that is not listed for an
  // event ignores it.
  const uint32_t k = s->kind;
  switch (code) {
    case FE_EVENT_LEFT:
    case FE_EVENT_RIGHT: {
      const bool left = code == FE_EVENT_LEFT;
      if (k == 0 && !w)
        moves(s, p, left ? fe_move_left : fe_move_right);
      else if (k == 1)
        left ? fe_bt_left() : fe_bt_right();
      else if (k == 14)
        left ? fe_move_left(0) : fe_move_right(0);
      break;
    }
    case FE_EVENT_UP:
      if (k == 0) {
        if (!w)
          moves(s, p, fe_move_up);
        else if (w->type == 9 && w->value > 0)
          w->value--, fe_list_changed(w);
      } else if (k == 1)
        fe_bt_up();
      else if (k == 7)
        fe_paper_prev();
      else if (k == 8 || k == 9)
        fe_music_prev();
      else if (k == 11 && fe_connection > 0)
        fe_connection--;
      else if (k == 15)
        fe_move_up(0);
      else if (k == 17 && fe_modem_choice > 0)
        fe_modem_choice--;
      break;
    case FE_EVENT_DOWN:
      if (k == 0) {
        if (!w)
          moves(s, p, fe_move_down);
        else if (w->type == 9 && w->value < fe_list_count(w->source) - 1)
          w->value++, fe_list_changed(w);
      } else if (k == 1)
        fe_bt_down();
      else if (k == 7)
        fe_paper_next();
      else if (k == 8 || k == 9)
        fe_music_next();
      else if (k == 15)
        fe_move_down(0);
      else if (k == 11 && fe_connection < fe_connections_shown() - 1)
        fe_connection++;
      else if (k == 17 && fe_modem_choice < fe_modems_shown() - 1)
        fe_modem_choice++;
      break;
    case FE_EVENT_SELECT:
      // Select does nothing on kind 1. While a calibration widget is being edited, select is
      // ignored and editing continues.
      if (k == 1) break;
      if (!w) {
        fe_activate_item(s, p);
      } else if (w->calibration == 0) {
        if (is_slider(w)) fe_stop_slider_sound();
        fe_widget = -1;
      }
      break;
    case FE_EVENT_BACK:
      // The slider sound is stopped before any of the three branches below leaves or asks.
      if (is_slider(w)) fe_stop_slider_sound();
      if (k == 4)
        open_question(gui_text(28), 3);
      else if (net_lobby_launched && ((fe_screen == fe_lobby_host_screen && fe_lobby_host_screen) || k == 14))
        open_question(gui_fixed_texts[33], 19);
      else
        fe_back();
      break;
    case FE_EVENT_SELECT2:
      // Select2 always ends an edit. Unlike select, it also ends editing of calibration widgets.
      if (w) {
        if (is_slider(w)) fe_stop_slider_sound();
        // Calibration sliders have no record to store into (the controls hand out none).
        if (w->calibration != 0) fe_sync_widgets(s);
        fe_widget = -1;
      } else if (k != 1) {
        fe_activate_item(s, p);
      }
      break;
    case FE_EVENT_RESET:
      // On a binding screen (first widget type 5) this restores the default bindings of device
      // setting&1. On kind 9 it toggles the track caption.
      if (s->widget_count && s->widgets[0].type == 5) controls_default_bindings(s->widgets[0].setting & 1);
      if (k == 9) fe_show_track_caption = !fe_show_track_caption;
      break;
    default: break;
  }
}

void fe_navigate() {
  sGuiScreen *s = fe_screen_rec(fe_screen);
  if (!s) return;
  // At most one event is handled per frame, so a burst of presses plays out over several frames.
  // Any event resets both idle timers.
  if (fe_event_queue.count > 0) {
    const sFeEvent e = fe_event_queue.entries[fe_event_queue.read];
    fe_event_queue.read = (fe_event_queue.read + 1) % FE_EVENT_QUEUE_SIZE;
    fe_event_queue.count--;
    handle_event(s, e.code, e.player);
    fe_idle_ms = 0;
    fe_language_idle_ms = 0;
  } else {
    // The main idle timer grows only on screen 0 in the menu state. The language timer grows only
    // on the language screen.
    if (fe_screen == 0 && fe_state == FE_STATE_MENU)
      fe_idle_ms += game_frame_ms;
    else
      fe_idle_ms = 0;
    if (fe_language_screen != 0 && fe_screen == fe_language_screen) fe_language_idle_ms += game_frame_ms;
  }
  // The screen is fetched again because handling the event may have changed fe_screen.
  s = fe_screen_rec(fe_screen);
  if (!s) return;
  if (fe_widget != -1) {
    // The slider edited each frame is the one the selected item points at, not the one at index
    // fe_widget.
    const int wi =
        fe_selection >= 0 && uint32_t(fe_selection) < s->button_count ? s->buttons[fe_selection].widget : -1;
    if (wi != -1 && uint32_t(wi) < s->widget_count && is_slider(&s->widgets[wi])) {
      fe_slider_edit(&s->widgets[wi]);
      if (s->widgets[wi].calibration) fe_copy_text(fe_notice, sizeof fe_notice, gui_text(5));
    }
  } else if (s->widget_count && s->widgets[0].type == 5) {
    fe_copy_text(fe_notice, sizeof fe_notice, gui_text(102));
  }
  // The idle timers act only in the menu state. After a handler switches state, they wait.
  if (fe_state != FE_STATE_MENU) return;
  if (fe_language_idle_ms >= 30000) {
    fe_language_idle_ms = 0;
    const int lang =
        fe_selection >= 0 && uint32_t(fe_selection) < s->button_count ? s->buttons[fe_selection].language : 0;
    if (lang != language) {
      language = lang;
      fe_language_changed(1);
    } else {
      fe_language_changed(0);
    }
    return;
  }
  if (fe_idle_ms >= 30000) {
    static const char *const demo_courses[3] = {"england", "mexico", "swamp"};
    game_mode = GAME_MODE_SINGLE_RACE;
    vehicle_class = 0;
    tank_number_p1 = 1;
    snprintf(tank_file_p1, sizeof tank_file_p1, "tank%d.dat", 1);
    demo_mode = 1;
    tv_camera_mode = 1;
    // After 30 s idle on the main menu, a demo single race starts, rotating through three courses.
    // A counter of 2 runs "swamp" and wraps to 0, and any out-of-range counter restarts at 0.
    const int c = demo_course_counter >= 0 && demo_course_counter < 3 ? demo_course_counter : 0;
    snprintf(course_name, sizeof course_name, "%s", demo_courses[c]);
    demo_course_counter = (c + 1) % 3;
    race_start_pending = 1;
  }
}

void fe_screen_position_input() {
  // Select, back and select2 leave the screen. Any other queued event is dropped unused.
  if (fe_event_queue.count > 0) {
    const uint32_t code = fe_event_queue.entries[fe_event_queue.read].code;
    fe_event_queue.read = (fe_event_queue.read + 1) % FE_EVENT_QUEUE_SIZE;
    fe_event_queue.count--;
    if (code == FE_EVENT_SELECT || code == FE_EVENT_BACK || code == FE_EVENT_SELECT2) {
      fe_back();
      return;
    }
  }
  // Slots 17 to 20 drive left, right, up and down in this order.
  static void (*const step[4])() = {screen_pos_left, screen_pos_right, screen_pos_up, screen_pos_down};
  for (int d = 0; d < 4; d++) {
    int32_t &c = fe_screen_pos_repeat_ms[d];
    if (!fe_control_down(17 + d)) {
      c = 0;
    } else if (c == 0) {
      // A step happens on press and then each time the countdown reaches 0. With 20 ms frames, the
      // counter goes 100, 80, ..., 0, so the second step comes six frames after the first.
      step[d]();
      c = 100;
    } else {
      c -= game_frame_ms;
      if (c < 0) c = 0;
    }
  }
}
