// Generic screens: the pulsing glow under the selected item, bubble and flat plates, tank items
// with badges, names, statistics and pictures, language bubbles, the two players' markers, the
// yes/no box, icons and captions; widgets and the course panel come from the widget drawing.
#include <cstring>

#include "frontend/fe.h"
#include "frontend/fe_draw.h"
#include "frontend/fe_game.h"
#include "frontend/fe_gui.h"
#include "frontend/fe_local.h"
#include "game/mainloop.h"
#include "game/options.h"

// Holds the glow phase in ms, kept within 0-1023. It advances only when draw_selection_glow runs.
static int32_t fe_pulse_ms;

int32_t fe_glow_pulse_ms() { return fe_pulse_ms; }

static bool selected(const sGuiScreen *s, int i, int sel, int p1, int p2) {
  // On two-player screens an item counts as selected when either pick highlight is on it, and sel
  // is ignored.
  return s->two_player ? (i == p1 || i == p2) : i == sel;
}

static int tank_shift(const sGuiScreen *s, const sGuiButton &b) {
  // Shifts tank items 64 px left on one-player screens other than kind 14, when the current
  // class's special tank is set. The glow, the plates and the badges all apply it so they stay
  // aligned. A class outside 0-2 counts as 0.
  const int cls = vehicle_class >= 0 && vehicle_class <= 2 ? vehicle_class : 0;
  return b.tank != 0 && progress.special_tank[cls] != 0 && !s->two_player && s->kind != 14 ? 64 : 0;
}

static const sGuiButton *item(const sGuiScreen *s, int i) {
  // Returns null for any out-of-range index, including -1.
  return i >= 0 && uint32_t(i) < s->button_count ? &s->buttons[i] : nullptr;
}

static void draw_selection_glow(const sGuiScreen *s, int x, int y, int sel, int p1, int p2) {
  fe_layer = 4;
  fe_pulse_ms += game_frame_ms;
  while (fe_pulse_ms >= 1024) fe_pulse_ms -= 1024;
  // The brightness is a triangle wave: 0 rising to 128 over 512 ms, then falling back. For
  // example, a phase of 768 gives (1024-768)/4 = 64.
  const int g = fe_pulse_ms <= 512 ? fe_pulse_ms / 4 : (1024 - fe_pulse_ms) / 4;
  fe_set_sprite(fe_spr("bglow"));
  // Player 1's glow is drawn in the first colour channel only and player 2's in the third. On
  // one-player screens plate items get no glow.
  if (s->two_player) {
    if (const sGuiButton *b = item(s, p1)) {
      fe_blend = 4;
      fe_draw_sprite_quad(b->x + x - 64, b->y + y - 64, 128, 128, 0, 0, g, 0, 0);
    }
    if (const sGuiButton *b = item(s, p2)) {
      fe_blend = 4;
      fe_draw_sprite_quad(b->x + x - 64, b->y + y - 64, 128, 128, 0, 0, 0, 0, g);
    }
  } else if (const sGuiButton *b = item(s, sel)) {
    if (!b->plate) {
      fe_blend = 4;
      fe_draw_sprite_quad(b->x + x - 64 - tank_shift(s, *b), b->y + y - 64, 128, 128, 0, 0, g, g, g);
    }
  }
  fe_reset_blend();
}

void fe_draw_tank_stats(int cx, int top, int k, const char *model, int W) {
  fe_draw_text_centred(model, cx, top, 128, 128, 128);
  // The label column starts at L, which centres the labels plus an 80 px pip area on cx. For
  // example, cx 320 and W 100 give L 230, with pips from x 347.
  const int L = cx - ((W + 80) >> 1);
  static const int labels[4] = {145, 146, 147, 162};
  for (int r = 0; r < 4; r++) fe_draw_text(gui_text(labels[r]), L, top + 32 + 16 * r, 96, 96, 96);
  if (k % 5 == 4) {
    for (int r = 0; r < 4; r++) fe_draw_text("???", L + W + 16, top + 32 + 16 * r, 96, 96, 96);
    return;
  }
  fe_set_sprite(fe_spr("bubmicro"));
  // Draws one 14 px pip per stat point, spaced 16 px apart, for each of the four rows.
  for (int r = 0; r < 4; r++)
    for (int j = 0; j < tank_stats[k][r]; j++)
      fe_draw_sprite_quad(L + W + 17 + 16 * j, top + 33 + 16 * r, 14, 14, 0, 0, 128, 128, 128);
  fe_reset_blend();
}

static void draw_tank_items(const sGuiScreen *s, int x, int y, int sel, int p1, int p2) {
  fe_layer = 3;
  // Tank items are drawn only on screens whose first item is a tank item.
  if (!s->button_count || !s->buttons[0].tank) return;
  const int cls = vehicle_class >= 0 && vehicle_class <= 2 ? vehicle_class : 0;
  for (uint32_t i = 0; i < s->button_count; i++) {
    const sGuiButton &b = s->buttons[i];
    if (!b.tank || !b.visible) continue;
    // A tank number maps to team (t-1)%5; for example, tank 7 is team 1. Team 4 takes text 15
    // instead of a car make.
    const int t = b.tank, team = (t - 1) % 5, shift = tank_shift(s, b);
    const bool on = selected(s, int(i), sel, p1, p2);
    const int c = on ? 128 : 72;
    fe_set_sprite(fe_team_badge(team));
    fe_draw_sprite_quad(b.x + x - 32 - shift, b.y + y - 32, 64, 64, 0, 0, c, c, c);
    fe_reset_blend();
    if (!on) continue;
    fe_draw_text_centred(team == 4 ? gui_text(15) : car_makes[team], b.x + x - shift, b.y + y + 60, 128, 128,
                         128);
    // W is the widest of labels 145-147. Label 162 is not measured.
    int W = fe_text_width(gui_text(145));
    if (fe_text_width(gui_text(146)) > W) W = fe_text_width(gui_text(146));
    if (fe_text_width(gui_text(147)) > W) W = fe_text_width(gui_text(147));
    const char *model = car_models[5 * cls + team];
    sTexture *picture = fe_tank_picture(t);
    // One panel and one picture per player standing on the item.
    int cxs[2], pxs[2], n = 0;
    if (s->two_player) {
      // When both players stand on one item, it gets two panels, left and right of centre.
      if (int(i) == p1) cxs[n] = x - 160, pxs[n++] = x - 224;
      if (int(i) == p2) cxs[n] = x + 160, pxs[n++] = x + 96;
    } else {
      // On kind 14 the single panel sits 160 px right of centre; otherwise it is centred.
      cxs[n] = s->kind == 14 ? x + 160 : x;
      pxs[n++] = s->kind == 14 ? x + 96 : x - 64;
    }
    for (int k = 0; k < n; k++) {
      fe_draw_tank_stats(cxs[k], y - 80, t - 1, model, W);
      if (picture) {
        fe_set_sprite(picture);
        fe_draw_sprite_stretch(pxs[k], y - 208, 128, 128, 0, 0, 63, 63, 128, 128, 128);
        fe_reset_blend();
      }
    }
  }
}

static void draw_language_items(const sGuiScreen *s, int x, int y, int sel) {
  fe_layer = 3;
  if (!s->button_count || !s->buttons[0].language) return;
  for (uint32_t i = 0; i < s->button_count; i++) {
    const sGuiButton &b = s->buttons[i];
    if (!b.language || !b.visible) continue;
    // Unselected language bubbles are dimmed to 72 of 128.
    const int c = int(i) == sel ? 128 : 72;
    fe_set_sprite(fe_language_bubble(b.language));
    fe_draw_sprite_quad(b.x + x - 32, b.y + y - 32, 64, 64, 0, 0, c, c, c);
    fe_reset_blend();
  }
}

static void draw_pick_markers(const sGuiScreen *s, int x, int y, int p1, int p2) {
  fe_layer = 3;
  if (const sGuiButton *b = item(s, p1)) {
    // The "s" variant of a marker shows once that player has picked. Player 1's marker sits at the
    // item's top left and player 2's at its top right.
    fe_set_sprite(fe_spr(fe_picked_1 ? "1plays" : "1play"));
    fe_draw_sprite_quad(b->x + x - 64, b->y + y - 64, 64, 64, 0, 0, 128, 128, 128);
    fe_reset_blend();
  }
  if (const sGuiButton *b = item(s, p2)) {
    fe_set_sprite(fe_spr(fe_picked_2 ? "2plays" : "2play"));
    fe_draw_sprite_quad(b->x + x, b->y + y - 64, 64, 64, 0, 0, 128, 128, 128);
    fe_reset_blend();
  }
}

static void draw_item_plates(const sGuiScreen *s, int x, int y, int sel, int p1, int p2) {
  fe_layer = 3;
  if (fe_state == FE_STATE_CONFIRM) {
    if (const sGuiButton *b = item(s, sel)) {
      const int X = b->x + x - 64 - tank_shift(s, *b), Y = b->y + y - 64;
      static const char *const yes[4] = {"yes1", "yes2", "yes1", "yes3"};
      static const char *const no[4] = {"no2", "no1", "no3", "no1"};
      // Choices 0-3 pick a yes/no sprite pair, and any other value counts as 0. The question text
      // is drawn only for choices 0 and 1.
      const uint32_t c = fe_confirm_choice < 4 ? fe_confirm_choice : 0;
      if (c < 2 && fe_confirm_text) fe_draw_text_centred(fe_confirm_text, X + 64, Y - 16, 128, 128, 128);
      fe_set_sprite(fe_spr(yes[c]));
      fe_draw_sprite_quad(X, Y, 64, 64, 0, 0, 128, 128, 128);
      fe_reset_blend();
      fe_set_sprite(fe_spr(no[c]));
      fe_draw_sprite_quad(X + 64, Y, 64, 64, 0, 0, 128, 128, 128);
      fe_reset_blend();
    }
  }
  const bool clear = s->button_count && (s->buttons[0].tank || s->buttons[0].language);
  // Screens of tank or language items use the clear bubble instead of the plain one.
  fe_set_sprite(fe_spr(clear ? "bubclear" : "bubble"));
  for (uint32_t i = 0; i < s->button_count; i++) {
    const sGuiButton &b = s->buttons[i];
    // Bubbles are drawn only for visible, enabled, non-plate items of kind 0 to 2. Plate items get
    // the flat 128x48 sprite in the next loop.
    if (b.kind > 2 || !b.visible || !b.enabled || b.plate) continue;
    const int c = selected(s, int(i), sel, p1, p2) ? 128 : 72;
    fe_draw_sprite_quad(b.x + x - 64 - tank_shift(s, b), b.y + y - 64, 128, 128, 0, 0, c, c, c);
  }
  fe_reset_blend();
  fe_set_sprite(fe_spr("trek1"));
  for (uint32_t i = 0; i < s->button_count; i++) {
    const sGuiButton &b = s->buttons[i];
    if (b.kind > 2 || !b.visible || !b.enabled || !b.plate) continue;
    // Plate brightness follows sel alone, even on two-player screens.
    const int c = int(i) == sel ? 128 : 72;
    fe_draw_sprite_quad(b.x + x - 64, b.y + y - 24, 128, 48, 0, 0, c, c, c);
  }
  fe_reset_blend();
}

static void draw_disabled_plates(const sGuiScreen *s, int x, int y) {
  // Disabled items get a grey bubble. It is not shifted by tank_shift and has no layer of its own,
  // so it keeps layer 3 from the plates.
  fe_set_sprite(fe_spr("gbubble"));
  for (uint32_t i = 0; i < s->button_count; i++) {
    const sGuiButton &b = s->buttons[i];
    if (b.kind > 2 || !b.visible || b.enabled || b.plate) continue;
    fe_draw_sprite_quad(b.x + x - 64, b.y + y - 64, 128, 128, 0, 0, 128, 128, 128);
  }
  fe_reset_blend();
}

static void draw_item_icons(const sGuiScreen *s, int x, int y, int sel, int p1, int p2) {
  fe_layer = 2;
  static const int tint[3][3] = {{199, 108, 36}, {256, 256, 256}, {241, 199, 26}};
  for (uint32_t i = 0; i < s->button_count; i++) {
    const sGuiButton &b = s->buttons[i];
    if (!b.visible || !b.icon || (b.kind != 1 && b.kind != 2)) continue;
    // An icon item without a class is drawn untinted (as silver).
    const int *t = tint[b.vehicle_class >= 0 && b.vehicle_class <= 2 ? b.vehicle_class : 1];
    const int f = b.enabled && selected(s, int(i), sel, p1, p2) ? 128 : 72;
    fe_set_sprite(b.icon);
    // Each channel is tint*brightness>>8. For example, class 2 selected gives 241*128>>8 = 120
    // red. Class 1's 256 leaves the plain 128 or 72.
    fe_draw_sprite_quad(b.x + x - 16, b.y + y + 14, 32, 32, 0, 0, t[0] * f >> 8, t[1] * f >> 8,
                        t[2] * f >> 8);
    fe_reset_blend();
  }
}

// A caption line cut to its first 16 characters, placed as if drawn whole.
static void caption_line(const char *line, int cx, int y, int c) {
  char cut[17];
  fe_copy_text(cut, sizeof cut, line);
  // The start x comes from the full line's width. A cut line therefore begins where the whole line
  // would, left of the item centre.
  fe_draw_text(cut, cx - (fe_text_width(line) >> 1), y, c, c, c);
}

static void draw_captions(const sGuiScreen *s, int x, int y, int sel, int p1, int p2) {
  fe_layer = 2;
  for (uint32_t i = 0; i < s->button_count; i++) {
    const sGuiButton &b = s->buttons[i];
    if (!b.visible || !b.caption) continue;
    // Unselected captions are drawn in colour 0.
    const int c = selected(s, int(i), sel, p1, p2) ? 128 : 0;
    const bool third = b.caption2 && b.caption3;
    int y1;
    // A plate caption sits at -6 for one line, or at -18 with 20 px spacing for two. A bubble
    // caption sits at -9 for one or two lines (24 px apart), or at -24 for three, with steps of 19
    // then 21.
    if (b.plate)
      y1 = b.caption2 ? b.y + y - 18 : b.y + y - 6;
    else
      y1 = third ? b.y + y - 24 : b.y + y - 9;
    caption_line(b.caption, b.x + x, y1, c);
    if (!b.caption2) continue;
    const int y2 = third ? y1 + 19 : b.plate ? y1 + 20 : y1 + 24;
    caption_line(b.caption2, b.x + x, y2, c);
    if (third) caption_line(b.caption3, b.x + x, y2 + 21, c);
  }
}

void fe_draw_generic_screen(const sGuiScreen *s, int x, int y, int sel, int p1, int p2) {
  // The glow appears only when no widget is being edited and a selection exists. The later calls
  // draw over the earlier ones, and each one sets its own layer.
  if (fe_widget == -1 && sel != -1) draw_selection_glow(s, x, y, sel, p1, p2);
  draw_tank_items(s, x, y, sel, p1, p2);
  draw_language_items(s, x, y, sel);
  if (s->two_player) draw_pick_markers(s, x, y, p1, p2);
  draw_item_plates(s, x, y, sel, p1, p2);
  draw_disabled_plates(s, x, y);
  draw_item_icons(s, x, y, sel, p1, p2);
  fe_draw_widgets(s, x, y, sel, fe_widget);
  fe_draw_course_info(s, x, y, sel);
  draw_captions(s, x, y, sel, p1, p2);
}
