// Screen changes: the view slides across the plane of screens from the current cell to the
// target's in 375 ms, and the target is prepared by its kind before the move starts.
#include "frontend/fe.h"
#include "frontend/fe_game.h"
#include "frontend/fe_gui.h"
#include "frontend/fe_local.h"
#include "frontend/net/net.h"
#include "frontend/net/net_game.h"
#include "frontend/net/net_session.h"
#include "game/mainloop.h"

// The move in 1/256 pixel: position, goal and velocity per millisecond.
static int32_t pos_x, pos_y, goal_x, goal_y, vel_x, vel_y;

// Both axes must reach their goal; fe_scroll_step snaps any overshoot exactly onto the goal.
int fe_scroll_arrived() { return pos_x == goal_x && pos_y == goal_y; }

void fe_goto_screen(int screen, int reset) {
  fe_target_screen = screen;
  // After a lobby launch, the host screen redirects to the other room and publishes the session
  // settings. A non-host heading for a kind-14 screen goes to the lobby screen while session word
  // 2 is 0.
  if (screen == fe_host_screen && fe_host_screen != 0 && net_lobby_launched) {
    fe_target_screen = fe_other_room_screen;
    pack_session_settings();
    net_set_session_desc();
  } else if (const sGuiScreen *s = fe_screen_rec(screen); s && s->kind == 14 && !net_is_host) {
    if (net_session_word(2) == 0) fe_target_screen = fe_lobby_screen;
  }
  sGuiScreen *t = fe_screen_rec(fe_target_screen);
  if (!t) return;
  // Unless reset is set, the selection saved for the target screen is restored.
  fe_target_selection = reset ? 0 : fe_saved_selection[fe_target_screen];
  if (fe_target_screen != fe_screen) {
    fe_item_states(t);
    fe_target_selection = fe_fix_selection(t, fe_target_selection);
    fe_sync_widgets(t);
    fe_state = FE_STATE_SCROLL;
    pos_x = fe_view_x * 256;
    pos_y = fe_view_y * 256;
    goal_x = 640 * t->grid_x * 256;
    goal_y = 416 * t->grid_y * 256;
    // The velocity covers the distance in 375 ms. One cell to the right is 640 * 256 = 163840,
    // giving 436 per ms, so after 375 ms the position is 340 short and the next step's overshoot
    // check lands it on the goal.
    vel_x = (goal_x - pos_x) / 375;
    vel_y = (goal_y - pos_y) / 375;
    // A move shorter than 375/256 pixel arrives at once rather than never.
    if (vel_x == 0) pos_x = goal_x;
    if (vel_y == 0) pos_y = goal_y;
  }
  // Preparing by kind happens even when the target is already the current screen.
  switch (t->kind) {
    case 4:
      fe_marker_init(t, reset);
      if (reset) {
        fe_target_selection = -1;
        championship_reset();
      } else {
        // On the championship grid the selection is set to the last race.
        fe_target_selection = championship_race_count - 1;
      }
      fe_item_states(t);
      break;
    case 10:
      // 3328 sixteenths puts the credits 208 pixels below the screen centre.
      fe_credits_y = 3328;
      fe_credits_done = 0;
      break;
    case 11:
      net_connection_count = 0;
      net_enum_connections();
      if (fe_connection >= net_connection_count) fe_connection = 0;
      break;
    case 15: fe_chat_line[0] = 0; break;
    case 14: {
      fe_class_tank_numbers(t);
      fe_lobby_refresh_ms = 1375;
      const sGuiScreen *cur = fe_screen_rec(fe_screen);
      if (cur && cur->kind == 15)
        net_set_player_data(0, fe_lobby_number());
      else if (!net_lobby_launched) {
        clear_chat_log();
        net_set_player_data(0, fe_free_lobby_number(fe_lobby_number()));
      }
      break;
    }
    default:
      if (fe_target_screen == fe_sessions_screen && fe_sessions_screen != 0) net_session_count = 0;
      break;
  }
  const sGuiScreen *cur = fe_screen_rec(fe_screen);
  // fe_screen is still the screen being left. Leaving a kind-14 screen for anything other than
  // kind 15, or leaving the host room, closes the network and clears its handlers, unless the
  // lobby has launched.
  if (!net_lobby_launched && cur &&
      ((cur->kind == 14 && t->kind != 15) ||
       (fe_screen == fe_host_room_screen && fe_host_room_screen != 0))) {
    net_close();
    net_peer_handler = net_to_server_handler = net_from_server_handler = net_lost_handler = nullptr;
  }
}

void fe_scroll_step() {
  const int32_t t = game_frame_ms;
  if (pos_x != goal_x) {
    const int32_t before = pos_x;
    // The step is the velocity times the frame's milliseconds; a sign change relative to the goal
    // means overshoot, and the position snaps to the goal.
    pos_x += vel_x * t;
    if ((before < goal_x && pos_x > goal_x) || (before > goal_x && pos_x < goal_x)) pos_x = goal_x;
  }
  if (pos_y != goal_y) {
    const int32_t before = pos_y;
    pos_y += vel_y * t;
    if ((before < goal_y && pos_y > goal_y) || (before > goal_y && pos_y < goal_y)) pos_y = goal_y;
  }
  // Shifting right by 8 turns 1/256 pixel into whole pixels for the view.
  fe_view_x = pos_x >> 8;
  fe_view_y = pos_y >> 8;
}
