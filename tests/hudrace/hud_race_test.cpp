// Cameras, HUD, pause menu and game sounds in a real race: the start-up chain of the sample
// installation, england as a single race, run through the race harness.
#include <gtest/gtest.h>

#include "core/input.h"
#include "core/objects.h"
#include "core/sound.h"
#include "game/camera.h"
#include "game/gsound.h"
#include "game/hud.h"
#include "game/level.h"
#include "game/pause.h"
#include "game/race.h"
#include "game/session.h"
#include "graphics/render.h"
#include "tanks/tank.h"
#include "tests/support/race_harness.h"

namespace {

void tap(int vk) {
  harness_key(vk, true);
  harness_run_frames(1);
  harness_key(vk, false);
  harness_run_frames(1);
}

TEST(HudRace, StartSwoopCountdownChaseViewAndPause) {
  harness_start();
  // The sample's camera tuning came from obparams.dat.
  EXPECT_EQ(camera_params.x_rotspeed, 100 * 182 / 1000);
  EXPECT_EQ(camera_params.y_rotspeed, 120 * 182 / 1000);
  EXPECT_EQ(camera_params.scale_yrotspd, 10 * 182);
  EXPECT_EQ(camera_params.firstpers_xdrag.speed, 4);
  EXPECT_EQ(camera_params.firstpers_zdrag.shf, 7);
  EXPECT_EQ(camera_params.std_view_ang, -12 * 182);
  EXPECT_STREQ(game_sounds[GSND_SKID] ? "loaded" : "missing", "loaded");

  harness_start_race("england", GAME_MODE_SINGLE_RACE, 0, 1);
  ASSERT_EQ(level_loaded, 1);
  uint32_t player = player_tanks[0];
  ASSERT_NE(player, 0u);
  EXPECT_EQ(object_class(viewport_cameras[0]), startcam_class);
  EXPECT_NE(hud_map, nullptr);  // "engmap"
  EXPECT_NE(game_sounds[GSND_ENGINE], nullptr);
  EXPECT_NE(game_sounds[GSND_CLUNK], nullptr);  // england clunks on snow
  EXPECT_EQ(hud_elements[HUD_PLACE].screen_x, 576);

  // The countdown in 100 ms passes: lights 1 to 3, then the start at 3 s with the go display.
  harness_set_frame_ms(100);
  harness_run_frames(29);
  EXPECT_EQ(start_light_phase, 3);
  EXPECT_EQ(tank_data(player)->racing, 0);
  harness_run_frames(2);
  EXPECT_EQ(start_light_phase, 4);
  EXPECT_EQ(hud_countdown_ms, 0);
  EXPECT_EQ(hud_countdown_digit, 1);
  for (uint32_t id : race_tanks) {
    if (id) {
      EXPECT_EQ(tank_data(id)->racing, 1) << id;
    }
  }

  // The swoop arrives and the chase camera follows the tank.
  int frames = harness_run_until([] { return object_class(viewport_cameras[0]) == chasecam_class; }, 300);
  EXPECT_LT(frames, 300);
  harness_set_frame_ms(20);
  harness_run_frames(5);
  const sWorldData *w = world_data(player);
  EXPECT_NEAR(view_camera_pos[0].x, w->base.x >> 3, 20000 >> 3);
  EXPECT_NEAR(view_camera_pos[0].z, w->base.z >> 3, 20000 >> 3);
  EXPECT_NE(tank_data(player)->engine_sound, 0);

  // Pause: the race stands still and is silent; resume brings the level back.
  uint16_t level = sound_volumes()->effects;
  tap(KEY_VK_ESCAPE);
  ASSERT_EQ(race_paused, 1);
  EXPECT_EQ(sound_volumes()->effects, 0);
  EXPECT_EQ(pause_row, 0);
  int32_t lap_time = tank_data(player)->lap_time;
  harness_run_frames(10);
  EXPECT_EQ(tank_data(player)->lap_time, lap_time);
  tap(KEY_VK_DOWN);
  EXPECT_EQ(pause_row, 1);
  tap(KEY_VK_UP);
  tap(KEY_VK_RETURN);
  EXPECT_EQ(race_paused, 0);
  EXPECT_EQ(sound_volumes()->effects, level);
  harness_run_frames(5);
  EXPECT_GT(tank_data(player)->lap_time, lap_time);

  // Leaving from the menu: confirm with YES.
  tap(KEY_VK_ESCAPE);
  tap(KEY_VK_DOWN);
  tap(KEY_VK_DOWN);
  tap(KEY_VK_DOWN);
  tap(KEY_VK_RETURN);
  EXPECT_EQ(pause_confirm, 1);
  tap(KEY_VK_DOWN);
  tap(KEY_VK_RETURN);
  EXPECT_EQ(level_loaded, 0);
  EXPECT_EQ(race_paused, 0);
  EXPECT_EQ(viewport_cameras[0], 0u);
  EXPECT_EQ(list_count(course_sound_list), 0);
}

}  // namespace
