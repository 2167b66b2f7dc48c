// Course loading on the real start-up chain: england and the arena loaded and unloaded for real.
#include "game/level.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/objects.h"
#include "game/mainloop.h"
#include "game/race.h"
#include "game/waypoint.h"
#include "graphics/render.h"
#include "tests/support/race_harness.h"
#include "tools/sample/sample.h"

namespace {

TEST(RaceLevel, EnglandLoadsRunsAndUnloads) {
  harness_start();
  harness_start_race("england", GAME_MODE_SINGLE_RACE, 0, 1);
  ASSERT_EQ(level_loaded, 1);
  EXPECT_EQ(course_index, 0);
  EXPECT_EQ(championship_slot, 0);
  EXPECT_EQ(frame_hook, race_frame);
  EXPECT_EQ(race_running, 1);
  const int gates = static_cast<int>(sample_england_gates().size());
  EXPECT_EQ(list_count(waypoint_list), gates);
  EXPECT_EQ(waypoint_circuit_count, gates);
  ASSERT_NE(scenery_shape_list, nullptr);
  harness_run_frames(60);
  EXPECT_EQ(fade_in_time, 0);
  leave_race();
  EXPECT_EQ(level_loaded, 0);
  EXPECT_EQ(list_count(waypoint_list), 0);
  EXPECT_EQ(object_table.live_count, 0);
}

}  // namespace

namespace {

std::vector<std::string> trace;

TEST(RaceLevel, ARaceStartFromTheFrameHookLoadsAfterPresenting) {
  harness_start();
  static hook_fn post;
  post = post_frame_hook;
  post_frame_hook = [] {
    trace.push_back("post");
    post();
  };
  frame_hook = [] {
    trace.push_back("frame");
    race_start_pending = 1;
    frame_hook = nullptr;
  };
  render_custom_hook = [] { trace.push_back("custom"); };
  harness_run_frames(1);
  EXPECT_EQ(race_start_pending, 0);
  EXPECT_EQ(trace, (std::vector<std::string>{"custom", "frame", "post"}));
  // The course loaded after the frame was presented, and installed the race's hooks.
  EXPECT_EQ(level_loaded, 1);
  EXPECT_EQ(render_custom_hook, nullptr);
  EXPECT_EQ(frame_hook, race_frame);
  post_frame_hook = post;
  leave_race();
}

}  // namespace
