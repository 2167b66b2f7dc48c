// Course loading on the real start-up chain: england and the arena loaded and unloaded for real.
#include "game/level.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/movie.h"
#include "core/objects.h"
#include "core/shell/app.h"
#include "game/mainloop.h"
#include "game/race.h"
#include "game/session.h"
#include "game/waypoint.h"
#include "graphics/gfx.h"
#include "graphics/mesh.h"
#include "graphics/render.h"
#include "graphics/texture.h"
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

// The course fixes the cloud-shadow and highlight pictures for the level: the own tank's upward
// faces get their shine from "blob", not an untextured grey; leaving the race forgets both with
// the textures it frees.
TEST(RaceLevel, TheCourseFixesTheCloudAndHighlightTexturesAndLeavingForgetsThem) {
  harness_start();
  harness_start_race("england", GAME_MODE_SINGLE_RACE, 0, 1);
  ASSERT_EQ(level_loaded, 1);
  harness_run_frames(2);
  ASSERT_NE(cloud_texture, nullptr);
  ASSERT_NE(blob_texture, nullptr);
  EXPECT_EQ(cloud_texture, load_texture("cloudy", TEX_INGAME));
  EXPECT_EQ(blob_texture, load_texture("blob", TEX_INGAME));
  const sSurface *blob = blob_texture->surface;
  ASSERT_NE(blob, nullptr);
  // The player's tank drawn once more, with additive blending on: its highlight records (blend
  // 2) carry blob's surface.
  const uint32_t flags = gfx_render_flags;
  gfx_render_flags |= RF_ADDITIVE;
  reset_depth_buckets();
  msg_send(player_tanks[0], MSG_DRAW);
  gfx_render_flags = flags;
  int highlights = 0;
  for (int i = 0; i < polygon_count; i++)
    if (polygon_buffer[i].blend == 2) {
      highlights++;
      EXPECT_EQ(polygon_buffer[i].texture, blob) << "record " << i;
    }
  EXPECT_GT(highlights, 0);
  reset_depth_buckets();
  leave_race();
  EXPECT_EQ(cloud_texture, nullptr);
  EXPECT_EQ(blob_texture, nullptr);
}

}  // namespace

namespace {

std::vector<std::string> trace;

// The present at the end of the pass still sees the race start pending and the front end's hooks
// in place: the course loads (restart_level clears both) only after it.
TEST(RaceLevel, ARaceStartFromTheFrameHookLoadsAfterPresenting) {
  harness_start();
  trace.clear();
  static hook_fn post;
  post = post_frame_hook;
  post_frame_hook = [] {
    trace.push_back(race_start_pending && render_custom_hook ? "post, start pending" : "post, started");
    if (post) post();
  };
  frame_hook = [] {
    trace.push_back("frame");
    race_start_pending = 1;
    frame_hook = nullptr;
  };
  render_custom_hook = [] { trace.push_back("custom"); };
  harness_run_frames(1);
  EXPECT_EQ(race_start_pending, 0);
  EXPECT_EQ(trace, (std::vector<std::string>{"custom", "frame", "post, start pending"}));
  // The course loaded after the frame was presented, and installed the race's hooks.
  EXPECT_EQ(level_loaded, 1);
  EXPECT_EQ(render_custom_hook, nullptr);
  EXPECT_EQ(frame_hook, race_frame);
  post_frame_hook = post;
  leave_race();
}

// Minimised, a pass only presents; a race start requested meanwhile (from a window message) still
// loads its course at the end of the pass, and a movie that ended still calls its hook, followed by
// one clock step and one present.
TEST(RaceLevel, WhileMinimisedAPendingRaceStartLoadsAndAFinishedMovieCallsItsHook) {
  harness_start();
  trace.clear();
  static hook_fn post;
  static movie_end_fn movie_end;
  static int code_seen;
  post = post_frame_hook;
  movie_end = movie_end_hook;
  code_seen = -1;
  post_frame_hook = [] {
    trace.push_back(race_start_pending ? "post, start pending" : "post");
    if (post) post();
  };
  movie_end_hook = [](int code) {
    code_seen = code;
    trace.push_back(level_loaded ? "movie_end, course loaded" : "movie_end");
  };
  render_custom_hook = [] { trace.push_back("custom"); };
  app_minimised = 1;
  race_start_pending = 1;
  movie_done_code = 3;
  harness_run_frames(1);
  app_minimised = 0;
  post_frame_hook = post;
  movie_end_hook = movie_end;
  EXPECT_EQ(race_start_pending, 0);
  EXPECT_EQ(level_loaded, 1);
  EXPECT_EQ(render_custom_hook, nullptr);  // cleared by the course start
  EXPECT_EQ(code_seen, 2);
  EXPECT_EQ(movie_done_code, 0);
  EXPECT_EQ(trace, (std::vector<std::string>{"post, start pending", "movie_end, course loaded", "post"}));
  leave_race();
}

}  // namespace
