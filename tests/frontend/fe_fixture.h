// Shared set-up of the front end's tests: the fatal path throws, the recording driver is
// installed on a 640 x 480 viewport, the packed-file layer's current directory is the sample
// installation, and enter_front_end has run on the English menus with no race behind it.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "core/base/ff.h"
#include "core/base/pool.h"
#include "core/controls.h"
#include "core/fix.h"
#include "core/input.h"
#include "core/shell/app.h"
#include "core/view.h"
#include "frontend/fe.h"
#include "frontend/fe_draw.h"
#include "frontend/fe_game.h"
#include "frontend/fe_gui.h"
#include "game/mainloop.h"
#include "game/options.h"
#include "game/session.h"
#include "game/startup.h"
#include "graphics/gfx.h"
#include "graphics/null_driver.h"
#include "graphics/render.h"
#include "graphics/texture.h"
#include "tests/support/fatal_trap.h"
#include "tests/support/file_roots.h"
#include "tests/support/memdrv.h"
#include "tests/support/rec_screen.h"
#include "tests/support/recdrv.h"
#include "tools/sample/sample.h"

class FeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fatal_trap_install();
    pool_init();
    ff_init();
    ff_cwd_dir = ff_add_base_dir(KV_SAMPLE_DIR, nullptr);
    file_roots_forget();
    ff_data_root = ff_open_root("data", ff_cwd_dir);
    gfx_poly_mode = 0;
    rec_screen_install();
    app_frontend_mode = 1;
    input_init();
    controls_init();
    for (int r = 0; r < KEY_ROWS; r++) key_state_table[r] = 0;
    key_state_table[KEY_ROW_ALWAYS] = 1;
    input_flush_chars();
    language = 1;
    game_frame_ms = 20;
    reset_race_state();
    enter_front_end();
    recdrv_clear();
  }
  void TearDown() override {
    frame_hook = nullptr;
    render_custom_hook = render_overlay_hook = nullptr;
    movie_end_hook = nullptr;
    for (int kind : {TEX_INGAME, TEX_COMMON, TEX_LEVEL}) free_textures(kind);
    while (texture_cache && texture_cache->next != texture_cache)
      texture_cache_free(reinterpret_cast<sTexture *>(texture_cache->next->data));
    gfx_surface_destroy_all();
    gfx_screen_surface = &gfx_screen_record;
    level_root = nullptr;
    null_install();
    input_shutdown();
    file_roots_shutdown();
    fatal_trap_remove();
  }
  // No race, no progress, no championship; quit and start flags down.
  static void reset_race_state() {
    race_results = {};
    progress = {};
    for (int r = 0; r < 6; r++) best_time_marks_race[r] = best_time_marks_lap[r] = 0;
    championship_race_count = 0;
    player_points = player_champ_rank = 0;
    std::memset(car_points, 0, sizeof car_points);
    std::memset(car_ranks, 0, sizeof car_ranks);
    win_streak = 0;
    settings_dirty = 0;
    choose_course_requested = 0;
    game_mode = GAME_MODE_SINGLE_RACE;
    vehicle_class = 0;
    quit_flag = 0;
    race_start_pending = 0;
    demo_mode = 0;
    demo_course_counter = 0;
    std::strcpy(player_initials[0], "---");
    std::strcpy(player_initials[1], "---");
    fe_state = FE_STATE_MENU;
    fe_screen = 0;
    fe_selection = 0;
    fe_widget = -1;
    std::memset(fe_saved_selection, 0, sizeof fe_saved_selection);
  }
  // Points the settings file's folder (where load_settings reads and save_settings writes) at a
  // folder of this process's own, empty of tanksave.dat, so that no test reads or writes the
  // shared sample installation or another process's file. Returns the folder (with its slash).
  static std::string use_own_settings_folder() {
    namespace fs = std::filesystem;
    const fs::path dir = fs::path(KV_BINARY_DIR) / "test-runs" / "frontend" / std::to_string(::getpid());
    fs::create_directories(dir);
    fs::remove(dir / "tanksave.dat");
    ff_cwd_dir = ff_add_base_dir(dir.c_str(), nullptr);
    ff_cwd_root = ff_open_root("", ff_cwd_dir);
    return ff_cwd_dir ? ff_cwd_dir->path : "";
  }
  // Presses (1) or releases (0) a key-state row.
  static void key(int row, int down) { key_state_table[row] = uint8_t(down); }
  // One front-end pass: render then tick, as the main loop does.
  static void pass(int ms = 20) {
    game_frame_ms = ms;
    fe_render();
    fe_tick();
  }
  // A press and release of a key over two ticks.
  static void tap(int row) {
    key(row, 1);
    fe_tick();
    key(row, 0);
    fe_tick();
  }
  // The screen index of the first screen of a kind after load.
  static int screen_of_kind(uint32_t kind, int nth = 0) {
    for (int i = 0; i < gui_screen_count; i++)
      if (gui_screens[i].kind == kind && nth-- == 0) return i;
    return -1;
  }
};

// A small menu file for table tests: `screens` screens of kind 0 in a row of grid cells, 100
// texts ("T1" ...), fixed base 10.
inline sample_gui small_gui(int screens = 2) {
  sample_gui g;
  g.fixed_text_base = 10;
  for (int i = 1; i <= 100; i++) g.texts.push_back(sample_gui_text({"T" + std::to_string(i)}));
  for (int i = 0; i < screens; i++) {
    sample_gui_screen s;
    s.col = i;
    s.first_button = uint32_t(g.buttons.size());
    s.first_widget = uint32_t(g.widgets.size());
    g.screens.push_back(s);
  }
  return g;
}
// Adds an item to screen s (the last screen only, so that items stay contiguous).
inline sample_gui_button &add_item(sample_gui &g, int x, int y) {
  g.buttons.push_back({});
  g.buttons.back().x = x, g.buttons.back().y = y;
  g.screens.back().button_count++;
  return g.buttons.back();
}
inline sample_gui_widget &add_widget(sample_gui &g, uint32_t type) {
  g.widgets.push_back({});
  g.widgets.back().type = type;
  g.screens.back().widget_count++;
  return g.widgets.back();
}
// Loads a menu file image without its icons.
inline void load_gui(const sample_gui &g) {
  const sample_bytes b = sample_gui_bytes(g);
  gui_load_image("test.gui", b.data(), b.size(), 0);
}

// The key bound to a controls slot (the menus read the player's own keys).
inline int row_of(int slot) { return controls_keys[slot]; }

// The quads fn queues, on an empty queue.
template <typename F>
std::vector<sFeQuad> drawn(F fn) {
  fe_reset_quads();
  fn();
  return std::vector<sFeQuad>(fe_quad_pool, fe_quad_pool + fe_quad_count);
}
