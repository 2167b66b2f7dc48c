// The weapons tests' shared fixture: one race on the sample course for the whole program; the
// tests place the tanks themselves and drive the weapon objects by their messages.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "core/clock.h"
#include "core/world.h"
#include "game/classes.h"
#include "game/kvworld.h"
#include "game/mainloop.h"
#include "game/options.h"
#include "game/race.h"
#include "game/session.h"
#include "graphics/ground.h"
#include "tanks/obparams.h"
#include "tanks/tank.h"
#include "tanks/weapons/explode.h"
#include "tanks/weapons/shell.h"
#include "tests/support/msg_log.h"
#include "tests/support/race_harness.h"

inline sClass *log_ai = nullptr, *log_plyr = nullptr;
inline bool weapons_race_loaded = false;
inline std::vector<uint32_t> course_crates;  // england's crates after loading

class Weapons : public ::testing::Test {
 protected:
  // The race loads in the first test, so that the harness names its folder after that test and
  // parallel runs of this program keep apart.
  static void load_race() {
    if (weapons_race_loaded) return;
    weapons_race_loaded = true;
    harness_start();
    demo_mode = 0;
    harness_start_race("england", GAME_MODE_SINGLE_RACE, 0, 1);
    harness_run_frames(2);
    // The course's own crates, as the world file left them.
    if (lap_list)
      for (sListNode *n = lap_list->next; n != lap_list; n = n->next)
        if (object_class(static_cast<uint32_t>(n->data)) == class_find("Powerup"))
          course_crates.push_back(static_cast<uint32_t>(n->data));
    if (!log_ai) log_ai = msg_log_class_create("LogAITank", aitank_class);
    if (!log_plyr) log_plyr = msg_log_class_create("LogPlyrTank", plyrtank_class);
  }

  void SetUp() override {
    load_race();
    ASSERT_NE(player_tanks[0], 0u);
    ASSERT_GE(ai_tank_count, 4);
    saved_shell = shell_params;
    game_mode = GAME_MODE_SINGLE_RACE;
    game_frame_ms = 20;
    fade_out_time = 0;
    sTank *p = tank_data(player_tanks[0]);
    if (!origin_set) {
      origin = p->phys_pos;
      origin.y = ground_height(origin.x, origin.z);
      origin_set = true;
    }
    park_all();
    for (uint32_t a : ai_tanks)
      if (a) reinterpret_cast<sAITankData *>(tank_data(a))->flags &= ~AITANK_ON_RAILS;
    shell_params.sh_elevation = 0;
    shell_params.shell_grav = 0;
    msg_log_clear();
  }

  void TearDown() override {
    shell_params = saved_shell;
    for (auto &[id, cls] : swapped) object_header(id)->cls = cls;
    swapped.clear();
  }

  // Everybody far away and out of the way, unshielded and collidable.
  static void park_all() {
    for (int s = 0; s < RACE_TANK_SLOTS; s++)
      if (race_tanks[s]) place(race_tanks[s], {origin.x + 4000000 * (s + 1), origin.y, origin.z}, 0);
  }

  // The tank stands at origin + offset, facing the heading, still; its turret and gun follow.
  static void place(uint32_t id, sVector p, int32_t heading) {
    sTank *t = tank_data(id);
    t->kv.world.base.x = p.x, t->kv.world.base.y = p.y, t->kv.world.base.z = p.z;
    t->phys_pos = t->prev_phys_pos = p;
    sAngles a{0, heading, 0};
    fix_mat_from_angles(&t->kv.world.matrix, &a);
    t->kv.world.matrix.trans = {0, 0, 0};
    t->parts[TANK_PART_TURRET].matrix = t->kv.world.matrix;
    t->parts[TANK_PART_GUN].position = {p.x, p.y + 1500, p.z};
    t->kv.velocity = {0, 0, 0};
    t->shield_strength = 0;
    t->flags = 0;
  }
  static sVector at(int32_t x, int32_t y, int32_t z) { return {origin.x + x, origin.y + y, origin.z + z}; }

  // Messages to the tank are logged from now on.
  void log_tank(uint32_t id) {
    sObject *o = object_header(id);
    swapped.emplace_back(id, o->cls);
    o->cls = object_is_a(id, plyrtank_class) ? log_plyr : log_ai;
  }
  static int count(uint32_t id, const char *name) {
    const auto n = msg_log_names(id);
    return static_cast<int>(std::count(n.begin(), n.end(), std::string(name)));
  }

  // One frame of an object's own update.
  static void update(uint32_t id, int frames = 1) {
    for (int i = 0; i < frames; i++) {
      clock_frame_count++;
      clock_total_cs += 2;
      if (object_data(id)) msg_send(id, MSG_UPDATE);
    }
  }
  static sShellData *shell(uint32_t id) { return shell_data(id); }

  static uint32_t ai(int i) { return ai_tanks[i]; }

  // How many live explosions began after the frame (the table is full at 15 and then takes
  // over its oldest, so a count of all would stand still).
  static int explosions_since(int32_t frame) {
    int n = 0;
    for (const auto &l : explode_live) n += l.id && l.frame > frame;
    return n;
  }

  static inline sVector origin{};
  static inline bool origin_set = false;
  sShellParams saved_shell{};
  std::vector<std::pair<uint32_t, sClass *>> swapped;
};
