// The main loop and its hooks: each pass measures the frame, renders what the previous pass
// left, runs the current game state through frame_hook and presents the frame. What the game
// is doing (movies, menus, a race) is decided only by which functions the hooks hold.
#pragma once
#include <cstdint>

using hook_fn = void (*)();
using movie_end_fn = void (*)(int escaped);

// ---- hooks (null means none) ----------------------------------------------------------------
extern hook_fn pre_frame_hook;       // before each frame: app_input_poll
extern hook_fn post_frame_hook;      // after each frame: app_frame_end (present, pump)
extern hook_fn frame_hook;           // the game state: race_frame, fe_tick, ...
extern hook_fn render_custom_hook;   // drawn in place of the 3-D scene
extern hook_fn render_overlay_hook;  // drawn after the scene: hud_draw, fe_overlay
extern movie_end_fn movie_end_hook;  // 0 ended or Enter, 1 Escape

// ---- flags and values -----------------------------------------------------------------------
extern int quit_flag;           // the loop runs while it is 0
extern int32_t game_frame_ms;   // the game's time step for this pass, 10..100 ms
extern int race_start_pending;  // load course_name at the end of this pass

// Runs until quit_flag is set, then closes the session, writes the preferences and returns.
void main_loop();
// One pass of the loop (the loop runs it while quit_flag is 0; the race harness runs it too).
void main_loop_pass();
// One tick of the frame clock and the input poll.
void frame_step();
// Calls post_frame_hook when it is set.
void frame_end();
// Leaves the menus for the course in course_name.
void restart_level();
