// The start-up movie chain with a stand-in movie player, the order of load_all, the loading bar,
// GenObst's lap keys, a missing world file and the battle arena in a split-screen battle.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "core/clock.h"
#include "core/movie.h"
#include "core/objects.h"
#include "core/param.h"
#include "core/world.h"
#include "game/classes.h"
#include "game/kvworld.h"
#include "game/level.h"
#include "game/mainloop.h"
#include "game/race.h"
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
  const std::vector<std::string> order = {
      "show_picture(\"loadall\")", "register_game_classes()", "load_game_data()", "controls_init()",
      "saved_language = 1",        "load_settings()",         "gsound_init()",    "language = saved_language",
      "read_language_file()",      "load_hud_texts()",        "leave_race()"};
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
    EXPECT_EQ(steps, order);
  }
  startup_movie_player = movie_play;
  startup_step_hook = nullptr;
  quit_flag = 0;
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
