// The screen dispatcher: places a screen on the menu grid relative to the moving view, shows the
// page of the current state or draws the screen by its kind; and the small screens (screen
// position, paper style, music, credits, award page, championship-grid marker, message box,
// host addresses).
#include <cstdio>
#include <cstring>

#include "core/cd.h"
#include "core/feedback.h"
#include "frontend/fe.h"
#include "frontend/fe_draw.h"
#include "frontend/fe_game.h"
#include "frontend/fe_gui.h"
#include "frontend/fe_local.h"
#include "frontend/net/net_session.h"
#include "graphics/render.h"

// ---- shared tables -------------------------------------------------------------------------------
const char car_makes[4][12] = {"MetaCat", "EBZ", "Kyoto", "McCoy"};
// There are three rows of five models, indexed 5 * class + make, so make 4 has a model in every
// class but no entry in car_makes.
const char car_models[15][64] = {
    "MetaCat Radius SRi", "EBZ 212 Coupe", "Kyoto Banditos 2.0i", "McCoy Charger GL", "NSA Projekt01",
    "MetaCat LeMans ST",  "EBZ Turbo 308", "Kyoto Redline 2.8i",  "McCoy Fantome RS", "Duck Feet",
    "MetaCat Viper GT4",  "EBZ 720 SLi",   "Kyoto Danzer  3.8i",  "McCoy Alta SE",    "Krazed Bulbon"};
// Each of the 15 entries holds four small values, in the same order as car_models.
const uint8_t tank_stats[15][4] = {{3, 2, 3, 3}, {1, 3, 4, 3}, {4, 1, 2, 2}, {2, 4, 2, 1}, {3, 3, 3, 3},
                                   {3, 2, 3, 3}, {2, 3, 2, 3}, {4, 1, 2, 2}, {1, 4, 3, 2}, {3, 3, 3, 3},
                                   {3, 2, 3, 3}, {1, 4, 2, 3}, {4, 1, 2, 3}, {1, 3, 3, 3}, {3, 3, 3, 3}};
// Only the first eight of the twenty pairs are given; the other twelve are zero.
const int32_t course_lengths[20][2] = {{2, 0}, {2, 9}, {2, 8}, {1, 7}, {2, 6}, {2, 4}, {2, 5}, {1, 9}};
// There are seven rows of eight place labels, each at most three characters so that it fits in
// four bytes with its terminator.
const char ordinal_texts[7][8][4] = {{"1st", "2nd", "3rd", "4th", "5th", "6th", "7th", "8th"},
                                     {"1st", "2nd", "3rd", "4th", "5th", "6th", "7th", "8th"},
                                     {"1er", "2e", "3e", "4e", "5e", "6e", "7e", "8e"},
                                     {"1", "2", "3", "4", "5", "6", "7", "8"},
                                     {"1\xBA", "2\xBA", "3\xBA", "4\xBA", "5\xBA", "6\xBA", "7\xBA", "8\xBA"},
                                     {"1\xBA", "2\xBA", "3\xBA", "4\xBA", "5\xBA", "6\xBA", "7\xBA", "8\xBA"},
                                     {"1st", "2nd", "3rd", "4th", "5th", "6th", "7th", "8th"}};

const char *class_name(int vehicle_class) {
  // Classes 0..2 map to gui texts 33..35; any other class gives an empty string.
  return vehicle_class >= 0 && vehicle_class <= 2 ? gui_text(33 + vehicle_class) : "";
}

const char *course_display_name(int course) {
  // Courses 0..5 use texts 36..41, 6 and 7 use 168 and 169, 8..11 use 42..45, and 12..19 use
  // 170..177.
  static const int numbers[20] = {36, 37, 38,  39,  40,  41,  168, 169, 42,  43,
                                  44, 45, 170, 171, 172, 173, 174, 175, 176, 177};
  return course >= 0 && course < 20 ? gui_text(numbers[course]) : "";
}

int fe_course_index(const char *name) {
  int found = -1;
  // Only the first 8 characters are compared, ignoring case. The loop does not stop at a match, so
  // among duplicates the last index wins; with no match the result is -1.
  for (int i = 0; i < 20; i++)
    if (strncasecmp(course_table[i], name, 8) == 0) found = i;
  return found;
}

void fe_format_time(char *out, uint32_t t) {
  // t is in milliseconds and becomes minutes:seconds.hundredths, so 83456 gives "01:23.45"; out
  // must hold 16 bytes.
  snprintf(out, 16, "%02u:%02u.%02u", t / 60000u, (t / 1000u) % 60u, (t / 10u) % 100u);
}

// ---- dispatcher --------------------------------------------------------------------------------
void fe_draw_gui_text(int n, int x, int y) { fe_draw_text_centred(gui_text(n), x, y, 128, 128, 128); }

void fe_screen_centre(const sGuiScreen *s, int *dx, int *dy) {
  // A button counts as 64 pixels in each direction from its point, and a widget as 64 across and
  // 16 up and down. For buttons at x 0 and 200, the box runs from -64 to 264 and dx is 100. With
  // nothing visible, the offset is 0, 0.
  int minx = 100000, maxx = -100000, miny = 100000, maxy = -100000;
  bool any = false;
  for (uint32_t i = 0; i < s->button_count; i++) {
    const sGuiButton &b = s->buttons[i];
    if (!b.visible) continue;
    any = true;
    if (b.x - 64 < minx) minx = b.x - 64;
    if (b.x + 64 > maxx) maxx = b.x + 64;
    if (b.y - 64 < miny) miny = b.y - 64;
    if (b.y + 64 > maxy) maxy = b.y + 64;
  }
  for (uint32_t i = 0; i < s->widget_count; i++) {
    const sGuiWidget &w = s->widgets[i];
    if (!w.visible) continue;
    any = true;
    if (w.x - 64 < minx) minx = w.x - 64;
    if (w.x + 64 > maxx) maxx = w.x + 64;
    if (w.y - 16 < miny) miny = w.y - 16;
    if (w.y + 16 > maxy) maxy = w.y + 16;
  }
  *dx = any ? (minx + maxx) >> 1 : 0;
  *dy = any ? (miny + maxy) >> 1 : 0;
}

void fe_draw_screen(int index, int selection, int pick1, int pick2) {
  const sGuiScreen *s = fe_screen_rec(index);
  if (!s) return;
  // Each grid cell is 640 by 416 pixels. The screen in the view's cell is centred at (320, 272),
  // and the quit confirmation always is.
  int x = 640 * s->grid_x - fe_view_x + 320;
  int y = 416 * s->grid_y - fe_view_y + 272;
  if (fe_state == FE_STATE_QUIT_CONFIRM) x = 320, y = 272;
  // States that have their own page return before the screen's kind is drawn; the message states
  // draw only the box.
  switch (fe_state) {
    case FE_STATE_MESSAGE:
    case FE_STATE_MESSAGE_ACTION:
    case FE_STATE_MESSAGE_CHAIN: fe_draw_message_box(); return;
    case FE_STATE_RESULTS:
      fe_layer = 3;
      if (fe_result_page == 1)
        fe_draw_result_page(x, y);
      else if (fe_result_page == 2)
        fe_draw_race_points_page(x, y);
      else if (fe_result_page == 3)
        fe_draw_standings_page(x, y);
      else if (fe_result_page == 4)
        fe_draw_streak_page(x, y);
      return;
    case FE_STATE_END_CREDITS: fe_draw_credits(x, y); return;
    case FE_STATE_AWARD_PAGE: fe_draw_award_page(x, y); return;
    case FE_STATE_NET_START:
      fe_layer = 3;
      fe_draw_text_centred(gui_fixed_texts[30], x, y - 8, 128, 128, 128);
      return;
    case FE_STATE_NET_RACE_RESULTS: fe_draw_net_race_results(x, y); return;
    case FE_STATE_NET_BATTLE_RESULTS: fe_draw_net_battle_results(x, y); return;
    default: break;
  }
  // A centred screen is shifted so that the middle of its visible items lands on x, y.
  if (s->centre) {
    int dx, dy;
    fe_screen_centre(s, &dx, &dy);
    x -= dx, y -= dy;
  }
  // Kinds 4, 14, 15 and 21 draw the generic screen plus extras, and kinds not listed draw nothing.
  // The kind-4 marker and the kind-10 credits appear only when index is fe_screen.
  switch (s->kind) {
    case 0: fe_draw_generic_screen(s, x, y, selection, pick1, pick2); break;
    case 1: fe_draw_best_times(s, x, y); break;
    case 2: fe_draw_screen_arrows(x, y); break;
    case 4:
      if (index == fe_screen) fe_draw_grid_marker(x, y);
      fe_draw_generic_screen(s, x, y, selection, pick1, pick2);
      break;
    case 7: fe_draw_paper_choice(x, y); break;
    case 8:
    case 9: fe_draw_music_caption(s, x, y); break;
    case 10:
      if (index == fe_screen) fe_draw_credits(x, y);
      break;
    case 11: fe_draw_connection_list(x, y); break;
    case 14:
      fe_draw_generic_screen(s, x, y, selection, pick1, pick2);
      fe_draw_player_list(s, x, y);
      break;
    case 15:
      fe_draw_generic_screen(s, x, y, selection, pick1, pick2);
      fe_draw_player_list(s, x, y);
      fe_draw_chat(x, y);
      break;
    case 17: fe_draw_modem_list(x, y); break;
    case 21:
      fe_draw_generic_screen(s, x, y, selection, pick1, pick2);
      fe_draw_text_centred(gui_fixed_texts[34], x, y - 32, 128, 128, 128);
      break;
    default: break;
  }
  // The host addresses are added on the host screen whatever its kind, but only when
  // fe_host_screen is not 0.
  if (index == fe_host_screen && fe_host_screen != 0) fe_draw_host_addresses(x, y);
}

// ---- small screens -------------------------------------------------------------------------------
void fe_draw_message_box() {
  fe_layer = 3;
  const bool timed = fe_state == FE_STATE_MESSAGE || fe_state == FE_STATE_MESSAGE_CHAIN;
  // The timed states put the text at 304, below the icon. Otherwise two lines at 254 and 274 are
  // centred on the same point as a single line at 264.
  const int y1 = timed ? 304 : fe_message_line2[0] ? 254 : 264;
  fe_draw_text_centred(fe_message_line1, 320, y1, 128, 128, 128);
  if (fe_message_line2[0]) fe_draw_text_centred(fe_message_line2, 320, y1 + 20, 128, 128, 128);
  if (timed) {
    // Both sprites are centred on (320, 240): the 64-pixel one at 288, 208 and the 128-pixel one
    // at 256, 176.
    fe_set_sprite(fe_spr("error"));
    fe_draw_sprite_quad(288, 208, 64, 64, 0, 0, 128, 128, 128);
    fe_reset_blend();
    fe_set_sprite(fe_spr("bubclear"));
    fe_draw_sprite_quad(256, 176, 128, 128, 0, 0, 128, 128, 128);
    fe_reset_blend();
  }
}

// The four blinking arrows around a point; each shown when its flag is set.
static void arrows(int x, int y, bool right, bool left, bool down, bool up, int rx, int ry) {
  // Both horizontal arrows share "arrowrl", with u 32 for right and 0 for left; the vertical ones
  // share "arrowud", with v 32 for down and 0 for up.
  if (right || left) {
    fe_set_sprite(fe_spr("arrowrl"));
    if (right) fe_draw_sprite_quad(x + rx, y - 32, 32, 64, 32, 0, 128, 128, 128);
    if (left) fe_draw_sprite_quad(x - 288, y - 32, 32, 64, 0, 0, 128, 128, 128);
    fe_reset_blend();
  }
  (void)ry;
  if (down || up) {
    fe_set_sprite(fe_spr("arrowud"));
    if (down) fe_draw_sprite_quad(x - 32, y + 144, 64, 32, 0, 32, 128, 128, 128);
    if (up) fe_draw_sprite_quad(x - 32, y - 204, 64, 32, 0, 0, 128, 128, 128);
    fe_reset_blend();
  }
}

void fe_draw_screen_arrows(int x, int y) {
  fe_layer = 3;
  if (fe_state != FE_STATE_MENU || !fe_blink_on()) return;
  // Arrows are drawn only in the menu state while blinking, and only toward a direction where the
  // position can still move within 0..64; at x 0, for example, only the right arrow shows.
  arrows(x, y, (screen_pos_x < 64), (screen_pos_x > 0), (screen_pos_y < 64), (screen_pos_y > 0), 256, 0);
}

// An up and a down arrow at a caption's y (d the caption's offset).
static void up_down(int x, int y, bool down, bool up) {
  fe_set_sprite(fe_spr("arrowud"));
  if (down) fe_draw_sprite_quad(x - 32, y + 16, 64, 32, 0, 32, 128, 128, 128);
  if (up) fe_draw_sprite_quad(x - 32, y - 48, 64, 32, 0, 0, 128, 128, 128);
  fe_reset_blend();
}

void fe_draw_paper_choice(int x, int y) {
  fe_layer = 2;
  // This parses as two comparisons: a down arrow while the style is below 5 and an up arrow while
  // it is above 0. The caption is gui text 135 + style.
  if (fe_blink_on()) up_down(x, y, fe_paper_style<5, fe_paper_style> 0);
  fe_draw_gui_text(135 + fe_paper_style, x, y - 8);
}

void fe_draw_music_caption(const sGuiScreen *s, int x, int y) {
  fe_layer = 2;
  // Nothing is drawn when cd_last_track is below 5. Kind 9 draws only while fe_show_track_caption
  // is set, and then 32 pixels higher.
  if (cd_last_track < 5) return;
  int d = 0;
  if (s->kind == 9) {
    if (!fe_show_track_caption) return;
    d = -32;
  }
  // The down arrow shows below cd_last_track and the up arrow above 2.
  if (fe_blink_on()) up_down(x, y + d, int(fe_music_choice) < cd_last_track, fe_music_choice > 2);
  // Tracks past the caption table have no caption.
  if (fe_music_choice < uint32_t(MUSIC_TRACK_CAPTIONS))
    fe_draw_text_centred(music_track_captions[fe_music_choice], x, y + d - 8, 128, 128, 128);
}

void fe_draw_credits(int x, int y) {
  fe_layer = 2;
  const bool end = fe_state == FE_STATE_END_CREDITS;
  const char *text = end ? fe_end_credits_text : fe_credits_text;
  const int top = end ? -24 : 40;
  int ly = y + (fe_credits_y >> 4);
  const char *p = text;
  while (*p) {
    const char *e = p;
    while (*e && *e != '\r' && *e != '\n') e++;
    char line[128];
    const size_t n = size_t(e - p) < sizeof line - 1 ? size_t(e - p) : sizeof line - 1;
    memcpy(line, p, n);
    line[n] = 0;
    // Each line takes 24 pixels but is drawn only between top and 480.
    if (ly > top && ly < 480 && n) fe_draw_text_centred(line, x, ly, 128, 128, 128);
    ly += 24;
    if (*e == '\r' && e[1] == '\n') e++;
    p = *e ? e + 1 : e;
  }
  // Done is set once the position after the last line has passed above top, that is, once the
  // whole text has scrolled off.
  if (ly < top) fe_credits_done = 1;
}

void fe_draw_award_page(int x, int y) {
  fe_layer = 2;
  // Class 0 has four texts and class 1 has five; any other class draws nothing.
  if (race_results.vehicle_class == 0) {
    fe_draw_gui_text(153, x, y - 52);
    fe_draw_gui_text(154, x, y - 20);
    fe_draw_gui_text(155, x, y);
    fe_draw_gui_text(159, x, y + 32);
  } else if (race_results.vehicle_class == 1) {
    fe_draw_gui_text(153, x, y - 62);
    fe_draw_gui_text(156, x, y - 30);
    fe_draw_gui_text(157, x, y - 10);
    fe_draw_gui_text(158, x, y + 10);
    fe_draw_gui_text(160, x, y + 42);
  }
}

void fe_draw_grid_marker(int x, int y) {
  fe_layer = 3;
  fe_set_sprite(fe_spr("tankside"));
  fe_draw_sprite_quad(x + fe_marker_x, y + fe_marker_y, 32, 32, 0, 0, 128, 128, 128);
  fe_reset_blend();
  // The glow is drawn with blend 4 over the same 32-pixel square as the tank.
  fe_blend = 4;
  fe_set_sprite(fe_spr("tsglow"));
  fe_draw_sprite_quad(x + fe_marker_x, y + fe_marker_y, 32, 32, 0, 0, 128, 128, 128);
  fe_reset_blend();
}

void fe_draw_host_addresses(int x, int y) {
  fe_layer = 3;
  // Nothing is drawn unless the chosen connection is TCP/IP.
  if (!net_is_tcpip(fe_connection)) return;
  fe_draw_text(gui_fixed_texts[27], x - 64, y + 100, 128, 128, 128);
  int Y = y + 100;
  if (fe_text_width(net_host_name) <= 256) {
    fe_draw_text(net_host_name, x + 64, Y, 128, 128, 128);
  } else {
    Y = y + 120;
    fe_draw_text(net_host_name, x - 64, Y, 128, 128, 128);
  }
  fe_draw_text(gui_fixed_texts[28], x - 64, Y + 24, 128, 128, 128);
  // The first address, then the further ones that the count gives (at most 8).
  const int further = net_host_address_count < 0   ? 0
                      : net_host_address_count > 8 ? 8
                                                   : net_host_address_count;
  // The count is clamped to 0..8, so between 1 and 9 addresses are drawn. Each one except the last
  // is followed by fixed text 65; the first sits beside label 28 and the rest follow 20 pixels
  // apart from Y + 44.
  const int n = 1 + further;
  for (int i = 0; i < n; i++) {
    char line[64];
    const uint8_t *a = net_host_addresses[i];
    snprintf(line, sizeof line, "%d.%d.%d.%d %s", a[0], a[1], a[2], a[3],
             i + 1 < n ? gui_fixed_texts[65] : "");
    fe_draw_text(line, x + 64, i == 0 ? Y + 24 : Y + 44 + 20 * (i - 1), 128, 128, 128);
  }
}
