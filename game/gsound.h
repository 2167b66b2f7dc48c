// Game sounds: the game's samples in three groups freed at different times (effects, course,
// front end), the effect table, the one-shot effects of weapons, pick-ups, explosions, storms and
// splashes, and the per-frame engine, horn, skid, water, shield, turret, suspension and knock
// sounds of every tank. Everything plays through the sound layer (core/sound.h).
#pragma once
#include <cstdint>

#include "core/base/list.h"
#include "core/fix.h"

struct sSoundSample;
struct sFFRoot;

// Effect ids: indexes of game_sounds. The last three are the pick-up, splash and turret loop.
enum {
  GSND_ENGINE,
  GSND_HORN_P1,
  GSND_HORN_P2,
  GSND_SKID,
  GSND_SUSPENSION,
  GSND_FIRE,
  GSND_EXPLOSION,
  GSND_WATER,
  GSND_START_BEEP,
  GSND_GO_BEEP,
  GSND_CLANG,
  GSND_SHELL,
  GSND_HOMING,
  GSND_TURBO,
  GSND_SHIELD,
  GSND_TANK_GROUND,
  GSND_CRASH,
  GSND_COLLIDE,
  GSND_CRASH2,
  GSND_COLLIDE2,
  GSND_THUNDER,
  GSND_CLUNK,
  GSND_REVERSE,
  GSND_ROCK,
  GSND_PICKUP,
  GSND_SPLASH,
  GSND_TURRET,
  GSND_COUNT
};

// Sample list codes.
constexpr int GSOUND_LIST_EFFECTS = 0;  // no list: freed only by gsound_free_all
constexpr int GSOUND_LIST_COURSE = 1;   // course_sound_list: freed at every course unload
constexpr int GSOUND_LIST_FE = 2;       // fe_sound_list: freed when a race starts

// ---- game-sound state -----------------------------------------------------------------------
extern sSoundSample *game_sounds[GSND_COUNT];  // the effect samples by GSND_ id (null: none)
extern sList *course_sound_list;               // sSoundSample pointers of the loaded course
extern sList *fe_sound_list;                   // sSoundSample pointers of the front end
extern int sound_set_loaded;                   // option_words[3] when the effects were loaded
extern sFFRoot *sound_root;                    // the "sound" root, the samples' directory

// Start-up: attenuation, the sample root, the two lists and the effects.
void gsound_init();
// The sample of that name (loaded on first use), entered once in list 1 or 2; null when it
// cannot be loaded.
sSoundSample *gsound_load(const char *name, int list);
// Frees every sample of list 1 or 2 (the list stays usable); list 0 does nothing. A sample that
// another group still uses stays loaded.
void gsound_free_list(int list);
// Frees the front-end and course lists, then every sample the sound layer holds.
void gsound_free_all();
// Loads the effect table from the normal or the alternative set (option_words[3]).
void gsound_load_effects();
// The engine loop of the course's vehicle class (list 1).
void gsound_load_engine(const char *name);
// The surface-8 clunk (list 1).
void gsound_load_clunk();

// One-shot effects; each returns the play id, 0 when nothing plays.
int gsound_play_weapon(uint32_t tank, const sVector *position, int powerup_kind);
int gsound_play_pickup(uint32_t tank);
int gsound_play_explosion(const sVector *position);
int gsound_play_thunder();
int gsound_play_splash(uint32_t object);
int gsound_countdown_beep(int start);

// The largest absolute component plus a quarter of each of the other two.
uint32_t approx_length(const sVector *v);

// The per-pass update of the game's sounds (once per main-loop pass).
void gsound_step();
// A tank's engine, horn and physics sounds; once per frame from every tank's step.
void tank_sound_update(uint32_t tank);
// Stop a tank's shield loop; its skid, water and turret loops.
void gsound_stop_shield(uint32_t tank);
void gsound_stop_tank_loops(uint32_t tank);
