// Widgets and the settings behind them: which setting each data source stands for, copying the
// settings into a screen's widgets, and how sliders, toggles and list boxes change them.
#include <cstring>

#include "core/controls.h"
#include "core/feedback.h"
#include "core/sound.h"
#include "frontend/fe.h"
#include "frontend/fe_game.h"
#include "frontend/fe_gui.h"
#include "frontend/net/net.h"
#include "frontend/net/net_prefs.h"
#include "frontend/net/net_session.h"
#include "game/mainloop.h"

// Each widget names the setting it edits by a number in its source field: toggle_setting and
// list_setting turn that number into a pointer to the int behind it, fe_sync_widgets copies those
// ints and the two sound volumes into a screen's widgets, and the toggle, slider and list
// functions write edits back. A slider holds one setting two ways, as value between min and max
// and as position in pixels between 0 and width, and fe_slider_position and slider_value convert
// one into the other. fe_slider_accum_ms is shared by both step functions and carries leftover
// milliseconds from one call to the next, so the knob moves one pixel per 20 ms whatever the frame
// length.
int32_t fe_slider_accum_ms;
char fe_chat_line[32];

// Rows follow sources 16 to 20 in order and are padded to 7 entries; serial_counts holds how many
// entries of each row are real, and fe_list_count uses it so fe_list_item_text never reads a
// padding entry.
static const char serial_lists[5][7][12] = {
    {"COM1", "COM2", "COM3", "COM4"},
    {"19200", "38400", "56000", "57600", "115200", "128000", "256000"},
    {"1", "1.5", "2"},
    {"None", "Odd", "Even", "Mark"},
    {"None", "DTR", "RTS/DTR", "RTS", "XON/XOFF"}};
static const int serial_counts[5] = {4, 7, 3, 4, 5};
// Same order as serial_lists: index source - 16 reaches the setting a serial list box edits, for
// both list_setting and fe_list_changed.
static int32_t *const serial_choices[5] = {&netpref_comport, &netpref_baudrate, &netpref_stopbits,
                                           &netpref_parity, &netpref_flowcontrol};

// The int setting of a toggle's source; null for sources without one.
static int32_t *toggle_setting(const sGuiWidget *w) {
  // Bit 0 of setting picks one of the two device slots for sources 1 and 2; the other sources
  // ignore it.
  const int d = w->setting & 1;
  switch (w->source) {
    case 1: return &controls_device_option[d];
    case 2: return &controls_device_mode[d];
    case 6:
    case 7:
    case 8:
    case 9:
    // Sources 6 to 10 map onto option_words[0] to option_words[4], so source 8 edits
    // option_words[2].
    case 10: return &option_words[w->source - 6];
    // The volumes record's option field is read and written as an int32_t through this pointer.
    case 21: return reinterpret_cast<int32_t *>(&sound_volumes()->option);
    case 22: return &controls_config.use_joystick;
    case 23: return &controls_config.throttle_axis;
    case 26: return &tank_bob_option;
    case 27: return &low_gravity_option;
    case 28: return &force_feedback_wanted;
    default: return nullptr;
  }
}

static int32_t *list_setting(uint32_t source) {
  // Sources 16 to 20 pick serial_choices[0] to [4]: source 18 gives netpref_stopbits.
  if (source >= 16 && source <= 20) return serial_choices[source - 16];
  if (source == 24) return &controls_config.steering_axis;
  if (source == 25) return &second_axis_selector;
  return nullptr;
}

// The loader keeps a slider's range within 23 bits and its value within the range, but a
// volume or a calibration reading can lie outside it: the knob then stays at that end.
void fe_slider_position(sGuiWidget *w) {
  // Example: min 0, max 100, width 200 and value 25 give position 25 * 200 / 100 = 50; the 64-bit
  // product keeps value times width from overflowing.
  if (w->value <= w->min)
    w->position = 0;
  else if (w->value >= w->max)
    w->position = w->width;
  else
    w->position = int32_t((int64_t(w->value) - w->min) * w->width / (int64_t(w->max) - w->min));
}

void fe_sync_widgets(sGuiScreen *s) {
  if (!s) return;
  for (uint32_t i = 0; i < s->widget_count; i++) {
    sGuiWidget *w = &s->widgets[i];
    // Type 4 is a toggle, types 1 to 3 sliders and bars, type 9 a list box; other types have
    // nothing to copy.
    if (w->type == 4) {
      if (int32_t *v = toggle_setting(w)) w->value = *v;
    } else if (w->type >= 1 && w->type <= 3) {
      // Only sources 4 and 5 read a setting, but every slider's position is recomputed from its
      // value.
      if (w->source == 4)
        w->value = sound_volumes()->effects;
      else if (w->source == 5)
        w->value = sound_volumes()->music;
      fe_slider_position(w);
    } else if (w->type == 9) {
      if (int32_t *v = list_setting(w->source)) w->value = *v;
    }
  }
}

// Only the two volume sources store anything, cut to uint16_t, and sound_apply_volumes then makes
// the new level heard while the knob moves; any other slider returns before that call.
void fe_slider_apply(sGuiWidget *w) {
  if (w->source == 4)
    sound_volumes()->effects = uint16_t(w->value);
  else if (w->source == 5)
    sound_volumes()->music = uint16_t(w->value);
  else
    return;
  sound_apply_volumes();
}

// The inverse of fe_slider_position: min 0, max 100, width 200 and position 50 give 0 + 100 * 50 /
// 200 = 25; the ends give min and max exactly, so rounding can't keep a slider from either end.
static void slider_value(sGuiWidget *w) {
  if (w->position <= 0)
    w->value = w->min;
  else if (w->position >= w->width)
    w->value = w->max;
  else
    w->value = w->min + int32_t((int64_t(w->max) - w->min) * w->position / w->width);
}

void fe_slider_step_left(sGuiWidget *w, int dt) {
  if (w->position > 0) {
    fe_slider_accum_ms += dt;
    // Example: accum 0 and dt 45 move the knob two pixels and carry 5 ms into the next call; at
    // the end the loop keeps spending time without moving further.
    while (fe_slider_accum_ms >= 20) {
      if (w->position > 0) w->position--;
      fe_slider_accum_ms -= 20;
    }
    slider_value(w);
  }
  // Applied even when the knob was already at the end, which stores the unchanged value again.
  fe_slider_apply(w);
}

void fe_slider_step_right(sGuiWidget *w, int dt) {
  if (w->position < w->width) {
    fe_slider_accum_ms += dt;
    // Mirrors the left step: the same accumulator, one pixel per 20 ms, stopping at width.
    while (fe_slider_accum_ms >= 20) {
      if (w->position < w->width) w->position++;
      fe_slider_accum_ms -= 20;
    }
    slider_value(w);
  }
  fe_slider_apply(w);
}

// Value 25 of a 0 to 100 slider gives 25 * 255 / 100 = 63.
int fe_slider_pitch(const sGuiWidget *w) {
  if (w->value <= w->min) return 0;
  if (w->value >= w->max) return 255;
  return int((int64_t(w->value) - w->min) * 255 / (int64_t(w->max) - w->min));
}

void fe_slider_edit(sGuiWidget *w) {
  // Calibration sliders have no record behind them: they change nothing.
  if (w->calibration == 0) {
    // Both directions are checked every frame, so left and right pressed together move the knob
    // back and then on again.
    if (fe_control_down(17) || fe_axis_event(0, FE_EVENT_LEFT) || fe_axis_event(1, FE_EVENT_LEFT))
      fe_slider_step_left(w, game_frame_ms);
    if (fe_control_down(18) || fe_axis_event(0, FE_EVENT_RIGHT) || fe_axis_event(1, FE_EVENT_RIGHT))
      fe_slider_step_right(w, game_frame_ms);
  }
  // The pitch is set on every call, calibration sliders included.
  fe_slider_sound_pitch(fe_slider_pitch(w));
}

void fe_toggle_on(sGuiWidget *w) {
  w->value = 1;
  if (int32_t *v = toggle_setting(w)) *v = 1;
  // Source 2 also writes the live copy of the same slot's device mode.
  if (w->source == 2) controls_device_mode_live[w->setting & 1] = 1;
  // Turning on source 22 also wants and enables force feedback, but only when feedback_present
  // says a device exists; source 28 enables it without that check.
  if (w->source == 22 && feedback_present()) {
    force_feedback_wanted = 1;
    feedback_enable();
  }
  if (w->source == 28) feedback_enable();
}

void fe_toggle_off(sGuiWidget *w) {
  w->value = 0;
  if (int32_t *v = toggle_setting(w)) *v = 0;
  if (w->source == 2) controls_device_mode_live[w->setting & 1] = 0;
  // Turning off either source disables feedback; for source 22 force_feedback_wanted keeps its
  // value.
  if (w->source == 22 || w->source == 28) feedback_disable();
}

void fe_toggle(sGuiWidget *w) {
  // The tick sounds before the change, whichever way the toggle goes.
  fe_sound_tick(1);
  if (w->value == 0)
    fe_toggle_on(w);
  else
    fe_toggle_off(w);
}

void fe_list_changed(sGuiWidget *w) {
  // The session list keeps its choice in fe_session_choice rather than in a setting; the serial
  // lists also set netprefs_dirty so the network preferences count as changed.
  if (w->source == 12) {
    fe_session_choice = w->value;
  } else if (w->source >= 16 && w->source <= 20) {
    *serial_choices[w->source - 16] = w->value;
    netprefs_dirty = 1;
  } else if (int32_t *v = list_setting(w->source)) {
    *v = w->value;
  }
}

// Source 11 depends on the chosen connection: the host address for TCP/IP, the phone number for a
// modem and none for any other. fe_text_capacity gives how many bytes each returned buffer holds.
char *fe_text_source(uint32_t source) {
  switch (source) {
    case 11:
      if (net_is_tcpip(fe_connection)) return netpref_host_address;
      if (net_is_modem(fe_connection)) return netpref_phone_number;
      return nullptr;
    case 13: return netpref_player_name;
    case 14: return netpref_session_name;
    case 15: return fe_chat_line;
    default: return nullptr;
  }
}

int fe_text_capacity(uint32_t source) {
  switch (source) {
    // 128 for both texts of source 11, 16 for the player and session names, 32 for fe_chat_line,
    // the sizes those buffers are declared with.
    case 11: return 128;
    case 13:
    case 14: return 16;
    case 15: return 32;
    default: return 0;
  }
}

int fe_list_count(uint32_t source) {
  // The list box scrolls, so every session found can be chosen.
  if (source == 12) return net_session_count < NET_MAX_SESSIONS ? net_session_count : NET_MAX_SESSIONS;
  if (source >= 16 && source <= 20) return serial_counts[source - 16];
  // Both axis lists hold 6 names.
  if (source == 24 || source == 25) return 6;
  return 0;
}

const char *fe_list_item_text(uint32_t source, int i) {
  if (i < 0 || i >= fe_list_count(source)) return nullptr;
  if (source == 12) return net_sessions[i].name;
  if (source >= 16 && source <= 20) return serial_lists[source - 16][i];
  // Any other source with entries is 24 or 25, and both read fe_axis_names.
  return fe_axis_names[i];
}
