// Entry, start-up and tidy-up of the game program.
#include <cstdio>

#include "core/base/fatal.h"
#include "core/base/ff.h"
#include "core/base/pool.h"
#include "core/cd.h"
#include "core/clock.h"
#include "core/cmdline.h"
#include "core/feedback.h"
#include "core/input.h"
#include "core/movie.h"
#include "core/objects.h"
#include "core/shell/app.h"
#include "core/sound.h"
#include "core/sym.h"
#include "core/view.h"
#include "core/world.h"
#include "frontend/net/net.h"
#include "game/level.h"
#include "game/mainloop.h"
#include "game/options.h"
#include "game/startup.h"
#include "graphics/draw2d.h"
#include "graphics/drv.h"
#include "graphics/gfx.h"
#include "graphics/render.h"
#include "graphics/surface.h"

// ---- shell state ----------------------------------------------------------------------------
void *app_instance;
// Starts at 640 x 480 x 16; WinMain lets RES.DAT and then the command line edit it before
// app_startup copies it into the working request.
sScreenConfig app_screen_config = {5, 640, 480, 16, 0x0E, 0, 0, 0, {}};
// gfx_setup reports back through this copy: app_startup reads its flags afterwards to learn
// whether hardware 3-D was found.
sScreenConfig app_screen_request;
// Set by app_startup because start-up opens the 640 x 480 x 16 mode; the two mode switches test it
// so a repeated call does nothing.
int app_frontend_mode;
float view_fov_factor;

// The texts shown when no hardware 3-D device was found (Latin-1), by language; 0 and 1 English.
static const char no_3d_texts[6][256] = {
    "No 3D accelerator card detected. Check that you have the latest drivers and DirectX 6.1 installed",
    "No 3D accelerator card detected. Check that you have the latest drivers and DirectX 6.1 installed",
    "Aucune carte acc\xe9l\xe9ratrice 3D a \xe9t\xe9 d\xe9tect\xe9"
    "e.  V\xe9rifiez que vous avez install\xe9 "
    "les derniers gestionnaires et DirectX 6.1",
    "Keine 3D-Beschleunigerkarte gefunden. \xdc"
    "berpr\xfc"
    "fe bitte, ob die neuesten Treiber und "
    "DirectX 6.1 installiert sind",
    "No se ha detectado ninguna tarjeta aceleradora 3D. Aseg\xfa"
    "rate que tienes instalados los \xfaltimos "
    "controladores y DirectX 6.1",
    "Nessuna scheda acceleratrice 3D rilevata. Assicurati di aver installato gli ultimi driver e DirectX 6.1",
};

// A language outside 0..5 falls back to entry 0, so language 9 gets the English text.
const char *app_no_3d_text(int lang) { return no_3d_texts[lang >= 0 && lang <= 5 ? lang : 0]; }

// Four sizes are tabulated; any other gives width / 320, so 1280 wide gives 4.0 and 640 x 480
// gives 2.0, while 640 x 400 gets 1.6666666 from its own case.
float app_fov_factor(int width, int height) {
  if (width == 800) return 2.4f;
  if (width == 640 && height == 400) return 1.6666666f;
  if (width == 320 && height == 200) return 0.8333333f;
  if (width == 1024) return 3.4f;
  return static_cast<float>(width) * 0.003125f;
}

// The projection for the screen that was set up.
static void set_projection() {
  // Reads the current screen size, so it must run after the mode is set; 800 x 600 gives centre
  // (400, 300) and scale 2.4.
  view_fov_factor = app_fov_factor(gfx_screen_width, gfx_screen_height);
  fix_set_view_centre(gfx_screen_width / 2, gfx_screen_height / 2);
  fix_set_view_scale(view_fov_factor);
}

// Runs one start-up or tidy-up step, telling app_step_hook its name first.
#define APP_STEP(call)                       \
  do {                                       \
    if (app_step_hook) app_step_hook(#call); \
    call;                                    \
  } while (0)

// Null in the game, so APP_STEP then only runs its call.
void (*app_step_hook)(const char *step);

// The steps run in this fixed order; objects_init comes after sym_startup because the message ids
// it creates are symbols.
void app_startup() {
  APP_STEP(pool_init());
  APP_STEP(input_preinit());
  APP_STEP(ff_init());
  APP_STEP(sym_startup());
  APP_STEP(objects_init());
  APP_STEP(no_op());

  APP_STEP(app_create_window());

  APP_STEP(clock_init());
  APP_STEP(input_init());
  APP_STEP(input_vars_init());
  APP_STEP(input_keyboard_on());
  APP_STEP(input_joystick_init());
  APP_STEP(input_vars_init());

  APP_STEP(gfx_build_driver_list());

  // Start-up always opens the 640 x 480 x 16 menu mode, keeping the configured screen's other
  // fields.
  app_screen_request = app_screen_config;
  app_screen_request.width = 640;
  app_screen_request.height = 480;
  app_screen_request.bpp = 16;
  APP_STEP(gfx_setup(&app_screen_request));

  // Language is forced to 1 and its file read before the text is fetched, so this message is
  // always the English one from entry 1.
  if (!(app_screen_request.flags & GFX_CFG_HARDWARE)) {
    language = 1;
    read_language_file();
    fatal_error("%s", app_no_3d_text(language));
  }

  app_frontend_mode = 1;
  APP_STEP(app_display_options());

  // Checked after app_display_options has edited the flags; with none left the process exits with
  // status 4.
  if (gfx_render_flags == 0) {
    // Nothing could be drawn: say so instead of vanishing.
    std::fprintf(stderr, "Kravolt: the display offers no rendering features; the game cannot run.\n");
    plat_exit(APP_NO_RENDER_EXIT_STATUS);
  }

  // Each pass clears to black and presents, so two successive frames start black.
  for (int i = 0; i < 2; i++) {
    APP_STEP(drv_clear(&gfx_black));
    APP_STEP(gfx_end_frame());
  }

  // A small texture made once so the driver's texture path has run before the first real one.
  if (sSurface *s = gfx_surface_create(4, 4, 4, 0, 0, 256, nullptr, nullptr)) APP_STEP(drv_texture_create(s));

  APP_STEP(objects_init_world());

  // Installed only after the world objects exist; before each frame the main loop polls held input
  // and joysticks, after it presents and pumps window messages.
  pre_frame_hook = app_input_poll;
  post_frame_hook = app_frame_end;

  APP_STEP(reset_draw_lists());
  APP_STEP(draw2d_set_segment_size(8, 8, 1));

  APP_STEP(set_projection());

  APP_STEP(add_exit_callback(app_exit_callback));

  APP_STEP(cd_open());
  APP_STEP(cd_set_finished_callback(app_cd_track_finished, 0));

  APP_STEP(movie_sound_init());
  APP_STEP(sound_init());
  APP_STEP(sound_apply_volumes());
  APP_STEP(feedback_init());
}

// Network and media go first, then sound, graphics, input and the symbols, with the platform video
// last.
void app_tidyup() {
  APP_STEP(net_release());
  APP_STEP(movie_sound_release());
  APP_STEP(cd_stop(1));
  APP_STEP(cd_close());
  APP_STEP(sound_shutdown());
  APP_STEP(gfx_tidyup());
  APP_STEP(ff_shutdown());
  APP_STEP(input_vars_reset());
  APP_STEP(input_shutdown());
  APP_STEP(input_joystick_shutdown());
  APP_STEP(input_keyboard_off());
  APP_STEP(sym_free_all());
  APP_STEP(no_op());
  APP_STEP(no_op());
  APP_STEP(feedback_shutdown());
  APP_STEP(plat_video_shutdown());
}

// The session is closed only when one is open; app_exiting is set after tidy-up, so it means
// tidy-up has finished.
int app_exit_callback() {
  if (net_in_session) net_close();
  app_tidyup();
  app_exiting = 1;
  return 0;
}

// Bit 0x1000 is always cleared; 0x10 only with the no-perspective option. When additive rendering
// is available it is switched on and the sky variant option reset to 0.
void app_display_options() {
  if (flat_shading_option) gfx_set_shading(1, 4);
  if (no_perspective_option) gfx_set_render_flags(gfx_render_flags & ~0x10u);
  gfx_set_render_flags(gfx_render_flags & ~0x1000u);
  if (gfx_render_mask & RF_ADDITIVE) {
    gfx_set_render_flags(gfx_render_flags | RF_ADDITIVE);
    sky_variant_option = 0;
  }
}

// The request is rebuilt from the configured screen on each switch, so edits from an earlier
// switch do not carry over.
void app_frontend_video_mode() {
  if (app_frontend_mode) return;
  app_screen_request = app_screen_config;
  app_screen_request.width = 640;
  app_screen_request.height = 480;
  app_screen_request.bpp = 16;
  gfx_config(&app_screen_request);
  app_frontend_mode = 1;
  app_display_options();
}

void app_game_video_mode() {
  if (!app_frontend_mode) return;
  // A configured 640 x 480 screen keeps the menu mode: app_frontend_mode stays 1 and the
  // projection is not recomputed.
  if (app_screen_config.width == 640 && app_screen_config.height == 480) return;
  gfx_config(&app_screen_config);
  app_frontend_mode = 0;
  app_display_options();
  set_projection();
}

// Replays music_track whenever a track ends, so the music loops.
void app_cd_track_finished(intptr_t, int) { cd_play_track(music_track); }

void app_input_poll() {
  no_op();
  input_run_held();
  input_joystick_poll();
}

void app_frame_end() {
  gfx_end_frame();
  app_pump_messages();
}

// The command-line hooks are set before parsing, and RES.DAT is read first so command-line options
// override it.
int WinMain(void *instance, void *, const char *command_line, int) {
  app_instance = instance;
  plat_install_signal_handlers();
  cmdline_word_hook = level_name_option;
  cmdline_option_hook = game_option;
  app_read_res_dat();
  cmdline_parse(command_line);
  app_startup();
  for (int i = 0; i < 200; i++) gfx_end_frame();
  play_publisher_movie();
  app_pump_messages();
  app_repaint();
  app_tidyup();
  return 0;
}
