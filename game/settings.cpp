// tanksave.dat: the record is built and read field by field, little-endian, whatever the layout of
// the structures in memory; the write replaces the file in one step.
#include "game/settings.h"

#include <cstring>
#include <string>

#include "core/base/ff.h"
#include "core/base/stream.h"
#include "core/controls.h"
#include "core/feedback.h"
#include "core/input.h"
#include "core/sound.h"
#include "frontend/fe.h"
#include "game/race.h"
#include "game/startup.h"
#include "graphics/render.h"
#include "platform/plat_files.h"

// ---- settings state ---------------------------------------------------------------------------
sProgress progress;
// Five words saved at SETTINGS_AT_OPTIONS and loaded back without any range check.
int32_t option_words[5];
int32_t tank_bob_option = 0;
int32_t low_gravity_option = 0;
// On load, feedback is enabled only while this and controls_config.use_joystick are both nonzero.
int32_t force_feedback_wanted = 1;
// While this is 0, save_settings returns -1 and writes nothing.
int settings_writable = 0;
// Set when initials or awards change, or when a write fails; cleared by a successful load or save.
int settings_dirty = 0;
// Three characters plus a terminator; the file keeps the three characters in a 4-byte slot.
char player_initials[2][4] = {"---", "---"};
int turbo_flame_variant = 0;

// Record position i holds controls slot settings_action_order[i]: stored key 0 is slot 5 and
// stored key 9 is slot 1. Slots missing from this list are neither written nor read.
const int settings_action_order[11] = {5, 6, 12, 9, 10, 11, 14, 13, 15, 1, 2};

namespace {

// Lowest byte first: 0x12345678 is written as 78 56 34 12.
void put32(uint8_t *out, size_t at, uint32_t v) {
  for (int i = 0; i < 4; i++) out[at + i] = static_cast<uint8_t>(v >> (8 * i));
}
void put16(uint8_t *out, size_t at, uint16_t v) {
  out[at] = static_cast<uint8_t>(v);
  out[at + 1] = static_cast<uint8_t>(v >> 8);
}
uint32_t get32(const uint8_t *in, size_t at) {
  // The top byte is cast before the 24-bit shift because a byte of 0x80 or more, promoted to int
  // and shifted, would overflow int; the lower three bytes fit without a cast.
  return in[at] | in[at + 1] << 8 | in[at + 2] << 16 | static_cast<uint32_t>(in[at + 3]) << 24;
}
uint16_t get16(const uint8_t *in, size_t at) { return static_cast<uint16_t>(in[at] | in[at + 1] << 8); }
// Reinterprets the bits as signed, so bytes FF FF FF FF read as -1.
int32_t geti(const uint8_t *in, size_t at) { return static_cast<int32_t>(get32(in, at)); }

// Each entry takes 8 bytes: 4 for the time, 3 for the initials and 1 for the tank number.
constexpr size_t BEST_TABLE_BYTES = 3 * BEST_COURSES * BEST_RANKS * 8;

// Entries are laid out class by class, then course, then rank, 8 bytes apart; in the record, the
// lap table begins right after the race table.
void put_table(uint8_t *out, size_t at, const sBestTime (&t)[3][BEST_COURSES][BEST_RANKS]) {
  for (int c = 0; c < 3; c++)
    for (int k = 0; k < BEST_COURSES; k++)
      for (int r = 0; r < BEST_RANKS; r++, at += 8) {
        put32(out, at, t[c][k][r].time);
        std::memcpy(out + at + 4, t[c][k][r].initials, 3);
        // Only one byte is kept for the tank number, which is enough for tank numbers 1-15.
        out[at + 7] = t[c][k][r].tank_number;
      }
}

void get_table(const uint8_t *in, size_t at, sBestTime (&t)[3][BEST_COURSES][BEST_RANKS]) {
  for (int c = 0; c < 3; c++)
    for (int k = 0; k < BEST_COURSES; k++)
      for (int r = 0; r < BEST_RANKS; r++, at += 8) {
        t[c][k][r].time = get32(in, at);
        std::memcpy(t[c][k][r].initials, in + at + 4, 3);
        t[c][k][r].tank_number = in[at + 7];
      }
}

// A stored value that indexes a table or a list is taken only inside its range; outside it, that
// field alone gets its start-up value and the rest of the record still loads.
int32_t in_range_or(int32_t v, int32_t lo, int32_t hi, int32_t fallback) {
  // Both bounds are inclusive: (6, 0, 5, 0) gives the fallback 0, and (5, 0, 5, 0) keeps 5.
  return v >= lo && v <= hi ? v : fallback;
}

bool key_row_ok(int32_t row) { return row >= 0 && row < KEY_BINDING_ROWS; }
bool button_row_ok(int32_t row) {
  // A button row is valid when it is 0 or one of the 16 rows that start at KEY_ROW_JOYSTICK.
  return row == 0 || (row >= KEY_ROW_JOYSTICK && row < KEY_ROW_JOYSTICK + 16);
}

}  // namespace

// The record is zeroed first, so any byte that no field covers is written as 0. The version goes
// at offset 0, and the progress block holds the class at p, three 16-bit special tanks at p+4, the
// awards at p+10, three unlock words at p+12, and the best-time tables from p+24.
void settings_build_record(uint8_t out[SETTINGS_FILE_SIZE]) {
  std::memset(out, 0, SETTINGS_FILE_SIZE);
  put32(out, 0, SETTINGS_VERSION);
  const size_t p = SETTINGS_AT_PROGRESS;
  put32(out, p, progress.highest_class);
  for (int c = 0; c < 3; c++)
    put16(out, p + 4 + 2 * static_cast<size_t>(c), static_cast<uint16_t>(progress.special_tank[c]));
  put16(out, p + 10, progress.awards);
  for (int c = 0; c < 3; c++)
    put32(out, p + 12 + 4 * static_cast<size_t>(c), static_cast<uint32_t>(progress.courses_unlocked[c]));
  put_table(out, p + 24, progress.race);
  put_table(out, p + 24 + BEST_TABLE_BYTES, progress.lap);
  // Each player stores 11 words, so player 2's keys begin 44 bytes after player 1's; the source
  // index is CONTROLS_SLOTS * player + slot.
  for (int pl = 0; pl < 2; pl++)
    for (int i = 0; i < 11; i++)
      put32(out, SETTINGS_AT_KEYS + 44 * static_cast<size_t>(pl) + 4 * static_cast<size_t>(i),
            static_cast<uint32_t>(controls_keys[CONTROLS_SLOTS * pl + settings_action_order[i]]));
  // Buttons are stored once, taken from player 1's slots only.
  for (int i = 0; i < 11; i++)
    put32(out, SETTINGS_AT_BUTTONS + 4 * static_cast<size_t>(i),
          static_cast<uint32_t>(controls_buttons[settings_action_order[i]]));
  put32(out, SETTINGS_AT_USE_JOYSTICK, static_cast<uint32_t>(controls_config.use_joystick));
  put32(out, SETTINGS_AT_THROTTLE_AXIS, static_cast<uint32_t>(controls_config.throttle_axis));
  put32(out, SETTINGS_AT_FEEDBACK, static_cast<uint32_t>(force_feedback_wanted));
  put32(out, SETTINGS_AT_STEERING_AXIS, static_cast<uint32_t>(controls_config.steering_axis));
  put32(out, SETTINGS_AT_SECOND_AXIS, static_cast<uint32_t>(second_axis_selector));
  put32(out, SETTINGS_AT_WOBBLE, static_cast<uint32_t>(tank_bob_option));
  put32(out, SETTINGS_AT_LOW_GRAVITY, static_cast<uint32_t>(low_gravity_option));
  // The two device options sit at +0 and +4, and the two device modes at +8 and +12.
  for (int d = 0; d < 2; d++) {
    put32(out, SETTINGS_AT_DEVICE + 4 * static_cast<size_t>(d),
          static_cast<uint32_t>(controls_device_option[d]));
    put32(out, SETTINGS_AT_DEVICE + 8 + 4 * static_cast<size_t>(d),
          static_cast<uint32_t>(controls_device_mode[d]));
  }
  const sVolumeSettings *v = sound_volumes();
  put32(out, SETTINGS_AT_MIXER, v->option);
  put16(out, SETTINGS_AT_VOLUMES, v->effects);
  put16(out, SETTINGS_AT_VOLUMES + 2, v->music);
  put32(out, SETTINGS_AT_SCREEN_POS, static_cast<uint32_t>(screen_pos_x));
  put32(out, SETTINGS_AT_SCREEN_POS + 4, static_cast<uint32_t>(screen_pos_y));
  // The fourth byte of each slot stays 0 from the memset.
  for (int pl = 0; pl < 2; pl++)
    std::memcpy(out + SETTINGS_AT_INITIALS + 4 * static_cast<size_t>(pl), player_initials[pl], 3);
  for (int i = 0; i < 5; i++)
    put32(out, SETTINGS_AT_OPTIONS + 4 * static_cast<size_t>(i), static_cast<uint32_t>(option_words[i]));
  put32(out, SETTINGS_AT_FE_SETTING, static_cast<uint32_t>(fe_paper_style));
  put32(out, SETTINGS_AT_LANGUAGE, static_cast<uint32_t>(language));
}

// Returns -1 with nothing changed for a null, short or wrong-version record, and 0 once every
// field has been applied.
int settings_apply_record(const uint8_t *in, size_t size) {
  // Only a short record or another version is refused (then nothing changes); every field of a
  // record that is taken is copied back or, where it is out of range, given its start-up value.
  if (!in || size < SETTINGS_FILE_SIZE) return -1;
  if (get32(in, 0) != SETTINGS_VERSION) return -1;

  for (int pl = 0; pl < 2; pl++) {
    std::memcpy(player_initials[pl], in + SETTINGS_AT_INITIALS + 4 * static_cast<size_t>(pl), 3);
    // Only three bytes come from the file, so the terminator is set here.
    player_initials[pl][3] = 0;
  }
  for (int d = 0; d < 2; d++) {
    controls_device_option[d] = geti(in, SETTINGS_AT_DEVICE + 4 * static_cast<size_t>(d));
    controls_device_mode[d] = geti(in, SETTINGS_AT_DEVICE + 8 + 4 * static_cast<size_t>(d));
  }
  const size_t p = SETTINGS_AT_PROGRESS;
  progress.highest_class = get32(in, p);
  for (int c = 0; c < 3; c++)
    progress.special_tank[c] = static_cast<int16_t>(get16(in, p + 4 + 2 * static_cast<size_t>(c)));
  progress.awards = get16(in, p + 10);
  for (int c = 0; c < 3; c++) progress.courses_unlocked[c] = geti(in, p + 12 + 4 * static_cast<size_t>(c));
  get_table(in, p + 24, progress.race);
  get_table(in, p + 24 + BEST_TABLE_BYTES, progress.lap);

  // A binding out of range takes its default; the rest of the record still loads.
  int32_t saved_keys[CONTROLS_PLAYERS * CONTROLS_SLOTS], saved_buttons[CONTROLS_PLAYERS * CONTROLS_SLOTS];
  // The defaults come from running controls_default_bindings, which overwrites the live arrays.
  // Those arrays are saved first and restored afterwards, so slots the record does not store keep
  // their current bindings.
  std::memcpy(saved_keys, controls_keys, sizeof saved_keys);
  std::memcpy(saved_buttons, controls_buttons, sizeof saved_buttons);
  int32_t default_keys[CONTROLS_PLAYERS * CONTROLS_SLOTS], default_buttons[CONTROLS_PLAYERS * CONTROLS_SLOTS];
  for (int pl = CONTROLS_PLAYERS - 1; pl >= 0; pl--) controls_default_bindings(pl);
  std::memcpy(default_keys, controls_keys, sizeof default_keys);
  std::memcpy(default_buttons, controls_buttons, sizeof default_buttons);
  std::memcpy(controls_keys, saved_keys, sizeof saved_keys);
  std::memcpy(controls_buttons, saved_buttons, sizeof saved_buttons);
  for (int i = 0; i < 11; i++) {
    const int slot = settings_action_order[i];
    const int32_t b = geti(in, SETTINGS_AT_BUTTONS + 4 * static_cast<size_t>(i));
    // For example, a stored button row of -1 fails button_row_ok, so that slot takes
    // default_buttons[slot].
    controls_buttons[slot] = button_row_ok(b) ? b : default_buttons[slot];
  }
  for (int pl = 0; pl < 2; pl++)
    for (int i = 0; i < 11; i++) {
      const int slot = CONTROLS_SLOTS * pl + settings_action_order[i];
      const int32_t k =
          geti(in, SETTINGS_AT_KEYS + 44 * static_cast<size_t>(pl) + 4 * static_cast<size_t>(i));
      // A key row is accepted only within 0 to KEY_BINDING_ROWS - 1.
      controls_keys[slot] = key_row_ok(k) ? k : default_keys[slot];
    }

  controls_config.use_joystick = geti(in, SETTINGS_AT_USE_JOYSTICK);
  controls_config.throttle_axis = geti(in, SETTINGS_AT_THROTTLE_AXIS);
  force_feedback_wanted = geti(in, SETTINGS_AT_FEEDBACK);
  // This test reads use_joystick, so use_joystick must be loaded before it.
  if (force_feedback_wanted && controls_config.use_joystick)
    feedback_enable();
  else
    feedback_disable();
  // The axis selectors index the six axes; the front end lists them by number.
  controls_config.steering_axis = in_range_or(geti(in, SETTINGS_AT_STEERING_AXIS), 0, 5, 0);
  // An out-of-range value gives steering axis 0 but second axis 1.
  second_axis_selector = in_range_or(geti(in, SETTINGS_AT_SECOND_AXIS), 0, 5, 1);
  tank_bob_option = geti(in, SETTINGS_AT_WOBBLE);
  low_gravity_option = geti(in, SETTINGS_AT_LOW_GRAVITY);
  sVolumeSettings *v = sound_volumes();
  v->option = get32(in, SETTINGS_AT_MIXER);
  v->effects = get16(in, SETTINGS_AT_VOLUMES);
  v->music = get16(in, SETTINGS_AT_VOLUMES + 2);
  // Called only after all three volume values are in place; none of them is range-checked.
  sound_apply_volumes();
  // Each position is accepted within 0-64: a stored 65 becomes 0.
  screen_pos_x = in_range_or(geti(in, SETTINGS_AT_SCREEN_POS), 0, 64, 0);
  screen_pos_y = in_range_or(geti(in, SETTINGS_AT_SCREEN_POS + 4), 0, 64, 0);
  for (int i = 0; i < 5; i++) option_words[i] = geti(in, SETTINGS_AT_OPTIONS + 4 * static_cast<size_t>(i));
  // The paper style picks one of six menu texts and pictures; the language one of five.
  fe_paper_style = in_range_or(geti(in, SETTINGS_AT_FE_SETTING), 0, 5, 0);
  // The language is valid from 1 to 5 and falls back to 1; the value goes into saved_language.
  saved_language = in_range_or(geti(in, SETTINGS_AT_LANGUAGE), 1, 5, 1);
  controls_config.settings_loaded = 1;
  // The memory now matches the file, so nothing is left to save. apply_award_option runs last
  // because it reads the awards just loaded.
  settings_dirty = 0;
  apply_award_option();
  return 0;
}

int load_settings() {
  sFFStream *file = ff_fopen(ff_cwd_root, SETTINGS_FILE_NAME, "rb");
  if (!file) return -1;
  // The file is closed before the length check, and a read shorter than SETTINGS_FILE_SIZE returns
  // -1 without applying anything.
  static uint8_t record[SETTINGS_FILE_SIZE];
  const int n = ff_read_bytes(file, record, static_cast<int>(SETTINGS_FILE_SIZE));
  ff_fclose(file);
  if (n < static_cast<int>(SETTINGS_FILE_SIZE)) return -1;
  return settings_apply_record(record, SETTINGS_FILE_SIZE);
}

int save_settings() {
  if (!settings_writable) return -1;
  static uint8_t record[SETTINGS_FILE_SIZE];
  settings_build_record(record);
  // With no current directory path the bare file name is used; no separator is added between the
  // path and the name.
  std::string path = ff_cwd_dir && ff_cwd_dir->path ? ff_cwd_dir->path : "";
  path += SETTINGS_FILE_NAME;
  // The old file stays; what was not written is still to be saved.
  if (!plat_replace_file(path.c_str(), record, SETTINGS_FILE_SIZE)) {
    // The old file stays; what was not written is still to be saved.
    settings_dirty = 1;
    return -1;
  }
  settings_dirty = 0;
  return 0;
}

// Nothing happens unless AWARD_TURBO_FLAME is set. If AWARD_CLEARED is also set, only that flag is
// removed in memory and turbo_flame_variant is left unchanged; otherwise the variant becomes 1.
void apply_award_option() {
  if (!(progress.awards & AWARD_TURBO_FLAME)) return;
  if (progress.awards & AWARD_CLEARED)
    progress.awards = static_cast<uint16_t>(progress.awards & ~AWARD_CLEARED);
  else
    turbo_flame_variant = 1;
}

void check_cheat_initials() {
  // Entering these initials toggles the turbo flame award. Turning it on also replaces the
  // initials, so the same entry does not switch it straight back off; turning it off leaves the
  // initials as typed.
  if (std::memcmp(player_initials[0], "Q8W", 3) != 0) return;
  if (progress.awards & AWARD_TURBO_FLAME) {
    progress.awards = static_cast<uint16_t>(progress.awards & ~AWARD_TURBO_FLAME);
    turbo_flame_variant = 0;
  } else {
    progress.awards |= AWARD_TURBO_FLAME;
    turbo_flame_variant = 1;
    std::memcpy(player_initials[0], "MPH", 3);
  }
  settings_dirty = 1;
}

// Only players 0 and 1 are accepted, and marks hold player + 1, so player 0 matches marks equal to
// 1. The initials check runs first so that replaced initials are the ones stored. An out-of-range
// class or course returns without setting settings_dirty.
void store_best_time_initials(int player) {
  if (player < 0 || player > 1) return;
  check_cheat_initials();
  const int c = race_results.vehicle_class, k = race_results.course;
  if (c < 0 || c > 2 || k < 0 || k >= BEST_COURSES) return;
  for (int r = 0; r < BEST_RANKS; r++) {
    if (best_time_marks_race[r] == player + 1)
      std::memcpy(progress.race[c][k][r].initials, player_initials[player], 3);
    if (best_time_marks_lap[r] == player + 1)
      std::memcpy(progress.lap[c][k][r].initials, player_initials[player], 3);
  }
  settings_dirty = 1;
}
