// The message box, the event-queue helpers of the modal states, loading and saving the settings
// from the menus, and the two binding waits.
#include <cstring>

#include "core/controls.h"
#include "frontend/fe.h"
#include "frontend/fe_game.h"
#include "frontend/fe_gui.h"
#include "frontend/fe_local.h"
#include "game/settings.h"

int fe_set_message(const char *text) {
  // Line 1 is the text up to its first NUL; a second string after it (within the 80-byte
  // record) is line 2. Both are cut to the box's buffers.
  fe_copy_text(fe_message_line1, sizeof fe_message_line1, text);
  const size_t n = strnlen(text, 79);
  if (n < 79 && text[n + 1] != 0)
    fe_copy_text(fe_message_line2, sizeof fe_message_line2, text + n + 1);
  else
    fe_message_line2[0] = 0;
  return 0;
}

void fe_flush_events() {
  // Moving read past every queued entry, modulo the ring size, empties the queue without touching
  // the entries themselves.
  fe_event_queue.read = (fe_event_queue.read + fe_event_queue.count) % FE_EVENT_QUEUE_SIZE;
  fe_event_queue.count = 0;
}

int fe_next_page() {
  // An empty queue consumes nothing and does not turn the page.
  if (fe_event_queue.count <= 0) return 0;
  const uint32_t code = fe_event_queue.entries[fe_event_queue.read].code;
  fe_event_queue.read = (fe_event_queue.read + 1) % FE_EVENT_QUEUE_SIZE;
  fe_event_queue.count--;
  // Every dequeued event is consumed, but only the two select codes turn the page. Any other event
  // is dropped.
  return code == FE_EVENT_SELECT || code == FE_EVENT_SELECT2;
}

void fe_load_settings() {
  // The old style is kept so the paper tiles are reloaded only when the loaded settings changed
  // it.
  const int32_t style = fe_paper_style;
  if (load_settings() == 0) {
    if (fe_paper_style != style) fe_load_paper();
    fe_set_message(gui_text(199));
    // A successful load or save hands the message-action state the same follow-up action and a
    // 180-frame count.
    fe_pending_action = 3;
    fe_message_frames = 180;
    fe_state = FE_STATE_MESSAGE_ACTION;
  } else {
    // On failure the plain message state runs for fe_message_ms = 3000, with no follow-up action.
    fe_sound_error();
    fe_set_message(gui_text(101));
    fe_message_ms = 3000;
    fe_state = FE_STATE_MESSAGE;
  }
}

void fe_save_settings() {
  if (save_settings() == 0) {
    fe_set_message(gui_text(198));
    fe_pending_action = 3;
    fe_message_frames = 180;
    fe_state = FE_STATE_MESSAGE_ACTION;
  } else {
    // A failed save shares its message with the saves done after a race.
    fe_save_failed();
  }
}

void fe_save_failed() {
  fe_sound_error();
  fe_set_message(gui_text(20));
  fe_message_ms = 3000;
  fe_state = FE_STATE_MESSAGE;
}

void fe_confirm_save() {
  fe_set_message(gui_text(22));
  fe_pending_action = 22;
  fe_message_frames = 2;
  fe_state = FE_STATE_MESSAGE_ACTION;
}

// The widget being bound, or null.
static sGuiWidget *binding_widget() {
  // A missing screen record or an index outside widget_count gives null. The bind ticks then still
  // end the wait, but write no binding.
  const sGuiScreen *s = fe_screen_rec(fe_screen);
  if (!s || fe_widget < 0 || uint32_t(fe_widget) >= s->widget_count) return nullptr;
  return &s->widgets[fe_widget];
}

static void wait_start() {
  fe_copy_text(fe_notice, sizeof fe_notice, gui_text(4));
  fe_flush_events();
  // This runs on every tick. It rewrites the notice, which the top bar clears after each draw, and
  // drops queued events. It sets fe_bind_armed only on a tick where controls 21 and 23 are both
  // up, and nothing here clears it.
  if (!fe_control_down(21) && !fe_control_down(23)) fe_bind_armed = 1;
}

static void bound() {
  fe_state = FE_STATE_MENU;
  // Back in the menu with no widget selected; this runs whether or not a widget was found.
  fe_widget = -1;
}

void fe_bind_key_tick() {
  wait_start();
  if (!fe_bind_armed) return;
  const int k = controls_first_key_down();
  // 0 means no key is down, so the wait goes on next tick.
  if (k == 0) return;
  fe_sound_accept();
  if (sGuiWidget *w = binding_widget()) controls_set_key(w->slot, k, w->setting);
  bound();
}

void fe_bind_joystick_tick() {
  wait_start();
  if (!fe_bind_armed) return;
  sGuiWidget *w = binding_widget();
  const int b = controls_first_button_down();
  // -1 means no button is down. Control 21 held instead stores -1 in the slot.
  if (b != -1) {
    fe_sound_accept();
    if (w) controls_set_button(w->slot, b);
  } else if (fe_control_down(21)) {
    fe_sound_accept();
    if (w) controls_set_button(w->slot, -1);
  } else {
    // With neither input the wait stays open.
    return;
  }
  bound();
}
