// Track objects on the sample course england: what the course loads, the obstacle grid and the
// segment test, the break effects, the moving classes' steps, lamps, the storm, scorch marks and
// reflections, and what outside input may not do. Each test loads england anew; objects made
// by the tests live beside the course's own.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "core/base/ff.h"
#include "core/clock.h"
#include "core/param.h"
#include "core/sound.h"
#include "core/world.h"
#include "core/worldfile.h"
#include "game/camera.h"
#include "game/camera_local.h"
#include "game/classes.h"
#include "game/level.h"
#include "game/mainloop.h"
#include "game/session.h"
#include "game/trackobj/bckgrdob.h"
#include "game/trackobj/crush.h"
#include "game/trackobj/fall.h"
#include "game/trackobj/flock.h"
#include "game/trackobj/lamps.h"
#include "game/trackobj/mover.h"
#include "game/trackobj/obstacle.h"
#include "game/trackobj/storm.h"
#include "game/trackobj/train.h"
#include "graphics/ground.h"
#include "graphics/render.h"
#include "graphics/shape.h"
#include "graphics/texture.h"
#include "tanks/tank.h"
#include "tests/support/race_harness.h"

namespace {

// What the recording test class received, in order.
std::vector<std::string> recorded_messages;

class TrackObj : public ::testing::Test {
 protected:
  // Each test starts the game in a folder of its own (named after the test) and loads england.
  void SetUp() override {
    harness_start();
    harness_start_race("england", GAME_MODE_SINGLE_RACE, 0, 1);
    harness_run_frames(3);
    game_frame_ms = 20;
  }

  // A new object of the class at (x, y, z) world units with the shape and parameter text, as the
  // world-file reader makes one.
  static uint32_t make(sClass *cls, const char *shape, int32_t x, int32_t y, int32_t z, const char *params) {
    const uint32_t id = new_object(cls);
    sWorldData *w = world_data(id);
    w->base.x = x, w->base.y = y, w->base.z = z;
    w->mesh = shape ? load_shape_mesh(shape, level_root) : nullptr;
    sParamBlock b{};
    param_clear(&b);
    std::snprintf(b.text, sizeof b.text, "%s )", params);
    b.size = static_cast<int32_t>(std::strlen(b.text));
    msg_send1(id, MSG_PARAMS, msg_arg(&b));
    world_flush_pending();  // as course loading does once the world files are read
    return id;
  }
  static bool in(sList *l, uint32_t id) { return l && list_contains(id, l); }
  static bool in_grid(uint32_t id) {
    for (auto &row : obstacle_grid)
      for (sList *c : row)
        if (in(c, id)) return true;
    return false;
  }
  static std::map<std::string, int> class_counts() {
    std::map<std::string, int> n;
    for (int32_t id = 1; id <= object_table.highest_id; id++)
      if (sClass *c = object_class(static_cast<uint32_t>(id)))
        n[std::string(c->name, strnlen(c->name, 16))]++;
    return n;
  }
  static uint32_t named(const char *name) {
    sSymbol *s = sym_intern(name);
    return s && s->value.tag == SYM_OBJECT ? static_cast<uint32_t>(s->value.value) : 0;
  }
  static bool deleting(uint32_t id) { return in(world_delete_list, id); }
  static void kill(uint32_t id) {
    msg_send(id, MSG_KILL);
    world_flush_pending();
  }
  // Loads a small world file of the given records (between its "VUVED 5" header and "Paths") from the course
  // folder, as course loading reads one; returns the ids of its objects in file order.
  static std::vector<uint32_t> load_world(const std::string &records) {
    const std::string text = "VUVED 5\n" + records + "Paths\n";
    FILE *f = std::fopen((harness_dir() + "/levels/england/testworld.dat").c_str(), "wb");
    if (!f) return {};
    std::fputs(text.c_str(), f);
    std::fclose(f);
    sList *l = list_new();
    load_worldfile(level_root, "testworld.dat", l);
    world_flush_pending();
    std::vector<uint32_t> ids;
    for (sListNode *n = l->next; n != l; n = n->next) ids.push_back(static_cast<uint32_t>(n->data));
    list_destroy(l);
    return ids;
  }
  static uint32_t load_one(const std::string &record) {
    const std::vector<uint32_t> ids = load_world(record + "\n");
    return ids.empty() ? 0 : ids[0];
  }
  // Player 1's tank hits the object driving along the world's z axis at the speed (world units).
  static void hit_at_speed(uint32_t id, int32_t speed) {
    sTank *t = tank_data(player_tanks[0]);
    const sVector v = t->kv.velocity, lv = t->local_velocity;
    t->kv.velocity = {0, 0, speed}, t->local_velocity = {0, 0, speed};
    msg_send1(id, MSG_HIT, player_tanks[0]);
    t->kv.velocity = v, t->local_velocity = lv;
  }
};

// ---- the real course --------------------------------------------------------------------------

TEST_F(TrackObj, EnglandLoadsEveryClassIntoItsLists) {
  const auto n = class_counts();
  const std::map<std::string, int> least = {{"Obstacle", 2}, {"Bounce", 6},   {"Spin", 3},   {"Mover", 1},
                                            {"Fall", 3},     {"Closer", 1},   {"Crush", 1},  {"Train", 2},
                                            {"Flock", 2},    {"BckgrdOb", 2}, {"Bomber", 1}, {"Lamps", 1},
                                            {"Smoker", 2},   {"Noisy", 1}};
  for (const auto &[cls, count] : least) EXPECT_GE(n.count(cls) ? n.at(cls) : 0, count) << cls;
  const uint32_t crate = named("crate1");
  ASSERT_NE(crate, 0u);
  EXPECT_TRUE(in(standard_draw_list, crate));
  EXPECT_TRUE(in_grid(crate));
  EXPECT_EQ(list_count(crush_list), 1);
  EXPECT_EQ(list_count(fall_list), 2);  // the two chevrons; the crate box is no sign
  EXPECT_GE(list_count(lap_list), 2);
  // The ufo event found its target.
  ASSERT_EQ(list_count(bckgrdob_ufo_list), 1);
  const auto *ufo =
      static_cast<sBckgrdObData *>(object_data(static_cast<uint32_t>(bckgrdob_ufo_list->next->data)));
  EXPECT_EQ(static_cast<uint32_t>(ufo->target), crate);
  // lamps.dat's twelve lamps, three blinking.
  int blinking = 0;
  for (int i = 0; i < 12; i++) blinking += lamp_table[i].type == 2;
  EXPECT_EQ(blinking, 3);
  for (int32_t id = 1; id <= object_table.highest_id; id++) {
    sClass *c = object_class(static_cast<uint32_t>(id));
    if (!c) continue;
    const std::string name(c->name, strnlen(c->name, 16));
    if (name == "Crush" || name == "Lamps" || name == "Flock" || name == "Train" || name == "Smoker") {
      EXPECT_TRUE(in(special_draw_list, static_cast<uint32_t>(id))) << name;
    }
    if (name == "Bounce" && genobst_data(static_cast<uint32_t>(id))->lap_to_add == 1) {
      EXPECT_FALSE(in(standard_draw_list, static_cast<uint32_t>(id)));
      EXPECT_FALSE(in_grid(static_cast<uint32_t>(id)));
      EXPECT_TRUE(in(lap_list, static_cast<uint32_t>(id)));
    }
  }
}

// ---- obstacle: box, grid, messages ------------------------------------------------------------

TEST_F(TrackObj, ObstacleBoxFromTheMeshBoundsAndTheRadius) {
  const uint32_t a = make(obstacle_class, "crate.sm", 20480, 0, 20480, ":type crate");
  const uint32_t b = make(obstacle_class, "crate.sm", 20480, 0, 20480, ":expand_coll_radius 100");
  const uint32_t c = make(obstacle_class, "crate.sm", 20480, 0, 20480, ":sortpos 1");
  const uint32_t none = make(obstacle_class, nullptr, 20480, 0, 20480, ":sortpos 1");
  sVector lo, hi;
  mesh_bounds(world_data(a)->mesh, &lo, &hi);
  const struct {
    uint32_t id;
    int32_t radius;
  } cases[] = {{a, 1024}, {b, 100}, {c, 1536}};
  for (const auto &k : cases) {
    const sKvWorldData *d = kvworld_data(k.id);
    EXPECT_EQ(d->box_min.x, lo.x * 8 - k.radius);
    EXPECT_EQ(d->box_max.y, hi.y * 8 + k.radius);
    EXPECT_EQ(obstacle_data(k.id)->coll_radius, k.radius);
  }
  EXPECT_EQ(kvworld_data(a)->solidity, 100);
  const sKvWorldData *z = kvworld_data(none);
  EXPECT_EQ(z->box_min.x, 0);
  EXPECT_EQ(z->box_max.z, 0);
  EXPECT_TRUE(in_grid(none));
  for (uint32_t id : {a, b, c, none}) kill(id);
}

TEST_F(TrackObj, ShowHideKillHoldRelocateAndCollidable) {
  const uint32_t id = make(obstacle_class, "crate.sm", 30720, 0, 30720, ":type crate");
  sObstacleData *d = obstacle_data(id);
  ASSERT_TRUE(in_grid(id));
  ASSERT_NE(d->grid_cell, -1);
  EXPECT_TRUE(in(standard_draw_list, id));
  msg_send(id, MSG_HIDE);
  EXPECT_FALSE(in_grid(id));
  EXPECT_FALSE(in(standard_draw_list, id));
  EXPECT_EQ(d->grid_cell, -1);
  msg_send(id, MSG_SHOW);
  EXPECT_TRUE(in_grid(id));
  EXPECT_NE(d->grid_cell, -1);
  msg_send1(id, MSG_SET_HELD, 1);
  EXPECT_TRUE(in(special_draw_list, id));
  EXPECT_FALSE(in(standard_draw_list, id));
  msg_send1(id, MSG_SET_HELD, 0);
  EXPECT_FALSE(in(special_draw_list, id));
  EXPECT_TRUE(in(standard_draw_list, id));
  const sVector far{300000, 512, 300000};
  EXPECT_EQ(msg_send1(id, MSG_RELOCATE, msg_arg(&far)), 512);
  EXPECT_EQ(d->gen.kv.world.base.x, 300000);
  const int32_t cell = d->grid_cell;
  EXPECT_TRUE(in(obstacle_grid[cell & 0xFFFF][cell >> 16], id));
  msg_send1(id, MSG_SET_COLLIDABLE, 0);
  EXPECT_FALSE(in_grid(id));
  msg_send1(id, MSG_SET_COLLIDABLE, 1);
  EXPECT_TRUE(in_grid(id));
  msg_send(id, MSG_KILL);
  EXPECT_FALSE(in_grid(id));
  EXPECT_FALSE(in(standard_draw_list, id));
  world_flush_pending();
  EXPECT_EQ(object_data(id), nullptr);
}

TEST_F(TrackObj, AnObstacleAtTheEdgeIsEnteredOnlyInsideTheGrid) {
  const uint32_t id = make(obstacle_class, "crate.sm", obstacle_grid_origin_x + 10, 0,
                           obstacle_grid_origin_z + 10, ":type crate");
  EXPECT_EQ(obstacle_data(id)->grid_cell, 0);
  EXPECT_TRUE(in(obstacle_grid[0][0], id));
  kill(id);
}

TEST(SegmentBox, ByAxisAndSide) {
  const sVector lo{-1000, -1000, -1000}, hi{1000, 1000, 1000};
  const struct {
    sVector s, e;
    int result;
    sVector normal;
  } cases[] = {
      {{-3000, 0, 0}, {0, 0, 0}, 1, {-4096, 0, 0}},
      {{3000, 0, 0}, {0, 0, 0}, 1, {4096, 0, 0}},
      {{0, -3000, 0}, {0, 0, 0}, 1, {0, -4096, 0}},
      {{0, 3000, 0}, {0, 0, 0}, 1, {0, 4096, 0}},
      {{0, 0, -3000}, {0, 0, 0}, 1, {0, 0, -4096}},
      {{0, 0, 3000}, {0, 0, 0}, 1, {0, 0, 4096}},
      {{0, 0, 0}, {5000, 0, 0}, 2, {0, 0, 0}},
      {{-3000, 0, 0}, {-1500, 0, 0}, 0, {0, 0, 0}},
      {{-3000, 1001, 0}, {0, 1001, 0}, 1, {-4096, 0, 0}},  // within 2 of the face
      {{-3000, 1100, 0}, {0, 1100, 0}, 0, {0, 0, 0}},
      {{-3000, 0, 0}, {-6000, 0, 0}, 0, {0, 0, 0}},
  };
  for (const auto &c : cases) {
    sVector hit{}, n{};
    EXPECT_EQ(segment_box_intersect(&c.s, &c.e, &lo, &hi, &hit, &n), c.result)
        << c.s.x << " " << c.s.y << " " << c.s.z;
    if (c.result == 1) {
      EXPECT_EQ(n.x, c.normal.x);
      EXPECT_EQ(n.y, c.normal.y);
      EXPECT_EQ(n.z, c.normal.z);
    }
    if (c.result == 2) {
      EXPECT_EQ(hit.x, c.s.x);
    }
  }
}

TEST_F(TrackObj, CollideReportsTheLastEnteredOfOverlappingObstacles) {
  const int32_t x = 40960, z = -40960;
  const uint32_t first = make(obstacle_class, "crate.sm", x, 0, z, ":type crate");
  const uint32_t second = make(obstacle_class, "crate.sm", x + 1500, 0, z, ":type crate");
  const sVector s{x - 10000, 1000, z}, e{x + 400, 1000, z};
  sVector hit{}, n{};
  EXPECT_EQ(obstacle_grid_collide(0, &s, &e, &hit, &n), second);
  EXPECT_LT(n.x, 0);
  EXPECT_EQ(obstacle_grid_collide(second, &s, &e, &hit, &n), first);
  // A start inside the box finds the entry point from behind.
  const sVector inside{x, 1000, z}, beyond{x + 300, 1000, z};
  EXPECT_EQ(obstacle_grid_collide(second, &inside, &beyond, &hit, &n), first);
  const sVector miss_s{x - 10000, 1000, z + 20000}, miss_e{x, 1000, z + 20000};
  EXPECT_EQ(obstacle_grid_collide(0, &miss_s, &miss_e, &hit, &n), 0u);
  kill(first);
  kill(second);
}

// ---- break effects ----------------------------------------------------------------------------

TEST_F(TrackObj, PiecesAtRestEndInKill) {
  const uint32_t id =
      make(fall_class, "crate.sm", 51200, 0, 51200,
           ":shatter3d 3 plank.sm 100 40 plank.sm 100 40 plank.sm 100 40 :bang :track_height 0");
  sObstacleData *d = obstacle_data(id);
  ASSERT_NE(d->pieces, nullptr);
  EXPECT_EQ(d->pieces->count, 3);
  msg_send1(id, MSG_OBSTACLE_HIT, 0);
  EXPECT_TRUE(d->pieces->flags & PIECES_BROKEN);
  EXPECT_TRUE(in(special_draw_list, id));
  msg_send1(id, MSG_OBSTACLE_HIT, 0);  // a second hit does nothing
  int frames = 0;
  while (!deleting(id) && frames < 2000) {
    msg_send(id, MSG_SHATTER_STEP);
    frames++;
  }
  EXPECT_LT(frames, 2000);
  EXPECT_EQ(d->pieces->done_count, 3);
  world_flush_pending();
  EXPECT_EQ(object_data(id), nullptr);
}

TEST_F(TrackObj, FragmentsExpireIntoKill) {
  const uint32_t id = make(spin_class, "barrel.sm", 61440, 0, 61440, ":type barrel :shatter barrelfr");
  sObstacleData *d = obstacle_data(id);
  ASSERT_NE(d->shatter, nullptr);
  msg_send1(id, MSG_SHATTER, 0);
  ASSERT_EQ(d->shatter->running, 1);
  EXPECT_FALSE(in_grid(id));
  for (int i = 0; i < d->shatter->face_count; i++) {
    EXPECT_GE(d->shatter->fragments[i].lifetime, 2000);
    EXPECT_LE(d->shatter->fragments[i].lifetime, 3023);
  }
  EXPECT_EQ(d->shatter->fragments[0].pair_role, 0);
  EXPECT_EQ(d->shatter->fragments[1].pair_role, 1);
  kill(id);
  // The end of the effect, by mode: a single race or a championship kills the object at once,
  // other modes end it through MSG_SHATTER_END (which kills it).
  sClass *recorder = class_create(CLASS_GAME_RECORD_SIZE, "SpinRecorder", sizeof(sSpinData), spin_class);
  ASSERT_NE(recorder, nullptr);
  class_add_method(recorder, MSG_KILL, 1, [](uint32_t o, intptr_t, intptr_t) {
    recorded_messages.push_back("kill");
    return super_call(spin_class, o);
  });
  class_add_method(recorder, MSG_SHATTER_END, 1, [](uint32_t o, intptr_t, intptr_t) {
    recorded_messages.push_back("shatter_end");
    return super_call(spin_class, o);
  });
  const int old_mode = game_mode;
  const struct {
    int mode;
    std::vector<std::string> messages;
  } modes[] = {{GAME_MODE_SINGLE_RACE, {"kill"}},
               {GAME_MODE_CHAMPIONSHIP, {"kill"}},
               {GAME_MODE_NET_RACE, {"shatter_end", "kill"}},
               {GAME_MODE_SPLIT_RACE, {"shatter_end", "kill"}}};
  for (const auto &m : modes) {
    game_mode = m.mode;
    const uint32_t o = make(recorder, "barrel.sm", 61440, 0, 61440, ":shatter barrelfr");
    msg_send1(o, MSG_SHATTER, 0);
    sObstacleData *od = obstacle_data(o);
    recorded_messages.clear();
    int frames = 0;
    while (od->shatter->running && frames < 400) {
      msg_send(o, MSG_SHATTER3D_STEP);
      frames++;
    }
    EXPECT_GE(frames * 20, 2000);
    EXPECT_LE(frames * 20, 3100);
    EXPECT_EQ(recorded_messages, m.messages) << m.mode;
    EXPECT_TRUE(deleting(o)) << m.mode;
    world_flush_pending();
  }
  game_mode = old_mode;
}

TEST_F(TrackObj, ALongShatterNameGivesNoEffect) {
  const uint32_t id = make(spin_class, "barrel.sm", 61440, 0, 61440, ":shatter abcdefghijklmnopq");
  EXPECT_EQ(obstacle_data(id)->shatter, nullptr);
  kill(id);
}

TEST_F(TrackObj, NegativeAndHugeCountsAreRefusedOrBounded) {
  const uint32_t neg = make(fall_class, "crate.sm", 0, 0, 0, ":shatter3d -4 plank.sm 1 1");
  EXPECT_EQ(obstacle_data(neg)->pieces, nullptr);
  const uint32_t huge = make(fall_class, "crate.sm", 0, 0, 0, ":shatter3dvfp splinter 10 2000000000 1 1");
  ASSERT_NE(obstacle_data(huge)->pieces, nullptr);
  EXPECT_LE(obstacle_data(huge)->pieces->count, 128);
  const uint32_t glow = make(crush_class, "car.sm", 0, 0, 0, ":police_glow -3 1 2 3");
  EXPECT_EQ(static_cast<sCrushData *>(object_data(glow))->light_count, 0);
  const uint32_t noisy =
      make(noisy_class, nullptr, 0, 0, 0, ":sound_list 9 a 1 1 1 1 b 1 1 1 1 c 1 1 1 1 d 1 1 1 1 e 1 1 1 1");
  EXPECT_EQ(static_cast<sNoisyData *>(object_data(noisy))->count, NOISY_ZONES);
  for (uint32_t id : {neg, huge, glow, noisy}) kill(id);
}

// ---- moving classes ---------------------------------------------------------------------------

TEST_F(TrackObj, ABounceGoesAfter20001Ms) {
  const uint32_t id = make(bounce_class, "cone.sm", 81920, 0, 81920, ":type cone");
  const uint32_t tank = player_tanks[0];
  ASSERT_NE(tank, 0u);
  msg_send1(id, MSG_HIT, tank);
  auto *d = static_cast<sBounceData *>(object_data(id));
  EXPECT_EQ(d->ob.moving, 1);
  EXPECT_TRUE(d->ob.gen.kv.world.base.flags & OBJ_ACTIVE);
  d->airborne = 1;
  int ms = 0;
  while (object_data(id) && ms < 30000) {
    // Keep it in the air: only the time since the hit counts here.
    d->airborne = 1;
    d->ob.gen.kv.world.base.y = d->ground_y + 100000;
    d->ob.gen.kv.velocity = {0, 0, 0};
    msg_send(id, MSG_UPDATE);
    world_flush_pending();  // the frame's end: deleted once killed
    ms += 20;
  }
  EXPECT_GE(ms, 20000);
  EXPECT_LE(ms, 20040);
}

TEST_F(TrackObj, AMoverWithoutCollidableIgnoresHits) {
  const uint32_t id = make(mover_class, "car.sm", 92160, 0, 92160, ":dist 30 :speed 6");
  const uint32_t hit = make(mover_class, "car.sm", 92160, 0, 92160, ":collidable true :dist 30");
  msg_send1(id, MSG_HIT, player_tanks[0]);
  msg_send1(hit, MSG_HIT, player_tanks[0]);
  EXPECT_FALSE(static_cast<sMoverData *>(object_data(id))->mover_flags & MOVER_HIT);
  EXPECT_TRUE(static_cast<sMoverData *>(object_data(hit))->mover_flags & MOVER_HIT);
  kill(id);
  kill(hit);
}

TEST_F(TrackObj, TrainStepsByType) {
  // A shuttle moves along x toward its end; an eagle circles its centre at its radius.
  const uint32_t bus =
      make(train_class, "bus.sm", 0, 0, 0, ":Speed 1 :Start_pos 0 0 0 :End_pos 100 0 0 :Cue_range 10000");
  auto *b = static_cast<sTrainData *>(object_data(bus));
  EXPECT_NEAR(b->gen.kv.velocity.x, 4096, 8);
  EXPECT_EQ(b->gen.kv.velocity.z, 0);
  const int32_t x0 = b->gen.kv.world.base.x;
  train_shuttle_step(bus, b);
  EXPECT_NEAR(b->gen.kv.world.base.x - x0, 320, 1);  // speed 1: 4096 a 256 ms, 320 in a 20 ms frame
  const uint32_t eagle =
      make(train_class, "birdy2.sm", 10240, 20480, 10240, ":Speed 15730 :Eagle :radius 15 :Cue_range 10000");
  auto *e = static_cast<sTrainData *>(object_data(eagle));
  EXPECT_GT(e->speed, 10000);
  EXPECT_LT(e->speed, 11000);
  train_eagle_step(eagle, e);
  const int32_t dx = e->gen.kv.world.base.x - 10240, dz = e->gen.kv.world.base.z - 10240;
  EXPECT_NEAR(std::hypot(dx, dz), 15 * 1024, 64);
  // A zero radius leaves the speed; no division by zero.
  const uint32_t zero = make(train_class, "birdy2.sm", 0, 0, 0, ":Speed 3 :Eagle :radius 0");
  EXPECT_EQ(static_cast<sTrainData *>(object_data(zero))->speed, 3);
  const uint32_t nospeed = make(train_class, "birdy2.sm", 0, 0, 0, ":Speed 0 :Eagle :radius 15");
  EXPECT_EQ(static_cast<sTrainData *>(object_data(nospeed))->speed, 0);
  // Out of cue range: back to waiting, unseen.
  b->cue_range = 1;
  b->state_step = train_shuttle_step;
  b->visible = 1;
  train_shuttle_step(bus, b);
  EXPECT_EQ(b->visible, 0);
  EXPECT_EQ(b->state_step, train_wait_cue);
  for (uint32_t id : {bus, eagle, zero, nospeed}) kill(id);
}

TEST_F(TrackObj, FlocksAreGoneAfter1000And3000Ms) {
  // Each flock stands 10 units to the +x of player 1's tank; within range the wait launches it
  // (birds and chickens away from the tank, bats at it), out of range it keeps waiting.
  const sWorldData *p = world_data(player_tanks[0]);
  const struct {
    const char *params;
    int32_t offset;
    flock_op step;
    int32_t x_sign;
    int ms;
  } cases[] = {
      {":activate_range 100000 :manu 68", 10240, flock_fly, 1, 4000},
      {":bat :activate_range 100000 :manu 68", 10240, flock_fly, -1, 4000},
      {":chicken :activate_range 100000", 10240, flock_run, 1, 3000},
      {":chicken :activate_range 5", 10240, flock_wait, 0, 0},
  };
  for (const auto &c : cases) {
    const char *params = c.params;
    const uint32_t id = make(flock_class, nullptr, p->base.x + c.offset, 0, p->base.z, params);
    auto *d = static_cast<sFlockData *>(object_data(id));
    const bool chickens = d->kind == FLOCK_CHICKENS;
    ASSERT_EQ(d->state_step, flock_wait);
    for (int f = 0; f < 8 && d->state_step == flock_wait; f++) {
      clock_frame_count = f;
      d->state_step(id, d);
    }
    EXPECT_EQ(d->state_step, c.step) << params;
    if (c.step == flock_wait) {
      kill(id);
      continue;
    }
    const int32_t vx = chickens ? d->animals[0].velocity.x : d->target_velocity.x;
    EXPECT_EQ(vx > 0 ? 1 : -1, c.x_sign) << params;
    EXPECT_EQ(d->timer, chickens ? 3000 : 1000);
    int ms = 0;
    while (!deleting(id) && ms < 10000) {
      d->state_step(id, d);
      ms += 20;
    }
    EXPECT_NEAR(ms, c.ms, 40) << params;
    EXPECT_FALSE(in(special_draw_list, id));
    for (const sFlockAnimal &a : d->animals)
      if (chickens) {
        EXPECT_GE(a.position.y, d->ground_y);
      }
    world_flush_pending();
  }
}

// ---- lamps, storm, scorch, reflections ----------------------------------------------------------

TEST_F(TrackObj, BlinkingLampsChangeEvery500MsOfTheirClock) {
  sLampsData d{};
  d.count = 1;
  lamp_table[0] = {};
  lamp_table[0].type = 2, lamp_table[0].on_time = 500, lamp_table[0].off_time = 500, lamp_table[0].lit = 1;
  lamp_table[0].timer = 500;
  const sVector c{lamp_table[0].x, 0, lamp_table[0].z};
  set_view_camera(0, &c, &fix_identity);
  const uint32_t id = 8;  // updates on frames whose low bits match
  int changes = 0, last = lamp_table[0].lit;
  for (int f = 0; f < 8 * 26; f++) {
    clock_frame_count = f;
    if (((static_cast<uint32_t>(f) ^ id) & 7) == 0) {
      lamps_update_single(id, &d);
    }
    if (lamp_table[0].lit != last) changes++, last = lamp_table[0].lit;
  }
  // 26 updates of 20 ms: 520 ms of the lamp's clock, one change.
  EXPECT_EQ(changes, 1);
}

TEST_F(TrackObj, LampsDatCountsAreBounded) {
  const struct {
    const char *text;
    int taken;
  } cases[] = {{"2\n1 2 3 255 0 0 0\n4 5 6 0 255 0 2 500 500 1\n", 2},
               {"-5\n1 2 3 4 5 6 0\n", 0},
               {"40\n", 0},
               {"nonsense", 0}};
  for (const auto &c : cases) {
    const std::string path = harness_dir() + "/levels/england/lampcase.dat";
    FILE *f = std::fopen(path.c_str(), "wb");
    std::fputs(c.text, f);
    std::fclose(f);
    sFFStream *s = ff_fopen(level_root, "lampcase.dat", "r");
    ASSERT_NE(s, nullptr);
    sLamp table[LAMPS_MAX];
    EXPECT_EQ(lamps_read(s, table, LAMPS_MAX), c.taken) << c.text;
    ff_fclose(s);
  }
  std::string many = "40\n";
  for (int i = 0; i < 40; i++) many += "1 2 3 4 5 6 0\n";
  FILE *f = std::fopen((harness_dir() + "/levels/england/lampcase.dat").c_str(), "wb");
  std::fputs(many.c_str(), f);
  std::fclose(f);
  sFFStream *s = ff_fopen(level_root, "lampcase.dat", "r");
  sLamp table[LAMPS_MAX];
  EXPECT_EQ(lamps_read(s, table, LAMPS_MAX), LAMPS_MAX);
  ff_fclose(s);
}

TEST_F(TrackObj, TheBoltStartsInTheQuadrantTheCameraFaces) {
  int seen = 0;
  for (int32_t heading : {0, 16384, 32768, 49152}) {
    sMatrix m;
    const sAngles a{0, heading, 0};
    fix_mat_from_angles(&m, &a);
    const sVector cam{0, 0, 0};
    set_view_camera(0, &cam, &m);
    storm_reset();
    storm_on = 1;
    storm_next_ms = 1;
    storm_update();
    seen |= 1 << bolt_quadrant;
    EXPECT_EQ(bolt_start.y, 102400);
    const int32_t ahead = 204800;
    if (bolt_quadrant == 0) {
      EXPECT_EQ(bolt_start.z, ahead);
    }
    if (bolt_quadrant == 1) {
      EXPECT_EQ(bolt_start.x, ahead);
    }
    if (bolt_quadrant == 2) {
      EXPECT_EQ(bolt_start.z, -ahead);
    }
    if (bolt_quadrant == 3) {
      EXPECT_EQ(bolt_start.x, -ahead);
    }
    storm_update();
    EXPECT_TRUE(bolt_drawn);
    EXPECT_GT(bolt_streak_count, 0);
    EXPECT_LE(bolt_streak_count, BOLT_SEGMENTS_MAX);
  }
  EXPECT_EQ(seen, 15);  // a quarter turn of the camera is a quadrant
  storm_reset();
  EXPECT_FALSE(bolt_drawn);
  EXPECT_EQ(storm_next_ms, 2000);
}

TEST_F(TrackObj, FogPerCourse) {
  char saved[sizeof loaded_course_name];
  std::memcpy(saved, loaded_course_name, sizeof saved);
  std::snprintf(loaded_course_name, sizeof loaded_course_name, "swamp");
  storm_restore_sky();
  EXPECT_TRUE(fog_on);
  std::snprintf(loaded_course_name, sizeof loaded_course_name, "england");
  storm_restore_sky();
  EXPECT_FALSE(fog_on);
  std::memcpy(loaded_course_name, saved, sizeof saved);
}

TEST_F(TrackObj, TheTwentyFifthScorchMarkRemovesTheOldest) {
  scorch_init();
  for (int i = 0; i < 25; i++) {
    const sVector p{20480 + i * 4096, 0, 2048};
    scorch_add(&p);
  }
  EXPECT_EQ(scorch_count, 24);
  EXPECT_EQ(scorch_oldest, 1);
  const sVector nowhere{100000000, 0, 100000000};
  scorch_add(&nowhere);
  EXPECT_EQ(scorch_count, 24);
  EXPECT_EQ(scorch_oldest, 1);
  clear_particles();
  scorch_init();
}

TEST_F(TrackObj, ReflectionsByBrakeReverseHeightAndSurface) {
  sTank *t = tank_data(player_tanks[0]);
  ASSERT_NE(t, nullptr);
  const sTank saved = *t;
  weather_kind = 1;
  t->is_player = 1;
  t->surface_left = t->surface_right = SURFACE_TRACK;
  for (sTrackCorner &c : t->corners) c.ground_height = t->phys_pos.y;
  // Braking hard at speed: two red quads.
  t->brake = 0xFFFF, t->throttle = 0, t->local_velocity.z = 5000;
  wet_reflections_draw(t);
  EXPECT_TRUE(t->reflect_on[0] && t->reflect_on[1]);
  EXPECT_EQ(particle_table[t->reflect_quad[0]].red, 128);
  EXPECT_EQ(particle_table[t->reflect_quad[0]].green, 0);
  // Reversing: rebuilt white.
  t->brake = 0, t->throttle = -0xFFFF, t->local_velocity.z = -2000;
  wet_reflections_draw(t);
  EXPECT_TRUE(t->reflect_on[0]);
  EXPECT_EQ(particle_table[t->reflect_quad[0]].green, 128);
  // Off the track on the left, or high above the ground: none on that side or both.
  t->surface_left = 2;
  wet_reflections_draw(t);
  EXPECT_FALSE(t->reflect_on[0]);
  EXPECT_TRUE(t->reflect_on[1]);
  for (sTrackCorner &c : t->corners) c.ground_height = t->phys_pos.y - 4000;
  wet_reflections_draw(t);
  EXPECT_FALSE(t->reflect_on[1]);
  // No rain: none.
  for (sTrackCorner &c : t->corners) c.ground_height = t->phys_pos.y;
  t->surface_left = SURFACE_TRACK;
  wet_reflections_draw(t);
  weather_kind = 0;
  wet_reflections_draw(t);
  EXPECT_FALSE(t->reflect_on[0] || t->reflect_on[1]);
  *t = saved;
}

// ---- network entry ------------------------------------------------------------------------------

TEST_F(TrackObj, ANetworkFallNamesOnlyPlainShapeFiles) {
  const struct {
    const char *name;
    bool made;
  } cases[] = {{"crate", true}, {"..\\x", false}, {"a/b", false},
               {"a.sm", false}, {"", false},      {"nosuch", false}};
  for (const auto &c : cases) {
    sNetFallEntry e{};
    e.x = 12345, e.y = 0, e.z = 23456;
    e.rotation[0] = 4096;         // entry 0 = 4096
    e.rotation[2] = 4096u << 14;  // entry 5
    e.rotation[4] = 4096;         // entry 8
    std::memcpy(e.shape, c.name, strnlen(c.name, sizeof e.shape));
    e.margin = 512;
    const uint32_t id = fall_create_from_net(&e);
    EXPECT_EQ(id != 0, c.made) << c.name;
    if (!id) continue;
    const sObstacleData *d = obstacle_data(id);
    EXPECT_EQ(d->gen.kv.world.matrix.m[0], 4096);
    EXPECT_EQ(d->gen.kv.world.matrix.m[5], 4096);
    EXPECT_EQ(d->gen.kv.world.matrix.m[8], 4096);
    EXPECT_TRUE(in_grid(id));
    EXPECT_EQ(d->coll_radius, 512);
    kill(id);
  }
}

}  // namespace

namespace {

// Places view 0's camera at the world point (the next race frame puts it back).
void camera_at(int32_t x, int32_t z) {
  const sVector c{x, 0, z};
  set_view_camera(0, &c, &fix_identity);
}

TEST_F(TrackObj, AGateNearPlayerOneSwingsShutAndReboundsFirst) {
  const sWorldData *p = world_data(player_tanks[0]);
  const uint32_t near = make(closer_class, "gatearm.sm", p->base.x + 10240, 0, p->base.z, ":solidity 100");
  const uint32_t far = make(closer_class, "gatearm.sm", p->base.x + 204800, 0, p->base.z, ":solidity 100");
  for (uint32_t id : {near, far}) {
    const sAngles raised{0, 0, -80 * 182};
    fix_mat_from_angles(&world_data(id)->matrix, &raised);
  }
  auto *n = static_cast<sCloserData *>(object_data(near));
  auto *f = static_cast<sCloserData *>(object_data(far));
  int rebounds = 0, frames = 0;
  for (; frames < 2000 && !(n->closer_flags & CLOSER_SHUT); frames++) {
    clock_frame_count = frames;
    const uint32_t before = n->closer_flags;
    n->state_step(near, n);
    f->state_step(far, f);
    rebounds += !(before & CLOSER_REBOUNDING) && (n->closer_flags & CLOSER_REBOUNDING);
  }
  EXPECT_TRUE(n->closer_flags & CLOSER_SHUT);
  EXPECT_GE(rebounds, 1);
  sAngles a{};
  fix_mat_to_angles(&world_data(near)->matrix, &a);
  EXPECT_NEAR(static_cast<int16_t>(a.z), 0, 400);  // shut, within the matrix's rounding
  EXPECT_EQ(f->state_step, closer_wait);           // too far from player 1: never moves
  kill(near);
  kill(far);
}

TEST_F(TrackObj, ACrushedCarSinksToItsLimitAndItsLightsBreak) {
  const uint32_t id =
      make(crush_class, "car.sm", 30720, 0, 30720,
           ":multi_crush car.sm :crush_limit 400 :crush_amount 4 :horiz_amount 31 :police_glow 2 255 0 0 "
           "-1000 2000 0 0 0 255 1000 "
           "2000 0 :siren :bash_sound crunch");
  auto *d = static_cast<sCrushData *>(object_data(id));
  ASSERT_EQ(d->light_count, 2);
  EXPECT_EQ(d->crush_limit, 50);
  EXPECT_EQ(d->siren_rate, 22050);
  EXPECT_TRUE(in(crush_list, id));
  EXPECT_FALSE(in_grid(id));
  sTank *t = tank_data(player_tanks[0]);
  const sBaseData saved = t->kv.world.base;
  t->kv.world.base.x = 30720, t->kv.world.base.z = 30720 + 1000;
  const sShapeMesh *m = d->ob.gen.kv.world.mesh;
  for (int k = 0; k < 400; k++) msg_send1(id, MSG_CRUSH, player_tanks[0]);
  t->kv.world.base = saved;
  const sMeshVertex *v = shape_vertices(m);
  int at_limit = 0;
  for (int i = 0; i < m->vertex_count; i++) {
    if (v[i].y > 0) {
      EXPECT_GE(v[i].y, d->crush_limit);  // the roof sinks no lower; the floor stays
    }
    at_limit += v[i].y == d->crush_limit;
  }
  EXPECT_GT(at_limit, 0);
  EXPECT_EQ(v[0].y, 144);  // out of the tank's reach: untouched
  // The added height tapers to nothing at the box's sides.
  const sVector edge{30720 + d->ob.gen.kv.box_max.x, 0, 30720};
  EXPECT_EQ(crush_height_at(id, &edge), 0);
  // Driving over the lights breaks them; the siren winds down from 22050 to 11025, then stops.
  const sVector light{30720 - 1000, 0, 30720};
  crush_height_at(id, &light);
  EXPECT_EQ(d->lights_broken, 1);
  EXPECT_EQ(d->lights[0].state, 2);
  int ms = 0;
  while (d->siren_rate && ms < 5000) {
    msg_send(id, MSG_UPDATE);
    ms += 20;
  }
  EXPECT_NEAR(ms, (22050 - 11025) / 8, 40);
  kill(id);
}

TEST_F(TrackObj, AUfoEventWithoutItsTargetOnlyDeletesItself) {
  const uint32_t id =
      make(bckgrdob_class, nullptr, 0, 0, 0, ":ufo :target nosuchthing :new_pos 1 2 3 :inrange 40");
  bckgrdob_reset();
  auto *d = static_cast<sBckgrdObData *>(object_data(id));
  EXPECT_EQ(d->target, 0);
  camera_at(0, 0);
  msg_send(id, MSG_UPDATE);
  EXPECT_TRUE(d->triggered);
  EXPECT_TRUE(deleting(id));
  world_flush_pending();
}

TEST_F(TrackObj, ASignToppledLiesOutOfTheGridAndStandsAgain) {
  const sWorldData *p = world_data(player_tanks[0]);
  const uint32_t id = make(fall_class, "chevron.sm", p->base.x + 4096, p->base.y, p->base.z, ":solidity 40");
  auto *d = static_cast<sFallData *>(object_data(id));
  ASSERT_TRUE(d->fall_flags & FALL_RESETTABLE);
  ASSERT_TRUE(in_grid(id));
  sTank *t = tank_data(player_tanks[0]);
  const sVector v = t->kv.velocity, lv = t->local_velocity;
  t->kv.velocity = {200000, 0, 0}, t->local_velocity = {0, 0, 200000};
  msg_send1(id, MSG_HIT, player_tanks[0]);
  t->kv.velocity = v, t->local_velocity = lv;
  EXPECT_TRUE(d->fall_flags & FALL_KNOCKED);
  int frames = 0;
  while (d->ob.moving && frames < 2000) {
    msg_send(id, MSG_UPDATE);
    frames++;
  }
  EXPECT_LT(frames, 2000);
  EXPECT_FALSE(in_grid(id));
  EXPECT_LE(d->fall_angle, -16380);
  fall_reset(id);
  EXPECT_TRUE(in_grid(id));
  EXPECT_EQ(d->fall_flags, FALL_RESETTABLE);
  EXPECT_EQ(std::memcmp(d->rest_orientation, world_data(id)->matrix.m, sizeof d->rest_orientation), 0);
  world_flush_pending();
  kill(id);
}

TEST_F(TrackObj, AnOscillatingMoverWithFlipTurnsRoundAtTheEndOfItsLeg) {
  const uint32_t id = make(mover_class, "car.sm", 51200, 0, 51200,
                           ":oscillating true :flip_180 true :dist 2 :speed 10 :move_range 1000 :sortpos 1");
  auto *d = static_cast<sMoverData *>(object_data(id));
  d->mover_flags |= MOVER_TRAVELLING;
  camera_at(51200, 51200);
  const int32_t speed = d->speed;
  // 2 units at 10 units/s: a leg of 200 ms. The first ends in the 11th frame (204.8 units a
  // frame); the leg's overshoot counts toward the next, which end in the 21st and 31st.
  std::vector<int> flips;
  int32_t z_axis = world_data(id)->matrix.m[8];
  for (int k = 1; k <= 40; k++) {
    msg_send(id, MSG_UPDATE);
    const int32_t now = world_data(id)->matrix.m[8];
    if ((now < 0) != (z_axis < 0)) flips.push_back(k);
    z_axis = now;
  }
  EXPECT_EQ(flips, (std::vector<int>{11, 21, 31}));
  EXPECT_EQ(d->speed, speed);  // turned round, not reversed
  // Far from the camera it keeps its place.
  camera_at(51200 + 8000000, 51200);
  const sBaseData before = world_data(id)->base;
  for (int k = 0; k < 10; k++) msg_send(id, MSG_UPDATE);
  EXPECT_EQ(world_data(id)->base.x, before.x);
  EXPECT_EQ(world_data(id)->base.z, before.z);
  EXPECT_FALSE(d->mover_flags & MOVER_LIGHT);
  kill(id);
}

// Records drawn in a frame from view 0 placed 12 units behind the point, looking along +z.
int frame_records(const sBaseData &at) {
  const sVector eye{at.x, at.y + 2048, at.z - 12 * 1024};
  set_view_camera(0, &eye, &fix_identity);
  render_frame();
  return polygon_count + quad_count;
}

// A frame near each kind of drawn object draws it: more records with it than without it.
TEST_F(TrackObj, AFrameNearADrawnObjectDrawsIt) {
  for (int i = 0; i < LAMPS_MAX; i++) lamp_table[i].visible = 1;
  std::vector<uint32_t> ids = {named("crate1"), named("house1"),
                               static_cast<uint32_t>(crush_list->next->data)};
  for (int32_t id = 1; id <= object_table.highest_id; id++) {
    sClass *c = object_class(static_cast<uint32_t>(id));
    if (c == closer_class || c == lamps_class ||
        (c == fall_class && obstacle_data(static_cast<uint32_t>(id))->pieces))
      ids.push_back(static_cast<uint32_t>(id));
  }
  ASSERT_GE(ids.size(), 6u);
  for (uint32_t id : ids) {
    SCOPED_TRACE(object_class(id)->name);
    sBaseData at = world_data(id)->base;
    if (object_class(id) == lamps_class)
      at = {lamp_table[0].x, lamp_table[0].y, lamp_table[0].z + 1024, nullptr, 0};
    sList *list = in(special_draw_list, id) ? special_draw_list : standard_draw_list;
    ASSERT_TRUE(in(list, id));
    const int with = frame_records(at);
    list_remove(id, list);
    const int without = frame_records(at);
    list_insert_before(id, list);
    EXPECT_GT(with, without);
  }
}

// In the race frame: a cone hit by player 1's tank flies, lands, slides to rest and is entered
// in the grid again, inactive, where it came to rest.
TEST_F(TrackObj, AConeHitInTheRaceFlysLandsAndRests) {
  const uint32_t cone = named("cone1");
  ASSERT_NE(cone, 0u);
  sTank *t = tank_data(player_tanks[0]);
  ASSERT_NE(t, nullptr);
  const sVector saved_velocity = t->kv.velocity, saved_local = t->local_velocity;
  const sBaseData start = world_data(cone)->base;
  t->kv.velocity = {0, 0, 300000};
  t->local_velocity = {0, 0, 300000};
  msg_send1(cone, MSG_HIT, player_tanks[0]);
  t->kv.velocity = saved_velocity, t->local_velocity = saved_local;
  auto *d = static_cast<sBounceData *>(object_data(cone));
  EXPECT_EQ(d->ob.moving, 1);
  EXPECT_EQ(d->airborne, 1);
  const int frames = harness_run_until([&] { return !object_data(cone) || !d->ob.moving; }, 1500);
  ASSERT_NE(object_data(cone), nullptr) << "the cone left the ground after " << frames << " frames";
  EXPECT_LT(frames, 1500);
  const sBaseData &b = world_data(cone)->base;
  EXPECT_NE(b.z, start.z);
  EXPECT_EQ(d->airborne, 0);
  EXPECT_EQ(b.y, d->ground_y);
  harness_run_frames(1);
  EXPECT_FALSE(b.flags & OBJ_ACTIVE);
  EXPECT_TRUE(in_grid(cone));
  const int32_t cx = std::clamp((b.x - obstacle_grid_origin_x) >> obstacle_grid_shift_x, 0, 7);
  const int32_t cz = std::clamp((b.z - obstacle_grid_origin_z) >> obstacle_grid_shift_z, 0, 7);
  EXPECT_EQ(obstacle_data(cone)->grid_cell, cz | cx << 16);
}

}  // namespace

// ---- faults found in review ---------------------------------------------------------------------

namespace {

// A travelling Mover beeps; the beep ends when it is hit (exploding or turned into a Spin) and when
// it finishes its one leg, and does not start again.
TEST_F(TrackObj, AMoverBeepEndsWhenHitOrFinished) {
  const struct {
    const char *record;
    bool hit;
  } cases[] = {
      {"Mover nil 50.00 0.00 50.00 0 0 0 car.sm ( :collidable true :beep beep1 :dist 30 :speed 6 )", true},
      {"Mover nil 50.00 0.00 50.00 0 0 0 car.sm ( :collidable true :explode true :beep beep1 :dist 30 )",
       true},
      {"Mover nil 50.00 0.00 50.00 0 0 0 car.sm ( :beep beep1 :dist 1 :speed 50 )", false},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.record);
    const uint32_t id = load_one(c.record);
    ASSERT_NE(id, 0u);
    auto *d = static_cast<sMoverData *>(object_data(id));
    ASSERT_NE(d->beep_sound, nullptr);
    camera_at(50 * 1024, 50 * 1024);
    d->mover_flags |= MOVER_TRAVELLING;
    msg_send(id, MSG_UPDATE);
    const int32_t beep = d->beep_id;
    ASSERT_NE(beep, 0);
    EXPECT_TRUE(sound_is_playing(beep));
    if (c.hit) hit_at_speed(id, 200000);
    for (int k = 0; k < 20 && object_data(id); k++) msg_send(id, MSG_UPDATE);
    EXPECT_FALSE(sound_is_playing(beep));
    if (object_data(id)) {
      EXPECT_EQ(d->beep_id, 0);
    }
    world_flush_pending();
    if (object_data(id)) kill(id);
  }
}

// A shut gate that is hit swings open again and comes back shut.
TEST_F(TrackObj, AShutGateHitSwingsAndShutsAgain) {
  const sWorldData *p = world_data(player_tanks[0]);
  const uint32_t id = make(closer_class, "gatearm.sm", p->base.x + 10240, 0, p->base.z, ":solidity 100");
  auto *d = static_cast<sCloserData *>(object_data(id));
  d->closer_flags |= CLOSER_SHUT;  // shut where it stands
  d->state_step = closer_swing;
  world_schedule_deactivate(id);
  world_flush_pending();
  const auto z_angle = [&] {
    sAngles a{};
    fix_mat_to_angles(&world_data(id)->matrix, &a);
    return static_cast<int16_t>(a.z);
  };
  const int16_t shut = z_angle();
  msg_send1(id, MSG_HIT, player_tanks[0]);
  EXPECT_TRUE(world_data(id)->base.flags & OBJ_ACTIVE);
  int widest = 0, frames = 0;
  for (; frames < 2000; frames++) {
    msg_send(id, MSG_UPDATE);
    widest = std::max(widest, std::abs(z_angle() - shut));
    if (d->closer_flags & CLOSER_SHUT) break;
  }
  EXPECT_GT(widest, 400);  // it swung (some 5 degrees)
  EXPECT_TRUE(d->closer_flags & CLOSER_SHUT);
  EXPECT_NEAR(z_angle(), shut, 400);
  kill(id);
}

// Values at the ends of the int range in a world file give defined results: the box reaches the
// int limits, the rest thresholds are compared wide, the push and the speed wrap.
TEST_F(TrackObj, WorldFileExtremesAreHitAndUpdatedSafely) {
  const char *records[] = {
      "Obstacle nil 30.00 0.00 30.00 0 0 0 crate.sm ( :expand_coll_radius 2147483647 )",
      "Obstacle nil 30.00 0.00 30.00 0 0 0 crate.sm ( :expand_coll_radius -2147483648 )",
      "Bounce nil 30.00 0.00 30.00 0 0 0 cone.sm ( :threshold 2147483647 :elasticity 32767 )",
      "Bounce nil 30.00 0.00 30.00 0 0 0 cone.sm ( :threshold -2147483648 :friction 255 )",
      "Bounce nil 30.00 0.00 30.00 0 0 0 cone.sm ( :threshold -2147483648 :elasticity 32767 :max_deflect "
      "32767 "
      ":hit_rtsp_xshf 0 :hit_rtsp_xmul 32767 )",
      "Spin nil 30.00 0.00 30.00 0 0 0 barrel.sm ( :threshold 2147483647 :solidity -2147483648 )",
      "Spin nil 30.00 0.00 30.00 0 0 0 barrel.sm ( :threshold -2147483648 :elasticity -32768 )",
      "Mover nil 30.00 0.00 30.00 0 0 0 car.sm ( :collidable true :threshold 2147483647 )",
      "Mover nil 30.00 0.00 30.00 0 0 0 car.sm ( :oscillating true :speed -8192000 :dist -1 )",
  };
  camera_at(30 * 1024, 30 * 1024);
  for (const char *r : records) {
    SCOPED_TRACE(r);
    const uint32_t id = load_one(r);
    ASSERT_NE(id, 0u);
    if (object_class(id) == mover_class)
      static_cast<sMoverData *>(object_data(id))->mover_flags |= MOVER_TRAVELLING;
    hit_at_speed(id, 300000);
    for (int k = 0; k < 50 && object_data(id); k++) {
      msg_send(id, MSG_UPDATE);
      world_flush_pending();
    }
    const sVector s{30 * 1024 - 100000, 1000, 30 * 1024}, e{30 * 1024 + 100000, 1000, 30 * 1024};
    sVector hit{}, n{};
    obstacle_grid_collide(0, &s, &e, &hit, &n);
    if (object_data(id)) kill(id);
  }
  const uint32_t wide = load_one(records[0]), narrow = load_one(records[1]);
  EXPECT_EQ(kvworld_data(wide)->box_min.x, INT32_MIN);
  EXPECT_EQ(kvworld_data(wide)->box_max.y, INT32_MAX);
  sVector lo, hi;
  mesh_bounds(world_data(narrow)->mesh, &lo, &hi);
  const auto held = [](int64_t v) {
    return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
  };
  EXPECT_EQ(kvworld_data(narrow)->box_min.z, held(int64_t{lo.z} * 8 + 2147483648LL));
  EXPECT_EQ(kvworld_data(narrow)->box_max.x, held(int64_t{hi.x} * 8 - 2147483648LL));
  kill(wide);
  kill(narrow);
}

// A tipping piece that stops tipping lies flat turned to minus the heading of its z axis.
TEST_F(TrackObj, ATippedPieceLiesAtMinusItsHeading) {
  const uint32_t id = load_one(
      "Fall nil 60.00 0.00 60.00 0 0 0 crate.sm ( :shatter3d 3 plank.sm 100 40 plank.sm 100 40 plank.sm 100 "
      "40 :zelths 0.0 1.0 0.0 0.0 1.0 0.0 0.0 1.0 0.0 )");
  ASSERT_NE(id, 0u);
  sPieceFx *fx = obstacle_data(id)->pieces;
  ASSERT_NE(fx, nullptr);
  msg_send1(id, MSG_OBSTACLE_HIT, 0);
  for (int32_t heading : {8192, -12000, 20000}) {
    SCOPED_TRACE(heading);
    sPiece &p = fx->pieces[0];
    const sAngles tilted{2000, heading, 0};
    fix_mat_from_angles(&p.orientation, &tilted);
    p.flags = PIECE_TIPPING, p.last_pitch = 16384;  // the tilt fell: it comes to rest
    p.spin_x = p.spin_y = p.spin_z = 0, p.velocity = {0, 0, 0};
    fx->done_count = 0;
    msg_send(id, MSG_SHATTER_STEP);
    ASSERT_TRUE(p.flags & PIECE_AT_REST);
    sMatrix want;
    const sAngles flat{-16380, -heading, 0};
    fix_mat_from_angles(&want, &flat);
    for (int i = 0; i < 9; i++) EXPECT_NEAR(p.orientation.m[i], want.m[i], 64) << i;
  }
  kill(id);
}

// A piece sliding forward on the ground hops with its velocity turned by a pitch of 0..-8191: it
// never gains upward speed from a forward slide.
TEST_F(TrackObj, AHoppingPieceTurnsByANegativePitch) {
  const uint32_t id =
      load_one("Fall nil 60.00 0.00 60.00 0 0 0 crate.sm ( :shatter3d 1 plank.sm 100 40 :track_height 0 )");
  ASSERT_NE(id, 0u);
  sPieceFx *fx = obstacle_data(id)->pieces;
  ASSERT_NE(fx, nullptr);
  msg_send1(id, MSG_OBSTACLE_HIT, 0);
  sPiece &p = fx->pieces[0];
  int hops = 0, downward = 0;
  clock_frame_mod4 = static_cast<int32_t>(id & 3);
  for (int k = 0; k < 300 && hops < 20; k++) {
    p.flags = 0, p.spin_x = p.spin_y = p.spin_z = 0;
    p.velocity = {0, 0, 40000};
    p.position = {60 * 1024, fx->track_y + (p.mesh ? p.mesh->radius * 8 : 0) + 100000, 60 * 1024};
    msg_send(id, MSG_SHATTER_STEP);
    if (!(p.flags & PIECE_FLYING)) continue;
    hops++;
    EXPECT_LE(p.velocity.y, 0);
    downward += p.velocity.y < 0;
  }
  EXPECT_GE(hops, 5);
  EXPECT_GT(downward, 0);
  kill(id);
}

// A Mover with ":shatter" hit by a tank breaks into fragments, which fly and end it.
TEST_F(TrackObj, AShatteringMoverStepsItsFragmentsToTheEnd) {
  const uint32_t id =
      load_one("Mover nil 70.00 0.00 70.00 0 0 0 barrel.sm ( :collidable true :shatter barrelfr )");
  ASSERT_NE(id, 0u);
  const sObstacleData *d = obstacle_data(id);
  ASSERT_NE(d->shatter, nullptr);
  hit_at_speed(id, 200000);
  ASSERT_EQ(d->shatter->running, 1);
  int frames = 0;
  while (!deleting(id) && frames < 400) {
    msg_send(id, MSG_UPDATE);
    frames++;
  }
  EXPECT_LT(frames, 400);
  world_flush_pending();
}

// Every chicken flock shares the course's chicken shape; its radius is doubled once.
TEST_F(TrackObj, ChickenFlocksDoubleTheSharedRadiusOnce) {
  sShapeMesh *chicken = load_shape_mesh("chicken.sm", level_root);
  ASSERT_NE(chicken, nullptr);
  const uint16_t radius = chicken->radius;  // england's chicken flock doubled it
  const std::vector<uint32_t> ids = load_world(
      "Flock nil 10.00 0.00 10.00 0 0 0 nil ( :chicken :activate_range 25 )\n"
      "Flock nil 20.00 0.00 10.00 0 0 0 nil ( :chicken :activate_range 25 )\n"
      "Flock nil 30.00 0.00 10.00 0 0 0 nil ( :activate_range 25 )\n");
  ASSERT_EQ(ids.size(), 3u);
  EXPECT_EQ(chicken->radius, radius);
  // The flyers' own copies are doubled each.
  const sShapeMesh *bird = world_data(ids[2])->mesh;
  ASSERT_NE(bird, nullptr);
  EXPECT_EQ(bird->radius, static_cast<uint16_t>(load_shape_mesh("birdy2.sm", level_root)->radius * 2));
  for (uint32_t id : ids) kill(id);
}

// What a Spin's ground probe finds holds until the next probe: over ground that is not there no
// gravity pulls it on the frames between probes either.
TEST_F(TrackObj, ASpinOffTheGroundKeepsThatStateBetweenProbes) {
  const int32_t x = 4000000, z = 4000000;
  ASSERT_EQ(ground_height(x, z), GROUND_NONE);
  const uint32_t id = make(spin_class, "barrel.sm", x, 50000, z, ":type barrel");
  auto *d = static_cast<sSpinData *>(object_data(id));
  d->ob.moving = 1, d->spinning = 0, d->frame_count = 0;
  d->ground_y = 0;
  d->ob.gen.kv.velocity = {0, 0, 0};
  for (int k = 0; k < 6; k++) {
    msg_send(id, MSG_UPDATE);
    EXPECT_EQ(d->ob.gen.kv.velocity.y, 0) << "frame " << k;
  }
  EXPECT_EQ(world_data(id)->base.y, 50000);
  kill(id);
}

// A track object given no parameter block is shown like one without lap keys.
TEST_F(TrackObj, AnObstacleWithoutAParameterBlockIsShown) {
  const uint32_t id = new_object(obstacle_class);
  sWorldData *w = world_data(id);
  w->base.x = 20480, w->base.z = 20480;
  w->mesh = load_shape_mesh("crate.sm", level_root);
  msg_send1(id, MSG_PARAMS, 0);
  world_flush_pending();
  EXPECT_TRUE(in(standard_draw_list, id));
  EXPECT_TRUE(in_grid(id));
  kill(id);
}

}  // namespace

// ---- classes and edge cases, one small world file each -------------------------------------------

namespace {

// A record placed dx, dz units from player 1's tank (its world position in units), on the ground.
std::string near_player(const char *cls, double dx, double dz, const char *shape, const char *params) {
  const sWorldData *p = world_data(player_tanks[0]);
  char line[600];
  std::snprintf(line, sizeof line, "%s nil %.3f %.3f %.3f 0 0 0 %s ( %s )\n", cls, p->base.x / 1024.0 + dx,
                0.0, p->base.z / 1024.0 + dz, shape, params);
  return line;
}

// Runs the object's update until its state step is the one wanted (at most 8 frames: the cue is
// tested on one frame in eight); the frames taken.
int cue(uint32_t id, sTrainData *d) {
  int f = 0;
  for (; f < 8 && d->state_step == train_wait_cue; f++) {
    clock_frame_count = f;
    msg_send(id, MSG_UPDATE);
  }
  return f;
}

// The four moving kinds without ends each move by their own rule once player 1 is near.
TEST_F(TrackObj, TrainKindsMoveByTheirRule) {
  const sWorldData *p = world_data(player_tanks[0]);
  char plat[200];
  std::snprintf(plat, sizeof plat, ":Obs_Plat :Speed 2000 :Start_pos %.3f 0 %.3f :End_pos %.3f 5 %.3f",
                p->base.x / 1024.0 + 10, p->base.z / 1024.0, p->base.x / 1024.0 + 10, p->base.z / 1024.0);
  const std::vector<uint32_t> ids =
      load_world(near_player("Train", 10, 0, "bus.sm", plat) +
                 near_player("Train", 20, 0, "bus.sm", ":Ferris_Wheel :Car bus.sm :Base bus.sm :radius 10") +
                 near_player("Train", 30, 0, "bus.sm", ":Pirate_Ship :Speed 10") +
                 near_player("Train", 40, 0, "bus.sm", ":Yacht"));
  ASSERT_EQ(ids.size(), 4u);
  std::vector<sTrainData *> d;
  for (uint32_t id : ids) {
    d.push_back(static_cast<sTrainData *>(object_data(id)));
    EXPECT_EQ(d.back()->visible, 0);
    EXPECT_LE(cue(id, d.back()), 8);
    EXPECT_EQ(d.back()->visible, 1);
    EXPECT_EQ(d.back()->state_step, d.back()->move_step);
  }
  const int32_t y0 = world_data(ids[0])->base.y, yacht_rest = d[3]->start.y;
  int32_t platform_frames = 0, pirate_low = 0, pirate_high = 0, yacht_low = 0, yacht_high = 0;
  for (int f = 1; f <= 200; f++) {
    clock_frame_count = 100 + f;
    for (uint32_t id : ids) msg_send(id, MSG_UPDATE);
    if (f == 1) {
      EXPECT_EQ(world_data(ids[0])->base.y - y0, 156);  // 2000 x 20 >> 8
    }
    if (!platform_frames && d[0]->state_step == train_pause) platform_frames = f;
    pirate_low = std::min(pirate_low, d[2]->angle), pirate_high = std::max(pirate_high, d[2]->angle);
    const int32_t bob = world_data(ids[3])->base.y - yacht_rest;
    yacht_low = std::min(yacht_low, bob), yacht_high = std::max(yacht_high, bob);
  }
  // The platform rises 5 units at 156 a frame, pauses 5 s at the top and will come down.
  EXPECT_EQ(platform_frames, 33);
  EXPECT_EQ(d[0]->gen.kv.velocity.y, -2000);
  EXPECT_EQ(d[0]->end.y, y0);
  // The wheel turns by the frame time: 200 frames of 20 ms.
  EXPECT_EQ(d[1]->angle, 4000);
  // The ship swings to both sides; the yacht bobs above and below its rest height.
  EXPECT_GT(pirate_high, 1820);
  EXPECT_LT(pirate_low, -1820);
  EXPECT_GT(yacht_high, 0);
  EXPECT_LT(yacht_low, 0);
  for (uint32_t id : ids) kill(id);
}

// A shuttle at its end waits 5 s unseen, reappearing at its start or running back; the lander
// launches at player 1 once, flies up and is gone when out of its range.
TEST_F(TrackObj, ShuttleEndsPauseAndTheLanderFliesOff) {
  const sWorldData *p = world_data(player_tanks[0]);
  const double px = p->base.x / 1024.0, pz = p->base.z / 1024.0;
  char bus[200];
  std::snprintf(bus, sizeof bus, ":Speed 50 :Start_pos %.3f 0 %.3f :End_pos %.3f 0 %.3f", px + 10, pz,
                px + 12, pz);
  const std::vector<uint32_t> ids = load_world(near_player("Train", 10, 0, "bus.sm", bus) +
                                               near_player("Train", 20, 0, "bus.sm", ":Lunar_lander"));
  ASSERT_EQ(ids.size(), 2u);
  auto *s = static_cast<sTrainData *>(object_data(ids[0]));
  auto *l = static_cast<sTrainData *>(object_data(ids[1]));
  EXPECT_EQ(l->visible, 1);
  EXPECT_TRUE(in(special_draw_list, ids[1]));
  cue(ids[0], s);
  cue(ids[1], l);
  const sVector start = s->start, end = s->end;
  int frames = 0;
  while (s->state_step != train_pause && frames < 100) {
    msg_send(ids[0], MSG_UPDATE);
    frames++;
  }
  EXPECT_EQ(s->visible, 0);
  const sBaseData &b = world_data(ids[0])->base;
  const bool back_at_start = b.x == start.x && s->start.x == start.x;
  const bool turned = s->start.x == end.x && s->end.x == start.x && s->gen.kv.velocity.x < 0;
  EXPECT_TRUE(back_at_start != turned);
  int ms = 0;
  while (s->state_step == train_pause && ms < 10000) {
    msg_send(ids[0], MSG_UPDATE);
    ms += 20;
  }
  EXPECT_EQ(ms, 5000);
  EXPECT_EQ(s->state_step, train_wait_cue);
  // The lander: launched toward a point 10 units above the tank, it climbs and closes in.
  EXPECT_EQ(l->state_step, train_lander_launch);
  msg_send(ids[1], MSG_UPDATE);
  EXPECT_EQ(l->state_step, train_lander_fly);
  EXPECT_EQ(l->cue_range, 51200);
  for (int k = 0; k < 10; k++) msg_send(ids[1], MSG_UPDATE);
  EXPECT_LT(l->gen.kv.velocity.x, 0);
  EXPECT_GT(l->gen.kv.velocity.y, 0);
  l->cue_range = 1;  // player 1 out of its range
  msg_send(ids[1], MSG_UPDATE);
  EXPECT_TRUE(deleting(ids[1]));
  EXPECT_FALSE(in(special_draw_list, ids[1]));
  world_flush_pending();
  kill(ids[0]);
}

// ":extra_dist" runs half as far again beyond each end and widens the cue range about the run's
// middle; a ":Cue_range" given with it replaces the widened range.
TEST_F(TrackObj, ExtraDistanceAndTheCueRange) {
  const struct {
    const char *params;
    int32_t cue_range;
  } cases[] = {
      {":Start_pos 0 0 0 :End_pos 100 0 0 :extra_dist", 163840 + 2 * 51200},
      {":Start_pos 0 0 0 :End_pos 100 0 0 :extra_dist :Cue_range 30", 30 * 1024},
      {":Start_pos 0 0 0 :End_pos 100 0 0 :Cue_range 30", 30 * 1024},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.params);
    const uint32_t id = load_one(std::string("Train nil 0 0 0 0 0 0 bus.sm ( ") + c.params + " )");
    auto *d = static_cast<sTrainData *>(object_data(id));
    EXPECT_EQ(d->cue_range, c.cue_range);
    const bool extra = std::strstr(c.params, ":extra_dist");
    EXPECT_EQ(d->start.x, extra ? -51200 : 0);
    EXPECT_EQ(d->end.x, extra ? 153600 : 102400);
    EXPECT_EQ(world_data(id)->base.x, d->start.x);
    if (extra) {
      EXPECT_EQ(d->midpoint.x, 51200);
    }
    kill(id);
  }
}

}  // namespace

namespace {

// Player 1's tank, turned to the heading and driving at the speed along its own z axis, knocks
// the Fall; the Fall then updates until it lies (at most 2000 frames). The frames it swung.
int knock_over(uint32_t id, int32_t heading, int32_t speed) {
  sTank *t = tank_data(player_tanks[0]);
  const sTank saved = *t;
  const sAngles a{0, heading, 0};
  fix_mat_from_angles(&t->kv.world.matrix, &a);
  t->local_velocity = {0, 0, speed};
  t->kv.velocity = {0, 0, speed};
  fix_mat_mul_vec(&t->kv.velocity, &t->kv.velocity, &t->kv.world.matrix);
  msg_send1(id, MSG_HIT, player_tanks[0]);
  auto *d = static_cast<sFallData *>(object_data(id));
  int swung = 0;
  for (int f = 0; f < 2000 && d->ob.moving; f++) {
    swung += (d->fall_flags & FALL_SWINGING) != 0;
    msg_send(id, MSG_UPDATE);
  }
  *t = saved;
  return swung;
}

// A sign hit head-on topples at once; hit at an angle it first swings round. Driven into
// backwards it topples the other way. It lies at the ground's angle where its top comes down.
TEST_F(TrackObj, FallSwingReverseAndSlope) {
  const struct {
    int32_t heading, speed, raised;  // raised: world units the sign stands above the ground
    bool swings;
    int32_t land_angle;
  } cases[] = {
      {0, 200000, 0, false, 0},      // head-on: its face is across the tank's path
      {8192, 200000, 0, true, 0},    // at 45 degrees: it swings round first
      {0, -200000, 0, false, 0},     // backwards
      {0, 200000, 4096, false, -1},  // the ground falls away under its top: land_angle > 0
  };
  const sWorldData *p = world_data(player_tanks[0]);
  int32_t tip_forward = 0;
  for (const auto &c : cases) {
    SCOPED_TRACE(c.heading * 1000 + c.raised + (c.speed < 0));
    const int32_t x = p->base.x + 8192, z = p->base.z;
    const int32_t g = ground_height(x, z);
    ASSERT_NE(g, GROUND_NONE);
    const uint32_t id = make(fall_class, "chevron.sm", x, g + c.raised, z, ":solidity 40");
    auto *d = static_cast<sFallData *>(object_data(id));
    const int swung = knock_over(id, c.heading, c.speed);
    EXPECT_EQ(swung > 1, c.swings) << swung;
    EXPECT_FALSE(d->ob.moving);
    EXPECT_FALSE(in_grid(id));
    EXPECT_EQ((d->fall_flags & FALL_REVERSING) != 0, c.speed < 0);
    if (c.land_angle >= 0) {
      EXPECT_EQ(d->land_angle, c.land_angle);
    } else {
      sVector lo, hi;
      mesh_bounds(world_data(id)->mesh, &lo, &hi);
      EXPECT_EQ(d->land_angle, fix_atan2(c.raised, (hi.y - lo.y) * 8));
      EXPECT_GT(d->land_angle, 0);
    }
    EXPECT_EQ(d->fall_angle, -d->land_angle - 16380);
    // Which way its top went: the y axis's z part, forward and backward opposite.
    const int32_t top_z = world_data(id)->matrix.m[5];
    if (c.heading == 0 && c.raised == 0) {
      if (c.speed > 0) tip_forward = top_z;
      if (c.speed < 0) {
        EXPECT_NE(tip_forward, 0);
        EXPECT_TRUE((tip_forward > 0) != (top_z > 0)) << tip_forward << " " << top_z;
      }
    }
    kill(id);
  }
}

}  // namespace

namespace {

// Player 1's tank at (x, z) turned to the heading, driving forward at the speed, hits the object.
void hit_from(uint32_t id, int32_t x, int32_t z, int32_t heading, int32_t speed) {
  sTank *t = tank_data(player_tanks[0]);
  const sTank saved = *t;
  const sAngles a{0, heading, 0};
  fix_mat_from_angles(&t->kv.world.matrix, &a);
  t->kv.world.base.x = x, t->kv.world.base.z = z;
  t->local_velocity = {0, 0, speed};
  t->kv.velocity = {0, 0, speed};
  fix_mat_mul_vec(&t->kv.velocity, &t->kv.velocity, &t->kv.world.matrix);
  msg_send1(id, MSG_HIT, player_tanks[0]);
  *t = saved;
}

// A Spin hit from behind or in front tips over its front or back edge, hit from a side over a
// side edge, each against the push; hit off-centre it also spins about y. Defaults: elasticity 70,
// solidity 20, tumble 1 >> 8 and 1 >> 7 of the forward speed / 64, y spin factor 10.
TEST_F(TrackObj, ASpinReactsToTheHitByDirection) {
  const int32_t x = 20480, z = 20480, speed = 256000;  // speed / 64 = 4000
  const struct {
    int32_t heading;         // the tank's: 0 drives along +z, 16384 along -x
    int32_t from_x, from_z;  // the tank's place relative to the Spin
    int32_t axis, tumble_x, tumble_z, heading_spin;
    sVector velocity;
  } cases[] = {
      {0, 0, -4096, 0, -15, 0, 0, {0, 0, 178 * speed >> 13}},
      {32768, 0, 4096, 0, 15, 0, 0, {0, 0, -(178 * speed >> 13)}},
      {16384, 4096, 0, 1, 0, -31, 0, {-(178 * speed >> 13), 0, 0}},
      {-16384, -4096, 0, 1, 0, 31, 0, {178 * speed >> 13, 0, 0}},
      {0, 1024, -4096, 0, -15, 0, 10 * 4000 * 1024 >> 11, {0, 0, 0}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.heading + c.from_x);
    const uint32_t id = make(spin_class, "barrel.sm", x, 0, z, ":sortpos 1");
    auto *d = static_cast<sSpinData *>(object_data(id));
    hit_from(id, x + c.from_x, z + c.from_z, c.heading, speed);
    EXPECT_EQ(d->tumble_axis, c.axis);
    EXPECT_EQ(d->tumble_x, c.tumble_x);
    EXPECT_EQ(d->tumble_z, c.tumble_z);
    EXPECT_EQ(d->spinning, 1);
    EXPECT_EQ(d->ob.moving, 1);
    if (c.heading_spin) {
      EXPECT_NEAR(d->heading_spin, c.heading_spin, 40);
    } else {
      EXPECT_NEAR(d->ob.gen.kv.velocity.x, c.velocity.x, 8);
      EXPECT_NEAR(d->ob.gen.kv.velocity.z, c.velocity.z, 8);
      EXPECT_EQ(d->heading_spin, 0);
    }
    kill(id);
  }
}

// A Bounce hit at more than 250000 forward speed tumbles forward or backward at random; at 250000
// or less always the same way.
TEST_F(TrackObj, ABounceTumblesEitherWayOnlyAbove250000) {
  const struct {
    int32_t speed;
    int ways;
  } cases[] = {{100000, 1}, {250000, 1}, {250001, 2}, {400000, 2}};
  for (const auto &c : cases) {
    const uint32_t id = make(bounce_class, "cone.sm", 40960, 0, 40960, ":type cone");
    auto *d = static_cast<sBounceData *>(object_data(id));
    int seen[2] = {0, 0};
    for (int k = 0; k < 64; k++) {
      hit_from(id, 40960, 40960 - 4096, 0, c.speed);
      seen[d->flip ? 1 : 0]++;
    }
    EXPECT_EQ((seen[0] > 0) + (seen[1] > 0), c.ways) << c.speed;
    if (c.ways == 1) {
      EXPECT_EQ(seen[1], 0) << c.speed;
    }
    kill(id);
  }
}

// A screen-shake event shakes view 0's camera once the camera comes within its range, for its
// ":time" in seconds kept in 16 bits of ms (a time of 40 s or 65 s wraps negative: no shake;
// 66 s wraps to 464 ms), then deletes itself.
TEST_F(TrackObj, AScreenShakeWaitsForTheCameraAndWrapsItsTime) {
  const struct {
    const char *time;
    int16_t shake_time, camera_time;
  } cases[] = {{"2", 2000, 2000}, {"40", -25536, 0}, {"65", -536, 0}, {"66", 464, 464}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.time);
    const uint32_t id =
        load_one(std::string("BckgrdOb nil 100.00 0.00 100.00 0 0 0 nil ( :screen_shake :time ") + c.time +
                 " :max_amount 600 :inrange 20 )");
    auto *d = static_cast<sBckgrdObData *>(object_data(id));
    EXPECT_EQ(d->shake_time, c.shake_time);
    sCameraData *cam = camera_data(viewport_cameras[0]);
    ASSERT_NE(cam, nullptr);
    cam->shake_time = 0, cam->shake_amount = 0;
    camera_at(100 * 1024 + 21 * 1024, 100 * 1024);  // 21 units away: out of range
    msg_send(id, MSG_UPDATE);
    EXPECT_FALSE(d->triggered);
    EXPECT_EQ(cam->shake_amount, 0);
    camera_at(100 * 1024 + 19 * 1024, 100 * 1024);
    msg_send(id, MSG_UPDATE);
    EXPECT_TRUE(d->triggered);
    EXPECT_EQ(cam->shake_amount, 600);
    EXPECT_EQ(cam->shake_time, c.camera_time);
    EXPECT_TRUE(deleting(id));
    world_flush_pending();
  }
}

// A Smoker near view 0's camera puffs: the first puff from the shared jitter sequence
// (6 8 3 5 9 1 4 2 0 7), fading by dt >> 4 a frame; out of the camera's range its puffs freeze.
TEST_F(TrackObj, ASmokerPuffsNearTheCameraAndFreezesAway) {
  const struct {
    const char *params;
    int32_t vy, spin, angle, brightness, width, height, timer;
    uint8_t direction;
    int32_t white;
  } cases[] = {
      {":white", 2, 18, 1 << 11, 118, 27 << 4, 25 << 4, 157, 1, 1},
      {":billow", 5 / 4, 2, 4 << 11, 114, 25 << 4, 32 << 4, 156, 1, 0},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.params);
    const uint32_t id = load_one(std::string("Smoker nil 50.00 6.00 50.00 0 0 0 nil ( ") + c.params + " )");
    auto *d = static_cast<sSmokerData *>(object_data(id));
    EXPECT_TRUE(in(special_draw_list, id));
    EXPECT_EQ(d->white, c.white);
    const sBaseData &b = world_data(id)->base;
    camera_at(b.x, b.z);
    smoke_jitter_pos = 0;
    msg_send(id, MSG_UPDATE);
    EXPECT_EQ(d->visible, 1);
    const sSmokePuffLocal &p = d->puffs[SMOKE_PUFFS - 1];  // the last dead puff met
    ASSERT_EQ(p.live, 1);
    EXPECT_EQ(p.position.x, b.x + 6 * 128 - 576);
    EXPECT_EQ(p.position.y, b.y + 8 * 128 - 576);
    EXPECT_EQ(p.position.z, b.z + 3 * 128 - 576);
    EXPECT_EQ(p.vx, -1);
    EXPECT_EQ(p.vy, c.vy);
    EXPECT_EQ(p.spin_direction, c.direction);
    EXPECT_EQ(p.spin, c.spin);
    EXPECT_EQ(p.angle, c.angle);
    EXPECT_EQ(p.brightness, c.brightness);
    EXPECT_EQ(p.width, c.width);
    EXPECT_EQ(p.height, c.height);
    EXPECT_EQ(d->emit_timer, c.timer);
    msg_send(id, MSG_UPDATE);
    EXPECT_EQ(p.brightness, c.brightness - 1);  // 20 >> 4
    camera_at(b.x + 19200 * 8 + 1024, b.z);
    const sSmokePuffLocal frozen = p;
    msg_send(id, MSG_UPDATE);
    EXPECT_EQ(d->visible, 0);
    EXPECT_EQ(p.brightness, frozen.brightness);
    EXPECT_EQ(p.position.y, frozen.position.y);
    kill(id);
  }
}

}  // namespace

namespace {

// Police lights alternate dark and lit every 500 ms of frame time; a broken one fades by the frame
// time from its grey and then is out.
TEST_F(TrackObj, PoliceLightsBlinkEvery500MsAndFadeWhenBroken) {
  const uint32_t id =
      load_one("Crush nil 30.00 0.00 30.00 0 0 0 car.sm ( :police_glow 2 255 0 0 -1 2 0 0 0 255 1 2 0 )");
  auto *d = static_cast<sCrushData *>(object_data(id));
  ASSERT_EQ(d->light_count, 2);
  d->lights[0].state = 0, d->lights[0].timer = 100;
  d->lights[1].state = 2, d->lights[1].red = d->lights[1].green = d->lights[1].blue = 127;
  std::vector<int> flips;
  int out_at = 0;
  for (int f = 1; f <= 100; f++) {
    const uint8_t before = d->lights[0].state;
    msg_send(id, MSG_UPDATE);
    if (d->lights[0].state != before) flips.push_back(f);
    if (!out_at && d->lights[1].state == 3) out_at = f;
  }
  // The first change after 100 ms, then one every 25 frames of 20 ms.
  EXPECT_EQ(flips, (std::vector<int>{5, 30, 55, 80}));
  // 127 falls by 20 a frame while 20 is below it: 107, 87, 67, 47, 27, 7, then out.
  EXPECT_EQ(out_at, 7);
  kill(id);
}

// ":kick" pieces blast the race tanks within 20 units on x and z when the object breaks, except
// a tank whose shield is up.
TEST_F(TrackObj, KickBlastsNearTanksWithoutAShield) {
  const struct {
    int32_t shield, offset;
    bool blasted;
  } cases[] = {{0, 0, true}, {100, 0, false}, {0, 30 * 1024, false}};
  sTank *t = tank_data(player_tanks[0]);
  for (const auto &c : cases) {
    SCOPED_TRACE(c.shield * 1000 + c.offset);
    const sTank saved = *t;
    const uint32_t id = make(fall_class, "crate.sm", t->kv.world.base.x + c.offset + 2048, t->kv.world.base.y,
                             t->kv.world.base.z, ":kick :shatter3d 1 plank.sm 100 40");
    t->phys_pos = {t->kv.world.base.x, t->kv.world.base.y, t->kv.world.base.z};
    t->shield_strength = c.shield;
    t->kv.velocity = {0, 0, 0};
    msg_send1(id, MSG_OBSTACLE_HIT, 0);
    EXPECT_EQ(t->kv.velocity.x != 0, c.blasted);
    *t = saved;
    kill(id);
  }
}

// A ":zelths" piece placed at ground level stands, tips over when broken and lies flat once its
// tilt stops growing; one placed above the ground falls and rests as other pieces do.
TEST_F(TrackObj, ZelthsPiecesTipOverAndLieFlat) {
  const struct {
    const char *offset;
    bool standing;
  } cases[] = {{"1.0 0.0 0.0", true}, {"0.0 0.0 1.0", true}, {"0.0 2.0 0.0", false}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.offset);
    const uint32_t id = load_one(
        std::string("Fall nil 60.00 0.00 60.00 0 0 0 crate.sm ( :shatter3d 1 plank.sm 100 40 :track_height "
                    "0 :zelths ") +
        c.offset + " )");
    sPieceFx *fx = obstacle_data(id)->pieces;
    ASSERT_NE(fx, nullptr);
    sPiece &p = fx->pieces[0];
    EXPECT_EQ((p.flags & PIECE_STANDING) != 0, c.standing);
    msg_send1(id, MSG_OBSTACLE_HIT, 0);
    bool tipped = false;
    int frames = 0;
    while (!(p.flags & PIECE_AT_REST) && frames < 2000) {
      msg_send(id, MSG_SHATTER_STEP);
      tipped |= (p.flags & PIECE_TIPPING) != 0;
      frames++;
    }
    EXPECT_LT(frames, 2000);
    EXPECT_EQ(tipped, c.standing);
    if (c.standing) {
      // Flat: its z axis points straight down.
      EXPECT_LT(p.orientation.m[7], -4000);
    }
    EXPECT_TRUE(deleting(id));  // every piece at rest: the object goes
    world_flush_pending();
  }
}

}  // namespace
