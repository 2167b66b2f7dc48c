// PENDING(hud): the HUD reads the tanks' data once the tank record exists; until then nothing is
// drawn, the timers stand still, no lap is recorded and every tank is first.
#include "game/hud.h"

sHudElement hud_elements[HUD_ELEMENT_COUNT];
const sCourseMap course_map_table[COURSE_MAP_COUNT] = {};
int hud_layout_done;
int32_t hud_frame_left, hud_frame_top, hud_frame_right, hud_frame_bottom;
int32_t hud_centre_x, hud_centre_y;
int32_t hud_countdown_ms;
int32_t hud_go_ms;
int32_t hud_countdown_digit = -1;
sList *wasted_list;

void hud_draw() {}
void hud_draw_view(int) {}
void hud_layout() { hud_layout_done = 1; }
void hud_load_sprites() {}
void hud_start_countdown() {
  hud_countdown_ms = 3000;
  hud_go_ms = 0;
  hud_countdown_digit = -1;
}
void hud_reset() {}
void hud_frame_update() {}
void hud_finished_lap(uint32_t) {}
int hud_place(uint32_t) { return 1; }
void hud_add_wasted(uint32_t) {}
void hud_free_wasted() {}
void hud_draw_lap_times(uint32_t, int32_t, int32_t) {}
void hud_draw_countdown(int32_t, int32_t) {}
void hud_draw_go(int32_t, int32_t) {}
void hud_draw_energy(uint32_t, int32_t, int32_t) {}
void hud_draw_warning() {}
void hud_draw_wasted() {}
void hud_draw_winner() {}
