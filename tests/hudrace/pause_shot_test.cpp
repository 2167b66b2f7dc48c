// A picture for a person: with KV_PAUSE_SHOT naming a file and a real window (run under
// xvfb-run with SDL_VIDEODRIVER=x11), england is raced for a few seconds, paused, and the window
// with the pause menu over the race is written there (PPM).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "core/input.h"
#include "game/level.h"
#include "game/race.h"
#include "game/session.h"
#include "graphics/drv.h"
#include "graphics/gfx.h"
#include "tests/support/race_harness.h"
#include "tests/support/screen_read.h"

namespace {

TEST(PauseShot, ThePauseMenuOverTheRace) {
  const char *out = std::getenv("KV_PAUSE_SHOT");
  if (!out) GTEST_SKIP() << "a picture for a person: KV_PAUSE_SHOT names it";
  harness_start();
  harness_start_race("england", GAME_MODE_SINGLE_RACE, 0, 1);
  ASSERT_EQ(level_loaded, 1);
  harness_run_frames(250);
  harness_key(KEY_VK_ESCAPE, true);
  harness_run_frames(1);
  harness_key(KEY_VK_ESCAPE, false);
  harness_run_frames(3);
  ASSERT_EQ(race_paused, 1);
  screen_write_ppm(out);
}

}  // namespace
