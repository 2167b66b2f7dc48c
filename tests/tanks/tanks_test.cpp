// Tanks: the parameter readers on small files, the collision geometry, the gears, and the
// packed network state.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "core/base/ff.h"
#include "core/base/pool.h"
#include "core/fix.h"
#include "game/level.h"
#include "game/mainloop.h"
#include "game/session.h"
#include "game/settings.h"
#include "game/startup.h"
#include "game/trackobj/obstacle.h"
#include "tanks/aiprofile.h"
#include "tanks/ground_surface.h"
#include "tanks/obparams.h"
#include "tanks/tank.h"
#include "tanks/tank_internal.h"
#include "tests/support/temp_dir.h"

namespace {

// A scratch "data" root with files written by the test.
class TankFiles : public ::testing::Test {
 protected:
  // Each test gets a new scratch folder registered as a base directory, and the parameter tables
  // are reset to their defaults, so a test sees only the files it writes. The frame time is pinned
  // at 20 ms because the gear and collision tests change it.
  void SetUp() override {
    dir_ = temp_dir_new("tanks");
    ASSERT_FALSE(dir_.empty());
    pool_init();
    ff_init();
    base_ = ff_add_base_dir(dir_.c_str(), nullptr);
    ASSERT_NE(base_, nullptr);
    // The data root opens on the scratch base, so a bare name such as "ob.dat" passed to a reader
    // finds the file that write() put in dir_.
    ff_data_root = ff_open_root("", base_);
    obparams_defaults();
    fix_trig_init();
    game_frame_ms = 20;
  }
  // Teardown runs in the reverse order of SetUp. The defaults go back first so loaded values don't
  // leak into later tests, and the root closes before its base is removed. The error_code overload
  // keeps a failed folder removal from throwing.
  void TearDown() override {
    obparams_defaults();
    ff_close_root(ff_data_root);
    ff_data_root = nullptr;
    ff_remove_base_dir(base_);
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  void write(const char *name, const std::string &text) {
    // The temporary stream is written in binary mode, so there is no newline translation. It
    // closes at the end of the statement, so the file is complete before any reader opens it.
    std::ofstream(dir_ + "/" + name, std::ios::binary) << text;
  }
  std::string dir_;
  sFFBaseDir *base_ = nullptr;
};

// ---- obparams.dat -------------------------------------------------------------------------------
TEST_F(TankFiles, ObjectBlocksStoreConvertedValuesAndFlags) {
  // The unknown key and its 5 are skipped, and "maybe" is neither true nor false. In the crate
  // block the later flip_180 False clears what True set, leaving only snap_to_track.
  write("ob.dat",
        "object barrel ( :friction 3 :max_deflect 10 :collidable TRUE :flip_180 maybe "
        ":bash_sound clang_long_name :unknown 5 )\n"
        "object crate ( :flip_180 True :flip_180 False :snap_to_track true )\n");
  load_obparams("ob.dat");
  ASSERT_EQ(object_type_count, 2);
  const sObjectType *b = object_type_find("barrel");
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->friction, 3);
  // An angle of 10 degrees becomes 10 * 182 = 1820, the same scale the sample test checks as 20 *
  // 182.
  EXPECT_EQ(b->max_deflect, 1820);
  EXPECT_EQ(b->flags, OBJTYPE_COLLIDABLE);   // "maybe" leaves flip_180 as it was
  EXPECT_STREQ(b->bash_sound, "clang_lon");  // at most nine characters, terminated
  const sObjectType *c = object_type_find("crate");
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->flags, OBJTYPE_SNAP_TO_TRACK);
}

TEST_F(TankFiles, TwoObjectBlocksOnOneLineStoreOnlyTheFirst) {
  // After the first block closes, the rest of the line is dropped, so b is never stored.
  write("ob.dat", "object a ( :solidity 5 ) object b ( :solidity 6 )\n");
  load_obparams("ob.dat");
  ASSERT_EQ(object_type_count, 1);
  EXPECT_STREQ(object_types[0].name, "a");
  EXPECT_EQ(object_types[0].solidity, 5);
}

// Seconds become ms (10 -> 10000, 1.5 -> 1500) and world distances are times 1024 (3 -> 3072). A
// key from another section, or a whole unknown class, leaves its target at the default.
TEST_F(TankFiles, ClassSectionsConvertTheirValues) {
  write("ob.dat",
        "class shell ( :shell_speed 50 :shell_grav 4.0 :speed 99 )\n"
        "class regen_delays ( :mine 10 8 6 )\n"
        "class turbo ( :aiturbo 1234 )\n"
        "class aitank ( :reverse_time 1.5 :debunch_dist 3 )\n"
        "class nosuch ( :gravity 99 )\n");
  load_obparams("ob.dat");
  EXPECT_EQ(shell_params.shell_speed, 13107);
  EXPECT_EQ(shell_params.shell_grav, 1024);
  EXPECT_EQ(homer_params.speed, 17039);  // the homer key inside the shell section is skipped
  EXPECT_EQ(regen_delays[0][1], 10000);
  EXPECT_EQ(regen_delays[1][1], 8000);
  EXPECT_EQ(regen_delays[2][1], 6000);
  // aiturbo is stored as written; plyrturbo, which the file never names, keeps 65000.
  EXPECT_EQ(turbo_params.aiturbo, 1234);
  EXPECT_EQ(turbo_params.plyrturbo, 65000);
  EXPECT_EQ(aitank_params.reverse_time, 1500);
  EXPECT_EQ(aitank_params.debunch_dist, 3072);
  // 5 is the default, untouched by ":gravity 99" in the unknown class.
  EXPECT_EQ(general_params.gravity, 5);
}

// A file that can't be opened is not an error: no object types, and every table keeps its
// defaults.
TEST_F(TankFiles, MissingObparamsKeepsTheDefaults) {
  load_obparams("absent.dat");
  EXPECT_EQ(object_type_count, 0);
  EXPECT_EQ(general_params.circuit_power_mul, 70);
  EXPECT_EQ(shell_hit_params.no_slow_dist, 300);
  EXPECT_EQ(aitank_params.shell_miss_error[1][4], 1092);
}

// ---- surfs.dat ----------------------------------------------------------------------------------
const char *const surf_block =
    "surface %s drag_factor: 1 0 grip_factor: 2 1 slide_factor: 3 2 slide_factor_rain_light: 4 3 "
    "slide_factor_rain_medium: 5 4 slide_factor_rain_heavy: 6 5 slide_factor_snow_light: 7 6 "
    "slide_factor_snow_medium: 8 7 slide_factor_snow_heavy: 9 8 bump_factor: 10 9\n";

std::string block(const char *name) {
  // snprintf truncates at 600 bytes rather than overflowing. The filled block is well under that.
  char text[600];
  std::snprintf(text, sizeof text, surf_block, name);
  return text;
}

TEST_F(TankFiles, SurfacesReadAndNoneCopiesTrack) {
  // The table is zeroed first, so a factor the file never sets reads as 0 (grass's slide below).
  std::memset(ground_surfaces, 0, sizeof ground_surfaces);
  write("surfs.dat",
        block("none") + block("TRACK") +
            "x grass drag_factor: 7 7 drag_factor: 9 9 grip_factor: 1 1 "
            "grip_factor: 1 1 grip_factor: 1 1 grip_factor: 1 1 grip_factor: 1 1 grip_factor: 1 1 "
            "grip_factor: 1 1 grip_factor: 3 3\n");
  read_surface_file("surfs.dat");
  // Each factor takes two numbers, mul then shf: "slide_factor: 3 2" gives mul 3, and
  // "bump_factor: 10 9" gives shf 9.
  EXPECT_EQ(ground_surfaces[SURFACE_TRACK].slide.mul, 3);
  EXPECT_EQ(ground_surfaces[SURFACE_TRACK].bump.shf, 9);
  EXPECT_EQ(
      std::memcmp(&ground_surfaces[SURFACE_NONE], &ground_surfaces[SURFACE_TRACK], sizeof(sGroundSurface)),
      0);
  // A block that repeats keys keeps the later value and leaves the others.
  EXPECT_EQ(ground_surfaces[SURFACE_GRASS].drag.mul, 9);
  // Of the eight grip_factor entries only the last, 3 3, survives.
  EXPECT_EQ(ground_surfaces[SURFACE_GRASS].grip.mul, 3);
  EXPECT_EQ(ground_surfaces[SURFACE_GRASS].slide.mul, 0);
}

TEST(TankSurfaces, ScaleAndWeatherChoice) {
  sGroundSurface s{};
  s.slide = {1, 0};
  s.slide_rain_light = {2, 0};
  s.slide_rain_heavy = {3, 0};
  s.slide_snow_medium = {4, 0};
  // -7 with mul 1 and shf 1 is -3.5, which becomes -3. An arithmetic shift would give -4.
  EXPECT_EQ(surface_scale(-7, {1, 1}), -3);  // towards zero
  EXPECT_EQ(surface_scale(1000, {0, 0}), 0);
  EXPECT_EQ(surface_scale(5, {1, 40}), 0);                   // the shift is clamped to 31
  // The weather bits as these cases use them: 1 rain, 2 snow, 8 light, 16 medium, 32 heavy.
  EXPECT_EQ(surface_weather_slide(&s, 1 | 8 | 32)->mul, 2);  // light before heavy
  EXPECT_EQ(surface_weather_slide(&s, 1 | 2 | 32)->mul, 3);  // rain before snow
  EXPECT_EQ(surface_weather_slide(&s, 2 | 16)->mul, 4);
  EXPECT_EQ(surface_weather_slide(&s, 1)->mul, 1);  // rain without strength: plain slide
}

// ---- AI profiles ----------------------------------------------------------------------------------
TEST_F(TankFiles, ProfileSpeedsCountByProfile) {
  // How many speeds max_speed takes depends on the profile. Profile 1 takes four (4 is stored, [4]
  // stays 0), so the 5 lands where a key was due. Profile 11 takes all six and then reads accel
  // 99.
  write("ai.dat", "max_speed 1 2 3 4 5 6\naccel 99\n");
  std::memset(ai_profiles, 0, sizeof ai_profiles);
  load_aitank_params("ai.dat", 1);
  EXPECT_EQ(ai_profiles[1].max_speed[3], 4);
  EXPECT_EQ(ai_profiles[1].max_speed[4], 0);
  EXPECT_EQ(ai_profiles[1].accel, 0);  // the fifth value stood where a key was due: the end
  load_aitank_params("ai.dat", 11);
  EXPECT_EQ(ai_profiles[11].max_speed[5], 6);
  EXPECT_EQ(ai_profiles[11].accel, 99);
}

// Time is times 1000 (1.5 -> 1500), angles are times 182 (10 -> 1820), and distances are times
// 1024 (30 -> 30720, 1.5 -> 1536). A repeated key keeps its last value.
TEST_F(TankFiles, ProfileConversionsAndUnknownWords) {
  write("ai.dat",
        "turret_view_time_min 1.5 turret_view_angle 10 awareness_inrange 30 accel 1 accel 2 "
        "unknown look_ahead 7 steerrange_fac 1.5 1 2 0 0 0 0 0 0 0 0 0 junk 5 braking_power 9\n");
  std::memset(ai_profiles, 0, sizeof ai_profiles);
  load_aitank_params("ai.dat", 0);
  const sAIProfile &p = ai_profiles[0];
  EXPECT_EQ(p.turret_view_time_min, 1500);
  EXPECT_EQ(p.turret_view_angle, 1820);
  EXPECT_EQ(p.awareness_inrange, 30720);
  EXPECT_EQ(p.accel, 2);
  EXPECT_EQ(p.look_ahead, 7);  // an unknown word before a key is skipped
  EXPECT_EQ(p.steerrange_fac[0].range, 1536);
  EXPECT_EQ(p.braking_power, 0);  // an unknown word followed by a number ends the file
}

TEST_F(TankFiles, ProfileKeyOfTwentyFiveCharactersEndsTheFile) {
  // accel 5 is read before the 25-character word. After it nothing more is read, so look_ahead
  // stays 0.
  write("ai.dat", "accel 5 abcdefghijklmnopqrstuvwxy 3 look_ahead 4\n");
  std::memset(ai_profiles, 0, sizeof ai_profiles);
  load_aitank_params("ai.dat", 0);
  EXPECT_EQ(ai_profiles[0].accel, 5);
  EXPECT_EQ(ai_profiles[0].look_ahead, 0);
}

// ---- tank definition files ---------------------------------------------------------------------
TEST_F(TankFiles, TankKeysAnyCaseAndBattleFallback) {
  // Keys match in any case and must carry a colon. Two MAX_RPM keys appear, and only the one with
  // a colon counts.
  write("tank.dat",
        "BODY_NODE: body.sm 1 2 3 max_rpm 77 MAX_RPM: 600000 turn_fraction: 3 4 "
        "forward_drag: 200 1 10 traction_limit: 40 max_turn: 300 sidegrip_fraction: 1 2\n");
  // The record has static storage and is zeroed by hand before the read.
  static sPlyrTankData p;
  std::memset(&p, 0, sizeof p);
  // The mode is set only around the read and then put back, so later tests see the original mode.
  const int mode = game_mode;
  game_mode = GAME_MODE_SPLIT_BATTLE;
  read_tank_definition(&p.tank, "tank.dat");
  game_mode = mode;
  EXPECT_STREQ(p.tank.parts[TANK_PART_BODY].name, "body.sm");
  EXPECT_EQ(p.tank.parts[TANK_PART_BODY].node.z, 3);
  EXPECT_EQ(p.tank.max_rpm, 600000);  // "max_rpm" without colon and its 77 are skipped
  EXPECT_EQ(p.tank.turn_fraction.mul, 3);
  EXPECT_EQ(p.tank.forward_drag.speed, 200);
  // forward_drag takes three numbers: speed 200, mul 1, shf 10.
  EXPECT_EQ(p.tank.forward_drag.shf, 10);
  // Split battle without the battle keys keeps the normal values.
  EXPECT_EQ(p.tank.max_turn, 300);
  EXPECT_EQ(p.tank.traction_limit, 40);
  EXPECT_EQ(p.tank.saved_sidegrip.shf, 2);
}

// A missing file leaves every field as it was, shown here by the preset max_rpm of 5.
TEST_F(TankFiles, UnopenableTankFileKeepsTheRecord) {
  static sTank t;
  std::memset(&t, 0, sizeof t);
  t.max_rpm = 5;
  read_tank_definition(&t, "absent.dat");
  EXPECT_EQ(t.max_rpm, 5);
}

// ---- collisions ---------------------------------------------------------------------------------
struct SegCase {
  // result: 1 for an entry through a face, 2 for a start inside, 0 for no hit. normal is compared
  // only for result 1.
  sVector from, to;
  int result;
  sVector normal;
};

TEST(TankCollisions, SegmentBoxCases) {
  const sVector lo{-1000, -1000, -1000}, hi{1000, 1000, 1000};
  // In every entry case the face normal is 4096 long and points out of the box toward the
  // segment's start.
  const SegCase cases[] = {
      {{0, 0, -5000}, {0, 0, 5000}, 1, {0, 0, -4096}},    // through the rear face
      {{5000, 0, 0}, {-5000, 0, 0}, 1, {4096, 0, 0}},     // through the right face
      {{0, 0, 0}, {0, 0, 5000}, 2, {0, 0, 0}},            // starts inside
      {{0, 0, -5000}, {0, 0, -3000}, 0, {0, 0, 0}},       // stops short
      {{3000, 0, -5000}, {3000, 0, 5000}, 0, {0, 0, 0}},  // passes beside
      {{0, 0, 5000}, {0, 0, 9000}, 0, {0, 0, 0}},         // moves away
  };
  fix_trig_init();
  for (const SegCase &c : cases) {
    sVector hit{}, n{};
    // hit and n are zero-initialised because the call may leave them unwritten when there is no
    // entry.
    const int r = segment_box_intersect(&c.from, &c.to, &lo, &hi, &hit, &n);
    EXPECT_EQ(r, c.result) << c.from.x << "," << c.from.z;
    if (r == 1) {
      EXPECT_EQ(n.x, c.normal.x);
      EXPECT_EQ(n.z, c.normal.z);
    }
  }
}

// The matrix is the identity, so local and world velocities agree. The bounds give half-extents of
// 1000 across, 500 up and 2000 along.
sTank make_tank(sVector pos, sVector vel) {
  sTank t{};
  t.kv.world.matrix = fix_identity;
  t.phys_pos = pos;
  t.kv.velocity = vel;
  t.local_velocity = vel;
  t.bounds_min = {-1000, -500, -2000};
  t.bounds_max = {1000, 500, 2000};
  return t;
}

TEST(TankCollisions, GlancingImpulseIsEqualAndOppositeAndFlat) {
  fix_trig_init();
  game_frame_ms = 20;
  static sTank a, b;
  a = make_tank({0, 0, 0}, {0, 0, 100000});
  // The two tanks are 2500 apart side by side and drive in step, so their contact is glancing. The
  // y speed of 777 checks that the impulse stays flat.
  b = make_tank({2500, 0, 0}, {0, 0, 100000});
  a.kv.velocity.y = b.kv.velocity.y = 777;
  const sVector n{-1024, 0, 0};
  const sVector va = a.kv.velocity, vb0 = b.kv.velocity;
  // The result is the impulse value the assertions below compare with 2048: at most 2048 here,
  // above it in the head-on case.
  const int32_t c = tank_tank_impulse(&a, &b, &n, &vb0);
  EXPECT_LE(c, 2048);
  EXPECT_EQ(a.kv.velocity.x - va.x, -(b.kv.velocity.x - vb0.x));
  EXPECT_EQ(a.kv.velocity.z - va.z, -(b.kv.velocity.z - vb0.z));
  EXPECT_EQ(a.kv.velocity.y, 777);
  EXPECT_EQ(b.kv.velocity.y, 777);
}

TEST(TankCollisions, HeadOnImpulseGivesBTheUnturnedUnscaledKick) {
  fix_trig_init();
  game_frame_ms = 20;
  static sTank a, b;
  // The tanks are 4500 apart in z and close at 400000.
  a = make_tank({0, 0, 0}, {0, 0, 200000});
  b = make_tank({0, 0, 4500}, {0, 0, -200000});
  // a turned a quarter turn: its frame differs from the world's.
  sAngles ang{0, 0x4000, 0};
  fix_mat_from_angles(&a.kv.world.matrix, &ang);
  // local_velocity is rebuilt from the world velocity through the transposed matrix, so it agrees
  // with the turned frame.
  fix_mat_tmul_vec(&a.kv.velocity, &a.local_velocity, &a.kv.world.matrix);
  const sVector n{0, 0, -1024};
  const sVector vb0 = b.kv.velocity;
  const sVector va0 = a.kv.velocity;
  const int32_t c = tank_tank_impulse(&a, &b, &n, &vb0);
  EXPECT_GT(c, 2048);
  const sVector db{b.kv.velocity.x - vb0.x, 0, b.kv.velocity.z - vb0.z};
  const sVector da{a.kv.velocity.x - va0.x, 0, a.kv.velocity.z - va0.z};
  // a's change is b's kick turned to the world and scaled by 16.
  sVector t_local{-db.x, 0, -db.z};
  sVector t_world;
  // The negated kick is carried from a's frame to the world's before it is compared.
  fix_mat_mul_vec(&t_local, &t_world, &a.kv.world.matrix);
  EXPECT_EQ(da.x, t_world.x * 16);
  EXPECT_EQ(da.z, t_world.z * 16);
  EXPECT_NE(db.x, 0);  // in a's frame the kick lies along x
  EXPECT_EQ(b.kv.velocity.y, vb0.y);
}

TEST(TankCollisions, BounceLeavingTheSurfaceStillPushesOut) {
  fix_trig_init();
  game_mode = GAME_MODE_SINGLE_RACE;
  sVector v{0, 50, 100000};
  const int32_t n[3] = {0, 0, 4096};
  // The pointers are null and the last argument is 0. Even though z moves away from the surface
  // along the normal, 4096 * 4 = 16384 is still added, and y is left alone.
  const int32_t c = bounce_velocity(nullptr, &v, n, nullptr, nullptr, 0);
  EXPECT_LE(c, 0);
  EXPECT_EQ(v.z, 100000 + 4096 * 4);
  EXPECT_EQ(v.y, 50);
}

TEST(TankCollisions, FaceOfADirection) {
  // The face follows the larger of |x| and |z|: 0 left (-x), 1 right (+x), 2 front (+z), 3 rear
  // (-z). A tie goes to the front and the zero vector to the rear.
  const sVector left{-5, 0, 1}, right{5, 0, 1}, front{1, 0, 5}, rear{1, 0, -5}, tie{5, 0, 5}, zero{0, 0, 0};
  EXPECT_EQ(tank_face(&left), 0);
  EXPECT_EQ(tank_face(&right), 1);
  EXPECT_EQ(tank_face(&front), 2);
  EXPECT_EQ(tank_face(&rear), 3);
  EXPECT_EQ(tank_face(&tie), 2);
  EXPECT_EQ(tank_face(&zero), 3);
}

// ---- gears ----------------------------------------------------------------------------------------
TEST(TankGears, BandsAndRevTargets) {
  game_frame_ms = 10000;  // a long step lands the revs on the target
  struct {
    int32_t speed;
    int gear;
    int32_t target;
  } cases[] = {{0, 0, 0}, {215000, 0, 215000}, {640000, 3, 245000}, {640001, 4, 140001}, {750002, 4, 140002}};
  for (auto &c : cases) {
    static sTank t;
    // The record is zeroed for each case so the gear from the previous case doesn't carry over.
    std::memset(&t, 0, sizeof t);
    t.track_speed = c.speed;
    t.revs = c.target;
    tank_gears(&t);
    EXPECT_EQ(t.gear, c.gear) << c.speed;
    EXPECT_EQ(t.revs, c.target) << c.speed;
  }
  game_frame_ms = 20;
}

// The result is the value nearer zero when both have the same sign, and 0 when the signs differ or
// either is 0.
TEST(TankSuspension, SameSignMin) {
  EXPECT_EQ(same_sign_min(5, 3), 3);
  EXPECT_EQ(same_sign_min(-5, -3), -3);
  EXPECT_EQ(same_sign_min(-5, 3), 0);
  EXPECT_EQ(same_sign_min(0, 3), 0);
}

// ---- network state ----------------------------------------------------------------------------------
TEST(TankNetState, GoldenBytesKeepUnnamedBits) {
  static sPlyrTankData p;
  std::memset(&p, 0, sizeof p);
  sTank &t = p.tank;
  t.net_seq = 255;
  t.phys_pos = {0x1234567, 0, -1};
  t.kv.velocity = {-2, 0, 0x0ABCDEF};
  t.yaw_speed = 0x7654321;
  t.kv.world.matrix = fix_identity;
  t.turret_angle = 0x1234;
  t.brake = 5;
  t.local_velocity.z = 2000;
  t.shield_strength = 1;
  t.hit_events[0] = 2;
  t.hit_events[1] = 1;
  uint8_t buf[TANK_NET_STATE_SIZE];
  // The buffer is filled with 0xFF so any bit the packer doesn't write stays 1, as the F nibbles
  // in the golden bytes show.
  std::memset(buf, 0xFF, sizeof buf);
  tank_pack_net_state(&t, buf);
  const uint8_t golden[TANK_NET_STATE_SIZE] = {
      0x00,                    // sequence wrapped from 255
      0x67, 0x45, 0x23, 0xFF,  // x: 25 bits, the top 7 kept
      0xFF, 0xFF, 0xFF, 0xFF,  // z = -1
      0xFE, 0xFF, 0xFF, 0xFF,  // velocity x: 28 bits, top 4 kept
      0xEF, 0xCD, 0xAB, 0xF0,  // velocity z
      0x21, 0x43, 0x65, 0xF7,  // yaw speed
      0x00, 0x00, 0x00, 0xF0,  // third axis x 0, y 0; top 4 kept
      0x00, 0x90, 0x44, 0x81,  // z 4096, turret 0x12, brake, shield, kick 2
      0xF1,                    // second kick 1; bits 4-7 kept
      0xFF, 0xFF, 0xFF};
  for (int i = 0; i < TANK_NET_STATE_SIZE; i++) EXPECT_EQ(buf[i], golden[i]) << "byte " << i;
  // Packing hands over the hit events and clears them, so each event is sent once.
  EXPECT_EQ(t.hit_events[0], 0);
  EXPECT_EQ(t.hit_events[1], 0);
}

}  // namespace

namespace {

// The sample installation's tank files read whole.
TEST(TankSampleFiles, SampleDataReads) {
  // This test reads the installed sample data rather than a scratch folder. It restores the
  // defaults and closes the root at the end, as TearDown does.
  pool_init();
  ff_init();
  sFFBaseDir *base = ff_add_base_dir((std::string(KV_SAMPLE_DIR) + "/data").c_str(), nullptr);
  ASSERT_NE(base, nullptr);
  ff_data_root = ff_open_root("", base);
  std::memset(ground_surfaces, 0, sizeof ground_surfaces);
  read_surface_file("surfs.dat");
  EXPECT_NE(ground_surfaces[SURFACE_GRASS].drag.mul, 0);
  // After reading, the first two surface entries are byte for byte equal.
  EXPECT_EQ(std::memcmp(&ground_surfaces[0], &ground_surfaces[1], sizeof(sGroundSurface)), 0);
  load_obparams("obparams.dat");
  EXPECT_GE(object_type_count, 2);  // the tanks' two and whatever the track objects add
  ASSERT_NE(object_type_find("wood"), nullptr);
  // The 20-degree deflection of wood is 20 * 182 angle units.
  EXPECT_EQ(object_type_find("wood")->max_deflect, 20 * 182);
  EXPECT_EQ(regen_delays[2][1], 6000);
  std::memset(ai_profiles, 0, sizeof ai_profiles);
  load_aitank_params("aitank12.dat", 11);
  EXPECT_GT(ai_profiles[11].max_speed[5], 0);
  EXPECT_GT(ai_profiles[11].confusion_time_conc, 0);
  static sTank t;
  std::memset(&t, 0, sizeof t);
  read_tank_definition(&t, "tank7.dat");
  EXPECT_STREQ(t.parts[TANK_PART_BODY].name, "tbody2.sm");  // silver's second team
  EXPECT_GT(t.max_rpm, 0);
  EXPECT_EQ(t.turbo_offset.z, -2600);
  // Each class's five tank files name five teams' hulls, turrets and distance models.
  for (int cls = 0; cls < 3; cls++) {
    std::set<std::string> bodies, turrets, distant;
    for (int team = 1; team <= 5; team++) {
      std::memset(&t, 0, sizeof t);
      // 5 * cls + team numbers the files tank1.dat to tank15.dat, five for each class.
      read_tank_definition(&t, ("tank" + std::to_string(5 * cls + team) + ".dat").c_str());
      bodies.insert(t.parts[TANK_PART_BODY].name);
      turrets.insert(t.parts[TANK_PART_TURRET].name);
      distant.insert(t.distance_node.name);
    }
    EXPECT_EQ(bodies.size(), 5u) << cls;
    EXPECT_EQ(turrets.size(), 5u) << cls;
    EXPECT_EQ(distant.size(), 5u) << cls;
  }
  obparams_defaults();
  ff_close_root(ff_data_root);
  ff_data_root = nullptr;
  ff_remove_base_dir(base);
}

}  // namespace

namespace {

// The TankFiles setup is reused under its own suite name.
class TankAdjust : public TankFiles {};

TEST_F(TankAdjust, BoostOptionForTheLocalPlayerAndTheCircuitsPowerMul) {
  write("tank.dat",
        "max_power: 1000 initial_power: 500 power_mul: 100 traction_limit: 40 sidegrip_fraction: 1 4\n");
  static sPlyrTankData p;
  static sAITankData a;
  // option_words[4] and course_index are saved here and restored at the end. Neither check aborts,
  // so the restore always runs.
  const int32_t boost = option_words[4];
  const int course = course_index;
  option_words[4] = 1;
  std::memset(&p, 0, sizeof p);
  p.tank.is_player = 1;
  read_tank_definition(&p.tank, "tank.dat");
  std::memset(&a, 0, sizeof a);
  read_tank_definition(&a.tank, "tank.dat");
  // The boost applies only where is_player is set. Max power 1000 gains 3000000 and initial power
  // 500 gains 2000000; power_mul 100 becomes 20, traction 40 becomes 190, and the sidegrip shift
  // goes from 4 to 5.
  EXPECT_EQ(p.tank.max_power, 3001000);
  EXPECT_EQ(p.tank.initial_power, 2000500);
  EXPECT_EQ(p.tank.power_mul, 20);
  EXPECT_EQ(p.tank.traction_limit, 190);
  EXPECT_EQ(p.tank.sidegrip_fraction.shf, 5);
  // The saved copy of sidegrip takes the boosted shift as well.
  EXPECT_EQ(p.tank.saved_sidegrip.shf, 5);
  EXPECT_EQ(a.tank.max_power, 1000);  // other tanks are unchanged
  EXPECT_EQ(a.tank.sidegrip_fraction.shf, 4);
  // On the circuit every tank takes obparams' power_mul, after the boost.
  course_index = 7;
  std::memset(&p, 0, sizeof p);
  p.tank.is_player = 1;
  read_tank_definition(&p.tank, "tank.dat");
  // 70 is obparams' default circuit_power_mul. It replaces the boosted 20, so the circuit value is
  // set after the boost.
  EXPECT_EQ(p.tank.power_mul, 70);
  option_words[4] = boost;
  course_index = course;
}

}  // namespace
