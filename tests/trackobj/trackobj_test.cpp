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

#include "core/base/ff.h"
#include "core/clock.h"
#include "core/param.h"
#include "core/world.h"
#include "game/bckgrdob.h"
#include "game/classes.h"
#include "game/crush.h"
#include "game/fall.h"
#include "game/flock.h"
#include "game/lamps.h"
#include "game/level.h"
#include "game/mainloop.h"
#include "game/mover.h"
#include "game/obstacle.h"
#include "game/storm.h"
#include "game/train.h"
#include "graphics/ground.h"
#include "graphics/render.h"
#include "graphics/shape.h"
#include "graphics/texture.h"
#include "tanks/tank.h"
#include "tests/support/race_harness.h"

namespace {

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
  const int old_mode = game_mode;
  for (int mode : {GAME_MODE_SINGLE_RACE, GAME_MODE_NET_RACE}) {
    game_mode = mode;
    const uint32_t o = mode == GAME_MODE_SINGLE_RACE
                           ? id
                           : make(spin_class, "barrel.sm", 61440, 0, 61440, ":shatter barrelfr");
    if (o != id) msg_send1(o, MSG_SHATTER, 0);
    sObstacleData *od = obstacle_data(o);
    int frames = 0;
    while (od->shatter->running && frames < 400) {
      msg_send(o, MSG_SHATTER3D_STEP);
      frames++;
    }
    EXPECT_GE(frames * 20, 2000);
    EXPECT_LE(frames * 20, 3100);
    EXPECT_TRUE(deleting(o)) << mode;  // killed, through MSG_SHATTER_END or at once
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
  EXPECT_EQ(b->gen.kv.world.base.x, x0 + b->gen.kv.velocity.x * 20 / 256);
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
  for (const char *params : {":activate_range 100000 :manu 68", ":chicken :activate_range 100000"}) {
    const uint32_t id = make(flock_class, nullptr, 20480, 0, 20480, params);
    auto *d = static_cast<sFlockData *>(object_data(id));
    const bool chickens = d->kind == FLOCK_CHICKENS;
    d->state_step = chickens ? flock_run : flock_fly;
    d->timer = chickens ? 3000 : 1000;
    int ms = 0;
    while (!deleting(id) && ms < 10000) {
      d->state_step(id, d);
      ms += 20;
    }
    EXPECT_NEAR(ms, chickens ? 3000 : 4000, 40) << params;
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
  const int32_t z_axis = world_data(id)->matrix.m[8];
  const int32_t speed = d->speed;
  for (int k = 0; k < 40; k++) msg_send(id, MSG_UPDATE);  // 2 units at 10 units/s: 200 ms a leg
  EXPECT_EQ(d->speed, speed);
  EXPECT_TRUE(world_data(id)->matrix.m[8] != z_axis);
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
