// Game sounds on the sound layer with the mixer offline: the sample groups and their shared
// samples, the effect sets, the one-shot effects and the tanks' sounds, checked through the
// sound layer's playing records.
#include "game/gsound.h"

#include <gtest/gtest.h>
#include <strings.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "core/base/ff.h"
#include "core/base/pool.h"
#include "core/clock.h"
#include "core/controls.h"
#include "core/input.h"
#include "core/objects.h"
#include "core/sound.h"
#include "core/sym.h"
#include "core/world.h"
#include "frontend/net/net.h"
#include "game/classes.h"
#include "game/hud.h"
#include "game/kvworld.h"
#include "game/mainloop.h"
#include "game/session.h"
#include "game/settings.h"
#include "platform/plat_audio.h"
#include "tanks/tank.h"
#include "tests/support/fatal_trap.h"
#include "tools/sample/sample.h"

namespace {

class GsoundTest : public ::testing::Test {
 protected:
  static constexpr int KEY_HORN = 0x48;  // H

  // Builds a fresh world per test: symbols, object classes and a tank class on the kvworld class,
  // then the sound layer with the platform audio offline, so samples load and playing records are
  // kept without a real mixer. The sample root must be open before gsound_init, which loads the
  // effect set from it.
  void SetUp() override {
    fatal_trap_install();
    pool_init();
    sym_init();
    objects_init();
    objects_init_world();
    register_kvworld_class();
    tank_class_ = class_create(CLASS_GAME_RECORD_SIZE, "TestTank", sizeof(sAITankData), kvworld_class);
    plat_audio_set_offline(1);
    sound_volume_settings = {0, 0xFFFF, 0xFFFF};
    ASSERT_EQ(sound_init(), 1);
    ff_init();
    sFFBaseDir *base = ff_add_base_dir(KV_SAMPLE_DIR, nullptr);
    ASSERT_NE(base, nullptr);
    sound_root = ff_open_root("sound", base);
    ASSERT_NE(sound_root, nullptr);
    // Clearing option_words starts every test on sound set 0 with the tank boost off; the
    // set-switch and skid tests turn words 3 and 4 on themselves.
    std::memset(option_words, 0, sizeof(int32_t) * 5);
    std::memset(player_tanks, 0, sizeof player_tanks);
    std::memset(ai_tanks, 0, sizeof ai_tanks);
    std::memset(key_state_table, 0, sizeof key_state_table);
    // Binds the horn control to KEY_HORN, so setting key_state_table[KEY_HORN] counts as holding
    // the horn.
    controls_keys[9] = KEY_HORN;
    controls_config.use_joystick = 0;
    game_mode = GAME_MODE_SINGLE_RACE;
    // The timed expectations assume 20 ms frames, such as the contact meter's 2000 after 50 frames
    // and the reverse beeps every 1.02 s.
    game_frame_ms = 20;
    clock_frame_count = 500;
    net_battle_state = 0;
    // After this, the effect table holds every effect except the four course ones; see the first
    // test.
    gsound_init();
  }
  void TearDown() override {
    // Samples are freed while the sound layer is still up; leftover lists are then destroyed and
    // nulled so the next SetUp finds none.
    gsound_free_all();
    sound_shutdown();
    sound_root = nullptr;
    if (course_sound_list) list_destroy(course_sound_list);
    if (fe_sound_list) list_destroy(fe_sound_list);
    course_sound_list = fe_sound_list = nullptr;
    ff_shutdown();
    plat_audio_set_offline(0);
    world_reset_for_tests();
    objects_reset_for_tests();
    sym_free_all();
    fatal_trap_remove();
  }

  // With physics off the tank counts as on rails, and tank_sound_update gives it only the engine.
  uint32_t make_tank(bool physics = true) {
    uint32_t id = new_object(tank_class_);
    sTank *t = tank_data(id);
    t->kv.world.matrix = fix_identity;
    t->physics_on = physics ? 1 : 0;
    t->racing = 1;
    return id;
  }
  // The playing records of an effect.
  static int plays_of(int id) {
    int n = 0;
    for (sListNode *node = sound_playing_list->next; node != sound_playing_list; node = node->next)
      if (reinterpret_cast<sSoundPlaying *>(node->data)->desc.sample == game_sounds[id]) n++;
    return n;
  }
  // The match ignores case, as sample loading does: "EXPLDSHL" and "expldshl" give one sample.
  static bool loaded(const char *name) {
    for (sListNode *n = sound_sample_list->next; n != sound_sample_list; n = n->next)
      if (strcasecmp(reinterpret_cast<sSoundSample *>(n->data)->name, name) == 0) return true;
    return false;
  }
  // The course's samples as course loading gives them.
  static void load_course_sounds() {
    gsound_load_engine("enloopb2");
    gsound_load_clunk();
    game_sounds[GSND_HORN_P1] = gsound_load("horn1", GSOUND_LIST_COURSE);
    game_sounds[GSND_HORN_P2] = gsound_load("blowhorn", GSOUND_LIST_COURSE);
  }

  sClass *tank_class_ = nullptr;
};

TEST_F(GsoundTest, SampleSetAndEveryEffectLoaded) {
  EXPECT_EQ(sound_set_loaded, 0);
  const int course_ids[] = {GSND_ENGINE, GSND_HORN_P1, GSND_HORN_P2, GSND_CLUNK};
  for (int id = 0; id < GSND_COUNT; id++) {
    bool course = std::find(std::begin(course_ids), std::end(course_ids), id) != std::end(course_ids);
    EXPECT_EQ(game_sounds[id] == nullptr, course) << id;
  }
  EXPECT_STREQ(game_sounds[GSND_SKID]->name, "nuskid1");
  EXPECT_STRCASEEQ(game_sounds[GSND_TANK_GROUND]->name, "Tankgrnd");
  // Switching the set between races: everything is freed and the other set loaded.
  gsound_load("select1", GSOUND_LIST_FE);
  option_words[3] = 1;
  gsound_free_all();
  EXPECT_FALSE(loaded("nuskid1"));
  EXPECT_FALSE(loaded("select1"));
  // Effects now come from set 1 because option_words[3] was set before reloading.
  gsound_load_effects();
  EXPECT_EQ(sound_set_loaded, 1);
  EXPECT_STREQ(game_sounds[GSND_SKID]->name, "humskid");
  EXPECT_EQ(game_sounds[GSND_CRASH], game_sounds[GSND_CRASH2]);  // one "humcol2" for both
  gsound_load_engine("enloopg3");
  EXPECT_STREQ(game_sounds[GSND_ENGINE]->name, "humeng");
}

TEST_F(GsoundTest, EveryGameSampleOfTheSampleInstallationLoads) {
  for (const std::string &name : sample_game_sound_names())
    EXPECT_NE(gsound_load(name.c_str(), GSOUND_LIST_COURSE), nullptr) << name;
  // An unknown name gives nullptr.
  EXPECT_EQ(gsound_load("nosuchsample", GSOUND_LIST_COURSE), nullptr);
}

TEST_F(GsoundTest, SharedSamplesStayWhileAnyGroupHoldsThem) {
  load_course_sounds();
  // A course object names an effect's sample; the front end and the course share another.
  sSoundSample *explosion = game_sounds[GSND_EXPLOSION];
  // Loading an effect's sample into the course group gives the sample already held; the group
  // gains one entry however often it is named.
  EXPECT_EQ(gsound_load("EXPLDSHL", GSOUND_LIST_COURSE), explosion);
  EXPECT_EQ(gsound_load("expldshl", GSOUND_LIST_COURSE), explosion);
  EXPECT_EQ(list_count(course_sound_list), 5);  // engine, clunk, two horns, the explosion once
  sSoundSample *horn = gsound_load("horn1", GSOUND_LIST_FE);
  // Freeing a group unloads only the samples no other group holds: the effects group keeps the
  // explosion, the front end keeps horn1, and the engine goes with its table slot nulled.
  gsound_free_list(GSOUND_LIST_COURSE);
  EXPECT_EQ(list_count(course_sound_list), 0);
  EXPECT_EQ(game_sounds[GSND_EXPLOSION], explosion);
  EXPECT_TRUE(loaded("expldshl"));
  EXPECT_TRUE(loaded("horn1"));  // the front end still holds it
  EXPECT_FALSE(loaded("enloopb2"));
  EXPECT_EQ(game_sounds[GSND_ENGINE], nullptr);
  EXPECT_EQ(game_sounds[GSND_HORN_P1], horn);  // still loaded, still the table's
  sVector p = {0, 0, 0};
  // The explosion still plays from the effects group after the course group is gone.
  EXPECT_NE(gsound_play_explosion(&p), 0);
  gsound_free_list(GSOUND_LIST_FE);
  EXPECT_FALSE(loaded("horn1"));
  EXPECT_EQ(game_sounds[GSND_HORN_P1], nullptr);
  gsound_free_list(GSOUND_LIST_EFFECTS);  // no list: nothing happens
  EXPECT_TRUE(loaded("expldshl"));
}

TEST_F(GsoundTest, ApproxLength) {
  const struct {
    sVector v;
    uint32_t length;
  } cases[] = {
      {{0, 0, 0}, 0},  {{100, 0, 0}, 100},  {{-100, 40, 7}, 111},
      {{3, -3, 3}, 3}, {{0, 0, -400}, 400}, {{INT32_MIN, 0, 0}, 0x80000000u},
  };
  // The length is an approximation, not the Euclidean one: (-100, 40, 7) gives 111 against about
  // 107.9, and (3, -3, 3) gives 3 against about 5.2. INT32_MIN gives 0x80000000, so the magnitude
  // is taken unsigned.
  for (const auto &c : cases)
    EXPECT_EQ(approx_length(&c.v), c.length) << c.v.x << " " << c.v.y << " " << c.v.z;
}

TEST_F(GsoundTest, WeaponSoundsCutAndMinesDoNot) {
  uint32_t tank = make_tank();
  sVector p = {1000, 0, 0};
  // A tank's second weapon sound stops its first, and weapon_sound records the newer one.
  int a = gsound_play_weapon(tank, &p, POWERUP_SHELL);
  int b = gsound_play_weapon(tank, &p, POWERUP_CONC);
  ASSERT_NE(a, 0);
  ASSERT_NE(b, 0);
  EXPECT_EQ(sound_is_playing(a), 0);
  EXPECT_EQ(tank_data(tank)->weapon_sound, b);
  // Mines neither cut nor replace: both clangs play and the concussion sound b keeps going.
  int m1 = gsound_play_weapon(tank, &p, POWERUP_MINE), m2 = gsound_play_weapon(tank, &p, POWERUP_MINE);
  EXPECT_EQ(sound_is_playing(m1), 1);
  EXPECT_EQ(sound_is_playing(m2), 1);
  EXPECT_EQ(sound_is_playing(b), 1);
  EXPECT_EQ(plays_of(GSND_CLANG), 2);
  // A shield has no weapon sound and gives 0; a weapon sound with tank 0 still plays.
  EXPECT_EQ(gsound_play_weapon(tank, &p, POWERUP_SHIELD), 0);
  EXPECT_NE(gsound_play_weapon(0, &p, POWERUP_HOMER), 0);
  EXPECT_EQ(plays_of(GSND_HOMING), 1);
  // Pickups cut in the same way: the second stops the first.
  int first = gsound_play_pickup(tank), second = gsound_play_pickup(tank);
  EXPECT_EQ(sound_is_playing(first), 0);
  EXPECT_EQ(sound_is_playing(second), 1);
}

TEST_F(GsoundTest, SplashIsHeardAtAnySpeed) {
  uint32_t obj = make_tank();
  const struct {
    int32_t speed;
    uint16_t volume;
  } cases[] = {{0, 0}, {1600, 100}, {2000000, 0xFFFF}};
  for (const auto &c : cases) {
    kvworld_data(obj)->velocity = {c.speed, 0, 0};
    int id = gsound_play_splash(obj);
    ASSERT_NE(id, 0) << c.speed;
    sSoundDesc *d = sound_get_desc(id);
    EXPECT_EQ(d->volume, c.volume) << c.speed;
    EXPECT_EQ(d->flags, SOUND_POSITIONAL | SOUND_FREQUENCY);
    // Only a range is checked, since the frequency is not fixed.
    EXPECT_GE(d->frequency, 15000);
    EXPECT_LT(d->frequency, 25000);
  }
  int thunder = gsound_play_thunder();
  ASSERT_NE(thunder, 0);
  // Thunder carries only the frequency flag: it is not positional.
  EXPECT_EQ(sound_get_desc(thunder)->flags, SOUND_FREQUENCY);
}

TEST_F(GsoundTest, EngineStartsOnceAndFollowsTheRevs) {
  load_course_sounds();
  uint32_t tank = make_tank(false);  // on rails: only the engine
  sTank *t = tank_data(tank);
  t->revs = 100000;
  tank_sound_update(tank);
  int engine = t->engine_sound;
  ASSERT_NE(engine, 0);
  // The frequency comes from the revs: 100000 x 1700 >> 14 = 10375, plus 12000, gives 22375.
  EXPECT_EQ(sound_get_desc(engine)->frequency, ((100000 * 1700) >> 14) + 12000);
  EXPECT_EQ(sound_get_desc(engine)->flags, 0x17);
  t->revs = -40000;
  t->kv.world.base.x = 5000;
  t->turret_moving = 1;
  // The second update reuses the same playing record. Negative revs use their size (40000 gives
  // 4150 + 12000 = 16150), the position follows the tank, and a tank on rails gets no turret loop
  // even with the turret moving.
  tank_sound_update(tank);
  EXPECT_EQ(t->engine_sound, engine);
  EXPECT_EQ(sound_get_desc(engine)->frequency, ((40000 * 1700) >> 14) + 12000);
  EXPECT_EQ(sound_get_desc(engine)->position.x, 5000);
  EXPECT_EQ(t->turret_sound, 0);
  EXPECT_EQ(plays_of(GSND_ENGINE), 1);
}

TEST_F(GsoundTest, HornOncePerPressAndTheChallengeOneSecondLater) {
  load_course_sounds();
  uint32_t p1 = make_tank(), ai = make_tank(), rails = make_tank(false);
  player_tanks[0] = p1;
  ai_tanks[0] = ai;
  ai_tanks[1] = rails;
  key_state_table[KEY_HORN] = 1;
  // Ten held frames give one horn: it sounds once per press, not once per frame.
  for (int frame = 0; frame < 10; frame++) tank_sound_update(p1);
  EXPECT_EQ(plays_of(GSND_HORN_P1), 1);
  EXPECT_EQ(tank_data(ai)->contact_meter, 0);
  // Only the tank with physics gains contact meter; the one on rails stays at 0.
  for (int frame = 10; frame < 50; frame++) tank_sound_update(p1);
  EXPECT_EQ(tank_data(ai)->contact_meter, 2000);  // 50 frames of 20 ms
  EXPECT_EQ(tank_data(rails)->contact_meter, 0);
  key_state_table[KEY_HORN] = 0;
  // One released frame re-arms the horn. The next press replaces the playing horn, so one record
  // remains.
  tank_sound_update(p1);
  key_state_table[KEY_HORN] = 1;
  tank_sound_update(p1);
  EXPECT_EQ(plays_of(GSND_HORN_P1), 1);  // the second press cut the first horn
  EXPECT_EQ(sound_get_desc(tank_data(p1)->horn_sound)->sample, game_sounds[GSND_HORN_P1]);
  // Player 2 never honks; an AI tank honks when its step asks.
  uint32_t p2 = make_tank();
  player_tanks[1] = p2;
  tank_data(p2)->horn_wanted = 1;
  tank_sound_update(p2);
  EXPECT_EQ(tank_data(p2)->horn_sound, 0);
  tank_data(ai)->horn_wanted = 1;
  tank_sound_update(ai);
  // An AI tank's horn uses the HORN_P2 sample.
  EXPECT_EQ(plays_of(GSND_HORN_P2), 1);
}

TEST_F(GsoundTest, ClunkOnArrivalOnSurfaceEight) {
  load_course_sounds();
  uint32_t tank = make_tank();
  sTank *t = tank_data(tank);
  const int surfaces[][2] = {{SURFACE_SNOW, SURFACE_TRACK},
                             {SURFACE_SNOW, SURFACE_SNOW},
                             {SURFACE_TRACK, SURFACE_SNOW},
                             {SURFACE_GRASS, SURFACE_GRASS},
                             {SURFACE_GRASS, SURFACE_SNOW}};
  // Counts accumulate, since records are not stopped. A clunk comes only when the tank passes from
  // neither side on SURFACE_SNOW to at least one: the first update clunks, changing which side is
  // on snow adds none, and grass to grass-and-snow adds the second.
  const int clunks[] = {1, 1, 1, 1, 2};
  for (int i = 0; i < 5; i++) {
    t->surface_left = surfaces[i][0];
    t->surface_right = surfaces[i][1];
    tank_sound_update(tank);
    EXPECT_EQ(plays_of(GSND_CLUNK), clunks[i]) << i;
  }
}

TEST_F(GsoundTest, KnocksByImpulse) {
  load_course_sounds();
  const struct {
    int32_t ground, tank;
    int crash, crash2, collide, collide2;
  } cases[] = {
      {100001, 0, 1, 0, 0, 0}, {400001, 0, 1, 1, 0, 0},      {0, 100001, 0, 0, 1, 0},
      {0, 300001, 0, 0, 1, 1}, {100000, 100000, 0, 0, 0, 0},
  };
  for (const auto &c : cases) {
    // Stopping all sounds before each case keeps the counts to that case.
    sound_stop_all();
    uint32_t tank = make_tank();
    sTank *t = tank_data(tank);
    t->contact_impulse = {c.ground, 0, 0};
    t->tank_impulse = {0, 0, c.tank};
    tank_sound_update(tank);
    tank_sound_update(tank);  // the latches hold while the impulse stays
    EXPECT_EQ(plays_of(GSND_CRASH), c.crash) << c.ground;
    EXPECT_EQ(plays_of(GSND_CRASH2), c.crash2) << c.ground;
    EXPECT_EQ(plays_of(GSND_COLLIDE), c.collide) << c.tank;
    EXPECT_EQ(plays_of(GSND_COLLIDE2), c.collide2) << c.tank;
  }
}

TEST_F(GsoundTest, LoopsStartAndStopWithTheirState) {
  load_course_sounds();
  uint32_t tank = make_tank();
  sTank *t = tank_data(tank);
  t->revs = 80000;
  t->surface_left = SURFACE_WATER;
  t->slide_rate = 90000;
  t->surface_right = SURFACE_TRACK;
  t->turret_moving = 1;
  t->shield_strength = 100;
  t->shield_phase = 1;
  tank_sound_update(tank);
  ASSERT_NE(t->water_sound, 0);
  ASSERT_NE(t->skid_sound, 0);
  ASSERT_NE(t->turret_sound, 0);
  ASSERT_NE(t->shield_sound, 0);
  // Water and skid both start at volume 20000 with these inputs.
  EXPECT_EQ(sound_get_desc(t->water_sound)->volume, 20000);
  EXPECT_EQ(sound_get_desc(t->skid_sound)->volume, 20000);
  EXPECT_EQ(sound_get_desc(t->shield_sound)->frequency, 22100);  // growing
  // With both phase bits set, the shrinking one decides the shield's frequency.
  t->shield_phase = 4 | 1;                                       // shrinking wins
  tank_sound_update(tank);
  EXPECT_EQ(sound_get_desc(t->shield_sound)->frequency, 22050);
  // The tank boost keeps a player's skid quiet.
  option_words[4] = 1;
  t->is_player = 1;
  int32_t skid = t->skid_sound;
  tank_sound_update(tank);
  EXPECT_EQ(t->skid_sound, 0);
  EXPECT_EQ(sound_is_playing(skid), 0);
  // Each loop stops when its state ends, but the engine keeps running.
  t->surface_left = SURFACE_GRASS;
  t->turret_moving = 0;
  t->shield_strength = 0;
  tank_sound_update(tank);
  EXPECT_EQ(t->water_sound, 0);
  EXPECT_EQ(t->turret_sound, 0);
  EXPECT_EQ(t->shield_sound, 0);
  EXPECT_NE(t->engine_sound, 0);
}

TEST_F(GsoundTest, DefeatedBattlePlayerHearsNoOwnLoops) {
  load_course_sounds();
  uint32_t tank = make_tank();
  sTank *t = tank_data(tank);
  t->is_player = 1;
  t->surface_left = SURFACE_WATER;
  t->turret_moving = 1;
  tank_sound_update(tank);
  ASSERT_NE(t->engine_sound, 0);
  game_mode = GAME_MODE_NET_BATTLE;
  // A player in a net battle with battle state 1 loses every own loop, engine included, and no
  // playing record is left.
  net_battle_state = 1;
  tank_sound_update(tank);
  tank_sound_update(tank);
  EXPECT_EQ(t->engine_sound, 0);
  EXPECT_EQ(t->water_sound, 0);
  EXPECT_EQ(t->turret_sound, 0);
  EXPECT_EQ(list_count(sound_playing_list), 0);
}

TEST_F(GsoundTest, ReverseBeepsOncePerSecond) {
  load_course_sounds();
  uint32_t tank = make_tank();
  sTank *t = tank_data(tank);
  t->throttle = -1000;
  int beeps = 0, last = 0;
  for (int frame = 0; frame < 150; frame++) {
    tank_sound_update(tank);
    if (t->reverse_sound != last && t->reverse_sound) beeps++;
    last = t->reverse_sound;
    // The beep ends at once in this test, so only the timer spaces them.
    sound_stop(t->reverse_sound);
  }
  // 150 frames of 20 ms is 3 s, and beeps 51 frames apart start at frames 0, 51 and 102.
  EXPECT_EQ(beeps, 3);  // at 0, 1.02 and 2.04 s
  t->throttle = 0;
  tank_sound_update(tank);
  EXPECT_EQ(t->reverse_sound, 0);
}

TEST_F(GsoundTest, SuspensionRisesButNeverFalls) {
  load_course_sounds();
  uint32_t tank = make_tank();
  sTank *t = tank_data(tank);
  t->compression_sum = 500000;
  tank_sound_update(tank);
  ASSERT_NE(t->suspension_sound, 0);
  sSoundDesc *d = sound_get_desc(t->suspension_sound);
  // Volume is (3 x 500000 - 1350000) >> 5 = 4687, and frequency is (300000 >> 8) + 17000 = 18171.
  EXPECT_EQ(d->volume, (3 * 500000 - 1350000) >> 5);
  EXPECT_EQ(d->frequency, ((2 * (3 * 500000 - 1350000)) >> 8) + 17000);
  // A smaller compression leaves the sound as it was: it rises but never falls.
  t->compression_sum = 460000;
  tank_sound_update(tank);
  EXPECT_EQ(d->volume, (3 * 500000 - 1350000) >> 5);
  // At 900000 the excess is 1350000, giving volume 42187; the frequency would be 27546 and is held
  // at 25000.
  t->compression_sum = 900000;
  tank_sound_update(tank);
  EXPECT_EQ(d->volume, 1350000 >> 5);
  EXPECT_EQ(d->frequency, 25000);
}

TEST_F(GsoundTest, CountdownBeepsThreeTimesThenGoOnce) {
  hud_start_countdown();
  clock_frame_ms = 20;
  // 250 frames of 20 ms cover 5 s. The draws run only while their timers are nonzero, as in a game
  // frame, and together these give three start beeps and one go beep.
  for (int frame = 0; frame < 250; frame++) {
    hud_frame_update();
    if (hud_countdown_ms != 0) hud_draw_countdown(320, 240);
    if (hud_go_ms != 0) hud_draw_go(320, 240);
  }
  EXPECT_EQ(plays_of(GSND_START_BEEP), 3);
  EXPECT_EQ(plays_of(GSND_GO_BEEP), 1);
}

}  // namespace
