// After a race: the result pages, the championship grid's marker moving to the next round, the
// medal movie with the award page or the end credits, and the hooks that bring the menus back
// after a movie.
#include "core/cd.h"
#include "core/feedback.h"
#include "core/movie.h"
#include "frontend/fe.h"
#include "frontend/fe_draw.h"
#include "frontend/fe_game.h"
#include "frontend/fe_gui.h"
#include "game/level.h"
#include "game/mainloop.h"
#include "game/session.h"
#include "game/settings.h"

// These hold the elapsed ms of the current podium phase, the phase number, and the x the phase
// measures from.
int32_t fe_podium_ms, fe_podium_phase, fe_podium_base;
int32_t fe_marker_x, fe_marker_y, fe_marker_target_x, fe_marker_target_y;

static void back_to_main_menu() {
  fe_screen = 0;
  fe_selection = 0;
  fe_view_at(0);
}

void fe_podium_tick() {
  fe_podium_ms += game_frame_ms;
  const int32_t t = fe_podium_ms;
  switch (fe_podium_phase) {
    case 0:
      // Ease-in: after 300 ms the marker has moved 32 px, at a speed of 64/300 px per ms.
      fe_marker_x = fe_podium_base + 32 * t * t / 90000;
      if (t >= 300) {
        fe_podium_base = fe_marker_x;
        fe_podium_ms = t - 300;
        fe_podium_phase = 1;
      }
      break;
    case 1:
      // This steady speed matches where phase 0 ended, so the motion has no jump.
      fe_marker_x = fe_podium_base + 64 * t / 300;
      // While the marker is on the wrong row, it runs off at x 320 and reappears at -352 on the
      // target row.
      if (fe_marker_y != fe_marker_target_y) {
        if (fe_marker_x >= 320) {
          fe_marker_y = fe_marker_target_y;
          fe_marker_x = fe_podium_base = -352;
          fe_podium_ms = 0;
        }
      } else if (fe_marker_x >= fe_marker_target_x - 32) {
        fe_podium_ms = 0;
        fe_podium_phase = 2;
      }
      break;
    default:
      // Mirror of phase 0: at t = 0 the marker is 32 px left of the target, and at t = 300 it is
      // on it.
      fe_marker_x = fe_marker_target_x - 32 * (300 - t) * (300 - t) / 90000;
      if (t >= 300) {
        fe_marker_x = fe_marker_target_x;
        fe_state = FE_STATE_MENU;
        // This raises the selection from the championship_race_count - 1 set in fe_results_tick,
        // and stops the engine loop started there.
        fe_selection = championship_race_count;
        fe_engine_loop_stop();
      }
      break;
  }
}

static void install_hooks() {
  // These restore the hooks a movie runs without; fe_results_tick clears frame_hook before playing
  // one.
  frame_hook = fe_tick;
  render_custom_hook = fe_render;
  render_overlay_hook = fe_overlay;
}

void fe_results_tick() {
  if (fe_result_page == 5) fe_award_sparkles();
  // Pages advance only on a select event.
  if (!fe_next_page()) return;
  fe_result_page += 1;
  // Results outside a championship go straight back to the course screen at the first page turn.
  if (race_results.mode != GAME_MODE_CHAMPIONSHIP) {
    fe_state = FE_STATE_MENU;
    fe_screen = fe_course_screen;
    fe_view_at(fe_screen);
    return;
  }
  // Page 4 is skipped when there is no award.
  if (fe_result_page == 4 && race_results.award == 0) fe_result_page = 5;
  if (fe_result_page == 5) {
    if (race_results.champion) {
      static const char *const movies[3] = {"BRONZE", "SILVER", "GOLD"};
      // A class outside 0..2 falls back to the first movie.
      const int c =
          race_results.vehicle_class >= 0 && race_results.vehicle_class <= 2 ? race_results.vehicle_class : 0;
      fe_result_page = 0;
      movie_end_hook = fe_final_movie_end;
      frame_hook = nullptr;
      // If the movie cannot play, its end hook runs at once, so the menus still return.
      if (!movie_play(movies[c])) fe_final_movie_end(0);
    } else if (race_results.qualified) {
      fe_state = FE_STATE_PODIUM;
      fe_screen = fe_course_screen;
      fe_view_at(fe_screen);
      fe_engine_loop_start();
      fe_marker_init(fe_screen_rec(fe_screen), 0);
      fe_selection = championship_race_count - 1;
    }
  } else if (fe_result_page >= 6) {
    fe_clear_particles();
    fe_state = FE_STATE_MENU;
    // The save result is kept so fe_save_failed runs last, and its message state is not
    // overwritten by the menu state.
    const bool failed = settings_dirty && save_settings() != 0;
    back_to_main_menu();
    if (failed) fe_save_failed();
  }
}

void fe_end_credits_tick() {
  fe_credits_y -= game_frame_ms;
  if (fe_next_page() || fe_credits_done) {
    bool failed = false;
    // While fe_gold_credits is set, the credits' exit saves nothing.
    if (settings_dirty && !fe_gold_credits) {
      fe_screen = 0;
      failed = save_settings() != 0;
      fe_selection = 0;
      fe_view_at(0);
    }
    fe_state = FE_STATE_MENU;
    if (failed) fe_save_failed();
  }
}

void fe_award_page_tick() {
  fe_award_sparkles();
  if (!fe_next_page()) return;
  bool failed = false;
  if (settings_dirty) {
    fe_screen = 0;
    failed = save_settings() != 0;
    fe_selection = 0;
    fe_view_at(0);
  }
  fe_state = FE_STATE_MENU;
  fe_clear_particles();
  if (failed) fe_save_failed();
}

void fe_medal_movie_end(int) {
  fe_state = FE_STATE_MENU;
  if (fe_gold_credits) {
    // The credits start at y 4096 and move up by game_frame_ms each tick.
    fe_credits_y = 4096;
    fe_credits_done = 0;
    fe_state = FE_STATE_END_CREDITS;
    load_end_credits();
  }
  install_hooks();
  if (fe_gold_credits && music_more_than_five) fe_music_choice = uint32_t(cd_last_track);
  fe_play_music_choice();
}

void fe_final_movie_end(int) {
  back_to_main_menu();
  install_hooks();
  if (race_results.gold_champion) {
    fe_credits_y = 4096;
    fe_credits_done = 0;
    fe_state = FE_STATE_END_CREDITS;
    // Clearing fe_gold_credits makes the credits' exit save dirty settings.
    fe_gold_credits = 0;
  } else {
    fe_state = FE_STATE_AWARD_PAGE;
  }
  if (race_results.gold_champion && music_more_than_five) {
    cd_play_track(cd_last_track);
    music_track = cd_last_track;
  } else {
    cd_play_track(2);
    music_track = 2;
  }
}
