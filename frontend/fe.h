// The front end: the menus that run between races. leave_race enters it with enter_front_end;
// from then on fe_tick (frame_hook) turns input into control events and steps the state machine
// once per pass, and fe_render / fe_overlay draw what it left. It hands over to a race by setting
// race_start_pending (after game_mode, vehicle_class, course_name and the tank files) or ends the
// program through quit_flag. Screens come from the menu file (frontend/fe_gui.h).
#pragma once
#include <cstdint>

struct sGuiScreen;
struct sGuiButton;
struct sGuiWidget;
struct sSurface;

// ---- states (fe_state) -----------------------------------------------------------------------
enum : uint32_t {
  FE_STATE_MENU = 1,
  FE_STATE_SCROLL = 3,
  FE_STATE_FADE_IN = 4,
  FE_STATE_FADE_OUT = 5,
  FE_STATE_BIND_KEY = 6,
  FE_STATE_MESSAGE = 7,
  FE_STATE_MESSAGE_ACTION = 8,
  FE_STATE_INITIALS = 9,
  FE_STATE_CONFIRM = 10,
  FE_STATE_PODIUM = 11,
  FE_STATE_RESULTS = 12,
  FE_STATE_END_CREDITS = 13,
  FE_STATE_AWARD_PAGE = 14,
  FE_STATE_TEXT_ENTRY = 15,
  FE_STATE_MESSAGE_CHAIN = 16,
  FE_STATE_NET_START = 17,
  FE_STATE_NET_RACE_RESULTS = 18,
  FE_STATE_QUIT_CONFIRM = 19,
  FE_STATE_BIND_JOYSTICK = 20,
  FE_STATE_NET_BATTLE_RESULTS = 21,
};

// ---- control events ----------------------------------------------------------------------------
enum : uint32_t {
  FE_EVENT_LEFT = 17,
  FE_EVENT_RIGHT = 18,
  FE_EVENT_UP = 19,
  FE_EVENT_DOWN = 20,
  FE_EVENT_SELECT = 21,
  FE_EVENT_BACK = 22,
  FE_EVENT_SELECT2 = 23,
  FE_EVENT_RESET = 24,
};
constexpr int FE_EVENT_QUEUE_SIZE = 8;

struct sFeEvent {
  uint32_t code;
  uint32_t player;  // whose pick an event moves on a two-player pick screen
};
struct sFeEventQueue {
  sFeEvent entries[FE_EVENT_QUEUE_SIZE];
  int32_t count, write, read;
};

// ---- state machine -----------------------------------------------------------------------------
extern uint32_t fe_state;
extern uint32_t fe_pending_action;
extern int32_t fe_screen, fe_selection, fe_widget;
extern int32_t fe_pick_1, fe_pick_2;
extern uint32_t fe_picked_1, fe_picked_2;
extern int32_t fe_pick_start_ms;
extern int8_t fe_saved_selection[96];
extern int32_t fe_target_screen, fe_target_selection;
extern int32_t fe_view_x, fe_view_y;
extern char fe_message_line1[96], fe_message_line2[96];
extern int32_t fe_message_ms, fe_message_frames;
extern char fe_notice[64];
extern int32_t fe_fade, fe_bt_column, fe_bt_row, fe_bt_next_column, fe_bt_next_row;
extern int32_t fe_credits_y;
extern uint32_t fe_credits_done;
extern int32_t fe_course_screen;
extern uint32_t fe_quit_choice;
extern uint32_t fe_music_choice;
extern sSurface *fe_over_picture;
extern int32_t fe_over_width, fe_over_height;
extern int32_t fe_idle_ms, fe_language_idle_ms;
extern uint32_t fe_result_page;
extern int32_t fe_lobby_refresh_ms;
extern int32_t fe_connection, fe_modem_choice, fe_session_choice;
extern uint32_t fe_link_cancelled;
extern uint32_t fe_gold_credits;
extern uint32_t fe_show_track_caption;
extern int32_t fe_paper_style;

// Device 0 may be used from the menus, device 1 not.
extern const int joystick_device_allowed[2];

// The front end's entry: loads its data, installs its hooks and picks the first screen and state
// from what the last race or network game left. Called only by leave_race.
void enter_front_end();
// The frame hook: particles, control events, one state step, the quit check.
void fe_tick();
// The movie-end hooks of the medal movies and of a won championship's movie.
void fe_medal_movie_end(int code);
void fe_final_movie_end(int code);
// The view at a screen's grid cell, without a move.
void fe_view_at(int screen);
// The screen record of an index, or null outside the loaded table.
sGuiScreen *fe_screen_rec(int screen);

// ---- screen changes (fe_scroll.cpp) -------------------------------------------------------
void fe_goto_screen(int screen, int reset);
void fe_scroll_step();

// ---- initials and yes/no box (fe_initials.cpp) ------------------------------------------
extern uint32_t fe_initials_active[2];
extern int32_t fe_initials_pos[2];
extern int32_t fe_initials_cursor[2], fe_initials_speed[2];
extern const char fe_initials_alphabet[40];
extern int32_t fe_glow_x, fe_glow_y, fe_glow_ms, fe_glow_spark_ms;
extern uint32_t fe_confirm_choice, fe_confirm_action;
extern const char *fe_confirm_text;
extern uint32_t fe_bind_armed, fe_back_armed;
extern int32_t fe_confirm_delay_ms;
void fe_initials_tick();
void fe_initials_cursor_init();
int fe_alphabet_index(int c);
void fe_initials_glow();
void fe_confirm_tick();

// ---- messages, settings file, binding waits (fe_messages.cpp) -------------------------------
int fe_set_message(const char *text);
void fe_flush_events();
int fe_next_page();
void fe_load_settings();
void fe_save_settings();
// A save of the settings that failed outside the load/save screen: the error sound and the
// saving-failed message for 3000 ms over the current menu.
void fe_save_failed();
void fe_confirm_save();
void fe_bind_key_tick();
void fe_bind_joystick_tick();

// ---- resources and sounds (fe_resources.cpp) --------------------------------------------------
extern char fe_credits_text[2048];
extern char fe_end_credits_text[16384];
extern int32_t fe_slider_sound, fe_engine_loop;
void load_gui_sprites();
void load_credits();
void load_end_credits();
void load_fe_sounds();
void fe_load_paper();
void fe_clear_particles();
void fe_reset_events();
// The tick of moving onto item n, pitched by n: 22050 + 1000 n Hz, at most 65535.
void fe_sound_tick(int n);
uint16_t fe_tick_frequency(int n);
void fe_sound_go();
void fe_sound_back();
void fe_sound_error();
void fe_sound_accept();
void fe_sound_question();
void fe_sound_bind();
void fe_sound_pick();
void fe_engine_loop_start();
void fe_engine_loop_stop();
void fe_stop_slider_sound();
void fe_play_music_choice();

// ---- post-race flow (fe_postrace.cpp) -----------------------------------------------------------
extern int32_t fe_podium_ms, fe_podium_phase, fe_podium_base;
extern int32_t fe_marker_x, fe_marker_y, fe_marker_target_x, fe_marker_target_y;
void fe_podium_tick();
void fe_results_tick();
void fe_end_credits_tick();
void fe_award_page_tick();

// ---- particles (fe_particles.cpp) ---------------------------------------------------------------
struct sFeParticle {
  int32_t x, y;  // 1/256 pixel
  int16_t vx, vy;
  uint16_t red, green, blue;
  int16_t life;
};
constexpr int FE_PARTICLES = 256;
extern sFeParticle fe_particles[FE_PARTICLES];
void fe_particle_spawn(int x, int y, int count, int spread, int speed);
void fe_particles_update();
void fe_initials_burst(int player);
void fe_glow_sparkle();
void fe_award_sparkles();

// ---- control events and navigation (fe_input.cpp) -------------------------------------------
extern sFeEventQueue fe_event_queue;
extern uint32_t fe_control_held[8];
extern int32_t fe_screen_pos_repeat_ms[4];
struct sFeBtCell {
  uint32_t present, vehicle_class, position, arena;
};
extern const sFeBtCell fe_bt_cells[6][8];
// The held state of a player-1 menu control slot (17-24): its key, or its button while the
// joystick is in use.
int fe_control_down(int slot);
void fe_capture_events();
int fe_axis_event(int device, uint32_t code);
void fe_navigate();
void fe_screen_position_input();
void fe_move_up(int which);
void fe_move_down(int which);
void fe_move_left(int which);
void fe_move_right(int which);
void fe_bt_up();
void fe_bt_down();
void fe_bt_left();
void fe_bt_right();
void fe_paper_prev();
void fe_paper_next();
void fe_music_prev();
void fe_music_next();
void fe_language_changed(int changed);

// ---- activation (fe_activate.cpp) ---------------------------------------------------------------
void fe_activate_item(sGuiScreen *screen, int player);
void fe_do_action(uint32_t action);
void fe_back();

// ---- widgets (fe_widgets.cpp) -------------------------------------------------------------------
extern int32_t fe_slider_accum_ms;
extern char fe_chat_line[32];
void fe_sync_widgets(sGuiScreen *screen);
void fe_slider_edit(sGuiWidget *w);
void fe_slider_step_left(sGuiWidget *w, int dt);
void fe_slider_step_right(sGuiWidget *w, int dt);
void fe_slider_apply(sGuiWidget *w);
void fe_slider_position(sGuiWidget *w);
// The slider sound's pitch step 0-255 for the value's place in the range.
int fe_slider_pitch(const sGuiWidget *w);
void fe_slider_sound_start(int p);
void fe_slider_sound_pitch(int p);
void fe_toggle(sGuiWidget *w);
void fe_toggle_on(sGuiWidget *w);
void fe_toggle_off(sGuiWidget *w);
void fe_list_changed(sGuiWidget *w);
char *fe_text_source(uint32_t source);
int fe_text_capacity(uint32_t source);
int fe_list_count(uint32_t source);
const char *fe_list_item_text(uint32_t source, int i);

// ---- text entry (fe_textentry.cpp) --------------------------------------------------------------
extern int32_t fe_cursor_repeat_ms;
void fe_text_entry();
void fe_text_backspace(sGuiWidget *w);

// ---- conditions (fe_conditions.cpp) -------------------------------------------------------------
int fe_item_condition(uint32_t code, int a);
void fe_item_states(sGuiScreen *screen);
int fe_fix_selection(sGuiScreen *screen, int selection);
void fe_marker_init(sGuiScreen *screen, int first);
