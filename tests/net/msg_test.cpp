// The network messages byte for byte, their packed fields at the edges, and the receive checks.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/clock.h"
#include "fake_session.h"
#include "frontend/net/net.h"
#include "frontend/net/net_msg.h"
#include "game/session.h"
#include "tanks/tank.h"
#include "tanks/tank_internal.h"

namespace {

// Copies the n bytes a writer just put in b into a vector. The writer runs as an argument before
// the copy, so its returned length is always the count copied.
std::vector<uint8_t> bytes_of(const uint8_t *b, int n) { return std::vector<uint8_t>(b, b + n); }

// Each case pairs one writer's output with the bytes built by hand. The first word of every
// message is its type: for example 2 for the player number, 4 for the ack and 10 for the race
// place.
TEST(NetMessages, GoldenBytes) {
  // One scratch buffer serves every case, because bytes_of copies each message out before the next
  // writer reuses b.
  uint8_t b[1024];
  struct Case {
    const char *what;
    std::vector<uint8_t> got, want;
  };
  std::vector<Case> cases;
  // The value follows the type word as a full 32-bit word: 7 becomes the word 7, making 8 bytes in
  // all.
  cases.push_back(
      {"player number", bytes_of(b, net_write_u32(b, NETMSG_PLAYER_NUMBER, 7)), Bytes().u32(2).u32(7).v});
  // A word message is the type alone, 4 bytes, and ReceiveChecks rejects an ack with even one byte
  // more.
  cases.push_back({"ack", bytes_of(b, net_write_word(b, NETMSG_START_POS_ACK)), Bytes().u32(4).v});
  cases.push_back(
      {"race place", bytes_of(b, net_write_byte(b, NETMSG_RACE_PLACE, 3)), Bytes().u32(10).u8(3).v});
  cases.push_back({"leaving", bytes_of(b, net_write_byte(b, NETMSG_LEAVING, 1)), Bytes().u32(22).u8(1).v});
  // Chat text goes out with its terminating zero, so "hi" takes three bytes after type 1.
  cases.push_back({"chat", bytes_of(b, net_write_chat(b, "hi")), Bytes().u32(1).u8('h').u8('i').u8(0).v});
  // The two words are copied as they stand, including the top bit of 0x80000001. The trailing byte
  // is zero here, and ReceiveChecks rejects a world state whose trailing byte is 1.
  cases.push_back({"world state", bytes_of(b, net_write_world_state(b, 0x80000001u, 2)),
                   Bytes().u32(6).u32(0x80000001u).u32(2).u8(0).v});
  {
    // Positions and angles each take a whole signed word, so -1 becomes 0xFFFFFFFF and -182 its
    // two's-complement word.
    const int32_t pos[3] = {1536, -1, 7}, ang[3] = {0, 16380, -182};
    cases.push_back({"start pos", bytes_of(b, net_write_start_pos(b, pos, ang)),
                     Bytes()
                         .u32(3)
                         .u32(1536)
                         .u32(0xFFFFFFFF)
                         .u32(7)
                         .u32(0)
                         .u32(16380)
                         .u32(static_cast<uint32_t>(-182))
                         .v});
  }
  {
    // -1 is all 25 bits; the electro bit 25 sits beside z's sign.
    const sNetMineRecord m = {0x11, 5, -1, -1, 1};
    // The record is 17 bytes: type, owner, one id byte, and the packed x and z words. That is why
    // the round trip below fits in m[17] and the client receives exactly 17.
    cases.push_back({"mine created", bytes_of(b, net_write_mine(b, &m)),
                     Bytes().u32(15).u32(0x11).u8(5).u32(0x01FFFFFF).u32(0x03FFFFFF).v});
  }
  // A mine reference is type, owner and id byte: 9 bytes.
  cases.push_back({"mine destroyed", bytes_of(b, net_write_mine_ref(b, NETMSG_MINE_DESTROYED, 0x11, 5)),
                   Bytes().u32(16).u32(0x11).u8(5).v});
  // The impulse names a target owner, then dvx and dvz as plain signed words: 16 bytes.
  cases.push_back({"impulse", bytes_of(b, net_write_impulse(b, 0x12, -1, 2)),
                   Bytes().u32(21).u32(0x12).u32(0xFFFFFFFF).u32(2).v});
  {
    // The message is 29 bytes: type, three 25-bit position words, one word for the direction, two
    // words for the coarse impact, then the kind byte at offset 28. ReceiveChecks tests that kind
    // byte.
    const sNetTankHit h = {{-1, 0, 1}, {4096, -4096, 0}, {2047, -1, 4096}, 2};
    cases.push_back(
        {"tank hit", bytes_of(b, net_write_tank_hit(b, &h)),
         Bytes().u32(19).u32(0x01FFFFFF).u32(0).u32(1).u32(0x0C001000).u32(0).u32(0x17FF).u8(2).v});
  }
  {
    // Race results are padded with zeros to a fixed 424 bytes whatever the entry count. The name
    // fills a 16-byte field, followed by the place and lobby bytes and a word.
    sNetRaceEntry e = {0x10, "Ann", 3, 4, 50000};
    std::vector<uint8_t> want = Bytes().u32(12).u32(1).u32(0x10).text("Ann", 16).u8(3).u8(4).u32(50000).v;
    want.resize(424, 0);
    cases.push_back({"race results", bytes_of(b, net_write_race_results(b, &e, 1)), want});
    std::vector<uint8_t> empty = Bytes().u32(20).u32(0).v;
    empty.resize(424, 0);
    // A null entry list with count 0 is accepted, and gives only the type, a zero count and the
    // padding.
    cases.push_back({"empty battle results", bytes_of(b, net_write_battle_results(b, nullptr, 0)), empty});
  }
  {
    // The header is type plus the two counts, 12 bytes. Each power-up entry here is three words
    // plus index and kind bytes. The fall record takes 43 bytes: three position words, the nine
    // matrix values in five words, a byte, the 8-byte shape field and a two-byte value, so -2
    // shows as 0xFE 0xFF.
    const sNetPowerupEntry p = {1, -2, 3, 9, 4};
    sNetFallRecord f = {10, 20, 30, {4096, 0, 0, 0, 4096, 0, 0, 0, -4096}, 6, "ABCDEFGH", -2};
    cases.push_back({"object list", bytes_of(b, net_write_object_list(b, &p, 1, &f, 1)),
                     Bytes()
                         .u32(13)
                         .u32(1)
                         .u32(1)
                         .u32(1)
                         .u32(0xFFFFFFFE)
                         .u32(3)
                         .u8(9)
                         .u8(4)
                         .u32(10)
                         .u32(20)
                         .u32(30)
                         .u32(0x1000)
                         .u32(0)
                         .u32(0x1000)
                         .u32(0)
                         .u32(0x3000)
                         .u8(6)
                         .text("ABCDEFGH", 8)
                         .u8(0xFE)
                         .u8(0xFF)
                         .v});
  }
  cases.push_back({"race finished", bytes_of(b, net_write_u32(b, NETMSG_RACE_FINISHED, 0x01020304u)),
                   Bytes().u32(7).u32(0x01020304u).v});
  cases.push_back({"player out", bytes_of(b, net_write_word(b, NETMSG_PLAYER_OUT)), Bytes().u32(8).v});
  cases.push_back(
      {"battle over ack", bytes_of(b, net_write_word(b, NETMSG_BATTLE_OVER_ACK)), Bytes().u32(9).v});
  cases.push_back(
      {"battle result", bytes_of(b, net_write_byte(b, NETMSG_BATTLE_RESULT, 1)), Bytes().u32(11).u8(1).v});
  cases.push_back(
      {"powerup taken", bytes_of(b, net_write_byte(b, NETMSG_POWERUP_TAKEN, 63)), Bytes().u32(14).u8(63).v});
  // An owner with its top bit set and the top id 254 pass through unchanged.
  cases.push_back({"mine query", bytes_of(b, net_write_mine_ref(b, NETMSG_MINE_QUERY, 0x80000011u, 254)),
                   Bytes().u32(17).u32(0x80000011u).u8(254).v});
  {
    // A battle entry has an extra flag word after the owner; it is padded to 424 like the race
    // results.
    sNetBattleEntry e = {0x10, 1, "Bob", 11, 9};
    std::vector<uint8_t> want = Bytes().u32(20).u32(1).u32(0x10).u32(1).text("Bob", 16).u8(11).u8(9).v;
    want.resize(424, 0);
    cases.push_back({"battle results", bytes_of(b, net_write_battle_results(b, &e, 1)), want});
  }
  // The case name is streamed into each failure, so a mismatch says which writer broke.
  for (const Case &c : cases) EXPECT_EQ(c.got, c.want) << c.what;
}

// The 25-bit fields cover -16777216..16777215. The 14-bit fields hold ±4096. The coarse fields
// round down to steps of 2048: 2047 gives 0, -1 gives -2048, and 4096 stays.
TEST(NetMessages, PackedFieldEdges) {
  EXPECT_EQ(net_pack25(-1), 0x1FFFFFFu);
  EXPECT_EQ(net_unpack25(0x1FFFFFFu), -1);
  EXPECT_EQ(net_unpack25(0x03FFFFFFu), -1);  // bit 25 beside it does not disturb the sign
  EXPECT_EQ(net_unpack25(net_pack25(-16777216)), -16777216);
  EXPECT_EQ(net_unpack25(net_pack25(16777215)), 16777215);
  EXPECT_EQ(net_unpack14(net_pack14(4096)), 4096);
  EXPECT_EQ(net_unpack14(net_pack14(-4096)), -4096);
  EXPECT_EQ(net_unpack_coarse(net_pack_coarse(2047)), 0);
  EXPECT_EQ(net_unpack_coarse(net_pack_coarse(0)), 0);
  EXPECT_EQ(net_unpack_coarse(net_pack_coarse(-1)), -2048);
  EXPECT_EQ(net_unpack_coarse(net_pack_coarse(-2048)), -2048);
  EXPECT_EQ(net_unpack_coarse(net_pack_coarse(4096)), 4096);

  // Exactly one mine record, 17 bytes.
  uint8_t m[17];
  const sNetMineRecord in = {0x22, 9, -5, -1024, 1};
  net_write_mine(m, &in);
  sNetMineRecord out;
  // The electro bit must come back apart from z's sign: z = -1024 with electro 1 reads back as
  // both.
  net_read_mine(m, &out);
  EXPECT_EQ(out.x, -5);
  EXPECT_EQ(out.z, -1024);
  EXPECT_EQ(out.electro, 1);

  // An 8-character shape fills its field and reads back whole.
  uint8_t list[1024];
  sNetFallRecord f{};
  std::strcpy(f.shape, "rock_one");
  // One fall record: 12 header bytes plus 43. Its shape field starts 33 bytes into the record, so
  // byte 12+33+7 is the eighth character, and it is nonzero because a full shape leaves no room
  // for a zero there.
  ASSERT_EQ(net_write_object_list(list, nullptr, 0, &f, 1), 12 + 43);
  EXPECT_NE(list[12 + 33 + 7], 0);
  sNetFallRecord back;
  // The reader must add the terminator itself, since the field carries none for an 8-character
  // shape.
  net_read_fall_entry(list + 12, &back);
  EXPECT_STREQ(back.shape, "rock_one");
  // An object list past 1024 bytes is not written.
  std::vector<sNetFallRecord> many(24);
  // 24 records need 12 + 24 × 43 = 1044 bytes, over the 1024 limit, so the writer returns 0.
  // Twenty-three would need 1001 and still fit.
  EXPECT_EQ(net_write_object_list(list, nullptr, 0, many.data(), 24), 0);
}

TEST(NetMessages, TankStateAsTheOwnTankWritesIt) {
  auto t = std::make_unique<sTank>();
  // Zeroing the whole tank leaves every field not set below at 0, so only the listed values reach
  // the packer.
  std::memset(t.get(), 0, sizeof(sTank));
  t->net_seq = 254;
  t->phys_pos = {-1, 0, 16777215};
  t->kv.velocity = {-100000, 0, 134217727};
  t->yaw_speed = -5;
  t->kv.world.matrix.m[6] = -4096;
  t->kv.world.matrix.m[7] = 17;
  t->kv.world.matrix.m[8] = 4096;
  t->turret_angle = -512;
  t->brake = 1;
  t->local_velocity.z = -1000;
  t->shield_strength = 3;
  t->turbo_on = 1;
  t->hit_events[0] = 2;
  t->hit_events[1] = 1;
  // The out-of-energy bit is set only in a battle, so the mode is switched just around the pack.
  // It is restored at once because game_mode is global.
  game_mode = GAME_MODE_NET_BATTLE;
  t->battle_energy = 0;
  uint8_t b[33];
  // Filling with 0xAA makes any byte the packer fails to write show up as garbage in the decoded
  // fields.
  std::memset(b, 0xAA, sizeof b);
  tank_pack_net_state(t.get(), b);
  game_mode = GAME_MODE_SINGLE_RACE;
  sTankNetState s;
  net_read_tank_state(b, &s);
  // Packing advances the tank's sequence first: 254 goes out as 255.
  EXPECT_EQ(s.sequence, 255);
  EXPECT_EQ(s.x, -1);
  EXPECT_EQ(s.z, 16777215);
  EXPECT_EQ(s.vx, -100000);
  EXPECT_EQ(s.vz, 134217727);
  EXPECT_EQ(s.yaw_speed, -5);
  EXPECT_EQ(s.forward[0], -4096);
  EXPECT_EQ(s.forward[1], 17);
  EXPECT_EQ(s.forward[2], 4096);
  // The turret travels at 1/256 resolution: -512 arrives as -2.
  EXPECT_EQ(s.turret, -2);
  EXPECT_TRUE(s.flags & NET_STATE_BRAKING);
  EXPECT_TRUE(s.flags & NET_STATE_SHIELD);
  EXPECT_TRUE(s.flags & NET_STATE_TURBO);
  EXPECT_FALSE(s.flags & NET_STATE_WARP);
  // hit_events[0] and [1] come back as the pitch and roll kicks.
  EXPECT_EQ(s.pitch_kick, 2);
  EXPECT_EQ(s.roll_kick, 1);
  EXPECT_EQ(s.out_of_energy, 1);
  // Our own writer gives the same fields.
  uint8_t w[33];
  net_write_tank_state(w, &s);
  sTankNetState a;
  net_read_tank_state(w, &a);
  // Comparing all fields as one int64 vector reports every differing field in a single failure.
  EXPECT_EQ(std::vector<int64_t>({a.sequence, a.x, a.z, a.vx, a.vz, a.yaw_speed, a.forward[0], a.forward[1],
                                  a.forward[2], a.turret, a.flags, a.pitch_kick, a.roll_kick, a.out_of_energy,
                                  a.battle_won}),
            std::vector<int64_t>({s.sequence, s.x, s.z, s.vx, s.vz, s.yaw_speed, s.forward[0], s.forward[1],
                                  s.forward[2], s.turret, s.flags, s.pitch_kick, s.roll_kick, s.out_of_energy,
                                  s.battle_won}));
}

TEST(NetMessages, ShellRecordRoundTrip) {
  // The positions sit at the 25-bit extremes and the velocities at -2097152 and 2097151. The
  // record is 25 bytes.
  const sShellNetRecord r = {7, 5, -1, 16777215, -16777216, -2097152, 2097151, -1, 1};
  uint8_t b[25];
  net_write_shell_record(b, &r);
  sShellNetRecord k;
  net_read_shell_record(b, &k);
  EXPECT_EQ(std::vector<int64_t>({k.netobj_id, k.kind, k.x, k.y, k.z, k.vx, k.vy, k.vz, k.hit}),
            std::vector<int64_t>({r.netobj_id, r.kind, r.x, r.y, r.z, r.vx, r.vy, r.vz, r.hit}));
}

// Messages built for the checks.
std::vector<uint8_t> tank_state(int n, int bad_kind = -1) {
  // The state takes the 4-byte type (5) and 33 state bytes, which is why the buffer is zero-padded
  // to 37. Byte 37 is the shell count, and n zeroed 25-byte records follow.
  std::vector<uint8_t> m = Bytes().u32(5).v;
  m.resize(37, 0);
  m.push_back(static_cast<uint8_t>(n));
  for (int i = 0; i < n; i++) {
    std::vector<uint8_t> rec(25, 0);
    // Record byte 1 is the kind, cycling 0..5. The record named by bad_kind gets 6, which the
    // check rejects.
    rec[1] = static_cast<uint8_t>(i == bad_kind ? 6 : i % 6);
    m.insert(m.end(), rec.begin(), rec.end());
  }
  return m;
}

TEST(NetMessages, ReceiveChecks) {
  struct Case {
    const char *what;
    std::vector<uint8_t> m;
    bool ok;
  };
  // One race entry: owner 5, "Bob", place 3, lobby 9, padded to 424. Each variant below changes
  // one field: a 16-character name with no terminator, lobby 10, 17 battle entries, or a battle
  // flag of 2.
  std::vector<uint8_t> results = Bytes().u32(12).u32(1).u32(5).text("Bob", 16).u8(3).u8(9).u32(1).v;
  results.resize(424, 0);
  std::vector<uint8_t> unterminated =
      Bytes().u32(12).u32(1).u32(5).text("ABCDEFGHIJKLMNOP", 16).u8(3).u8(9).u32(1).v;
  unterminated.resize(424, 0);
  std::vector<uint8_t> bad_lobby = Bytes().u32(12).u32(1).u32(5).text("Bob", 16).u8(3).u8(10).u32(1).v;
  bad_lobby.resize(424, 0);
  std::vector<uint8_t> seventeen = Bytes().u32(20).u32(17).v;
  seventeen.resize(424, 0);
  std::vector<uint8_t> battle_flag2 = Bytes().u32(20).u32(1).u32(5).u32(2).text("Bob", 16).u8(3).u8(1).v;
  battle_flag2.resize(424, 0);
  // One power-up with no entry data and one fall record with the given kind and shape. The cases
  // show kinds 1..10 pass, and a shape of letters, digits, '-' and '_' passes, while a dot, a
  // backslash or an empty shape fails.
  auto object_list = [](uint8_t kind, const char *shape) {
    Bytes b;
    b.u32(13).u32(1).u32(1).u32(0).u32(0).u32(0).u8(1).u8(kind);
    b.u32(0).u32(0).u32(0).u32(0).u32(0).u32(0).u32(0).u32(0).u8(0).text(shape, 8).u8(0).u8(0);
    return b.v;
  };
  // Types outside 1..22 fail, as does anything shorter than a type word. Fixed-size messages must
  // match their length exactly. Range limits show at their edges: lobby 9, place 1..16, powerup
  // index 63, 16 shells.
  const std::vector<Case> cases = {
      {"chat", Bytes().u32(1).u8('a').u8(0).v, true},
      {"chat unterminated", Bytes().u32(1).u8('a').u8('b').v, false},
      {"chat with early NUL", Bytes().u32(1).u8('a').u8(0).u8('b').u8(0).v, false},
      {"type 0", Bytes().u32(0).v, false},
      {"type 23", Bytes().u32(23).v, false},
      {"short", Bytes().u8(4).u8(0).v, false},
      {"ack", Bytes().u32(4).v, true},
      {"ack too long", Bytes().u32(4).u8(0).v, false},
      {"lobby number 9", Bytes().u32(2).u32(9).v, true},
      {"lobby number 10", Bytes().u32(2).u32(10).v, false},
      {"tank state bare", tank_state(0), true},
      {"tank state 16 shells", tank_state(16), true},
      {"tank state 17 shells", tank_state(17), false},
      {"tank state shell kind 6", tank_state(3, 1), false},
      {"tank state count beyond size",
       [] {
         auto m = tank_state(2);
         // The count byte claims 3 records where only 2 follow, so the size cannot hold them.
         m[37] = 3;
         return m;
       }(),
       false},
      {"world state", Bytes().u32(6).u32(0).u32(0).u8(0).v, true},
      {"world state with blocks", Bytes().u32(6).u32(0).u32(0).u8(1).v, false},
      {"place 1", Bytes().u32(10).u8(1).v, true},
      {"place 0", Bytes().u32(10).u8(0).v, false},
      {"place 17", Bytes().u32(10).u8(17).v, false},
      {"battle result flag 2", Bytes().u32(11).u8(2).v, false},
      {"leaving flag 1", Bytes().u32(22).u8(1).v, true},
      {"leaving flag 2", Bytes().u32(22).u8(2).v, false},
      {"race results", results, true},
      {"race results 423", std::vector<uint8_t>(results.begin(), results.end() - 1), false},
      {"name unterminated", unterminated, false},
      {"entry lobby 10", bad_lobby, false},
      {"17 battle entries", seventeen, false},
      {"battle flag 2", battle_flag2, false},
      {"object list", object_list(4, "rock-1_a"), true},
      {"object list kind 0", object_list(0, "rock"), false},
      {"object list kind 11", object_list(11, "rock"), false},
      {"fall shape with a dot", object_list(4, "a.sm"), false},
      {"fall shape with a slash", object_list(4, "..\\x"), false},
      {"fall shape empty", object_list(4, ""), false},
      {"object list counts past the size", Bytes().u32(13).u32(0x40000000).u32(0).v, false},
      {"powerup index 63", Bytes().u32(14).u8(63).v, true},
      {"powerup index 64", Bytes().u32(14).u8(64).v, false},
      {"mines list empty", Bytes().u32(18).u8(0).v, true},
      {"mines list", Bytes().u32(18).u8(2).u32(5).u8(1).u8(9).u32(6).u8(0).v, true},
      {"mines list block outside", Bytes().u32(18).u8(1).u32(5).u8(3).u8(9).v, false},
      {"mines list trailing", Bytes().u32(18).u8(0).u8(0).v, false},
      {"tank hit kind 5",
       [] {
         std::vector<uint8_t> m = Bytes().u32(19).v;
         m.resize(29, 0);
         // The kind byte is the 29th byte; kinds up to 5 pass and 6 fails.
         m[28] = 5;
         return m;
       }(),
       true},
      {"tank hit kind 6",
       [] {
         std::vector<uint8_t> m = Bytes().u32(19).v;
         m.resize(29, 0);
         m[28] = 6;
         return m;
       }(),
       false},
      {"impulse", Bytes().u32(21).u32(1).u32(2).u32(3).v, true},
  };
  // The vector size is cast to the int length the check takes.
  for (const Case &c : cases)
    EXPECT_EQ(net_msg_check(c.m.data(), static_cast<int>(c.m.size())), c.ok) << c.what;
  // A null buffer fails even with a length that would otherwise be a valid ack.
  EXPECT_FALSE(net_msg_check(nullptr, 4));
}

}  // namespace
