// The application shell: the program's entry, start-up and tidy-up in their fixed orders, the
// one game window with its procedure and message pump, activation and minimising, and the two
// per-frame platform hooks that the main loop calls before and after each frame.
#pragma once
#include <cstdint>

#include "graphics/gfx.h"
#include "platform/plat_window.h"

// Exit status when the display offers no rendering features at all.
constexpr int APP_NO_RENDER_EXIT_STATUS = 4;

// ---- shell state ----------------------------------------------------------------------------
extern void *app_instance;                // stored by WinMain
extern int app_window;                    // 1 once the game window exists
extern sPlatRect app_window_rect;         // client area in screen coordinates (whole screen in full screen)
extern sScreenConfig app_screen_config;   // the configured screen (RES.DAT and the command line edit it)
extern sScreenConfig app_screen_request;  // the working copy handed to gfx_setup and gfx_config
extern int app_frontend_mode;             // 1 while the screen is in the 640 x 480 x 16 menu mode
extern int app_active;                    // 1 while the window is active and not minimised
extern unsigned app_suspend_count;        // nesting count of display suspensions
extern int app_minimised;                 // 1 while the window is minimised
extern int app_exiting;                   // set once the exit callback has tidied up
extern float view_fov_factor;             // field-of-view factor for the screen size

// Told the name of each start-up and tidy-up step before it runs (tests watch the order; null
// in the game).
extern void (*app_step_hook)(const char *step);

// The entry point; returns 0.
int WinMain(void *instance, void *previous, const char *command_line, int show);
void app_startup();
void app_tidyup();
// The shell's one exit callback: closes the session, tidies up; returns 0.
int app_exit_callback();
// Registers the class and opens the window "Kravolt".
void app_create_window();
intptr_t app_window_proc(uint32_t message, uintptr_t wparam, intptr_t lparam);
// Dispatches the queued window messages; returns when the queue is empty or on quitting.
void app_pump_messages();
// The pre-frame hook (held bindings, joysticks) and the post-frame hook (present, pump).
void app_input_poll();
void app_frame_end();
void app_set_active(int active);
int app_suspend(int suspend);
void app_suspend_display();
void app_resume_display();
void app_repaint();
void app_display_options();
// Switch to the 640 x 480 x 16 menu mode, and back to the configured mode.
void app_frontend_video_mode();
void app_game_video_mode();
// The CD track-finished callback: plays music_track again.
void app_cd_track_finished(intptr_t argument, int zero);
// The field-of-view factor for a screen size.
float app_fov_factor(int width, int height);
// The start-up text shown when no hardware 3-D device was found, by language (0..5).
const char *app_no_3d_text(int language);
