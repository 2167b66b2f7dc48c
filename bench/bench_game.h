// What the race, tanks and weapons benchmarks share: the game started once, headless, on a copy of
// the sample installation, with a fake clock and offline sound, drawing through the 3-D device or
// the null driver; a single bronze race on england; passes of the main loop 20 ms apart.
#pragma once
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "core/clock.h"
#include "core/cmdline.h"
#include "core/shell/app.h"
#include "game/level.h"
#include "game/mainloop.h"
#include "game/options.h"
#include "game/race.h"
#include "game/session.h"
#include "game/startup.h"
#include "graphics/null_driver.h"
#include "platform/plat_audio.h"
#include "platform/plat_time.h"
#include "tests/support/fake_clock.h"

namespace bench_game {

inline std::filesystem::path folder() {
  return std::filesystem::temp_directory_path() / ("kv_bench_game_" + std::to_string(getpid()));
}

// Starts the game once (the menus entered), drawing through the 3-D device, or with draw false
// through the null driver (the first call decides); false when that is impossible.
inline bool ready(bool draw = true) {
  static int state = 0;
  if (state) return state == 1;
  state = 2;
  setenv("SDL_VIDEODRIVER", "dummy", 0);
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  namespace fs = std::filesystem;
  std::error_code ec;
  const fs::path dir = folder();
  fs::remove_all(dir, ec);
  fs::copy(KV_SAMPLE_DIR, dir, fs::copy_options::recursive, ec);
  if (ec || chdir(dir.c_str()) != 0) return false;
  std::atexit([] {
    std::error_code e;
    std::filesystem::remove_all(folder(), e);
  });
  fake_clock_install();
  plat_audio_set_offline(1);
  cmdline_word_hook = level_name_option;
  cmdline_option_hook = game_option;
  app_read_res_dat();
  app_startup();
  if (!draw) null_install();
  load_all(0);
  seed_random_fixed(1);
  state = 1;
  return true;
}

// A single bronze race on england with the first tank.
inline void start_england() {
  game_mode = GAME_MODE_SINGLE_RACE;
  vehicle_class = 0;
  tank_number_p1 = 1;
  std::snprintf(tank_file_p1, sizeof tank_file_p1, "tank1.dat");
  load_level("england");
}

// One pass of the main loop, 20 ms of game time after the last.
inline void pass() {
  fake_clock_now += 20;
  main_loop_pass();
}

// A race started as the menus start it, with fixed seeds: the pass that loads it has run.
inline void start_race(const char *course, int mode) {
  if (level_loaded) leave_race();
  // Every race starts from the same clock and the same seeds, so runs repeat the same frames.
  clock_init();
  fake_clock_now = 100000;
  game_random_seed = 0;
  seed_random_fixed(1);
  seed_random_pin(1, 1);
  game_mode = mode;
  vehicle_class = 0;
  tank_number_p1 = 1;
  std::snprintf(tank_file_p1, sizeof tank_file_p1, "tank1.dat");
  std::snprintf(course_name, sizeof course_name, "%s", course);
  race_start_pending = 1;
  pass();
}

}  // namespace bench_game
