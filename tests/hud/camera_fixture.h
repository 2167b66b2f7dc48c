// Cameras without a course: a fresh object system with KvWorld and the five camera classes, a
// stand-in tank class with the tank record's size, player 1's view and look-back keys on rows of
// their own, 20 ms frames and known camera tuning.
#pragma once
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

#include "core/base/pool.h"
#include "core/clock.h"
#include "core/controls.h"
#include "core/input.h"
#include "core/objects.h"
#include "core/param.h"
#include "core/sym.h"
#include "core/world.h"
#include "game/camera.h"
#include "game/classes.h"
#include "game/kvworld.h"
#include "game/mainloop.h"
#include "game/options.h"
#include "game/session.h"
#include "game/settings.h"
#include "graphics/render.h"
#include "tanks/tank.h"
#include "tests/support/fatal_trap.h"

class CameraTest : public ::testing::Test {
 protected:
  static constexpr int KEY_VIEW = 0x56;       // V
  static constexpr int KEY_LOOK_BACK = 0x42;  // B

  void SetUp() override {
    fatal_trap_install();
    pool_init();
    fix_trig_init();
    sym_init();
    objects_init();
    objects_init_world();
    register_kvworld_class();
    register_camera_class();
    register_chasecam_class();
    register_startcam_class();
    register_fincam_class();
    register_trackcam_class();
    test_tank_class = class_create(CLASS_GAME_RECORD_SIZE, "TestTank", sizeof(sAITankData), kvworld_class);
    ASSERT_NE(test_tank_class, nullptr);
    std::memset(viewport_cameras, 0, sizeof viewport_cameras);
    std::memset(race_tanks, 0, sizeof race_tanks);
    std::memset(player_tanks, 0, sizeof player_tanks);
    tv_current_camera = tv_view_camera = tv_view_tank = tv_candidate_tank = 0;
    tv_view_switch_time = 0;
    clock_total_ms = 0;
    game_frame_ms = 20;
    game_mode = GAME_MODE_SINGLE_RACE;
    demo_mode = 0;
    tv_camera_mode = 0;
    std::memset(option_words, 0, sizeof(int32_t) * 5);
    std::memset(key_state_table, 0, sizeof key_state_table);
    controls_keys[13] = KEY_LOOK_BACK;
    controls_keys[14] = KEY_VIEW;
    controls_config.use_joystick = 0;
    camera_params_defaults();
    camera_params.x_rotspeed = 18;
    camera_params.y_rotspeed = 21;
    camera_params.scale_yrotspd = 1820;
    camera_params.firstpers_xdrag = {4, 1, 7};
    camera_params.firstpers_zdrag = {4, 1, 7};
  }
  void TearDown() override {
    if (trackcam_list) list_destroy(trackcam_list);
    trackcam_list = nullptr;
    world_reset_for_tests();
    objects_reset_for_tests();
    sym_free_all();
    fatal_trap_remove();
  }

  // A stand-in tank at a position with a heading (angle units).
  uint32_t make_tank(int32_t x, int32_t y, int32_t z, int32_t heading = 0) {
    uint32_t id = new_object(test_tank_class);
    sTank *t = tank_data(id);
    t->kv.world.base.x = x;
    t->kv.world.base.y = y;
    t->kv.world.base.z = z;
    sAngles a = {0, heading, 0};
    fix_mat_from_angles(&t->kv.world.matrix, &a);
    t->kv.world.matrix.trans = {x, y, z};
    t->phys_pos = {x, y, z};
    return id;
  }
  // A Trackcam as a world file would make it, at a position with its parameter text.
  uint32_t make_trackcam(int32_t x, int32_t y, int32_t z, const char *params) {
    uint32_t id = new_object(trackcam_class);
    sWorldData *w = world_data(id);
    w->base.x = x;
    w->base.y = y;
    w->base.z = z;
    sParamBlock block;
    param_clear(&block);
    // World files give the text in parentheses, so no key or value is the last token.
    std::snprintf(block.text, PARAM_TEXT_MAX, "( %s )", params);
    block.size = static_cast<int32_t>(std::strlen(block.text));
    msg_send1(id, MSG_PARAMS, msg_arg(&block));
    return id;
  }
  void view(uint32_t camera, uint32_t tank) { msg_send1(camera, MSG_CAMERA_VIEW, tank); }
  void press(int row, bool down) { key_state_table[row] = down ? 1 : 0; }

  sClass *test_tank_class = nullptr;
};
