// Writers, readers and the receive-side checks of the game's network messages.
#include "frontend/net/net_msg.h"

#include <cstring>

namespace {

// Sets the masked bits of the word at p from v.
void put_bits(uint8_t *p, uint32_t mask, uint32_t v) { net_put32(p, (net_get32(p) & ~mask) | (v & mask)); }

// Any kick value other than 1 or 2 goes on the wire as 0; kick_of reads the unused code 3 back as
// 2.
uint8_t kick_bits(int kick) { return kick == 1 ? 1 : kick == 2 ? 2 : 0; }
int kick_of(uint32_t bits) { return bits == 0 ? 0 : bits == 1 ? 1 : 2; }

// A fixed 16-byte name field must hold its NUL.
bool name_terminated(const uint8_t *p) { return std::memchr(p, 0, 16) != nullptr; }

}  // namespace

// ---- writers -------------------------------------------------------------------------------------

int net_write_word(uint8_t *b, uint32_t type) {
  // Each writer returns the number of bytes it filled, which is the message size to send.
  net_put32(b, type);
  return 4;
}

int net_write_byte(uint8_t *b, uint32_t type, uint8_t v) {
  net_put32(b, type);
  b[4] = v;
  return 5;
}

int net_write_u32(uint8_t *b, uint32_t type, uint32_t v) {
  net_put32(b, type);
  net_put32(b + 4, v);
  return 8;
}

// Cuts the text to 255 bytes and appends a NUL, so the message is 5 to 260 bytes and ends with its
// only NUL, as net_msg_check requires for chat.
int net_write_chat(uint8_t *b, const char *text) {
  size_t n = std::strlen(text);
  if (n > 255) n = 255;
  net_put32(b, NETMSG_CHAT);
  std::memcpy(b + 4, text, n);
  b[4 + n] = 0;
  return static_cast<int>(5 + n);
}

int net_write_start_pos(uint8_t *b, const int32_t pos[3], const int32_t angles[3]) {
  net_put32(b, NETMSG_START_POS);
  for (int i = 0; i < 3; i++) {
    net_put32(b + 4 + 4 * i, static_cast<uint32_t>(pos[i]));
    net_put32(b + 16 + 4 * i, static_cast<uint32_t>(angles[i]));
  }
  return 28;
}

int net_write_mine(uint8_t *b, const sNetMineRecord *m) {
  net_put32(b, NETMSG_MINE_CREATED);
  net_put32(b + 4, m->owner);
  b[8] = m->netobj_id;
  net_put32(b + 9, net_pack25(m->x));
  // The electro flag sits in bit 25, just above the 25-bit z, and net_read_mine takes it back from
  // there.
  net_put32(b + 13, net_pack25(m->z) | (m->electro & 1u) << 25);
  return NET_MINE_RECORD_SIZE;
}

int net_write_mine_ref(uint8_t *b, uint32_t type, uint32_t owner, uint8_t id) {
  net_put32(b, type);
  net_put32(b + 4, owner);
  b[8] = id;
  return 9;
}

int net_write_race_results(uint8_t *b, const sNetRaceEntry *e, int n) {
  // The message is always 424 bytes; zero-filling leaves unused entries blank and, since strncpy
  // writes at most 15 bytes, puts a NUL in each name's 16th byte, which net_msg_check looks for.
  std::memset(b, 0, NET_RESULTS_MSG);
  if (n < 0) n = 0;
  if (n > NET_MAX_RESULTS) n = NET_MAX_RESULTS;
  net_put32(b, NETMSG_RACE_RESULTS);
  net_put32(b + 4, static_cast<uint32_t>(n));
  for (int i = 0; i < n; i++) {
    // Race entry: id at 0, name 4-19, tank 20, lobby 21, total time 22-25.
    uint8_t *p = b + 8 + i * NET_RACE_ENTRY_SIZE;
    net_put32(p, e[i].player_id);
    std::strncpy(reinterpret_cast<char *>(p + 4), e[i].name, 15);
    p[20] = e[i].tank_number;
    p[21] = e[i].lobby_number;
    net_put32(p + 22, e[i].total_ms);
  }
  return NET_RESULTS_MSG;
}

int net_write_battle_results(uint8_t *b, const sNetBattleEntry *e, int n) {
  std::memset(b, 0, NET_RESULTS_MSG);
  if (n < 0) n = 0;
  if (n > NET_MAX_RESULTS) n = NET_MAX_RESULTS;
  net_put32(b, NETMSG_BATTLE_RESULTS);
  net_put32(b + 4, static_cast<uint32_t>(n));
  for (int i = 0; i < n; i++) {
    // Battle entry: id at 0, lasted 4-7, name 8-23, tank 24, lobby 25.
    uint8_t *p = b + 8 + i * NET_BATTLE_ENTRY_SIZE;
    net_put32(p, e[i].player_id);
    net_put32(p + 4, e[i].lasted);
    std::strncpy(reinterpret_cast<char *>(p + 8), e[i].name, 15);
    p[24] = e[i].tank_number;
    p[25] = e[i].lobby_number;
  }
  return NET_RESULTS_MSG;
}

int net_write_world_state(uint8_t *b, uint32_t low, uint32_t high) {
  net_put32(b, NETMSG_WORLD_STATE);
  net_put32(b + 4, low);
  net_put32(b + 8, high);
  // The trailing byte must be 0 for net_msg_check to accept the message.
  b[12] = 0;
  return 13;
}

int net_write_impulse(uint8_t *b, uint32_t target, int32_t dvx, int32_t dvz) {
  net_put32(b, NETMSG_TANK_IMPULSE);
  net_put32(b + 4, target);
  net_put32(b + 8, static_cast<uint32_t>(dvx));
  net_put32(b + 12, static_cast<uint32_t>(dvz));
  return 16;
}

int net_write_tank_hit(uint8_t *b, const sNetTankHit *h) {
  net_put32(b, NETMSG_TANK_HIT);
  net_put32(b + 4, net_pack25(h->position.x));
  net_put32(b + 8, net_pack25(h->position.y));
  net_put32(b + 12, net_pack25(h->position.z));
  // Direction takes 14 bits per component, x and y sharing a word and z sharing the next word with
  // the impact's x.
  net_put32(b + 16, net_pack14(h->direction.x) | net_pack14(h->direction.y) << 14);
  // Impact components lose their low 11 bits and anything above bit 21: 5000 goes out as 2 and
  // comes back as 4096.
  net_put32(b + 20, net_pack14(h->direction.z) | net_pack_coarse(h->impact.x) << 14);
  net_put32(b + 24, net_pack_coarse(h->impact.y) | net_pack_coarse(h->impact.z) << 11);
  b[28] = h->kind;
  return NET_TANK_HIT_SIZE;
}

int net_write_object_list(uint8_t *b, const sNetPowerupEntry *p, int np, const sNetFallRecord *f, int nf) {
  if (np < 0 || nf < 0) return 0;
  // 12 header bytes, 14 per power-up and 43 per fall: 3 power-ups and 2 falls give 12 + 42 + 86 =
  // 140. Nothing is written and 0 is returned for a negative count or a size over 1024; 24 falls
  // alone need 1044.
  const long size = 12L + 14L * np + 43L * nf;
  if (size > NET_OBJECT_LIST_MAX) return 0;
  std::memset(b, 0, static_cast<size_t>(size));
  net_put32(b, NETMSG_OBJECT_LIST);
  net_put32(b + 4, static_cast<uint32_t>(np));
  net_put32(b + 8, static_cast<uint32_t>(nf));
  uint8_t *q = b + 12;
  for (int i = 0; i < np; i++, q += NET_POWERUP_ENTRY_SIZE) {
    net_put32(q, static_cast<uint32_t>(p[i].x));
    net_put32(q + 4, static_cast<uint32_t>(p[i].y));
    net_put32(q + 8, static_cast<uint32_t>(p[i].z));
    q[12] = p[i].index;
    q[13] = p[i].kind;
  }
  for (int i = 0; i < nf; i++, q += NET_FALL_ENTRY_SIZE) {
    const sNetFallRecord &e = f[i];
    net_put32(q, static_cast<uint32_t>(e.x));
    net_put32(q + 4, static_cast<uint32_t>(e.y));
    net_put32(q + 8, static_cast<uint32_t>(e.z));
    // Eight rotation entries pack two per word into four words; the ninth stands alone at offset
    // 28.
    for (int w = 0; w < 4; w++)
      net_put32(q + 12 + 4 * w, net_pack14(e.rotation[2 * w]) | net_pack14(e.rotation[2 * w + 1]) << 14);
    net_put32(q + 28, net_pack14(e.rotation[8]));
    q[32] = e.index;
    // Copies up to eight shape characters, stopping at the first NUL; the memset leaves the
    // remaining bytes 0.
    for (int c = 0; c < 8 && e.shape[c]; c++) q[33 + c] = static_cast<uint8_t>(e.shape[c]);
    net_put16(q + 41, static_cast<uint16_t>(e.margin));
  }
  return static_cast<int>(size);
}

void net_write_shell_record(uint8_t *b, const sShellNetRecord *r) {
  std::memset(b, 0, NET_SHELL_RECORD_SIZE);
  b[0] = r->netobj_id;
  // Kind takes bits 0-2 and x the 25 bits above, filling 28 bits of the word.
  net_put32(b + 1, (r->kind & 7u) | net_pack25(r->x) << 3);
  net_put32(b + 5, net_pack25(r->y));
  net_put32(b + 9, net_pack25(r->z));
  // Velocities keep 22 bits each; the hit flag rides in bit 22 of the vz word.
  net_put32(b + 13, static_cast<uint32_t>(r->vx) & 0x3FFFFFu);
  net_put32(b + 17, static_cast<uint32_t>(r->vy) & 0x3FFFFFu);
  net_put32(b + 21, (static_cast<uint32_t>(r->vz) & 0x3FFFFFu) | (r->hit ? 1u << 22 : 0));
}

void net_write_tank_state(uint8_t *b, const sTankNetState *s) {
  std::memset(b, 0, NET_TANK_STATE_SIZE);
  b[0] = s->sequence;
  // On the zeroed buffer, put_bits amounts to masking: 25 bits for x and z, 28 for the velocities
  // and the yaw speed.
  put_bits(b + 1, 0x1FFFFFF, static_cast<uint32_t>(s->x));
  put_bits(b + 5, 0x1FFFFFF, static_cast<uint32_t>(s->z));
  put_bits(b + 9, 0xFFFFFFF, static_cast<uint32_t>(s->vx));
  put_bits(b + 13, 0xFFFFFFF, static_cast<uint32_t>(s->vz));
  put_bits(b + 17, 0xFFFFFFF, static_cast<uint32_t>(s->yaw_speed));
  net_put32(b + 21, net_pack14(s->forward[0]) | net_pack14(s->forward[1]) << 14);
  // Word at 25: forward z in bits 0-13, turret byte in 14-21, flag bits 22-29 kept in place, pitch
  // kick in 30-31.
  net_put32(b + 25, net_pack14(s->forward[2]) | (static_cast<uint32_t>(s->turret) & 0xFFu) << 14 |
                        (s->flags & 0x3FC00000u) | static_cast<uint32_t>(kick_bits(s->pitch_kick)) << 30);
  // Word at 29: roll kick in bits 0-1, out of energy in bit 2, battle won in bit 3.
  net_put32(b + 29, kick_bits(s->roll_kick) | (s->out_of_energy ? 4u : 0) | (s->battle_won ? 8u : 0));
}

// ---- readers -------------------------------------------------------------------------------------

void net_read_mine(const uint8_t *m, sNetMineRecord *out) {
  // Reads from a whole NETMSG_MINE_CREATED message; the type word is skipped.
  out->owner = net_get32(m + 4);
  out->netobj_id = m[8];
  out->x = net_unpack25(net_get32(m + 9));
  out->z = net_unpack25(net_get32(m + 13));
  out->electro = (net_get32(m + 13) >> 25) & 1;
}

void net_read_race_entry(const uint8_t *e, sNetRaceEntry *out) {
  out->player_id = net_get32(e);
  // The 16 name bytes are copied whole and byte 15 is forced to NUL, so the name is a string even
  // if the wire field has none.
  std::memcpy(out->name, e + 4, 16);
  out->name[15] = 0;
  out->tank_number = e[20];
  out->lobby_number = e[21];
  out->total_ms = net_get32(e + 22);
}

void net_read_battle_entry(const uint8_t *e, sNetBattleEntry *out) {
  out->player_id = net_get32(e);
  out->lasted = net_get32(e + 4);
  std::memcpy(out->name, e + 8, 16);
  out->name[15] = 0;
  out->tank_number = e[24];
  out->lobby_number = e[25];
}

void net_read_powerup_entry(const uint8_t *e, sNetPowerupEntry *out) {
  out->x = net_get_i32(e);
  out->y = net_get_i32(e + 4);
  out->z = net_get_i32(e + 8);
  out->index = e[12];
  out->kind = e[13];
}

void net_read_fall_entry(const uint8_t *e, sNetFallRecord *out) {
  out->x = net_get_i32(e);
  out->y = net_get_i32(e + 4);
  out->z = net_get_i32(e + 8);
  for (int w = 0; w < 4; w++) {
    const uint32_t v = net_get32(e + 12 + 4 * w);
    out->rotation[2 * w] = net_unpack14(v);
    out->rotation[2 * w + 1] = net_unpack14(v >> 14);
  }
  out->rotation[8] = net_unpack14(net_get32(e + 28));
  out->index = e[32];
  // Shape bytes are copied as they stand and byte 8 is set to NUL.
  std::memcpy(out->shape, e + 33, 8);
  out->shape[8] = 0;
  // The margin is signed, so 0xFFFF reads back as -1.
  out->margin = net_get_i16(e + 41);
}

void net_read_tank_hit(const uint8_t *m, sNetTankHit *out) {
  out->position = {net_unpack25(net_get32(m + 4)), net_unpack25(net_get32(m + 8)),
                   net_unpack25(net_get32(m + 12))};
  const uint32_t a = net_get32(m + 16), b = net_get32(m + 20), c = net_get32(m + 24);
  out->direction = {net_unpack14(a), net_unpack14(a >> 14), net_unpack14(b)};
  out->impact = {net_unpack_coarse(b >> 14), net_unpack_coarse(c), net_unpack_coarse(c >> 11)};
  out->kind = m[28];
}

void net_read_shell_record(const uint8_t *r, sShellNetRecord *out) {
  const uint32_t w = net_get32(r + 1);
  out->netobj_id = r[0];
  out->kind = static_cast<uint8_t>(w & 7);
  out->x = net_unpack25(w >> 3);
  out->y = net_unpack25(net_get32(r + 5));
  out->z = net_unpack25(net_get32(r + 9));
  // Velocities are sign-extended from 22 bits: 0x3FFFFF reads as -1.
  out->vx = net_sext(net_get32(r + 13), 22);
  out->vy = net_sext(net_get32(r + 17), 22);
  out->vz = net_sext(net_get32(r + 21), 22);
  out->hit = (net_get32(r + 21) >> 22) & 1;
}

void net_read_tank_state(const uint8_t *s, sTankNetState *out) {
  out->sequence = s[0];
  out->x = net_unpack25(net_get32(s + 1));
  out->z = net_unpack25(net_get32(s + 5));
  out->vx = net_sext(net_get32(s + 9), 28);
  out->vz = net_sext(net_get32(s + 13), 28);
  out->yaw_speed = net_sext(net_get32(s + 17), 28);
  const uint32_t a = net_get32(s + 21), b = net_get32(s + 25), c = net_get32(s + 29);
  out->forward[0] = net_unpack14(a);
  out->forward[1] = net_unpack14(a >> 14);
  out->forward[2] = net_unpack14(b);
  // The turret byte is signed: 0xFF reads as -1.
  out->turret = net_sext(b >> 14, 8);
  // Flags stay at bits 22-29, so they test directly against the NET_STATE_ constants.
  out->flags = b & 0x3FC00000u;
  out->pitch_kick = kick_of(b >> 30);
  out->roll_kick = kick_of(c & 3);
  out->out_of_energy = (c >> 2) & 1;
  out->battle_won = (c >> 3) & 1;
}

// ---- checks --------------------------------------------------------------------------------------

namespace {

// A Fall shape name: 1-8 letters, digits, '_' or '-' (no separators, no dots).
bool net_shape_name_ok(const char *name) {
  // Checks at most eight characters and stops at a NUL; an empty name fails.
  int n = 0;
  for (; n < 8 && name[n]; n++) {
    const char c = name[n];
    const bool ok =
        (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
    if (!ok) return false;
  }
  return n > 0;
}

}  // namespace

bool net_msg_check(const uint8_t *m, int size) {
  // Anything under the 4-byte type or over 16384 bytes fails before the type is read; unknown
  // types fail at default.
  if (!m || size < 4 || size > NET_MAX_MESSAGE) return false;
  const uint32_t type = net_get32(m);
  switch (type) {
    case NETMSG_CHAT: {
      // The text ends with its NUL in the last byte and nowhere before.
      if (size < 5) return false;
      // The first NUL must be the last byte, so the text holds no earlier NUL and handlers may
      // read msg + 4 as a string.
      const void *nul = std::memchr(m + 4, 0, static_cast<size_t>(size - 4));
      return nul == m + size - 1;
    }
    // Lobby numbers are 0-9, the range fe_free_lobby_number and fe_lobby_fix_numbers hand out.
    case NETMSG_PLAYER_NUMBER: return size == 8 && net_get32(m + 4) <= 9;
    case NETMSG_START_POS: return size == 28;
    case NETMSG_START_POS_ACK:
    case NETMSG_PLAYER_OUT:
    case NETMSG_BATTLE_OVER_ACK: return size == 4;
    case NETMSG_TANK_STATE: {
      // Type word, 33-byte tank state and a shell count in byte 37 make the 38-byte header, then
      // 25 bytes follow per shell: 2 shells need exactly 88 bytes.
      if (size < NET_TANK_STATE_MSG) return false;
      const int n = m[37];
      if (n > NET_MAX_SHELLS || size != NET_TANK_STATE_MSG + NET_SHELL_RECORD_SIZE * n) return false;
      // Each shell's kind is the low 3 bits of its record's second byte and must be 0-5.
      for (int i = 0; i < n; i++)
        if ((m[38 + NET_SHELL_RECORD_SIZE * i + 1] & 7) > 5) return false;
      // No tank moves this fast: such a state would carry the tank towards the ends of the world's
      // numbers.
      const int32_t vx = net_sext(net_get32(m + 13), 28), vz = net_sext(net_get32(m + 17), 28);
      // The velocities sit at state offsets 9 and 13 as 28-bit signed values, read the same way
      // net_read_tank_state reads them.
      return vx >= -NET_MAX_TANK_SPEED && vx <= NET_MAX_TANK_SPEED && vz >= -NET_MAX_TANK_SPEED &&
             vz <= NET_MAX_TANK_SPEED;
    }
    case NETMSG_WORLD_STATE: return size == 13 && m[12] == 0;
    case NETMSG_RACE_FINISHED: return size == 8;
    case NETMSG_RACE_PLACE: return size == 5 && m[4] >= 1 && m[4] <= 16;
    case NETMSG_BATTLE_RESULT:
    case NETMSG_LEAVING: return size == 5 && m[4] <= 1;
    case NETMSG_RACE_RESULTS:
    case NETMSG_BATTLE_RESULTS: {
      if (size != NET_RESULTS_MSG) return false;
      // Count at 4 must be 0-16; only that many 26-byte entries from offset 8 are checked, and the
      // padding after them is not.
      const uint32_t n = net_get32(m + 4);
      if (n > NET_MAX_RESULTS) return false;
      const bool race = type == NETMSG_RACE_RESULTS;
      for (uint32_t i = 0; i < n; i++) {
        const uint8_t *e = m + 8 + 26 * i;
        // Names must hold a NUL within their 16 bytes, tank numbers be at most 15 and lobby
        // numbers at most 9; battle entries also need lasted 0 or 1.
        if (race && (!name_terminated(e + 4) || e[20] > 15 || e[21] > 9)) return false;
        if (!race && (net_get32(e + 4) > 1 || !name_terminated(e + 8) || e[24] > 15 || e[25] > 9))
          return false;
      }
      return true;
    }
    case NETMSG_OBJECT_LIST: {
      if (size < 12 || size > NET_OBJECT_LIST_MAX) return false;
      // 64-bit counts and sum: a count such as 0xFFFFFFFF cannot wrap the sum back to the received
      // size.
      const uint64_t np = net_get32(m + 4), nf = net_get32(m + 8);
      if (12 + 14 * np + 43 * nf != static_cast<uint64_t>(size)) return false;
      const uint8_t *q = m + 12;
      // A power-up index must fit the 64 bits of NETMSG_WORLD_STATE, and its kind must be 1-10.
      for (uint64_t i = 0; i < np; i++, q += NET_POWERUP_ENTRY_SIZE)
        if (q[12] >= NET_MAX_NET_POWERUPS || q[13] < 1 || q[13] > 10) return false;
      for (uint64_t i = 0; i < nf; i++, q += NET_FALL_ENTRY_SIZE) {
        // The nine-byte buffer supplies the NUL that a full eight-character shape lacks on the
        // wire.
        char shape[9] = {};
        std::memcpy(shape, q + 33, 8);
        if (!net_shape_name_ok(shape)) return false;
      }
      return true;
    }
    case NETMSG_POWERUP_TAKEN: return size == 5 && m[4] < NET_MAX_NET_POWERUPS;
    case NETMSG_MINE_CREATED: return size == NET_MINE_RECORD_SIZE;
    case NETMSG_MINE_DESTROYED:
    case NETMSG_MINE_QUERY: return size == 9;
    case NETMSG_MINES_LIST: {
      if (size < 5) return false;
      // A count byte, then per entry a 5-byte head whose last byte gives the extra bytes that
      // follow; the walk must land exactly on size: count 2 with extras 3 and 0 needs 5 + 8 + 5 =
      // 18 bytes.
      const int count = m[4];
      int at = 5;
      for (int i = 0; i < count; i++) {
        // Checking that the head fits before reading m[at + 4] keeps the read inside the message.
        if (at + 5 > size) return false;
        at += 5 + m[at + 4];
      }
      return at == size;
    }
    case NETMSG_TANK_HIT: return size == NET_TANK_HIT_SIZE && m[28] <= 5;
    case NETMSG_TANK_IMPULSE: return size == 16;
    default: return false;
  }
}
