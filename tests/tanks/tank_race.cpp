// The tank tests' race.
#include "tests/tanks/tank_race.h"

#include "game/mainloop.h"
#include "game/options.h"
#include "game/session.h"
#include "graphics/render.h"
#include "tanks/tank.h"
#include "tests/support/race_harness.h"
#include "tests/support/rec_screen.h"

void tank_race_start() {
  sHarnessConfig config;
  config.seed = 7;
  config.draw = false;
  harness_start(config);
  harness_start_race("england", GAME_MODE_SINGLE_RACE, 0, 1);
  // An empty custom hook and no overlay hook, so neither hook adds anything to the three start
  // frames that follow.
  render_custom_hook = [] {};
  render_overlay_hook = nullptr;
  harness_run_frames(3);
  // Set only after the start frames, so every later frame runs at 20 ms, matching DT.
  game_frame_ms = 20;
}

void tank_race_start_recorded() {
  sHarnessConfig config;
  config.seed = 7;
  config.draw = false;
  harness_start(config);
  // Installed before the race starts, so the race's loading and frames all go through the
  // recording driver.
  rec_screen_driver();
  harness_start_race("england", GAME_MODE_SINGLE_RACE, 0, 1);
  harness_run_frames(5);
}

uint32_t tank_race_ai_tank() {
  // Zero entries are skipped as empty slots; the first nonzero id is returned.
  for (uint32_t a : ai_tanks)
    if (a) return a;
  return 0;
}
