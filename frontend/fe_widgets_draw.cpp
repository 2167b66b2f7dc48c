// Widget drawing: sliders, bars, toggles, bindings, labels, text fields, list boxes and the
// course information panel, in seven passes so that texts lie over knobs, bars and tracks.
#include <cstdio>
#include <cstring>

#include "core/controls.h"
#include "frontend/fe.h"
#include "frontend/fe_draw.h"
#include "frontend/fe_game.h"
#include "frontend/fe_gui.h"
#include "frontend/fe_local.h"
#include "game/options.h"
#include "game/session.h"
#include "game/startup.h"

// fe_draw_widgets draws a screen's visible widgets one kind at a time: each pass binds one sprite,
// walks every widget and resets the blend, so a sprite is bound once per pass and later passes lie
// over earlier ones. e is the index of the widget being edited, drawn brighter and with blinking
// parts, or -1; sel is the selected button, used only for toggles and for the course panel.
// draw_list_box, draw_text_field and binding_name each draw one widget, and prefix_width measures
// part of a text so a long field can scroll and the cursor can sit after the right character.
// fe_draw_course_info draws the picture, length and best times of the course under the selected
// button, and on screens of kind 4 the place still needed in the championship.
static void draw_list_box(const sGuiWidget &w, int cx, int y, bool edited) {
  // An empty session list shows fixed text 60 in grey in place of any entries or arrows.
  if (w.source == 12 && fe_list_count(12) == 0) {
    fe_draw_text_centred(gui_fixed_texts[60], cx, y + w.y - 8, 128, 128, 128);
    return;
  }
  // A value of -1 draws nothing, not even the arrows.
  if (w.value == -1) return;
  // The value may be anything the game set (a list's length is known only while it runs): the
  // window's ends are worked out in 64 bits and only the entries inside the list are visited.
  const int n = w.width, v = w.value, count = fe_list_count(w.source);
  // The window has n rows around v: n 5 and v 3 give first 1 and last 5; with even n the extra row
  // is below, so n 4 and v 3 give 2 to 5. Rows are 20 px apart, so for n 5 top is 42 px above the
  // widget's line and bottom 100 px below top.
  const int64_t first = int64_t(v) - ((n - 1) >> 1), last = int64_t(v) + (n >> 1);
  const int top = y + w.y - 2 - 10 * (n - 1), bottom = top + 20 * n;
  // Only entries that exist are visited: count 3 with first 1 and last 5 draws entries 1 and 2.
  const int64_t from = first > 0 ? first : 0, to = last < count - 1 ? last : int64_t(count) - 1;
  for (int64_t i = from; i <= to; i++) {
    const char *t = fe_list_item_text(w.source, int(i));
    if (!t) continue;
    // Rows are placed from first, not from, so the chosen entry keeps the middle row at the list's
    // ends: with first -2, entry 0 lands on the third row.
    const int ly = top + int(20 * (i - first));
    // The chosen entry is red; the others are grey while edited and black otherwise.
    if (i == v)
      fe_draw_text_centred(t, cx, ly, 128, 0, 0);
    else if (edited)
      fe_draw_text_centred(t, cx, ly, 128, 128, 128);
    else
      fe_draw_text_centred(t, cx, ly, 0, 0, 0);
  }
  // While edited the arrows blink; the up arrow shows when entries lie before the window, the down
  // arrow when they lie after it.
  if (!edited || fe_blink_on()) {
    const int c = edited ? 128 : 64;
    fe_set_sprite(fe_spr("arrowud"));
    if (first > 0) fe_draw_sprite_quad(cx - 32, top - 36, 64, 32, 0, 0, c, c, c);
    if (last < count - 1) fe_draw_sprite_quad(cx - 32, bottom, 64, 32, 0, 32, c, c, c);
    fe_reset_blend();
  }
}

// The first k characters of a text, measured.
static int prefix_width(const char *t, int k) {
  char buf[256];
  // Cut to 255 characters to fit buffer with its terminator, so longer prefixes measure only their
  // first 255.
  const int n = k < int(sizeof buf) - 1 ? k : int(sizeof buf) - 1;
  memcpy(buf, t, size_t(n));
  buf[n] = 0;
  return fe_text_width(buf);
}

static void draw_text_field(const sGuiWidget &w, int x, int y, bool edited) {
  const char *t = fe_text_source(w.source);
  if (!t) return;
  const int c = edited ? 128 : 0;
  const int W = w.width, L = x + w.x - (w.width >> 1), row = y + w.y - 8;
  // A text that fits is drawn whole from the left edge, with no scrolling and no marks.
  if (fe_text_width(t) <= W) {
    fe_draw_text(t, L, row, c, c, c);
    return;
  }
  const int len = int(strlen(t));
  // position is the cursor's character index, held within 0 to the text's length.
  int k = w.position < 0 ? 0 : w.position > len ? len : w.position;
  char buf[256];
  // When the text up to the cursor is too wide, leading characters are dropped until the rest up
  // to the cursor fits, that rest is drawn right-aligned, "-" marks the hidden start and "+" any
  // hidden end.
  if (prefix_width(t, k) > W) {
    int start = 0;
    while (start < k && prefix_width(t + start, k - start) > W) start++;
    const int n = k - start < int(sizeof buf) - 1 ? k - start : int(sizeof buf) - 1;
    memcpy(buf, t + start, size_t(n));
    buf[n] = 0;
    fe_draw_text(buf, L + W - fe_text_width(buf), row, c, c, c);
    fe_draw_text("-", L - 12, row, c, c, c);
    if (k < len) fe_draw_text("+", L + W + 4, row, c, c, c);
  } else {
    // Otherwise the cursor lies in view from the start: the longest prefix that fits is drawn,
    // starting from len - 1 since the whole text is known to be too wide, and "+" always marks the
    // hidden end.
    int n = len - 1 < int(sizeof buf) - 1 ? len - 1 : int(sizeof buf) - 1;
    while (n > 0 && prefix_width(t, n) > W) n--;
    memcpy(buf, t, size_t(n));
    buf[n] = 0;
    fe_draw_text(buf, L, row, c, c, c);
    fe_draw_text("+", L + W + 4, row, c, c, c);
  }
}

static void binding_name(const char *name, int x, int wx, int row, bool edited) {
  // While edited the name blinks: it is left out on the blink's off phase.
  if (edited && !fe_blink_on()) return;
  // A one-character name sits at a fixed offset; a longer one is right-aligned to x + wx + 40.
  if (strlen(name) == 1)
    fe_draw_text(name, x + wx + 16, row, 128, 128, 128);
  else
    fe_draw_text(name, x + wx + 40 - fe_text_width(name), row, 128, 128, 128);
}

void fe_draw_widgets(const sGuiScreen *s, int x, int y, int sel, int e) {
  fe_layer = 3;
  const int n = int(s->widget_count);
  // Pass 1: list boxes and text fields.
  for (int j = 0; j < n; j++) {
    const sGuiWidget &w = s->widgets[j];
    if (!w.visible) continue;
    if (w.type == 9)
      draw_list_box(w, x + w.x, y, j == e);
    else if (w.type == 8)
      draw_text_field(w, x, y, j == e);
  }
  // Pass 2: knobs and the text cursor.
  fe_set_sprite(fe_spr("slider"));
  for (int j = 0; j < n; j++) {
    const sGuiWidget &w = s->widgets[j];
    if (!w.visible) continue;
    const int L = x + w.x - (w.width >> 1);
    if (w.type == 1) {
      const int c = j == e ? 128 : 72;
      // The 32 px knob is centred on the pixel position along the track, measured from the track's
      // left edge.
      fe_draw_sprite_quad(L + w.position - 16, y + w.y - 24, 32, 48, 16, 8, c, c, c);
    } else if (w.type == 8 && j == e) {
      const char *t = fe_text_source(w.source);
      if (!t) continue;
      const int len = int(strlen(t)), k = w.position < 0 ? 0 : w.position > len ? len : w.position;
      const int cw = prefix_width(t, k);
      // The cursor sits after the measured text before it, held at the field's width, which
      // matches the scrolled drawing where the cursor's character is right-aligned.
      fe_draw_sprite_quad(L - 14 + (cw < w.width ? cw : w.width), y + w.y - 24, 32, 48, 16, 8, 128, 128, 128);
    }
  }
  fe_reset_blend();
  // Pass 3: bars.
  for (int j = 0; j < n; j++) {
    const sGuiWidget &w = s->widgets[j];
    if (!w.visible) continue;
    // The edited widget's bar is drawn brighter than the others.
    const int r = j == e ? 190 : 106, g = j == e ? 175 : 98, b = j == e ? 22 : 12;
    // A type 2 bar grows from the centre and is at least 1 px wide; a type 3 bar grows from the
    // left edge.
    if (w.type == 2)
      fe_draw_flat_quad(x + w.x - (w.position >> 1), y + w.y - 13, w.position ? w.position : 1, 26, r, g, b);
    else if (w.type == 3)
      fe_draw_flat_quad(x + w.x - (w.width >> 1), y + w.y - 13, w.position, 26, r, g, b);
  }
  // Pass 4: tracks.
  fe_set_sprite(fe_spr("bar"));
  for (int j = 0; j < n; j++) {
    const sGuiWidget &w = s->widgets[j];
    // Sliders, bars and text fields get a track: a 21 px cap at each end and the middle tiled in
    // 16 px pieces, the last cut to what remains, so width 40 takes pieces of 16, 16 and 8.
    if (!w.visible || !((w.type >= 1 && w.type <= 3) || w.type == 8)) continue;
    const int c = j == e ? 128 : 72, L = x + w.x - (w.width >> 1), cx = x + w.x;
    fe_draw_sprite_quad(L - 21, y + w.y - 16, 21, 32, 0, 16, c, c, c);
    fe_draw_sprite_quad(cx + (w.width >> 1), y + w.y - 16, 21, 32, 43, 16, c, c, c);
    for (int t = 0; t < w.width; t += 16) {
      const int tw = w.width - t < 16 ? w.width - t : 16;
      fe_draw_sprite_quad(L + t, y + w.y - 16, tw, 32, 21, 16, c, c, c);
    }
  }
  fe_reset_blend();
  // Pass 5: texts.
  for (int j = 0; j < n; j++) {
    const sGuiWidget &w = s->widgets[j];
    if (!w.visible) continue;
    const int cx = x + w.x;
    if (w.type == 4) {
      const char *on = gui_text(29);
      // The first text is lit when value is not 0, the second when it is not 1.
      const int c1 = w.value != 0 ? 128 : 0, c2 = w.value != 1 ? 128 : 0;
      fe_draw_text(on, cx - 4 - fe_text_width(on), y + w.y - 6, c1, c1, c1);
      fe_draw_text(gui_text(30), cx + 6, y + w.y - 6, c2, c2, c2);
    } else if (w.type == 6) {
      if (w.label) fe_draw_text_centred(w.label, cx, y + w.y - 8, 128, 128, 128);
    } else if (w.type == 5) {
      // A key binding is named from slot and setting, a button binding (type 10) from slot alone.
      binding_name(controls_key_name(w.slot, w.setting), x, w.x, y + w.y - 8, j == e);
    } else if (w.type == 10) {
      binding_name(controls_button_name(w.slot), x, w.x, y + w.y - 8, j == e);
    }
  }
  // Pass 6: binding frames.
  fe_set_sprite(fe_spr("trek1"));
  for (int j = 0; j < n; j++) {
    const sGuiWidget &w = s->widgets[j];
    if (!w.visible || (w.type != 5 && w.type != 10)) continue;
    const int c = j == e ? 128 : 72;
    fe_draw_sprite_quad(x + w.x - 43, y + w.y - 24, 86, 48, 0, 48, c, c, c);
  }
  fe_reset_blend();
  // Pass 7: toggles.
  fe_set_sprite(fe_spr("onoff"));
  for (int j = 0; j < n; j++) {
    const sGuiWidget &w = s->widgets[j];
    if (!w.visible || w.type != 4) continue;
    // A toggle's halves light up only when nothing is edited and the selected button, checked
    // against button_count, points at this widget.
    const bool chosen = e == -1 && sel >= 0 && uint32_t(sel) < s->button_count && s->buttons[sel].widget == j;
    // The left half lights when value is 1, the right half when it is 0.
    const int cl = chosen && w.value == 1 ? 128 : 72, cr = chosen && w.value == 0 ? 128 : 72;
    fe_draw_sprite_quad(x + w.x - 58, y + w.y - 16, 59, 32, 0, 0, cl, cl, cl);
    fe_draw_sprite_quad(x + w.x, y + w.y - 16, 59, 32, 0, 32, cr, cr, cr);
  }
  fe_reset_blend();
}

// The best entry of one table row of the panel.
static void best_entry(const sBestTime &e, int cx, int row, int badge_y) {
  // The three initials are copied with a terminator so exactly three characters are drawn.
  char initials[4] = {e.initials[0], e.initials[1], e.initials[2], 0};
  fe_draw_text(initials, cx - 84, row, 128, 128, 128);
  char text[16];
  fe_format_time(text, e.time);
  fe_draw_text(text, cx - 28, row, 128, 128, 128);
  // A tank number of 0 draws no badge; others pick badge (n - 1) % 5, so tank 7 shows badge 1.
  if (e.tank_number >= 1) {
    fe_set_sprite(fe_team_badge_small((e.tank_number - 1) % 5));
    fe_draw_sprite_quad(cx + 68, badge_y, 24, 24, 0, 0, 128, 128, 128);
    fe_reset_blend();
  }
}

void fe_draw_course_info(const sGuiScreen *s, int x, int y, int sel) {
  for (uint32_t j = 0; j < s->widget_count; j++) {
    const sGuiWidget &w = s->widgets[j];
    if (w.type != 7) continue;
    // An out-of-range sel or an empty course name stops the whole function, not just this widget.
    if (sel < 0 || uint32_t(sel) >= s->button_count) return;
    const sGuiButton &b = s->buttons[sel];
    char course[9];
    // The course name is 8 bytes and gets its own terminator before lookup.
    memcpy(course, b.course, 8);
    course[8] = 0;
    if (!course[0]) return;
    const int g = fe_course_index(course);
    sTexture *P = fe_course_picture(g);
    // With a picture the table moves 176 px right of the widget's centre and the picture fills the
    // left side.
    const int o = P ? 176 : 0, cx = x + w.x;
    char text[64];
    if (P) {
      if (s->kind != 4) {
        snprintf(text, sizeof text, "%s %d.%d %s", gui_text(203), course_lengths[g][0], course_lengths[g][1],
                 gui_text(204));
        fe_draw_text_centred(text, cx + 176, y + w.y + 46, 128, 128, 128);
      }
      fe_set_sprite(P);
      fe_draw_sprite_stretch(cx - 240, y + w.y - 64, 254, 127, 0, 0, 127, 127, 128, 128, 128);
      fe_reset_blend();
    }
    // Best times show only for a known course up to 7, or up to 15 in a network race, the indexes
    // progress is read with here.
    if (g != -1 && (g <= 7 || game_mode == GAME_MODE_NET_RACE) && g <= 15) {
      // vehicle_class and language are held within their tables' rows, falling back to 0.
      const int cls = vehicle_class >= 0 && vehicle_class <= 2 ? vehicle_class : 0;
      fe_draw_text_centred(gui_text(165), cx + o, y + w.y - 58, 128, 128, 128);
      best_entry(progress.race[cls][g][0], cx + o, y + w.y - 38, y + w.y - 42);
      fe_draw_text_centred(gui_text(166), cx + o, y + w.y - 6, 128, 128, 128);
      best_entry(progress.lap[cls][g][0], cx + o, y + w.y + 14, y + w.y + 10);
      if (s->kind == 4) {
        // The championship ends after 3, 4 or 5 races for classes 0, 1 and 2; from then on text
        // 208 shows.
        const int last_round = cls == 0 ? 3 : cls == 1 ? 4 : 5;
        if (championship_race_count >= last_round) {
          fe_draw_text_centred(gui_text(208), cx + o, y + w.y + 46, 128, 128, 128);
        } else {
          const int r =
              championship_race_count >= 0 && championship_race_count < 5 ? championship_race_count : 0;
          // E is the last index from 0 to 7 whose championship points reach need, 0 when none
          // does: need 6 with points 10, 8, 6, 5 and less gives E 2, whose ordinal text is then
          // shown.
          const int need = points_needed[r] - player_points;
          int E = 0;
          for (int i = 0; i < 8; i++)
            if (championship_points[i] >= need) E = i;
          const int l = language >= 0 && language <= 6 ? language : 0;
          snprintf(text, sizeof text, "%s %s", gui_text(207), ordinal_texts[l][E]);
          fe_draw_text_centred(text, cx + o, y + w.y + 46, 128, 128, 128);
        }
      }
    }
  }
}
