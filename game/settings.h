// The settings-and-progress file tanksave.dat: one 4984-byte little-endian record holding the
// progress block (unlocked classes and courses, special tanks, awards, best times), both players'
// bindings, the joystick and force-feedback settings, volumes, options, initials and language.
// load_settings reads it at start-up and for the menus; save_settings writes it at exit and for
// the menus, through a temporary file renamed over the old one, so a crash never loses it.
#pragma once
#include <cstddef>
#include <cstdint>

constexpr uint32_t SETTINGS_VERSION = 102;
constexpr size_t SETTINGS_FILE_SIZE = 4984;
constexpr size_t PROGRESS_SIZE = 4632;
constexpr int BEST_COURSES = 16;  // course slots per class in the best-time tables
constexpr int BEST_RANKS = 6;
constexpr const char *SETTINGS_FILE_NAME = "tanksave.dat";

// One best-time entry (8 bytes on disk).
struct sBestTime {
  uint32_t time;        // ms
  char initials[3];     // "---" until entered; not terminated
  uint8_t tank_number;  // 1-15
};

// The progress block (4632 bytes on disk at offset 4).
struct sProgress {
  uint32_t highest_class;       // highest unlocked vehicle class
  int16_t special_tank[3];      // special tank unlocked per class
  uint16_t awards;              // award bits
  int32_t courses_unlocked[3];  // furthest championship race qualified for, per class
  sBestTime race[3][BEST_COURSES][BEST_RANKS];
  sBestTime lap[3][BEST_COURSES][BEST_RANKS];
};

// Award bits.
constexpr uint16_t AWARD_GOLD_STREAK_3 = 0x10;
constexpr uint16_t AWARD_GOLD_STREAK_4 = 0x20;
constexpr uint16_t AWARD_SILVER_STREAK_4 = 0x40;
constexpr uint16_t AWARD_GOLD_STREAK_6 = 0x80;
constexpr uint16_t AWARD_BRONZE_CHAMPION = 0x200;
constexpr uint16_t AWARD_SILVER_CHAMPION = 0x400;
constexpr uint16_t AWARD_GOLD_CHAMPION = 0x800;
constexpr uint16_t AWARD_TURBO_FLAME = 0x1000;
constexpr uint16_t AWARD_BRONZE_STREAK_3 = 0x2000;
constexpr uint16_t AWARD_SILVER_STREAK_3 = 0x4000;
constexpr uint16_t AWARD_CLEARED = 0x8000;

// ---- settings state ---------------------------------------------------------------------------
extern sProgress progress;
extern int32_t option_words[5];        // [0] two-stick steering, [1] airborne sound, [2] overhead view,
                                       // [3] alternative sounds, [4] tank boost
extern int32_t tank_bob_option;        // the wobble option (read by the tank's suspension)
extern int32_t low_gravity_option;     // read by the tank's suspension
extern int32_t force_feedback_wanted;  // 1 by default
extern int settings_writable;          // set once the game data are loaded; before, nothing is written
extern int settings_dirty;             // progress or settings changed since the last load or save
extern char player_initials[2][4];     // three initials and a terminator per player
extern int turbo_flame_variant;        // the alternative turbo flame

// Field offsets of the record (the tests check them).
constexpr size_t SETTINGS_AT_PROGRESS = 4;
constexpr size_t SETTINGS_AT_KEYS = 4636;
constexpr size_t SETTINGS_AT_BUTTONS = 4724;
constexpr size_t SETTINGS_AT_USE_JOYSTICK = 4768;
constexpr size_t SETTINGS_AT_THROTTLE_AXIS = 4772;
constexpr size_t SETTINGS_AT_FEEDBACK = 4776;
constexpr size_t SETTINGS_AT_STEERING_AXIS = 4780;
constexpr size_t SETTINGS_AT_SECOND_AXIS = 4784;
constexpr size_t SETTINGS_AT_WOBBLE = 4788;
constexpr size_t SETTINGS_AT_LOW_GRAVITY = 4792;
constexpr size_t SETTINGS_AT_RESERVED = 4796;
constexpr size_t SETTINGS_AT_DEVICE = 4916;
constexpr size_t SETTINGS_AT_MIXER = 4932;
constexpr size_t SETTINGS_AT_VOLUMES = 4936;
constexpr size_t SETTINGS_AT_SCREEN_POS = 4940;
constexpr size_t SETTINGS_AT_INITIALS = 4948;
constexpr size_t SETTINGS_AT_OPTIONS = 4956;
constexpr size_t SETTINGS_AT_FE_SETTING = 4976;
constexpr size_t SETTINGS_AT_LANGUAGE = 4980;

// The action order of the stored key and button rows.
extern const int settings_action_order[11];

// Writes tanksave.dat: 0 written, -1 not written (not yet writable, or the file could not be
// written; then the old file stays and settings_dirty is set).
int save_settings();
// Reads tanksave.dat: 0 read, -1 not read (missing, short or another version; nothing changed
// then). A field out of its range takes its start-up value; the other fields still load.
int load_settings();
// After a load: mirrors award bit 0x1000 into turbo_flame_variant.
void apply_award_option();
// The hidden initials code of player 1.
void check_cheat_initials();
// Name entry: copies the player's (0/1) initials into the entries the last race marked.
void store_best_time_initials(int player);

// The record as bytes from the globals, and the globals from a record (load_settings' checks
// and copy; -1 refuses the record and changes nothing).
void settings_build_record(uint8_t out[SETTINGS_FILE_SIZE]);
int settings_apply_record(const uint8_t *record, size_t size);
