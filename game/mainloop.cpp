#include "game/mainloop.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "core/cd.h"
#include "core/clock.h"
#include "core/movie.h"
#include "core/shell/app.h"
#include "core/sound.h"
#include "frontend/net/net.h"
#include "game/gsound.h"
#include "game/level.h"
#include "game/options.h"
#include "game/settings.h"
#include "graphics/gfx.h"
#include "graphics/render.h"

// ---- hooks and flags ----------------------------------------------------------------------
hook_fn pre_frame_hook;
hook_fn post_frame_hook;
hook_fn frame_hook;
hook_fn render_custom_hook;
hook_fn render_overlay_hook;
movie_end_fn movie_end_hook;
int quit_flag;
int32_t game_frame_ms = 10;
int race_start_pending;

void frame_step() {
  clock_tick();
  int32_t ms = clock_frame_ms;
  game_frame_ms = ms < 10 ? 10 : ms > 100 ? 100 : ms;
  if (pre_frame_hook) pre_frame_hook();
}

void frame_end() {
  if (post_frame_hook) post_frame_hook();
}

void restart_level() {
  render_overlay_hook = nullptr;
  race_start_pending = 0;
  render_custom_hook = nullptr;
  sound_stop_all();
  app_game_video_mode();
  if (!flat_shading_option) gfx_set_shading(2, 8);
  load_level(course_name);
}

void main_loop_pass() {
  if (!app_minimised) {
    frame_step();
    if (render_custom_hook)
      render_custom_frame();
    else
      render_frame();
    if (net_in_session) net_receive();
    if (frame_hook) frame_hook();
    if (net_in_session) net_update();
    gsound_step();
    cd_update();
  }
  frame_end();
  if (race_start_pending) restart_level();
  if (movie_done_code != 0) {
    int code = movie_done_code - 1;
    movie_done_code = 0;
    // Whoever starts a movie sets the hook first; a movie that ends without one is only
    // forgotten.
    if (movie_end_hook) movie_end_hook(code);
    // Absorb the time the hook took (it may load all the game data) in one tick, and
    // present before the next pass.
    frame_step();
    frame_end();
  }
}

void main_loop() {
  while (!quit_flag) main_loop_pass();
  if (net_in_session) net_close();
  if (netprefs_dirty) save_netprefs();
  // No screen is left to tell the player: a failed save goes to standard error. Before the game
  // data are loaded nothing is to be saved.
  if (settings_writable && save_settings() != 0)
    std::fprintf(stderr, "Kravolt: the settings could not be saved in %s: %s\n", SETTINGS_FILE_NAME,
                 std::strerror(errno));
}
