// Text entry: typing the player name, the session name, the host address or phone number and
// the lobby chat line into a text-field widget until Enter.
#include <cstring>

#include "core/input.h"
#include "frontend/fe.h"
#include "frontend/fe_gui.h"
#include "frontend/fe_local.h"
#include "frontend/net/net.h"
#include "frontend/net/net_game.h"
#include "frontend/net/net_prefs.h"
#include "frontend/net/net_session.h"
#include "game/mainloop.h"

// Takes typed characters each frame into the buffer of the current widget's source at the widget's
// cursor position, filters characters by source, and handles Enter, backspace and held left and
// right keys. fe_text_entry needs fe_widget to name a widget of the current screen and a buffer
// for its source; otherwise it drops back to the menu state. Enter ends entry and acts by source:
// 11 raises a message with pending action 10, 13 and 14 fill an empty buffer with a default fixed
// text, and 15 adds and broadcasts the chat line. fe_cursor_repeat_ms is one countdown shared by
// both arrow keys, 500 ms before the first repeat and 100 ms after that.
int32_t fe_cursor_repeat_ms;
static uint32_t left_held, right_held;

static const char name_extra[] = " ";
static const char text_extra[] = " -='.,/!\"_+:?";

static bool accepted(uint32_t source, int c) {
  if ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) return true;
  // Zero must be rejected before strchr, because strchr finds the terminator and would accept it.
  if (c <= 0 || c > 255) return false;
  // Source 13 allows only a space beyond letters and digits; every other source allows the
  // punctuation set.
  const char *extra = source == 13 ? name_extra : text_extra;
  return strchr(extra, c) != nullptr;
}

static sGuiWidget *entry_widget() {
  const sGuiScreen *s = fe_screen_rec(fe_screen);
  return s && fe_widget >= 0 && uint32_t(fe_widget) < s->widget_count ? &s->widgets[fe_widget] : nullptr;
}

void fe_text_backspace(sGuiWidget *w) {
  char *buf = fe_text_source(w->source);
  if (!buf) return;
  const int len = int(strlen(buf));
  // The position is clamped to the length. The move includes the terminator (len - position + 1
  // bytes) and removes the character before the cursor.
  if (w->position > len) w->position = len;
  if (w->position <= 0 || len == 0) return;
  memmove(buf + w->position - 1, buf + w->position, size_t(len - w->position + 1));
  w->position--;
}

static void enter_pressed(sGuiWidget *w, char *buf) {
  fe_widget = -1;
  fe_state = FE_STATE_MENU;
  switch (w->source) {
    case 11:
      fe_set_message(gui_text(144));
      fe_pending_action = 10;
      fe_message_frames = 3;
      fe_state = FE_STATE_MESSAGE_ACTION;
      netprefs_dirty = 1;
      break;
    case 13:
    case 14:
      netprefs_dirty = 1;
      if (!buf[0]) fe_copy_text(buf, fe_text_capacity(w->source), gui_fixed_texts[w->source == 13 ? 66 : 67]);
      break;
    case 15: {
      uint8_t message[4 + 32];
      const uint32_t type = 1;
      memcpy(message, &type, 4);
      const size_t n = strlen(buf);
      // The message is a 4-byte type of 1 followed by the text with its terminator, so the sent
      // length is n + 5.
      memcpy(message + 4, buf, n + 1);
      add_chat_line(netpref_player_name, buf, net_own_index);
      net_broadcast(message, int(n + 5));
      buf[0] = 0;
      break;
    }
    default: break;
  }
}

void fe_text_entry() {
  sGuiWidget *w = entry_widget();
  char *buf = w ? fe_text_source(w->source) : nullptr;
  if (!w || !buf) {
    fe_widget = -1;
    fe_state = FE_STATE_MENU;
    return;
  }
  const int capacity = fe_text_capacity(w->source);
  for (int c = input_get_char(); c >= 0; c = input_get_char()) {
    if (c == 13) {
      enter_pressed(w, buf);
      // Characters still queued after Enter are discarded.
      input_flush_chars();
      return;
    }
    if (c == 8) {
      fe_text_backspace(w);
      continue;
    }
    const int len = int(strlen(buf));
    // One byte is kept for the terminator; once the buffer is full, further characters are
    // dropped.
    if (len >= capacity - 1 || !accepted(w->source, c)) continue;
    if (w->position > len) w->position = len;
    if (w->position < 0) w->position = 0;
    memmove(buf + w->position + 1, buf + w->position, size_t(len - w->position + 1));
    buf[w->position] = char(c);
    w->position++;
  }
  const int len = int(strlen(buf));
  const bool keys[2] = {fe_control_down(17) != 0, fe_control_down(18) != 0};
  uint32_t *flags[2] = {&left_held, &right_held};
  // A newly pressed key moves at once and waits 500 ms, a held key moves every 100 ms, and
  // releasing a key clears its held flag.
  for (int k = 0; k < 2; k++) {
    if (!keys[k]) {
      *flags[k] = 0;
      continue;
    }
    if (*flags[k]) {
      fe_cursor_repeat_ms -= game_frame_ms;
      if (fe_cursor_repeat_ms > 0) continue;
      fe_cursor_repeat_ms = 100;
    } else {
      fe_cursor_repeat_ms = 500;
      *flags[k] = 1;
    }
    if (k == 0 && w->position > 0) w->position--;
    if (k == 1 && w->position < len) w->position++;
  }
}
