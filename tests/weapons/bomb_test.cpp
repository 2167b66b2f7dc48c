// The Bomber's bombs on the sample course: the course's sky bomber drops them while the player is
// in its box; they fly, fall, tumble, go off on the ground or on a tank and blast like shells.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "frontend/net/net.h"
#include "frontend/net/net_ids.h"
#include "frontend/net/net_session.h"
#include "game/session.h"
#include "game/trackobj/bckgrdob.h"
#include "game/trackobj/storm.h"
#include "graphics/render.h"
#include "tanks/weapons/explode.h"
#include "tests/weapons/weapons_fixture.h"

namespace {

// Fixture that finds the course's bomber in SetUp and records in `made` the ids of bombs a test
// creates, so TearDown can kill those that are still shells.
class Bombs : public Weapons {
 protected:
  // Walks the circular world_active_list from its sentinel and keeps the last bomber_class object
  // found; with no list, or no bomber on it, bomber stays 0 and the assertion ends the test.
  void SetUp() override {
    Weapons::SetUp();
    bomber = 0;
    if (world_active_list)
      for (sListNode *n = world_active_list->next; n != world_active_list; n = n->next)
        if (object_class(static_cast<uint32_t>(n->data)) == bomber_class)
          bomber = static_cast<uint32_t>(n->data);
    ASSERT_NE(bomber, 0u) << "england has a Bomber";
  }
  void TearDown() override {
    // An id in `made` may have been freed and reused by another class, so only ids that are still
    // shells get MSG_KILL; the flush then completes those kills before the base fixture tears
    // down.
    for (uint32_t id : made)
      if (object_class(id) == shell_class) msg_send(id, MSG_KILL);
    world_flush_pending();
    Weapons::TearDown();
  }
  sBomberData *data() const { return static_cast<sBomberData *>(object_data(bomber)); }

  // The shells in the special draw list.
  static std::set<uint32_t> shells() {
    // Returned as a set so a test can take one snapshot before an update and one after, and erase
    // the first from the second to leave only newly dropped bombs.
    std::set<uint32_t> s;
    for (sListNode *n = special_draw_list->next; n != special_draw_list; n = n->next)
      if (object_class(static_cast<uint32_t>(n->data)) == shell_class)
        s.insert(static_cast<uint32_t>(n->data));
    return s;
  }
  // A bomb of the course's bomber at the point, falling at the velocity.
  uint32_t bomb(sVector p, sVector v, int tumble = 0) {
    sMatrix m = fix_identity;
    // The bomb starts with the identity orientation; an id of 0 means no bomb was made and is not
    // recorded.
    const uint32_t id = bomber_make_bomb(bomber, &p, &v, &m, tumble);
    if (id) made.push_back(id);
    return id;
  }
  static bool in(uint32_t id, sList *l) { return list_contains(id, l) != 0; }
  // Picks the live explosion slot with the highest frame; because the test is >=, a tie goes to
  // the later slot, and an empty table gives 0.
  static uint32_t newest_explosion() {
    uint32_t id = 0;
    int32_t frame = -1;
    for (const auto &l : explode_live)
      if (l.id && l.frame >= frame) id = l.id, frame = l.frame;
    return id;
  }

  // 0 until SetUp finds the bomber.
  uint32_t bomber = 0;
  // Killed in TearDown; a test that kills its bombs itself must clear this.
  std::vector<uint32_t> made;
};

TEST_F(Bombs, TheCoursesBomberDropsABombShellWhileThePlayerIsInItsBox) {
  sBomberData *d = data();
  ASSERT_EQ(d->trigger, 1);
  ASSERT_EQ(d->bomber_kind, 0);
  const sWorldData &w = d->gen.kv.world;
  // box holds x0, z0, x1, z1, so the centre is their midpoints; for example box {1000, 2000, 5000,
  // 6000} gives cx 3000 and cz 4000.
  const int32_t cx = (d->box[0] + d->box[2]) / 2, cz = (d->box[1] + d->box[3]) / 2;
  place(player_tanks[0], {cx, ground_height(cx, cz), cz}, 0);
  // With the timer at 0 the next update drops a bomb at once, provided the player is in the box.
  d->timer = 0;
  const std::set<uint32_t> before = shells();
  msg_send(bomber, MSG_UPDATE);
  std::set<uint32_t> after = shells();
  // Removing the earlier shells leaves only what this update added, which must be exactly one
  // bomb.
  for (uint32_t id : before) after.erase(id);
  ASSERT_EQ(after.size(), 1u);
  const uint32_t id = *after.begin();
  made.push_back(id);
  const sShellData *s = shell(id);
  EXPECT_EQ(s->kind, SHELL_KIND4);
  EXPECT_EQ(s->owner, 0u);
  EXPECT_EQ(s->flags, 0);
  // The bomb starts at the bomber's world position plus its offset.
  EXPECT_EQ(s->kv.world.base.x, w.base.x + d->offset.x);
  EXPECT_EQ(s->kv.world.base.y, w.base.y + d->offset.y);
  EXPECT_EQ(s->kv.world.base.z, w.base.z + d->offset.z);
  EXPECT_EQ(s->kv.velocity.x, 4194);
  EXPECT_EQ(s->kv.velocity.y, 0);
  EXPECT_EQ(s->kv.velocity.z, 0);
  // It points down: its forward axis is (nearly) straight down.
  EXPECT_LT(s->kv.world.matrix.m[7], -4000);
  // Its glow is the bomber's: the course's texture, additive, its size and colour.
  ASSERT_NE(d->bomb_texture, nullptr);
  EXPECT_EQ(s->glow.texture, d->bomb_texture);
  EXPECT_EQ(s->glow.kind, 1);
  EXPECT_EQ(s->glow.width, d->size);
  EXPECT_EQ(s->glow.height, d->size);
  EXPECT_EQ(s->glow.u_left, 0);
  EXPECT_EQ(s->glow.v_bottom, 63);
  EXPECT_EQ(s->glow.red, 128);
  EXPECT_EQ(s->glow.green, 50);
  EXPECT_EQ(s->glow.blue, 50);
  EXPECT_TRUE(s->kv.world.base.flags & OBJ_ACTIVE);
  EXPECT_FALSE(in(id, standard_draw_list));
  // The next one comes after the interval and up to two more seconds.
  EXPECT_GE(d->timer, d->interval);
  EXPECT_LT(d->timer, d->interval + 2048);
  // Out of the box: no bomb, and the timer is held at 0.
  place(player_tanks[0], {d->box[2] + 1000, origin.y, cz}, 0);
  const size_t count = shells().size();
  msg_send(bomber, MSG_UPDATE);
  EXPECT_EQ(shells().size(), count);
  EXPECT_EQ(d->timer, 0);
}

TEST_F(Bombs, ABombWithoutATextureTakesTheBombGlowAndTheBombersLook) {
  sBomberData *d = data();
  sTexture *keep = d->bomb_texture;
  const uint8_t keep_alpha = d->bomb_alpha;
  struct Row {
    uint8_t alpha;
    int32_t kind;
  } rows[] = {{255, -1}, {0, 0}, {1, 1}};
  // Without a course texture every bomb takes the SHELL_KIND4 glow, and the glow kind follows
  // bomb_alpha: 255 gives -1, 0 gives 0 and 1 gives 1.
  for (const Row &r : rows) {
    d->bomb_texture = nullptr;
    d->bomb_alpha = r.alpha;
    const uint32_t id = bomb(at(0, 60000, 0), {0, 0, 0});
    ASSERT_NE(id, 0u);
    EXPECT_EQ(shell(id)->glow.texture, shell_glow_textures[SHELL_KIND4]) << int{r.alpha};
    EXPECT_EQ(shell(id)->glow.kind, r.kind) << int{r.alpha};
  }
  d->bomb_texture = keep;
  d->bomb_alpha = keep_alpha;
}

TEST_F(Bombs, SkyAsteroidAndGunBombersLaunchTheirOwnWay) {
  sBomberData *d = data();
  // A full copy of the bomber's data, restored at the end, so the changes to kind, asteroid and
  // angle don't reach later tests.
  const sBomberData keep = *d;
  sWorldData &w = d->gen.kv.world;
  const sMatrix keep_matrix = w.matrix;
  const sAngles heading{0, 0xC000, 0};
  fix_mat_from_angles(&w.matrix, &heading);  // the gun faces along +x
  // Zero translation leaves the matrix a pure rotation, so applying it to the launch velocity
  // below only turns it.
  w.matrix.trans = {0, 0, 0};
  struct Row {
    const char *what;
    int kind, asteroid;
    int32_t x_angle;
    bool tumbles;
  } rows[] = {{"sky", 0, 0, 0, false},
              {"asteroid", 0, 1, 0, true},
              {"gun", 1, 0, 0, false},
              {"gun raised", 1, 0, 30 * 182, false}};
  const int32_t cx = (d->box[0] + d->box[2]) / 2, cz = (d->box[1] + d->box[3]) / 2;
  place(player_tanks[0], {cx, ground_height(cx, cz), cz}, 0);
  for (const Row &r : rows) {
    d->bomber_kind = r.kind;
    d->asteroid = r.asteroid;
    d->x_angle = r.x_angle;
    d->timer = 0;
    const std::set<uint32_t> before = shells();
    msg_send(bomber, MSG_UPDATE);
    std::set<uint32_t> after = shells();
    for (uint32_t id : before) after.erase(id);
    ASSERT_EQ(after.size(), 1u) << r.what;
    const uint32_t id = *after.begin();
    made.push_back(id);
    const sShellData *s = shell(id);
    EXPECT_EQ((s->flags & SHELL_TUMBLE) != 0, r.tumbles) << r.what;
    // A sky bomber launches at 4194 along x, an asteroid at half that (2097) and tumbling, and a
    // gun at 5242 along z, turned by the gun's matrix and raised by x_angle.
    sVector want = r.kind == 0 ? sVector{r.asteroid ? 2097 : 4194, 0, 0} : sVector{0, 0, 5242};
    if (r.kind == 1) {
      sMatrix m = w.matrix;
      fix_mat_rotate_x(&m, r.x_angle);
      // Transforms want in place into world axes, as the bomber does for a gun.
      fix_mat_mul_vec(&want, &want, &m);
      // Along the gun's heading, raised by its elevation.
      EXPECT_GT(want.x, 4000) << r.what;
      EXPECT_EQ(want.y != 0, r.x_angle != 0) << r.what;
    }
    EXPECT_EQ(s->kv.velocity.x, want.x) << r.what;
    EXPECT_EQ(s->kv.velocity.y, want.y) << r.what;
    EXPECT_EQ(s->kv.velocity.z, want.z) << r.what;
    EXPECT_EQ(s->kv.world.base.x, w.base.x + d->offset.x) << r.what;
    EXPECT_EQ(s->kv.world.base.y, w.base.y + d->offset.y) << r.what;
  }
  w.matrix = keep_matrix;
  *d = keep;
}

TEST_F(Bombs, ABombsTrailStartsAtItsGlowOffset) {
  sBomberData *d = data();
  const sVector keep = d->glow_offset;
  // Set only for the creation call: the shell keeps its own offset (checked below), so restoring
  // it straight afterwards does not affect the bomb.
  d->glow_offset = {0, 0, 1500};
  const sAngles down{-16380, 0, 0};
  sMatrix m;
  fix_mat_from_angles(&m, &down);
  sVector p = at(0, 90000, 0), v{0, 0, 0};
  const uint32_t id = bomber_make_bomb(bomber, &p, &v, &m, 0);
  made.push_back(id);
  d->glow_offset = keep;
  sShellData *s = shell(id);
  EXPECT_EQ(s->offset.z, 1500);
  update(id, 2);  // a puff once 32 ms have passed
  ASSERT_EQ(s->puff_count, 1);
  sVector o;
  // The trail offset turned into world axes by the bomb's matrix; the first puff must lie within
  // 64 of base plus this.
  fix_mat_mul_vec(&s->offset, &o, &s->kv.world.matrix);
  const sShellPuff &puff = s->puffs[0];
  EXPECT_NEAR(puff.sprite.x, s->kv.world.base.x + o.x, 64);
  EXPECT_NEAR(puff.sprite.y, s->kv.world.base.y + o.y, 64);
  EXPECT_NEAR(puff.sprite.z, s->kv.world.base.z + o.z, 64);
  // Makes sure the rotated offset is large, so the position checks above are not met by a puff at
  // the base.
  EXPECT_GT(std::abs(o.x) + std::abs(o.y) + std::abs(o.z), 1000);
  EXPECT_EQ(puff.sprite.width, 1000 + 2 * 20);  // the bomb's puff size, grown in its first frame
}

TEST_F(Bombs, BombsFallByGravityAQuarterOfItWhenTumbling) {
  // Uses the saved gravity value so the fall can be checked against it.
  shell_params.shell_grav = saved_shell.shell_grav;
  ASSERT_GT(shell_params.shell_grav, 0);
  for (int tumble : {0, 1}) {
    const uint32_t id = bomb(at(0, 400000, 0), {4194, 0, 0}, tumble);
    ASSERT_NE(id, 0u);
    sShellData *s = shell(id);
    EXPECT_EQ((s->flags & SHELL_TUMBLE) != 0, tumble != 0);
    const int32_t g = tumble ? shell_params.shell_grav / 4 : shell_params.shell_grav;
    const sVector p0{s->kv.world.base.x, s->kv.world.base.y, s->kv.world.base.z};
    const sMatrix m0 = s->kv.world.matrix;
    int32_t vy = 0, y = p0.y;
    for (int f = 0; f < 10; f++) {
      update(id);
      // The model the bomb must match exactly: each 20 ms frame, vy drops by (g*20)>>8 and y then
      // moves by (vy*20)>>8. For example g 256 gives vy -20, and y moves -400>>8, which is -2
      // because the shift rounds down.
      vy -= (g * 20) >> 8;
      y += (vy * 20) >> 8;
    }
    EXPECT_EQ(s->kv.velocity.y, vy) << tumble;
    EXPECT_EQ(s->kv.world.base.y, y) << tumble;
    // 4194*20 is 83880; shifted by 8 that is 327 per frame, so 3270 over the ten frames.
    EXPECT_EQ(s->kv.world.base.x, p0.x + 10 * ((4194 * 20) >> 8)) << tumble;
    EXPECT_FALSE(s->flags & SHELL_DONE);
    EXPECT_GT(s->puff_count, 0) << "a trail of smoke";
    if (tumble) {
      // Turned about x and z, still a rotation.
      EXPECT_NE(std::memcmp(&s->kv.world.matrix, &m0, sizeof m0), 0);
      const sMatrix &m = s->kv.world.matrix;
      // The squared length of the third row, with 4096 as one; it stays near 4096², within 2%, so
      // tumbling keeps that axis a unit vector.
      const int64_t len = int64_t{m.m[6]} * m.m[6] + int64_t{m.m[7]} * m.m[7] + int64_t{m.m[8]} * m.m[8];
      EXPECT_NEAR(static_cast<double>(len), 4096.0 * 4096.0, 4096.0 * 4096.0 * 0.02);
    } else {
      // Its forward axis follows the velocity: ahead along x and dipping.
      EXPECT_GT(s->kv.world.matrix.m[6], 0);
      EXPECT_LT(s->kv.world.matrix.m[7], 0);
    }
  }
}

TEST_F(Bombs, ABombGoesOffOnTheGroundWithoutAScorchAndBlastsTanksNearby) {
  // The tanks stand around the landing point; the bomb goes off 1024 above the ground.
  struct Row {
    const char *what;
    int32_t dx;
    int shield;
    int blasts;
  } rows[] = {{"near", 15000, 0, 1}, {"too far", 25000, 0, 0}, {"shielded", -15000, 900, 0}};
  place(player_tanks[0], at(0, 0, -40000), 0);
  for (int i = 0; i < 3; i++) {
    // Each tank also sits 2000 further along z than the one before, so no two stand at the same
    // point.
    place(ai(i), at(rows[i].dx, 0, i * 2000), 0);
    tank_data(ai(i))->shield_strength = rows[i].shield;
    log_tank(ai(i));
  }
  // Snapshot of the scorch counters: a bomb that goes off on the ground must leave them unchanged.
  const int scorch_next0 = scorch_next, scorch_count0 = scorch_count;
  const uint32_t id = bomb(at(0, 2500, 0), {0, -3000, 0});
  sShellData *s = shell(id);
  int f = 0;
  while (!(s->flags & SHELL_DONE) && f < 20) update(id), f++;
  ASSERT_TRUE(s->flags & SHELL_DONE);
  EXPECT_EQ(scorch_next, scorch_next0);
  EXPECT_EQ(scorch_count, scorch_count0);
  const uint32_t e = newest_explosion();
  ASSERT_NE(e, 0u);
  EXPECT_EQ(explode_data(e)->kv.world.base.y, ground_height(s->kv.world.base.x, s->kv.world.base.z) + 1024);
  EXPECT_GE(explode_data(e)->ring, 0) << "the bomb's explosion has a ring";
  for (int i = 0; i < 3; i++) {
    EXPECT_EQ(count(ai(i), "MSG_BLAST"), rows[i].blasts) << rows[i].what;
    EXPECT_EQ(count(ai(i), "MSG_SHELL_HIT"), 0) << rows[i].what;
  }
  // The player 40000 away: a flash at (81920 - d) x 128 / 81920, reddish.
  EXPECT_TRUE(s->flags & SHELL_FLASH);
  // With d 40000 the level is 41920*128/81920, which is 65 in integer arithmetic.
  EXPECT_NEAR(s->flash_level, (81920 - 40000) * 128 / 81920, 2);
  update(id);
  EXPECT_EQ(screen_tint[0].on, 1);
  EXPECT_EQ(screen_tint[0].green, 128);
  // The flash runs out and the bomb goes.
  f = 0;
  while (object_class(id) == shell_class && !list_contains(id, world_delete_list) && f < 400) update(id), f++;
  EXPECT_EQ(screen_tint[0].on, 0);
}

TEST_F(Bombs, ABombOnATankBlastsItAShieldThrowsItOff) {
  struct Row {
    int shield;
    bool done;
    int blasts;
  } rows[] = {{0, true, 1}, {900, false, 0}};
  log_tank(ai(0));
  for (const Row &r : rows) {
    place(ai(0), at(0, 0, 0), 0);
    tank_data(ai(0))->shield_strength = r.shield;
    msg_log_clear();
    const uint32_t id = bomb(at(0, 9000, 0), {0, -20000, 0});
    sShellData *s = shell(id);
    int f = 0;
    while (!(s->flags & SHELL_DONE) && s->owner == 0 && f < 12) update(id), f++;
    EXPECT_EQ((s->flags & SHELL_DONE) != 0, r.done) << r.shield;
    EXPECT_EQ(s->owner, r.done ? 0u : ai(0)) << r.shield;
    EXPECT_GT(s->kv.world.base.y, origin.y) << "above the ground: it hit the tank";
    EXPECT_EQ(count(ai(0), "MSG_BLAST"), r.blasts) << r.shield;
    EXPECT_EQ(count(ai(0), "MSG_SHELL_HIT"), 0) << r.shield;
    msg_send(id, MSG_KILL);
    world_flush_pending();
    // These bombs were killed here, so TearDown must not kill their ids again.
    made.clear();
  }
}

TEST_F(Bombs, ABombBeyondTheGroundsEdgeFliesOnUntilItExpires) {
  // So far along x that the ground has no height there, which leaves the bomb nothing to land on.
  const uint32_t id = bomb({900000000, origin.y, origin.z}, {0, 0, 0});
  ASSERT_EQ(ground_height(900000000, origin.z), GROUND_NONE);
  sShellData *s = shell(id);
  update(id, 8);
  EXPECT_FALSE(s->flags & SHELL_DONE);
  // 20 ms short of the age limit, so the two frames that follow carry it past.
  s->age = SHELL_MAX_AGE_MS - 20;
  update(id, 2);
  EXPECT_TRUE(s->flags & SHELL_DONE);
}

TEST_F(Bombs, AHostsBombGoesOutWithItsShellsUnderItsOwnPlayerId) {
  reset_netobj_ids();
  // Kept so that a list created here can be destroyed afterwards and a list that already existed
  // is left alone.
  sList *own = net_own_shells;
  if (!net_own_shells) net_own_shells = list_new();
  const uint32_t keep_id = net_own_id;
  net_in_session = 1;
  net_own_id = 0x11;
  // Making the bomb must take exactly one network id, and killing it must give that id back.
  const int free_ids = net_free_id_count();
  const uint32_t id = bomb(at(0, 60000, 0), {0, 0, 0});
  ASSERT_NE(id, 0u);
  const sShellData *s = shell(id);
  EXPECT_TRUE(list_contains(id, net_own_shells));
  EXPECT_EQ(s->net_owner, 0x11u);
  EXPECT_EQ(s->owner, 0u);
  EXPECT_EQ(s->remote, 0);
  // The hash maps (own player id, netobj) back to the bomb's object id.
  EXPECT_EQ(net_hash_lookup(0x11, s->netobj), id);
  EXPECT_EQ(net_free_id_count(), free_ids - 1);
  msg_send(id, MSG_KILL);
  EXPECT_FALSE(list_contains(id, net_own_shells));
  EXPECT_EQ(net_free_id_count(), free_ids);
  net_in_session = 0;
  net_own_id = keep_id;
  if (!own) {
    list_destroy(net_own_shells);
    net_own_shells = nullptr;
  }
  reset_netobj_ids();
}

// The last test of the program's race: the race runs with the player parked in the bomber's box.
TEST_F(Bombs, InTheRunningRaceTheBomberBombsThePlayersBox) {
  sBomberData *d = data();
  const int32_t cx = (d->box[0] + d->box[2]) / 2, cz = (d->box[1] + d->box[3]) / 2;
  shell_params = saved_shell;
  // Earlier tests of this program killed their shells outright, which the game never does (a
  // shell leaves the draw list itself before its kill): their ids, gone or taken again by a
  // newer object that is in the list too, leave it here.
  world_flush_pending();
  std::vector<uint32_t> keep;
  for (sListNode *n = special_draw_list->next; n != special_draw_list; n = n->next) {
    const auto id = static_cast<uint32_t>(n->data);
    if (object_data(id) && std::find(keep.begin(), keep.end(), id) == keep.end()) keep.push_back(id);
  }
  list_clear(special_draw_list);
  for (uint32_t id : keep) list_insert_before(id, special_draw_list);
  const uint32_t p = player_tanks[0];
  place(p, {cx, ground_height(cx, cz) + 1500, cz}, 0);
  // The first bomb within the interval and its random addition.
  uint32_t bomb_id = 0;
  std::set<uint32_t> before = shells();
  // Waits for a new SHELL_KIND4 shell for up to (interval + 2048)/20 + 60 frames; for example an
  // interval of 4000 allows 302 + 60 frames.
  harness_run_until(
      [&] {
        for (uint32_t id : shells())
          if (!before.count(id) && shell(id)->kind == SHELL_KIND4) bomb_id = id;
        return bomb_id != 0;
      },
      (d->interval + 2048) / 20 + 60);
  ASSERT_NE(bomb_id, 0u);
  const sShellData *s = shell(bomb_id);
  EXPECT_EQ(s->owner, 0u);
  const int32_t x0 = s->kv.world.base.x, y0 = s->kv.world.base.y;
  // Marks the current frame so that only explosions from later frames are counted below.
  const int32_t frame = clock_frame_count;
  // It flies along x, falls, and goes off on the ground, long before it would expire.
  int32_t lowest = y0;
  sVector last{};
  bool moved_on = false, done = false;
  int32_t age = 0;
  harness_run_until(
      [&] {
        if (object_class(bomb_id) != shell_class) return true;
        const sShellData *b = shell(bomb_id);
        // Assigns done and returns true in one step, ending the wait.
        if (b->flags & SHELL_DONE) return done = true;
        last = {b->kv.world.base.x, b->kv.world.base.y, b->kv.world.base.z};
        lowest = std::min(lowest, last.y);
        moved_on |= last.x > x0;
        age = b->age;
        return false;
      },
      6000 / 20 + 10);
  ASSERT_TRUE(done);
  EXPECT_TRUE(moved_on);
  EXPECT_LT(lowest, y0 - 20000);
  EXPECT_LT(age, SHELL_MAX_AGE_MS - 100);
  // Its explosion, with the bomb's ring, where it came down.
  bool found = false;
  for (const auto &l : explode_live) {
    // Skips empty slots and explosions from before the bomb was found.
    if (!l.id || l.frame <= frame) continue;
    const sExplodeData *e = explode_data(l.id);
    // Counts only an explosion that has a ring and lies within 8000 in both x and z of the bomb's
    // last recorded position.
    found |= e->ring >= 0 && std::abs(e->kv.world.base.x - last.x) < 8000 &&
             std::abs(e->kv.world.base.z - last.z) < 8000;
  }
  EXPECT_TRUE(found);
}

}  // namespace
