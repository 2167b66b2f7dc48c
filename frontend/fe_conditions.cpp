// Item conditions: whether each item and widget is shown and selectable, worked out again every
// frame from the progress and settings; the course checks of course items; the selection kept
// on a selectable item; and the championship-grid marker's start and target.
#include <cstring>

#include "core/base/fatal.h"
#include "core/controls.h"
#include "core/feedback.h"
#include "frontend/fe.h"
#include "frontend/fe_game.h"
#include "frontend/fe_gui.h"
#include "frontend/net/net.h"
#include "frontend/net/net_session.h"
#include "game/options.h"

// Decides which items and widgets can be seen and picked. fe_item_condition maps a condition code
// and argument to 0 or 1 from award bits, joystick readiness, the connection kind, session and
// player counts, and class progress. fe_item_states writes those results into every button and
// widget, then lets later rules override them, such as special tanks, the championship grid,
// course unlocking and class buttons. fe_fix_selection keeps the selection on a visible, enabled
// button, and fe_marker_init places the grid marker and then refreshes the item states.
int fe_item_condition(uint32_t code, int a) {
  const int d = a & 1;  // the loader keeps device arguments at 0 or 1
  const uint16_t awards = progress.awards;
  // Award n is bit n of progress.awards, for example awards 0x41 sets awards 0 and 6.
  auto award = [&](int n) { return (awards >> n) & 1; };
  switch (code) {
    case 0: return 1;
    case 1: return 0;
    case 2: return joystick_device_allowed[d] != 0;
    case 3: return joystick_device_allowed[d] && controls_config.joystick_ready[d];
    case 12: return controls_config.throttle_axis != 0;
    case 14:
      return joystick_device_allowed[d] && controls_config.joystick_ready[d] && !controls_device_blocked[d];
    case 15: return awards != 0;
    case 16: return (awards & 0x7) != 0;
    case 17: return (awards & 0x60F0) != 0;
    case 18: return award(6);
    case 19: return award(8);
    case 20:
    case 21:
    case 22:
    case 23:
    case 24:
    // Codes 20 to 25 test bits 0 to 5, for example code 23 tests bit 3.
    case 25: return award(int(code) - 20);
    case 26: return award(7);
    case 27: return award(9);
    case 28: return award(10);
    case 29: return award(11);
    case 30: return net_is_tcpip(fe_connection) != 0;
    case 31: return net_is_modem(fe_connection) != 0;
    case 32: return net_is_tcpip(fe_connection) || net_is_modem(fe_connection);
    case 33: return !net_dedicated;
    case 34: return net_session_count > 0;
    case 35: return progress.highest_class >= 1;
    case 36: return progress.highest_class == 2;
    case 37: return controls_config.use_joystick != 0;
    case 38: return award(13);
    case 39: return award(14);
    case 40: return feedback_present() != 0;
    case 41: return net_player_count > 1;
    default: return 1;  // 4-11, 13 and 42 up
  }
}

void fe_item_states(sGuiScreen *s) {
  if (!s) return;
  // A class outside 0 to 2 reads as 0.
  const int cls = vehicle_class >= 0 && vehicle_class <= 2 ? vehicle_class : 0;
  for (uint32_t i = 0; i < s->button_count; i++) {
    sGuiButton &b = s->buttons[i];
    // Condition 0 leaves visible and enabled as they were.
    if (b.condition) b.visible = b.enabled = uint8_t(fe_item_condition(b.condition, b.condition_arg));
    // These conditions keep the item visible when false, so it shows but cannot be picked.
    if (b.condition == 15 || b.condition == 34 || b.condition == 35 || b.condition == 36 || b.condition == 41)
      b.visible = 1;
    if (b.tank == 5 || b.tank == 10 || b.tank == 15)
      b.visible = b.enabled = progress.special_tank[(b.tank - 1) / 5] != 0;
    if (s->kind == 4) {
      // On a kind 4 grid, button i is enabled while i is no more than the race count, so 2 races
      // enable buttons 0 to 2.
      b.enabled = int64_t(i) <= championship_race_count;
    } else if (b.course[0]) {
      char course[9];
      memcpy(course, b.course, 8);
      course[8] = 0;
      // Courses starting with "bm" or "vs" skip the table and are forced on only when there is no
      // condition.
      if (strncmp(course, "bm", 2) == 0 || strncmp(course, "vs", 2) == 0) {
        if (!b.condition) b.enabled = 1;
      } else {
        int index = -1;
        // The last match wins. A name missing from course_table, or from the class's order, is
        // fatal.
        for (int c = 0; c < 8; c++)
          if (strcmp(course_table[c], course) == 0) index = c;
        if (index < 0) fatal_error("Illegal course name %s", course);
        int position = -1;
        for (int k = 0; k < 6; k++)
          if (course_order[cls][k] == index) position = k;
        if (position < 0) fatal_error("Course %s not valid for this game class", course);
        // A course is open when its position in the class's order is within the unlocked count,
        // for example position 3 with 2 unlocked stays disabled.
        b.enabled = position <= progress.courses_unlocked[cls];
      }
    }
    // Class buttons are checked last, so this result replaces any earlier one.
    if (b.vehicle_class != -1) b.enabled = uint32_t(b.vehicle_class) <= progress.highest_class;
  }
  for (uint32_t i = 0; i < s->widget_count; i++) {
    sGuiWidget &w = s->widgets[i];
    // Widgets pass their setting as the condition argument.
    if (w.condition) w.visible = w.enabled = uint8_t(fe_item_condition(w.condition, w.setting));
  }
}

int fe_fix_selection(sGuiScreen *s, int sel) {
  // Returns sel when it is usable, otherwise the first visible enabled button, or -1 when there is
  // none. fe_widget is cleared whenever the selection has to move.
  if (!s) return -1;
  if (sel >= 0 && uint32_t(sel) < s->button_count && s->buttons[sel].enabled && s->buttons[sel].visible)
    return sel;
  fe_widget = -1;
  for (uint32_t i = 0; i < s->button_count; i++)
    if (s->buttons[i].enabled && s->buttons[i].visible) return int(i);
  return -1;
}

void fe_marker_init(sGuiScreen *s, int first) {
  if (!s || s->button_count == 0) return;
  const int r = championship_race_count;
  const int last = int(s->button_count) - 1;
  // Indices are clamped into the button range, so r past the last button reads the last button.
  auto bx = [&](int i) { return s->buttons[i < 0 ? 0 : i > last ? last : i].x; };
  auto by = [&](int i) { return s->buttons[i < 0 ? 0 : i > last ? last : i].y; };
  // On first entry or with no races, the marker enters from x = -352 and heads for button 0.
  // Otherwise it moves from button r-1 to button r, for example from button 1 to button 2 when r
  // is 2, 16 pixels left and 48 below each.
  if (first || r == 0) {
    fe_marker_x = -352, fe_marker_y = by(0) + 48;
    fe_marker_target_x = bx(0) - 16, fe_marker_target_y = by(0) + 48;
  } else {
    fe_marker_x = bx(r - 1) - 16, fe_marker_y = by(r - 1) + 48;
    fe_marker_target_x = bx(r) - 16, fe_marker_target_y = by(r) + 48;
  }
  fe_podium_base = fe_marker_x;
  fe_podium_phase = 1;
  fe_podium_ms = 0;
  // The states are refreshed here so the grid buttons match the current race count.
  fe_item_states(s);
}
