// Track objects in a real race on the sample course england, through the race harness: the player's tank,
// alone on the course, is put down before an object and driven at it with the accelerate key; the objects
// answer as the race frame runs them.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "core/controls.h"
#include "core/param.h"
#include "core/sound.h"
#include "core/world.h"
#include "game/classes.h"
#include "game/kvworld.h"
#include "game/level.h"
#include "game/mainloop.h"
#include "game/session.h"
#include "game/trackobj/crush.h"
#include "game/trackobj/fall.h"
#include "game/trackobj/flock.h"
#include "game/trackobj/lamps.h"
#include "game/trackobj/obstacle.h"
#include "game/trackobj/storm.h"
#include "game/waypoint.h"
#include "graphics/ground.h"
#include "graphics/render.h"
#include "graphics/shape.h"
#include "graphics/texture.h"
#include "platform/plat_audio.h"
#include "tanks/tank.h"
#include "tests/support/race_harness.h"

namespace {

constexpr int32_t UNIT = 1024;  // world units per unit

class TrackObjRace : public ::testing::Test {
 public:
  // One race for the whole program, started by the first test (the copy of the installation is
  // named after it, so programs running side by side each have their own): the AI tanks leave
  // it, the countdown runs out.
  void SetUp() override {
    static bool started = false;
    if (started) return;
    started = true;
    plat_audio_set_offline(1);
    harness_start();  // drawn: the device loads the shapes that give the objects their boxes
    harness_start_race("england", GAME_MODE_SINGLE_RACE, 0, 1);
    render_custom_hook = [] {};
    render_overlay_hook = nullptr;
    for (uint32_t id : ai_tanks)
      if (id) world_schedule_deactivate(id);
    harness_run_frames(200);
  }
  void TearDown() override { harness_key(controls_keys[5], false); }

  static sTank *player() { return tank_data(player_tanks[0]); }
  // Puts the player's tank down at (x, z) world units facing along (dx, dz), at rest.
  static sTank *place(int32_t x, int32_t z, double dx, double dz) {
    sTank *t = player();
    const double a = std::atan2(-dx, dz) * 32768.0 / M_PI;
    const sAngles angles{0, static_cast<int32_t>(std::lround(a)) & 0xFFFF, 0};
    fix_mat_from_angles(&t->parts[TANK_PART_BODY].matrix, &angles);
    t->phys_pos = {x, 20000, z};
    t->kv.velocity = {0, 0, 0};
    t->track_speed = t->yaw_speed = t->pitch_speed = t->roll_speed = 0;
    msg_send(player_tanks[0], MSG_PLACE_TANK);
    harness_run_frames(20);  // settles on the ground
    return t;
  }
  static void accelerate(bool down) { harness_key(controls_keys[5], down); }
  static uint32_t named(const char *name) {
    sSymbol *s = sym_intern(name);
    return s && s->value.tag == SYM_OBJECT ? static_cast<uint32_t>(s->value.value) : 0;
  }
  static std::vector<uint32_t> of_class(sClass *cls) {
    std::vector<uint32_t> ids;
    for (int32_t id = 1; id <= object_table.highest_id; id++)
      if (object_class(static_cast<uint32_t>(id)) == cls && !deleting(static_cast<uint32_t>(id)))
        ids.push_back(static_cast<uint32_t>(id));
    return ids;
  }
  static bool deleting(uint32_t id) { return world_delete_list && list_contains(id, world_delete_list); }
  static bool shown(uint32_t id) {
    const sObstacleData *d = obstacle_data(id);
    return d && d->grid_cell >= 0 && list_contains(id, standard_draw_list);
  }
};

TEST_F(TrackObjRace, TheFirstConeOnTheLineIsKnockedAsideByTheTankDrivingAtIt) {
  const uint32_t cone = named("cone1");
  ASSERT_NE(cone, 0u);
  const sBaseData start = world_data(cone)->base;
  // 20 units before it on the line, driving straight at it.
  place(start.x, start.z - 20 * UNIT, 0, 1);
  accelerate(true);
  const auto *d = static_cast<const sObstacleData *>(object_data(cone));
  const int frames = harness_run_until([&] { return !object_data(cone) || d->moving; }, 400);
  accelerate(false);
  EXPECT_LT(frames, 400) << "the tank never hit the cone";
  harness_run_frames(300);
  ASSERT_NE(object_data(cone), nullptr);
  const sBaseData &b = world_data(cone)->base;
  EXPECT_GT(std::abs(b.x - start.x) + std::abs(b.z - start.z), UNIT);
}

TEST_F(TrackObjRace, TheGateShutsAsTheTankComesNear) {
  const std::vector<uint32_t> gates = of_class(closer_class);
  ASSERT_EQ(gates.size(), 1u);
  const auto *d = static_cast<const sCloserData *>(object_data(gates[0]));
  ASSERT_FALSE(d->closer_flags & CLOSER_SHUT);
  const sBaseData &g = world_data(gates[0])->base;
  place(g.x - 15 * UNIT, g.z, 1, 0);
  const int frames = harness_run_until([&] { return (d->closer_flags & CLOSER_SHUT) != 0; }, 1500);
  EXPECT_LT(frames, 1500);
}

TEST_F(TrackObjRace, TheFlocksLeaveWhenTheTankComes) {
  const std::vector<uint32_t> flocks = of_class(flock_class);
  ASSERT_FALSE(flocks.empty());  // two on the course, unless an earlier test of the race woke one
  for (uint32_t id : flocks) {
    const sBaseData b = world_data(id)->base;
    place(b.x - 10 * UNIT, b.z, 1, 0);
    const int frames =
        harness_run_until([&] { return object_class(id) != flock_class || deleting(id); }, 500);
    EXPECT_LT(frames, 500) << "flock " << id;
    harness_run_frames(1);
  }
  EXPECT_TRUE(of_class(flock_class).empty());
}

// Puts the player's tank 20 units before the lap gate on its lap `lap` and drives it across, so
// that it completes that lap (laps_done counts the completed laps; it is then on lap + 1); false
// when the count did not go up within 400 frames. The gate stands over 150 units from the
// lap objects and the chevron, so they change at once.
bool cross_lap_gate(int lap) {
  uint32_t before = 0;
  for (sListNode *n = waypoint_list->next; n != waypoint_list; n = n->next) {
    const auto *w = static_cast<const sWayPoint *>(object_data(static_cast<uint32_t>(n->data)));
    if (w && w->next[0] == static_cast<intptr_t>(waypoint_start)) before = static_cast<uint32_t>(n->data);
  }
  if (!before) return false;
  const sBaseData &s = world_data(waypoint_start)->base, &p = world_data(before)->base;
  const double dx = s.x - p.x, dz = s.z - p.z, len = std::hypot(dx, dz);
  sTank *t = TrackObjRace::place(static_cast<int32_t>(s.x - dx / len * 20 * UNIT),
                                 static_cast<int32_t>(s.z - dz / len * 20 * UNIT), dx, dz);
  t->current_waypoint = before;
  t->laps_done = static_cast<int16_t>(lap - 1);
  t->laps_recorded = lap - 1;
  TrackObjRace::accelerate(true);
  const int frames = harness_run_until([&] { return t->laps_done == lap; }, 400);
  TrackObjRace::accelerate(false);
  harness_run_frames(1);
  return frames < 400;
}

TEST_F(TrackObjRace, LapConesComeAndGoAsThePlayerStartsLaps2And3) {
  uint32_t lap2 = 0, lap3 = 0;
  for (uint32_t id : of_class(class_find("Bounce"))) {
    const sGenObstData *g = genobst_data(id);
    if (g->lap_to_add == 1) lap2 = id;
    if (g->lap_to_remove == 2) lap3 = id;
  }
  ASSERT_NE(lap2, 0u);
  ASSERT_NE(lap3, 0u);
  EXPECT_FALSE(shown(lap2));
  EXPECT_TRUE(shown(lap3));
  ASSERT_TRUE(cross_lap_gate(1));
  EXPECT_TRUE(shown(lap2));
  EXPECT_TRUE(shown(lap3));
  ASSERT_TRUE(cross_lap_gate(2));
  EXPECT_TRUE(shown(lap2));
  EXPECT_FALSE(shown(lap3));
}

TEST_F(TrackObjRace, TheChevronKnockedDownStandsAgainOnTheNextLap) {
  // The chevron on the north straight: the sign furthest north.
  uint32_t chevron = 0;
  for (uint32_t id : of_class(fall_class))
    if (!chevron || world_data(id)->base.z > world_data(chevron)->base.z) chevron = id;
  ASSERT_NE(chevron, 0u);
  const auto *d = static_cast<const sFallData *>(object_data(chevron));
  ASSERT_EQ(d->fall_flags, FALL_RESETTABLE);
  const sBaseData b = world_data(chevron)->base;
  place(b.x - 20 * UNIT, b.z, 1, 0);
  accelerate(true);
  const int frames = harness_run_until([&] { return (d->fall_flags & FALL_KNOCKED) != 0; }, 400);
  accelerate(false);
  ASSERT_LT(frames, 400) << "the tank never hit the chevron";
  harness_run_frames(300);  // it lies flat
  EXPECT_NE(d->fall_flags, FALL_RESETTABLE);
  ASSERT_TRUE(cross_lap_gate(1));
  EXPECT_EQ(d->fall_flags, FALL_RESETTABLE);
  EXPECT_EQ(std::memcmp(d->rest_orientation, world_data(chevron)->matrix.m, sizeof d->rest_orientation), 0);
}

TEST_F(TrackObjRace, RainFromLap2GivesReflectionsWhenBrakingAndLap3BringsBolts) {
  EXPECT_EQ(weather_kind, 0);
  ASSERT_TRUE(cross_lap_gate(1));
  sTank *t = player();
  // Up to speed on the straight past the gate, then braking hard.
  accelerate(true);
  harness_run_frames(60);
  accelerate(false);
  EXPECT_EQ(weather_kind, 1);
  EXPECT_EQ(storm_on, 0);
  harness_key(controls_keys[6], true);
  bool reflected = false;
  for (int i = 0; i < 30 && !reflected; i++) {
    harness_run_frames(1);
    reflected = t->reflect_on[0] && t->reflect_on[1];
  }
  harness_key(controls_keys[6], false);
  EXPECT_TRUE(reflected);
  ASSERT_TRUE(cross_lap_gate(2));
  harness_run_frames(20);  // the weather is looked at every 16th frame
  EXPECT_EQ(storm_on, 1);
  const int frames = harness_run_until([] { return storm_flash_ms > 0; }, 3000);
  EXPECT_LT(frames, 3000) << "no bolt in a minute of lap 3";
}

// The sound layer's record of a play: playing, and of the named sample.
bool playing(int32_t play_id, const char *sample) {
  if (!play_id || !sound_is_playing(play_id)) return false;
  const sSoundDesc *desc = sound_get_desc(play_id);
  return desc && desc->sample && std::strcmp(desc->sample->name, sample) == 0;
}

TEST_F(TrackObjRace, ThePoliceCarsSirenWailsWhileTheCameraIsNearAndStopsWhenItLeaves) {
  const std::vector<uint32_t> cars = of_class(crush_class);
  ASSERT_EQ(cars.size(), 1u);
  const auto *d = static_cast<const sCrushData *>(object_data(cars[0]));
  const sBaseData b = world_data(cars[0])->base;
  // Far up the straight (beyond the 80-unit box), then beside it facing away (the chase camera
  // hangs over the car), then far again.
  place(b.x, b.z + 120 * UNIT, 0, 1);
  EXPECT_FALSE(playing(d->siren_id, "pig"));
  place(b.x, b.z - 5 * UNIT, 0, -1);
  harness_run_frames(10);
  EXPECT_TRUE(playing(d->siren_id, "pig"));
  place(b.x, b.z + 120 * UNIT, 0, 1);
  harness_run_frames(10);
  EXPECT_FALSE(playing(d->siren_id, "pig"));
}

TEST_F(TrackObjRace, EachSoundZonePlaysItsSoundWhileTheCameraIsInIt) {
  const std::vector<uint32_t> noisy = of_class(noisy_class);
  ASSERT_EQ(noisy.size(), 1u);
  const auto *d = static_cast<const sNoisyData *>(object_data(noisy[0]));
  ASSERT_EQ(d->count, 2);
  for (int zone : {0, 1}) {
    const sNoisyEntry &e = noisy_table[zone];
    ASSERT_NE(e.sound, nullptr);
    place(e.x, e.z, 1, 0);
    harness_run_frames(10);
    EXPECT_EQ(d->current, zone);
    EXPECT_TRUE(playing(d->sound_id, e.sound->name)) << zone;
  }
}

// A chevron of its own knocked flat at (x, z) world units; it lies by the end.
uint32_t fallen_chevron(int32_t x, int32_t z) {
  const uint32_t id = new_object(fall_class);
  sWorldData *w = world_data(id);
  const int32_t g = ground_height(x, z);
  w->base.x = x, w->base.y = g == GROUND_NONE ? 0 : g, w->base.z = z;
  w->mesh = load_shape_mesh("chevron.sm", level_root);
  sParamBlock b{};
  param_clear(&b);
  std::snprintf(b.text, sizeof b.text, ":solidity 40 )");
  b.size = static_cast<int32_t>(std::strlen(b.text));
  msg_send1(id, MSG_PARAMS, msg_arg(&b));
  world_flush_pending();
  msg_send1(id, MSG_HIT, player_tanks[0]);
  return id;
}

// Before the swamp race: it runs on england, after the lap tests (it leaves the tank on lap 3).
// A sign lying within view of the camera when the lap changes stays down; a sign out of view
// stands again, and the one that stayed down stands at a later lap that finds it out of view.
TEST_F(TrackObjRace, AFallenSignInViewAtTheLapChangeStaysDown) {
  const sBaseData &gate = world_data(waypoint_start)->base;
  const uint32_t near = fallen_chevron(gate.x - 30 * UNIT, gate.z + 10 * UNIT);
  const uint32_t far = fallen_chevron(gate.x - 300 * UNIT, gate.z + 10 * UNIT);
  harness_run_frames(300);
  const auto *n = static_cast<const sFallData *>(object_data(near));
  const auto *f = static_cast<const sFallData *>(object_data(far));
  ASSERT_TRUE(n->fall_flags & FALL_KNOCKED);
  ASSERT_TRUE(f->fall_flags & FALL_KNOCKED);
  ASSERT_FALSE(n->ob.moving);
  ASSERT_TRUE(cross_lap_gate(1));
  EXPECT_TRUE(n->fall_flags & FALL_KNOCKED);  // in view: stays down
  EXPECT_EQ(n->ob.grid_cell, -1);
  EXPECT_EQ(f->fall_flags, FALL_RESETTABLE);  // out of view: stands
  EXPECT_NE(f->ob.grid_cell, -1);
  const sVector away{gate.x - 300 * UNIT, world_data(near)->base.y, gate.z + 40 * UNIT};
  msg_send1(near, MSG_RELOCATE, msg_arg(&away));
  ASSERT_TRUE(cross_lap_gate(2));
  EXPECT_EQ(n->fall_flags, FALL_RESETTABLE);
  for (uint32_t id : {near, far}) msg_send(id, MSG_KILL);
  world_flush_pending();
}

// Last, as it leaves england: swamp's beacon turns beside the road of its left straight, and the
// storm runs from the first lap.
TEST_F(TrackObjRace, OnSwampTheBeaconTurnsBesideTheLeftStraightInTheStorm) {
  leave_race();
  harness_start_race("swamp", GAME_MODE_SINGLE_RACE, 0, 1);
  render_custom_hook = [] {};  // the scene is not drawn
  render_overlay_hook = nullptr;
  for (uint32_t id : ai_tanks)
    if (id) world_schedule_deactivate(id);
  harness_run_frames(20);  // the weather of the first lap is set on the first frame
  ASSERT_STREQ(loaded_course_name, "swamp");
  EXPECT_EQ(beacon_enabled, 1);
  EXPECT_EQ(weather_kind, 1);
  EXPECT_EQ(storm_on, 1);
  // On the road 23 units east of the beacon (whose place is fixed), driving up the straight.
  const sVector beacon{-463278, 58000, 126986};
  sTank *t = place(beacon.x + 23 * UNIT, beacon.z, -0.15, -1);
  harness_run_frames(5);
  EXPECT_EQ(t->surface_left, SURFACE_TRACK);
  EXPECT_EQ(t->surface_right, SURFACE_TRACK);
  EXPECT_EQ(beacon_visible, 1);
  sMatrix before = beacon_orientation;
  harness_run_frames(10);
  EXPECT_NE(std::memcmp(&before, &beacon_orientation, sizeof before), 0);
  // Far down the course it is not drawn.
  place(beacon.x + 23 * UNIT, beacon.z + 200 * UNIT, 0, 1);
  EXPECT_EQ(beacon_visible, 0);
}

}  // namespace
