// The game's 22 network messages: type numbers, exact sizes, the packed fields and the shared
// records, with their writers and readers. Messages are little-endian and packed, the u32 type
// first; net_msg_check is the one gate every received message passes before a handler reads it.
#pragma once
#include <cstddef>
#include <cstdint>

#include "core/fix.h"

// ---- types ---------------------------------------------------------------------------------------
constexpr uint32_t NETMSG_CHAT = 1;
constexpr uint32_t NETMSG_PLAYER_NUMBER = 2;
constexpr uint32_t NETMSG_START_POS = 3;
constexpr uint32_t NETMSG_START_POS_ACK = 4;
constexpr uint32_t NETMSG_TANK_STATE = 5;
constexpr uint32_t NETMSG_WORLD_STATE = 6;
constexpr uint32_t NETMSG_RACE_FINISHED = 7;
constexpr uint32_t NETMSG_PLAYER_OUT = 8;
constexpr uint32_t NETMSG_BATTLE_OVER_ACK = 9;
constexpr uint32_t NETMSG_RACE_PLACE = 10;
constexpr uint32_t NETMSG_BATTLE_RESULT = 11;
constexpr uint32_t NETMSG_RACE_RESULTS = 12;
constexpr uint32_t NETMSG_OBJECT_LIST = 13;
constexpr uint32_t NETMSG_POWERUP_TAKEN = 14;
constexpr uint32_t NETMSG_MINE_CREATED = 15;
constexpr uint32_t NETMSG_MINE_DESTROYED = 16;
constexpr uint32_t NETMSG_MINE_QUERY = 17;
constexpr uint32_t NETMSG_MINES_LIST = 18;
constexpr uint32_t NETMSG_TANK_HIT = 19;
constexpr uint32_t NETMSG_BATTLE_RESULTS = 20;
constexpr uint32_t NETMSG_TANK_IMPULSE = 21;
constexpr uint32_t NETMSG_LEAVING = 22;

// ---- sizes and limits ----------------------------------------------------------------------------
constexpr int NET_TANK_STATE_SIZE = 33;    // sTankNetState
constexpr int NET_SHELL_RECORD_SIZE = 25;  // sShellNetRecord
constexpr int NET_MAX_SHELLS = 16;         // shell records in one tank state
constexpr int NET_TANK_STATE_MSG = 38;     // + 25 per shell
// The largest ground velocity (each of x and z, velocity units) a tank state may carry: many times
// the top speed of the fastest tank (its tracks' limit stays below 1 << 20); a state beyond it is
// no honest peer's and is dropped.
constexpr int32_t NET_MAX_TANK_SPEED = 1 << 24;
constexpr int NET_MINE_RECORD_SIZE = 17;  // sNetMineRecord = NETMSG_MINE_CREATED
constexpr int NET_RACE_ENTRY_SIZE = 26;
constexpr int NET_BATTLE_ENTRY_SIZE = 26;
constexpr int NET_MAX_RESULTS = 16;
constexpr int NET_RESULTS_MSG = 424;  // 8 + 16 x 26, whatever the count
constexpr int NET_POWERUP_ENTRY_SIZE = 14;
constexpr int NET_FALL_ENTRY_SIZE = 43;
constexpr int NET_OBJECT_LIST_MAX = 1024;
constexpr int NET_MAX_NET_POWERUPS = 64;  // bits of NETMSG_WORLD_STATE
constexpr int NET_TANK_HIT_SIZE = 29;
constexpr int NET_MAX_MESSAGE = 16384;

// ---- little-endian fields ------------------------------------------------------------------------
inline uint32_t net_get32(const uint8_t *p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}
inline int32_t net_get_i32(const uint8_t *p) { return static_cast<int32_t>(net_get32(p)); }
inline void net_put32(uint8_t *p, uint32_t v) {
  for (int i = 0; i < 4; i++) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
inline int16_t net_get_i16(const uint8_t *p) { return static_cast<int16_t>(p[0] | p[1] << 8); }
inline void net_put16(uint8_t *p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}

// Copies at most n - 1 characters of in and terminates (n > 0).
inline void net_copy_text(char *out, const char *in, size_t n) {
  size_t i = 0;
  for (; in && i + 1 < n && in[i]; i++) out[i] = in[i];
  out[i] = 0;
}

// ---- packed fields -------------------------------------------------------------------------------
// The low 'bits' of v as a two's-complement number.
inline int32_t net_sext(uint32_t v, int bits) {
  return static_cast<int32_t>(v << (32 - bits)) >> (32 - bits);
}
// A position component in 25 bits (the upper bits belong to the neighbour).
inline uint32_t net_pack25(int32_t v) { return static_cast<uint32_t>(v) & 0x1FFFFFFu; }
inline int32_t net_unpack25(uint32_t w) { return net_sext(w, 25); }
// A 4.12 direction or matrix entry in 14 bits.
inline uint32_t net_pack14(int32_t v) { return static_cast<uint32_t>(v) & 0x3FFFu; }
inline int32_t net_unpack14(uint32_t w) { return net_sext(w, 14); }
// Bits 11-21 of a value as an 11-bit number; restored as field x 2048.
inline uint32_t net_pack_coarse(int32_t v) { return static_cast<uint32_t>(v >> 11) & 0x7FFu; }
inline int32_t net_unpack_coarse(uint32_t w) {
  return static_cast<int32_t>(static_cast<uint32_t>(net_sext(w, 11)) << 11);
}

// ---- shared records (in memory; their wire forms are packed by the functions below) ---------------
struct sNetRaceEntry {
  uint32_t player_id;
  char name[16];
  uint8_t tank_number, lobby_number;
  uint32_t total_ms;
};
struct sNetBattleEntry {
  uint32_t player_id;
  uint32_t lasted;  // 1: lasted to the end (the winner); 0: eliminated
  char name[16];
  uint8_t tank_number, lobby_number;
};
struct sNetPowerupEntry {
  int32_t x, y, z;
  uint8_t index, kind;
};
struct sNetFallRecord {
  int32_t x, y, z;
  int32_t rotation[9];  // 4.12, storage order
  uint8_t index;
  char shape[9];  // up to 8 characters and a NUL
  int16_t margin;
};
struct sNetMineRecord {
  uint32_t owner;
  uint8_t netobj_id;
  int32_t x, z;
  int electro;
};
// The hit that NETMSG_TANK_HIT carries.
struct sNetTankHit {
  sVector position, direction, impact;
  uint8_t kind;
};
// One shell record.
struct sShellNetRecord {
  uint8_t netobj_id;
  uint8_t kind;  // 0-5
  int32_t x, y, z;
  int32_t vx, vy, vz;
  int hit;
};
// One tank state.
struct sTankNetState {
  uint8_t sequence;
  int32_t x, z;
  int32_t vx, vz, yaw_speed;
  int32_t forward[3];
  int32_t turret;             // the angle / 256, signed
  uint32_t flags;             // bits 22-29 of the word at 25
  int pitch_kick, roll_kick;  // 0 none, 1 positive, 2 negative
  int out_of_energy, battle_won;
};
// The state word's flag bits.
constexpr uint32_t NET_STATE_BRAKING = 1u << 22, NET_STATE_REVERSING = 1u << 23, NET_STATE_SHIELD = 1u << 24,
                   NET_STATE_ELECTRO = 1u << 25, NET_STATE_WARP = 1u << 26, NET_STATE_TURBO = 1u << 27,
                   NET_STATE_UFO = 1u << 28, NET_STATE_UFO_RELEASE = 1u << 29;

// ---- writers: each fills b (big enough) and returns the message size ------------------------------
int net_write_word(uint8_t *b, uint32_t type);             // 4: types 4, 8, 9
int net_write_byte(uint8_t *b, uint32_t type, uint8_t v);  // 5: types 10, 11, 14, 22
int net_write_u32(uint8_t *b, uint32_t type, uint32_t v);  // 8: types 2, 7
int net_write_chat(uint8_t *b, const char *text);          // type 1 (text cut to 255)
int net_write_start_pos(uint8_t *b, const int32_t pos[3], const int32_t angles[3]);
int net_write_mine(uint8_t *b, const sNetMineRecord *m);                        // type 15
int net_write_mine_ref(uint8_t *b, uint32_t type, uint32_t owner, uint8_t id);  // types 16, 17
int net_write_race_results(uint8_t *b, const sNetRaceEntry *e, int n);
int net_write_battle_results(uint8_t *b, const sNetBattleEntry *e, int n);
int net_write_world_state(uint8_t *b, uint32_t low, uint32_t high);
int net_write_impulse(uint8_t *b, uint32_t target, int32_t dvx, int32_t dvz);
int net_write_tank_hit(uint8_t *b, const sNetTankHit *h);
// Type 13 from np power-ups and nf falls; 0 when it would pass 1024 bytes.
int net_write_object_list(uint8_t *b, const sNetPowerupEntry *p, int np, const sNetFallRecord *f, int nf);
// The 25-byte shell record and the 33-byte tank state.
void net_write_shell_record(uint8_t *b, const sShellNetRecord *r);
void net_write_tank_state(uint8_t *b, const sTankNetState *s);

// ---- readers (of messages that passed net_msg_check) -----------------------------------------------
void net_read_mine(const uint8_t *m, sNetMineRecord *out);
void net_read_race_entry(const uint8_t *e, sNetRaceEntry *out);
void net_read_battle_entry(const uint8_t *e, sNetBattleEntry *out);
void net_read_powerup_entry(const uint8_t *e, sNetPowerupEntry *out);
void net_read_fall_entry(const uint8_t *e, sNetFallRecord *out);
void net_read_tank_hit(const uint8_t *m, sNetTankHit *out);
void net_read_shell_record(const uint8_t *r, sShellNetRecord *out);
void net_read_tank_state(const uint8_t *s, sTankNetState *out);

// The structural checks of a received message: type 1-22, its layout's exact size, counts, names
// terminated, flags, kinds, places and lobby numbers in range. True when handlers may read it.
bool net_msg_check(const uint8_t *m, int size);
