// Game sounds: the three sample groups with their shared samples, the effect table and the
// one-shot effects.
#include "game/gsound.h"

#include "core/base/ff.h"
#include "core/clock.h"
#include "core/sound.h"
#include "game/gsound_local.h"
#include "game/kvworld.h"
#include "game/settings.h"

// ---- game-sound state -----------------------------------------------------------------------
sSoundSample *game_sounds[GSND_COUNT];
sList *course_sound_list;
sList *fe_sound_list;
int sound_set_loaded;
sFFRoot *sound_root;

namespace {

sGsoundRef gsound_refs[GSOUND_MAX_SAMPLES];

// The samples of the effect table in the normal and the alternative set; null: loaded by the
// course (engine, horns, clunk).
struct effect_names {
  int id;
  const char *normal, *alternative;
};
constexpr effect_names effects[] = {
    {GSND_SKID, "nuskid1", "humskid"},
    {GSND_SUSPENSION, "suspdown", "humsusp"},
    {GSND_FIRE, "fire1", "humfire"},
    {GSND_EXPLOSION, "expldshl", "humexpld"},
    {GSND_WATER, "nuwater1", "humwat"},
    {GSND_START_BEEP, "strtbeep", "strtbeep"},
    {GSND_GO_BEEP, "gobeep", "gobeep"},
    {GSND_CLANG, "clang3", "humcl3"},
    {GSND_SHELL, "shell4-1", "belch"},
    {GSND_HOMING, "homing", "humhom"},
    {GSND_TURBO, "selfx2", "humturbo"},
    {GSND_SHIELD, "shield1", "humshgo"},
    {GSND_TANK_GROUND, "Tankgrnd", "humtgrnd"},
    {GSND_CRASH, "crash9", "humcol2"},
    {GSND_COLLIDE, "collide", "humcoll"},
    {GSND_CRASH2, "crash4", "humcol2"},
    {GSND_COLLIDE2, "robcrash", "humcoll"},
    {GSND_THUNDER, "thunder", "humthun"},
    {GSND_REVERSE, "revback", "revback"},
    {GSND_ROCK, "rock", "humrock"},
    {GSND_PICKUP, "pickup10", "humpick"},
    {GSND_SPLASH, "splash1", "humspla"},
    {GSND_TURRET, "turrloop", "humturr"},
};

constexpr int32_t ATTENUATION_MAX = 153600;

sList *list_of(int code) {
  return code == GSOUND_LIST_COURSE ? course_sound_list : code == GSOUND_LIST_FE ? fe_sound_list : nullptr;
}

}  // namespace

// ---- shared samples -------------------------------------------------------------------------

namespace {

// The entry of a sample (a new one when create is set and there is room), or null.
sGsoundRef *gsound_ref(const sSoundSample *sample, int create) {
  sGsoundRef *free_slot = nullptr;
  for (sGsoundRef &r : gsound_refs) {
    if (r.sample == sample) return &r;
    if (!r.sample && !free_slot) free_slot = &r;
  }
  if (!create || !free_slot) return nullptr;
  *free_slot = sGsoundRef{const_cast<sSoundSample *>(sample), 0};
  return free_slot;
}

}  // namespace

// A sample leaves one group; it is freed when no group holds it any more, and the effect table
// forgets it then.
static void release(sSoundSample *sample, uint8_t group) {
  sGsoundRef *r = gsound_ref(sample, 0);
  if (!r) return;  // its holders were never counted: it stays until everything is freed
  r->groups &= static_cast<uint8_t>(~group);
  if (r->groups) return;
  *r = sGsoundRef{};
  for (sSoundSample *&s : game_sounds)
    if (s == sample) s = nullptr;
  sound_free_sample(sample);
}

sSoundSample *gsound_load(const char *name, int list) {
  sSoundSample *s = sound_find_sample(name);
  if (!s) return nullptr;
  // A sample whose holders cannot be counted any more is kept for good rather than risk freeing
  // it under another group.
  sGsoundRef *r = gsound_ref(s, 1);
  uint8_t group = static_cast<uint8_t>(1u << (list >= 0 && list <= 2 ? list : 0));
  if (r) r->groups |= group;
  sList *l = list_of(list);
  if (l && !list_contains(reinterpret_cast<uintptr_t>(s), l))
    list_push_front(reinterpret_cast<uintptr_t>(s), l);
  return s;
}

void gsound_free_list(int list) {
  sList *l = list_of(list);
  if (!l) return;
  while (l->next != l) {
    auto *s = reinterpret_cast<sSoundSample *>(list_pop_front(l));
    if (s) release(s, static_cast<uint8_t>(1u << list));
  }
}

void gsound_free_all() {
  gsound_free_list(GSOUND_LIST_FE);
  gsound_free_list(GSOUND_LIST_COURSE);
  // Everything left (the effects, and samples others loaded by name) goes too.
  if (sound_sample_list)
    while (sound_sample_list->next != sound_sample_list)
      sound_free_sample(reinterpret_cast<sSoundSample *>(sound_sample_list->next->data));
  for (sSoundSample *&s : game_sounds) s = nullptr;
  for (sGsoundRef &r : gsound_refs) r = sGsoundRef{};
}

// ---- loading --------------------------------------------------------------------------------

void gsound_init() {
  sound_set_attenuation(0, ATTENUATION_MAX);
  if (!sound_root) sound_root = ff_open_root("sound", ff_cwd_dir);
  if (sound_root) sound_set_sample_root(sound_root);
  if (!fe_sound_list) fe_sound_list = list_new();
  if (!course_sound_list) course_sound_list = list_new();
  gsound_load_effects();
}

void gsound_load_effects() {
  sound_set_loaded = option_words[3];
  for (const effect_names &e : effects)
    game_sounds[e.id] = gsound_load(sound_set_loaded ? e.alternative : e.normal, GSOUND_LIST_EFFECTS);
}

void gsound_load_engine(const char *name) {
  game_sounds[GSND_ENGINE] = gsound_load(option_words[3] ? "humeng" : name, GSOUND_LIST_COURSE);
}

void gsound_load_clunk() { game_sounds[GSND_CLUNK] = gsound_load("clunk7", GSOUND_LIST_COURSE); }

void gsound_step() { sound_update(); }

// ---- one-shot effects -----------------------------------------------------------------------

int gsound_play(int id, uint16_t flags, uint16_t volume, const sVector *position, const sVector *velocity,
                uint16_t frequency) {
  if (id < 0 || id >= GSND_COUNT || !game_sounds[id]) return 0;
  sSoundDesc d{};
  d.sample = game_sounds[id];
  d.flags = flags;
  d.volume = volume;
  if (position) d.position = *position;
  if (velocity) d.velocity = *velocity;
  d.frequency = frequency;
  return sound_play(&d);
}

// A pitch between 15000 and 24999 Hz from the game's random numbers.
static uint16_t random_pitch() { return static_cast<uint16_t>(15000 + game_random16() % 10000); }

uint32_t approx_length(const sVector *v) {
  auto mag = [](int32_t c) { return c < 0 ? 0u - static_cast<uint32_t>(c) : static_cast<uint32_t>(c); };
  uint32_t a = mag(v->x), b = mag(v->y), c = mag(v->z);
  if (a >= b && a >= c) return a + (b >> 2) + (c >> 2);
  if (b >= c) return b + (a >> 2) + (c >> 2);
  return c + (a >> 2) + (b >> 2);
}

int gsound_play_explosion(const sVector *position) {
  return gsound_play(GSND_EXPLOSION, SOUND_POSITIONAL, 0xFFFF, position, nullptr, 0);
}

int gsound_play_thunder() {
  return gsound_play(GSND_THUNDER, SOUND_FREQUENCY, 0xFFFF, nullptr, nullptr, random_pitch());
}

int gsound_play_splash(uint32_t object) {
  const sKvWorldData *o = kvworld_data(object);
  if (!o) return 0;
  uint32_t loud = approx_length(&o->velocity) >> 4;
  sVector p = {o->world.base.x, o->world.base.y, o->world.base.z};
  return gsound_play(GSND_SPLASH, SOUND_POSITIONAL | SOUND_FREQUENCY,
                     static_cast<uint16_t>(loud > 0xFFFF ? 0xFFFF : loud), &p, nullptr, random_pitch());
}

int gsound_countdown_beep(int start) {
  return gsound_play(start ? GSND_START_BEEP : GSND_GO_BEEP, 0, 0xFFFF, nullptr, nullptr, 0);
}
