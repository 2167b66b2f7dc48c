// The best-times screen: one page per class and course of the class's championship order, the
// six best race and lap times, and over it the initials being entered after a record.
#include <cstdio>

#include "frontend/fe.h"
#include "frontend/fe_draw.h"
#include "frontend/fe_game.h"
#include "frontend/fe_gui.h"
#include "frontend/fe_local.h"

// Draws the best-times page for the cell chosen by fe_bt_row and fe_bt_column. The cell's class
// and championship position go through course_order to a course, whose six race and six lap
// records come from progress. In the initials state it draws each entering player's three letters
// with a blinking cursor, the entry banner, the player markers and a red dot, placed differently
// when one or both players enter. The record rows fade with the screen and are skipped for a
// screen that is not current during a scroll. In the menu state, blinking arrows point to
// neighbouring cells that are present.
void fe_draw_initials_dot(int x, int y) {
  const int dy = fe_initials_active[0] && fe_initials_active[1] ? -192 : -176;
  fe_draw_flat_quad(x + fe_glow_x - 72, y + fe_glow_y + dy, 2, 2, 255, 0, 0);
}

// A best-times row: rank, initials, time and badge.
static void bt_row(const sBestTime &e, int k, int rx, int ry, int c, int blend, int mark) {
  char text[16];
  // The rank shown is one more than k, so k = 0 shows "1.".
  snprintf(text, sizeof text, "%d.", k + 1);
  fe_blend = blend;
  fe_draw_text(text, rx, ry, c, c, c);
  char initials[4] = {e.initials[0], e.initials[1], e.initials[2], 0};
  int r = c, g = c, b = c;
  // Marks colour the initials only while some player is entering: 1 gives dark red, 2 gives green,
  // and otherwise they use the row's grey c.
  if (fe_initials_active[0] || fe_initials_active[1]) {
    if (mark == 1)
      r = 96, g = 32, b = 32;
    else if (mark == 2)
      r = 24, g = 132, b = 24;
  }
  fe_blend = blend;
  fe_draw_text(initials, rx + 32, ry, r, g, b);
  fe_format_time(text, e.time);
  fe_blend = blend;
  fe_draw_text(text, rx + 88, ry, c, c, c);
  // A tank number of 0 draws no badge. Badges repeat every five tanks, for example tank 7 uses
  // small badge 1.
  if (e.tank_number >= 1) {
    fe_set_sprite(fe_team_badge_small((e.tank_number - 1) % 5));
    fe_blend = blend;
    fe_draw_sprite_quad(rx + 184, ry - 4, 24, 24, 0, 0, c, c, c);
    fe_reset_blend();
  }
}

void fe_draw_best_times(const sGuiScreen *screen, int x, int y) {
  fe_layer = 2;
  const bool a1 = fe_initials_active[0], a2 = fe_initials_active[1];
  // A player is drawn as entering only while fewer than three letters are placed.
  const bool e1 = a1 && fe_initials_pos[0] < 3, e2 = a2 && fe_initials_pos[1] < 3;
  if (fe_state == FE_STATE_INITIALS) {
    if (e1 || e2) fe_draw_initials_dot(x, y);
    // The cursor shows during the first 256 of every 512 clock ticks.
    const bool cursor_on = (fe_anim_clock & 0x1FF) < 256;
    for (int p = 0; p < 2; p++) {
      if (!(p == 0 ? e1 : e2)) continue;
      // With both players entering, player 1's letters sit at y-176 and player 2's at y-144. A
      // player entering alone sits at y-160.
      const int row = p == 0 ? (a2 ? y - 176 : y - 160) : (a1 ? y - 144 : y - 160);
      for (int i = 0; i < 3; i++) {
        // Only the letter under the cursor is skipped during the off half, which makes it blink.
        if (i == fe_initials_pos[p] && !cursor_on) continue;
        const char ch[2] = {player_initials[p][i], 0};
        fe_draw_text(ch, x - 24 + 16 * i, row, 128, 128, 128);
      }
    }
    fe_set_sprite(fe_spr("hienter"));
    for (int p = 0; p < 2; p++) {
      if (!fe_initials_active[p] || fe_initials_pos[p] >= 3) continue;
      // With both players active the banners sit 32 pixels apart around y-168. With one player
      // active the banner sits at y-168 itself.
      const int by = a1 && a2 ? (p == 0 ? y - 184 : y - 152) : y - 168;
      fe_draw_sprite_quad(x - 32, by, 64, 32, 0, 0, 128, 128, 128);
    }
    fe_reset_blend();
    if (e1) {
      fe_set_sprite(fe_spr("hip1"));
      fe_draw_sprite_quad(x - 62, a2 ? y - 184 : y - 168, 32, 32, 0, 0, 128, 128, 128);
      fe_reset_blend();
    }
    if (e2) {
      fe_set_sprite(fe_spr("hip2"));
      fe_draw_sprite_quad(x + 30, a1 ? y - 152 : y - 168, 32, 32, 0, 0, 128, 128, 128);
      fe_reset_blend();
    }
  }
  // The page: a column outside the table (a course without a championship position) has none.
  const bool cell_ok = fe_bt_row >= 0 && fe_bt_row < 6 && fe_bt_column >= 0 && fe_bt_column < 8 &&
                       fe_bt_cells[fe_bt_row][fe_bt_column].present;
  if (!cell_ok) return;
  const sFeBtCell &cell = fe_bt_cells[fe_bt_row][fe_bt_column];
  const int cls = int(cell.vehicle_class);
  const int course = course_order[cls][cell.position];
  // A course value of 255 or above 15 draws nothing past the header checks.
  if (course == 255 || course > 15) return;
  if (sTexture *pic = fe_course_picture(course)) {
    fe_set_sprite(pic);
    fe_draw_sprite_stretch(x + 112, y - 192, 127, 63, 0, 0, 127, 127, 128, 128, 128);
    fe_reset_blend();
  }
  fe_draw_text(class_name(cls), x - 256, y - 144, 128, 128, 128);
  fe_draw_text(course_display_name(course), x - 256, y - 124, 128, 128, 128);
  fe_draw_gui_text(31, x - 140, y - 80);
  fe_draw_gui_text(32, x + 148, y - 80);
  // During a scroll, only the current screen's copy draws the record rows.
  const bool is_current = screen == fe_screen_rec(fe_screen);
  if (!(fe_state == FE_STATE_SCROLL && !is_current)) {
    const bool fading = fe_state == FE_STATE_FADE_IN || fe_state == FE_STATE_FADE_OUT;
    // While fading, the grey scales with fe_fade, for example fe_fade 128 gives 64, and blend kind
    // 2 is used.
    const int c = fading ? (fe_fade * 128) >> 8 : 128;
    const int blend = fading ? 2 : 0;
    for (int k = 0; k < 6; k++) {
      const int ry = y - 48 + 32 * k;
      bt_row(progress.race[cls][course][k], k, x - 240, ry, c, blend, best_time_marks_race[k]);
      bt_row(progress.lap[cls][course][k], k, x + 48, ry, c, blend, best_time_marks_lap[k]);
    }
    fe_reset_blend();
  }
  if (fe_state == FE_STATE_MENU && fe_blink_on()) {
    // The same cell check as above, for a neighbour of the current cell.
    auto present = [](int r, int c) {
      return r >= 0 && r < 6 && c >= 0 && c < 8 && fe_bt_cells[r][c].present;
    };
    fe_set_sprite(fe_spr("arrowrl"));
    if (fe_bt_column < 7 && present(fe_bt_row, fe_bt_column + 1))
      fe_draw_sprite_quad(x + 264, y - 32, 32, 64, 32, 0, 128, 128, 128);
    if (fe_bt_column > 0 && present(fe_bt_row, fe_bt_column - 1))
      fe_draw_sprite_quad(x - 288, y - 32, 32, 64, 0, 0, 128, 128, 128);
    fe_reset_blend();
    fe_set_sprite(fe_spr("arrowud"));
    if (fe_bt_row < 5 && present(fe_bt_row + 1, fe_bt_column))
      fe_draw_sprite_quad(x - 32, y + 144, 64, 32, 0, 32, 128, 128, 128);
    if (fe_bt_row > 0 && present(fe_bt_row - 1, fe_bt_column))
      fe_draw_sprite_quad(x - 32, y - 204, 64, 32, 0, 0, 128, 128, 128);
    fe_reset_blend();
  }
}
