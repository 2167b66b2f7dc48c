// The menus' sprites, paper tiles, credits texts and sounds, loaded on every entry; and the
// small operations that play the sounds and reset the particles and the control latches.
#include <cstdio>
#include <cstring>

#include "core/base/ff.h"
#include "core/base/stream.h"
#include "core/cd.h"
#include "core/feedback.h"
#include "core/sound.h"
#include "frontend/fe.h"
#include "frontend/fe_draw.h"
#include "frontend/fe_game.h"
#include "frontend/fe_local.h"
#include "game/level.h"
#include "game/startup.h"
#include "graphics/texture.h"

// ---- sprites -------------------------------------------------------------------------------------
// Every sprite of the front-end texture set, by name; loaded with texture kind 2 from "gui".
static const char *const sprite_names[] = {
    "glogo",    "gfont",   "gfont2b",  "gfont3", "bubble",   "bubclear", "gbubble",  "bglow",    "1play",
    "2play",    "1plays",  "2plays",   "slider", "bar",      "arrowud",  "arrowrl",  "trek1",    "onoff",
    "hienter",  "hip1",    "hip2",     "hisel",  "engcrop1", "mexcrop",  "swacrop1", "eastcrop", "themcrop",
    "biocrop",  "moncrop", "circrop",  "yes1",   "yes2",     "yes3",     "no1",      "no2",      "no3",
    "tankside", "tsglow",  "rocket",   "ufo32",  "ice32",    "team1",    "team2",    "team3",    "team4",
    "team5",    "bubeng",  "bubfre",   "bubger", "bubspa",   "bubita",   "tank1",    "tank2",    "tank3",
    "tank4",    "tank5",   "tank6",    "tank7",  "tank8",    "tank9",    "tank10",   "tank11",   "tank12",
    "tank13",   "tank14",  "tank15",   "team1m", "team2m",   "team3m",   "team4m",   "team5m",   "mini1",
    "mini2",    "hoop",    "bubmicro", "error"};
// The count comes from the array itself, so the loops and the table cannot disagree.
constexpr int SPRITE_COUNT = int(sizeof sprite_names / sizeof sprite_names[0]);
static sTexture *sprites[SPRITE_COUNT];
// These are indices into sprite_names and must follow its order: SPR_CROP 22 is "engcrop1",
// SPR_TANK 51 is "tank1", SPR_TEAMM 66 is "team1m".
enum {
  SPR_GFONT = 1,
  SPR_GFONT2B = 2,
  SPR_GFONT3 = 3,
  SPR_CROP = 22,
  SPR_TEAM = 41,
  SPR_BUB = 46,
  SPR_TANK = 51,
  SPR_TEAMM = 66
};

sTexture *fe_spr(const char *name) {
  // A linear search by name; an unknown name gives null.
  for (int i = 0; i < SPRITE_COUNT; i++)
    if (strcmp(sprite_names[i], name) == 0) return sprites[i];
  return nullptr;
}
sTexture *fe_font(uint32_t font) {
  // Font 0 gives gfont, 2 gives gfont3, and any other value gives gfont2b.
  return sprites[font == 0 ? SPR_GFONT : font == 2 ? SPR_GFONT3 : SPR_GFONT2B];
}
sTexture *fe_course_picture(int course) {
  // Courses 0..7 map to sprites 22..29, engcrop1 through circrop.
  return course >= 0 && course < 8 ? sprites[SPR_CROP + course] : nullptr;
}
sTexture *fe_team_badge(int team) { return team >= 0 && team < 5 ? sprites[SPR_TEAM + team] : nullptr; }
sTexture *fe_team_badge_small(int team) {
  return team >= 0 && team < 5 ? sprites[SPR_TEAMM + team] : nullptr;
}
sTexture *fe_tank_picture(int tank) {
  // Tanks are 1-based, so tank 1 is index 51.
  return tank >= 1 && tank <= 15 ? sprites[SPR_TANK + tank - 1] : nullptr;
}
sTexture *fe_language_bubble(int lang) {
  // Languages 1..5 map to bubeng..bubita; 0 gives null.
  return lang >= 1 && lang <= 5 ? sprites[SPR_BUB + lang - 1] : nullptr;
}

void fe_copy_text(char *dst, int size, const char *src) {
  if (size <= 0) return;
  // snprintf truncates to size - 1 and always terminates; a null src copies empty text.
  snprintf(dst, size_t(size), "%s", src ? src : "");
}

void load_gui_sprites() {
  set_level_root("gui");
  // set_level_root runs first so that level_root names the gui folder when the set loads.
  load_texture_set("gui.ts", level_root, TEX_LEVEL);
  for (int i = 0; i < SPRITE_COUNT; i++) sprites[i] = load_texture(sprite_names[i], TEX_LEVEL);
}

// ---- paper -----------------------------------------------------------------------------------
int32_t fe_paper_style;

void fe_load_paper() {
  // When the first two tiles share a texture, only that one is freed. Otherwise each distinct
  // non-null tile is freed once.
  if (fe_paper_tiles[0] && fe_paper_tiles[0] == fe_paper_tiles[1]) {
    free_texture(fe_paper_tiles[0], TEX_LEVEL);
  } else {
    for (int i = 0; i < 4; i++) {
      // A style may name one tile twice: free each texture once.
      bool seen = false;
      for (int k = 0; k < i; k++) seen |= fe_paper_tiles[k] == fe_paper_tiles[i];
      if (fe_paper_tiles[i] && !seen) free_texture(fe_paper_tiles[i], TEX_LEVEL);
    }
  }
  // Clearing first means a tile that fails to load stays null, and fe_draw_background skips it.
  for (auto &t : fe_paper_tiles) t = nullptr;
  const int style = fe_paper_style >= 0 && fe_paper_style < 6 ? fe_paper_style : 0;
  for (int i = 0; i < 4; i++) fe_paper_tiles[i] = load_texture(fe_paper_styles[style][i], TEX_LEVEL);
  // Ramps are rebuilt only when the kind changes.
  if (fe_paper_ramp_kinds[style] != fe_ramp_kind) {
    fe_ramp_kind = fe_paper_ramp_kinds[style];
    fe_build_colour_ramps();
  }
}

// ---- credits -----------------------------------------------------------------------------------
char fe_credits_text[2048];
char fe_end_credits_text[16384];

static const char *credits_name(bool end) {
  static const char *const names[2][6] = {
      {"engcred.txt", "engcred.txt", "frecred.txt", "gercred.txt", "spacred.txt", "itacred.txt"},
      {"engcrede.txt", "engcrede.txt", "frecrede.txt", "gercrede.txt", "spacrede.txt", "itacrede.txt"}};
  // Languages 0 and 1 both use the English file; any out-of-range value uses index 0.
  const int l = language >= 0 && language <= 5 ? language : 0;
  return names[end ? 1 : 0][l];
}

// Reads at most size - 1 bytes, so the text always ends inside its buffer; a missing file
// leaves it empty.
static void read_credits(char *buffer, int size, bool end) {
  // Zeroing first leaves the buffer empty when the root or the file is missing.
  memset(buffer, 0, size_t(size));
  sFFRoot *root = data_root();
  sFFStream *f = root ? ff_fopen(root, credits_name(end), "rb") : nullptr;
  if (!f) return;
  int have = 0;
  while (have < size - 1) {
    // A single read may return fewer bytes, so the loop continues until full, end of file, or
    // error.
    const int n = ff_read_bytes(f, buffer + have, size - 1 - have);
    if (n <= 0) break;
    have += n;
  }
  buffer[have] = 0;
  ff_fclose(f);
}

void load_credits() { read_credits(fe_credits_text, sizeof fe_credits_text, false); }
void load_end_credits() { read_credits(fe_end_credits_text, sizeof fe_end_credits_text, true); }

// ---- sounds ---------------------------------------------------------------------------------------
int32_t fe_slider_sound, fe_engine_loop;
static sSoundSample *snd_tick, *snd_go, *snd_back, *snd_error, *snd_question, *snd_slider, *snd_bind,
    *snd_accept, *snd_pick, *snd_engine;

void load_fe_sounds() {
  snd_tick = gsound_load("select15", 2);
  snd_go = gsound_load("select7", 2);
  snd_back = gsound_load("select8", 2);
  snd_error = gsound_load("select12", 2);
  snd_question = gsound_load("select9", 2);
  snd_slider = gsound_load("slider", 2);
  snd_bind = gsound_load("select13", 2);
  snd_accept = gsound_load("select14", 2);
  snd_pick = gsound_load("select1", 2);
  snd_engine = gsound_load("engine1", 2);
}

static int play(sSoundSample *s, uint16_t flags, uint16_t frequency) {
  sSoundDesc d{};
  d.sample = s;
  d.flags = flags;
  d.volume = 0xFFFF;
  d.frequency = frequency;
  // This returns sound_play's handle. The stop functions treat 0 as nothing playing.
  return sound_play(&d);
}

uint16_t fe_tick_frequency(int n) {
  // Computed in 64 bits, then clamped: n = 3 gives 25050, and n = 50 gives 72050, clamped to
  // 65535.
  const int64_t f = 22050 + int64_t{1000} * n;
  return uint16_t(f < 0 ? 0 : f > 65535 ? 65535 : f);
}

void fe_sound_tick(int n) { play(snd_tick, 0x10, fe_tick_frequency(n)); }
void fe_sound_go() { play(snd_go, 0, 0); }
void fe_sound_back() { play(snd_back, 0, 0); }
void fe_sound_error() { play(snd_error, 0, 0); }
void fe_sound_question() { play(snd_question, 0, 0); }
void fe_sound_bind() { play(snd_bind, 0, 0); }
void fe_sound_accept() { play(snd_accept, 0, 0); }
void fe_sound_pick() { play(snd_pick, 0, 0); }

// The handle is kept so fe_engine_loop_stop can end the loop; stopping zeroes it, and 0 is
// ignored.
void fe_engine_loop_start() { fe_engine_loop = play(snd_engine, 1, 0); }
void fe_engine_loop_stop() {
  if (!fe_engine_loop) return;
  sound_stop(fe_engine_loop);
  fe_engine_loop = 0;
}
// Pitch is 22050 + 64p, so p = 100 gives 28450.
void fe_slider_sound_start(int p) { fe_slider_sound = play(snd_slider, 0x11, uint16_t(22050 + 64 * p)); }
void fe_slider_sound_pitch(int p) {
  if (!fe_slider_sound) return;
  // The pitch changes on the playing sound's descriptor, but only when sound_get_desc still finds
  // it.
  if (sSoundDesc *d = sound_get_desc(fe_slider_sound)) d->frequency = uint16_t(22050 + 64 * p);
}
void fe_stop_slider_sound() {
  if (!fe_slider_sound) return;
  sound_stop(fe_slider_sound);
  fe_slider_sound = 0;
}

void fe_play_music_choice() {
  cd_play_track(int(fe_music_choice));
  music_track = int(fe_music_choice);
}

// ---- latches ---------------------------------------------------------------------------------------
void fe_clear_particles() {
  // Life 0 frees every slot, so nothing is drawn or moved.
  for (auto &p : fe_particles) p.life = 0;
}

void fe_reset_events() {
  // Latches whether controls 17 to 24 are held at reset, then empties the queue by zeroing all
  // three indices.
  for (int i = 0; i < 8; i++) fe_control_held[i] = fe_control_down(17 + i) ? 1 : 0;
  fe_event_queue.write = fe_event_queue.read = fe_event_queue.count = 0;
}
