// HUD state: the element table and its placement, the course maps, the textures, the race timing
// (countdown, lap timers, lap records, places) and the "GOT WASTED" list.
#include "game/hud.h"

#include <cstdio>
#include <cstring>

#include "core/base/fatal.h"
#include "core/clock.h"
#include "game/level.h"
#include "game/options.h"
#include "game/session.h"
#include "graphics/gfx.h"
#include "graphics/texture.h"
#include "tanks/tank.h"

// ---- HUD state ------------------------------------------------------------------------------
sHudElement hud_elements[HUD_ELEMENT_COUNT] = {
    {"NULL", 0, nullptr, 48, 32, 0, 0, 101, 0, 0},      // place
    {"p-conc", 1, nullptr, 64, 64, 0, 100, 103, 0, 0},  // weapon icon
    {"speedo", 1, nullptr, 64, 64, 0, 20, 104, 0, 0},   // speed dial
    {"NULL", 0, nullptr, 64, 64, 0, 0, 103, 0, 0},      // course map (its own texture)
    {"NULL", 0, nullptr, 48, 32, 0, 0, 100, 0, 0},      // lap counter
    {"NULL", 0, nullptr, 104, 48, 0, 32, 101, 0, 0},    // lap times
    {"NULL", 0, nullptr, 16, 16, 24, 80, 103, 0, 0},    // ammunition
    {"NULL", 0, nullptr, 80, 16, 0, 0, 104, 0, 0},      // speed figure
    {"shoot", 1, nullptr, 64, 64, 0, 0, 105, 0, 0},     // turret dial
};

// Indexed by course_index; map_point in hud_draw.cpp returns false outside the 20 entries. For
// england, a point 150000 units past origin_x gives 150000·280 / 2^22 = 10 (truncated), plus 28,
// so map x 38.
const sCourseMap course_map_table[COURSE_MAP_COUNT] = {
    {280, 22, 239606, 27088},     // england
    {280, 22, -62258, 297383},    // mexico
    {280, 22, -291448, -268805},  // swamp
    {420, 22, -99525, -180404},   // east
    {280, 22, 369424, 105984},    // theme
    {360, 22, 232139, -146097},   // bio
    {360, 22, 321724, 27802},     // monaco
    {300, 22, 182825, 3952},      // circuit
    {320, 21, 2407, 158402},      // bm1
    {320, 21, 160543, -57995},    // bm2
    {280, 21, 99328, 79872},      // bm3
    {300, 21, -49565, 19651},     // bm4
    {360, 21, -167209, 72530},    // vs1
    {280, 21, -42916, 194365},    // vs2
    {280, 21, 0, 0},              // vs3
    {280, 21, 0, 0},              // vs4
    {420, 21, -61, 0},            // bm5
    {420, 21, -2861, -1229},      // bm6
    {360, 21, -10240, 15503},     // bm7
    {550, 21, -64983, 80138},     // bm8
};

// Indexed by power-up kind minus one, so kind 1 is "p-mine"; kinds 5 and 6 both load "p-conc".
const char *const hud_weapon_icon_names[HUD_WEAPON_ICONS] = {
    "p-mine", "p-emine", "p-homer", "p-ufo", "p-conc", "p-conc", "p-turbo", "p-shield", "p-shell", "p-warp",
};

// Set by hud_layout and never cleared in this file, so the first layout holds for the rest of the
// run.
int hud_layout_done;

namespace {

// The frame lies 16 pixels inside each screen edge and is filled in by hud_layout.
int32_t hud_frame_left, hud_frame_top, hud_frame_right, hud_frame_bottom;

}  // namespace

// The centre of the frame, where the countdown, go and banner texts are drawn.
int32_t hud_centre_x, hud_centre_y;
int32_t hud_countdown_ms;
int32_t hud_go_ms;
// -1 matches no digit, so the first countdown draw always beeps.
int32_t hud_countdown_digit = -1;
int hud_go_beeped;
// Phase 4 is also the resting value, so no start lights show before the first countdown.
int start_light_phase = 4;
// Holds tank ids; hud_draw_wasted drops an entry once its tank has been dead longer than the
// banner time.
sList *wasted_list;
sTexture *hud_weapon_icons[HUD_WEAPON_ICONS];
sTexture *hud_turret_dial, *hud_dotdial, *hud_circle, *hud_map, *hud_warning, *hud_replay;

namespace {

// Loaded with the others, but nothing in these files draws it.
sTexture *hud_batarrow;

}  // namespace

// ---- layout and textures --------------------------------------------------------------------

// The frame and the elements are placed from the screen size of the first race of the run and
// kept for the rest of it.
void hud_layout() {
  // Later calls return at once, even if the screen size has changed since the first one.
  if (hud_layout_done) return;
  hud_layout_done = 1;
  hud_frame_left = 16;
  hud_frame_top = 16;
  // At 640×480 the frame runs from 16 to 624 across and 16 to 464 down, so the centre is (320,
  // 240).
  hud_frame_right = gfx_screen_width - 16;
  hud_frame_bottom = gfx_screen_height - 16;
  hud_centre_x = hud_frame_left + (hud_frame_right - hud_frame_left) / 2;
  hud_centre_y = hud_frame_top + (hud_frame_bottom - hud_frame_top) / 2;
  // The anchors are: 100 top-left, 101 top-right, 102 top-centre, 103 bottom-left, 104
  // bottom-right and 105 bottom-centre. Any other value leaves the screen position as it was.
  for (sHudElement &e : hud_elements) {
    switch (e.anchor) {
      case 100: e.screen_x = hud_frame_left + e.x, e.screen_y = hud_frame_top + e.y; break;
      // For example, the lap times (width 104, y 32) at 640×480 land at x = 624 − 0 − 104 = 520
      // and y = 16 + 32 = 48.
      case 101: e.screen_x = hud_frame_right - e.x - e.width, e.screen_y = hud_frame_top + e.y; break;
      case 102: e.screen_x = hud_centre_x + e.x - e.width / 2, e.screen_y = hud_frame_top + e.y; break;
      case 103: e.screen_x = hud_frame_left + e.x, e.screen_y = hud_frame_bottom - e.y - e.height; break;
      case 104:
        e.screen_x = hud_frame_right - e.x - e.width, e.screen_y = hud_frame_bottom - e.y - e.height;
        break;
      case 105:
        e.screen_x = hud_centre_x + e.x - e.width / 2, e.screen_y = hud_frame_bottom - e.y - e.height;
        break;
      default: break;
    }
  }
}

void hud_load_sprites() {
  for (int i = 0; i < HUD_WEAPON_ICONS; i++)
    hud_weapon_icons[i] = load_texture(hud_weapon_icon_names[i], TEX_INGAME);
  hud_dotdial = load_texture("dotdial", TEX_INGAME);
  hud_circle = load_texture("circle", TEX_INGAME);
  // This also nulls the texture of every element that is not kind 1, including the map. Because of
  // that, the turret dial must be read after this loop, and the map must be set after it.
  for (sHudElement &e : hud_elements)
    e.texture = e.kind == 1 ? load_texture(e.texture_name, TEX_INGAME) : nullptr;
  hud_turret_dial = hud_elements[HUD_TURRET].texture;
  // The course map: the first three letters of the course, then "map" ("bmap" first in a
  // network battle).
  char abc[4] = {};
  // "%.3s" takes at most three letters, so "mexico" gives "mex" and then "mexmap", or "mexbmap"
  // first in a network battle.
  std::snprintf(abc, sizeof abc, "%.3s", loaded_course_name);
  char name[16];
  hud_map = nullptr;
  if (game_mode == GAME_MODE_NET_BATTLE) {
    std::snprintf(name, sizeof name, "%sbmap", abc);
    hud_map = load_texture(name, TEX_LEVEL);
  }
  // Also covers the case where the battle map load gave null.
  if (!hud_map) {
    std::snprintf(name, sizeof name, "%smap", abc);
    hud_map = load_texture(name, TEX_LEVEL);
  }
  hud_elements[HUD_MAP].texture = hud_map;
  hud_warning = load_texture("warning", TEX_INGAME);
  hud_batarrow = load_texture("batarrow", TEX_INGAME);
  hud_replay = demo_mode ? load_texture("replay", TEX_INGAME) : nullptr;
}

// ---- race timing ----------------------------------------------------------------------------

void hud_start_countdown() {
  // A 3000 ms countdown with light phase 1. The digit and beep flags are reset so that this start
  // beeps again.
  hud_countdown_ms = 3000;
  hud_go_ms = 0;
  hud_countdown_digit = -1;
  hud_go_beeped = 0;
  start_light_phase = 1;
}

void hud_reset() {
  // Only laps_done is cleared; the lap records and lap timers are left as they are. Zero ids are
  // empty slots.
  for (uint32_t id : race_tanks)
    if (sTank *t = id ? tank_data(id) : nullptr) t->laps_done = 0;
}

void hud_frame_update() {
  if (hud_countdown_ms > 0) {
    hud_countdown_ms -= clock_frame_ms;
    // Over 1500 ms left gives phase 1, over 1000 gives phase 2, otherwise phase 3. With 16 ms
    // frames, phase 2 begins after about 94 frames.
    start_light_phase = hud_countdown_ms > 1500 ? 1 : hud_countdown_ms > 1000 ? 2 : 3;
    // An overshoot is clamped, for example 10 ms left minus a 16 ms frame gives 0. The go display
    // then runs for 1000 ms and every race tank starts racing.
    if (hud_countdown_ms <= 0) {
      // The race starts.
      hud_countdown_ms = 0;
      hud_go_ms = 1000;
      start_light_phase = 4;
      for (uint32_t id : race_tanks)
        if (sTank *t = id ? tank_data(id) : nullptr) t->racing = 1;
    }
    // Lap timers do not run in any frame spent on the countdown, including the frame that ends it.
    return;
  }
  hud_go_ms -= clock_frame_ms;
  if (hud_go_ms < 0) hud_go_ms = 0;
  // Every race tank's lap time grows by the frame time once the countdown is over.
  for (uint32_t id : race_tanks)
    if (sTank *t = id ? tank_data(id) : nullptr) t->lap_time += clock_frame_ms;
}

void hud_finished_lap(uint32_t tank) {
  sTank *t = tank_data(tank);
  // A missing tank stops the program here, unlike hud_place, which just answers 1.
  if (!t) fatal_error("hud_finished_lap() : Could not get DATA for Tank (a player tank)");
  // Only three laps are kept; a negative count or laps after the third are ignored.
  if (t->laps_recorded < 0 || t->laps_recorded >= 3) return;
  sLapRecord &r = t->laps[t->laps_recorded];
  int32_t ms = t->lap_time < 0 ? 0 : t->lap_time;
  r.ms = ms;
  // For 83456 ms: minutes 1, seconds 83 % 60 = 23, hundredths 8345 % 100 = 45, which reads
  // 1:23:45. Minutes are capped at 255 to fit the byte.
  int32_t minutes = ms / 60000;
  r.minutes = static_cast<uint8_t>(minutes > 255 ? 255 : minutes);
  r.seconds = static_cast<uint8_t>(ms / 1000 % 60);
  r.hundredths = static_cast<uint8_t>(ms / 10 % 100);
  t->lap_time = 0;
  t->laps_recorded++;
}

int hud_place(uint32_t tank) {
  sTank *t = tank_data(tank);
  // Nothing is stored for a missing tank.
  if (!t) return 1;
  int place = 1;
  for (uint32_t id : race_tanks) {
    if (!id || id == tank) continue;
    // Only strictly greater progress counts, so tanks on equal progress share a place.
    if (const sTank *o = tank_data(id); o && o->progress > t->progress) place++;
  }
  t->place = static_cast<uint8_t>(place);
  return place;
}

// ---- "GOT WASTED" list ------------------------------------------------------------------------

void hud_add_wasted(uint32_t tank) {
  // The list is made on first use; if list_new gives null, the tank is simply not added.
  if (!wasted_list) wasted_list = list_new();
  if (wasted_list) list_insert_before(tank, wasted_list);
}

void hud_free_wasted() {
  if (wasted_list) list_destroy(wasted_list);
  // Nulling the pointer lets the next hud_add_wasted make a fresh list.
  wasted_list = nullptr;
}
