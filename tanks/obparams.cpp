// obparams.dat: object types and the per-section tuning records.
#include "tanks/obparams.h"

#include <cstdio>
#include <cstring>

#include "core/base/ff.h"
#include "core/base/pool.h"
#include "core/base/stream.h"
#include "core/base/wrap.h"
#include "game/startup.h"
#include "tanks/tank_local.h"

// Pool-allocated array of object_type_count records; load_obparams and obparams_defaults free it
// with the same size expression used to allocate it, so the two globals must always change
// together.
sObjectType *object_types = nullptr;
int32_t object_type_count = 0;
sGeneralParams general_params;
sFallParams fall_params;
sShellParams shell_params;
sShellHitParams shell_hit_params;
sHomerHitParams homer_hit_params;
sMoonParams moon_params;
sHomerParams homer_params;
sAITankParams aitank_params;
sPowerupParams powerup_params;
sTurboParams turbo_params;
// Indexed by class 0..2 and by the kind column that a K_REGEN entry carries in n (1..10); entries
// the file never names stay 0 from obparams_defaults.
int32_t regen_delays[3][OBPARAMS_KINDS];

namespace {

// A token longer than 63 characters is split by next_token into several tokens, so a long key
// simply matches nothing.
constexpr int TOKEN_SIZE = 64;   // whole tokens; longer ones are cut and their rest read on
// Only count_objects reads whole lines; a longer line comes back in pieces, and each piece is
// tested for a leading "object" word.
constexpr int LINE_SIZE = 1024;  // the counting pass reads lines of at most this much

// Copied into aitank_params.shell_miss_error by obparams_defaults exactly as they stand; unlike
// file values under K_MISS, they are not multiplied by ANGLE_PER_DEGREE.
const int16_t default_miss_error[3][8] = {{2730, 2730, 2730, 2730, 1820, 1456, 910, 0},
                                          {1456, 1456, 1456, 1456, 1092, 728, 364, 0},
                                          {1820, 1820, 910, 910, 546, 546, 0, 0}};

// Each kind fixes how many values read_value consumes and how it converts them; for example,
// K_SHL10 turns a file value of 3 into 3 << 10 = 3072.
enum Kind {
  K_INT,        // one int
  K_INTN,       // n ints
  K_DEG,        // int x 182
  K_DEGN,       // n ints x 182
  K_VEC,        // three ints
  K_ROTSPD,     // int x 182 / 1000
  K_I16,        // one i16
  K_I16N,       // n i16
  K_DAMP,       // i16, i8, i8
  K_FLOAT256,   // float x 256, truncated
  K_SPEED,      // (int << 18) / 1000
  K_FLOAT1000,  // float x 1000
  K_SHL10,      // int << 10
  K_MISS,       // 3 x 8 i16 degrees x 182
  K_SCALER,     // 3 x 6 pairs of i16
  K_I8,         // one i8
  K_REGEN,      // 3 ints x 1000 into regen_delays[class][kind]
};

// section and key are compared case-sensitively and exactly; n is the count for the N kinds, the
// kind column for K_REGEN, and unused by K_MISS and K_SCALER, which write aitank_params directly.
struct Key {
  const char *section;
  const char *key;
  Kind kind;
  void *dst;
  int n;
};

// Erases each field's type, so the field an entry points at must have the type its Kind is cast to
// in read_value, or the write lands on the wrong width.
#define P(x) static_cast<void *>(&(x))
// Searched linearly, and the first entry whose section and key both match wins; an unknown key's
// values are not consumed, so they come back as tokens that match no key and are dropped.
const Key class_keys[] = {
    {"general", ":gravity", K_INT, P(general_params.gravity), 1},
    {"general", ":circuit_power_mul", K_INT, P(general_params.circuit_power_mul), 1},
    {"fall", ":min_rot_speed", K_INT, P(fall_params.min_rot_speed), 1},
    {"fall", ":max_rot_speed", K_INT, P(fall_params.max_rot_speed), 1},
    {"fall", ":squash_angle", K_DEG, P(fall_params.squash_angle), 1},
    {"fall", ":fall_elas_mul", K_INT, P(fall_params.fall_elas_mul), 1},
    {"fall", ":fall_elas_shf", K_INT, P(fall_params.fall_elas_shf), 1},
    {"fall", ":fall_gravity", K_INT, P(fall_params.fall_gravity), 1},
    {"camera", ":std_disp", K_VEC, P(camera_params.std_disp), 1},
    {"camera", ":std_disp_far", K_VEC, P(camera_params.std_disp_far), 1},
    {"camera", ":split_screen_disp", K_VEC, P(camera_params.split_screen_disp), 1},
    {"camera", ":split_screen_disp_far", K_VEC, P(camera_params.split_screen_disp_far), 1},
    {"camera", ":overhead_disp", K_VEC, P(camera_params.overhead_disp), 1},
    {"camera", ":std_view_ang", K_DEG, P(camera_params.std_view_ang), 1},
    {"camera", ":std_view_ang_far", K_DEG, P(camera_params.std_view_ang_far), 1},
    {"camera", ":split_screen_view_ang", K_DEG, P(camera_params.split_screen_view_ang), 1},
    {"camera", ":split_scrn_view_ang_far", K_DEG, P(camera_params.split_scrn_view_ang_far), 1},
    {"camera", ":overhead_view_ang", K_DEG, P(camera_params.overhead_view_ang), 1},
    {"camera", ":x_rotspeed", K_ROTSPD, P(camera_params.x_rotspeed), 1},
    {"camera", ":y_rotspeed", K_ROTSPD, P(camera_params.y_rotspeed), 1},
    {"camera", ":scale_yrotspd", K_DEG, P(camera_params.scale_yrotspd), 1},
    {"camera", ":1stper_stdisp", K_VEC, P(camera_params.firstper_stdisp), 1},
    {"camera", ":1stpers_xdrag", K_DAMP, P(camera_params.firstpers_xdrag), 1},
    {"camera", ":1stpers_zdrag", K_DAMP, P(camera_params.firstpers_zdrag), 1},
    {"shell", ":shell_grav", K_FLOAT256, P(shell_params.shell_grav), 1},
    {"shell", ":conc_grav", K_FLOAT256, P(shell_params.conc_grav), 1},
    {"shell", ":shell_speed", K_SPEED, P(shell_params.shell_speed), 1},
    {"shell", ":conc_speed", K_SPEED, P(shell_params.conc_speed), 1},
    {"shell", ":sh_elevation", K_DEG, P(shell_params.sh_elevation), 1},
    {"shell", ":conc_elevation", K_DEG, P(shell_params.conc_elevation), 1},
    {"shell", ":elev_snap", K_DEGN, P(shell_params.elev_snap), 6},
    {"shell_hit", ":plyrturn_mul", K_I16, P(shell_hit_params.plyrturn_mul), 1},
    {"shell_hit", ":plyrturn_shf", K_I16, P(shell_hit_params.plyrturn_shf), 1},
    {"shell_hit", ":aiturn_mul", K_I16N, P(shell_hit_params.aiturn_mul), 3},
    {"shell_hit", ":aiturn_shf", K_I16N, P(shell_hit_params.aiturn_shf), 3},
    {"shell_hit", ":plyrspeed_mul", K_I16, P(shell_hit_params.plyrspeed_mul), 1},
    {"shell_hit", ":plyrspeed_shf", K_I16, P(shell_hit_params.plyrspeed_shf), 1},
    {"shell_hit", ":aispeed_mul", K_I16, P(shell_hit_params.aispeed_mul), 1},
    {"shell_hit", ":aispeed_shf", K_I16, P(shell_hit_params.aispeed_shf), 1},
    {"shell_hit", ":plyrpush_mul", K_I16, P(shell_hit_params.plyrpush_mul), 1},
    {"shell_hit", ":plyrpush_shf", K_I16, P(shell_hit_params.plyrpush_shf), 1},
    {"shell_hit", ":aipush_mul", K_I16, P(shell_hit_params.aipush_mul), 1},
    {"shell_hit", ":aipush_shf", K_I16, P(shell_hit_params.aipush_shf), 1},
    {"shell_hit", ":no_slow_dist", K_I16, P(shell_hit_params.no_slow_dist), 1},
    {"shell_hit", ":vs_plyrpush_mul", K_I16, P(shell_hit_params.vs_plyrpush_mul), 1},
    {"shell_hit", ":vs_plyrpush_shf", K_I16, P(shell_hit_params.vs_plyrpush_shf), 1},
    {"homer_hit", ":plyrturn_mul", K_I16, P(homer_hit_params.plyrturn_mul), 1},
    {"homer_hit", ":plyrturn_shf", K_I16, P(homer_hit_params.plyrturn_shf), 1},
    {"homer_hit", ":aiturn_mul", K_I16, P(homer_hit_params.aiturn_mul), 1},
    {"homer_hit", ":aiturn_shf", K_I16, P(homer_hit_params.aiturn_shf), 1},
    {"homer_hit", ":plyrspeed_mul", K_I16, P(homer_hit_params.plyrspeed_mul), 1},
    {"homer_hit", ":plyrspeed_shf", K_I16, P(homer_hit_params.plyrspeed_shf), 1},
    {"homer_hit", ":aispeed_mul", K_I16, P(homer_hit_params.aispeed_mul), 1},
    {"homer_hit", ":aispeed_shf", K_I16, P(homer_hit_params.aispeed_shf), 1},
    {"homer_hit", ":vs_turn_mul", K_I16, P(homer_hit_params.vs_turn_mul), 1},
    {"homer_hit", ":vs_turn_shf", K_I16, P(homer_hit_params.vs_turn_shf), 1},
    {"homer_hit", ":vs_speed_mul", K_I16, P(homer_hit_params.vs_speed_mul), 1},
    {"homer_hit", ":vs_speed_shf", K_I16, P(homer_hit_params.vs_speed_shf), 1},
    {"moon", ":moongrav_mul", K_I16, P(moon_params.moongrav_mul), 1},
    {"moon", ":moongrav_shf", K_I16, P(moon_params.moongrav_shf), 1},
    {"moon", ":aimoongrav_mul", K_I16, P(moon_params.aimoongrav_mul), 1},
    {"moon", ":aimoongrav_shf", K_I16, P(moon_params.aimoongrav_shf), 1},
    {"homer", ":speed", K_SPEED, P(homer_params.speed), 1},
    {"homer", ":seek_time", K_INT, P(homer_params.seek_time), 1},
    {"homer", ":max_steer", K_INT, P(homer_params.max_steer), 1},
    {"aitank", ":reverse_time", K_FLOAT1000, P(aitank_params.reverse_time), 1},
    {"aitank", ":debunch_dist", K_SHL10, P(aitank_params.debunch_dist), 1},
    {"aitank", ":debunch_accel", K_INTN, P(aitank_params.debunch_accel_mul), 2},
    {"aitank", ":debunch_slow", K_INTN, P(aitank_params.debunch_slow_mul), 2},
    {"aitank", ":extra_speed_mul", K_INTN, P(aitank_params.extra_speed_mul), 3},
    {"aitank", ":extra_speed_shf", K_INTN, P(aitank_params.extra_speed_shf), 3},
    {"aitank", ":moon_slow_mul", K_INT, P(aitank_params.moon_slow_mul), 1},
    {"aitank", ":moon_slow_shf", K_INT, P(aitank_params.moon_slow_shf), 1},
    {"aitank", ":icerink_slow_mul", K_INT, P(aitank_params.icerink_slow_mul), 1},
    {"aitank", ":icerink_slow_shf", K_INT, P(aitank_params.icerink_slow_shf), 1},
    {"aitank", ":crap_dmodel_mul", K_INTN, P(aitank_params.crap_dmodel_mul), 3},
    {"aitank", ":crap_dmodel_shf", K_INTN, P(aitank_params.crap_dmodel_shf), 3},
    {"aitank", ":shell_miss_error", K_MISS, P(aitank_params.shell_miss_error), 24},
    {"aitank", ":speed_scaler", K_SCALER, P(aitank_params.speed_scaler), 18},
    {"powerup", ":mine", K_I8, P(powerup_params.amounts[1]), 1},
    {"powerup", ":electro_mine", K_I8, P(powerup_params.amounts[2]), 1},
    {"powerup", ":homer", K_I8, P(powerup_params.amounts[3]), 1},
    {"powerup", ":ufo", K_I8, P(powerup_params.amounts[4]), 1},
    {"powerup", ":conc", K_I8, P(powerup_params.amounts[5]), 1},
    {"powerup", ":qmark", K_I8, P(powerup_params.amounts[6]), 1},
    {"powerup", ":turbo", K_I8, P(powerup_params.amounts[7]), 1},
    {"powerup", ":shield", K_I8, P(powerup_params.amounts[8]), 1},
    {"powerup", ":normal", K_I8, P(powerup_params.amounts[9]), 1},
    {"powerup", ":warper", K_I8, P(powerup_params.amounts[10]), 1},
    {"powerup", ":fall_range_xtra", K_INTN, P(powerup_params.fall_range_xtra), 3},
    {"powerup", ":circuit_fall_xtra", K_INT, P(powerup_params.circuit_fall_xtra), 1},
    {"turbo", ":plyrturbo", K_INT, P(turbo_params.plyrturbo), 1},
    {"turbo", ":aiturbo", K_INT, P(turbo_params.aiturbo), 1},
    {"turbo", ":plyrlossrate", K_INT, P(turbo_params.plyrlossrate), 1},
    {"turbo", ":ailossrate", K_INT, P(turbo_params.ailossrate), 1},
    {"regen_delays", ":mine", K_REGEN, nullptr, 1},
    {"regen_delays", ":emine", K_REGEN, nullptr, 2},
    {"regen_delays", ":homer", K_REGEN, nullptr, 3},
    {"regen_delays", ":ufo", K_REGEN, nullptr, 4},
    {"regen_delays", ":conc", K_REGEN, nullptr, 5},
    {"regen_delays", ":qmark", K_REGEN, nullptr, 6},
    {"regen_delays", ":turbo", K_REGEN, nullptr, 7},
    {"regen_delays", ":shield", K_REGEN, nullptr, 8},
    {"regen_delays", ":normal", K_REGEN, nullptr, 9},
    {"regen_delays", ":warper", K_REGEN, nullptr, 10},
};
#undef P

// v starts at 0 and the result of ff_read_int is ignored, so the caller gets whatever ff_read_int
// leaves in v.
int32_t read_i(sFFStream *s) {
  int32_t v = 0;
  ff_read_int(s, &v);
  return v;
}
// Multiplies by ANGLE_PER_DEGREE through wrap::mul; every degree kind, plus :max_deflect, goes
// through here.
int32_t degrees(int32_t v) { return wrap::mul(v, ANGLE_PER_DEGREE); }

// Reads only as many values as the kind needs and checks none of the reads, so the stream position
// after a key depends on its Kind alone.
void read_value(sFFStream *s, const Key &k) {
  switch (k.kind) {
    case K_INT: *static_cast<int32_t *>(k.dst) = read_i(s); break;
    case K_INTN:
      for (int i = 0; i < k.n; i++) static_cast<int32_t *>(k.dst)[i] = read_i(s);
      break;
    case K_DEG: *static_cast<int32_t *>(k.dst) = degrees(read_i(s)); break;
    case K_DEGN:
      for (int i = 0; i < k.n; i++) static_cast<int32_t *>(k.dst)[i] = degrees(read_i(s));
      break;
    case K_VEC: {
      auto *v = static_cast<sVector *>(k.dst);
      v->x = read_i(s);
      v->y = read_i(s);
      v->z = read_i(s);
      break;
    }
    // The degree conversion comes before the division by 1000, which keeps the fractional part
    // that dividing first would truncate away.
    case K_ROTSPD: *static_cast<int32_t *>(k.dst) = degrees(read_i(s)) / 1000; break;
    case K_I16: ff_read_int16(s, static_cast<int16_t *>(k.dst)); break;
    case K_I16N:
      for (int i = 0; i < k.n; i++) ff_read_int16(s, static_cast<int16_t *>(k.dst) + i);
      break;
    case K_DAMP: {
      auto *d = static_cast<sDamp *>(k.dst);
      int8_t mul = 0, shf = 0;
      // Reads in the order speed, mul, shf; the two i8 values are stored as their uint8 bit
      // patterns, so a file value of -1 becomes 255.
      ff_read_int16(s, &d->speed);
      ff_read_int8(s, &mul);
      ff_read_int8(s, &shf);
      d->mul = static_cast<uint8_t>(mul);
      d->shf = static_cast<uint8_t>(shf);
      break;
    }
    case K_FLOAT256: {
      float f = 0;
      ff_read_float(s, &f);
      *static_cast<int32_t *>(k.dst) = tank_float_to_int(f * 256.0f);
      break;
    }
    // Shifts before dividing; for example, 50 gives (50 << 18) / 1000 = 13107200 / 1000 = 13107,
    // which is the shell_speed default.
    case K_SPEED: *static_cast<int32_t *>(k.dst) = wrap::shl(read_i(s), 18) / 1000; break;
    case K_FLOAT1000: {
      float f = 0;
      ff_read_float(s, &f);
      *static_cast<int32_t *>(k.dst) = tank_float_to_int(f * 1000.0f);
      break;
    }
    case K_SHL10: *static_cast<int32_t *>(k.dst) = wrap::shl(read_i(s), 10); break;
    // Reads 24 values, class by class, and narrows each converted angle to int16; k.dst is not
    // used.
    case K_MISS:
      for (int c = 0; c < 3; c++)
        for (int i = 0; i < 8; i++) {
          int16_t v = 0;
          ff_read_int16(s, &v);
          aitank_params.shell_miss_error[c][i] = static_cast<int16_t>(degrees(v));
        }
      break;
    case K_SCALER:
      for (int c = 0; c < 3; c++)
        for (int i = 0; i < 6; i++) {
          ff_read_int16(s, &aitank_params.speed_scaler[c][i].mul);
          ff_read_int16(s, &aitank_params.speed_scaler[c][i].shf);
        }
      break;
    case K_I8: ff_read_int8(s, static_cast<int8_t *>(k.dst)); break;
    case K_REGEN:
      // Three values, one per class, each times 1000; for example, 5 stores 5000 in
      // regen_delays[c][k.n] for every class c.
      for (int c = 0; c < 3; c++) regen_delays[c][k.n] = wrap::mul(read_i(s), 1000);
      break;
  }
}

// ASCII letters only; load_obparams stops reading at the first top-level token that does not begin
// with one.
bool is_letter(int c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// The next whole token (up to white space); 0 at the end.
int next_token(sFFStream *s, char (&tok)[TOKEN_SIZE]) {
  if (ff_read_word(s, tok, TOKEN_SIZE)) return 1;
  // A token longer than the buffer comes back cut and unterminated by white space: keep the
  // part read and let the rest be the next token.
  return tok[0] != 0;
}

// Consumes the '(' only when it is the next non-blank character; otherwise nothing after the
// blanks is consumed and the caller reads no block.
bool opens_block(sFFStream *s) {
  ff_skip_blanks(s);
  if (ff_peek(s) != '(') return false;
  ff_getc(s);
  return true;
}

// Any token beginning with ')' ends the block, including one with text glued on after the bracket.
bool ends_block(const char *tok) { return tok[0] == ')'; }

// Only the three spellings of each word are recognized; any other word is consumed and leaves the
// flag as it was.
void read_flag(sFFStream *s, sObjectType *t, int32_t bit) {
  char word[TOKEN_SIZE];
  if (!next_token(s, word)) return;
  if (!strcmp(word, "TRUE") || !strcmp(word, "true") || !strcmp(word, "True"))
    t->flags |= bit;
  else if (!strcmp(word, "FALSE") || !strcmp(word, "false") || !strcmp(word, "False"))
    t->flags &= ~bit;
}

// Per-object keys; the i16 keys are tried first, then the byte, angle, flag and sound keys in
// turn.
void read_object_key(sFFStream *s, sObjectType *t, const char *key) {
  struct I16Key {
    const char *key;
    int16_t sObjectType::*field;
  };
  static const I16Key i16_keys[] = {
      {":elasticity", &sObjectType::elasticity},
      {":y_spin_factor", &sObjectType::y_spin_factor},
      {":solidity", &sObjectType::solidity},
      {":hit_rtsp_xmul", &sObjectType::hit_rtsp_xmul},
      {":hit_rtsp_xshf", &sObjectType::hit_rtsp_xshf},
      {":hit_rtsp_zmul", &sObjectType::hit_rtsp_zmul},
      {":hit_rtsp_zshf", &sObjectType::hit_rtsp_zshf},
      {":hit_rtslw_mul", &sObjectType::hit_rtslw_mul},
      {":hit_rtslw_shf", &sObjectType::hit_rtslw_shf},
      {":slow_spin_mul", &sObjectType::slow_spin_mul},
      {":slow_spin_shf", &sObjectType::slow_spin_shf},
      {":rot_flat_mul", &sObjectType::rot_flat_mul},
      {":rot_flat_shf", &sObjectType::rot_flat_shf},
      {":stop_spin_spd", &sObjectType::stop_spin_spd},
      {":expand_coll_radius", &sObjectType::expand_coll_radius},
  };
  // With t null, nothing after the key is read, so its values come back to the caller as tokens
  // and are passed here as keys in turn, matching nothing.
  if (!t) return;
  for (const I16Key &k : i16_keys)
    if (!strcmp(key, k.key)) {
      ff_read_int16(s, &(t->*k.field));
      return;
    }
  // The byte keys are read as int8 and stored as their uint8 bit patterns.
  int8_t b = 0;
  if (!strcmp(key, ":friction"))
    ff_read_int8(s, &b), t->friction = static_cast<uint8_t>(b);
  else if (!strcmp(key, ":height_factor"))
    ff_read_int8(s, &b), t->height_factor = static_cast<uint8_t>(b);
  else if (!strcmp(key, ":threshold"))
    ff_read_int8(s, &b), t->threshold = static_cast<uint8_t>(b);
  else if (!strcmp(key, ":max_deflect"))
    t->max_deflect = static_cast<int16_t>(degrees(read_i(s)));
  else if (!strcmp(key, ":collidable"))
    read_flag(s, t, OBJTYPE_COLLIDABLE);
  else if (!strcmp(key, ":snap_to_track"))
    read_flag(s, t, OBJTYPE_SNAP_TO_TRACK);
  else if (!strcmp(key, ":oscillating"))
    read_flag(s, t, OBJTYPE_OSCILLATING);
  else if (!strcmp(key, ":flip_180"))
    read_flag(s, t, OBJTYPE_FLIP_180);
  else if (!strcmp(key, ":bash_sound")) {
    // word holds TOKEN_SIZE bytes, so the 9-byte copy stays inside it even when the sound name is
    // shorter; the first 0 still ends the stored name.
    char word[TOKEN_SIZE];
    if (next_token(s, word)) {
      // At most 9 characters, always terminated.
      std::memcpy(t->bash_sound, word, 9);
      t->bash_sound[9] = 0;
    }
  }
}

// The first pass: lines whose first word is "object" or "Object".
int32_t count_objects(sFFStream *s) {
  // Counts from the stream's current position; load_obparams rewinds afterwards for the parsing
  // pass.
  int32_t n = 0;
  char line[LINE_SIZE];
  while (ff_read_line(s, line, LINE_SIZE)) {
    char first[16] = {0};
    // Only the first word of a line counts, so two objects on one line count once; load_obparams
    // guards that mismatch with its current < object_type_count check.
    if (std::sscanf(line, "%15s", first) == 1 && (!strcmp(first, "object") || !strcmp(first, "Object"))) n++;
  }
  return n;
}

}  // namespace

// Used by K_FLOAT256 and K_FLOAT1000; the result for a float input is deterministic, including the
// out-of-range cases handled below.
int32_t tank_float_to_int(float f) {
  // Truncation towards zero, saturating instead of overflowing on outside values.
  if (!(f == f)) return 0;
  // 2147483520 is the largest float below 2^31, so any float at or above it would overflow int32
  // and saturates instead.
  if (f >= 2147483520.0f) return INT32_MAX;
  // -2^31 is exactly representable as a float, so only values below it saturate; the value itself
  // converts unchanged.
  if (f <= -2147483648.0f) return INT32_MIN;
  return static_cast<int32_t>(f);
}

// Resets the object table and every parameter record; it runs during static initialization through
// obparams_ready, before load_obparams overlays the file's values.
void obparams_defaults() {
  if (object_types) pool_free(object_types, sizeof(sObjectType) * static_cast<size_t>(object_type_count));
  object_types = nullptr;
  object_type_count = 0;
  // Positional initializers like this one follow the field order of each struct, so reordering
  // those fields silently changes these defaults.
  general_params = {5, 70};
  fall_params = {20000, 50000, 5460, 1, 4, 10};
  camera_params_defaults();
  shell_params = {};
  // 1024 is what a file value of 4.0 gives through K_FLOAT256 (4.0 x 256).
  shell_params.shell_grav = shell_params.conc_grav = 1024;
  // Equal to a file value of 50 through K_SPEED; 10485 below is a file value of 40 by the same
  // rule.
  shell_params.shell_speed = 13107;
  shell_params.conc_speed = 10485;
  // Stored as 5 with no degree conversion, unlike the file's :sh_elevation, which passes through
  // degrees.
  shell_params.sh_elevation = shell_params.conc_elevation = 5;
  shell_hit_params = {};
  shell_hit_params.plyrturn_mul = 1;
  for (int c = 0; c < 3; c++) shell_hit_params.aiturn_mul[c] = 1;
  shell_hit_params.plyrspeed_mul = 750;
  shell_hit_params.plyrspeed_shf = 10;
  shell_hit_params.aispeed_mul = 750;
  shell_hit_params.aispeed_shf = 10;
  shell_hit_params.plyrpush_mul = 1;
  shell_hit_params.plyrpush_shf = 2;
  shell_hit_params.aipush_mul = 1;
  shell_hit_params.aipush_shf = 1;
  shell_hit_params.no_slow_dist = 300;
  shell_hit_params.vs_plyrpush_mul = 3;
  shell_hit_params.vs_plyrpush_shf = 3;
  homer_hit_params = {1, 0, 2, 0, 750, 10, 650, 10, 2, 0, 650, 10};
  moon_params = {1, 2, 1, 1};
  // 17039 is a file value of 65 through K_SPEED: (65 << 18) / 1000.
  homer_params = {17039, 2000, 550};
  aitank_params = {};
  for (int c = 0; c < 3; c++) {
    aitank_params.extra_speed_mul[c] = 1;
    aitank_params.crap_dmodel_mul[c] = 1;
    for (int i = 0; i < 8; i++) aitank_params.shell_miss_error[c][i] = default_miss_error[c][i];
    for (int i = 0; i < 6; i++) aitank_params.speed_scaler[c][i] = {1, 0};
  }
  aitank_params.moon_slow_mul = aitank_params.icerink_slow_mul = 1;
  powerup_params = {};
  powerup_params.circuit_fall_xtra = 50;
  turbo_params = {65000, 65000, 50, 50};
  // A zero delay is what every kind the file leaves unset keeps.
  std::memset(regen_delays, 0, sizeof regen_delays);
}

// Two passes: count the objects to size the table, then rewind and parse; a missing file leaves
// the table and all parameters as they were.
void load_obparams(const char *file_name) {
  sFFStream *s = ff_fopen(data_root(), file_name, "r");
  if (!s) return;
  const int32_t count = count_objects(s);
  if (object_types) pool_free(object_types, sizeof(sObjectType) * static_cast<size_t>(object_type_count));
  object_types = nullptr;
  object_type_count = 0;
  // If pool_alloc fails, object_type_count stays 0 and every object block is parsed with a null
  // record, so only the class sections take effect.
  if (count > 0) {
    object_types = static_cast<sObjectType *>(pool_alloc(sizeof(sObjectType) * static_cast<size_t>(count)));
    if (object_types) {
      std::memset(object_types, 0, sizeof(sObjectType) * static_cast<size_t>(count));
      object_type_count = count;
    }
  }
  // Rewinds to the start so the parsing pass sees everything the counting pass read.
  ff_fseek(s, SEEK_SET, 0);
  int32_t current = 0;
  char tok[TOKEN_SIZE];
  while (next_token(s, tok)) {
    // Parsing stops at the first top-level token not starting with a letter; other letter words
    // are skipped.
    if (!is_letter(static_cast<unsigned char>(tok[0]))) break;
    const bool object = !strcmp(tok, "object") || !strcmp(tok, "Object");
    const bool section = !strcmp(tok, "class") || !strcmp(tok, "Class");
    if (!object && !section) continue;
    char name[TOKEN_SIZE];
    if (!next_token(s, name)) break;
    if (object) {
      // Objects beyond the counted number get a null record and their keys are dropped, but
      // current still advances.
      sObjectType *t = current < object_type_count ? &object_types[current] : nullptr;
      if (t) {
        // Cut to OBJECT_TYPE_NAME_SIZE - 1 characters and always terminated.
        std::memcpy(t->name, name, OBJECT_TYPE_NAME_SIZE - 1);
        t->name[OBJECT_TYPE_NAME_SIZE - 1] = 0;
      }
      // An object with no '(' still takes an index, and its record keeps only its name.
      if (opens_block(s))
        while (next_token(s, tok) && !ends_block(tok)) read_object_key(s, t, tok);
      current++;
    } else if (opens_block(s)) {
      // Keys are matched only against entries of this section's name, so the same key under
      // another section is a different entry.
      while (next_token(s, tok) && !ends_block(tok)) {
        for (const Key &k : class_keys)
          if (!strcmp(k.section, name) && !strcmp(k.key, tok)) {
            read_value(s, k);
            break;
          }
      }
    }
  }
  ff_fclose(s);
}

// Linear, case-sensitive exact match; with duplicate names the first record wins, and it returns
// null when the table is empty or no name matches.
sObjectType *object_type_find(const char *name) {
  for (int32_t i = 0; i < object_type_count; i++)
    if (!strcmp(object_types[i].name, name)) return &object_types[i];
  return nullptr;
}

// The defaults are in place before anything reads the file.
[[maybe_unused]] static const int obparams_ready = (obparams_defaults(), 1);
