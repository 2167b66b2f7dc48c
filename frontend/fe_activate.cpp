// Item activation: an item's widget, tank, course, class, action, link, language and race start,
// in that order; the action codes; and going back one screen.
#include <cstdio>
#include <cstring>

#include "core/feedback.h"
#include "core/input.h"
#include "core/movie.h"
#include "frontend/fe.h"
#include "frontend/fe_game.h"
#include "frontend/fe_gui.h"
#include "frontend/fe_local.h"
#include "frontend/net/net.h"
#include "frontend/net/net_game.h"
#include "frontend/net/net_session.h"
#include "game/mainloop.h"
#include "game/options.h"
#include "game/session.h"
#include "game/startup.h"

// Turns the activation of a menu item into its effects. fe_activate_item sends some screen kinds
// straight back or on to the modem, serial and network screens, and records each player's tank on
// two-player screens. On other screens it runs the selected button's steps, where the widget step
// can end the activation early. Action codes go to fe_do_action, which acts at once, sets
// game_mode, starts hosting or joining a session, or shows a message and keeps a code in
// fe_pending_action for the message state. fe_link_cancelled is cleared before the action step and
// set by a failed or dedicated host and a failed join, so the link step then skips its screen
// change.
static void message_then(const char *text, uint32_t action, int frames) {
  fe_set_message(text);
  fe_pending_action = action;
  fe_message_frames = frames;
  fe_state = FE_STATE_MESSAGE_ACTION;
}

// Plays the movie for index 0, 1 or 2 and sets fe_gold_credits only for 2. game_mode is set after
// the movie call, so it holds whether or not the movie started.
static void medal_movie(int which) {
  static const char *const names[3] = {"BRONZE", "SILVER", "GOLD"};
  movie_end_hook = fe_medal_movie_end;
  frame_hook = nullptr;
  fe_gold_credits = which == 2 ? 1 : 0;
  // When the movie cannot start, the end hook is called directly with 0, so the flow that follows
  // a movie still runs.
  if (!movie_play(names[which])) fe_medal_movie_end(0);
  game_mode = GAME_MODE_SPLIT_BATTLE;
}

// Clears all four receive handlers in one statement; fe_back calls it right after net_close.
static void clear_receive_hooks() {
  net_peer_handler = net_to_server_handler = net_from_server_handler = net_lost_handler = nullptr;
}

// The settings are packed before the connection opens. Because of the short-circuit,
// net_host_session is tried only after net_init_connection succeeds, and either failure shows
// fixed text 13 for 1000 ms and cancels the button's link.
static void host_session() {
  net_is_host = 1;
  pack_session_settings();
  if (!net_init_connection(fe_connection) || !net_host_session()) {
    fe_set_message(gui_fixed_texts[13]);
    fe_message_ms = 1000;
    fe_state = FE_STATE_MESSAGE;
    fe_link_cancelled = 1;
    return;
  }
  // The lobby's handlers take the session's messages until the course loads.
  net_lost_handler = nullptr;
  net_peer_handler = fe_lobby_peer_receive;
  net_to_server_handler = fe_lobby_host_receive;
  net_from_server_handler = fe_lobby_client_receive;
  // A dedicated host moves to the host room itself and cancels the link, so fe_activate_item does
  // not also follow the button's link.
  if (net_dedicated) {
    fe_sound_go();
    fe_goto_screen(fe_host_room_screen, 1);
    fe_link_cancelled = 1;
  }
}

static void join_session() {
  net_is_host = 0;
  // The short-circuit keeps -1 from reaching net_join_session. On failure the message chain runs,
  // with action 10 left pending.
  if (fe_session_choice == -1 || !net_join_session(fe_session_choice)) {
    fe_set_message(gui_fixed_texts[14]);
    fe_message_ms = 1000;
    fe_state = FE_STATE_MESSAGE_CHAIN;
    fe_pending_action = 10;
    fe_link_cancelled = 1;
    return;
  }
  // The session's word 3 must equal 2. Otherwise the connection closes and the two lines show the
  // found and expected values, for example a word of 3 gives fixed text 68 followed by 3 and fixed
  // text 69 followed by 2.
  const uint32_t v = net_session_word(3);
  if (v != 2) {
    net_close();
    char line[96];
    snprintf(line, sizeof line, "%s %u", gui_fixed_texts[68], v);
    fe_copy_text(fe_message_line1, sizeof fe_message_line1, line);
    snprintf(line, sizeof line, "%s %d", gui_fixed_texts[69], 2);
    fe_copy_text(fe_message_line2, sizeof fe_message_line2, line);
    fe_message_ms = 1000;
    fe_state = FE_STATE_MESSAGE_CHAIN;
    fe_pending_action = 10;
    fe_link_cancelled = 1;
    return;
  }
  // Unlike the host, a joining player sets no to-server handler, only the peer and from-server
  // handlers.
  unpack_session_settings();
  net_lost_handler = nullptr;
  net_peer_handler = fe_lobby_peer_receive;
  net_from_server_handler = fe_lobby_client_receive;
}

// Codes 1, 2, 4 and 22 show a text with their own code pending. Code 25 shows text 144 with code
// 10 pending and a frame value of 3 instead of 2. Any code not listed does nothing.
void fe_do_action(uint32_t action) {
  switch (action) {
    case 1: message_then(gui_text(23), 1, 2); break;
    case 2: message_then(gui_text(205), 2, 2); break;
    case 3: fe_back(); break;
    case 4: message_then(gui_text(24), 4, 2); break;
    case 7: medal_movie(0); break;
    case 8: medal_movie(1); break;
    case 9: medal_movie(2); break;
    case 11: net_dedicated = 1; break;
    case 12: net_dedicated = 0; break;
    case 13: game_mode = GAME_MODE_NET_BATTLE; break;
    case 14: game_mode = GAME_MODE_NET_RACE; break;
    case 15: host_session(); break;
    case 16: join_session(); break;
    case 17: game_mode = GAME_MODE_SPLIT_BATTLE; break;
    case 18: game_mode = GAME_MODE_SPLIT_RACE; break;
    case 19: quit_flag = 1; break;
    case 20:
      // Code 20 quits when the game was launched from a lobby and otherwise goes back one screen.
      if (net_lobby_launched)
        quit_flag = 1;
      else
        fe_back();
      break;
    case 22: message_then(gui_text(22), 22, 2); break;
    case 25: message_then(gui_text(144), 10, 3); break;
    default: break;
  }
}

void fe_back() {
  // fe_widget is cleared before any return, so even a screen without a record ends widget editing.
  fe_widget = -1;
  const sGuiScreen *s = fe_screen_rec(fe_screen);
  if (!s) return;
  // From the network screen, a serial connection returns to the serial screen. A modem connection
  // returns to the modem screen only when there is not exactly one modem, because with one modem
  // fe_activate_item skipped that screen on the way in.
  if (fe_screen == fe_network_screen && fe_network_screen != 0) {
    if (net_is_serial(fe_connection)) {
      fe_sound_back();
      fe_goto_screen(fe_serial_screen, 0);
      return;
    }
    if (net_is_modem(fe_connection) && net_modem_count != 1) {
      fe_goto_screen(fe_modem_screen, 0);
      return;
    }
  }
  // Kind 21 screens close the network and drop the receive handlers before leaving. A
  // lobby-launched game quits instead of going back.
  if (s->kind == 21) {
    net_close();
    clear_receive_hooks();
    if (net_lobby_launched) {
      quit_flag = 1;
      return;
    }
  }
  if (s->kind == 14 && net_lobby_launched) {
    quit_flag = 1;
    return;
  }
  // Screen 0 and the language screen have no back step, so nothing happens and no sound plays.
  if (fe_screen == 0 || (fe_language_screen != 0 && fe_screen == fe_language_screen)) return;
  fe_sound_back();
  fe_goto_screen(s->back, 0);
}

static void pick_tank(int player, int index, const sGuiScreen *s) {
  // Out-of-range indices and buttons whose tank is 0 pick nothing. A tank of 7, for example, sets
  // the file name "tank7.dat".
  if (index < 0 || uint32_t(index) >= s->button_count) return;
  const int n = s->buttons[index].tank;
  if (!n) return;
  fe_sound_pick();
  if (player == 0) {
    snprintf(tank_file_p1, sizeof tank_file_p1, "tank%d.dat", n);
    tank_number_p1 = n;
  } else {
    snprintf(tank_file_p2, sizeof tank_file_p2, "tank%d.dat", n);
    tank_number_p2 = n;
  }
}

// The widget step of the activation; false when the activation ends here.
static bool activate_widget(sGuiScreen *s, const sGuiButton &b) {
  // A button with no widget, or with an out-of-range one, passes straight on to the tank step.
  if (b.widget == -1 || uint32_t(b.widget) >= s->widget_count) return true;
  fe_widget = b.widget;
  sGuiWidget &w = s->widgets[b.widget];
  switch (w.type) {
    case 1:
    case 2:
    case 3: fe_slider_sound_start(fe_slider_pitch(&w)); break;
    case 4:
      // A toggle flips at once and ends the activation. fe_widget is cleared so no widget stays
      // selected.
      fe_toggle(&w);
      fe_widget = -1;
      return false;
    case 8: {
      const char *t = fe_text_source(w.source);
      // Without a text source there is nothing to edit, so no widget is entered.
      if (!t) {
        fe_widget = -1;
        break;
      }
      // The cursor starts at the end of the text, for example at 3 for "ABC". Queued characters
      // are flushed so earlier key presses do not land in the text.
      w.position = int32_t(strlen(t));
      input_flush_chars();
      fe_state = FE_STATE_TEXT_ENTRY;
      break;
    }
    case 9: {
      const int n = fe_list_count(w.source);
      // An empty list shows text 144 with code 10 pending. A one-entry list has nothing to choose.
      // Both end the activation, and any other count leaves the list widget selected.
      if (n == 0) {
        fe_widget = -1;
        message_then(gui_text(144), 10, 3);
        return false;
      }
      if (n == 1) {
        fe_widget = -1;
        return false;
      }
      break;
    }
    case 5:
      fe_sound_bind();
      fe_state = FE_STATE_BIND_KEY;
      // Both binding states start with fe_bind_armed at 0.
      fe_bind_armed = 0;
      break;
    case 10:
      fe_sound_bind();
      fe_state = FE_STATE_BIND_JOYSTICK;
      fe_bind_armed = 0;
      break;
    default: break;
  }
  return true;
}

static void race_start(const sGuiScreen *s) {
  if (fe_selection < 0 || uint32_t(fe_selection) >= s->button_count) return;
  const uint32_t k = s->buttons[fe_selection].race_start;
  // Slot 0 of the table is never read, because only codes 1 to 4 index it.
  static const int modes[5] = {0, GAME_MODE_CHAMPIONSHIP, GAME_MODE_SINGLE_RACE, GAME_MODE_SPLIT_BATTLE,
                               GAME_MODE_SPLIT_RACE};
  if (k >= 1 && k <= 4) {
    game_mode = modes[k];
    // On two-player screens the code only sets the mode, and race_start_pending stays as it was.
    if (!s->two_player) race_start_pending = 1;
  } else if (k == 9) {
    fe_state = FE_STATE_NET_START;
    net_start_game();
  }
}

void fe_activate_item(sGuiScreen *s, int p) {
  const uint32_t k = s->kind;
  // On kinds 7 to 10, any activation goes back.
  if (k == 7 || k == 8 || k == 9 || k == 10) {
    fe_back();
    return;
  }
  if (k == 11) {
    fe_sound_go();
    if (net_is_modem(fe_connection)) {
      net_modem_count = 0;
      net_enum_modems(fe_connection);
      if (net_modem_count == 0) {
        fe_set_message(gui_fixed_texts[29]);
        fe_message_ms = 3000;
        fe_state = FE_STATE_MESSAGE;
        return;
      }
      // A remembered choice beyond the new list is reset, for example choice 2 with two modems
      // becomes 0. With exactly one modem the modem screen is skipped.
      if (fe_modem_choice >= net_modem_count) fe_modem_choice = 0;
      if (net_modem_count == 1) {
        net_modem_index = 0;
        fe_modem_choice = 0;
        fe_goto_screen(fe_network_screen, 1);
      } else {
        fe_goto_screen(fe_modem_screen, 1);
      }
    } else if (net_is_serial(fe_connection)) {
      fe_goto_screen(fe_serial_screen, 1);
    } else {
      // Only TCP/IP is initialised here. Serial is handled on its own screen and other connections
      // go straight on.
      if (net_is_tcpip(fe_connection)) net_init_connection(fe_connection);
      fe_goto_screen(fe_network_screen, 1);
    }
    return;
  }
  if (k == 17) {
    // With no modems the activation does nothing.
    if (net_modem_count > 0) {
      fe_sound_go();
      net_modem_index = fe_modem_choice;
      fe_goto_screen(fe_network_screen, 1);
    }
    return;
  }
  if (s->two_player) {
    // Player 1 picks first; once it has, the menu controls pick for player 2.
    if (p == 0 && !fe_picked_1) {
      // Each player's flag lets that player pick only once. race_start below then runs on every
      // activation of a two-player screen.
      fe_picked_1 = 1;
      pick_tank(0, fe_pick_1, s);
    } else if ((p == 1 || fe_picked_1) && !fe_picked_2) {
      fe_picked_2 = 1;
      pick_tank(1, fe_pick_2, s);
    }
    race_start(s);
    return;
  }
  // The checks on fe_selection guard the button access below.
  if (fe_selection < 0 || uint32_t(fe_selection) >= s->button_count) return;
  const sGuiButton &b = s->buttons[fe_selection];
  if (!activate_widget(s, b)) return;
  if (b.tank) {
    // Kind 1 buttons play no pick sound here.
    if (b.kind != 1) fe_sound_pick();
    snprintf(tank_file_p1, sizeof tank_file_p1, "tank%d.dat", b.tank);
    tank_number_p1 = b.tank;
    // On a kind 14 screen the tank choice is also sent with the lobby number.
    if (k == 14) net_set_player_data(b.tank, fe_lobby_number());
  }
  // The course field holds 8 bytes and may lack a terminator, so it is copied into a 9-byte buffer
  // that ends in 0.
  if (b.course[0]) {
    char course[9];
    memcpy(course, b.course, 8);
    course[8] = 0;
    snprintf(course_name, sizeof course_name, "%s", course);
    fe_course_screen = fe_screen;
  }
  // A class of -1 leaves vehicle_class unchanged.
  if (b.vehicle_class != -1) vehicle_class = b.vehicle_class;
  // The flag is cleared before the action step, so only a host or join started by this activation
  // can cancel the link.
  fe_link_cancelled = 0;
  // Actions 1 and 2 are not run here. They wait behind a confirmation with text 27, whose choice
  // starts at 0.
  if (b.action == 1 || b.action == 2) {
    fe_sound_question();
    fe_confirm_action = b.action;
    fe_confirm_choice = 0;
    fe_bind_armed = fe_back_armed = 0;
    fe_confirm_text = gui_text(27);
    fe_state = FE_STATE_CONFIRM;
  } else if (b.action != 0) {
    fe_do_action(b.action);
  }
  if (b.kind == 1) {
    // The mode actions have already set game_mode in fe_do_action above. The confirmation that
    // follows uses text 167 with its choice at 1 and action 0, and these buttons do not follow
    // their link.
    if (b.action == 13 || b.action == 14 || b.action == 17 || b.action == 18) {
      fe_confirm_action = 0;
      fe_confirm_choice = 1;
      fe_bind_armed = fe_back_armed = 0;
      fe_confirm_text = gui_text(167);
      fe_state = FE_STATE_CONFIRM;
    } else if (!fe_link_cancelled) {
      fe_sound_go();
      fe_goto_screen(b.link, 1);
    }
  }
  if (b.language != 0) {
    // The language callback gets 1 when the language changes and 0 when the same language is
    // picked again.
    if (b.language != language) {
      language = b.language;
      fe_language_changed(1);
    } else {
      fe_language_changed(0);
    }
  }
  // Race start comes last, so the tank, course, class and mode set above are already in place.
  race_start(s);
}
