// The front end's entry and its state machine: enter_front_end loads the menus' data, installs
// the hooks and chooses the first screen from what the last race or network game left; fe_tick
// runs one state step per pass.
#include <cstdio>
#include <cstring>

#include "core/cd.h"
#include "core/controls.h"
#include "core/feedback.h"
#include "core/input.h"
#include "core/shell/app.h"
#include "frontend/fe.h"
#include "frontend/fe_draw.h"
#include "frontend/fe_game.h"
#include "frontend/fe_gui.h"
#include "frontend/fe_local.h"
#include "frontend/net/net.h"
#include "frontend/net/net_game.h"
#include "frontend/net/net_prefs.h"
#include "frontend/net/net_session.h"
#include "game/level.h"
#include "game/mainloop.h"
#include "game/session.h"
#include "game/settings.h"
#include "game/startup.h"
#include "graphics/gfx.h"
#include "graphics/texture.h"

// ---- state ---------------------------------------------------------------------------------------
uint32_t fe_state = FE_STATE_MENU;
// Holds the action code that run_pending_action carries out once a message's frames have run out.
uint32_t fe_pending_action;
// fe_widget is -1 when no widget is being edited.
int32_t fe_screen, fe_selection, fe_widget = -1;
// Holds the two players' highlight indexes on a pick screen. fe_picked_1 and fe_picked_2 turn
// nonzero once each player has chosen; scroll_step clears both on arrival.
int32_t fe_pick_1, fe_pick_2;
uint32_t fe_picked_1, fe_picked_2;
int32_t fe_pick_start_ms;
// Remembers the last selection of each screen 0-95 as int8_t, so it can be restored on return.
int8_t fe_saved_selection[96];
int32_t fe_target_screen, fe_target_selection;
int32_t fe_view_x, fe_view_y;
char fe_message_line1[96], fe_message_line2[96];
int32_t fe_message_ms, fe_message_frames;
char fe_notice[64];
// fe_fade runs 0-256. fe_bt_next_row and fe_bt_next_column are copied to the cursor when a
// fade-out ends.
int32_t fe_fade, fe_bt_column, fe_bt_row, fe_bt_next_column, fe_bt_next_row;
int32_t fe_credits_y;
uint32_t fe_credits_done;
int32_t fe_course_screen;
uint32_t fe_quit_choice;
uint32_t fe_music_choice = 2;
sSurface *fe_over_picture;
int32_t fe_over_width, fe_over_height;
int32_t fe_idle_ms, fe_language_idle_ms;
uint32_t fe_result_page;
int32_t fe_lobby_refresh_ms;
int32_t fe_connection, fe_modem_choice, fe_session_choice = -1;
uint32_t fe_link_cancelled;
uint32_t fe_gold_credits;
uint32_t fe_show_track_caption;

// The joystick is allowed on device 0 only. menu_step leaves a calibration screen for device 1 at
// once.
const int joystick_device_allowed[2] = {1, 0};

sGuiScreen *fe_screen_rec(int screen) {
  // Returns null for any index outside 0 to gui_screen_count-1.
  return screen >= 0 && screen < gui_screen_count ? &gui_screens[screen] : nullptr;
}

void fe_view_at(int screen) {
  const sGuiScreen *s = fe_screen_rec(screen);
  // Screens sit on a grid of 640x416 cells. For example, grid (2,1) puts the view at (1280,416),
  // and an unknown screen gives (0,0).
  fe_view_x = s ? 640 * s->grid_x : 0;
  fe_view_y = s ? 416 * s->grid_y : 0;
}

static void refresh_device_modes() {
  // A device's live mode is 0 while it is blocked, otherwise its configured mode.
  for (int d = 0; d < 2; d++)
    controls_device_mode_live[d] = controls_device_blocked[d] ? 0 : controls_device_mode[d];
}

// ---- entry ---------------------------------------------------------------------------------------
void enter_front_end() {
  // All data is loaded before frame_hook and render_custom_hook are set to the front end.
  app_frontend_video_mode();
  load_gui_sprites();
  fe_ramp_kind = 0;
  // The paper tiles are cleared before fe_load_paper runs.
  for (auto &t : fe_paper_tiles) t = nullptr;
  fe_load_paper();
  load_gui_file();
  load_credits();
  load_cmap();
  load_fe_sounds();
  fe_build_colour_ramps();
  refresh_device_modes();
  frame_hook = fe_tick;
  render_custom_hook = fe_render;
  gfx_set_shading(1, 4);
  fe_reset_events();
  race_start_pending = 0;
  fe_over_picture = nullptr;
  fe_screen = 0;
  fe_view_x = fe_view_y = 0;
  fe_selection = 0;
  fe_widget = -1;
  fe_state = FE_STATE_MENU;

  // The first screen comes from the first case that holds, in this order: pending race results, an
  // ended network game, a lobby launch, dirty championship settings, then a course request.
  // Otherwise it is the main menu.
  if (race_results.pending) {
    const int mode = race_results.mode;
    // A lost championship (not qualified and not champion) shows the game-over picture. Languages
    // 2 and 4 have their own versions.
    if (mode == GAME_MODE_CHAMPIONSHIP && !race_results.qualified && !race_results.champion) {
      const char *name = language == 2 ? "overfre" : language == 4 ? "overspa" : "over";
      fe_over_picture = get_texture_surface(name, TEX_LEVEL, &fe_over_width, &fe_over_height);
    }
    if (mode == GAME_MODE_CHAMPIONSHIP && race_results.gold_champion) load_end_credits();
    race_results.pending = 0;
    fe_initials_active[0] = fe_initials_active[1] = 0;
    // Initials are entered when either player set a time. The best-times row is the class, plus 3
    // for a split race; for example, class 1 split gives row 4.
    if (race_results.initials_p1 || race_results.initials_p2) {
      fe_initials_active[0] = race_results.initials_p1 ? 1 : 0;
      fe_initials_active[1] = race_results.initials_p2 ? 1 : 0;
      fe_state = FE_STATE_INITIALS;
      fe_screen = fe_best_times_screen;
      fe_view_at(fe_screen);
      fe_bt_column = race_results.bt_column;
      fe_bt_row = race_results.vehicle_class + (mode == GAME_MODE_SPLIT_RACE ? 3 : 0);
      fe_initials_pos[0] = fe_initials_pos[1] = 0;
      fe_initials_cursor_init();
      input_flush_chars();
    } else if (mode == GAME_MODE_CHAMPIONSHIP || mode == GAME_MODE_SINGLE_RACE) {
      fe_state = FE_STATE_RESULTS;
      fe_screen = fe_best_times_screen;
      fe_view_at(fe_screen);
      fe_result_page = 1;
    } else {
      fe_screen = fe_course_screen;
      fe_view_at(fe_screen);
    }
  } else if (net_game_ended) {
    fe_selection = 0;
    fe_screen = fe_network_screen;
    fe_view_at(fe_screen);
    // Race results take precedence over battle results. The flags are cleared so the next entry
    // does not show them again.
    if (net_show_race_results && net_race_result_count)
      fe_state = FE_STATE_NET_RACE_RESULTS;
    else if (net_show_battle_results && net_battle_result_count)
      fe_state = FE_STATE_NET_BATTLE_RESULTS;
    else
      fe_state = FE_STATE_MENU;
    net_game_ended = net_show_race_results = net_show_battle_results = 0;
  } else if (net_lobby_launched) {
    int screen;
    // The host goes to the host lobby. A joiner goes to the lobby while session word 2 is 0,
    // otherwise to the join room with the unpacked settings.
    if (net_is_host) {
      screen = fe_lobby_host_screen;
    } else if (net_session_word(2) == 0) {
      screen = fe_lobby_screen;
    } else {
      unpack_session_settings();
      fe_class_tank_numbers(fe_screen_rec(fe_join_room_screen));
      screen = fe_join_room_screen;
    }
    fe_screen = screen;
    fe_view_at(screen);
    enter_lobby();
  } else if (settings_dirty && game_mode == GAME_MODE_CHAMPIONSHIP) {
    fe_screen = 0;
    fe_selection = 0;
    fe_view_at(0);
    // Settings are saved only when writable, and a failed save is reported.
    if (settings_writable && save_settings() != 0) fe_save_failed();
  } else if (choose_course_requested) {
    fe_screen = fe_course_screen;
    // The course screen gets back its remembered selection.
    fe_selection = fe_screen >= 0 && fe_screen < 96 ? fe_saved_selection[fe_screen] : 0;
    fe_view_at(fe_screen);
  }
  choose_course_requested = 0;

  fe_idle_ms = 0;
  // Each entry restarts the music on track 2 and resets the music choice to match.
  cd_play_track(2);
  music_track = 2;
  music_more_than_five = cd_last_track > 5 ? 1 : 0;
  fe_music_choice = 2;
  render_overlay_hook = fe_overlay;
}

// ---- the state machine ---------------------------------------------------------------------------

namespace {

// The session refresh of the menu and text-entry states; lobby_quits: a lost lobby-launched
// session ends the program.
void fe_session_refresh(int lobby_quits) {
  fe_lobby_refresh_ms -= game_frame_ms;
  // Players are enumerated at most once per 1000 ms of frame time.
  if (fe_lobby_refresh_ms <= 0) {
    fe_lobby_refresh_ms = 1000;
    net_enum_players();
    if (net_is_host) fe_lobby_fix_numbers();
  }
  if (net_in_session) return;
  // When the session is gone, a lobby-launched program quits if lobby_quits is set. Otherwise the
  // menu returns to the screen's back screen with its selection reset.
  if (lobby_quits && net_lobby_launched) {
    quit_flag = 1;
    return;
  }
  const sGuiScreen *s = fe_screen_rec(fe_screen);
  if (!s) return;
  fe_widget = -1;
  fe_sound_back();
  fe_saved_selection[s->back] = 0;
  fe_goto_screen(s->back, 0);
}

}  // namespace

static void menu_step() {
  sGuiScreen *s = fe_screen_rec(fe_screen);
  if (!s) return;
  if (s->two_player && fe_picked_1 && fe_picked_2) {
    // Both players have picked: the race starts half a second later; no input meanwhile.
    fe_pick_start_ms += game_frame_ms;
    if (fe_pick_start_ms >= 500) race_start_pending = 1;
    fe_saved_selection[fe_screen] = int8_t(fe_selection);
    return;
  }
  // Item states and the selection are brought up to date before each frame's input.
  fe_item_states(s);
  fe_selection = fe_fix_selection(s, fe_selection);
  // After settings are loaded, widgets are resynced once and the flag is cleared.
  if (controls_config.settings_loaded) {
    controls_config.settings_loaded = 0;
    refresh_device_modes();
    fe_sync_widgets(s);
    if (fe_slider_sound && fe_widget == -1) fe_stop_slider_sound();
  }
  // A calibration screen is left when its device is not allowed or its joystick is not ready.
  if (s->widget_count && s->widgets[0].calibration != 0) {
    const int d = s->widgets[0].setting & 1;
    if (!joystick_device_allowed[d] || !controls_config.joystick_ready[d]) fe_back();
  }
  // Kind-2 screens take their input through fe_screen_position_input instead of the menu events.
  if (s->kind == 2)
    fe_screen_position_input();
  else
    fe_navigate();
  // The screen is fetched again because input may have changed it.
  s = fe_screen_rec(fe_screen);
  if (!s) return;
  const uint32_t k = s->kind;
  const bool list_edited =
      fe_widget >= 0 && uint32_t(fe_widget) < s->widget_count && s->widgets[fe_widget].type == 9;
  // Notice 142 is shown on the paper, music, connection and modem screens, and while a list is
  // being edited.
  if (k == 7 || k == 8 || k == 9 || k == 11 || k == 17 || list_edited)
    fe_copy_text(fe_notice, sizeof fe_notice, gui_text(142));
  if (k == 10) {
    // The credits scroll by the elapsed ms each frame and go back once finished.
    fe_credits_y -= game_frame_ms;
    if (fe_credits_done) fe_back();
  }
  if (fe_state == FE_STATE_MENU) {
    s = fe_screen_rec(fe_screen);
    const uint32_t k2 = s ? s->kind : 0;
    // The session refresh runs on lobby screens, and whenever a lobby-launched game is in a
    // session.
    if (k2 == 14 || k2 == 15 || k2 == 21 || (net_lobby_launched && net_in_session)) fe_session_refresh(1);
    // A joiner on kind 21 moves to the join room once session word 2 reads 1.
    if (net_in_session && k2 == 21 && !net_is_host) {
      net_get_session_desc();
      if (net_session_word(2) == 1) {
        unpack_session_settings();
        fe_goto_screen(fe_join_room_screen, 0);
      }
    }
  }
  if (fe_screen >= 0 && fe_screen < 96) fe_saved_selection[fe_screen] = int8_t(fe_selection);
}

static void scroll_step() {
  // On arrival, the screen and selection are set and the picks reset. The next state then depends
  // on the screen. Kind 4 starts the podium, and kind 1 fades in from 0. The sessions screen
  // queues action 10 unless a modem connection has no phone number. Any other screen navigates
  // once.
  fe_scroll_step();
  if (!fe_scroll_arrived()) return;
  fe_screen = fe_target_screen;
  fe_selection = fe_target_selection;
  if (fe_screen >= 0 && fe_screen < 96) fe_saved_selection[fe_screen] = int8_t(fe_selection);
  fe_state = FE_STATE_MENU;
  fe_pick_1 = fe_pick_2 = 0;
  fe_picked_1 = fe_picked_2 = 0;
  fe_pick_start_ms = 0;
  const sGuiScreen *s = fe_screen_rec(fe_screen);
  const uint32_t k = s ? s->kind : 0;
  if (k == 4) {
    fe_engine_loop_start();
    fe_state = FE_STATE_PODIUM;
  } else if (k == 1) {
    fe_state = FE_STATE_FADE_IN;
    fe_fade = 0;
  } else if (fe_screen == fe_sessions_screen && fe_sessions_screen != 0) {
    if (!(net_is_modem(fe_connection) && !netpref_phone_number[0])) {
      fe_set_message(gui_text(144));
      fe_pending_action = 10;
      fe_message_frames = 3;
      fe_state = FE_STATE_MESSAGE_ACTION;
    }
  } else {
    fe_navigate();
    // If that navigation started another scroll, it steps at once.
    if (fe_state == FE_STATE_SCROLL) fe_scroll_step();
  }
}

static void run_pending_action() {
  // Cases 1, 2 and 22 leave fe_state as the called function sets it. An unlisted action leaves the
  // state in FE_STATE_MESSAGE_ACTION, so it runs again on each tick.
  switch (fe_pending_action) {
    case 0: fe_state = FE_STATE_MENU; break;
    case 1: fe_load_settings(); break;
    case 2: fe_confirm_save(); break;
    case 3:
      fe_state = FE_STATE_MENU;
      fe_back();
      break;
    case 4:
      // The quit item's message: the program ends (the menus would otherwise stay stuck).
      quit_flag = 1;
      fe_state = FE_STATE_MENU;
      break;
    case 5:
      fe_load_paper();
      fe_state = FE_STATE_MENU;
      break;
    case 6:
      fe_play_music_choice();
      // Music first; then two more ticks later action 0 returns to the menu.
      fe_message_frames = 2;
      fe_pending_action = 0;
      break;
    case 10: {
      net_session_count = 0;
      if (net_init_connection(fe_connection)) net_enum_sessions();
      // List widgets point at the first session, or -1 when none were found.
      const int v = net_session_count > 0 ? 0 : -1;
      if (sGuiScreen *s = fe_screen_rec(fe_screen)) {
        for (uint32_t i = 0; i < s->widget_count; i++)
          if (s->widgets[i].type == 9) s->widgets[i].value = v;
        fe_session_choice = v;
        fe_state = FE_STATE_MENU;
        fe_item_states(s);
      } else {
        fe_state = FE_STATE_MENU;
      }
      break;
    }
    case 22: fe_save_settings(); break;
    case 23:
      // After a language change: back on the main menu in the new language.
      fe_state = FE_STATE_MENU;
      fe_screen = 0;
      fe_selection = 0;
      fe_view_at(0);
      break;
    default: break;
  }
}

// Particles and event capture run every tick before the state step. Message states flush what was
// captured, so presses made during a message do nothing afterwards.
void fe_tick() {
  fe_particles_update();
  fe_capture_events();
  switch (fe_state) {
    case FE_STATE_MENU: menu_step(); break;
    case FE_STATE_SCROLL: scroll_step(); break;
    case FE_STATE_FADE_IN:
      // The fade advances by frame ms. With 20 ms frames, a full fade takes 13 ticks.
      fe_fade += game_frame_ms;
      if (fe_fade > 256) {
        fe_fade = 256;
        fe_state = FE_STATE_MENU;
      }
      break;
    case FE_STATE_FADE_OUT:
      fe_fade -= game_frame_ms;
      if (fe_fade <= 0) {
        fe_fade = 0;
        fe_bt_column = fe_bt_next_column;
        fe_bt_row = fe_bt_next_row;
        fe_state = FE_STATE_FADE_IN;
      }
      break;
    case FE_STATE_BIND_KEY: fe_bind_key_tick(); break;
    case FE_STATE_BIND_JOYSTICK: fe_bind_joystick_tick(); break;
    case FE_STATE_MESSAGE:
      fe_flush_events();
      fe_message_ms -= game_frame_ms;
      if (fe_message_ms <= 0) {
        fe_message_ms = 0;
        fe_state = FE_STATE_MENU;
        fe_message_line2[0] = 0;
      }
      break;
    case FE_STATE_MESSAGE_ACTION:
      fe_flush_events();
      // This counter counts ticks, not ms.
      fe_message_frames -= 1;
      if (fe_message_frames <= 0) {
        fe_message_line2[0] = 0;
        fe_message_frames = 0;
        run_pending_action();
      }
      break;
    case FE_STATE_MESSAGE_CHAIN:
      // A timed message is followed by message 144 for three ticks and then the pending action.
      fe_flush_events();
      fe_message_ms -= game_frame_ms;
      if (fe_message_ms <= 0) {
        fe_set_message(gui_text(144));
        fe_message_line2[0] = 0;
        fe_message_ms = 0;
        fe_message_frames = 3;
        fe_state = FE_STATE_MESSAGE_ACTION;
      }
      break;
    case FE_STATE_INITIALS: fe_initials_tick(); break;
    case FE_STATE_CONFIRM: fe_confirm_tick(); break;
    case FE_STATE_PODIUM: fe_podium_tick(); break;
    case FE_STATE_RESULTS: fe_results_tick(); break;
    case FE_STATE_END_CREDITS: fe_end_credits_tick(); break;
    case FE_STATE_AWARD_PAGE: fe_award_page_tick(); break;
    case FE_STATE_TEXT_ENTRY: {
      fe_text_entry();
      const sGuiScreen *s = fe_screen_rec(fe_screen);
      if (fe_state == FE_STATE_TEXT_ENTRY && s && (s->kind == 14 || s->kind == 15)) fe_session_refresh(0);
      break;
    }
    case FE_STATE_NET_START:
      if (resend_net_start_positions()) race_start_pending = 1;
      break;
    case FE_STATE_NET_RACE_RESULTS:
    case FE_STATE_NET_BATTLE_RESULTS:
      if (fe_next_page()) {
        if (net_lobby_launched)
          quit_flag = 1;
        else
          fe_state = FE_STATE_MENU;
      }
      break;
    case FE_STATE_QUIT_CONFIRM:
      // The quit box polls held controls directly: slot 17 picks choice 0, which quits, and slot
      // 18 picks choice 1, which stays.
      if (fe_control_down(17) || fe_axis_event(0, FE_EVENT_LEFT)) {
        if (fe_quit_choice == 1) {
          fe_quit_choice = 0;
          fe_sound_tick(0);
        }
      } else if (fe_control_down(18) || fe_axis_event(0, FE_EVENT_RIGHT)) {
        if (fe_quit_choice == 0) {
          fe_quit_choice = 1;
          fe_sound_tick(1);
        }
      }
      if (fe_next_page()) {
        if (fe_quit_choice == 0)
          quit_flag = 1;
        else
          fe_state = FE_STATE_MENU;
      }
      break;
    default: break;
  }
  // Control slot 7 opens the quit box from the menu or the network results, with choice 1 (stay)
  // preselected.
  if ((fe_state == FE_STATE_MENU || fe_state == FE_STATE_NET_RACE_RESULTS ||
       fe_state == FE_STATE_NET_BATTLE_RESULTS) &&
      fe_control_down(7)) {
    fe_state = FE_STATE_QUIT_CONFIRM;
    fe_quit_choice = 1;
  }
}
