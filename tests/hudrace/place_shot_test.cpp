// Pictures for a person: with KV_PLACE_SHOTS naming a folder and a real window (run under
// xvfb-run with SDL_VIDEODRIVER=x11), england is raced for a few seconds in French and in Spanish
// and the window is written with the race's place, and again once the race is over with the
// "YOU CAME" line (PPM, place-<language>-race.ppm and place-<language>-over.ppm).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "game/hud_text.h"
#include "game/level.h"
#include "game/race.h"
#include "game/session.h"
#include "game/startup.h"
#include "tanks/tank.h"
#include "tests/support/race_harness.h"
#include "tests/support/screen_read.h"

namespace {

TEST(PlaceShot, ThePlaceWhileRacingAndOnceOver) {
  const char *dir = std::getenv("KV_PLACE_SHOTS");
  if (!dir) GTEST_SKIP() << "pictures for a person: KV_PLACE_SHOTS names their folder";
  harness_start();
  const struct {
    int language;
    const char *name;
  } languages[] = {{2, "fre"}, {4, "spa"}};
  for (const auto &l : languages) {
    language = l.language;
    load_hud_texts();
    harness_start_race("england", GAME_MODE_SINGLE_RACE, 0, 1);
    ASSERT_EQ(level_loaded, 1);
    harness_autopilot(true);
    harness_run_frames(400);
    screen_write_ppm(std::string(dir) + "/place-" + l.name + "-race.ppm");
    // The race over with the player first: the place and the line under it.
    sTank *t = tank_data(player_tanks[0]);
    ASSERT_NE(t, nullptr);
    t->takeover = 1;
    t->final_place = 1;
    race_running = 0;
    harness_run_frames(2);
    screen_write_ppm(std::string(dir) + "/place-" + l.name + "-over.ppm");
    harness_autopilot(false);
  }
}

}  // namespace
