// A weapons battle: a demonstration race on the gold sample course at 25 ms a frame, in which the
// demo tank is handed each weapon kind in turn and uses it at the tank ahead (the script aims its
// turret). Every kind is used, every shell and mine kind reaches a tank, the fixed limits hold,
// and every Ufo victim races again once its Ufo is gone. Two battles of one seed in one process
// agree frame by frame: nothing of the first leaks into the second.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <set>
#include <vector>

#include "core/base/list.h"
#include "core/clock.h"
#include "core/world.h"
#include "game/classes.h"
#include "game/level.h"
#include "game/mainloop.h"
#include "game/options.h"
#include "game/race.h"
#include "game/session.h"
#include "graphics/render.h"
#include "tanks/tank.h"
#include "tanks/weapons/explode.h"
#include "tanks/weapons/mine.h"
#include "tanks/weapons/shell.h"
#include "tanks/weapons/sparks.h"
#include "tanks/weapons/ufo.h"
#include "tests/support/race_harness.h"

namespace {

// Hits as the tanks receive them, counted by message; the tanks' own handlers then run.
std::map<std::pair<sClass *, int32_t>, msg_handler> originals;
std::map<std::string, int> hits;

int counting(uint32_t id, intptr_t a, intptr_t b) {
  const int32_t index = static_cast<int32_t>(current_msg_index);
  for (sClass *c = object_class(id); c; c = c->parent) {
    auto it = originals.find({c, index});
    if (it == originals.end()) continue;
    for (auto &[name, sym] : {std::pair{"shell", MSG_SHELL_HIT}, std::pair{"homer", MSG_HOMER_HIT},
                              std::pair{"warp", MSG_WARPER_HIT}, std::pair{"blast", MSG_BLAST},
                              std::pair{"mine", MSG_MINE_BLAST}})
      if (sym->msg_index.value == index) hits[name]++;
    // The demo tank's own electro mines (the course has one of its own).
    if (MSG_MINE_BLAST->msg_index.value == index) {
      const sMineData *m = reinterpret_cast<const sMineData *>(a);
      if (m->electro == 1 && m->owner == demo_tank) hits["electro mine"]++;
    }
    return it->second ? it->second(id, a, b) : 0;
  }
  return 0;
}

void count_hits_of(sClass *cls) {
  for (sSymbol *m : {MSG_SHELL_HIT, MSG_HOMER_HIT, MSG_WARPER_HIT, MSG_BLAST, MSG_MINE_BLAST}) {
    const int32_t index = static_cast<int32_t>(m->msg_index.value);
    if (index <= 0 || index >= cls->method_capacity) continue;
    if (cls->methods[index] == counting) continue;
    originals[{cls, index}] = cls->methods[index];
    cls->methods[index] = counting;
  }
}

struct Outcome {
  std::set<int> used;  // weapon kinds used
  int64_t frames = 0;
  int max_explosions = 0, max_mines = 0, max_bursts = 0;
  bool ufo_victims_race_again = true;
  int ufos_summoned = 0;        // Ufos the UFO shells summoned (no drop point of their own)
  int ufo_victims_checked = 0;  // their victims, found again once the Ufo was gone
  std::vector<int32_t> state;   // positions of the tanks at the end
  std::map<std::string, int> hits;
  std::vector<uint64_t> digests;  // frame_digest() after each frame
};

// The tank of race_tanks nearest ahead of the demo tank, 0 none.
uint32_t target_for(const sTank *t) {
  uint32_t best = 0;
  int32_t best_d = 0;
  for (uint32_t o : race_tanks) {
    sTank *u = o && o != demo_tank ? tank_data(o) : nullptr;
    if (!u || (u->flags & 1)) continue;
    const int32_t d = fix_dist_2d(u->phys_pos.x - t->phys_pos.x, u->phys_pos.z - t->phys_pos.z);
    if (!best || d < best_d) best = o, best_d = d;
  }
  return best;
}

// The race after a frame folded into one number: every race tank's motion, place in the race and
// weapon state, the weather, and the numbers of explosions, mines and Ufo-held waypoints.
uint64_t frame_digest() {
  uint64_t h = 1469598103934665603ull;
  auto mix = [&h](int64_t v) {
    h ^= static_cast<uint64_t>(v);
    h *= 1099511628211ull;
  };
  for (uint32_t id : race_tanks) {
    mix(id);
    const sTank *t = id ? tank_data(id) : nullptr;
    if (!t) continue;
    for (int32_t v :
         {t->phys_pos.x, t->phys_pos.y, t->phys_pos.z, t->kv.velocity.x, t->kv.velocity.y, t->kv.velocity.z,
          t->track_speed, t->yaw_speed, t->progress, int32_t{t->weapon}, int32_t{t->ammo},
          static_cast<int32_t>(t->current_waypoint), static_cast<int32_t>(t->flags)})
      mix(v);
    for (int v : {int{t->racing}, int{t->ufo_held}, int{t->wasted}, int{t->laps_done}}) mix(v);
  }
  for (int64_t v : {int64_t{weather_kind}, int64_t{explode_count}, int64_t{live_mine_count},
                    int64_t{ufo_waypoints ? list_count(ufo_waypoints) : 0}})
    mix(v);
  return h;
}

constexpr int BATTLE_FRAMES = 7200;

// The battle for at most max_frames frames (fewer when the demo tank finishes first).
Outcome battle(int max_frames = BATTLE_FRAMES) {
  Outcome out;
  hits.clear();
  sHarnessConfig config;
  config.frame_ms = 25;
  config.seed = 7;
  harness_start(config);
  // The game never seeds game_random, and start-up and leaving a race draw from it: every battle
  // starts it from 0.
  game_random_seed = 0;
  demo_mode = 1;
  harness_start_race("england", GAME_MODE_SINGLE_RACE, 2, 11);
  count_hits_of(aitank_class);
  count_hits_of(plyrtank_class);
  const int kinds[] = {POWERUP_SHELL, POWERUP_HOMER, POWERUP_CONC,   POWERUP_WARP, POWERUP_MINE,
                       POWERUP_EMINE, POWERUP_UFO,   POWERUP_SHIELD, POWERUP_TURBO};
  int next = 0;
  std::map<uint32_t, uint32_t> ufo_victims;  // Ufo -> victim
  std::set<uint32_t> shell_ufos;             // the Ufos of UFO shells among them
  for (int frame = 0; frame < max_frames; frame++) {
    sTank *t = demo_tank ? tank_data(demo_tank) : nullptr;
    if (!t || t->laps_done >= 3) break;
    if (race_running && frame % 24 == 0) {
      const int kind = kinds[next];
      next = (next + 1) % 9;
      // Aim at the nearest tank, then use the weapon.
      if (const uint32_t target = target_for(t)) {
        sTank *u = tank_data(target);
        sVector d{u->phys_pos.x - t->phys_pos.x, 0, u->phys_pos.z - t->phys_pos.z};
        sAngles a{0, -fix_atan2(d.x, d.z), 0};
        fix_mat_from_angles(&t->parts[TANK_PART_TURRET].matrix, &a);
        t->parts[TANK_PART_TURRET].matrix.trans = {0, 0, 0};
        // Mines go down where the target is about to drive.
        if (kind == POWERUP_MINE || kind == POWERUP_EMINE) t->phys_pos = u->phys_pos;
      }
      t->weapon = kind;
      t->ammo = 1;
      t->fire_cooldown = 0;
      msg_send(demo_tank, MSG_FIRE);
      if (t->weapon != kind || t->ammo != 1) out.used.insert(kind);
    }
    // The scene is not drawn: the battle is about what happens, and drawing costs the most.
    render_custom_hook = [] {};
    harness_run_frames(1);
    out.max_explosions = std::max(out.max_explosions, explode_count);
    out.max_mines = std::max(out.max_mines, live_mine_count);
    int bursts = 0;
    for (const auto &b : debris_bursts) bursts += b.active ? 1 : 0;
    out.max_bursts = std::max(out.max_bursts, bursts);
    // Ufos: their victims, and what the victims are once the Ufo is gone.
    if (special_draw_list)
      for (sListNode *n = special_draw_list->next; n != special_draw_list; n = n->next)
        if (object_class(static_cast<uint32_t>(n->data)) == ufo_class) {
          const uint32_t ufo = static_cast<uint32_t>(n->data);
          const sUfoData *u = ufo_data(ufo);
          // A course's Ufo comes with the point it drops its tank at; a shell's finds one later.
          if (!ufo_victims.count(ufo) && u->victim && u->drop_point.x == 0 && u->drop_point.z == 0) {
            shell_ufos.insert(ufo);
            out.ufos_summoned++;
          }
          ufo_victims[ufo] = u->victim;
        }
    for (auto it = ufo_victims.begin(); it != ufo_victims.end();) {
      if (object_class(it->first) == ufo_class && !ufo_data(it->first)->gone) {
        ++it;
        continue;
      }
      // A course's Ufo may carry a track object: only tanks are looked at as tanks.
      sTank *v = object_is_a(it->second, tank_class) ? tank_data(it->second) : nullptr;
      if (v && !v->wasted && shell_ufos.count(it->first)) out.ufo_victims_checked++;
      shell_ufos.erase(it->first);
      if (v && !v->wasted &&
          (!(v->kv.world.base.flags & OBJ_ACTIVE) || (v->flags & 1) || !v->racing || v->ufo_held))
        out.ufo_victims_race_again = false;
      it = ufo_victims.erase(it);
    }
    out.digests.push_back(frame_digest());
    out.frames++;
  }
  for (uint32_t o : race_tanks)
    if (sTank *u = o ? tank_data(o) : nullptr)
      out.state.insert(out.state.end(), {u->phys_pos.x, u->phys_pos.y, u->phys_pos.z});
  out.hits = hits;
  return out;
}

TEST(WeaponsBattle, EveryWeaponWorksWithinTheLimits) {
  const Outcome a = battle();
  EXPECT_GT(a.frames, 1000);
  for (int kind : {POWERUP_SHELL, POWERUP_HOMER, POWERUP_CONC, POWERUP_WARP, POWERUP_MINE, POWERUP_EMINE,
                   POWERUP_UFO, POWERUP_SHIELD, POWERUP_TURBO})
    EXPECT_TRUE(a.used.count(kind)) << kind;
  for (const char *h : {"shell", "homer", "warp", "blast", "mine", "electro mine"})
    EXPECT_GT(a.hits.count(h) ? a.hits.at(h) : 0, 0) << h;
  EXPECT_LE(a.max_explosions, EXPLODE_MAX_LIVE);
  EXPECT_LE(a.max_mines, MINE_LIVE_MAX);
  EXPECT_LE(a.max_bursts, DEBRIS_BURSTS);
  // Ufos came and went, and their victims were looked at once the Ufo was gone: without them the
  // check below holds by default.
  EXPECT_GT(a.ufos_summoned, 0);
  EXPECT_GT(a.ufo_victims_checked, 0);
  EXPECT_TRUE(a.ufo_victims_race_again);
}

// Long enough for Ufos to carry and mines and homing missiles to go off: whatever the first battle
// leaves behind (a static not reset, a list not emptied) shows in the second.
constexpr int TWIN_FRAMES = 1600;

TEST(WeaponsBattle, TwoBattlesOfOneSeedAgreeFrameByFrame) {
  const Outcome a = battle(TWIN_FRAMES);
  const Outcome b = battle(TWIN_FRAMES);
  ASSERT_EQ(a.frames, TWIN_FRAMES);
  ASSERT_EQ(b.frames, a.frames);
  size_t first = 0;
  while (first < a.digests.size() && a.digests[first] == b.digests[first]) first++;
  EXPECT_EQ(first, a.digests.size()) << "the battles part at frame " << first;
  EXPECT_EQ(a.hits, b.hits);
  EXPECT_EQ(a.state, b.state);
}

// A Ufo still carrying when the course is left holds its victim's waypoint; the next course reuses
// the waypoint ids, and a tank set down there must not pass over one of them.
TEST(WeaponsBattle, AUfoCarryingAtTheEndHoldsNoWaypointOnTheNextCourse) {
  sHarnessConfig config;
  config.frame_ms = 25;
  config.seed = 7;
  config.draw = false;
  for (int round = 0; round < 2; round++) {
    harness_start(config);
    demo_mode = 0;
    harness_start_race("england", GAME_MODE_SINGLE_RACE, 2, 11);
    render_custom_hook = [] {};
    ASSERT_NE(ufo_waypoints, nullptr);
    EXPECT_EQ(list_count(ufo_waypoints), 0) << "round " << round;
    harness_run_frames(200);  // the countdown is over
    ASSERT_NE(ai_tanks[0], 0u);
    const uint32_t ufo = spawn_ufo(ai_tanks[0], nullptr);
    ASSERT_NE(ufo, 0u);
    harness_run_until([&] { return ufo_data(ufo)->held_waypoint != 0; }, 400);
    ASSERT_NE(ufo_data(ufo)->held_waypoint, 0u);
    EXPECT_EQ(list_count(ufo_waypoints), 1);
  }
}

TEST(WeaponsBattle, ExplosionsLiveWhenTheCourseGoesAreForgottenWithIt) {
  sHarnessConfig config;
  config.frame_ms = 25;
  config.seed = 7;
  config.draw = false;
  harness_start(config);
  demo_mode = 0;
  harness_start_race("england", GAME_MODE_SINGLE_RACE, 2, 11);
  render_custom_hook = [] {};
  harness_run_frames(10);
  ASSERT_NE(player_tanks[0], 0u);
  const sVector at = tank_data(player_tanks[0])->phys_pos;
  for (int i = 0; i < 3; i++) spawn_explosion(&at, nullptr, 0);
  ASSERT_GT(explode_count, 0);
  unload_level();
  EXPECT_EQ(explode_count, 0);
  for (const auto &l : explode_live) EXPECT_EQ(l.id, 0u);
}

}  // namespace
