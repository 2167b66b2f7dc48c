// AI profiles: aitank1.dat .. aitank15.dat.
#include "tanks/aiprofile.h"

#include <cstring>

#include "core/base/ff.h"
#include "core/base/stream.h"
#include "core/base/wrap.h"
#include "game/startup.h"
#include "tanks/tank_local.h"

// The table that load_aitank_params fills, one record per file index. A key that a file does not
// give leaves that field as it was, and register_aitank_class zeroes the whole table.
sAIProfile ai_profiles[AI_PROFILE_COUNT];

namespace {

constexpr int KEY_SIZE = 25;  // a key word of 25 characters or more ends the file

bool is_letter(int c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// The value starts at 0, so if ff_read_int stores nothing the caller gets 0.
int32_t read_i(sFFStream *s) {
  int32_t v = 0;
  ff_read_int(s, &v);
  return v;
}
// The file gives seconds and the field holds whole milliseconds: 1.5 becomes 1500 through
// tank_float_to_int.
int32_t read_ms(sFFStream *s) {
  float f = 0;
  ff_read_float(s, &f);
  return tank_float_to_int(f * 1000.0f);
}
// Reads n bands of three values each, in the order range, mul, shf. With float_range set, the
// range is written as a float scaled by 1024, so 2.5 is stored as 2560; otherwise the integer is
// stored as written.
void read_bands(sFFStream *s, sSteerBand *b, int n, bool float_range) {
  for (int i = 0; i < n; i++) {
    if (float_range) {
      float f = 0;
      ff_read_float(s, &f);
      b[i].range = tank_float_to_int(f * 1024.0f);
    } else {
      b[i].range = read_i(s);
    }
    b[i].mul = read_i(s);
    b[i].shf = read_i(s);
  }
}

// How a key's value is stored. ONE is a plain integer, SHL10 is shifted left 10 (x1024), DEG is
// multiplied by ANGLE_PER_DEGREE, and MS is seconds turned into ms. SPEEDS is a list whose length
// depends on the profile index. RANGE_BANDS is four bands with float ranges, SPEED_BANDS is nine
// integer bands, and PAIR is two 16-bit values.
enum Kind { ONE, SHL10, DEG, MS, SPEEDS, RANGE_BANDS, SPEED_BANDS, PAIR };
// Ties a key word in the file to its Kind and to the byte offset of its field in sAIProfile.
struct Key {
  const char *key;
  Kind kind;
  size_t offset;
};
#define F(f) offsetof(sAIProfile, f)
const Key keys[] = {
    {"accel", ONE, F(accel)},
    {"max_speed", SPEEDS, F(max_speed)},
    {"braking_power", ONE, F(braking_power)},
    {"on_rails_speed", SPEEDS, F(on_rails_speed)},
    {"look_ahead", ONE, F(look_ahead)},
    {"steerrange_fac", RANGE_BANDS, F(steerrange_fac)},
    {"igstrrange_fac", RANGE_BANDS, F(igstrrange_fac)},
    {"steerspeed_fac", SPEED_BANDS, F(steerspeed_fac)},
    {"sidegrip_fract", PAIR, F(sidegrip_fract)},
    {"init_weight", ONE, F(init_weight)},
    {"init_pressure", ONE, F(init_pressure)},
    {"pressure_fract", PAIR, F(pressure_fract)},
    {"awareness_threshold", ONE, F(awareness_threshold)},
    {"awareness_inrange", SHL10, F(awareness_inrange)},
    {"awareness_max_mul", ONE, F(awareness_max_mul)},
    {"infront_mul", ONE, F(infront_mul)},
    {"infront_shf", ONE, F(infront_shf)},
    {"awareness_lower_mul", ONE, F(awareness_lower_mul)},
    {"awareness_expl_maxdist", SHL10, F(awareness_expl_maxdist)},
    {"awareness_expl_max", ONE, F(awareness_expl_max)},
    {"awareness_busy_mul", ONE, F(awareness_busy_mul)},
    {"busy_steering_thresh", ONE, F(busy_steering_thresh)},
    {"turret_speed", ONE, F(turret_speed)},
    {"turret_view_angle", DEG, F(turret_view_angle)},
    {"turret_view_time_min", MS, F(turret_view_time_min)},
    {"turret_view_time_max", MS, F(turret_view_time_max)},
    {"turr_viewtime_min_behind", MS, F(turr_viewtime_min_behind)},
    {"turr_viewtime_max_behind", MS, F(turr_viewtime_max_behind)},
    {"turret_error_angle", DEG, F(turret_error_angle)},
    {"turret_warn_time", MS, F(turret_warn_time)},
    {"confusion_time_shell", MS, F(confusion_time_shell)},
    {"confusion_time_conc", MS, F(confusion_time_conc)},
    {"confusion_time_homer", MS, F(confusion_time_homer)},
};
#undef F

}  // namespace

// An index outside 0..14, or a file that fails to open, leaves ai_profiles untouched.
void load_aitank_params(const char *file_name, int index) {
  if (index < 0 || index >= AI_PROFILE_COUNT) return;
  sFFStream *s = ff_fopen(data_root(), file_name, "r");
  if (!s) return;
  sAIProfile *p = &ai_profiles[index];
  uint8_t *base = reinterpret_cast<uint8_t *>(p);
  // Profiles 1-5 give four speeds per list, 6-10 five, 11-15 six.
  const int speeds = index < 5 ? 4 : index < 10 ? 5 : 6;
  char word[KEY_SIZE];
  for (;;) {
    ff_skip_blanks(s);
    // Any non-letter ends the loop: a digit, a sign or the end of the file.
    if (!is_letter(ff_peek(s))) break;
    // A word too long for a key ends the reading.
    if (!ff_read_word(s, word, KEY_SIZE)) break;
    // The match is an exact, linear string comparison. An unknown key reads no value, so the
    // number after it is not a letter, and the next pass ends the reading.
    for (const Key &k : keys) {
      if (std::strcmp(k.key, word) != 0) continue;
      // Every field is first addressed as an int32 at its offset; the band and pair kinds
      // reinterpret that address.
      auto *i32 = reinterpret_cast<int32_t *>(base + k.offset);
      switch (k.kind) {
        case ONE: *i32 = read_i(s); break;
        case SHL10: *i32 = wrap::shl(read_i(s), 10); break;
        case DEG: *i32 = wrap::mul(read_i(s), ANGLE_PER_DEGREE); break;
        case MS: *i32 = read_ms(s); break;
        case SPEEDS:
          // The arrays have six slots, and a profile with fewer speeds leaves the tail as it was:
          // index 2 reads four, so max_speed[4] and [5] keep their values.
          for (int i = 0; i < speeds; i++) i32[i] = read_i(s);
          break;
        case RANGE_BANDS: read_bands(s, reinterpret_cast<sSteerBand *>(i32), 4, true); break;
        case SPEED_BANDS: read_bands(s, reinterpret_cast<sSteerBand *>(i32), 9, false); break;
        case PAIR: {
          auto *pair = reinterpret_cast<sMulShf *>(i32);
          ff_read_int16(s, &pair->mul);
          ff_read_int16(s, &pair->shf);
          break;
        }
      }
      // Stops scanning the table once a key has matched.
      break;
    }
  }
  ff_fclose(s);
}
