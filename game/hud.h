// HUD: the 2-D overlay of a race (speed dial, weapon, course map, laps and lap times, place,
// start countdown, banners, wrong-way warning, battle energy, the pause menu) and the race timing
// it shows: the start countdown, the lap timers and the lap records. Course loading places and
// loads it; race_frame runs its timers; the tanks report laps and ask for places.
#pragma once
#include <cstdint>

#include "core/base/list.h"

struct sTexture;

constexpr int HUD_ELEMENT_COUNT = 9;

// One placed HUD picture or readout.
struct sHudElement {
  char texture_name[16];  // "NULL": none
  int32_t kind;           // 1: load the named texture at course load
  sTexture *texture;      // null: nothing drawn
  int32_t width, height;
  int32_t x, y;    // offset from the anchor
  int32_t anchor;  // 100..105
  int32_t screen_x, screen_y;
};

// Element indexes.
enum { HUD_PLACE, HUD_WEAPON, HUD_SPEEDO, HUD_MAP, HUD_LAPS, HUD_LAP_TIMES, HUD_AMMO, HUD_SPEED, HUD_TURRET };

// A course's map mapping: map x = ((x - origin_x) x mul >> shift) + 28, map y likewise from z.
struct sCourseMap {
  int32_t mul, shift;
  int32_t origin_x, origin_z;
};
constexpr int COURSE_MAP_COUNT = 20;
constexpr int HUD_WEAPON_ICONS = 10;  // power-up kinds 1 to 10

// ---- HUD state ------------------------------------------------------------------------------
extern sHudElement hud_elements[HUD_ELEMENT_COUNT];
extern const sCourseMap course_map_table[COURSE_MAP_COUNT];
extern int hud_layout_done;  // the elements have been placed this run
extern int32_t hud_centre_x, hud_centre_y;
extern int32_t hud_countdown_ms;     // ms of the start countdown left (3000 at load)
extern int32_t hud_go_ms;            // ms of the go display left
extern int32_t hud_countdown_digit;  // the digit shown last (-1 none yet)
extern sList *wasted_list;           // tanks shown with "GOT WASTED" (made on first use)
extern int hud_go_beeped;            // the go beep has sounded for this start
extern int start_light_phase;        // 1, 2, 3 during the countdown, 4 after the start
extern const char *const hud_weapon_icon_names[HUD_WEAPON_ICONS];  // by power-up kind - 1
extern sTexture *hud_weapon_icons[HUD_WEAPON_ICONS];
extern sTexture *hud_turret_dial;  // "shoot", shown for tanks with a turret
extern sTexture *hud_dotdial;      // dial needles, map dots and bar pieces
extern sTexture *hud_circle;       // network map markers
extern sTexture *hud_map;          // the course map
extern sTexture *hud_warning;      // an AI tank is about to shoot
extern sTexture *hud_replay;       // demo mode

// The overlay hook of a race: the HUD of viewport 0.
void hud_draw();
// Places the elements (once per run) and loads the textures (every course load).
void hud_layout();
void hud_load_sprites();

// Race timing.
void hud_start_countdown();
void hud_reset();
void hud_frame_update();
// Records the tank's finished lap (at most three).
void hud_finished_lap(uint32_t tank);
// 1 + the number of other race tanks further on; stored as the tank's place.
int hud_place(uint32_t tank);

// "GOT WASTED" list.
void hud_add_wasted(uint32_t tank);
void hud_free_wasted();

// Parts of hud_draw.
void hud_draw_lap_times(uint32_t tank, int32_t x, int32_t y);
void hud_draw_countdown(int32_t x, int32_t y);
void hud_draw_go(int32_t x, int32_t y);
void hud_draw_energy(uint32_t tank, int32_t x, int32_t y);
void hud_draw_warning();
void hud_draw_wasted();
void hud_draw_winner();
