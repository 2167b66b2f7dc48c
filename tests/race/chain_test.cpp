// The start-up movie chain with a stand-in movie player, the order of load_all, the loading bar,
// GenObst's lap keys, a missing world file and the battle arena in a split-screen battle.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "core/base/ff.h"
#include "core/clock.h"
#include "core/controls.h"
#include "core/movie.h"
#include "core/objects.h"
#include "core/param.h"
#include "core/world.h"
#include "game/classes.h"
#include "game/gsound.h"
#include "game/hud_text.h"
#include "game/kvworld.h"
#include "game/level.h"
#include "game/mainloop.h"
#include "game/race.h"
#include "game/session.h"
#include "game/settings.h"
#include "game/startup.h"
#include "game/waypoint.h"
#include "graphics/render.h"
#include "tests/support/fatal_trap.h"
#include "tests/support/race_harness.h"

namespace {

std::vector<std::string> played, steps;
std::map<std::string, int> end_codes;  // movie_done_code each movie ends with; 0: cannot open

int fake_player(const char *name) {
  played.push_back(name);
  const int code = end_codes[name];
  if (!code) return 0;
  movie_done_code = code;
  return 1;
}

// Skips every step of load_all; its last step ends the main loop.
int record_step(const char *step) {
  steps.push_back(step);
  if (std::string(step) == "leave_race()") quit_flag = 1;
  return 0;
}

struct ChainCase {
  const char *what;
  std::map<std::string, int> codes;
  std::vector<std::string> played;
};

TEST(StartupChain, EnterSkipsOneMovieAndEscapeTheRest) {
  harness_start();
  const ChainCase cases[] = {
      {"each movie to its end", {{"MERIDAN", 1}, {"FENWY", 1}, {"INTRO", 1}}, {"MERIDAN", "FENWY", "INTRO"}},
      {"Escape in the first", {{"MERIDAN", 2}, {"FENWY", 1}, {"INTRO", 1}}, {"MERIDAN"}},
      {"Enter, then Escape", {{"MERIDAN", 1}, {"FENWY", 2}, {"INTRO", 1}}, {"MERIDAN", "FENWY"}},
      {"no movie can be opened", {}, {"MERIDAN", "FENWY", "INTRO"}},
  };
  startup_movie_player = fake_player;
  startup_step_hook = record_step;
  for (const ChainCase &c : cases) {
    SCOPED_TRACE(c.what);
    played.clear();
    steps.clear();
    end_codes = c.codes;
    quit_flag = 0;
    play_publisher_movie();
    EXPECT_EQ(played, c.played);
    // The chain ends in load_all, once.
    EXPECT_EQ(std::count(steps.begin(), steps.end(), "leave_race()"), 1);
  }
  startup_movie_player = movie_play;
  startup_step_hook = nullptr;
  quit_flag = 0;
}

// load_all's order, seen in what it leaves: the settings file over the defaults of the data and
// the bindings, the sounds of the stored sound set, the stored language unless LANG.DAT names one
// (English when neither does), and that language's HUD texts.
TEST(StartupChain, LoadAllTakesTheSettingsOverTheDefaultsAndTheLanguageLast) {
  harness_start();
  controls_init();
  const int32_t default_key = controls_keys[5];
  controls_keys[5] = 0x42;
  progress.race[0][0][0].time = 12345;
  option_words[3] = 1;
  language = 2;
  ASSERT_EQ(save_settings(), 0);
  const std::string settings = harness_dir() + "/tanksave.dat", lang_dat = harness_dir() + "/LANG.DAT";
  const std::filesystem::path kept = harness_dir() + "/tanksave.kept";
  std::filesystem::copy_file(settings, kept, std::filesystem::copy_options::overwrite_existing);
  struct Case {
    const char *what;
    bool settings;
    const char *lang_dat;  // null: no LANG.DAT
    int language;
    const char *lap;
  };
  const Case cases[] = {
      {"the stored language", true, nullptr, 2, "TOUR"},
      {"LANG.DAT wins", true, "german", 3, "RUNDE"},
      {"neither: English", false, nullptr, 1, "LAP"},
  };
  // The classes stay registered from the start of the test program.
  startup_step_hook = [](const char *step) { return std::string(step) == "register_game_classes()" ? 0 : 1; };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove(settings);
    if (c.settings) std::filesystem::copy_file(kept, settings);
    std::filesystem::remove(lang_dat);
    if (c.lang_dat) std::ofstream(lang_dat) << c.lang_dat;
    ff_archives_reset_for_tests();
    language = saved_language = 4;
    load_all(0);
    EXPECT_EQ(controls_keys[5], c.settings ? 0x42 : default_key);
    EXPECT_EQ(progress.race[0][0][0].time, c.settings ? 12345u : 300000u);
    EXPECT_EQ(sound_set_loaded, c.settings ? 1 : 0);
    EXPECT_EQ(language, c.language);
    EXPECT_STREQ(hud_text(HUD_TEXT_LAP), c.lap);
  }
  // Back to the sample's own start.
  std::ofstream(lang_dat) << "English\n";
  std::filesystem::remove(settings);
  ff_archives_reset_for_tests();
  load_all(0);
  startup_step_hook = nullptr;
}

TEST(StartupChain, TheLoadingBarSpansTwoHundredPixelsAt640x480) {
  int32_t r[4];
  int32_t x = 220;
  for (int s = 0; s < LOADING_BAR_SEGMENTS; s++) {
    level_load_bar_rect(s, 640, 480, r);
    EXPECT_EQ(r[0], x) << s;
    EXPECT_EQ(r[1], 423);
    EXPECT_EQ(r[3], 12);
    x += r[2];
  }
  EXPECT_EQ(x, 420);
}

// GenObst's keys on objects of a class under it, as a world file would give them.
uint32_t track_object(const char *params) {
  static sClass *cls =
      class_create(CLASS_GAME_RECORD_SIZE, "LapTestObj", sizeof(sGenObstData), genobst_class);
  const uint32_t id = new_object(cls);
  param_clear(&param_block);
  std::snprintf(param_block.text, PARAM_TEXT_MAX, "%s", params);
  param_block.size = static_cast<int32_t>(std::strlen(param_block.text));
  msg_send1(id, MSG_PARAMS, msg_arg(&param_block));
  return id;
}

TEST(GenObst, LapKeys) {
  harness_start();
  list_clear(lap_list);
  const uint32_t both = track_object(" :lap_to_add 2 :lap_to_remove 3 ");
  EXPECT_EQ(genobst_data(both)->lap_to_add, 1);
  EXPECT_EQ(genobst_data(both)->lap_to_remove, 2);
  EXPECT_EQ(list_count(lap_list), 1);
  const uint32_t one = track_object(" :lap_to_add 1 ");
  EXPECT_EQ(genobst_data(one)->lap_to_add, 0);
  EXPECT_FALSE(list_contains(one, lap_list));
  const uint32_t sorted = track_object(" :sortpos 65541 :Solidity 96 ");
  EXPECT_EQ(genobst_data(sorted)->kv.world.sort_pos, 5);
  EXPECT_EQ(genobst_data(sorted)->kv.solidity, 96);
  EXPECT_FALSE(list_contains(sorted, standard_draw_list));
  // A random lap: shown at lap 2, at lap 3 or from the start, each about a third of the time.
  int seen[3] = {0, 0, 0};
  game_random_seed = 0;
  for (int i = 0; i < 300; i++) seen[genobst_data(track_object(" :lap_to_add -99 "))->lap_to_add]++;
  for (int n : seen) {
    EXPECT_GT(n, 60);
    EXPECT_LT(n, 140);
  }
  world_clear();
  objects_delete_all();
  list_clear(lap_list);
}

TEST(RaceLevelFiles, AMissingWorldFileEndsTheGame) {
  harness_start();
  // A course with its geometry and no world file.
  std::filesystem::create_directories(harness_dir() + "/levels/nowhere");
  std::filesystem::copy_file(harness_dir() + "/levels/england/england.BSM",
                             harness_dir() + "/levels/nowhere/nowhere.BSM",
                             std::filesystem::copy_options::overwrite_existing);
  fatal_trap_install();
  EXPECT_EQ(fatal_text_of([] { harness_start_race("nowhere", GAME_MODE_SINGLE_RACE, 0, 1); }),
            "World file nowB.DAT not found");
  fatal_trap_remove();
  level_static_mode = 0;
  leave_race();
}

TEST(RaceLevelFiles, TheArenaLoadsForASplitBattleAndUnloads) {
  harness_start();
  harness_start_race("bm1", GAME_MODE_SPLIT_BATTLE, 0, 1);
  EXPECT_EQ(level_loaded, 1);
  EXPECT_EQ(course_index, 8);
  EXPECT_EQ(waypoint_circuit_count, 0);  // no circuit in an arena
  harness_run_frames(20);
  leave_race();
  EXPECT_EQ(object_table.live_count, 0);
}

}  // namespace
