// The HUD on the recording driver: the renderer's test set-up (640 x 480, recording driver), the
// sample installation's fonts and HUD pictures, a fresh object system with a stand-in tank class
// of the player tank's size, and clean race state.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "core/base/ff.h"
#include "core/clock.h"
#include "core/objects.h"
#include "core/sym.h"
#include "core/world.h"
#include "game/hud.h"
#include "game/hud_text.h"
#include "game/level.h"
#include "game/options.h"
#include "game/race.h"
#include "game/session.h"
#include "game/startup.h"
#include "graphics/font.h"
#include "tanks/tank.h"
#include "tests/render/render_fixture.h"

class HudTest : public RenderTest {
 protected:
  void SetUp() override {
    RenderTest::SetUp();
    sym_init();
    objects_init();
    objects_init_world();
    tank_class_ = class_create(CLASS_GAME_RECORD_SIZE, "TestTank", sizeof(sAITankData), world_class);
    ASSERT_NE(tank_class_, nullptr);
    ff_init();
    sFFBaseDir *base = ff_add_base_dir(KV_SAMPLE_DIR, nullptr);
    ASSERT_NE(base, nullptr);
    common_root = ff_open_root("common", base);
    ingame_root = ff_open_root("ingame", base);
    ASSERT_NE(common_root, nullptr);
    ASSERT_NE(ingame_root, nullptr);
    font_init();
    hud_texts_defaults();
    std::memset(player_tanks, 0, sizeof player_tanks);
    std::memset(race_tanks, 0, sizeof race_tanks);
    std::strcpy(loaded_course_name, "england");
    course_index = 0;
    game_mode = GAME_MODE_SINGLE_RACE;
    demo_mode = 0;
    race_running = 1;
    race_paused = 0;
    fade_in_time = fade_out_time = 0;
    clock_total_ms = 0;
    clock_frame_ms = 20;
    language = 1;
    hud_layout_done = 0;
    hud_layout();
    hud_load_sprites();
    recdrv_clear();
  }
  void TearDown() override {
    hud_free_wasted();
    common_root = ingame_root = nullptr;
    world_reset_for_tests();
    objects_reset_for_tests();
    sym_free_all();
    ff_shutdown();
    RenderTest::TearDown();
  }

  // A stand-in player tank in race slot `slot` (0, 1 players; 2.. AI).
  uint32_t make_tank(int slot, bool player = false) {
    uint32_t id = new_object(tank_class_);
    sTank *t = tank_data(id);
    t->kv.world.matrix = fix_identity;
    t->is_player = player ? 1 : 0;
    t->race_slot = static_cast<uint8_t>(slot);
    race_tanks[slot] = id;
    if (slot < 2 && player) player_tanks[slot] = id;
    return id;
  }

  // The leftmost and rightmost pixel x and the top pixel y of the polygons drawn since the last
  // clear (quarter pixels divided out).
  struct extent {
    int count = 0;
    int32_t left = 1 << 30, right = -(1 << 30), top = 1 << 30;
  };
  static extent drawn() {
    extent e;
    for (const sRecPrim &p : recdrv_polygons()) {
      e.count++;
      for (const sVertex &v : p.vertices) {
        e.left = std::min(e.left, v.x / 4);
        e.right = std::max(e.right, v.x / 4);
        e.top = std::min(e.top, v.y / 4);
      }
    }
    return e;
  }

  sClass *tank_class_ = nullptr;
};
